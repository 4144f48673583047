#pragma once
// Exceptions as Windows delivers them to a process's unhandled-exception
// filter, the processor context they carry, the memory queries a filter uses
// to look at the faulting process, and the message texts of status codes.
//
// There is no structured exception handling here. Faults arrive as POSIX
// signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP) while a filter is set;
// the stand-in turns the signal and its x86-64 registers into an exception
// record and a context and calls the filter on an alternate signal stack, so
// that a stack overflow reaches it too. The context is the x86-64 one; there
// are no i386 registers to give.

#include "winposix/winfile.h"
#include "winposix/winimage.h"
#include "winposix/wintypes.h"

#include <cstdarg>

typedef void* PVOID;
typedef size_t SIZE_T;

// Status codes of exceptions (NTSTATUS values).
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005UL
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002UL
#define EXCEPTION_BREAKPOINT 0x80000003UL
#define EXCEPTION_SINGLE_STEP 0x80000004UL
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008CUL
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008DUL
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008EUL
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008FUL
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090UL
#define EXCEPTION_FLT_OVERFLOW 0xC0000091UL
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092UL
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093UL
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094UL
#define EXCEPTION_INT_OVERFLOW 0xC0000095UL
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096UL
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006UL
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001DUL
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025UL
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDUL
#define EXCEPTION_INVALID_DISPOSITION 0xC0000026UL
#define EXCEPTION_GUARD_PAGE 0x80000001UL
#define EXCEPTION_INVALID_HANDLE 0xC0000008UL

#define EXCEPTION_NONCONTINUABLE 0x1
#define EXCEPTION_MAXIMUM_PARAMETERS 15

// An access violation carries two parameters: how the memory was touched
// (0 read, 1 write, 8 instruction fetch) and the address touched.
typedef struct _EXCEPTION_RECORD
{
	DWORD ExceptionCode;
	DWORD ExceptionFlags;
	struct _EXCEPTION_RECORD* ExceptionRecord;
	PVOID ExceptionAddress;  // the faulting instruction
	DWORD NumberParameters;
	ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

struct M128A
{
	ULONGLONG Low;
	LONGLONG High;
};

// The x87 and SSE state as the processor saves it (FXSAVE's 512 bytes, in
// its 32-bit reading: the instruction and data pointers as offset and selector).
struct XMM_SAVE_AREA32
{
	WORD ControlWord;
	WORD StatusWord;
	BYTE TagWord;
	BYTE Reserved1;
	WORD ErrorOpcode;
	DWORD ErrorOffset;
	WORD ErrorSelector;
	WORD Reserved2;
	DWORD DataOffset;
	WORD DataSelector;
	WORD Reserved3;
	DWORD MxCsr;
	DWORD MxCsr_Mask;
	M128A FloatRegisters[8];
	M128A XmmRegisters[16];
	BYTE Reserved4[96];
};
static_assert (sizeof (XMM_SAVE_AREA32) == 512, "the FXSAVE area is 512 bytes");

// Which parts of a context hold values.
#define CONTEXT_AMD64 0x00100000L
#define CONTEXT_CONTROL (CONTEXT_AMD64 | 0x1L)         // Rip, Rsp, Rbp, SegCs, SegSs, EFlags
#define CONTEXT_INTEGER (CONTEXT_AMD64 | 0x2L)         // Rax .. R15 but Rsp and Rbp
#define CONTEXT_SEGMENTS (CONTEXT_AMD64 | 0x4L)        // SegDs, SegEs, SegFs, SegGs
#define CONTEXT_FLOATING_POINT (CONTEXT_AMD64 | 0x8L)  // FltSave, MxCsr
#define CONTEXT_DEBUG_REGISTERS (CONTEXT_AMD64 | 0x10L)
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT)
#define CONTEXT_ALL (CONTEXT_FULL | CONTEXT_SEGMENTS | CONTEXT_DEBUG_REGISTERS)

// The x86-64 registers of the faulting thread. The debug registers are not
// readable here and stay 0.
typedef struct _CONTEXT
{
	DWORD ContextFlags;
	DWORD MxCsr;
	WORD SegCs;
	WORD SegDs;
	WORD SegEs;
	WORD SegFs;
	WORD SegGs;
	WORD SegSs;
	DWORD EFlags;
	ULONGLONG Dr0;
	ULONGLONG Dr1;
	ULONGLONG Dr2;
	ULONGLONG Dr3;
	ULONGLONG Dr6;
	ULONGLONG Dr7;
	ULONGLONG Rax;
	ULONGLONG Rcx;
	ULONGLONG Rdx;
	ULONGLONG Rbx;
	ULONGLONG Rsp;
	ULONGLONG Rbp;
	ULONGLONG Rsi;
	ULONGLONG Rdi;
	ULONGLONG R8;
	ULONGLONG R9;
	ULONGLONG R10;
	ULONGLONG R11;
	ULONGLONG R12;
	ULONGLONG R13;
	ULONGLONG R14;
	ULONGLONG R15;
	ULONGLONG Rip;
	XMM_SAVE_AREA32 FltSave;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS
{
	PEXCEPTION_RECORD ExceptionRecord;
	PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

// A filter's answers.
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

typedef LONG (WINAPI* PTOP_LEVEL_EXCEPTION_FILTER) (PEXCEPTION_POINTERS pointers);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

// Sets the process's filter and answers the one before (null when none).
// While a filter is set, a fault calls it on the faulting thread. Its answer:
//   EXCEPTION_EXECUTE_HANDLER     the process ends at once (_exit) with the
//                                 exception code as its exit code (POSIX keeps
//                                 its low 8 bits: 0xC0000005 exits with 5);
//   EXCEPTION_CONTINUE_EXECUTION  the thread goes on with the context as the
//                                 filter left it (registers written back);
//   EXCEPTION_CONTINUE_SEARCH     the system's default: the process dies of
//                                 the signal.
// A fault inside the filter itself ends the process by the signal. The thread
// that sets the first filter gets an alternate signal stack; other threads
// run the filter on their own stack. Setting null gives the signals back to
// the handlers they had before.
WINPOSIX_API LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter (LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Memory queries.
#define MEM_COMMIT 0x00001000UL
#define MEM_RESERVE 0x00002000UL
#define MEM_FREE 0x00010000UL
#define MEM_PRIVATE 0x00020000UL
#define MEM_MAPPED 0x00040000UL
#define MEM_IMAGE 0x01000000UL

#define PAGE_NOACCESS 0x01UL
#define PAGE_READONLY 0x02UL
#define PAGE_READWRITE 0x04UL
#define PAGE_WRITECOPY 0x08UL
#define PAGE_EXECUTE 0x10UL
#define PAGE_EXECUTE_READ 0x20UL
#define PAGE_EXECUTE_READWRITE 0x40UL
#define PAGE_EXECUTE_WRITECOPY 0x80UL
#define PAGE_GUARD 0x100UL

typedef struct _MEMORY_BASIC_INFORMATION
{
	PVOID BaseAddress;      // the page that holds the address
	PVOID AllocationBase;   // an image's load base (its module handle), else the mapping's start
	DWORD AllocationProtect;
	SIZE_T RegionSize;      // from BaseAddress to the end of the mapping (or of the gap)
	DWORD State;            // MEM_COMMIT, or MEM_FREE where nothing is mapped
	DWORD Protect;
	DWORD Type;             // MEM_IMAGE (a loaded program or library), MEM_MAPPED or MEM_PRIVATE; 0 when free
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

// Describes the pages around address; answers the bytes written (0 when
// length is too small). Async-signal-safe but for the look-up of images,
// which takes the loader's lock. A free gap has AllocationBase null.
WINPOSIX_API SIZE_T VirtualQuery (LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);

// Message texts of status codes: "ntdll.dll" is a module of the stand-in whose
// only content is the texts of status codes that have one. FormatMessageA
// offers just that: FORMAT_MESSAGE_FROM_HMODULE with ntdll's handle, into the
// caller's buffer (no FORMAT_MESSAGE_ALLOCATE_BUFFER, no inserts). The texts
// are English and end with CR LF unless FORMAT_MESSAGE_MAX_WIDTH_MASK is set.
// Answers the characters written; 0 with ERROR_MR_MID_NOT_FOUND for a code
// without text, ERROR_INSUFFICIENT_BUFFER, or ERROR_INVALID_PARAMETER.
#ifndef FORMAT_MESSAGE_FROM_HMODULE
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800UL
#endif
WINPOSIX_API DWORD FormatMessageA (DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                   DWORD size, va_list* arguments);
