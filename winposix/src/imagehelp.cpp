// Image help over the dynamic loader: symbols through dladdr, module bases and
// image headers from the loaded segments, a frame-pointer stack walk that
// reads only readable memory, and image files' headers read from ELF.

#include "windows.h"
#include "imagehlp.h"
#include "psapi.h"

#include "images.h"
#include "module.h"
#include "paths.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ERROR_BAD_FORMAT
// Answers image help and process status calls for the running process: it names the symbol at an
// address, walks the stack, and presents ELF images through NT header structures. Two paths meet
// in fillHeaders: ImageNtHeader feeds it the segments of a loaded image and keeps the result in
// headerSlots, while ImageLoad reads program headers from a file on disk and puts the result in a
// heap block that ImageUnload frees. SymInitialize must come before SymGetSymFromAddr, which
// checks symbolsReady; the stack walk and the module look-ups do not need it. Requests about
// another process fail.
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif

namespace winposix {

namespace {

// Loadable segments past the sixteenth get no section, and fillHeaders leaves them out of
// SizeOfImage too.
constexpr int kMaxSections = 16;

// The headers of one image, laid out as IMAGE_FIRST_SECTION expects.
struct ImageHeaders
{
	IMAGE_NT_HEADERS nt;
	IMAGE_SECTION_HEADER sections[kMaxSections];
};
// Callers find the table by address arithmetic from the optional header's size, so padding between
// the two members would make them read the wrong bytes.
static_assert (offsetof (ImageHeaders, sections) ==
                   offsetof (IMAGE_NT_HEADERS, OptionalHeader) + sizeof (IMAGE_OPTIONAL_HEADER64),
               "the section table follows the optional header");

// The copy is not bounded: name must fit the eight bytes of section.Name. A shorter name is padded
// with zeros.
void nameSection (IMAGE_SECTION_HEADER& section, const char* name)
{
	memset (section.Name, 0, sizeof (section.Name));
	memcpy (section.Name, name, strlen (name));
}

// Fills the headers from an image's program headers; vaddrBase is the
// segments' address of the image's first page.
void fillHeaders (const ElfW (Phdr)* segments, int count, uintptr_t vaddrBase, uintptr_t imageBase, DWORD stamp,
                  bool library, ImageHeaders& headers)
{
	// The code size is summed and BaseOfCode is tested against zero below, so the headers must
	// start out cleared.
	memset (&headers, 0, sizeof (headers));
	IMAGE_NT_HEADERS& nt = headers.nt;
	nt.Signature = IMAGE_NT_SIGNATURE;
	nt.FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
	nt.FileHeader.TimeDateStamp = stamp;
	nt.FileHeader.SizeOfOptionalHeader = sizeof (IMAGE_OPTIONAL_HEADER64);
	nt.FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LARGE_ADDRESS_AWARE | (library ? IMAGE_FILE_DLL : 0);
	nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
	nt.OptionalHeader.ImageBase = imageBase;
	nt.OptionalHeader.SectionAlignment = static_cast<DWORD> (sysconf (_SC_PAGESIZE));
	nt.OptionalHeader.FileAlignment = nt.OptionalHeader.SectionAlignment;

	int n = 0;
	// Starting at the base makes SizeOfImage 0 for an image without loadable segments.
	uintptr_t end = vaddrBase;
	for (int i = 0; i < count && n < kMaxSections; i++)
	{
		const ElfW (Phdr)& s = segments[i];
		if (s.p_type != PT_LOAD)
			continue;
		IMAGE_SECTION_HEADER& section = headers.sections[n++];
		// Execute permission wins over write permission, so a segment with both is named .text.
		bool code = s.p_flags & PF_X;
		nameSection (section, code ? ".text" : (s.p_flags & PF_W) ? ".data" : ".rdata");
		// Section addresses are relative to the image's first page: with vaddrBase 0x400000, a
		// segment at 0x401000 gets 0x1000.
		section.VirtualAddress = static_cast<DWORD> (s.p_vaddr - vaddrBase);
		// The size in memory may exceed the size in the file; the difference is zero-filled data
		// such as .bss.
		section.Misc.VirtualSize = static_cast<DWORD> (s.p_memsz);
		section.SizeOfRawData = static_cast<DWORD> (s.p_filesz);
		section.PointerToRawData = static_cast<DWORD> (s.p_offset);
		section.Characteristics = (code ? IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE : IMAGE_SCN_CNT_INITIALIZED_DATA) |
		                          ((s.p_flags & PF_R) ? IMAGE_SCN_MEM_READ : 0) |
		                          ((s.p_flags & PF_W) ? IMAGE_SCN_MEM_WRITE : 0);
		if (code)
		{
			nt.OptionalHeader.SizeOfCode += section.Misc.VirtualSize;
			if (!nt.OptionalHeader.BaseOfCode)
				nt.OptionalHeader.BaseOfCode = section.VirtualAddress;
		}
		// The image reaches to the highest segment end, whatever order the segments come in. A
		// base of 0x400000 and a last end of 0x403500 give a SizeOfImage of 0x3500, not rounded up
		// to a page.
		if (s.p_vaddr + s.p_memsz > end)
			end = s.p_vaddr + s.p_memsz;
	}
	nt.FileHeader.NumberOfSections = static_cast<WORD> (n);
	nt.OptionalHeader.SizeOfImage = static_cast<DWORD> (end - vaddrBase);
}

// The file's modification time serves as the time stamp, cut to 32 bits; 0 when the file can't be
// examined.
DWORD fileStamp (const char* path)
{
	struct stat info;
	return stat (path, &info) == 0 ? static_cast<DWORD> (info.st_mtime) : 0;
}

// Rounds the lowest loadable address down to a page: with 4096-byte pages 0x401234 becomes
// 0x401000. Without a loadable segment the answer is 0.
uintptr_t lowestPage (const ElfW (Phdr)* segments, int count)
{
	uintptr_t lowest = UINTPTR_MAX;
	for (int i = 0; i < count; i++)
		if (segments[i].p_type == PT_LOAD && segments[i].p_vaddr < lowest)
			lowest = segments[i].p_vaddr;
	return lowest == UINTPTR_MAX ? 0 : lowest & ~(static_cast<uintptr_t> (sysconf (_SC_PAGESIZE)) - 1);
}

// Headers of loaded images, made on first request and kept: a fixed pool, as
// a crash report may ask from a signal handler.
struct HeaderSlot
{
	std::atomic<int> state {0};  // 0 free, 1 being filled, 2 ready
	// Written while state is 1 and read by others once state is 2, so a reader does not see a
	// half-written slot.
	uintptr_t base = 0;
	ImageHeaders headers;
};
// Slots are not given back, so pointers handed out by ImageNtHeader stay valid for the life of the
// process. Once all 64 are taken, an image not yet in the pool gets an error.
HeaderSlot headerSlots[64];

std::atomic<bool> symbolsReady {false};

// Compares handle values: a different handle is refused even if it refers to this same process.
bool currentProcess (HANDLE process)
{
	return process == GetCurrentProcess ();
}

// Reads eight bytes through the caller's routine if there is one, else through readMemory, which
// checks the memory map first. A short read counts as a failure.
bool readWord (PREAD_PROCESS_MEMORY_ROUTINE readMemoryRoutine, HANDLE process, DWORD64 address, DWORD64& value)
{
	if (readMemoryRoutine)
	{
		DWORD read = 0;
		return readMemoryRoutine (process, address, &value, sizeof (value), &read) && read == sizeof (value);
	}
	return readMemory (static_cast<uintptr_t> (address), &value, sizeof (value));
}

} // namespace

} // namespace winposix

using namespace winposix;

// The search path and the flag to load all modules are ignored, since symbols come from the
// dynamic loader. Calling it again while initialized succeeds.
BOOL SymInitialize (HANDLE process, PCSTR, BOOL)
{
	if (!currentProcess (process))
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	symbolsReady = true;
	return TRUE;
}

BOOL SymCleanup (HANDLE process)
{
	// The exchange tests and clears in one step, so of two concurrent clean-ups one succeeds and
	// the other gets the error, as does a clean-up without SymInitialize.
	if (!currentProcess (process) || !symbolsReady.exchange (false))
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	return TRUE;
}

// There is no unwind table to offer; StackWalk follows frame pointers and ignores the table
// routine it is given.
PVOID SymFunctionTableAccess (HANDLE, DWORD64) { return nullptr; }

// The answer is the image's first page, the same value ImageNtHeader takes. It is 0 when no loaded
// segment holds the address.
DWORD64 SymGetModuleBase (HANDLE process, DWORD64 address)
{
	LoadedImage image;
	if (!currentProcess (process) || !findImageHolding (static_cast<uintptr_t> (address), image))
		return 0;
	return image.base;
}

BOOL SymGetSymFromAddr (HANDLE process, DWORD64 address, PDWORD64 displacement, PIMAGEHLP_SYMBOL symbol)
{
	if (!currentProcess (process) || !symbolsReady || !symbol)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	Dl_info info {};
	// RTLD_DL_SYMENT makes dladdr1 return the symbol table entry as well, which is where the size
	// comes from. The call can succeed with just the containing object known, so name and address
	// are tested too.
	const ElfW (Sym)* entry = nullptr;
	void* extra = &entry;
	if (!dladdr1 (reinterpret_cast<void*> (address), &info, static_cast<void**> (extra), RTLD_DL_SYMENT) ||
	    !info.dli_sname || !info.dli_saddr)
	{
		SetLastError (ERROR_INVALID_ADDRESS);
		return FALSE;
	}
	auto start = reinterpret_cast<DWORD64> (info.dli_saddr);
	// The nearest symbol below may end before the address (a label has no
	// size at all): then the address lies in no symbol the loader knows.
	if (entry && (entry->st_size ? address - start >= entry->st_size : address != start))
	{
		// With a symbol at 0x1000 of size 0x20, address 0x101F is accepted and 0x1020 ends here.
		SetLastError (ERROR_INVALID_ADDRESS);
		return FALSE;
	}
	symbol->Address = start;
	symbol->Size = entry ? static_cast<DWORD> (entry->st_size) : 0;
	// MaxNameLength counts the terminator: with 8, up to seven characters are copied and the rest
	// is cut without an error. With 0 the name is left alone.
	if (symbol->MaxNameLength)
	{
		size_t room = symbol->MaxNameLength - 1;
		size_t length = strlen (info.dli_sname);
		if (length > room)
			length = room;
		memcpy (symbol->Name, info.dli_sname, length);
		symbol->Name[length] = 0;
	}
	if (displacement)
		*displacement = address - start;
	return TRUE;
}

BOOL StackWalk (DWORD machineType, HANDLE process, HANDLE, LPSTACKFRAME frame, PVOID,
                PREAD_PROCESS_MEMORY_ROUTINE readMemoryRoutine, PFUNCTION_TABLE_ACCESS_ROUTINE,
                PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE)
{
	if (machineType != IMAGE_FILE_MACHINE_AMD64 || !frame || !currentProcess (process))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// Each frame holds the caller's frame pointer and, above it, the return address.
	if (frame->Reserved[0] == 0)
	{
		// The first call reports the frame the caller passed in and adds just its return address.
		// An unreadable frame leaves that at 0, and the walk ends on the next call.
		DWORD64 returnAddress = 0;
		if (frame->AddrFrame.Offset)
			readWord (readMemoryRoutine, process, frame->AddrFrame.Offset + 8, returnAddress);
		frame->AddrReturn.Offset = returnAddress;
		frame->AddrReturn.Mode = AddrModeFlat;
		frame->Reserved[0] = 1;
		return TRUE;
	}
	DWORD64 current = frame->AddrFrame.Offset;
	DWORD64 caller = 0;
	DWORD64 returnAddress = 0;
	// The walk ends on a null or misaligned frame pointer, unreadable memory or a zero return
	// address. A caller's frame must lie higher on the stack, which rules out endless loops
	// through a corrupt chain; a caller of 0 is let through so that the outermost frame is still
	// reported.
	if (!current || (current & 7) || !readWord (readMemoryRoutine, process, current, caller) ||
	    !readWord (readMemoryRoutine, process, current + 8, returnAddress) || !returnAddress ||
	    (caller && caller <= current))
		return FALSE;
	// For a frame at 0x7000, the caller's frame pointer is at 0x7000, the return address at
	// 0x7008, and the caller's stack resumes at 0x7010.
	frame->AddrPC.Offset = returnAddress;
	frame->AddrStack.Offset = current + 16;
	frame->AddrFrame.Offset = caller;
	DWORD64 nextReturn = 0;
	if (caller)
		readWord (readMemoryRoutine, process, caller + 8, nextReturn);
	frame->AddrReturn.Offset = nextReturn;
	frame->Reserved[0]++;
	return TRUE;
}

PIMAGE_NT_HEADERS ImageNtHeader (PVOID base)
{
	auto at = reinterpret_cast<uintptr_t> (base);
	// Ready slots are found without a lock or the loader. State is tested before base, as base has
	// no meaning until the slot is ready.
	for (HeaderSlot& slot : headerSlots)
		if (slot.state.load () == 2 && slot.base == at)
			return &slot.headers.nt;
	LoadedImage image;
	if (!findImageAt (at, image))
	{
		SetLastError (ERROR_BAD_FORMAT);
		return nullptr;
	}
	for (HeaderSlot& slot : headerSlots)
	{
		// Set anew for each slot, because a failed exchange overwrites it with the state it found.
		// Winning the change from 0 to 1 gives this thread sole use of the slot.
		int expected = 0;
		if (!slot.state.compare_exchange_strong (expected, 1))
			continue;
		slot.base = at;
		// Section addresses are taken relative to the linked base, while ImageBase gets the
		// address where the image really lies.
		fillHeaders (image.segments, image.segmentCount, lowestPage (image.segments, image.segmentCount), image.base,
		             fileStamp (image.path), !image.program, slot.headers);
		// Must come last: it publishes base and headers to other threads.
		slot.state.store (2);
		return &slot.headers.nt;
	}
	SetLastError (ERROR_NOT_ENOUGH_MEMORY);
	return nullptr;
}

// Reads just the headers; the file is not mapped. The second argument, a search path, is ignored.
// The caller owns the result and releases it with ImageUnload.
PLOADED_IMAGE ImageLoad (PCSTR name, PCSTR)
{
	if (!name)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	WCHAR wide[MAX_PATH * 2];
	if (!MultiByteToWideChar (CP_ACP, 0, name, -1, wide, MAX_PATH * 2))
		return nullptr;
	HostPath path = resolvePath (wide);
	if (path.state != PathState::Exists)
	{
		SetLastError (path.error ? path.error : ERROR_FILE_NOT_FOUND);
		return nullptr;
	}
	int fd = open (path.path.c_str (), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
	{
		SetLastError (errorFromErrno (errno));
		return nullptr;
	}
	ElfW (Ehdr) header;
	ElfW (Phdr) segments[64];
	// The segment count is checked against the array before the second read uses it as a length,
	// and the entry size must match the structure that is read.
	bool ok = pread (fd, &header, sizeof (header), 0) == sizeof (header) && memcmp (header.e_ident, ELFMAG, SELFMAG) == 0 &&
	          header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof (ElfW (Phdr)) &&
	          header.e_phnum <= 64;
	ok = ok && pread (fd, segments, header.e_phnum * sizeof (ElfW (Phdr)), static_cast<off_t> (header.e_phoff)) ==
	               static_cast<ssize_t> (header.e_phnum * sizeof (ElfW (Phdr)));
	close (fd);
	if (!ok)
	{
		SetLastError (ERROR_BAD_FORMAT);
		return nullptr;
	}

	// One block: the record, the headers and the name.
	size_t nameSize = strlen (name) + 1;
	// The pointers set in the record below point into this same block, so one free releases
	// everything and they all die together.
	auto* block = static_cast<char*> (malloc (sizeof (LOADED_IMAGE) + sizeof (ImageHeaders) + nameSize));
	if (!block)
	{
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return nullptr;
	}
	auto* loaded = reinterpret_cast<LOADED_IMAGE*> (block);
	auto* headers = reinterpret_cast<ImageHeaders*> (block + sizeof (LOADED_IMAGE));
	char* copy = block + sizeof (LOADED_IMAGE) + sizeof (ImageHeaders);
	memcpy (copy, name, nameSize);
	// A position-independent program has type ET_DYN just like a library; a PT_INTERP segment
	// marks it as a program.
	bool library = true;
	for (int i = 0; i < header.e_phnum; i++)
		if (segments[i].p_type == PT_INTERP)
			library = false;
	// The file is not loaded, so the linked base stands in for the load address.
	uintptr_t base = lowestPage (segments, header.e_phnum);
	fillHeaders (segments, header.e_phnum, base, base, fileStamp (path.path.c_str ()),
	             header.e_type == ET_DYN && library, *headers);
	memset (loaded, 0, sizeof (*loaded));
	loaded->ModuleName = copy;
	loaded->FileHeader = &headers->nt;
	loaded->NumberOfSections = headers->nt.FileHeader.NumberOfSections;
	loaded->Sections = headers->sections;
	loaded->LastRvaSection = headers->sections;
	loaded->Characteristics = headers->nt.FileHeader.Characteristics;
	loaded->fReadOnly = TRUE;
	loaded->SizeOfImage = headers->nt.OptionalHeader.SizeOfImage;
	return loaded;
}

BOOL ImageUnload (PLOADED_IMAGE image)
{
	if (!image)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The pointer must come from ImageLoad, as it is the start of its block.
	free (image);
	return TRUE;
}

DWORD GetModuleFileNameExW (HANDLE process, HMODULE module, LPWSTR buffer, DWORD size)
{
	if (!currentProcess (process))
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return 0;
	}
	if (!module || module == GetModuleHandleW (nullptr))
		return GetModuleFileNameW (nullptr, buffer, size);
	LoadedImage image;
	if (!findImageAt (reinterpret_cast<uintptr_t> (module), image))
	{
		SetLastError (ERROR_MOD_NOT_FOUND);
		return 0;
	}
	if (!buffer || size == 0)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	std::u16string path = windowsPath (image.path);
	// A path that does not fit is cut to leave room for the terminator: ten characters into a
	// buffer of ten give nine, and the return value is 9.
	DWORD length = static_cast<DWORD> (path.size () < size ? path.size () : size - 1);
	memcpy (buffer, path.data (), length * sizeof (WCHAR));
	buffer[length] = 0;
	return length;
}
