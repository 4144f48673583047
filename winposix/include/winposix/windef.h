#pragma once
// Geometry types, the handle types of the window system and the word macros
// that both the window system and drawing use.

#include "winposix/wintypes.h"
#include "winposix/wingeom.h"

typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef WORD ATOM;
typedef void* PVOID;

// Handles that are no kernel objects: each kind is its own pointer type, so
// that one cannot be passed for another.
#define WINPOSIX_DECLARE_HANDLE(name) \
	struct name##__;                  \
	typedef name##__* name
WINPOSIX_DECLARE_HANDLE (HWND);
WINPOSIX_DECLARE_HANDLE (HMENU);
WINPOSIX_DECLARE_HANDLE (HICON);
WINPOSIX_DECLARE_HANDLE (HBRUSH);
WINPOSIX_DECLARE_HANDLE (HDC);
WINPOSIX_DECLARE_HANDLE (HRGN);
WINPOSIX_DECLARE_HANDLE (HKL);
WINPOSIX_DECLARE_HANDLE (HMONITOR);
typedef HICON HCURSOR;

// RECT, POINT, SIZE, COLORREF and RGB come from wingeom.h.

struct POINTS
{
	SHORT x;
	SHORT y;
};

#ifndef LOWORD
#define LOWORD(l) ((WORD) (((uintptr_t) (l)) & 0xFFFF))
#define HIWORD(l) ((WORD) ((((uintptr_t) (l)) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE) (((uintptr_t) (w)) & 0xFF))
#define HIBYTE(w) ((BYTE) ((((uintptr_t) (w)) >> 8) & 0xFF))
#define MAKEWORD(a, b) ((WORD) (((BYTE) (a)) | ((WORD) ((BYTE) (b))) << 8))
#define MAKELONG(a, b) ((LONG) (((WORD) (a)) | ((DWORD) ((WORD) (b))) << 16))
#endif

#define MAKEWPARAM(l, h) ((WPARAM) (DWORD) MAKELONG (l, h))
#define MAKELPARAM(l, h) ((LPARAM) (DWORD) MAKELONG (l, h))
#define MAKELRESULT(l, h) ((LRESULT) (DWORD) MAKELONG (l, h))

// An atom or resource number passed where a text pointer is expected.
#define MAKEINTATOM(i) ((LPCWSTR) (ULONG_PTR) ((WORD) (i)))
#define MAKEINTRESOURCEW(i) ((LPWSTR) (ULONG_PTR) ((WORD) (i)))
#define MAKEINTRESOURCEA(i) ((LPSTR) (ULONG_PTR) ((WORD) (i)))
#define IS_INTRESOURCE(r) ((((ULONG_PTR) (r)) >> 16) == 0)
