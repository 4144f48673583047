#pragma once
// Code-page conversions, case mapping and string folding.
// CP_ACP is code page 1252. Code pages 1252, 932 (Shift-JIS), 437 (OEM) and
// 65001 (UTF-8) are converted for real; characters that a code page cannot carry
// become its default character without an error, as on Windows. There is no
// best-fit mapping: where Windows writes a look-alike (A for U+0100) unless
// given WC_NO_BEST_FIT_CHARS, the stand-in always writes the default character.

#include "winposix/wintypes.h"

#define CP_ACP 0
#define CP_UTF8 65001

// FoldStringW: compose base characters and combining marks into precomposed ones.
#define MAP_PRECOMPOSED 0x00000020

// Fail on bytes the code page does not define instead of replacing them
// (ERROR_NO_UNICODE_TRANSLATION).
#define MB_ERR_INVALID_CHARS 0x00000008
// What a code page lacks becomes the default character, never a look-alike.
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The code page CP_ACP stands for: 1252 unless a test chose another.
WINPOSIX_API UINT GetACP ();

// MultiByteToWideChar takes flags 0 or MB_ERR_INVALID_CHARS; WideCharToMultiByte
// 0 or, except for CP_UTF8, WC_NO_BEST_FIT_CHARS; other flags fail with
// ERROR_INVALID_FLAGS. A source length of -1 means zero-terminated, and
// the count then includes the terminator. An output size of 0 asks for the count
// needed; a smaller output than needed fails with ERROR_INSUFFICIENT_BUFFER.
WINPOSIX_API int MultiByteToWideChar (UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
                                      LPWSTR dest, int destLength);
// defaultChar (null: '?') replaces what the code page cannot carry, and
// usedDefaultChar tells whether that happened; both must be null for CP_UTF8.
WINPOSIX_API int WideCharToMultiByte (UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
                                      LPSTR dest, int destLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// A pointer whose high word is zero carries one character in its low word and
// gets the mapped character back the same way; otherwise the zero-terminated
// text is mapped in place and returned.
WINPOSIX_API LPWSTR CharLowerW (LPWSTR text);
WINPOSIX_API LPWSTR CharUpperW (LPWSTR text);
// The narrow forms map in code page 1252; a byte whose mapped form is not one
// byte of that code page stays as it is.
WINPOSIX_API LPSTR CharLowerA (LPSTR text);
WINPOSIX_API LPSTR CharUpperA (LPSTR text);
// Map count units in place; answer the count.
WINPOSIX_API DWORD CharLowerBuffW (LPWSTR text, DWORD count);
WINPOSIX_API DWORD CharUpperBuffW (LPWSTR text, DWORD count);

// Only MAP_PRECOMPOSED is offered. Lengths and size queries as in MultiByteToWideChar.
WINPOSIX_API int FoldStringW (DWORD mapFlags, LPCWSTR source, int sourceLength, LPWSTR dest, int destLength);
