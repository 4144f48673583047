/*
 * Turns the kind and buttons numbers into MessageBoxW style bits, shows the box inside a
 * ModalScope with the application's title as caption, and folds the Win32 answer into four result
 * codes.
 */
#include "gui/dialogs/unativemessagebox.h"

#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/uapp.h"
#include "gui/os/win/modalscope.h"

#include <windows.h>

int32 showNativeMessageBox (const char16* message, int32 kind, int32 buttons)
{
	UINT style = MB_TOPMOST;
	switch (kind)
	{
		case 0: style |= MB_ICONEXCLAMATION; break;
		case 1: style |= MB_ICONQUESTION; break;
		case 2: style |= MB_ICONINFORMATION; break;
		default: break;
	}
	switch (buttons)
	{
		case 0: style |= MB_OK; break;
		case 1: style |= MB_OKCANCEL; break;
		case 2: style |= MB_RETRYCANCEL; break;
		case 3: style |= MB_YESNO; break;
		case 4: style |= MB_YESNOCANCEL; break;
		default: break;
	}
	String caption;
	if (gApplication)
		caption.assign (gApplication->getTitle ());

	int answer = 0;
	{
		HWND owner = nullptr;
		ModalScope scope (owner);
		answer = MessageBoxW (owner, asWCHAR (message ? message : u""),
		                      asWCHAR (caption.text16 ()), style);
	}
	// IDCANCEL and the 0 that MessageBoxW returns on failure both take the default, so callers
	// can't tell them apart.
	switch (answer)
	{
		case IDOK:
		case IDYES: return 0;
		case IDRETRY:
		case IDTRYAGAIN: return 2;
		case IDNO: return 3;
		default: return 1;
	}
}
