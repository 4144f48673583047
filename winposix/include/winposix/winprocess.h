#pragma once
// The process as Windows shows it: its command line, its program file (and
// another process's), long path names, and the ghosting of hung windows.

#include "winposix/winmodule.h"

// Each %NAME% whose variable is set becomes its value; an unknown name and a
// lone % stay as written. Answers the length needed with the terminating
// zero; the text is written only when that fits into size units. 0 for a
// null source (ERROR_INVALID_PARAMETER).
WINPOSIX_API DWORD ExpandEnvironmentStringsW (LPCWSTR source, LPWSTR destination, DWORD size);

// The program's path in its Z: form, quoted, then each argument: a POSIX path
// (one starting with "/") in its Z: form, quoted when it holds blanks (or is
// empty), with quotes inside escaped as CommandLineToArgvW reads them. The
// same text every call.
WINPOSIX_API LPWSTR GetCommandLineW ();

// Null or the program's own handle: the program file's path in its Z: form.
// A buffer too small receives what fits and a terminating zero; the answer is
// then the buffer's size and the error ERROR_INSUFFICIENT_BUFFER.
WINPOSIX_API DWORD GetModuleFileNameW (HMODULE module, LPWSTR buffer, DWORD size);

// There are no short names: an existing path keeps its text. Answers its
// length; 0 for a text that names nothing (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND) or is no path (ERROR_INVALID_NAME). When the buffer is
// too small, the size needed (with the terminating zero) and nothing written.
// The buffer may be the text itself.
WINPOSIX_API DWORD GetLongPathNameW (LPCWSTR shortPath, LPWSTR longPath, DWORD size);

#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_NAME_NATIVE 0x00000001

// A handle (closed with CloseHandle) to a running process of the user, for
// PROCESS_QUERY_LIMITED_INFORMATION alone: other rights fail with
// ERROR_ACCESS_DENIED, as does a process of another user. 0 or an ID that
// names no process fails with ERROR_INVALID_PARAMETER.
WINPOSIX_API HANDLE OpenProcess (DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// The path of the process's program file in its Z: form (flags 0; there is no
// native form: PROCESS_NAME_NATIVE fails with ERROR_INVALID_PARAMETER).
// *size holds the buffer's size in characters and receives the length
// without the terminating zero; a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER. GetCurrentProcess's handle names this process.
WINPOSIX_API BOOL QueryFullProcessImageNameW (HANDLE process, DWORD flags, LPWSTR name, PDWORD size);

// Windows would otherwise replace a hung window by a ghost; headless, only
// recorded (winposix/testing.h).
WINPOSIX_API void DisableProcessWindowsGhosting ();
