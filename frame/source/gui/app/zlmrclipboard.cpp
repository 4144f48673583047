#include "gui/app/zlmrclipboard.h"

#include <windows.h>

bool ZlmrClipboard::setText (const char16* text)
{
	if (!text || !text[0])
		return false;
	// A hidden edit field copies the whole text the way a user's Ctrl+C would.
	HWND edit = CreateWindowExW (0, u"EDIT", text, WS_POPUP | ES_MULTILINE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
	                             nullptr);
	if (!edit)
		return false;
	SendMessageW (edit, EM_SETSEL, 0, -1);
	SendMessageW (edit, WM_COPY, 0, 0);
	DestroyWindow (edit);
	return true;
}
