#pragma once
// Modules and their entry points looked up by name.
//
// The stand-in's system modules live in the process: "kernel32.dll" is always
// loaded, "avrt.dll" (the multimedia class scheduler) loads on request. A name
// without an extension gets ".dll"; names compare without regard to case. Tests
// may withdraw a module or an entry point (winposix/testing.h).

#include "winposix/wintypes.h"

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
// Callers cast the entry point to its real type before calling it.
typedef void (*FARPROC) ();

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif

#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// With LOAD_LIBRARY_SEARCH_SYSTEM32 (in the flags or made the default), a
// bare name finds only the system's own modules: here the stand-in's, never
// a host library of that name.
WINPOSIX_API BOOL SetDefaultDllDirectories (DWORD flags);
// The stand-in's search has no current folder to leave out: an empty text
// is taken and changes nothing.
WINPOSIX_API BOOL SetDllDirectoryW (LPCWSTR folder);
WINPOSIX_API HMODULE LoadLibraryA (LPCSTR name);
WINPOSIX_API HMODULE LoadLibraryW (LPCWSTR name);
WINPOSIX_API HMODULE LoadLibraryExA (LPCSTR name, HANDLE reserved, DWORD flags);
WINPOSIX_API HMODULE LoadLibraryExW (LPCWSTR name, HANDLE reserved, DWORD flags);
// Answers a module that is loaded, without adding to its use count; a null
// name answers the program itself.
WINPOSIX_API HMODULE GetModuleHandleA (LPCSTR name);
WINPOSIX_API HMODULE GetModuleHandleW (LPCWSTR name);
// A name below 0x10000 (MAKEINTRESOURCEA) is an export ordinal; only the
// stand-in's own modules number their exports.
WINPOSIX_API FARPROC GetProcAddress (HMODULE module, LPCSTR name);
WINPOSIX_API BOOL FreeLibrary (HMODULE module);
