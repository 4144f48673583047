#pragma once
// Menus as data, pop-up menus and message boxes.
//
// A menu is a list of items kept by the window system; a menu bar belongs to
// the top-level window it is set on and is destroyed with it. Nothing is shown
// headless: TrackPopupMenu and MessageBoxW tell their owner what Windows tells
// it and answer what a test scripted (winposix/testing.h), else the default.
// Menu handles are never reused; a stale one fails with ERROR_INVALID_MENU_HANDLE.

#include "winposix/wingdi.h"
#include "winposix/winuser.h"

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_INVALID_MSGBOX_STYLE 1438L

#define WM_UNINITMENUPOPUP 0x0125
#define WM_MENURBUTTONUP 0x0122

// Item flags of the older functions (EnableMenuItem, CheckMenuItem, RemoveMenu, ...).
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_MOUSESELECT 0x00008000L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY 0x00004000L

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT
#define MF_UNHILITE 0x00000000L

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// Item bitmaps that the owner draws (WM_MEASUREITEM, WM_DRAWITEM).
#define HBMMENU_CALLBACK ((HBITMAP) (LONG_PTR) -1)

// The size is sizeof (MENUITEMINFOW), the size without hbmpItem of older
// callers, or 48, the size callers built for 32 bits give; all read the whole
// structure as declared here except the older form, which has no hbmpItem.
struct MENUITEMINFOW
{
	UINT cbSize;
	UINT fMask;
	UINT fType;
	UINT fState;
	UINT wID;
	HMENU hSubMenu;
	HBITMAP hbmpChecked;
	HBITMAP hbmpUnchecked;
	ULONG_PTR dwItemData;
	LPWSTR dwTypeData;
	UINT cch;
	HBITMAP hbmpItem;
};
typedef MENUITEMINFOW* LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000

#define MNS_NOCHECK 0x80000000
#define MNS_MODELESS 0x40000000
#define MNS_DRAGDROP 0x20000000
#define MNS_AUTODISMISS 0x10000000
#define MNS_NOTIFYBYPOS 0x08000000
#define MNS_CHECKORBMP 0x04000000

#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

struct MENUINFO
{
	DWORD cbSize;
	DWORD fMask;
	DWORD dwStyle;
	UINT cyMax;
	HBRUSH hbrBack;
	DWORD dwContextHelpID;
	ULONG_PTR dwMenuData;
};
typedef MENUINFO* LPMENUINFO;
typedef const MENUINFO* LPCMENUINFO;

// Owner-drawn items (WM_MEASUREITEM, WM_DRAWITEM).
#define ODT_MENU 1
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020

struct MEASUREITEMSTRUCT
{
	UINT CtlType;
	UINT CtlID;
	UINT itemID;
	UINT itemWidth;
	UINT itemHeight;
	ULONG_PTR itemData;
};

struct DRAWITEMSTRUCT
{
	UINT CtlType;
	UINT CtlID;
	UINT itemID;
	UINT itemAction;
	UINT itemState;
	HWND hwndItem;
	HDC hDC;
	RECT rcItem;
	ULONG_PTR itemData;
};

// A menu bar (CreateMenu) or a pop-up menu (CreatePopupMenu).
WINPOSIX_API HMENU CreateMenu ();
WINPOSIX_API HMENU CreatePopupMenu ();
// Destroys the menu and its sub-menus.
WINPOSIX_API BOOL DestroyMenu (HMENU menu);
WINPOSIX_API BOOL IsMenu (HMENU menu);
// Inserts before the item at a position (past the end: appends) or before the
// item with a command ID.
WINPOSIX_API BOOL InsertMenuItemW (HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
WINPOSIX_API BOOL SetMenuItemInfoW (HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// With MIIM_STRING (or MIIM_TYPE for a text item): the text is copied into
// dwTypeData (at most cch - 1 characters and a zero) and cch becomes the
// text's length; without a buffer only cch is set.
WINPOSIX_API BOOL GetMenuItemInfoW (HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
// By command (MF_BYCOMMAND) the sub-menus are searched too. RemoveMenu keeps a
// removed sub-menu; DeleteMenu destroys it.
WINPOSIX_API BOOL RemoveMenu (HMENU menu, UINT item, UINT flags);
WINPOSIX_API BOOL DeleteMenu (HMENU menu, UINT item, UINT flags);
WINPOSIX_API HMENU GetSubMenu (HMENU menu, int position);
// -1 for an invalid menu.
WINPOSIX_API int GetMenuItemCount (HMENU menu);
WINPOSIX_API UINT GetMenuItemID (HMENU menu, int position);
// Answer the previous state (MF_GRAYED/MF_DISABLED, MF_CHECKED), or -1 when
// there is no such item.
WINPOSIX_API BOOL EnableMenuItem (HMENU menu, UINT item, UINT flags);
WINPOSIX_API DWORD CheckMenuItem (HMENU menu, UINT item, UINT flags);
// (UINT) -1 takes the default away.
WINPOSIX_API BOOL SetMenuDefaultItem (HMENU menu, UINT item, UINT byPosition);
WINPOSIX_API UINT GetMenuDefaultItem (HMENU menu, UINT byPosition, UINT flags);
WINPOSIX_API BOOL SetMenuInfo (HMENU menu, LPCMENUINFO info);
WINPOSIX_API BOOL GetMenuInfo (HMENU menu, LPMENUINFO info);

// The menu bar of a top-level window; setting it changes the frame (the client
// area shrinks by the menu bar).
WINPOSIX_API BOOL SetMenu (HWND window, HMENU menu);
WINPOSIX_API HMENU GetMenu (HWND window);
WINPOSIX_API BOOL DrawMenuBar (HWND window);
// The window's own copy of the system menu (Restore, Move, Size, Minimize,
// Maximize, Close with their SC_ commands); revert drops the copy.
WINPOSIX_API HMENU GetSystemMenu (HWND window, BOOL revert);

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

struct TPMPARAMS
{
	UINT cbSize;
	RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

// The owner gets WM_ENTERMENULOOP, WM_INITMENUPOPUP for the menu and each
// sub-menu on the way to the chosen item, WM_MENUSELECT for those and the
// chosen item, WM_MENUSELECT closing the menu, WM_UNINITMENUPOPUP and
// WM_EXITMENULOOP. With TPM_RETURNCMD the chosen command is answered (0 when
// nothing was chosen); otherwise WM_COMMAND is posted to the owner (unless
// TPM_NONOTIFY) and the answer tells whether an item was chosen. Only enabled
// command items can be chosen.
WINPOSIX_API BOOL TrackPopupMenu (HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
WINPOSIX_API BOOL TrackPopupMenuEx (HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);

// ---- Message boxes ----------------------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The owner is disabled while the box shows and enabled again afterwards. The
// answer is the scripted one, else the default button's. A null caption reads
// "Error". Fails (0) for an unknown button set.
WINPOSIX_API int MessageBoxW (HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
