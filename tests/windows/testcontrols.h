#pragma once
// The test controls that Windows has a way of its own for, under the names the
// tests use on the stand-in: the process's windows, their pixels read back
// through GetPixel, input through SendInput as a user's, and cursors as
// GetIconInfo and ShowCursor tell them. The others (a
// test clock, scripted answers, the stand-in's monitors) have none: the tests
// that use them run on the stand-in only.

#include <windows.h>

#include <cstdint>
#include <map>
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

// A cursor as GetIconInfo describes it: a standard one is the shared cursor
// LoadCursorW gives for its number; a monochrome one has its AND plane above
// its XOR plane. False for a destroyed handle.
struct CursorShape
{
	bool standard = false;
	WORD number = 0;
	POINT hotspot {0, 0};
	int width = 0;
	int height = 0;
	std::vector<uint8_t> andPlane;
	std::vector<uint8_t> xorPlane;
};

inline bool cursorShape (HCURSOR cursor, CursorShape& shape)
{
	shape = CursorShape ();
	ICONINFO info {};
	if (!cursor || !GetIconInfo (cursor, &info))
		return false;
	for (WORD number : {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651})
		if (LoadCursorW (nullptr, MAKEINTRESOURCEW (number)) == cursor)
		{
			shape.standard = true;
			shape.number = number;
		}
	shape.hotspot = POINT {LONG (info.xHotspot), LONG (info.yHotspot)};
	BITMAP mask {};
	GetObjectW (info.hbmMask, sizeof mask, &mask);
	shape.width = mask.bmWidth;
	shape.height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
	if (!info.hbmColor)
	{
		std::vector<uint8_t> bits (size_t (mask.bmWidthBytes) * mask.bmHeight);
		GetBitmapBits (info.hbmMask, LONG (bits.size ()), bits.data ());
		shape.andPlane.assign (bits.begin (), bits.begin () + bits.size () / 2);
		shape.xorPlane.assign (bits.begin () + bits.size () / 2, bits.end ());
	}
	DeleteObject (info.hbmMask);
	if (info.hbmColor)
		DeleteObject (info.hbmColor);
	return true;
}

// The show counter of ShowCursor, read by a step up and back.
inline int cursorShowCount ()
{
	int count = ShowCursor (TRUE);
	ShowCursor (FALSE);
	return count - 1;
}

// Windows has only the real clock.
inline void useRealClock () {}

// The system colours through SetSysColors, for the session; the first colour
// each had is kept to put back.
inline std::map<int, COLORREF>& coloursBeforeTests ()
{
	static std::map<int, COLORREF> before;
	return before;
}

inline bool setSystemColour (int index, COLORREF colour)
{
	COLORREF before = GetSysColor (index);
	if (!SetSysColors (1, &index, &colour))
		return false;
	coloursBeforeTests ().emplace (index, before);
	return true;
}

inline void resetSystemColours ()
{
	for (auto [index, colour] : coloursBeforeTests ())
		SetSysColors (1, &index, &colour);
	coloursBeforeTests ().clear ();
}

} // namespace wintesting
