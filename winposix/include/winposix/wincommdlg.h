#pragma once
// The common file and colour dialogs. Nothing is shown: a dialog answers
// what a test scripted (winposix/testing.h) and is cancelled without a
// script. The file dialogs never call their hook, as they have no window; the
// colour dialog has a hidden one and calls its hook with WM_INITDIALOG and
// WM_DESTROY.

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
