// Test controls of the window system.

#include "paint_dc.h"
#include "window.h"

#include "winposix/testing.h"

#include <algorithm>

namespace winposix::testing {

namespace {

// Under the lock. Draws a window's pixels (window rectangle at `at` in the
// target's coordinates) and its visible children over them, clipped. Another
// thread than the window's reads its finished frame, as the display does: the
// window's own thread may be drawing into its pixels meanwhile.
void compose (Window& w, POINT at, const RECT& clip, std::vector<uint32_t>& out, int outWidth)
{
	if (w.surface)
	{
		const Surface& s = *w.surface;
		const auto& source = w.threadId == GetCurrentThreadId () ? s.pixels : s.shown;
		// A surface whose chosen buffer holds fewer than width times height pixels, for example
		// because no frame is finished yet, is skipped whole; the loops below index without
		// another check.
		bool drawn = source.size () >= static_cast<size_t> (s.width) * s.height;
		for (int y = 0; drawn && y < s.height; y++)
		{
			LONG ty = at.y + y;
			if (ty < clip.top || ty >= clip.bottom)
				continue;
			for (int x = 0; x < s.width; x++)
			{
				LONG tx = at.x + x;
				if (tx >= clip.left && tx < clip.right)
					out[static_cast<size_t> (ty) * outWidth + tx] = source[static_cast<size_t> (y) * s.width + x];
			}
		}
	}
	if (w.style & WS_MINIMIZE)
		return;
	// The client area of w in the target's coordinates clips its children.
	POINT clientAt {at.x + (w.client.left - w.rect.left), at.y + (w.client.top - w.rect.top)};
	RECT childClip = rectIntersection (clip, {clientAt.x, clientAt.y, clientAt.x + (w.client.right - w.client.left),
	                                          clientAt.y + (w.client.bottom - w.client.top)});
	// Drawn from the last child to the first, so where siblings overlap the first in the list ends
	// on top.
	for (auto it = w.children.rbegin (); it != w.children.rend (); ++it)
	{
		Window* c = *it;
		if (!(c->style & WS_VISIBLE))
			continue;
		// A child's rect counts from its parent's client corner, so adding clientAt brings it into
		// the target.
		compose (*c, {clientAt.x + c->rect.left, clientAt.y + c->rect.top}, childClip, out, outWidth);
	}
}

// The event carries no position of its own unless dx and dy are given; a button or wheel event
// therefore acts where the pointer stands.
void sendMouse (DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0)
{
	INPUT input {};
	input.type = INPUT_MOUSE;
	input.mi = {dx, dy, data, flags, 0, 0};
	SendInput (1, &input, sizeof (input));
}

void sendKey (WORD key, WORD scan, DWORD flags)
{
	INPUT input {};
	input.type = INPUT_KEYBOARD;
	input.ki = {key, scan, flags, 0, 0};
	SendInput (1, &input, sizeof (input));
}

DWORD buttonFlag (MouseButton button, bool pressed)
{
	switch (button)
	{
	case MouseButton::left: return pressed ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
	case MouseButton::right: return pressed ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
	default: return pressed ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
	}
}

} // namespace

std::vector<HWND> topLevelWindows ()
{
	std::vector<HWND> list;
	UserLock lock;
	// The qualified name is needed: unqualified, the call would find this very function. The
	// handles are a copy, so the window set may change once the lock is gone.
	for (Window* w : winposix::topLevelWindows ())
		list.push_back (w->handle);
	return list;
}

// Composes the client area as this thread may see it. An unknown handle returns false and leaves
// the three outputs as they were.
bool readWindowPixels (HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w)
		return false;
	width = w->client.right - w->client.left;
	height = w->client.bottom - w->client.top;
	// Clamping comes before the multiplication, as a negative side turned into size_t would ask
	// for an enormous buffer.
	pixels.assign (static_cast<size_t> (std::max (width, 0)) * std::max (height, 0), 0);
	// The window rectangle sits at minus the client offset.
	POINT at {w->rect.left - w->client.left, w->rect.top - w->client.top};
	// With the window's corner at 100,100 and its client corner at 103,125, at is -3,-25: the
	// frame falls outside the clip and client pixel 0,0 lands at index 0.
	compose (*w, at, {0, 0, width, height}, pixels, width);
	return true;
}

// Gives 0 for an unknown window or a point outside the client area, which a pixel of value 0 can't
// be told from. The whole client area is composed anew for one pixel, so readWindowPixels suits
// larger checks.
uint32_t windowPixel (HWND window, int x, int y)
{
	std::vector<uint32_t> pixels;
	int width = 0, height = 0;
	if (!readWindowPixels (window, pixels, width, height) || x < 0 || y < 0 || x >= width || y >= height)
		return 0;
	return pixels[static_cast<size_t> (y) * width + x];
}

// Gives -1 unless the window exists, is layered and had its alpha set; 0 is thus a real, fully
// transparent value.
int layeredWindowAlpha (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w || !(w->exStyle & WS_EX_LAYERED) || !(w->layeredFlags & LWA_ALPHA))
		return -1;
	return w->layeredAlpha;
}

void moveMouseTo (int x, int y) { SetCursorPos (x, y); }
void pressMouseButton (MouseButton button) { sendMouse (buttonFlag (button, true)); }
void releaseMouseButton (MouseButton button) { sendMouse (buttonFlag (button, false)); }

// The move comes first because the button events carry no coordinates.
void clickAt (int x, int y, MouseButton button)
{
	moveMouseTo (x, y);
	pressMouseButton (button);
	releaseMouseButton (button);
}

// A negative delta travels as its two's complement: -120 becomes 0xFFFFFF88.
void turnMouseWheel (int delta) { sendMouse (MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD> (delta)); }

void setMouseButtonsSwapped (bool swapped)
{
	UserLock lock;
	setMouseButtonsSwappedLocked (swapped);
}

void pressKey (UINT virtualKey, bool extended)
{
	sendKey (static_cast<WORD> (virtualKey), 0, extended ? KEYEVENTF_EXTENDEDKEY : 0);
}

void releaseKey (UINT virtualKey, bool extended)
{
	sendKey (static_cast<WORD> (virtualKey), 0, KEYEVENTF_KEYUP | (extended ? KEYEVENTF_EXTENDEDKEY : 0));
}

void typeKey (UINT virtualKey, bool extended)
{
	pressKey (virtualKey, extended);
	releaseKey (virtualKey, extended);
}

void typeText (const char16_t* text)
{
	// Goes by UTF-16 units, so a character outside the basic plane is sent as two presses, one for
	// each surrogate. A null text types nothing.
	for (; text && *text; ++text)
	{
		sendKey (0, *text, KEYEVENTF_UNICODE);
		sendKey (0, *text, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
	}
}

void activateOtherApplication ()
{
	DWORD thread = 0;
	{
		UserLock lock;
		if (Window* f = lookupWindow (foregroundWindow ()))
			thread = f->threadId;
	}
	// The lock is released before this call, which needs just the thread id. Without a foreground
	// window nothing happens.
	if (thread)
		activateWindow (nullptr, WA_INACTIVE, false, thread);
}

} // namespace winposix::testing
