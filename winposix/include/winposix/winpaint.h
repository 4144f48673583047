#pragma once
// Painting: update regions, WM_PAINT and WM_ERASEBKGND, window device contexts
// and scrolling a window's pixels.
//
// Every window keeps its own pixels, 32 bits each, the size of its window
// rectangle. A device context from GetDC, GetWindowDC or BeginPaint is an
// opaque handle onto those pixels; drawing into it belongs to the drawing
// functions. A hidden or minimized window has no update region and gets no
// WM_PAINT; showing a window makes all of it invalid.

#include "winposix/wingdi.h"
#include "winposix/winuser.h"

struct PAINTSTRUCT
{
	HDC hdc;
	BOOL fErase;
	RECT rcPaint;
	BOOL fRestore;
	BOOL fIncUpdate;
	BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// The rectangle is in client coordinates; null means the whole client area.
// A parent without WS_CLIPCHILDREN passes the rectangle on to the children it
// covers. A null window invalidates every window of the process.
WINPOSIX_API BOOL InvalidateRect (HWND window, const RECT* rect, BOOL erase);
WINPOSIX_API BOOL ValidateRect (HWND window, const RECT* rect);
// The bounding rectangle of the update region; answers whether it is not empty.
// With erase, a pending WM_ERASEBKGND is sent now.
WINPOSIX_API BOOL GetUpdateRect (HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT now to the window and its children when they need painting.
WINPOSIX_API BOOL UpdateWindow (HWND window);

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// The region, when given, is taken in place of the rectangle (client
// coordinates); a handle that is no region fails. The frame flags are accepted
// and have no effect.
WINPOSIX_API BOOL RedrawWindow (HWND window, const RECT* rect, HRGN region, UINT flags);

// Validates the whole update region and sends WM_ERASEBKGND when an erase is
// pending; fErase tells whether the window left the background unerased.
// rcPaint is the bounding rectangle of what was invalid.
WINPOSIX_API HDC BeginPaint (HWND window, LPPAINTSTRUCT paint);
WINPOSIX_API BOOL EndPaint (HWND window, const PAINTSTRUCT* paint);

// The client area (GetDC) or the whole window (GetWindowDC); a null window gives
// the screen. A class with CS_OWNDC hands out the same context every time.
WINPOSIX_API HDC GetDC (HWND window);
WINPOSIX_API HDC GetWindowDC (HWND window);
WINPOSIX_API int ReleaseDC (HWND window, HDC dc);
WINPOSIX_API HWND WindowFromDC (HDC dc);

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// Moves the client pixels inside the scroll rectangle (null: the client area),
// clipped to the clip rectangle, by (dx, dy). The part of the update region
// inside moves along; with SW_INVALIDATE the uncovered area becomes invalid
// (with SW_ERASE to be erased). update receives the uncovered area's bounds.
// Regions (HRGN) come with the drawing functions: updateRegion must be null.
WINPOSIX_API int ScrollWindowEx (HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                                 LPRECT update, UINT flags);

// System colours for class backgrounds given as (HBRUSH) (COLOR_x + 1).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

// The colours of the stand-in's fixed scheme; 0 for an unknown index.
WINPOSIX_API DWORD GetSysColor (int index);
// A solid brush of a system colour, shared and never deleted (DeleteObject
// leaves it alone); null for an unknown index. FillRect also takes a system
// colour as (HBRUSH) (COLOR_x + 1).
WINPOSIX_API HBRUSH GetSysColorBrush (int index);

#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004

// For WS_EX_LAYERED windows: moves the window to *position and sizes it to
// *size (either may be null), then copies the pixels (alpha included) from the
// source context at *sourcePoint ((0, 0) when null) over the whole window, and
// keeps the blend's constant alpha and the colour key as the window's layered
// attributes. Without a source only the place and size change.
WINPOSIX_API BOOL UpdateLayeredWindow (HWND window, HDC screen, POINT* position, SIZE* size, HDC source,
                                       POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags);
