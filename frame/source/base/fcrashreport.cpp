// The crash handler: the report file, the two exception filters and the
// registry of the crash callback.
//
// A report is written from a fault, perhaps in a signal handler or with the
// heap broken: the writer keeps to fixed buffers on the stack and leaves the
// framework's shared texts unchanged.

#include "base/fcrashreport.h"

#include "base/fclassregistry.h"
#include "base/fdynlibrary.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/uapp.h"
#include "gui/utranslator.h"

#include <windows.h>

#include "imagehlp.h"
#include "psapi.h"
#include "shlobj.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>

constinit const FUID ICrashCallbackRegistry::iid (0x05C15D6C, 0x3EA341C1, 0xB41A86E4, 0x41AC35FE);

FTranslatedString FCrashHandler::seriousProblemText (
    "A serious problem has occurred: Please try to save your project under another name and then restart %s. If "
    "this problem persists please contact Zelmorith Technical Support with a description of what you do to create "
    "this problem, and the created file %s.");
FTranslatedString FCrashHandler::furtherWarningsText (
    "Click 'OK' to be informed about further occurences of serious problems, or 'Cancel' to suppress these warnings "
    "in case of cascading warnings!");

namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr DWORD kMachineType = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr DWORD kMachineType = IMAGE_FILE_MACHINE_I386;
#endif

const char8 kDoubleRule[] = "===================================================================";
const char8 kSingleRule[] = "-------------------------------------------------------------------";
static_assert (sizeof (kDoubleRule) == 68 && sizeof (kSingleRule) == 68, "rules are 67 characters");

constexpr int32 kPathSize = MAX_PATH + 1;
constexpr int32 kMaxNameLength = 512;

// The process-wide state of the handler.
FCrashHandler* theHandler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
char8 modulePath[kPathSize];
char8 reportName[kPathSize];
// The same name as the program's path gives it: a path the code page cannot
// hold still names the file.
char16 reportNameWide[kPathSize];
uint32 linkTimeStamp = 0;
HANDLE reportFile = INVALID_HANDLE_VALUE;
bool suppressWarnings = false;
char8 unnamedCodeText[1024];
// The documents folder, found when the handler is installed (empty when
// there is none): the shell's lookup needs the heap, which a fault may have
// broken.
char16 documentsFolder[kPathSize * 2];

// The one registry object: static, counting no references, never destroyed.
class CrashCallbackRegistry: public FObject, public ICrashCallbackRegistry
{
public:
	DECLARE_FCLASS (CrashCallbackRegistry, FObject)

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (ICrashCallbackRegistry::iid == iid)
		{
			*obj = static_cast<ICrashCallbackRegistry*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	bool registerCallback (ICrashCallback* newCallback) override
	{
		if (!newCallback || callback)
			return false;
		callback = newCallback;
		return true;
	}

	ICrashCallback* callback = nullptr;
};

CrashCallbackRegistry& callbackRegistry ()
{
	static auto* registry = new CrashCallbackRegistry;
	return *registry;
}

FUnknown* createCallbackRegistry ()
{
	return static_cast<ICrashCallbackRegistry*> (&callbackRegistry ());
}

MetaClass callbackRegistryRecord (nullptr, &createCallbackRegistry, ICrashCallbackRegistry::iid);

const struct
{
	uint32 code;
	const char8* name;
} kExceptionNames[] = {
	{0xC0000005, "ACCESS_VIOLATION"},
	{0x80000001, "GUARD_PAGE"},
	{0x80000002, "DATATYPE_MISALIGNMENT"},
	{0x80000003, "BREAKPOINT"},
	{0x80000004, "SINGLE_STEP"},
	{0xC0000006, "IN_PAGE_ERROR"},
	{0xC0000008, "INVALID_HANDLE"},
	{0xC000001D, "ILLEGAL_INSTRUCTION"},
	{0xC0000025, "NONCONTINUABLE_EXCEPTION"},
	{0xC0000026, "INVALID_DISPOSITION"},
	{0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
	{0xC0000090, "FLT_INVALID_OPERATION"},
	{0xC0000091, "FLT_OVERFLOW"},
	{0xC0000092, "FLT_STACK_CHECK"},
	{0xC0000093, "FLT_UNDERFLOW"},
	{0xC0000094, "INT_DIVIDE_BY_ZERO"},
	{0xC0000095, "INT_OVERFLOW"},
	{0xC0000096, "PRIV_INSTRUCTION"},
	{0xC00000FD, "STACK_OVERFLOW"},
	{0xC000008D, "FLT_DENORMAL_OPERAND"},
	{0xC000008E, "FLT_DIVIDE_BY_ZERO"},
	{0xC000008F, "FLT_INEXACT_RESULT"},
};

LONG WINAPI topLevelFilter (EXCEPTION_POINTERS* pointers)
{
	return FCrashHandler::unhandledExceptionFilter (pointers);
}

// --- Texts without the heap

void toNarrow (const char16* text, char8* out, int32 size)
{
	if (!ConstString::wideToMultiByte (out, text, size, 0))
		out[0] = 0;
}

// Reads a String's buffer as it is: converting a shared String in place could
// collide with whatever the crash interrupted.
void copyNarrow (const String& text, char8* out, int32 size)
{
	out[0] = 0;
	if (text.isEmpty ())
		return;
	if (text.isWideString ())
		toNarrow (static_cast<const char16*> (text.rawBuffer ()), out, size);
	else
	{
		strncpy (out, static_cast<const char8*> (text.rawBuffer ()), static_cast<size_t> (size - 1));
		out[size - 1] = 0;
	}
}

__attribute__ ((format (printf, 1, 2))) void writeText (const char8* format, ...)
{
	char8 buffer[1025];
	va_list args;
	va_start (args, format);
	int length = vsnprintf (buffer, sizeof (buffer), format, args);
	va_end (args);
	if (length <= 0)
		return;
	DWORD written = 0;
	WriteFile (reportFile, buffer, static_cast<DWORD> (length < 1024 ? length : 1024), &written, nullptr);
}

// --- Memory that may not be there

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Whether every page of the range is committed and can be read (or written).
bool isAccessible (uintptr_t address, size_t size, bool write)
{
	uintptr_t end = address + size;
	if (size == 0 || end < address)
		return false;
	while (address < end)
	{
		MEMORY_BASIC_INFORMATION info;
		if (!VirtualQuery (reinterpret_cast<LPCVOID> (address), &info, sizeof (info)) || info.State != MEM_COMMIT ||
		    (info.Protect & PAGE_GUARD) || !(info.Protect & (write ? kWritable : kReadable)))
			return false;
		uintptr_t regionEnd = reinterpret_cast<uintptr_t> (info.BaseAddress) + info.RegionSize;
		if (regionEnd <= address)
			return false;
		address = regionEnd;
	}
	return true;
}

// Plain loads of memory the report does not own (a stack's red zones, say):
// the sanitizers must not stop a crash report.
__attribute__ ((no_sanitize_address)) uint8 peekByte (uintptr_t address)
{
	return *reinterpret_cast<const volatile uint8*> (address);
}

// Byte by byte: a broken frame pointer need not be aligned.
__attribute__ ((no_sanitize_address)) uintptr_t peekWord (uintptr_t address)
{
	uint8 bytes[sizeof (uintptr_t)];
	for (size_t i = 0; i < sizeof (bytes); i++)
		bytes[i] = peekByte (address + i);
	uintptr_t value;
	memcpy (&value, bytes, sizeof (value));
	return value;
}

template <class Function>
bool lookUp (HMODULE module, const char8* name, Function& function)
{
	function = reinterpret_cast<Function> (GetProcAddress (module, name));
	return function != nullptr;
}

// Image help is loaded at run time, never imported: loaded and looked up when
// the handler is installed (a fault may have broken the heap that a library
// load needs), and never freed.
HMODULE imageHelpModule ()
{
	HMODULE module = GetModuleHandleA ("IMAGEHLP.DLL");
	return module ? module : static_cast<HMODULE> (loadSystemLibrary (u"IMAGEHLP.DLL"));
}

template <class Function>
bool lookUpImageHelp (const char8* name, Function& function)
{
	HMODULE module = imageHelpModule ();
	return module && lookUp (module, name, function);
}

// What a report asks of image help, each entry null when it is not there.
struct ImageHelp
{
	decltype (&ImageNtHeader) imageNtHeader;
	decltype (&SymInitialize) symInitialize;
	decltype (&SymCleanup) symCleanup;
	decltype (&StackWalk) stackWalk;
	decltype (&SymFunctionTableAccess) symFunctionTableAccess;
	decltype (&SymGetModuleBase) symGetModuleBase;
	decltype (&SymGetSymFromAddr) symGetSymFromAddr;

	// Whether the call stack can be walked with symbols.
	bool walks () const
	{
		return symInitialize && symCleanup && stackWalk && symFunctionTableAccess && symGetModuleBase &&
		       symGetSymFromAddr;
	}
};
ImageHelp imageHelp {};

void findImageHelp ()
{
	imageHelp = ImageHelp {};
	HMODULE module = imageHelpModule ();
	if (!module)
		return;
	lookUp (module, "ImageNtHeader", imageHelp.imageNtHeader);
	lookUp (module, "SymInitialize", imageHelp.symInitialize);
	lookUp (module, "SymCleanup", imageHelp.symCleanup);
	lookUp (module, "StackWalk", imageHelp.stackWalk);
	lookUp (module, "SymFunctionTableAccess", imageHelp.symFunctionTableAccess);
	lookUp (module, "SymGetModuleBase", imageHelp.symGetModuleBase);
	lookUp (module, "SymGetSymFromAddr", imageHelp.symGetSymFromAddr);
}

// The module that holds the address, the number of its section that does
// (from 1) and the offset in that section. The path is filled as soon as the
// module is known, also when no section holds the address.
bool logicalAddress (uintptr_t address, char8* path, int32 pathSize, uint32& section, uint32& offset)
{
	MEMORY_BASIC_INFORMATION info;
	if (!VirtualQuery (reinterpret_cast<LPCVOID> (address), &info, sizeof (info)) || info.Type != MEM_IMAGE ||
	    !info.AllocationBase)
		return false;
	char16 widePath[kPathSize];
	auto module = static_cast<HMODULE> (info.AllocationBase);
	if (!GetModuleFileNameExW (GetCurrentProcess (), module, asWCHAR (widePath), kPathSize))
		return false;
	toNarrow (widePath, path, pathSize);
	if (!imageHelp.imageNtHeader)
		return false;
	PIMAGE_NT_HEADERS headers = imageHelp.imageNtHeader (info.AllocationBase);
	if (!headers)
		return false;
	uintptr_t relative = address - reinterpret_cast<uintptr_t> (info.AllocationBase);
	PIMAGE_SECTION_HEADER s = IMAGE_FIRST_SECTION (headers);
	for (uint32 i = 0; i < headers->FileHeader.NumberOfSections; i++, s++)
	{
		uintptr_t start = s->VirtualAddress;
		uintptr_t end = start + (s->SizeOfRawData > s->Misc.VirtualSize ? s->SizeOfRawData : s->Misc.VirtualSize);
		if (relative >= start && relative <= end)
		{
			section = i + 1;
			offset = static_cast<uint32> (relative - start);
			return true;
		}
	}
	return false;
}

// --- Translated formats

bool isOneOf (char16 c, const char8* set)
{
	for (; *set; set++)
		if (c == static_cast<char16> (*set))
			return true;
	return false;
}

bool isDigit16 (char16 c) { return c >= u'0' && c <= u'9'; }

// The arguments a printf format takes, one pair of letters (length, kind)
// each. False for what this check does not accept: positional arguments,
// %n, unknown or unfinished conversions, or more than the room.
bool conversionSignature (const char16* format, char8* signature, int32 room)
{
	int32 n = 0;
	auto add = [&] (char8 length, char8 kind) {
		if (n + 2 >= room)
			return false;
		signature[n++] = length;
		signature[n++] = kind;
		return true;
	};
	for (const char16* p = format; *p; p++)
	{
		if (*p != u'%')
			continue;
		if (*++p == u'%')
			continue;
		while (isOneOf (*p, "-+ #0"))
			p++;
		if (*p == u'*')
		{
			if (!add ('-', 'i'))
				return false;
			p++;
		}
		while (isDigit16 (*p))
			p++;
		if (*p == u'$')
			return false;
		if (*p == u'.')
		{
			p++;
			if (*p == u'*')
			{
				if (!add ('-', 'i'))
					return false;
				p++;
			}
			while (isDigit16 (*p))
				p++;
		}
		char8 length = '-';
		if (*p == u'h')
		{
			length = 'h';
			if (*++p == u'h')
				p++;
		}
		else if (*p == u'l')
		{
			length = 'l';
			if (*++p == u'l')
			{
				length = 'q';
				p++;
			}
		}
		else if (*p == u'I' && p[1] == u'6' && p[2] == u'4')
		{
			length = 'q';
			p += 3;
		}
		else if (*p == u'I' && p[1] == u'3' && p[2] == u'2')
			p += 3;
		else if (isOneOf (*p, "LqjztI"))
			length = static_cast<char8> (*p++ == u'L' ? 'L' : 'q');
		char8 kind;
		if (isOneOf (*p, "diouxXcC"))
			kind = 'i';
		else if (isOneOf (*p, "eEfFgGaA"))
			kind = 'f';
		else if (isOneOf (*p, "sSp"))
			kind = static_cast<char8> (*p);
		else
			return false;  // %n, an unknown letter or the end of the text
		if (!add (length, kind))
			return false;
	}
	signature[n] = 0;
	return true;
}

// The translated format when it takes the same arguments as the key; a
// translation that asks for others would make the formatter read arguments
// that are not there, so the key is used instead.
const char16* checkedFormat (FTranslatedString& text)
{
	const char16* translated = text.get ();
	if (!text.key || translated == text.key)
		return translated;
	char8 expected[64];
	char8 found[64];
	if (conversionSignature (text.key, expected, sizeof (expected)) &&
	    conversionSignature (translated, found, sizeof (found)) && strcmp (expected, found) == 0)
		return translated;
	return text.key;
}

// --- The report

// Appends to a wide text in its fixed buffer; false when it does not fit.
bool appendWide (char16* text, int32 size, const char16* tail)
{
	int32 used = 0;
	while (text[used])
		used++;
	for (; *tail; ++tail)
	{
		if (used + 1 >= size)
			return false;
		text[used++] = *tail;
	}
	text[used] = 0;
	return true;
}

// Wide all the way: a documents folder the code page cannot hold (a Cyrillic
// user name on a Western system) still gets the report.
bool makeCrashFolder (char16* folder, int32 size)
{
	folder[0] = 0;
	if (!documentsFolder[0] || !appendWide (folder, size, documentsFolder))
		return false;
	for (const char16* leaf : {u"Zelmorith", u"CrashDumps"})
	{
		if (!appendWide (folder, size, u"\\") || !appendWide (folder, size, leaf))
			return false;
		if (GetFileAttributesW (asWCHAR (folder)) == INVALID_FILE_ATTRIBUTES)
			CreateDirectoryW (asWCHAR (folder), nullptr);
	}
	return true;
}

// The crash folder and the report name's leaf, or the report name itself
// (beside the program) when there is no documents folder.
void makeReportPath (char16* path, int32 size)
{
	const char16* leaf = reportNameWide;
	for (const char16* c = reportNameWide; *c; ++c)
		if (*c == u'\\')
			leaf = c + 1;
	char16 folder[kPathSize * 2];
	path[0] = 0;
	if (makeCrashFolder (folder, kPathSize * 2) && appendWide (path, size, folder) && appendWide (path, size, u"\\") &&
	    appendWide (path, size, leaf))
		return;
	path[0] = 0;
	appendWide (path, size, reportNameWide);
}

void writeCodeBytes (uintptr_t address)
{
	writeText ("Bytes at CS:EIP:\r\n");
	// The fault may be the address itself (a call through a null pointer):
	// unreadable bytes show as "??".
	uintptr_t checkedPage = 1;  // no page starts there
	bool pageReadable = false;
	for (int line = 0; line < 2; line++)
	{
		char8 text[16 * 3 + 3];
		int32 used = 0;
		for (int i = 0; i < 16; i++)
		{
			uintptr_t at = address + static_cast<uintptr_t> (line * 16 + i);
			uintptr_t page = at & ~static_cast<uintptr_t> (0xFFF);
			if (page != checkedPage)
			{
				checkedPage = page;
				pageReadable = at >= address && isAccessible (at, 1, false);
			}
			if (i)
				text[used++] = ' ';
			if (pageReadable)
				used += snprintf (text + used, 3, "%02X", peekByte (at));
			else
			{
				text[used++] = '?';
				text[used++] = '?';
			}
		}
		text[used] = 0;
		writeText ("%s\r\n", text);
	}
}

// Image help's symbols, as the installation found it.
bool startImageHelp (const ImageHelp& help)
{
	return help.walks () && help.symInitialize (GetCurrentProcess (), nullptr, TRUE);
}

void writeFrameLine (uintptr_t pc, uintptr_t frame)
{
	char8 path[kPathSize] = {};
	uint32 section = 0;
	uint32 offset = 0;
	logicalAddress (pc, path, sizeof (path), section, offset);
	writeText ("%08llX  %08llX  %04X:%08X %s\r\n", static_cast<unsigned long long> (pc),
	           static_cast<unsigned long long> (frame), section, offset, path);
}

void writeImageHelpStack (const ImageHelp& help, CONTEXT* context)
{
	writeText ("\r\nCall stack:\r\n");
	writeText ("Address   Frame\r\n");
	STACKFRAME frame {};
	frame.AddrPC.Offset = context->Rip;
	frame.AddrPC.Mode = AddrModeFlat;
	frame.AddrStack.Offset = context->Rsp;
	frame.AddrStack.Mode = AddrModeFlat;
	frame.AddrFrame.Offset = context->Rbp;
	frame.AddrFrame.Mode = AddrModeFlat;
	HANDLE process = GetCurrentProcess ();
	union
	{
		IMAGEHLP_SYMBOL symbol;
		char8 bytes[sizeof (IMAGEHLP_SYMBOL) + kMaxNameLength];
	} storage;
	while (help.stackWalk (kMachineType, process, GetCurrentThread (), &frame, context, nullptr,
	                       help.symFunctionTableAccess, help.symGetModuleBase, nullptr) &&
	       frame.AddrFrame.Offset != 0)
	{
		writeText ("%08llX  %08llX  ", static_cast<unsigned long long> (frame.AddrPC.Offset),
		           static_cast<unsigned long long> (frame.AddrFrame.Offset));
		memset (&storage, 0, sizeof (storage));
		storage.symbol.SizeOfStruct = sizeof (IMAGEHLP_SYMBOL);
		storage.symbol.MaxNameLength = kMaxNameLength;
		DWORD64 displacement = 0;
		if (help.symGetSymFromAddr (process, frame.AddrPC.Offset, &displacement, &storage.symbol))
			writeText ("%s+%X\r\n", storage.symbol.Name, static_cast<uint32> (displacement));
		else
		{
			char8 path[kPathSize] = {};
			uint32 section = 0;
			uint32 offset = 0;
			logicalAddress (static_cast<uintptr_t> (frame.AddrPC.Offset), path, sizeof (path), section, offset);
			writeText ("%04X:%08X %s\r\n", section, offset, path);
		}
	}
	help.symCleanup (process);
}

// Follows the saved frame pointers: each frame holds its caller's frame and,
// just above, the return address into the caller.
void writeFrameStack (const CONTEXT* context)
{
	writeText ("\r\nCall stack:\r\n");
	writeText ("Address   Frame     Logical addr  Module\r\n");
	auto frame = static_cast<uintptr_t> (context->Rbp);
	writeFrameLine (static_cast<uintptr_t> (context->Rip), frame);
	constexpr size_t kWord = sizeof (uintptr_t);
	while (isAccessible (frame, 2 * kWord, true))
	{
		uintptr_t next = peekWord (frame);
		uintptr_t returnAddress = peekWord (frame + kWord);
		if ((next & (kWord - 1)) || next <= frame || !isAccessible (next, 2 * kWord, true))
			break;
		writeFrameLine (returnAddress, next);
		frame = next;
	}
}

void writeReport (EXCEPTION_POINTERS* pointers)
{
	const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
	CONTEXT* context = pointers->ContextRecord;

	writeText ("\r\n%s\r\n", kDoubleRule);
	char8 name[kPathSize];
	char8 version[kPathSize];
	char8 build[kPathSize];
	copyNarrow (UApplication::applicationName, name, kPathSize);
	copyNarrow (UApplication::applicationVersion, version, kPathSize);
	copyNarrow (UApplication::applicationBuild, build, kPathSize);
	time_t now = time (nullptr);
	struct tm local {};
	// The runtime's own calls, as on Windows: the report is written on one thread.
	if (const struct tm* converted = localtime (&now))
		local = *converted;
	// "%.d" prints the hour 0 as nothing.
	writeText ("%s %s Build %s - %d.%d.%.4d %.d:%02d\r\n", name, version, build, local.tm_mday, local.tm_mon + 1,
	           local.tm_year + 1900, local.tm_hour, local.tm_min);
	writeText ("%s\r\n", kSingleRule);

	time_t stamp = static_cast<time_t> (linkTimeStamp);
	char8 stampText[64] = {};
	if (const char8* converted = ctime (&stamp))
		strncpy (stampText, converted, sizeof (stampText) - 1);
	if (stampText[0])
	{
		char8* lineEnd = strchr (stampText, '\n');
		if (lineEnd)
			*lineEnd = 0;
		writeText ("Timestamp is %8x (%s)", linkTimeStamp, stampText);
		writeText ("\r\n%s", modulePath);
		writeText ("\r\n%s\r\n", kSingleRule);
	}

	writeText ("Exception code: %08X %s\r\n", record->ExceptionCode, FCrashHandler::exceptionName (record->ExceptionCode));
	auto faultAddress = reinterpret_cast<uintptr_t> (record->ExceptionAddress);
	char8 faultModule[kPathSize] = {};
	uint32 section = 0;
	uint32 offset = 0;
	logicalAddress (faultAddress, faultModule, sizeof (faultModule), section, offset);
	writeText ("Fault address:  %08llX %02X:%08X %s", static_cast<unsigned long long> (faultAddress), section, offset,
	           faultModule);

	// The x86-64 registers under their 32-bit names show their low halves.
	auto low = [] (ULONGLONG value) { return static_cast<uint32> (value); };
	DWORD flags = context->ContextFlags;
	if ((flags & CONTEXT_INTEGER) == CONTEXT_INTEGER)
	{
		writeText ("\r\n");
		writeText ("\r\nRegisters:\r\n");
		writeText ("EAX=%.8x ECX=%.8x EDX=%.8x EBX=%.8x ESI=%.8x EDI=  %.8x\r\n", low (context->Rax), low (context->Rcx),
		           low (context->Rdx), low (context->Rbx), low (context->Rsi), low (context->Rdi));
	}
	if ((flags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
		writeText ("EBP=%.8x EIP=%.8x ESP=%.8x CS= %.8x SS= %.8x Flags=%.8x \r\n", low (context->Rbp), low (context->Rip),
		           low (context->Rsp), context->SegCs, context->SegSs, context->EFlags);
	if ((flags & CONTEXT_SEGMENTS) == CONTEXT_SEGMENTS)
		writeText ("DS= %.8x ES= %.8x FS= %.8x GS= %.8x\r\n", context->SegDs, context->SegEs, context->SegFs,
		           context->SegGs);
	if ((flags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
	{
		const XMM_SAVE_AREA32& fpu = context->FltSave;
		writeText ("\r\n");
		writeText ("Float Save:\r\n");
		// x86-64 keeps no CR0 NPX state: it shows as 0.
		writeText ("Control Word=  %.8x Status Word=   %.8x Tag Word=%.8x\r\nError Offset=  %.8x Error "
		           "Selector=%.8x\r\nData Offset=   %.8x Data Selector= %.8x\r\nCr0NpxState=   %.8x\r\n",
		           fpu.ControlWord, fpu.StatusWord, fpu.TagWord, fpu.ErrorOffset, fpu.ErrorSelector, fpu.DataOffset,
		           fpu.DataSelector, 0u);
		writeText ("\r\n");
	}

	writeCodeBytes (faultAddress);

	if (startImageHelp (imageHelp))
	{
		writeImageHelpStack (imageHelp, context);
		writeText ("\r\n");
	}
	else
	{
		OutputDebugStringA ("IMAGEHLP.DLL or its exported procs not found");
		writeFrameStack (context);
	}
}

} // namespace

FCrashHandler::~FCrashHandler ()
{
	SetUnhandledExceptionFilter (previousFilter);
	previousFilter = nullptr;
	if (theHandler == this)
		theHandler = nullptr;
}

int32 FCrashHandler::unhandledExceptionFilter (_EXCEPTION_POINTERS* pointers)
{
	if (ICrashCallback* callback = callbackRegistry ().callback)
		callback->onCrash (pointers);
	else if (pointers && pointers->ExceptionRecord && pointers->ContextRecord)
	{
		char16 widePath[kPathSize * 2];
		makeReportPath (widePath, kPathSize * 2);
		// Not shared: a second thread faulting at the same moment writes nothing.
		reportFile = CreateFileW (asWCHAR (widePath), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
		                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
		if (reportFile != INVALID_HANDLE_VALUE)
		{
			SetFilePointer (reportFile, 0, nullptr, FILE_END);
			writeReport (pointers);
			CloseHandle (reportFile);
			reportFile = INVALID_HANDLE_VALUE;
		}
	}
	return previousFilter ? previousFilter (pointers) : EXCEPTION_EXECUTE_HANDLER;
}

int32 FCrashHandler::guardedExceptionFilter (_EXCEPTION_POINTERS* pointers)
{
	if (ICrashCallback* callback = callbackRegistry ().callback)
		callback->onCrash (pointers);
	DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
	if (code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP || suppressWarnings)
		return EXCEPTION_EXECUTE_HANDLER;
	unhandledExceptionFilter (pointers);

	char16 path[kPathSize * 2];
	makeReportPath (path, kPathSize * 2);
	String reportPath (path);
	String programName (UApplication::applicationName);
	String warning;
	warning.printf (checkedFormat (seriousProblemText), programName.text16 (), reportPath.text16 ());
	warning.append (u"\n\n");
	warning.append (furtherWarningsText.get ());
	if (MessageBoxW (nullptr, asWCHAR (warning.text16 ()), nullptr, MB_OKCANCEL | MB_ICONERROR | MB_TOPMOST) == IDCANCEL)
		suppressWarnings = true;
	return EXCEPTION_EXECUTE_HANDLER;
}

const char8* FCrashHandler::getReportName ()
{
	return reportName;
}

const char8* FCrashHandler::exceptionName (uint32 code)
{
	for (const auto& entry : kExceptionNames)
		if (entry.code == code)
			return entry.name;
	unnamedCodeText[0] = 0;
	FormatMessageA (FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleA ("NTDLL.DLL"), code,
	                0, unnamedCodeText, sizeof (unnamedCodeText), nullptr);
	return unnamedCodeText;
}

void installCrashHandler ()
{
	if (theHandler)
		return;
	theHandler = new (std::nothrow) FCrashHandler;
	if (!theHandler)
		return;
	previousFilter = SetUnhandledExceptionFilter (&topLevelFilter);

	findImageHelp ();
	if (!SHGetSpecialFolderPathW (nullptr, asWCHAR (documentsFolder), CSIDL_PERSONAL, TRUE))
		documentsFolder[0] = 0;

	char16 widePath[kPathSize];
	if (!GetModuleFileNameW (nullptr, asWCHAR (widePath), kPathSize))
		widePath[0] = 0;
	toNarrow (widePath, modulePath, kPathSize);
	linkTimeStamp = 0;
	decltype (&ImageLoad) imageLoad = nullptr;
	decltype (&ImageUnload) imageUnload = nullptr;
	if (lookUpImageHelp ("ImageLoad", imageLoad) && lookUpImageHelp ("ImageUnload", imageUnload))
		if (PLOADED_IMAGE image = imageLoad (modulePath, nullptr))
		{
			linkTimeStamp = image->FileHeader->FileHeader.TimeDateStamp;
			imageUnload (image);
		}

	// "Z:\apps\Tool.exe" reports to "Z:\apps\Tool.LOG"; "Tool.ex" or "Tool" keeps its name.
	memcpy (reportName, modulePath, sizeof (reportName));
	char8* dot = strrchr (reportName, '.');
	if (dot && strchr (dot, '\\'))
		dot = nullptr;  // a dot of a folder's name
	if (dot && strlen (dot + 1) >= 3)
		memcpy (dot + 1, "LOG", 4);
	memcpy (reportNameWide, widePath, sizeof (reportNameWide));
	char16* wideDot = nullptr;
	for (char16* c = reportNameWide; *c; ++c)
		if (*c == u'.')
			wideDot = c;
		else if (*c == u'\\')
			wideDot = nullptr;
	int32 extension = 0;
	if (wideDot)
		while (wideDot[1 + extension])
			extension++;
	if (wideDot && extension >= 3)
		memcpy (wideDot + 1, u"LOG", sizeof (u"LOG"));
}

void removeCrashHandler ()
{
	delete theHandler;
}
