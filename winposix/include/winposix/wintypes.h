/*
 * Gives the other headers fixed-width Win32 types, result codes and the last-error pair, so sizes
 * do not depend on how wide this platform makes long.
 */
#pragma once
// Basic Win32 types. Wide characters are UTF-16 units (char16_t), never the
// 32-bit wchar_t of this platform.

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define WINPOSIX_API extern "C++"

// An integer, not bool: GetMessageW also answers -1 through it, so a plain truth test would take
// that failure for success.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef float FLOAT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef INT* LPINT;
typedef char CHAR;
typedef char16_t WCHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef int32_t HRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// As wide as a pointer, like LPARAM and LRESULT, so a message can carry an address uncut.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef BOOL* LPBOOL;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define S_OK ((HRESULT) 0)
#define S_FALSE ((HRESULT) 1)
#define E_NOINTERFACE ((HRESULT) 0x80004002)
#define E_NOTIMPL ((HRESULT) 0x80004001)
#define E_FAIL ((HRESULT) 0x80004005)
#define E_INVALIDARG ((HRESULT) 0x80070057)
#define E_OUTOFMEMORY ((HRESULT) 0x8007000E)
// Only the sign decides: S_FALSE (1) counts as success, while E_FAIL, 0x80004005, becomes
// -2147467259 as an int32_t and fails.
#define SUCCEEDED(hr) (((HRESULT) (hr)) >= 0)
#define FAILED(hr) (((HRESULT) (hr)) < 0)

typedef struct _GUID
{
	uint32_t Data1;
	uint16_t Data2;
	uint16_t Data3;
	// The fields add up to 4 + 2 + 2 + 8 = 16 bytes without padding.
	uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;

// Error codes of GetLastError that the stand-in sets.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_INVALID_SID 1337L

WINPOSIX_API DWORD GetLastError ();
WINPOSIX_API void SetLastError (DWORD error);
