#pragma once
// The common controls "msctls_progress32" and "tooltips_class32" (after
// InitCommonControlsEx). Only commctrl.h includes this, as on Windows.

#include "winposix/wincontrols.h"

// ---- Common controls -------------------------------------------------------------------------------

struct INITCOMMONCONTROLSEX
{
	DWORD dwSize;
	DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// Loading the common controls registers all of their classes here:
// "msctls_progress32" and "tooltips_class32". dwSize must be sizeof
// (INITCOMMONCONTROLSEX).
WINPOSIX_API BOOL InitCommonControlsEx (const INITCOMMONCONTROLSEX* init);
WINPOSIX_API void InitCommonControls ();

// Progress bars.
#define PROGRESS_CLASSW u"msctls_progress32"
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBS_MARQUEE 0x08

// PBM_SETRANGE takes MAKELPARAM (low, high) and answers the old range the same
// way. Positions stay within the range; PBM_STEPIT past the end starts over
// from the low end. Each answers the position before it.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETMARQUEE (WM_USER + 10)

struct PBRANGE
{
	int iLow;
	int iHigh;
};
typedef PBRANGE* PPBRANGE;

// Tooltips.
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define LPSTR_TEXTCALLBACKW ((LPWSTR) (LONG_PTR) -1)

struct TOOLINFOW
{
	UINT cbSize;
	UINT uFlags;
	HWND hwnd;
	UINT_PTR uId;
	RECT rect;
	HINSTANCE hinst;
	LPWSTR lpszText;
	LPARAM lParam;
	void* lpReserved;
};
typedef TOOLINFOW* LPTOOLINFOW;
typedef TOOLINFOW TTTOOLINFOW;

// The three forms of the structure: up to the text, up to lParam, all of it.
// Tooltips take these sizes only, those of the build's pointer size (40, 44
// and 48 bytes for 32 bits; 56, 64 and 72 for 64 bits).
#define TTTOOLINFOW_V1_SIZE ((UINT) offsetof (TOOLINFOW, lParam))
#define TTTOOLINFOW_V2_SIZE ((UINT) offsetof (TOOLINFOW, lpReserved))
#define TTTOOLINFOW_V3_SIZE ((UINT) sizeof (TOOLINFOW))

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ENUMTOOLSW (WM_USER + 58)

// A tool is a rectangle of a window (hwnd, uId) or, with TTF_IDISHWND, the
// window uId itself. The tooltip sees the pointer through TTM_RELAYEVENT, or
// by itself for TTF_SUBCLASS tools; once the pointer rests on a tool for the
// initial delay (on the clock of GetTickCount), the tip shows the tool's text
// without taking activation, until the pointer leaves the tool, a button goes
// down or the automatic pop-down delay ends. Without TTS_ALWAYSTIP, only
// while the tool's window is active. TTM_GETTOOLINFOW copies the text into
// lpszText (at most 79 characters and a zero, as Windows does for its 80).
