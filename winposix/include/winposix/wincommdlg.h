#pragma once
// The common file, colour and font dialogs. Nothing is shown: a dialog
// answers what a test scripted (winposix/testing.h) and is cancelled without
// a script. Each dialog has a hidden window of its own. A hooked file dialog
// (OFN_EXPLORER | OFN_ENABLEHOOK) runs its hook on a child window of it:
// WM_INITDIALOG (lParam the structure), CDN_INITDONE, WM_SHOWWINDOW, the
// scripted selection, folder and type changes, then WM_DESTROY; the dialog
// window answers the CDM_ messages sent to it. The colour and font dialogs
// call their hooks with WM_INITDIALOG and WM_DESTROY.

#include "winposix/winmodule.h"
#include "winposix/wingeom.h"
#include "winposix/wintypes.h"

struct HWND__;
typedef HWND__* HWND;

typedef UINT_PTR (*LPOFNHOOKPROC) (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_ENABLESIZING 0x00800000

// The file dialog's controls: the type list's label, the file name's label,
// the folder's label.
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443

// Notifications to the hook (WM_NOTIFY with an OFNOTIFYW).
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

// Messages to the dialog (the hook window's parent). The getters take the
// buffer's size in characters and answer the size the text needs with its
// terminator; CDM_SETCONTROLTEXT takes the control's id and the text.
#define CDM_FIRST (0x0400 + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)

// CommDlgExtendedError after a failed dialog: the file-name buffer was too
// small; its first character then holds the size it needs, in characters.
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEW
{
	DWORD lStructSize;
	HWND hwndOwner;
	HINSTANCE hInstance;
	LPCWSTR lpstrFilter;  // pairs of display text and pattern, each ended by 0, a second 0 at the end
	LPWSTR lpstrCustomFilter;
	DWORD nMaxCustFilter;
	DWORD nFilterIndex;  // 1-based; the chosen one on return
	LPWSTR lpstrFile;    // in: a name to start with; out: the chosen file(s)
	DWORD nMaxFile;      // characters
	LPWSTR lpstrFileTitle;
	DWORD nMaxFileTitle;
	LPCWSTR lpstrInitialDir;
	LPCWSTR lpstrTitle;
	DWORD Flags;
	WORD nFileOffset;
	WORD nFileExtension;
	LPCWSTR lpstrDefExt;
	LPARAM lCustData;
	LPOFNHOOKPROC lpfnHook;
	LPCWSTR lpTemplateName;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

struct NMHDR
{
	HWND hwndFrom;
	UINT_PTR idFrom;
	UINT code;
};
typedef NMHDR* LPNMHDR;

struct OFNOTIFYW
{
	NMHDR hdr;
	LPOPENFILENAMEW lpOFN;
	LPWSTR pszFile;
};
typedef OFNOTIFYW* LPOFNOTIFYW;

// TRUE when the user confirmed: lpstrFile holds the chosen path, or with
// OFN_ALLOWMULTISELECT and several files the folder followed by each name,
// every text ended by 0 and the list by a second 0. FALSE when cancelled
// (CommDlgExtendedError 0) or failed. With OFN_FILEMUSTEXIST a missing file
// cannot be confirmed: the dialog ends cancelled.
WINPOSIX_API BOOL GetOpenFileNameW (LPOPENFILENAMEW info);
WINPOSIX_API BOOL GetSaveFileNameW (LPOPENFILENAMEW info);
// The reason the last dialog of the thread failed; 0 after a cancel.
WINPOSIX_API DWORD CommDlgExtendedError ();

// ---- Colour chooser ----
typedef UINT_PTR (*LPCCHOOKPROC) (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_ENABLEHOOK 0x00000010
#define CC_ANYCOLOR 0x00000100

struct CHOOSECOLORW
{
	DWORD lStructSize;
	HWND hwndOwner;
	HWND hInstance;
	COLORREF rgbResult;  // in with CC_RGBINIT: the starting colour; out: the chosen one
	COLORREF* lpCustColors;  // 16 custom colours
	DWORD Flags;
	LPARAM lCustData;
	LPCCHOOKPROC lpfnHook;
	LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW* LPCHOOSECOLORW;

// TRUE when the user confirmed (rgbResult holds the colour), FALSE when
// cancelled. With CC_ENABLEHOOK the hook hears WM_INITDIALOG (lParam the
// structure) and WM_DESTROY on the dialog's hidden window.
WINPOSIX_API BOOL ChooseColorW (LPCHOOSECOLORW info);

// ---- Font chooser ----
#include "winposix/wingdi.h"

typedef UINT_PTR (*LPCFHOOKPROC) (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define CF_SCREENFONTS 0x00000001
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_ENABLEHOOK 0x00000008
#define CF_NOSCRIPTSEL 0x00800000

struct CHOOSEFONTW
{
	DWORD lStructSize;
	HWND hwndOwner;
	HDC hDC;
	LPLOGFONTW lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT: the starting font; out: the chosen one
	INT iPointSize;
	DWORD Flags;
	COLORREF rgbColors;  // with CF_EFFECTS: the colour in and out
	LPARAM lCustData;
	LPCFHOOKPROC lpfnHook;
	LPCWSTR lpTemplateName;
	HINSTANCE hInstance;
	LPWSTR lpszStyle;
	WORD nFontType;
	INT nSizeMin;
	INT nSizeMax;
};
typedef CHOOSEFONTW* LPCHOOSEFONTW;

// TRUE when the user confirmed: the font is in lpLogFont and, with
// CF_EFFECTS, its colour in rgbColors. FALSE when cancelled.
WINPOSIX_API BOOL ChooseFontW (LPCHOOSEFONTW info);
