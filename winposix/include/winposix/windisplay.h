#pragma once
// Monitors, system parameters, cursors and icons.
//
// The monitors are a set that tests configure (winposix/testing.h); by default
// one of 1920 x 1080 whose work area leaves 40 pixels at the bottom. The
// primary monitor starts at (0, 0) and is the screen of SM_CXSCREEN,
// SM_CYSCREEN and SPI_GETWORKAREA; the virtual screen holds them all.
// Cursors are kept as data: nothing is drawn, but the current cursor, its
// visibility counter and the class cursors behave as on Windows.

#include "winposix/wingdi.h"
#include "winposix/winuser.h"

// ---- Monitors ---------------------------------------------------------------------------

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32

struct MONITORINFO
{
	DWORD cbSize;
	RECT rcMonitor;
	RECT rcWork;
	DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

struct MONITORINFOEXW : MONITORINFO
{
	WCHAR szDevice[CCHDEVICENAME];
};
typedef MONITORINFOEXW* LPMONITORINFOEXW;

struct MONITORINFOEXA : MONITORINFO
{
	CHAR szDevice[CCHDEVICENAME];
};
typedef MONITORINFOEXA* LPMONITORINFOEXA;

typedef BOOL (CALLBACK* MONITORENUMPROC) (HMONITOR, HDC, LPRECT, LPARAM);

// The monitor holding most of the window (its restored place when minimized),
// rectangle or the point; none lets the flags decide: nothing, the primary
// monitor or the nearest one.
WINPOSIX_API HMONITOR MonitorFromWindow (HWND window, DWORD flags);
WINPOSIX_API HMONITOR MonitorFromRect (LPCRECT rect, DWORD flags);
WINPOSIX_API HMONITOR MonitorFromPoint (POINT point, DWORD flags);
// cbSize: sizeof (MONITORINFO), or sizeof (MONITORINFOEXW) for the device name
// ("\\.\DISPLAY1" for the first monitor).
WINPOSIX_API BOOL GetMonitorInfoW (HMONITOR monitor, LPMONITORINFO info);
// The same with the device name in narrow characters (MONITORINFOEXA).
WINPOSIX_API BOOL GetMonitorInfoA (HMONITOR monitor, LPMONITORINFO info);
// The monitors in their configured order, each with its rectangle cut to the
// clip (screen coordinates; a context's coordinates count as the screen's).
WINPOSIX_API BOOL EnumDisplayMonitors (HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);

#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004

struct DISPLAY_DEVICEW
{
	DWORD cb;
	WCHAR DeviceName[32];
	WCHAR DeviceString[128];
	DWORD StateFlags;
	WCHAR DeviceID[128];
	WCHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEW* PDISPLAY_DEVICEW;

// Without a device name: one display per monitor ("\\.\DISPLAY1", ...); with
// one: the monitor on that display.
WINPOSIX_API BOOL EnumDisplayDevicesW (LPCWSTR device, DWORD index, PDISPLAY_DEVICEW info, DWORD flags);

#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81

// ---- System parameters ---------------------------------------------------------------------

#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_SETSCREENSAVEACTIVE 0x0011
#define SPI_GETWORKAREA 0x0030
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002
#define SPIF_SENDWININICHANGE SPIF_SENDCHANGE

// SPI_GETWORKAREA: the primary monitor's work area into a RECT.
// SPI_GETSCREENSAVEACTIVE: into a BOOL; SPI_SETSCREENSAVEACTIVE: from uiParam,
// for this process; with SPIF_SENDCHANGE the top-level windows get
// WM_SETTINGCHANGE. Other actions fail with ERROR_INVALID_PARAMETER.
WINPOSIX_API BOOL SystemParametersInfoW (UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

// ---- Cursors and icons -------------------------------------------------------------------------

#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_ICON_HANDLE 1414L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

#define IDC_ARROW MAKEINTRESOURCEW (32512)
#define IDC_IBEAM MAKEINTRESOURCEW (32513)
#define IDC_WAIT MAKEINTRESOURCEW (32514)
#define IDC_CROSS MAKEINTRESOURCEW (32515)
#define IDC_UPARROW MAKEINTRESOURCEW (32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW (32642)
#define IDC_SIZENESW MAKEINTRESOURCEW (32643)
#define IDC_SIZEWE MAKEINTRESOURCEW (32644)
#define IDC_SIZENS MAKEINTRESOURCEW (32645)
#define IDC_SIZEALL MAKEINTRESOURCEW (32646)
#define IDC_NO MAKEINTRESOURCEW (32648)
#define IDC_HAND MAKEINTRESOURCEW (32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW (32650)
#define IDC_HELP MAKEINTRESOURCEW (32651)

#define IDI_APPLICATION MAKEINTRESOURCEW (32512)
#define IDI_HAND MAKEINTRESOURCEW (32513)
#define IDI_QUESTION MAKEINTRESOURCEW (32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW (32515)
#define IDI_ASTERISK MAKEINTRESOURCEW (32516)
#define IDI_WINLOGO MAKEINTRESOURCEW (32517)
#define IDI_SHIELD MAKEINTRESOURCEW (32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

struct ICONINFO
{
	BOOL fIcon;
	DWORD xHotspot;
	DWORD yHotspot;
	HBITMAP hbmMask;
	HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

// Without a module: the system's standard cursors and icons, shared (the same
// handle every time; destroying one leaves it). Modules carry no cursor or
// icon resources here: ERROR_RESOURCE_NAME_NOT_FOUND.
WINPOSIX_API HCURSOR LoadCursorW (HINSTANCE instance, LPCWSTR name);
WINPOSIX_API HICON LoadIconW (HINSTANCE instance, LPCWSTR name);
// A bitmap resource (type 2: a BITMAPINFOHEADER and its rows, 24 or 32 bits
// a pixel) as a DIB section that the caller deletes; null when there is none.
WINPOSIX_API HBITMAP LoadBitmapW (HINSTANCE instance, LPCWSTR name);

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

// Standard icons and cursors as LoadIconW and LoadCursorW give them.
WINPOSIX_API HANDLE LoadImageW (HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// A monochrome cursor: width and height in pixels, each plane rows of
// ((width + 15) / 16) * 2 bytes. The cursor belongs to the caller.
WINPOSIX_API HCURSOR CreateCursor (HINSTANCE instance, int xHotspot, int yHotspot, int width, int height,
                                   const void* andPlane, const void* xorPlane);
// The bitmaps are copied; the mask must be given. Without a colour bitmap the
// mask holds both planes (twice the height).
WINPOSIX_API HICON CreateIconIndirect (PICONINFO info);
WINPOSIX_API BOOL DestroyCursor (HCURSOR cursor);
WINPOSIX_API BOOL DestroyIcon (HICON icon);

// The cursor the pointer shows (null: none); answers the previous one.
// Destroying the current cursor leaves no cursor.
WINPOSIX_API HCURSOR SetCursor (HCURSOR cursor);
WINPOSIX_API HCURSOR GetCursor ();
// Counts show (+1) and hide (-1) requests from 0; the pointer shows while the
// count is 0 or more. Answers the new count.
WINPOSIX_API int ShowCursor (BOOL show);
