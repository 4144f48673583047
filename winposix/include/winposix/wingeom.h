#pragma once
// Geometry and colour values shared by the window system and drawing, and the
// handle of a device context, which both of them hand around.

#include "winposix/wintypes.h"

#ifndef WINPOSIX_GEOM_DEFINED
#define WINPOSIX_GEOM_DEFINED

struct RECT
{
	LONG left;
	LONG top;
	LONG right;
	LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT
{
	LONG x;
	LONG y;
};
typedef POINT* LPPOINT;

struct SIZE
{
	LONG cx;
	LONG cy;
};
typedef SIZE* LPSIZE;

typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF) (((BYTE) (r)) | (((WORD) (BYTE) (g)) << 8) | (((DWORD) (BYTE) (b)) << 16)))
#define GetRValue(c) ((BYTE) (c))
#define GetGValue(c) ((BYTE) (((WORD) (c)) >> 8))
#define GetBValue(c) ((BYTE) ((c) >> 16))

struct HDC__;
typedef HDC__* HDC;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;

#endif
