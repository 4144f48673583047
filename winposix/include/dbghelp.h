#pragma once
// Image help: the symbol handler, the stack walk and the image headers of a
// loaded module, for a process that looks at itself (a crash report).
//
// The module "imagehlp.dll" (also known as "dbghelp.dll") offers these by
// name through GetProcAddress; they may be linked directly as well. Symbols
// are those the dynamic linker knows (exported and dynamic symbols, as
// dladdr finds them). The walk follows the chain of saved frame pointers
// (RBP), so frames of code built without them are skipped; it reads only
// memory that VirtualQuery shows readable, so a broken chain ends the walk
// instead of faulting.

#include "winposix/requirewindows.h"

typedef unsigned long long DWORD64;
typedef DWORD64* PDWORD64;
typedef char* PSTR;
typedef const char* PCSTR;
typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;
typedef BYTE BOOLEAN;

typedef enum
{
	AddrMode1616,
	AddrMode1632,
	AddrModeReal,
	AddrModeFlat
} ADDRESS_MODE;

// Addresses are 64-bit: the program is.
typedef struct _tagADDRESS
{
	DWORD64 Offset;
	WORD Segment;
	ADDRESS_MODE Mode;
} ADDRESS, *LPADDRESS;

// One frame of a walk. Before the first StackWalk the caller sets AddrPC,
// AddrFrame and AddrStack (flat addressing) and leaves the rest zero;
// StackWalk keeps its place in Reserved.
typedef struct _tagSTACKFRAME
{
	ADDRESS AddrPC;
	ADDRESS AddrReturn;
	ADDRESS AddrFrame;
	ADDRESS AddrStack;
	PVOID FuncTableEntry;
	DWORD64 Params[4];
	BOOL Far;
	BOOL Virtual;
	DWORD64 Reserved[3];
} STACKFRAME, *LPSTACKFRAME;

typedef BOOL (WINAPI* PREAD_PROCESS_MEMORY_ROUTINE) (HANDLE process, DWORD64 baseAddress, PVOID buffer, DWORD size,
                                                     LPDWORD bytesRead);
typedef PVOID (WINAPI* PFUNCTION_TABLE_ACCESS_ROUTINE) (HANDLE process, DWORD64 address);
typedef DWORD64 (WINAPI* PGET_MODULE_BASE_ROUTINE) (HANDLE process, DWORD64 address);
typedef DWORD64 (WINAPI* PTRANSLATE_ADDRESS_ROUTINE) (HANDLE process, HANDLE thread, LPADDRESS address);

// A symbol; Name has room for MaxNameLength characters beyond the record.
typedef struct _IMAGEHLP_SYMBOL
{
	DWORD SizeOfStruct;
	DWORD64 Address;
	DWORD Size;
	DWORD Flags;
	DWORD MaxNameLength;
	CHAR Name[1];
} IMAGEHLP_SYMBOL, *PIMAGEHLP_SYMBOL;

// Only the current process can be looked at. The search path is not used.
WINPOSIX_API BOOL WINAPI SymInitialize (HANDLE process, PCSTR searchPath, BOOL invadeProcess);
WINPOSIX_API BOOL WINAPI SymCleanup (HANDLE process);
// There are no function tables: always null (the walk uses frame pointers).
WINPOSIX_API PVOID WINAPI SymFunctionTableAccess (HANDLE process, DWORD64 address);
// The load base of the image that holds address, 0 when none does.
WINPOSIX_API DWORD64 WINAPI SymGetModuleBase (HANDLE process, DWORD64 address);
// The symbol that holds address (the name cut to MaxNameLength - 1
// characters) and the distance from its start: the nearest known symbol at
// or below it, when its size reaches that far (a symbol without size only at
// its own address). FALSE when the symbol handler is not initialised or no
// symbol holds the address.
WINPOSIX_API BOOL WINAPI SymGetSymFromAddr (HANDLE process, DWORD64 address, PDWORD64 displacement,
                                            PIMAGEHLP_SYMBOL symbol);

// Steps to the next frame: the first call answers the frame the caller
// described (with its return address, 0 when unreadable), each later one
// its caller's frame.
// Only IMAGE_FILE_MACHINE_AMD64 of the current process is walked. FALSE at
// the end of the chain: a frame that is not readable, a caller frame that is
// not above the current one or a return address of 0. A read routine, when
// given, reads the stack instead of the stand-in's guarded reads.
WINPOSIX_API BOOL WINAPI StackWalk (DWORD machineType, HANDLE process, HANDLE thread, LPSTACKFRAME frame,
                                    PVOID contextRecord, PREAD_PROCESS_MEMORY_ROUTINE readMemory,
                                    PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
                                    PGET_MODULE_BASE_ROUTINE getModuleBase, PTRANSLATE_ADDRESS_ROUTINE translateAddress);

// The headers of the image loaded at base (its module handle, as VirtualQuery
// gives it in AllocationBase), in the form of winposix/winimage.h; null when
// no image is loaded there. The headers stay valid for the process's life.
WINPOSIX_API PIMAGE_NT_HEADERS WINAPI ImageNtHeader (PVOID base);
