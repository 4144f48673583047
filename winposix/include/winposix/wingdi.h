/*
 * Declares a Win32-style drawing interface: plain structs and constants that callers fill in, and
 * exported functions that take them through opaque handles. The device context is the shared
 * state. Callers create pens, brushes, fonts and bitmaps, select them into a context, set its
 * modes, transform and clipping, and then draw, measure or blit through it. Cleanup runs the other
 * way: put the earlier objects back, then delete the created ones. Struct layouts and constant
 * values follow Win32, so field order, packing and numbers must stay as they are.
 */
#pragma once
// Drawing: device contexts, bitmaps, pens, brushes, fonts, regions and blits
// (gdi32 and msimg32), plus the two user32 calls that draw into a context
// (FillRect, DrawTextW). Everything draws into real 32-bit pixel memory with the
// byte order of a DIB (blue, green, red, alpha), so pixels can be read back.

#include "winposix/wintypes.h"
#include "winposix/wingeom.h"

// Being void*, this accepts every typed handle below without a cast, but C++ needs a cast on the
// way back, as when SelectObject's answer is kept as an HPEN.
typedef void* HGDIOBJ;
// Each handle points to its own incomplete struct, so the compiler rejects an HPEN where an HFONT
// is expected.
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPEN__;
typedef HPEN__* HPEN;
struct HFONT__;
typedef HFONT__* HFONT;
struct HRGN__;
typedef HRGN__* HRGN;
struct HPALETTE__;
typedef HPALETTE__* HPALETTE;

// RGB fills only the low 24 bits, so no colour it builds can equal this value.
#define CLR_INVALID 0xFFFFFFFF
// Where long has 64 bits this is positive 4294967295: a DWORD of all ones equals it, but an int of
// -1 does not.
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE) (intptr_t) -1)

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
// Same number as NULL_BRUSH, so a switch cannot have a case for both.
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// Index 9 is skipped, so a table indexed by these numbers needs 20 slots with a hole at 9.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// GetDeviceCaps.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SHADEBLENDCAPS 120
// A TECHNOLOGY answer, not a text format, despite the prefix it shares with the DrawTextW flags;
// its value equals DT_CENTER.
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800
#define RC_DI_BITMAP 0x0080
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002

// Bitmaps.
#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0

// Blue comes first in memory, the reverse of COLORREF. Pure red is 0x000000FF as a COLORREF, but a
// little-endian 32-bit pixel reads 0x00FF0000, so red and blue must be swapped when converting.
struct RGBQUAD
{
	BYTE rgbBlue;
	BYTE rgbGreen;
	BYTE rgbRed;
	BYTE rgbReserved;
};

struct BITMAPINFOHEADER
{
	DWORD biSize;
	LONG biWidth;
	// By the DIB convention a positive height means the bottom row is stored first, a negative one
	// the top row first.
	LONG biHeight;
	WORD biPlanes;
	WORD biBitCount;
	DWORD biCompression;
	// DIB rows are padded to four bytes: ((width * bits + 31) / 32) * 4. Three pixels of 24 bits
	// make 72 bits, so a row takes 12 bytes, not 9.
	DWORD biSizeImage;
	LONG biXPelsPerMeter;
	LONG biYPelsPerMeter;
	DWORD biClrUsed;
	DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct BITMAPINFO
{
	BITMAPINFOHEADER bmiHeader;
	// Start of a variable-length tail. With BI_BITFIELDS three DWORD masks stand here, which takes
	// 40 + 12 = 52 bytes, more than the 44 of this struct.
	RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

#pragma pack(push, 2)
// The two-byte packing puts bfSize at offset 2 and makes the struct 14 bytes, as in a .bmp file.
// Natural alignment would move bfSize to offset 4 and give 16 bytes.
struct BITMAPFILEHEADER
{
	WORD bfType;
	DWORD bfSize;
	WORD bfReserved1;
	WORD bfReserved2;
	DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAP
{
	LONG bmType;
	LONG bmWidth;
	LONG bmHeight;
	LONG bmWidthBytes;
	WORD bmPlanes;
	WORD bmBitsPixel;
	LPVOID bmBits;
};

struct DIBSECTION
{
	// Must stay first, so that the start of a DIBSECTION can also be read as a BITMAP.
	BITMAP dsBm;
	BITMAPINFOHEADER dsBmih;
	DWORD dsBitfields[3];
	HANDLE dshSection;
	DWORD dsOffset;
};

// Raster operations.
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 of a code are its truth table, found by applying the operation to pattern 0xF0,
// source 0xCC and destination 0xAA. Here source OR destination is 0xCC | 0xAA = 0xEE; SRCAND gives
// 0x88 and SRCINVERT 0x66.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
// The result depends on the brush when the two hex digits of the table byte differ: 0xC0 here is
// pattern AND source, while 0xBB in MERGEPAINT ignores the pattern.
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR

// AlphaBlend.
#define AC_SRC_OVER 0x00
// Source colours must already be multiplied by their alpha. Red at alpha 128 is stored as red 128;
// over white, with a constant alpha of 255, red becomes 128 + 127 = 255 and green 0 + 127 = 127.
#define AC_SRC_ALPHA 0x01
struct BLENDFUNCTION
{
	BYTE BlendOp;
	BYTE BlendFlags;
	BYTE SourceConstantAlpha;
	BYTE AlphaFormat;
};

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A style packs four fields: PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH is
// 0x00012201. Solid, round and cosmetic are zero, so mask the field and compare instead of testing
// a bit.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

struct LOGPEN
{
	UINT lopnStyle;
	// Only x carries the width; y has no meaning.
	POINT lopnWidth;
	COLORREF lopnColor;
};

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2

struct LOGBRUSH
{
	UINT lbStyle;
	COLORREF lbColor;
	ULONG_PTR lbHatch;
};

struct EXTLOGPEN
{
	DWORD elpPenStyle;
	DWORD elpWidth;
	UINT elpBrushStyle;
	COLORREF elpColor;
	ULONG_PTR elpHatch;
	DWORD elpNumEntries;
	// Holds elpNumEntries values, possibly none. A pen with four entries needs room for three
	// DWORDs beyond the declared one, so sizeof is too small a buffer for it.
	DWORD elpStyleEntry[1];
};

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Graphics modes, map modes and transforms.
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define MWT_IDENTITY 1

// Maps x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 = 0, eM12 = 1,
// eM21 = -1, eM22 = 0, eDx = 10 and eDy = 0, point (3, 4) goes to (6, 3).
struct XFORM
{
	float eM11;
	float eM12;
	float eM21;
	float eM22;
	float eDx;
	float eDy;
};

// Regions.
#define ERROR 0
// An empty region is a success and nonzero, so testing a region call's answer for truth does not
// tell whether any area is left.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Fonts.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family takes the high four bits and the pitch the low ones of the same byte: FIXED_PITCH |
// FF_MODERN is 0x31.
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// Reads backwards: in Win32 text metrics this bit is set for variable-pitch fonts and clear for
// fixed-pitch ones.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TRUETYPE_FONTTYPE 0x0004
#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

struct LOGFONTW
{
	// Negative asks for a character height without internal leading, positive for a whole cell
	// height. For 12 points at 96 dots per inch, use -(12 * 96 / 72) = -16.
	LONG lfHeight;
	LONG lfWidth;
	// In tenths of a degree: 900 is a quarter turn.
	LONG lfEscapement;
	LONG lfOrientation;
	LONG lfWeight;
	BYTE lfItalic;
	BYTE lfUnderline;
	BYTE lfStrikeOut;
	BYTE lfCharSet;
	BYTE lfOutPrecision;
	BYTE lfClipPrecision;
	BYTE lfQuality;
	BYTE lfPitchAndFamily;
	// The terminator takes one place, so a name has at most 31 characters.
	WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* LPLOGFONTW;

struct TEXTMETRICW
{
	LONG tmHeight;
	LONG tmAscent;
	LONG tmDescent;
	LONG tmInternalLeading;
	LONG tmExternalLeading;
	LONG tmAveCharWidth;
	LONG tmMaxCharWidth;
	LONG tmWeight;
	LONG tmOverhang;
	LONG tmDigitizedAspectX;
	LONG tmDigitizedAspectY;
	WCHAR tmFirstChar;
	WCHAR tmLastChar;
	WCHAR tmDefaultChar;
	WCHAR tmBreakChar;
	BYTE tmItalic;
	BYTE tmUnderlined;
	BYTE tmStruckOut;
	BYTE tmPitchAndFamily;
	BYTE tmCharSet;
};
typedef TEXTMETRICW* LPTEXTMETRICW;

// Repeats the fields of TEXTMETRICW in the same order, because the enumeration callback gets this
// data through a TEXTMETRICW pointer. Change both together.
struct NEWTEXTMETRICW
{
	LONG tmHeight;
	LONG tmAscent;
	LONG tmDescent;
	LONG tmInternalLeading;
	LONG tmExternalLeading;
	LONG tmAveCharWidth;
	LONG tmMaxCharWidth;
	LONG tmWeight;
	LONG tmOverhang;
	LONG tmDigitizedAspectX;
	LONG tmDigitizedAspectY;
	WCHAR tmFirstChar;
	WCHAR tmLastChar;
	WCHAR tmDefaultChar;
	WCHAR tmBreakChar;
	BYTE tmItalic;
	BYTE tmUnderlined;
	BYTE tmStruckOut;
	BYTE tmPitchAndFamily;
	BYTE tmCharSet;
	DWORD ntmFlags;
	UINT ntmSizeEM;
	UINT ntmCellHeight;
	UINT ntmAvgWidth;
};

struct FONTSIGNATURE
{
	// Bit n lies in element n / 32 at position n % 32: bit 35 is bit 3 of fsUsb[1].
	DWORD fsUsb[4];
	DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXW
{
	NEWTEXTMETRICW ntmTm;
	FONTSIGNATURE ntmFontSig;
};

struct ENUMLOGFONTEXW
{
	// Must stay first: the callback casts its LOGFONTW pointer to reach the names that follow.
	LOGFONTW elfLogFont;
	WCHAR elfFullName[LF_FULLFACESIZE];
	WCHAR elfStyle[LF_FACESIZE];
	WCHAR elfScript[LF_FACESIZE];
};

// The callback receives an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW through these
// pointers; a zero answer ends the enumeration.
typedef int (CALLBACK* FONTENUMPROCW) (const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM data);

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Like DT_BOTTOM, this takes effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: DrawTextW writes the needed size into its rectangle, which is why
// that parameter is not const.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// Device contexts.
WINPOSIX_API HDC CreateCompatibleDC (HDC dc);
WINPOSIX_API BOOL DeleteDC (HDC dc);
// Answers the object that was selected before. Keep it and select it back before deleting yours,
// since an object should not be deleted while a context still uses it.
WINPOSIX_API HGDIOBJ SelectObject (HDC dc, HGDIOBJ object);
WINPOSIX_API HGDIOBJ GetCurrentObject (HDC dc, UINT type);
WINPOSIX_API BOOL DeleteObject (HGDIOBJ object);
WINPOSIX_API HGDIOBJ GetStockObject (int index);
WINPOSIX_API DWORD GetObjectType (HGDIOBJ object);
WINPOSIX_API int GetObjectW (HGDIOBJ object, int size, LPVOID buffer);
// A plain text replacement: any method named GetObject in code that includes this header is
// renamed as well.
#define GetObject GetObjectW
WINPOSIX_API int GetDeviceCaps (HDC dc, int index);
WINPOSIX_API BOOL GdiFlush ();

// Bitmaps.
WINPOSIX_API HBITMAP CreateDIBSection (HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
WINPOSIX_API HBITMAP CreateBitmap (int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WINPOSIX_API HBITMAP CreateCompatibleBitmap (HDC dc, int width, int height);

// Blits.
WINPOSIX_API BOOL BitBlt (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
WINPOSIX_API BOOL StretchBlt (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop);
WINPOSIX_API int SetStretchBltMode (HDC dc, int mode);
WINPOSIX_API int GetStretchBltMode (HDC dc);
WINPOSIX_API BOOL SetBrushOrgEx (HDC dc, int x, int y, LPPOINT previous);
WINPOSIX_API BOOL AlphaBlend (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);
WINPOSIX_API BOOL GdiAlphaBlend (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);

// Pens and brushes.
WINPOSIX_API HPEN CreatePen (int style, int width, COLORREF color);
WINPOSIX_API HPEN CreatePenIndirect (const LOGPEN* pen);
WINPOSIX_API HPEN ExtCreatePen (DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
WINPOSIX_API HBRUSH CreateSolidBrush (COLORREF color);

// Drawing.
WINPOSIX_API int FillRect (HDC dc, const RECT* rect, HBRUSH brush);
WINPOSIX_API BOOL Polyline (HDC dc, const POINT* points, int count);
// The point lists lie end to end: counts {3, 2} draws points 0 to 2, then 3 to 4, so points must
// hold the sum of all counts.
WINPOSIX_API BOOL PolyPolyline (HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);

// Text.
WINPOSIX_API HFONT CreateFontIndirectW (const LOGFONTW* font);
WINPOSIX_API BOOL GetTextMetricsW (HDC dc, LPTEXTMETRICW metrics);
WINPOSIX_API BOOL GetTextExtentPoint32W (HDC dc, LPCWSTR text, int length, LPSIZE size);
// Partial extents: widths[i] is the extent of the first i + 1 characters.
WINPOSIX_API BOOL GetTextExtentExPointW (HDC dc, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT widths,
                                         LPSIZE size);
WINPOSIX_API int DrawTextW (HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
// (x, y) is the top left of the text's cell (TA_LEFT | TA_TOP, a context's
// default); dx, when given, holds the distance from each character's origin to
// the next. No options: any answers FALSE.
WINPOSIX_API BOOL ExtTextOutW (HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                               const INT* dx);
WINPOSIX_API COLORREF SetTextColor (HDC dc, COLORREF color);
WINPOSIX_API COLORREF GetTextColor (HDC dc);
WINPOSIX_API COLORREF SetBkColor (HDC dc, COLORREF color);
WINPOSIX_API COLORREF GetBkColor (HDC dc);
WINPOSIX_API int SetBkMode (HDC dc, int mode);
WINPOSIX_API int GetBkMode (HDC dc);
WINPOSIX_API int EnumFontFamiliesExW (HDC dc, LPLOGFONTW font, FONTENUMPROCW proc, LPARAM data, DWORD flags);
// Path in Windows form; only FR_PRIVATE fonts are offered (to this process).
WINPOSIX_API int AddFontResourceExW (LPCWSTR path, DWORD flags, void* reserved);
// Pass the same path and flags as were used to add the font.
WINPOSIX_API BOOL RemoveFontResourceExW (LPCWSTR path, DWORD flags, void* reserved);

// Transforms and map modes.
WINPOSIX_API int SetGraphicsMode (HDC dc, int mode);
WINPOSIX_API int GetGraphicsMode (HDC dc);
// Win32 accepts this only in GM_ADVANCED, so call SetGraphicsMode first.
WINPOSIX_API BOOL SetWorldTransform (HDC dc, const XFORM* transform);
WINPOSIX_API BOOL GetWorldTransform (HDC dc, XFORM* transform);
WINPOSIX_API int SetMapMode (HDC dc, int mode);
WINPOSIX_API int GetMapMode (HDC dc);

// Regions and clipping.
WINPOSIX_API HRGN CreateRectRgn (int left, int top, int right, int bottom);
WINPOSIX_API HRGN CreateRectRgnIndirect (const RECT* rect);
// The dest region must already exist, for instance as an empty one from CreateRectRgn; its old
// content is replaced.
WINPOSIX_API int CombineRgn (HRGN dest, HRGN a, HRGN b, int mode);
WINPOSIX_API int GetRgnBox (HRGN region, LPRECT rect);
WINPOSIX_API BOOL PtInRegion (HRGN region, int x, int y);
WINPOSIX_API int SelectClipRgn (HDC dc, HRGN region);
WINPOSIX_API int GetClipBox (HDC dc, LPRECT rect);
