#pragma once
// The rich edit control "RichEdit20W", available once LoadLibraryW
// ("Riched20") succeeded: a multi-line edit in plain-text mode with undo and
// redo over several steps, a character colour, a background colour and
// searching. A paragraph ends with one character, so positions count a line
// break once; the window text uses "\n" alone.

#include "windows.h"

#define RICHEDIT_CLASSW u"RichEdit20W"

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_STOPGROUPTYPING (WM_USER + 88)
#define EM_SETTEXTMODE (WM_USER + 89)
#define EM_GETTEXTMODE (WM_USER + 90)
#define EM_FINDTEXTEXW (WM_USER + 124)

// EM_SETTEXTMODE
#define TM_PLAINTEXT 1
#define TM_RICHTEXT 2
#define TM_SINGLELEVELUNDO 4
#define TM_MULTILEVELUNDO 8

// EM_SETCHARFORMAT: only the colour is kept (CFM_COLOR; CFE_AUTOCOLOR in
// dwEffects gives the system's window text colour).
#define SCF_SELECTION 0x0001
#define SCF_ALL 0x0004
#define CFM_COLOR 0x40000000
#define CFE_AUTOCOLOR CFM_COLOR

struct CHARFORMATW
{
	UINT cbSize;
	DWORD dwMask;
	DWORD dwEffects;
	LONG yHeight;
	LONG yOffset;
	COLORREF crTextColor;
	BYTE bCharSet;
	BYTE bPitchAndFamily;
	WCHAR szFaceName[LF_FACESIZE];
};

struct CHARRANGE
{
	LONG cpMin;
	LONG cpMax;  // -1: to the end of the text
};

// EM_FINDTEXTEXW answers the position of the match or -1, and sets chrgText
// to the match. FR_DOWN searches forward from chrg.cpMin to chrg.cpMax.
struct FINDTEXTEXW
{
	CHARRANGE chrg;
	LPCWSTR lpstrText;
	CHARRANGE chrgText;
};

#ifndef FR_DOWN
#define FR_DOWN 0x00000001
#define FR_WHOLEWORD 0x00000002
#define FR_MATCHCASE 0x00000004
#endif
