// Faults as exceptions for the unhandled-exception filter, memory queries,
// image help and the message texts of status codes.

#include "windows.h"
#include "imagehlp.h"
#include "psapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

size_t pageSize () { return static_cast<size_t> (sysconf (_SC_PAGESIZE)); }

// Runs body in a forked child and answers its wait status. The child ends
// with body's answer unless a fault ends it first.
int runInChild (const std::function<int ()>& body)
{
	// The child starts as a copy of this process, so a body may capture by reference and change
	// the globals below without touching the parent; only the wait status comes back. _exit skips
	// exit handlers and static destructors, which belong to the parent's test run.
	pid_t child = fork ();
	if (child == 0)
		_exit (body ());
	int status = 0;
	waitpid (child, &status, 0);
	return status;
}

// What the filter of the child saw, and what it answers.
EXCEPTION_RECORD seenRecord;
CONTEXT seenContext;
LONG filterAnswer = EXCEPTION_EXECUTE_HANDLER;
// Empty until a test sets it. The tests set it inside the child, so it is empty again for the next
// one.
std::function<void (EXCEPTION_POINTERS*)> filterAction;

LONG WINAPI recordingFilter (EXCEPTION_POINTERS* pointers)
{
	// Both records are copied by value so that the test can read them after the filter has
	// returned. They are taken before filterAction runs, so a changed Rip does not show in
	// seenContext.
	seenRecord = *pointers->ExceptionRecord;
	seenContext = *pointers->ContextRecord;
	// Calling an empty std::function would throw bad_function_call, here in the middle of handling
	// a fault.
	if (filterAction)
		filterAction (pointers);
	return filterAnswer;
}

// Faults the sanitizers cannot see coming.
void writeTo (volatile int* address)
{
	// The store is hidden in assembly, so neither a sanitizer check nor the optimiser gets at it;
	// the memory clobber tells the compiler that memory may have changed.
	asm volatile ("movl $1, (%0)" : : "r"(address) : "memory");
}

void divideByZero ()
{
	// Sets ecx to 0 and eax to 7, widens eax into edx:eax with cltd and divides by ecx. Written in
	// C++ the division would be undefined, and the compiler could drop it.
	asm volatile ("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
}

// What a filter did is seen only after the fault: no earlier read may be kept.
void afterFault ()
{
	std::atomic_signal_fence (std::memory_order_seq_cst);
}

// Maps one page that may be neither read nor written and answers null when the mapping fails. The
// parent's tests unmap it themselves; in a child it goes with the process.
void* protectedPage ()
{
	void* page = mmap (nullptr, pageSize (), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	return page == MAP_FAILED ? nullptr : page;
}

// Uses up the stack: each level holds more than 1 KiB, so 8 MiB, for example, would be gone in
// fewer than 8192 calls.
__attribute__ ((noinline)) int recurseForever (int depth)
{
	// Read back through a volatile, the depth is unknown to the compiler, which therefore cannot
	// prove that the recursion has no end.
	volatile int guard = depth;
	if (guard < 0)
		return 0;
	volatile char block[1024];
	block[0] = static_cast<char> (depth);
	// The addition after the call keeps this from being a tail call, which could be turned into a
	// loop that uses no stack.
	return recurseForever (depth + 1) + block[0];
}

std::u16string moduleFile (HMODULE module)
{
	// A module that is not found gives a length of 0 and so an empty string, which the test with
	// address 0x1000 relies on.
	char16_t buffer[1024];
	DWORD n = GetModuleFileNameExW (GetCurrentProcess (), module, buffer, 1024);
	return std::u16string (buffer, n);
}

} // namespace

TEST (UnhandledExceptionFilter, SettingAnswersThePreviousFilter)
{
	// Each call answers the filter set before it: none, then recordingFilter, then none again. The
	// last call also shows that null really cleared it, and leaves no filter for the tests that
	// follow.
	EXPECT_EQ (SetUnhandledExceptionFilter (&recordingFilter), nullptr);
	EXPECT_EQ (SetUnhandledExceptionFilter (nullptr), &recordingFilter);
	EXPECT_EQ (SetUnhandledExceptionFilter (nullptr), nullptr);
}

TEST (UnhandledExceptionFilter, AWriteFaultCanBeMendedAndContinued)
{
	int status = runInChild ([] {
		auto* page = static_cast<volatile int*> (protectedPage ());
		// Continuing runs the faulting store again, so the answer works only together with the
		// action below, which opens the page. Without that the same store would fault over and
		// over.
		filterAnswer = EXCEPTION_CONTINUE_EXECUTION;
		filterAction = [page] (EXCEPTION_POINTERS*) { mprotect ((void*) page, pageSize (), PROT_READ | PROT_WRITE); };
		SetUnhandledExceptionFilter (&recordingFilter);
		*page = 42;
		afterFault ();
		// The first parameter of an access violation is 1 for a write, the second the address that
		// was touched. The exception address has to agree with the instruction pointer in the
		// context.
		bool seen = seenRecord.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && seenRecord.NumberParameters == 2 &&
		            seenRecord.ExceptionInformation[0] == 1 &&
		            seenRecord.ExceptionInformation[1] == reinterpret_cast<ULONG_PTR> (page) &&
		            seenRecord.ExceptionAddress == reinterpret_cast<PVOID> (seenContext.Rip) &&
		            (seenContext.ContextFlags & CONTEXT_FULL) == CONTEXT_FULL && seenContext.SegCs != 0;
		// 42 on the page proves that the store was repeated after the filter had opened it, and
		// not skipped.
		return seen && *page == 42 ? 0 : 1;
	});
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (WEXITSTATUS (status), 0);
}

TEST (UnhandledExceptionFilter, AnswersDecideHowTheProcessEnds)
{
	// Execute the handler: the exit code is the exception code (its low 8 bits here).
	int status = runInChild ([] {
		filterAnswer = EXCEPTION_EXECUTE_HANDLER;
		SetUnhandledExceptionFilter (&recordingFilter);
		writeTo (static_cast<volatile int*> (protectedPage ()));
		return 0;
	});
	ASSERT_TRUE (WIFEXITED (status));
	// EXCEPTION_ACCESS_VIOLATION is 0xC0000005; a POSIX exit status keeps the low 8 bits, which
	// leaves 0x05.
	EXPECT_EQ (WEXITSTATUS (status), 0x05);

	// Continue the search: the system's default, death by the signal.
	status = runInChild ([] {
		filterAnswer = EXCEPTION_CONTINUE_SEARCH;
		SetUnhandledExceptionFilter (&recordingFilter);
		writeTo (static_cast<volatile int*> (protectedPage ()));
		return 0;
	});
	// A process ended by a signal has no exit status, so WIFSIGNALED is asked here instead of
	// WIFEXITED.
	ASSERT_TRUE (WIFSIGNALED (status));
	EXPECT_EQ (WTERMSIG (status), SIGSEGV);
}

TEST (UnhandledExceptionFilter, SignalsBecomeTheirExceptionCodes)
{
	struct Case
	{
		const char* what;
		std::function<void ()> fault;
		DWORD code;
	};
	// On Linux a stack overflow arrives as SIGSEGV just like a forbidden write, so the last case
	// also shows that the two are told apart. Its handler cannot run on the used-up stack and
	// needs one of its own.
	const Case cases[] = {
		{"integer division by zero", [] { divideByZero (); }, EXCEPTION_INT_DIVIDE_BY_ZERO},
		{"undefined instruction", [] { asm volatile ("ud2"); }, EXCEPTION_ILLEGAL_INSTRUCTION},
		{"stack overflow", [] { recurseForever (0); }, EXCEPTION_STACK_OVERFLOW},
	};
	for (const Case& c : cases)
	{
		// Executing the handler ends the process, so each fault gets a child of its own. The
		// reference to c stays good there because the child has a copy of the parent's stack.
		int status = runInChild ([&c] {
			filterAnswer = EXCEPTION_EXECUTE_HANDLER;
			SetUnhandledExceptionFilter (&recordingFilter);
			c.fault ();
			return 0;
		});
		ASSERT_TRUE (WIFEXITED (status)) << c.what;
		// For the division, 0xC0000094 & 0xFF gives 0x94, that is 148.
		EXPECT_EQ (WEXITSTATUS (status), static_cast<int> (c.code & 0xFF)) << c.what;
	}
}

TEST (UnhandledExceptionFilter, ABreakpointNamesTheInstructionAndCanBeStepped)
{
	int status = runInChild ([] {
		filterAnswer = EXCEPTION_CONTINUE_EXECUTION;
		// Windows points at the INT3 itself; going on means stepping over it.
		filterAction = [] (EXCEPTION_POINTERS* pointers) { pointers->ContextRecord->Rip++; };
		// After int3 the processor's own instruction pointer is already past the one-byte opcode.
		// The context is expected to point back at it, so the action's Rip++ moves over exactly
		// that byte; without it the breakpoint would be hit again.
		SetUnhandledExceptionFilter (&recordingFilter);
		asm volatile ("int3");
		afterFault ();
		bool seen = seenRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
		            *static_cast<const unsigned char*> (seenRecord.ExceptionAddress) == 0xCC;
		return seen ? 0 : 1;
	});
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (WEXITSTATUS (status), 0);
}

TEST (VirtualQuery, TellsStackImageFreeAndForbiddenMemoryApart)
{
	MEMORY_BASIC_INFORMATION info;
	int local = 0;
	ASSERT_EQ (VirtualQuery (&local, &info, sizeof (info)), sizeof (info));
	EXPECT_EQ (info.State, MEM_COMMIT);
	EXPECT_EQ (info.Protect, PAGE_READWRITE);
	EXPECT_EQ (info.Type, MEM_PRIVATE);
	// The base is the start of the page: with 4096-byte pages the mask clears the low 12 bits, so
	// 0x7ffc1234 becomes 0x7ffc1000. This works because page sizes are powers of two.
	EXPECT_EQ (info.BaseAddress, reinterpret_cast<PVOID> (reinterpret_cast<uintptr_t> (&local) & ~(pageSize () - 1)));

	auto code = reinterpret_cast<LPCVOID> (&runInChild);
	ASSERT_EQ (VirtualQuery (code, &info, sizeof (info)), sizeof (info));
	EXPECT_EQ (info.Type, MEM_IMAGE);
	EXPECT_EQ (info.Protect, PAGE_EXECUTE_READ);
	// Two separate calls have to agree on where the program's image begins.
	EXPECT_EQ (reinterpret_cast<DWORD64> (info.AllocationBase),
	           SymGetModuleBase (GetCurrentProcess (), reinterpret_cast<DWORD64> (code)));

	void* page = protectedPage ();
	ASSERT_NE (page, nullptr);
	ASSERT_EQ (VirtualQuery (page, &info, sizeof (info)), sizeof (info));
	EXPECT_EQ (info.State, MEM_COMMIT);
	EXPECT_EQ (info.Protect, PAGE_NOACCESS);
	munmap (page, pageSize ());
	// After munmap the pointer serves only as a number to ask about; nothing reads through it.
	ASSERT_EQ (VirtualQuery (page, &info, sizeof (info)), sizeof (info));
	EXPECT_EQ (info.State, MEM_FREE);
	EXPECT_EQ (info.AllocationBase, nullptr);

	// A buffer one byte too short is refused with an answer of 0 bytes.
	EXPECT_EQ (VirtualQuery (&local, &info, sizeof (info) - 1), 0u);
}

TEST (ImageHelp, ImageHeadersHoldTheCodeAndNameTheirFile)
{
	auto code = reinterpret_cast<uintptr_t> (&runInChild);
	MEMORY_BASIC_INFORMATION info;
	ASSERT_NE (VirtualQuery (reinterpret_cast<LPCVOID> (code), &info, sizeof (info)), 0u);
	PIMAGE_NT_HEADERS headers = ImageNtHeader (info.AllocationBase);
	ASSERT_NE (headers, nullptr);
	EXPECT_EQ (headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
	EXPECT_EQ (headers, ImageNtHeader (info.AllocationBase));  // made once

	// Section addresses count from the image base, so the function's address is made relative
	// before it is compared.
	uintptr_t relative = code - reinterpret_cast<uintptr_t> (info.AllocationBase);
	PIMAGE_SECTION_HEADER section = IMAGE_FIRST_SECTION (headers);
	int holding = 0;
	// Each section covers its start up to, but not including, start plus size. Counting the hits
	// instead of stopping at the first one shows that sections do not overlap at this address.
	for (int i = 0; i < headers->FileHeader.NumberOfSections; i++, section++)
		if (relative >= section->VirtualAddress && relative < section->VirtualAddress + section->Misc.VirtualSize)
		{
			holding++;
			EXPECT_STREQ (reinterpret_cast<const char*> (section->Name), ".text");
			EXPECT_TRUE (section->Characteristics & IMAGE_SCN_MEM_EXECUTE);
		}
	EXPECT_EQ (holding, 1);

	char16_t program[1024];
	DWORD n = GetModuleFileNameW (nullptr, program, 1024);
	// The base address of the program and a null module both name the program's own file.
	EXPECT_EQ (moduleFile (static_cast<HMODULE> (info.AllocationBase)), std::u16string (program, n));
	EXPECT_EQ (moduleFile (nullptr), std::u16string (program, n));

	// A library's base names the library.
	auto libc = reinterpret_cast<DWORD64> (&getpid);
	std::u16string library =
	    moduleFile (reinterpret_cast<HMODULE> (SymGetModuleBase (GetCurrentProcess (), libc)));
	EXPECT_NE (library.find (u"libc"), std::u16string::npos);
	// rfind with position 0 can match only at the start, so this checks the prefix.
	EXPECT_EQ (library.rfind (u"Z:\\", 0), 0u);

	EXPECT_EQ (ImageNtHeader (reinterpret_cast<PVOID> (0x1000)), nullptr);
	EXPECT_EQ (moduleFile (reinterpret_cast<HMODULE> (0x1000)), u"");
}

TEST (ImageHelp, ImageLoadReadsTheFileHeadersAndItsTime)
{
	char program[1024];
	// readlink does not terminate what it writes, so one byte is kept back for the zero set below.
	ssize_t n = readlink ("/proc/self/exe", program, sizeof (program) - 1);
	ASSERT_GT (n, 0);
	program[n] = 0;
	std::string windowsForm = "Z:" + std::string (program);
	for (char& c : windowsForm)
		if (c == '/')
			c = '\\';
	PLOADED_IMAGE image = ImageLoad (windowsForm.c_str (), nullptr);
	ASSERT_NE (image, nullptr);
	struct stat fileInfo;
	ASSERT_EQ (stat (program, &fileInfo), 0);
	// The time stamp in the headers is the file's last-write time in seconds.
	EXPECT_EQ (image->FileHeader->FileHeader.TimeDateStamp, static_cast<DWORD> (fileInfo.st_mtime));
	EXPECT_EQ (image->FileHeader->Signature, static_cast<DWORD> (IMAGE_NT_SIGNATURE));
	EXPECT_GT (image->NumberOfSections, 1u);
	EXPECT_EQ (image->Sections, IMAGE_FIRST_SECTION (image->FileHeader));
	EXPECT_FALSE (image->Characteristics & IMAGE_FILE_DLL);
	EXPECT_STREQ (image->ModuleName, windowsForm.c_str ());
	EXPECT_TRUE (ImageUnload (image));

	// Not an image.
	std::string text = std::filesystem::temp_directory_path () / "winposix-not-an-image.txt";
	FILE* f = fopen (text.c_str (), "w");
	ASSERT_NE (f, nullptr);
	fputs ("plain text, not an image", f);
	fclose (f);
	EXPECT_EQ (ImageLoad (("Z:" + text).c_str (), nullptr), nullptr);
	std::filesystem::remove (text);
	EXPECT_EQ (ImageLoad ("Z:\\no\\such\\program.exe", nullptr), nullptr);
}

TEST (ImageHelp, SymbolsAreFoundOnlyOnceInitialised)
{
	HANDLE process = GetCurrentProcess ();
	// The symbol's name runs on past the end of the structure. The union adds 64 bytes behind it
	// and keeps the alignment; MaxNameLength below tells the callee about that room.
	union
	{
		IMAGEHLP_SYMBOL symbol;
		char bytes[sizeof (IMAGEHLP_SYMBOL) + 64];
	} storage {};
	storage.symbol.SizeOfStruct = sizeof (IMAGEHLP_SYMBOL);
	storage.symbol.MaxNameLength = 64;
	auto address = reinterpret_cast<DWORD64> (&getpid);
	// 99 is a value the lookup would not leave for the start of a function, so the 0 expected
	// later shows that it was written.
	DWORD64 displacement = 99;
	EXPECT_FALSE (SymGetSymFromAddr (process, address, &displacement, &storage.symbol));

	ASSERT_TRUE (SymInitialize (process, nullptr, TRUE));
	ASSERT_TRUE (SymGetSymFromAddr (process, address, &displacement, &storage.symbol));
	// Only part of the name is compared, since a C library may export the same address under a
	// longer name such as __getpid.
	EXPECT_NE (strstr (storage.symbol.Name, "getpid"), nullptr) << storage.symbol.Name;
	EXPECT_EQ (displacement, 0u);
	EXPECT_EQ (storage.symbol.Address, address);
	EXPECT_FALSE (SymGetSymFromAddr (process, 0x1000, &displacement, &storage.symbol));
	EXPECT_TRUE (SymCleanup (process));
	EXPECT_FALSE (SymCleanup (process));
}

TEST (ImageHelp, StackWalkFollowsFramePointersAndStopsAtABrokenChain)
{
	// Frames of two words each: the caller's frame, then the return address.
	alignas (16) DWORD64 stack[8] = {};
	// The chain runs from stack[0] to stack[2] to stack[4], whose link of 0 ends it.
	stack[0] = reinterpret_cast<DWORD64> (&stack[2]);
	stack[1] = 0x1111;
	stack[2] = reinterpret_cast<DWORD64> (&stack[4]);
	stack[3] = 0x2222;
	stack[4] = 0;
	stack[5] = 0x3333;

	STACKFRAME frame {};
	frame.AddrPC.Offset = 0x1000;
	frame.AddrFrame.Offset = reinterpret_cast<DWORD64> (&stack[0]);
	HANDLE process = GetCurrentProcess ();
	// The walk keeps its place in frame, which each call updates, so the order of the calls below
	// matters.
	auto walk = [&] {
		return StackWalk (IMAGE_FILE_MACHINE_AMD64, process, GetCurrentThread (), &frame, nullptr, nullptr,
		                  &SymFunctionTableAccess, &SymGetModuleBase, nullptr);
	};
	// The first call answers the starting frame itself. The program counters then follow as
	// 0x1111, 0x2222 and 0x3333, and the fifth call fails because the frame pointer has become 0.
	ASSERT_TRUE (walk ());
	EXPECT_EQ (frame.AddrPC.Offset, 0x1000u);
	EXPECT_EQ (frame.AddrReturn.Offset, 0x1111u);
	ASSERT_TRUE (walk ());
	EXPECT_EQ (frame.AddrPC.Offset, 0x1111u);
	EXPECT_EQ (frame.AddrFrame.Offset, reinterpret_cast<DWORD64> (&stack[2]));
	ASSERT_TRUE (walk ());
	EXPECT_EQ (frame.AddrPC.Offset, 0x2222u);
	ASSERT_TRUE (walk ());
	EXPECT_EQ (frame.AddrPC.Offset, 0x3333u);
	EXPECT_EQ (frame.AddrFrame.Offset, 0u);
	EXPECT_FALSE (walk ());

	// A frame pointer into memory that cannot be read, and a chain that runs back down.
	void* page = protectedPage ();
	for (DWORD64 bogus : {reinterpret_cast<DWORD64> (page), DWORD64 {0x10}})
	{
		STACKFRAME broken {};
		broken.AddrPC.Offset = 0x1000;
		broken.AddrFrame.Offset = bogus;
		// The first step still succeeds, as the caller supplied its program counter; the bad
		// pointer stops the second one, without a fault.
		ASSERT_TRUE (StackWalk (IMAGE_FILE_MACHINE_AMD64, process, nullptr, &broken, nullptr, nullptr, nullptr, nullptr,
		                        nullptr));
		EXPECT_FALSE (StackWalk (IMAGE_FILE_MACHINE_AMD64, process, nullptr, &broken, nullptr, nullptr, nullptr,
		                         nullptr, nullptr));
	}
	munmap (page, pageSize ());
	// Callers lie at higher addresses on a stack that grows down. Here stack[2] leads back to
	// stack[0], which leads to stack[2] again, so a walk without that check would never end.
	stack[2] = reinterpret_cast<DWORD64> (&stack[0]);
	STACKFRAME looping {};
	looping.AddrPC.Offset = 0x1000;
	looping.AddrFrame.Offset = reinterpret_cast<DWORD64> (&stack[2]);
	ASSERT_TRUE (StackWalk (IMAGE_FILE_MACHINE_AMD64, process, nullptr, &looping, nullptr, nullptr, nullptr, nullptr,
	                        nullptr));
	EXPECT_FALSE (StackWalk (IMAGE_FILE_MACHINE_AMD64, process, nullptr, &looping, nullptr, nullptr, nullptr, nullptr,
	                         nullptr));

	// Only this machine is walked.
	STACKFRAME other {};
	other.AddrPC.Offset = 0x1000;
	EXPECT_FALSE (StackWalk (IMAGE_FILE_MACHINE_I386, process, nullptr, &other, nullptr, nullptr, nullptr, nullptr,
	                         nullptr));
}

TEST (ImageHelp, TheLibraryOffersItsEntryPointsByName)
{
	HMODULE module = LoadLibraryA ("IMAGEHLP.DLL");
	ASSERT_NE (module, nullptr);
	for (const char* name : {"SymInitialize", "SymCleanup", "StackWalk", "SymFunctionTableAccess", "SymGetModuleBase",
	                         "SymGetSymFromAddr"})
		EXPECT_NE (GetProcAddress (module, name), nullptr) << name;
	// The address looked up by name is the very function the program is linked with.
	EXPECT_EQ (reinterpret_cast<void*> (GetProcAddress (module, "StackWalk")), reinterpret_cast<void*> (&StackWalk));
	FreeLibrary (module);
}

TEST (StatusTexts, NtdllNamesTheCodesItKnows)
{
	HMODULE ntdll = GetModuleHandleA ("NTDLL.DLL");
	ASSERT_NE (ntdll, nullptr);
	char text[256];
	DWORD flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;
	DWORD n = FormatMessageA (flags, ntdll, 0xC0000409, 0, text, sizeof (text), nullptr);
	// More than two characters, so that text + n - 2 stays inside the buffer and something stands
	// before the line end.
	ASSERT_GT (n, 2u);
	EXPECT_EQ (strlen (text), n);
	EXPECT_STREQ (text + n - 2, "\r\n");

	// A code the module has no text for, a buffer that is too small and a module without such
	// texts each answer 0, with a last error of their own.
	EXPECT_EQ (FormatMessageA (flags, ntdll, 0xC0001234, 0, text, sizeof (text), nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MR_MID_NOT_FOUND));
	EXPECT_EQ (FormatMessageA (flags, ntdll, 0xC0000409, 0, text, 8, nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_EQ (FormatMessageA (flags, GetModuleHandleA ("kernel32.dll"), 0xC0000409, 0, text, sizeof (text), nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}
