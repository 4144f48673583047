#pragma once
// The test controls that Windows has a way of its own for, under the names the
// tests use on the stand-in: the process's windows, their pixels read back
// through GetPixel, and input through SendInput as a user's. The others (a
// test clock, scripted answers, the stand-in's monitors) have none: the tests
// that use them run on the stand-in only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wintesting {

// Top-level windows of the process, front to back, hidden ones too; the
// system's own windows of each thread (its input method's) are not listed.
inline std::vector<HWND> topLevelWindows ()
{
	std::vector<HWND> windows;
	EnumWindows (
	    [] (HWND window, LPARAM list) -> BOOL {
		    DWORD process = 0;
		    GetWindowThreadProcessId (window, &process);
		    wchar_t name[32] = {};
		    GetClassNameW (window, name, 32);
		    if (process == GetCurrentProcessId () && std::wstring (name) != L"IME" && std::wstring (name) != L"MSCTFIME UI")
			    reinterpret_cast<std::vector<HWND>*> (list)->push_back (window);
		    return TRUE;
	    },
	    reinterpret_cast<LPARAM> (&windows));
	return windows;
}

// One pixel of the client area as 0xFFRRGGBB, as the screen shows it; 0 outside.
inline uint32_t windowPixel (HWND window, int x, int y)
{
	RECT client;
	if (!GetClientRect (window, &client) || x < 0 || y < 0 || x >= client.right || y >= client.bottom)
		return 0;
	HDC dc = GetDC (window);
	COLORREF c = GetPixel (dc, x, y);
	ReleaseDC (window, dc);
	if (c == CLR_INVALID)
		return 0;
	return 0xFF000000u | (uint32_t (GetRValue (c)) << 16) | (uint32_t (GetGValue (c)) << 8) | GetBValue (c);
}

// The client area as 0xAARRGGBB pixels, rows top-down; false for a stale handle.
inline bool readWindowPixels (HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
	RECT client;
	if (!IsWindow (window) || !GetClientRect (window, &client))
		return false;
	width = client.right;
	height = client.bottom;
	pixels.assign (size_t (width) * height, 0);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			pixels[size_t (y) * width + x] = windowPixel (window, x, y);
	return true;
}

enum class MouseButton
{
	left,
	right,
	middle
};

inline void sendMouse (DWORD flags, DWORD data = 0)
{
	INPUT input = {};
	input.type = INPUT_MOUSE;
	input.mi.dwFlags = flags;
	input.mi.mouseData = data;
	SendInput (1, &input, sizeof (INPUT));
}

// The pointer to a screen point.
inline void moveMouseTo (int x, int y) { SetCursorPos (x, y); }

// Physical buttons: with swapped buttons the left one gives right-button messages.
inline void pressMouseButton (MouseButton button)
{
	sendMouse (button == MouseButton::left    ? MOUSEEVENTF_LEFTDOWN
	           : button == MouseButton::right ? MOUSEEVENTF_RIGHTDOWN
	                                          : MOUSEEVENTF_MIDDLEDOWN);
}

inline void releaseMouseButton (MouseButton button)
{
	sendMouse (button == MouseButton::left ? MOUSEEVENTF_LEFTUP : button == MouseButton::right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_MIDDLEUP);
}

inline void clickAt (int x, int y, MouseButton button = MouseButton::left)
{
	moveMouseTo (x, y);
	pressMouseButton (button);
	releaseMouseButton (button);
}

inline void turnMouseWheel (int delta) { sendMouse (MOUSEEVENTF_WHEEL, DWORD (delta)); }

inline void setMouseButtonsSwapped (bool swapped) { SwapMouseButton (swapped); }

inline void sendKey (UINT virtualKey, bool extended, bool up)
{
	INPUT input = {};
	input.type = INPUT_KEYBOARD;
	input.ki.wVk = WORD (virtualKey);
	input.ki.wScan = WORD (MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC));
	input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
	SendInput (1, &input, sizeof (INPUT));
}

// Keys by virtual key; extended marks the right-hand and dedicated keys.
inline void pressKey (UINT virtualKey, bool extended = false) { sendKey (virtualKey, extended, false); }
inline void releaseKey (UINT virtualKey, bool extended = false) { sendKey (virtualKey, extended, true); }
inline void typeKey (UINT virtualKey, bool extended = false)
{
	pressKey (virtualKey, extended);
	releaseKey (virtualKey, extended);
}

// Characters without keys (VK_PACKET), as an input method gives them.
inline void typeText (const char16_t* text)
{
	for (; *text; text++)
		for (DWORD up : {DWORD (0), DWORD (KEYEVENTF_KEYUP)})
		{
			INPUT input = {};
			input.type = INPUT_KEYBOARD;
			input.ki.wScan = WORD (*text);
			input.ki.dwFlags = KEYEVENTF_UNICODE | up;
			SendInput (1, &input, sizeof (INPUT));
		}
}

// The user turns to another program: the desktop's process takes the foreground.
inline void activateOtherApplication () { SetForegroundWindow (GetDesktopWindow ()); }

// Windows has only the real clock.
inline void useRealClock () {}

} // namespace wintesting
