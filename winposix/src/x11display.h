#pragma once
// What the display's two halves share (x11present.cpp: the X windows and
// their pixels; x11events.cpp: what the server reports, turned into input).
// Everything here runs on the display thread, except Shared, which the window
// system's threads reach through the hooks of display.h.

#include "display.h"
#include "window.h"
#include "x11keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#undef CursorShape  // X's query class, not the tests' record

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace winposix::display::x11 {

inline bool sameRect (const RECT& a, const RECT& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline LONG width (const RECT& r) { return r.right - r.left; }
inline LONG height (const RECT& r) { return r.bottom - r.top; }

inline bool decoratedStyle (DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// ---- What the window system asks of the display thread (under `Shared::lock`) -------------

struct Shared
{
	std::mutex lock;  // taken inside the window system's lock, never around it
	std::vector<HWND> changed;
	std::map<HWND, Region> dirty;  // X window coordinates
	bool captureSet = false;
	HWND capture = nullptr;
	bool cursorSet = false;
	bool cursorKnown = false;
	bool cursorHidden = false;
	HCURSOR cursor = nullptr;
	bool activateSet = false;
	HWND activate = nullptr;
	uint64_t flushAsked = 0;
	uint64_t flushDone = 0;
	std::condition_variable flushed;
	bool stop = false;
	bool woken = false;
	int wakeWrite = -1;
	std::map<HWND, unsigned long> ids;  // the X window of each window, for the tests
	// Display input waiting for each thread.
	std::unordered_map<DWORD, std::deque<std::function<void ()>>> work;
};

Shared& shared ();
// Under shared ().lock. Wakes the display thread.
void wakeLocked (Shared& s);

// ---- The display thread's own state ---------------------------------------------------------

struct XWin
{
	HWND handle = nullptr;
	::Window id = 0;
	bool decorated = false;
	bool overrideRedirect = false;
	bool mapped = false;    // asked to be shown
	bool viewable = false;  // shown (MapNotify)
	bool iconic = false;
	bool resizable = true;
	RECT placed {0, 0, 0, 0};      // the X window on the screen, as last known
	std::deque<RECT> requested;    // places asked for whose ConfigureNotify is still to come
	std::u16string title;
	::Window transientFor = 0;
	XIC ic = nullptr;       // made when the window first takes the focus or a key
	bool icTried = false;
	long eventMask = 0;     // what the window was made to hear, without the input method's
	// The image the pixels are put from: shared memory where the server offers it.
	XImage* image = nullptr;
	XShmSegmentInfo shm {};
	bool shared = false;
	std::vector<uint32_t> buffer;
};

struct Connection
{
	Display* dpy = nullptr;
	int screen = 0;
	::Window root = 0;
	Visual* visual = nullptr;
	int depth = 0;
	GC gc = nullptr;
	bool shmOffered = false;
	XIM im = nullptr;
	int wakeRead = -1;
	std::thread thread;
	std::map<HWND, XWin> windows;
	std::unordered_map<::Window, HWND> byId;
	std::vector<::Window> stacking;      // our shown windows, front first, as last told
	::Window focusAsked = 0;              // the window we last gave the focus to
	HWND focusWhenShown = nullptr;        // to be focused once it shows
	HWND focusLeft = nullptr;             // lost the focus in this batch of events
	HCURSOR cursor = nullptr;
	std::map<unsigned int, Cursor> fontCursors;
	std::map<HCURSOR, Cursor> madeCursors;  // from the cursors' own bits
	bool renderOffered = false;
	bool cursorHidden = false;
	Cursor blankCursor = None;
	HWND grabbed = nullptr;
	HWND grabWhenShown = nullptr;  // has the capture, and takes the pointer once shown
	std::map<unsigned int, KeyMapping> held;  // keys pressed in our windows, by keycode
	std::string programName;

	Atom wmProtocols, wmDelete, wmState, wmChangeState, netWmPing, netWmName, utf8String, netWmPid, netActiveWindow,
	    netSupportingWmCheck, netWmWindowType, typeNormal, typeDialog, typePopup, typeTooltip, motifHints, netWorkarea;
};

// The server went away: the display thread ends, the windows go on headless.
extern std::atomic<bool> connectionLost;

// x11present.cpp
// Under the window system's lock. Where a top-level window's X window is on
// the screen: a window with a caption shows its client area and menu bar.
RECT xRectOf (const Window& w);
bool windowManagerRunning (Connection& c);
void giveFocus (Connection& c, XWin& xw);
void grabPointer (Connection& c, XWin& xw);
// Gives the window its input context, once: a window that never takes text
// input does not pay for one on its way to the screen.
void ensureInputContext (Connection& c, XWin& xw);

// x11events.cpp: hands on what the server sent so far.
void handleEvents (Connection& c);

} // namespace winposix::display::x11
