#pragma once
// Input for the Windows tests through SendInput, as a user's: it reaches the
// window under the point (or with the focus) by the system's own way.

#include <windows.h>

namespace wininput {

// A left click at the screen point; the messages it makes are waiting when it returns.
inline void clickAt (int x, int y)
{
	SetCursorPos (x, y);
	INPUT clicks[2] = {};
	clicks[0].type = clicks[1].type = INPUT_MOUSE;
	clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
	clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
	SendInput (2, clicks, sizeof (INPUT));
}

} // namespace wininput
