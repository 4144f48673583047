#pragma once
// The common file dialogs. Nothing is shown: a dialog answers what a test
// scripted (winposix/testing.h) and is cancelled without a script. The hook
// is never called, as there is no dialog window.

#include "winposix/winmodule.h"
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
