#pragma once
// The window system: classes, windows, the window tree, geometry, the MDI
// side, one message queue per thread, timers, focus, capture and activation.
//
// Windows live in this process and nowhere else is drawn: the system is
// headless. Window procedures run on the thread that created the window;
// messages sent from another thread wait until that thread takes them in
// GetMessageW, PeekMessageW or its own waiting SendMessageW. Handles are never
// reused, and a call on a stale handle fails with ERROR_INVALID_WINDOW_HANDLE.

#include "winposix/windef.h"
#include "winposix/winmodule.h"

#define ERROR_MESSAGE_SYNC_ONLY 1159L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_TIMEOUT 1460L
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif

typedef LRESULT (CALLBACK* WNDPROC) (HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK* TIMERPROC) (HWND, UINT, UINT_PTR, DWORD);
typedef BOOL (CALLBACK* WNDENUMPROC) (HWND, LPARAM);

// ---- Messages ----------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_DISPLAYCHANGE 0x007E
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MDIREFRESHMENU 0x0234
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_SIZING
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// WM_NCHITTEST
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SHOWWINDOW (lParam)
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// WM_NCCALCSIZE (wParam TRUE)
#define WVR_ALIGNTOP 0x0010
#define WVR_REDRAW 0x0300

// ---- Styles --------------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// MDI client style: children keep the styles they are given.
#define MDIS_ALLCHILDSTYLES 0x0001

// ---- Classes ---------------------------------------------------------------------

struct WNDCLASSW
{
	UINT style;
	WNDPROC lpfnWndProc;
	int cbClsExtra;
	int cbWndExtra;
	HINSTANCE hInstance;
	HICON hIcon;
	HCURSOR hCursor;
	HBRUSH hbrBackground;
	LPCWSTR lpszMenuName;
	LPCWSTR lpszClassName;
};

struct WNDCLASSEXW
{
	UINT cbSize;
	UINT style;
	WNDPROC lpfnWndProc;
	int cbClsExtra;
	int cbWndExtra;
	HINSTANCE hInstance;
	HICON hIcon;
	HCURSOR hCursor;
	HBRUSH hbrBackground;
	LPCWSTR lpszMenuName;
	LPCWSTR lpszClassName;
	HICON hIconSm;
};

// Class names compare without regard to case. A class belongs to the process;
// the instance is kept but does not tell classes apart. Unregistering fails
// while windows of the class exist.
WINPOSIX_API ATOM RegisterClassW (const WNDCLASSW* wc);
WINPOSIX_API ATOM RegisterClassExW (const WNDCLASSEXW* wc);
WINPOSIX_API BOOL UnregisterClassW (LPCWSTR className, HINSTANCE instance);
WINPOSIX_API BOOL GetClassInfoW (HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
WINPOSIX_API BOOL GetClassInfoExW (HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
WINPOSIX_API int GetClassNameW (HWND window, LPWSTR name, int size);

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_HCURSOR GCLP_HCURSOR
#define GCL_HICON GCLP_HICON
#define GCL_WNDPROC GCLP_WNDPROC

WINPOSIX_API ULONG_PTR GetClassLongPtrW (HWND window, int index);
WINPOSIX_API ULONG_PTR SetClassLongPtrW (HWND window, int index, LONG_PTR value);
WINPOSIX_API DWORD GetClassLongW (HWND window, int index);
WINPOSIX_API DWORD SetClassLongW (HWND window, int index, LONG value);

// ---- Windows -----------------------------------------------------------------------

struct CREATESTRUCTW
{
	LPVOID lpCreateParams;
	HINSTANCE hInstance;
	HMENU hMenu;
	HWND hwndParent;
	int cy;
	int cx;
	int y;
	int x;
	LONG style;
	LPCWSTR lpszName;
	LPCWSTR lpszClass;
	DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

struct STYLESTRUCT
{
	DWORD styleOld;
	DWORD styleNew;
};

#define CW_USEDEFAULT ((int) 0x80000000)

#define HWND_DESKTOP ((HWND) 0)
#define HWND_TOP ((HWND) 0)
#define HWND_BOTTOM ((HWND) 1)
#define HWND_TOPMOST ((HWND) (LONG_PTR) -1)
#define HWND_NOTOPMOST ((HWND) (LONG_PTR) -2)
#define HWND_MESSAGE ((HWND) (LONG_PTR) -3)
#define HWND_BROADCAST ((HWND) 0xFFFF)

// The parent given to a top-level window is its owner (its root window is
// taken). With WS_EX_MDICHILD and an "MDICLIENT" parent the window becomes an
// MDI child: lpCreateParams in its CREATESTRUCTW points to an MDICREATESTRUCTW
// whose lParam is the creation parameter. During the call every message sees
// the window data as zero; a WS_VISIBLE window is shown and sized before the
// call returns. WM_NCCREATE answering FALSE or WM_CREATE answering -1 destroys
// the window and the call answers null.
WINPOSIX_API HWND CreateWindowExW (DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowW(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
	CreateWindowExW (0L, className, windowName, style, x, y, width, height, parent, menu, instance, param)
// Owned windows go first. WM_DESTROY reaches the window before its children,
// WM_NCDESTROY after them. Only the thread of the window may destroy it.
WINPOSIX_API BOOL DestroyWindow (HWND window);
WINPOSIX_API BOOL IsWindow (HWND window);

WINPOSIX_API LRESULT DefWindowProcW (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINPOSIX_API LRESULT CallWindowProcW (WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

// GWLP_USERDATA keeps a whole pointer. Setting GWL_STYLE or GWL_EXSTYLE sends
// WM_STYLECHANGING and WM_STYLECHANGED; a new frame takes effect with
// SetWindowPos (SWP_FRAMECHANGED). The 32-bit forms cut values to 32 bits.
WINPOSIX_API LONG_PTR GetWindowLongPtrW (HWND window, int index);
WINPOSIX_API LONG_PTR SetWindowLongPtrW (HWND window, int index, LONG_PTR value);
WINPOSIX_API LONG GetWindowLongW (HWND window, int index);
WINPOSIX_API LONG SetWindowLongW (HWND window, int index, LONG value);

WINPOSIX_API BOOL SetWindowTextW (HWND window, LPCWSTR text);
WINPOSIX_API BOOL SetWindowTextA (HWND window, LPCSTR text);
WINPOSIX_API int GetWindowTextW (HWND window, LPWSTR text, int size);
WINPOSIX_API int GetWindowTextA (HWND window, LPSTR text, int size);
WINPOSIX_API int GetWindowTextLengthW (HWND window);
WINPOSIX_API int GetWindowTextLengthA (HWND window);

// ---- The window tree -------------------------------------------------------------

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// The parent of a child window; the owner of a WS_POPUP top-level window.
WINPOSIX_API HWND GetParent (HWND window);
// A null parent makes the window top-level; HWND_MESSAGE makes it a
// message-only window, which no enumeration or search lists.
WINPOSIX_API HWND SetParent (HWND window, HWND parent);
WINPOSIX_API HWND GetAncestor (HWND window, UINT flags);
WINPOSIX_API HWND GetWindow (HWND window, UINT command);
WINPOSIX_API HWND GetTopWindow (HWND window);
WINPOSIX_API HWND GetDesktopWindow ();

// The process's window station, and whether what it shows reaches anyone:
// it is visible (WSF_VISIBLE) while the windows are shown on an X display,
// in a test program (whose tests answer its windows themselves), and in a
// program whose environment scripts the answers (WINPOSIX_WINDOW_KEYS or
// WINPOSIX_MESSAGE_BOX_ANSWERS, also when empty). A program started through
// the stand-in's entry without a display and without them is, as a service
// is on Windows, on a station that nobody sees. The handle needs no closing.
WINPOSIX_DECLARE_HANDLE (HWINSTA);
WINPOSIX_API HWINSTA GetProcessWindowStation ();
#define UOI_FLAGS 1
#define WSF_VISIBLE 0x0001L
struct USEROBJECTFLAGS
{
	BOOL fInherit;
	BOOL fReserved;
	DWORD dwFlags;
};
// Only UOI_FLAGS of the process's window station (else ERROR_INVALID_HANDLE
// or ERROR_INVALID_PARAMETER). needed (may be null) gets the size of the
// information; a shorter buffer fails with ERROR_INSUFFICIENT_BUFFER.
WINPOSIX_API BOOL GetUserObjectInformationW (HANDLE object, int index, PVOID information, DWORD length,
                                             LPDWORD needed);
WINPOSIX_API BOOL IsChild (HWND parent, HWND window);
WINPOSIX_API int GetDlgCtrlID (HWND window);
WINPOSIX_API HWND GetDlgItem (HWND dialog, int id);

// Enumerations walk a snapshot taken at the start; a window destroyed before its
// turn is left out. EnumThreadWindows answers FALSE when the callback stopped
// it or the thread has no top-level windows.
WINPOSIX_API BOOL EnumWindows (WNDENUMPROC callback, LPARAM lParam);
WINPOSIX_API BOOL EnumThreadWindows (DWORD threadId, WNDENUMPROC callback, LPARAM lParam);
WINPOSIX_API BOOL EnumChildWindows (HWND parent, WNDENUMPROC callback, LPARAM lParam);
// Top-level windows, hidden ones too; class and title compare without regard
// to case; a null class or title matches any. When this process has none, the
// user's other processes are asked, through sockets in the user's runtime
// folder (an owner-only folder that other users cannot reach). Of a window
// found there only PostMessageW (which returns once the message is in the
// window's queue, and fails once the window is gone), SendMessageTimeoutW,
// IsWindow and GetWindowThreadProcessId know the handle.
WINPOSIX_API HWND FindWindowW (LPCWSTR className, LPCWSTR windowName);
WINPOSIX_API HWND FindWindowExW (HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
WINPOSIX_API DWORD GetWindowThreadProcessId (HWND window, LPDWORD processId);

// ---- States, showing and placing ------------------------------------------------

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
// Set in WM_WINDOWPOSCHANGED when the client area kept its size or place:
// DefWindowProcW sends WM_SIZE and WM_MOVE only for what changed.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

struct WINDOWPOS
{
	HWND hwnd;
	HWND hwndInsertAfter;
	int x;
	int y;
	int cx;
	int cy;
	UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

struct NCCALCSIZE_PARAMS
{
	RECT rgrc[3];
	WINDOWPOS* lppos;
};

struct MINMAXINFO
{
	POINT ptReserved;
	POINT ptMaxSize;
	POINT ptMaxPosition;
	POINT ptMinTrackSize;
	POINT ptMaxTrackSize;
};

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

struct WINDOWPLACEMENT
{
	UINT length;
	UINT flags;
	UINT showCmd;
	POINT ptMinPosition;
	POINT ptMaxPosition;
	RECT rcNormalPosition;
};

WINPOSIX_API BOOL IsWindowVisible (HWND window);
WINPOSIX_API BOOL IsWindowEnabled (HWND window);
WINPOSIX_API BOOL IsIconic (HWND window);
WINPOSIX_API BOOL IsZoomed (HWND window);

// Answers whether the window was visible before.
WINPOSIX_API BOOL ShowWindow (HWND window, int command);
WINPOSIX_API BOOL SetWindowPos (HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
WINPOSIX_API BOOL MoveWindow (HWND window, int x, int y, int width, int height, BOOL repaint);
WINPOSIX_API BOOL BringWindowToTop (HWND window);

#define AW_HOR_POSITIVE 0x00000001
#define AW_HOR_NEGATIVE 0x00000002
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008
#define AW_CENTER 0x00000010
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000

// Nothing is animated headless: the window is shown or hidden at once. Fails
// when the window already is in the state asked for.
WINPOSIX_API BOOL AnimateWindow (HWND window, DWORD milliseconds, DWORD flags);

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Recorded for WS_EX_LAYERED windows; fails for others.
WINPOSIX_API BOOL SetLayeredWindowAttributes (HWND window, COLORREF key, BYTE alpha, DWORD flags);
WINPOSIX_API BOOL GetLayeredWindowAttributes (HWND window, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- Geometry -----------------------------------------------------------------------

// Screen coordinates; a message-only window counts from (0, 0).
WINPOSIX_API BOOL GetWindowRect (HWND window, LPRECT rect);
WINPOSIX_API BOOL GetClientRect (HWND window, LPRECT rect);
// The window rectangle for a client rectangle: the frame the style gives (dialog
// frame, sizing frame, border, edges), the caption and a menu bar. Scroll bars
// are not included, as in the window's own client calculation they are.
WINPOSIX_API BOOL AdjustWindowRectEx (LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
WINPOSIX_API BOOL AdjustWindowRect (LPRECT rect, DWORD style, BOOL menu);
// The normal position is in screen coordinates (the work area starts at (0, 0)).
// length must be sizeof (WINDOWPLACEMENT).
WINPOSIX_API BOOL GetWindowPlacement (HWND window, WINDOWPLACEMENT* placement);
WINPOSIX_API BOOL SetWindowPlacement (HWND window, const WINDOWPLACEMENT* placement);
WINPOSIX_API BOOL ClientToScreen (HWND window, LPPOINT point);
WINPOSIX_API BOOL ScreenToClient (HWND window, LPPOINT point);
// A null window stands for the screen. Answers the horizontal offset in its low
// word and the vertical one in its high word.
WINPOSIX_API int MapWindowPoints (HWND from, HWND to, LPPOINT points, UINT count);
// The deepest visible, enabled window under the point; a window of the calling
// thread that answers WM_NCHITTEST with HTTRANSPARENT, and any layered window
// with WS_EX_TRANSPARENT, lets the windows beneath it answer instead.
WINPOSIX_API HWND WindowFromPoint (POINT point);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CYSMCAPTION 51
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME

// The screen is 1920 x 1080 with a work area that leaves 40 pixels at the
// bottom; frames, captions and scroll bars have fixed sizes. Unknown indexes
// answer 0.
WINPOSIX_API int GetSystemMetrics (int index);

// ---- MDI -----------------------------------------------------------------------------

struct CLIENTCREATESTRUCT
{
	HANDLE hWindowMenu;
	UINT idFirstChild;
};

struct MDICREATESTRUCTW
{
	LPCWSTR szClass;
	LPCWSTR szTitle;
	HANDLE hOwner;
	int x;
	int y;
	int cx;
	int cy;
	DWORD style;
	LPARAM lParam;
};

// The "MDICLIENT" class is always registered. Its window keeps the active MDI
// child; WM_MDIACTIVATE reaches the child losing and the child gaining
// activation with wParam = the one losing it and lParam = the one gaining it.
WINPOSIX_API LRESULT DefFrameProcW (HWND frame, HWND mdiClient, UINT message, WPARAM wParam, LPARAM lParam);
WINPOSIX_API LRESULT DefMDIChildProcW (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab move to the next one
// (with Shift the previous one): WM_SYSCOMMAND is sent to the active child.
struct MSG;
WINPOSIX_API BOOL TranslateMDISysAccel (HWND mdiClient, MSG* message);

// ---- Message queues ---------------------------------------------------------------

struct MSG
{
	HWND hwnd;
	UINT message;
	WPARAM wParam;
	LPARAM lParam;
	DWORD time;
	POINT pt;
	DWORD lPrivate;
};
typedef MSG* LPMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

// Same thread: the window procedure is called at once. Another thread: the
// message waits in that thread's queue until it takes it in; meanwhile this
// thread handles the messages sent to it. A window of a thread that has ended
// answers 0.
WINPOSIX_API LRESULT SendMessageW (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The data a WM_COPYDATA carries; the receiver gets a copy of the cbData
// bytes at lpData, valid while it handles the message.
typedef struct tagCOPYDATASTRUCT
{
	ULONG_PTR dwData;
	DWORD cbData;
	LPVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020

// As SendMessageW, but gives up after timeout milliseconds: FALSE with
// ERROR_TIMEOUT (the message may still be handled later), or FALSE with
// ERROR_INVALID_WINDOW_HANDLE when the window is gone. *result (when not
// null) gets the window procedure's answer. A window of another process of
// the user (found by FindWindowW) takes WM_COPYDATA, its bytes carried over,
// and messages without addresses in them; SMTO_BLOCK keeps the caller from
// handling what is sent to it meanwhile. With SMTO_ABORTIFHUNG a window whose
// thread is hung (not waiting for messages and not having looked at its queue
// for 5 s of GetTickCount's clock) is not sent to: FALSE at once with
// ERROR_TIMEOUT. The other flags change nothing here.
WINPOSIX_API LRESULT SendMessageTimeoutW (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                          UINT timeout, ULONG_PTR* result);
// Whether the window's thread is hung, as SMTO_ABORTIFHUNG tells; FALSE for
// a window of another process.
WINPOSIX_API BOOL IsHungAppWindow (HWND window);
// As SendMessageW; WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH carry narrow
// text in code page 1252.
WINPOSIX_API LRESULT SendMessageA (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// From any thread. A null window posts to the calling thread.
WINPOSIX_API BOOL PostMessageW (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Fails with ERROR_INVALID_THREAD_ID for a thread without a message queue (a
// thread has one from its first call of the window system).
WINPOSIX_API BOOL PostThreadMessageW (DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Messages come in this order: sent ones (handled inside the call), posted
// ones, input, WM_QUIT once after PostQuitMessage, WM_PAINT while a visible
// window of the thread needs painting, then one WM_TIMER per due timer. A
// window filter takes the window and its children ((HWND) -1: messages posted
// without a window); minimum and maximum 0 take every message. GetMessageW
// answers 0 for WM_QUIT and -1 for a stale window filter.
WINPOSIX_API BOOL GetMessageW (LPMSG message, HWND window, UINT minimum, UINT maximum);
WINPOSIX_API BOOL PeekMessageW (LPMSG message, HWND window, UINT minimum, UINT maximum, UINT remove);
// WM_KEYDOWN and WM_SYSKEYDOWN post the characters of the key (WM_CHAR,
// WM_SYSCHAR) after the current keyboard state and layout.
WINPOSIX_API BOOL TranslateMessage (const MSG* message);
WINPOSIX_API LRESULT DispatchMessageW (const MSG* message);
WINPOSIX_API void PostQuitMessage (int exitCode);
// High word: what waits now; low word: what arrived since the last call of
// GetQueueStatus, GetMessageW or PeekMessageW.
WINPOSIX_API DWORD GetQueueStatus (UINT flags);
WINPOSIX_API LONG GetMessageTime ();
WINPOSIX_API DWORD GetMessagePos ();
// Waits until something new arrives in the queue, handling sent messages.
WINPOSIX_API BOOL WaitMessage ();
WINPOSIX_API BOOL InSendMessage ();

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Timers run on the clock of GetTickCount (tests drive it). A due timer gives
// one WM_TIMER however many periods have passed; the next one is due a period
// after it was taken. A timer with a procedure has it called by
// DispatchMessageW. Without a window the answer is a new timer ID.
WINPOSIX_API UINT_PTR SetTimer (HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
WINPOSIX_API BOOL KillTimer (HWND window, UINT_PTR id);

// ---- Focus, capture, activation, enabling ----------------------------------------------

// Activation is per thread; the foreground window is the one the user works
// with. Activating sends WM_ACTIVATEAPP to every top-level window of the
// threads losing and gaining the foreground (hidden ones too), WM_NCACTIVATE
// and WM_ACTIVATE to the windows losing and gaining activation. The focus moves
// on activation only through DefWindowProcW (WM_ACTIVATE); a focus left behind
// in a window that lost activation is dropped (WM_KILLFOCUS).
WINPOSIX_API HWND SetActiveWindow (HWND window);
WINPOSIX_API HWND GetActiveWindow ();
// Does not show a hidden window.
WINPOSIX_API BOOL SetForegroundWindow (HWND window);
WINPOSIX_API HWND GetForegroundWindow ();
// Lets that process (ASFW_ANY: any) bring a window to the foreground; fails
// (ERROR_INVALID_PARAMETER) for a process that does not exist.
#define ASFW_ANY ((DWORD) -1)
WINPOSIX_API BOOL AllowSetForegroundWindow (DWORD processId);
WINPOSIX_API HWND SetFocus (HWND window);
WINPOSIX_API HWND GetFocus ();
// Answers whether the window was disabled before. Disabling sends WM_CANCELMODE
// first; a change sends WM_ENABLE after the state has changed, so the window may
// change it again from there.
WINPOSIX_API BOOL EnableWindow (HWND window, BOOL enable);
WINPOSIX_API HWND SetCapture (HWND window);
WINPOSIX_API HWND GetCapture ();
WINPOSIX_API BOOL ReleaseCapture ();
