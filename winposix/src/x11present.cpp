// The windows on an X display. One thread of the display owns the connection:
// it follows each visible top-level window with an X window of the same place,
// size and title, copies the pixels painted into the window's surface to it,
// and hands what the server reports (input, moves, closing, focus, exposure)
// to the thread of the window, which turns it into messages while it waits
// for messages (display::runWork). The rest of the window system does not know
// whether a display is in use.
//
// A window with a caption is managed by the window manager, which draws the
// caption and frame: its X window is the client area. Other pop-up windows
// (tooltips, drop-downs) are X windows of the whole window rectangle that the
// window manager leaves alone.

#include "display.h"
#include "paint_dc.h"
#include "utf.h"
#include "window.h"
#include "x11keys.h"

#include "winposix/testing.h"
#include "winposix/xdisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#undef CursorShape  // X's query class, not the tests' record

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace winposix::display {

namespace {

std::atomic<bool> presenting {false};

bool sameRect (const RECT& a, const RECT& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
LONG width (const RECT& r) { return r.right - r.left; }
LONG height (const RECT& r) { return r.bottom - r.top; }

bool decoratedStyle (DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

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

Shared& shared ()
{
	static auto* s = new Shared;
	return *s;
}

// Under shared ().lock.
void wakeLocked (Shared& s)
{
	if (s.woken || s.wakeWrite < 0)
		return;
	s.woken = true;
	char c = 1;
	ssize_t ignored = write (s.wakeWrite, &c, 1);
	(void) ignored;
}

// Under the window system's lock. The X-window rectangle of a top-level
// window on the screen.
RECT xRectOf (const Window& w) { return decoratedStyle (w.style) ? w.client : w.rect; }

// ---- Key texts -----------------------------------------------------------------------------

constexpr ULONG_PTR keyTextTag = 0x5850ULL << 48;

struct KeyTexts
{
	std::mutex lock;
	DWORD next = 1;
	std::map<DWORD, std::u16string> texts;
};

KeyTexts& keyTexts ()
{
	static auto* k = new KeyTexts;
	return *k;
}

DWORD rememberKeyText (const std::u16string& text)
{
	KeyTexts& k = keyTexts ();
	std::lock_guard<std::mutex> guard (k.lock);
	DWORD id = k.next++;
	if (!k.next)
		k.next = 1;
	k.texts[id] = text;
	// Keys nobody translated leave their texts behind: keep the newest only.
	while (k.texts.size () > 256)
		k.texts.erase (k.texts.begin ());
	return id;
}

// ---- Composing a top-level window's pixels --------------------------------------------------

// Under the lock. The window's surface at `at` (its window rectangle's corner
// in the target), then its visible children over it, inside clip.
void compose (const Window& w, POINT at, const RECT& clip, uint32_t* out, int outWidth)
{
	if (w.surface)
	{
		const Surface& s = *w.surface;
		RECT area = rectIntersection (clip, {at.x, at.y, at.x + s.width, at.y + s.height});
		if (!rectEmpty (area))
			for (LONG y = area.top; y < area.bottom; y++)
				memcpy (out + static_cast<ptrdiff_t> (y) * outWidth + area.left,
				        s.pixels.data () + static_cast<ptrdiff_t> (y - at.y) * s.width + (area.left - at.x),
				        static_cast<size_t> (width (area)) * 4);
	}
	if (w.style & WS_MINIMIZE)
		return;
	POINT clientAt {at.x + (w.client.left - w.rect.left), at.y + (w.client.top - w.rect.top)};
	RECT childClip = rectIntersection (clip, {clientAt.x, clientAt.y, clientAt.x + width (w.client),
	                                          clientAt.y + height (w.client)});
	if (rectEmpty (childClip))
		return;
	for (auto it = w.children.rbegin (); it != w.children.rend (); ++it)
		if ((*it)->style & WS_VISIBLE)
			compose (**it, {clientAt.x + (*it)->rect.left, clientAt.y + (*it)->rect.top}, childClip, out, outWidth);
}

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
	XIC ic = nullptr;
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
	std::map<HCURSOR, Cursor> planeCursors;
	HWND grabbed = nullptr;
	std::map<unsigned int, KeyMapping> held;  // keys pressed in our windows, by keycode
	std::string programName;

	Atom wmProtocols, wmDelete, wmState, wmChangeState, netWmPing, netWmName, utf8String, netWmPid, netActiveWindow,
	    netSupportingWmCheck, netWmWindowType, typeNormal, typeDialog, typePopup, typeTooltip, motifHints, netWorkarea;
};

Connection* connection = nullptr;  // while presenting; owned by the thread that starts and stops it
std::mutex startLock;

int lastXError = 0;

int quietErrors (Display*, XErrorEvent* event)
{
	// Requests may race with the window manager (a window gone, not viewable yet).
	lastXError = event->error_code;
	return 0;
}

std::atomic<bool> connectionLost {false};

void lostConnection (Display*, void*) { connectionLost = true; }

int ioError (Display*) { return 0; }

// ---- Handing display input to the windows' threads ------------------------------------------

// Queues work for the thread of a window; dropped when the window is gone.
void postWork (HWND window, std::function<void ()> job)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w)
		return;
	DWORD thread = w->threadId;
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.work[thread].push_back (std::move (job));
	}
	wakeThread (thread, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

DWORD tickNow ()
{
	DWORD t = GetTickCount ();
	return t ? t : 1;
}

void pointerTo (int x, int y)
{
	POINT now {0, 0};
	GetCursorPos (&now);
	if (now.x != x || now.y != y)
		SetCursorPos (x, y);
}

void sendMouse (int x, int y, DWORD flags, DWORD data, DWORD time)
{
	pointerTo (x, y);
	INPUT input {};
	input.type = INPUT_MOUSE;
	input.mi = {0, 0, data, flags, time, 0};
	SendInput (1, &input, sizeof (input));
}

void sendKey (WORD key, WORD scan, DWORD flags, DWORD time, ULONG_PTR extra)
{
	INPUT input {};
	input.type = INPUT_KEYBOARD;
	input.ki = {key, scan, flags, time, extra};
	SendInput (1, &input, sizeof (input));
}

// ---- Talking to the server (display thread) ------------------------------------------------

bool windowManagerRunning (Connection& c)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	bool running = false;
	if (XGetWindowProperty (c.dpy, c.root, c.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count,
	                        &after, &data) == Success &&
	    data)
	{
		running = count == 1;
		XFree (data);
	}
	return running;
}

void setTitle (Connection& c, XWin& xw, const std::u16string& title)
{
	std::string utf8 = utf16ToUtf8 (title);
	XChangeProperty (c.dpy, xw.id, c.netWmName, c.utf8String, 8, PropModeReplace,
	                 reinterpret_cast<const unsigned char*> (utf8.data ()), static_cast<int> (utf8.size ()));
	std::string latin;
	for (char16_t ch : title)
		latin += ch < 0x100 ? static_cast<char> (ch) : '?';
	XChangeProperty (c.dpy, xw.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
	                 reinterpret_cast<const unsigned char*> (latin.data ()), static_cast<int> (latin.size ()));
	xw.title = title;
}

void setSizeHints (Connection& c, XWin& xw, const RECT& r)
{
	XSizeHints* hints = XAllocSizeHints ();
	hints->flags = USPosition | USSize | PWinGravity;
	hints->x = r.left;
	hints->y = r.top;
	hints->width = std::max<LONG> (1, width (r));
	hints->height = std::max<LONG> (1, height (r));
	hints->win_gravity = StaticGravity;  // the place is the client area's, not the frame's
	if (!xw.resizable)
	{
		hints->flags |= PMinSize | PMaxSize;
		hints->min_width = hints->max_width = hints->width;
		hints->min_height = hints->max_height = hints->height;
	}
	XSetWMNormalHints (c.dpy, xw.id, hints);
	XFree (hints);
}

void releaseImage (Connection& c, XWin& xw)
{
	if (!xw.image)
		return;
	if (xw.shared)
	{
		XShmDetach (c.dpy, &xw.shm);
		XSync (c.dpy, False);
		shmdt (xw.shm.shmaddr);
	}
	xw.image->data = nullptr;  // not Xlib's to free
	XDestroyImage (xw.image);
	xw.image = nullptr;
	xw.shared = false;
	xw.buffer.clear ();
}

// An image of the given size to compose into; false when none can be made.
bool ensureImage (Connection& c, XWin& xw, int w, int h)
{
	if (xw.image && xw.image->width == w && xw.image->height == h)
		return true;
	releaseImage (c, xw);
	if (w <= 0 || h <= 0)
		return false;
	if (c.shmOffered)
	{
		xw.image = XShmCreateImage (c.dpy, c.visual, static_cast<unsigned> (c.depth), ZPixmap, nullptr, &xw.shm,
		                            static_cast<unsigned> (w), static_cast<unsigned> (h));
		if (xw.image && xw.image->bits_per_pixel == 32 && xw.image->bytes_per_line == w * 4)
		{
			xw.shm.shmid = shmget (IPC_PRIVATE, static_cast<size_t> (xw.image->bytes_per_line) * h, IPC_CREAT | 0600);
			if (xw.shm.shmid >= 0)
			{
				xw.shm.shmaddr = static_cast<char*> (shmat (xw.shm.shmid, nullptr, 0));
				if (xw.shm.shmaddr != reinterpret_cast<char*> (-1))
				{
					xw.shm.readOnly = True;
					lastXError = 0;
					XShmAttach (c.dpy, &xw.shm);
					XSync (c.dpy, False);
					shmctl (xw.shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
					if (!lastXError)
					{
						xw.image->data = xw.shm.shmaddr;
						memset (xw.image->data, 0, static_cast<size_t> (w) * h * 4);
						xw.shared = true;
						return true;
					}
					shmdt (xw.shm.shmaddr);
				}
				else
					shmctl (xw.shm.shmid, IPC_RMID, nullptr);
			}
		}
		if (xw.image)
		{
			xw.image->data = nullptr;
			XDestroyImage (xw.image);
			xw.image = nullptr;
		}
		c.shmOffered = false;  // a server that refuses once (remote, no access) refuses again
	}
	xw.buffer.assign (static_cast<size_t> (w) * h, 0);
	xw.image = XCreateImage (c.dpy, c.visual, static_cast<unsigned> (c.depth), ZPixmap, 0,
	                         reinterpret_cast<char*> (xw.buffer.data ()), static_cast<unsigned> (w),
	                         static_cast<unsigned> (h), 32, w * 4);
	if (!xw.image)
		return false;
	xw.image->byte_order = LSBFirst;  // the surfaces' own order; Xlib turns it for the server
	return true;
}

void destroyX (Connection& c, XWin& xw)
{
	releaseImage (c, xw);
	if (xw.ic)
		XDestroyIC (xw.ic);
	c.byId.erase (xw.id);
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.ids.erase (xw.handle);
	}
	if (c.focusAsked == xw.id)
		c.focusAsked = 0;
	std::erase (c.stacking, xw.id);
	XDestroyWindow (c.dpy, xw.id);
	if (c.grabbed == xw.handle)
	{
		XUngrabPointer (c.dpy, CurrentTime);
		c.grabbed = nullptr;
	}
}

// A cursor made from two bit planes (rows of whole 16-bit words, the
// leftmost pixel in the highest bit): transparent where the AND plane is set
// and the XOR plane clear, white where XOR alone is set, black elsewhere.
Cursor planeCursor (Connection& c, const testing::CursorShape& s)
{
	int w = s.width, h = s.height;
	size_t stride = static_cast<size_t> ((w + 15) / 16) * 2;
	if (w <= 0 || h <= 0 || s.andPlane.size () < stride * h || s.xorPlane.size () < stride * h)
		return None;
	size_t xStride = static_cast<size_t> ((w + 7) / 8);
	std::vector<char> source (xStride * h, 0), mask (xStride * h, 0);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
		{
			size_t at = static_cast<size_t> (y) * stride + static_cast<size_t> (x / 8);
			int bit = 7 - (x % 8);
			bool a = (s.andPlane[at] >> bit) & 1, o = (s.xorPlane[at] >> bit) & 1;
			size_t xAt = static_cast<size_t> (y) * xStride + static_cast<size_t> (x / 8);
			if (!a || o)
				mask[xAt] = static_cast<char> (mask[xAt] | (1 << (x % 8)));
			if (!a && o)
				source[xAt] = static_cast<char> (source[xAt] | (1 << (x % 8)));
		}
	Pixmap sp = XCreateBitmapFromData (c.dpy, c.root, source.data (), static_cast<unsigned> (w), static_cast<unsigned> (h));
	Pixmap mp = XCreateBitmapFromData (c.dpy, c.root, mask.data (), static_cast<unsigned> (w), static_cast<unsigned> (h));
	XColor white {}, black {};
	white.red = white.green = white.blue = 0xFFFF;
	white.flags = black.flags = DoRed | DoGreen | DoBlue;
	Cursor made = XCreatePixmapCursor (c.dpy, sp, mp, &white, &black, static_cast<unsigned> (std::clamp<LONG> (s.hotspot.x, 0, w - 1)),
	                                   static_cast<unsigned> (std::clamp<LONG> (s.hotspot.y, 0, h - 1)));
	XFreePixmap (c.dpy, sp);
	XFreePixmap (c.dpy, mp);
	return made;
}

Cursor cursorFor (Connection& c, HCURSOR handle)
{
	unsigned int shape = XC_left_ptr;
	testing::CursorShape s;
	bool known = handle && testing::cursorShape (handle, s);
	if (known && !s.standard && !s.andPlane.empty ())
	{
		auto it = c.planeCursors.find (handle);
		if (it != c.planeCursors.end ())
			return it->second;
		if (Cursor made = planeCursor (c, s))
			return c.planeCursors[handle] = made;
	}
	if (known && s.standard)
		switch (s.number)
		{
		case 32513: shape = XC_xterm; break;                // IDC_IBEAM
		case 32514: shape = XC_watch; break;                // IDC_WAIT
		case 32515: shape = XC_crosshair; break;            // IDC_CROSS
		case 32516: shape = XC_sb_up_arrow; break;          // IDC_UPARROW
		case 32642: shape = XC_bottom_right_corner; break;  // IDC_SIZENWSE
		case 32643: shape = XC_bottom_left_corner; break;   // IDC_SIZENESW
		case 32644: shape = XC_sb_h_double_arrow; break;    // IDC_SIZEWE
		case 32645: shape = XC_sb_v_double_arrow; break;    // IDC_SIZENS
		case 32646: shape = XC_fleur; break;                // IDC_SIZEALL
		case 32648: shape = XC_X_cursor; break;             // IDC_NO
		case 32649: shape = XC_hand2; break;                // IDC_HAND
		case 32650: shape = XC_watch; break;                // IDC_APPSTARTING
		case 32651: shape = XC_question_arrow; break;       // IDC_HELP
		default: break;
		}
	auto it = c.fontCursors.find (shape);
	if (it != c.fontCursors.end ())
		return it->second;
	Cursor made = XCreateFontCursor (c.dpy, shape);
	c.fontCursors[shape] = made;
	return made;
}

XWin& createX (Connection& c, HWND handle, DWORD style, DWORD exStyle, const RECT& r)
{
	XWin& xw = c.windows[handle];
	xw = XWin {};
	xw.handle = handle;
	xw.decorated = decoratedStyle (style);
	xw.overrideRedirect = !xw.decorated && ((style & WS_POPUP) || (exStyle & WS_EX_TOOLWINDOW));
	xw.resizable = (style & WS_THICKFRAME) != 0;
	long mask = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
	            ButtonReleaseMask | PointerMotionMask | EnterWindowMask | PropertyChangeMask;
	XSetWindowAttributes a {};
	a.background_pixmap = None;  // the surface paints everything: no flash of a background
	a.border_pixel = 0;
	a.bit_gravity = NorthWestGravity;
	a.event_mask = mask;
	a.override_redirect = xw.overrideRedirect ? True : False;
	a.cursor = cursorFor (c, c.cursor);
	xw.id = XCreateWindow (c.dpy, c.root, r.left, r.top, static_cast<unsigned> (std::max<LONG> (1, width (r))),
	                       static_cast<unsigned> (std::max<LONG> (1, height (r))), 0, c.depth, InputOutput, c.visual,
	                       CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask | CWOverrideRedirect | CWCursor, &a);
	c.byId[xw.id] = handle;
	xw.placed = r;
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.ids[handle] = xw.id;
	}
	if (!xw.overrideRedirect)
	{
		Atom protocols[] = {c.wmDelete, c.netWmPing};
		XSetWMProtocols (c.dpy, xw.id, protocols, 2);
		XWMHints* hints = XAllocWMHints ();
		hints->flags = InputHint | StateHint;
		hints->input = True;
		hints->initial_state = NormalState;
		XSetWMHints (c.dpy, xw.id, hints);
		XFree (hints);
		setSizeHints (c, xw, r);
		if (!xw.decorated)
		{
			// A window of its own drawing without the window manager's frame.
			long motif[5] = {2, 0, 0, 0, 0};
			XChangeProperty (c.dpy, xw.id, c.motifHints, c.motifHints, 32, PropModeReplace,
			                 reinterpret_cast<unsigned char*> (motif), 5);
		}
		long pid = static_cast<long> (getpid ());
		XChangeProperty (c.dpy, xw.id, c.netWmPid, XA_CARDINAL, 32, PropModeReplace,
		                 reinterpret_cast<unsigned char*> (&pid), 1);
	}
	Atom type = xw.overrideRedirect ? ((exStyle & WS_EX_TOOLWINDOW) ? c.typeTooltip : c.typePopup) : c.typeNormal;
	XChangeProperty (c.dpy, xw.id, c.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*> (&type),
	                 1);
	XClassHint* classHint = XAllocClassHint ();
	classHint->res_name = c.programName.data ();
	classHint->res_class = c.programName.data ();
	XSetClassHint (c.dpy, xw.id, classHint);
	XFree (classHint);
	if (c.im && !xw.overrideRedirect)
	{
		xw.ic = XCreateIC (c.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xw.id, XNFocusWindow,
		                   xw.id, nullptr);
		long imMask = 0;
		if (xw.ic && !XGetICValues (xw.ic, XNFilterEvents, &imMask, nullptr))
			XSelectInput (c.dpy, xw.id, mask | imMask);
	}
	return xw;
}

struct Snapshot
{
	bool exists = false;
	bool topLevel = false;
	bool visible = false;
	bool minimized = false;
	DWORD style = 0;
	DWORD exStyle = 0;
	RECT xRect {0, 0, 0, 0};
	std::u16string text;
	HWND owner = nullptr;
};

// Under the lock.
Snapshot snapshotOf (HWND handle)
{
	Snapshot s;
	Window* w = lookupWindow (handle);
	if (!w)
		return s;
	s.exists = true;
	s.topLevel = w->parent == &desktop ();
	s.visible = (w->style & WS_VISIBLE) != 0;
	s.minimized = (w->style & WS_MINIMIZE) != 0;
	s.style = w->style;
	s.exStyle = w->exStyle;
	s.xRect = xRectOf (*w);
	s.text = w->text;
	s.owner = w->owner ? rootOf (w->owner)->handle : nullptr;
	return s;
}

void sync (Connection& c, HWND handle, const Snapshot& s, std::vector<HWND>& wholeAgain)
{
	auto it = c.windows.find (handle);
	if (!s.exists || !s.topLevel)
	{
		if (it != c.windows.end ())
		{
			destroyX (c, it->second);
			c.windows.erase (it);
		}
		return;
	}
	bool decorated = decoratedStyle (s.style);
	if (it != c.windows.end () && (it->second.decorated != decorated || it->second.resizable != ((s.style & WS_THICKFRAME) != 0)))
	{
		// Another kind of window now: made again.
		destroyX (c, it->second);
		c.windows.erase (it);
		it = c.windows.end ();
	}
	RECT r = s.xRect;
	if (it == c.windows.end ())
	{
		if (!s.visible || s.minimized)
			return;
		it = c.windows.find (createX (c, handle, s.style, s.exStyle, r).handle);
	}
	XWin& xw = it->second;
	if (!s.minimized && !rectEmpty (r) && !sameRect (r, xw.placed))
	{
		bool sized = width (r) != width (xw.placed) || height (r) != height (xw.placed);
		XMoveResizeWindow (c.dpy, xw.id, r.left, r.top, static_cast<unsigned> (width (r)), static_cast<unsigned> (height (r)));
		if (!xw.overrideRedirect)
			setSizeHints (c, xw, r);
		xw.placed = r;
		xw.requested.push_back (r);
		if (xw.requested.size () > 32)
			xw.requested.pop_front ();
		if (sized)
			wholeAgain.push_back (handle);
	}
	if (s.text != xw.title || xw.title.empty ())
		setTitle (c, xw, s.text);
	::Window owner = 0;
	if (auto o = c.windows.find (s.owner); s.owner && o != c.windows.end ())
		owner = o->second.id;
	if (owner != xw.transientFor && !xw.overrideRedirect)
	{
		XSetTransientForHint (c.dpy, xw.id, owner);
		Atom type = owner ? c.typeDialog : c.typeNormal;
		XChangeProperty (c.dpy, xw.id, c.netWmWindowType, XA_ATOM, 32, PropModeReplace,
		                 reinterpret_cast<unsigned char*> (&type), 1);
		xw.transientFor = owner;
	}
	bool shown = s.visible && !s.minimized && !rectEmpty (r);
	if (shown && (!xw.mapped || xw.iconic))
	{
		xw.mapped = true;
		xw.iconic = false;
		if (xw.overrideRedirect)
			XMapRaised (c.dpy, xw.id);
		else
			XMapWindow (c.dpy, xw.id);
		wholeAgain.push_back (handle);
	}
	else if (s.visible && s.minimized && xw.mapped && !xw.iconic)
	{
		if (!xw.overrideRedirect && windowManagerRunning (c))
		{
			xw.iconic = true;
			XIconifyWindow (c.dpy, xw.id, c.screen);
		}
		else
		{
			xw.mapped = false;
			XUnmapWindow (c.dpy, xw.id);
		}
	}
	else if (!s.visible && xw.mapped)
	{
		xw.mapped = false;
		xw.iconic = false;
		if (xw.overrideRedirect)
			XUnmapWindow (c.dpy, xw.id);
		else
			XWithdrawWindow (c.dpy, xw.id, c.screen);
	}
}

// The order of our shown windows follows the window system's z-order.
void restack (Connection& c, const std::vector<HWND>& order)
{
	std::vector<::Window> ids;
	for (HWND h : order)
		if (auto it = c.windows.find (h); it != c.windows.end () && it->second.mapped && !it->second.iconic)
			ids.push_back (it->second.id);
	if (ids == c.stacking)
		return;
	bool frontChanged = ids.empty () || c.stacking.empty () || ids.front () != c.stacking.front ();
	c.stacking = ids;
	if (ids.size () < 2 && !frontChanged)
		return;
	if (!windowManagerRunning (c))
		XRestackWindows (c.dpy, ids.data (), static_cast<int> (ids.size ()));
	else if (frontChanged && !ids.empty ())
		XRaiseWindow (c.dpy, ids.front ());
}

void giveFocus (Connection& c, XWin& xw)
{
	if (!xw.viewable)
	{
		c.focusWhenShown = xw.handle;
		return;
	}
	c.focusWhenShown = nullptr;
	c.focusAsked = xw.id;
	if (!xw.overrideRedirect && windowManagerRunning (c))
	{
		XEvent e {};
		e.xclient.type = ClientMessage;
		e.xclient.window = xw.id;
		e.xclient.message_type = c.netActiveWindow;
		e.xclient.format = 32;
		e.xclient.data.l[0] = 1;  // from an application
		e.xclient.data.l[1] = CurrentTime;
		XSendEvent (c.dpy, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
	}
	else
	{
		XSetInputFocus (c.dpy, xw.id, RevertToParent, CurrentTime);
		XRaiseWindow (c.dpy, xw.id);
	}
}

void put (Connection& c, XWin& xw, const RECT& r)
{
	if (xw.shared)
		XShmPutImage (c.dpy, xw.id, c.gc, xw.image, r.left, r.top, r.left, r.top, static_cast<unsigned> (width (r)),
		              static_cast<unsigned> (height (r)), False);
	else
		XPutImage (c.dpy, xw.id, c.gc, xw.image, r.left, r.top, r.left, r.top, static_cast<unsigned> (width (r)),
		           static_cast<unsigned> (height (r)));
}

// Copies the painted areas of the windows to the server.
void present (Connection& c, std::map<HWND, Region>& dirty)
{
	bool any = false;
	for (auto& [handle, region] : dirty)
	{
		auto it = c.windows.find (handle);
		if (it == c.windows.end () || !it->second.mapped || it->second.iconic)
			continue;
		XWin& xw = it->second;
		std::vector<RECT> rects;
		{
			UserLock lock;
			Window* w = lookupWindow (handle);
			if (!w || w->parent != &desktop ())
				continue;
			RECT xr = xRectOf (*w);
			if (rectEmpty (xr) || !ensureImage (c, xw, width (xr), height (xr)))
				continue;
			RECT all {0, 0, width (xr), height (xr)};
			auto* pixels = reinterpret_cast<uint32_t*> (xw.image->data);
			POINT at {w->rect.left - xr.left, w->rect.top - xr.top};
			for (const RECT& area : region.rects ())
			{
				RECT r = rectIntersection (area, all);
				if (rectEmpty (r))
					continue;
				compose (*w, at, r, pixels, width (xr));
				rects.push_back (r);
			}
		}
		for (const RECT& r : rects)
			put (c, xw, r);
		any = any || !rects.empty ();
	}
	// The server has read the shared images before they are drawn into again.
	if (any)
		XSync (c.dpy, False);
}

struct Batch
{
	std::vector<HWND> changed;
	std::map<HWND, Region> dirty;
	bool captureSet = false;
	HWND capture = nullptr;
	bool cursorSet = false;
	HCURSOR cursor = nullptr;
	bool activateSet = false;
	HWND activate = nullptr;
	uint64_t flush = 0;
	bool stop = false;
};

Batch takeBatch ()
{
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	Batch b;
	b.changed.swap (s.changed);
	b.dirty.swap (s.dirty);
	b.captureSet = s.captureSet;
	b.capture = s.capture;
	b.cursorSet = s.cursorSet;
	b.cursor = s.cursor;
	b.activateSet = s.activateSet;
	b.activate = s.activate;
	b.flush = s.flushAsked;
	b.stop = s.stop;
	s.captureSet = s.cursorSet = s.activateSet = false;
	s.woken = false;
	return b;
}

bool batchEmpty (const Batch& b)
{
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	return b.flush == s.flushDone && !s.woken;
}

void apply (Connection& c, Batch& b)
{
	if (!b.changed.empty ())
	{
		std::vector<std::pair<HWND, Snapshot>> states;
		std::vector<HWND> order;
		{
			UserLock lock;
			std::sort (b.changed.begin (), b.changed.end ());
			b.changed.erase (std::unique (b.changed.begin (), b.changed.end ()), b.changed.end ());
			for (HWND h : b.changed)
				states.emplace_back (h, snapshotOf (h));
			for (Window* w : topLevelWindows ())
				order.push_back (w->handle);
		}
		std::vector<HWND> wholeAgain;
		for (auto& [h, s] : states)
			sync (c, h, s, wholeAgain);
		restack (c, order);
		for (HWND h : wholeAgain)
			if (auto it = c.windows.find (h); it != c.windows.end ())
				b.dirty[h].add ({0, 0, width (it->second.placed), height (it->second.placed)});
	}
	if (b.activateSet)
		if (auto it = c.windows.find (b.activate); it != c.windows.end ())
			giveFocus (c, it->second);
	if (b.cursorSet)
	{
		c.cursor = b.cursor;
		Cursor xc = cursorFor (c, b.cursor);
		for (auto& entry : c.windows)
			XDefineCursor (c.dpy, entry.second.id, xc);
	}
	if (b.captureSet)
	{
		HWND root = nullptr;
		{
			UserLock lock;
			if (Window* w = lookupWindow (b.capture))
				root = rootOf (w)->handle;
		}
		auto it = c.windows.find (root);
		if (it != c.windows.end () && it->second.viewable)
		{
			XGrabPointer (c.dpy, it->second.id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
			              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
			c.grabbed = root;
		}
		else if (c.grabbed)
		{
			XUngrabPointer (c.dpy, CurrentTime);
			c.grabbed = nullptr;
		}
	}
	present (c, b.dirty);
}

// ---- Events from the server (display thread) ------------------------------------------------

void onConfigure (Connection& c, XWin& xw, const XConfigureEvent& e)
{
	if (e.window != xw.id)
		return;
	int x = e.x, y = e.y;
	::Window child;
	if (!xw.overrideRedirect)
		XTranslateCoordinates (c.dpy, xw.id, c.root, 0, 0, &x, &y, &child);
	RECT now {x, y, x + e.width, y + e.height};
	for (auto it = xw.requested.begin (); it != xw.requested.end (); ++it)
		if (sameRect (*it, now))
		{
			// The answer to a request of ours.
			xw.requested.erase (xw.requested.begin (), it + 1);
			return;
		}
	if (sameRect (now, xw.placed))
		return;
	xw.placed = now;
	bool decorated = xw.decorated;
	postWork (xw.handle, [handle = xw.handle, now, decorated] {
		RECT target;
		{
			UserLock lock;
			Window* w = lookupWindow (handle);
			if (!w || (w->style & WS_MINIMIZE))
				return;
			const RECT& r = w->rect;
			const RECT& cl = w->client;
			target = decorated ? RECT {now.left - (cl.left - r.left), now.top - (cl.top - r.top),
			                           now.right + (r.right - cl.right), now.bottom + (r.bottom - cl.bottom)}
			                   : now;
			if (sameRect (target, r))
				return;
		}
		SetWindowPos (handle, nullptr, target.left, target.top, width (target), height (target),
		              SWP_NOZORDER | SWP_NOACTIVATE);
	});
}

bool iconicByManager (Connection& c, XWin& xw)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	bool iconic = false;
	if (XGetWindowProperty (c.dpy, xw.id, c.wmState, 0, 2, False, c.wmState, &type, &format, &count, &after, &data) ==
	        Success &&
	    data)
	{
		iconic = count >= 1 && reinterpret_cast<long*> (data)[0] == IconicState;
		XFree (data);
	}
	return iconic;
}

void onFocusIn (Connection& c, XWin& xw)
{
	if (xw.ic)
		XSetICFocus (xw.ic);
	c.focusLeft = nullptr;  // the focus stays with one of ours
	if (c.focusAsked == xw.id)
	{
		c.focusAsked = 0;  // the focus we gave
		return;
	}
	postWork (xw.handle, [handle = xw.handle] {
		HWND target = handle;
		{
			UserLock lock;
			Window* w = lookupWindow (handle);
			if (!w)
				return;
			if (!reallyEnabled (w))
			{
				// A window disabled by a modal one passes the activation to it.
				for (Window* t : topLevelWindows ())
					if (t != w && (t->style & WS_VISIBLE) && reallyEnabled (t))
					{
						bool owned = false;
						for (Window* o = t->owner; o && !owned; o = o->owner)
							owned = o == w;
						if (owned)
						{
							target = t->handle;
							break;
						}
					}
				if (target == handle)
					return;
				if (foregroundWindow () == target)
				{
					activated (target);  // back to the front on the display too
					return;
				}
			}
			else if (foregroundWindow () == target)
				return;
		}
		activateWindow (target, WA_ACTIVE, false);
	});
}

void afterEvents (Connection& c)
{
	if (!c.focusLeft)
		return;
	HWND left = c.focusLeft;
	c.focusLeft = nullptr;
	::Window focus = 0;
	int revert;
	XGetInputFocus (c.dpy, &focus, &revert);
	if (c.byId.count (focus))
		return;
	// Another program has the keyboard now: the keys held here are let go
	// (their releases go there), so that no Alt or Shift stays down for us.
	std::vector<KeyMapping> released;
	for (auto& entry : c.held)
		released.push_back (entry.second);
	c.held.clear ();
	DWORD time = tickNow ();
	postWork (left, [left, released, time] {
		for (const KeyMapping& key : released)
			sendKey (static_cast<WORD> (key.virtualKey), key.scan,
			         KEYEVENTF_KEYUP | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0), time, 0);
		DWORD thread = 0;
		{
			UserLock lock;
			Window* f = lookupWindow (foregroundWindow ());
			if (!f || rootOf (f)->handle != left)
				return;
			thread = f->threadId;
		}
		activateWindow (nullptr, WA_INACTIVE, false, thread);
	});
}

void onKey (Connection& c, XWin& xw, XKeyEvent& e)
{
	bool press = e.type == KeyPress;
	DWORD time = tickNow ();
	std::string text;
	if (press)
	{
		char buffer[64];
		KeySym keysym = 0;
		if (xw.ic)
		{
			Status status = 0;
			int n = Xutf8LookupString (xw.ic, &e, buffer, sizeof (buffer), &keysym, &status);
			if (status == XBufferOverflow)
			{
				std::vector<char> big (static_cast<size_t> (n) + 1);
				n = Xutf8LookupString (xw.ic, &e, big.data (), n + 1, &keysym, &status);
				text.assign (big.data (), static_cast<size_t> (std::max (n, 0)));
			}
			else if (status == XLookupChars || status == XLookupBoth)
				text.assign (buffer, static_cast<size_t> (std::max (n, 0)));
		}
		else
		{
			int n = XLookupString (&e, buffer, sizeof (buffer), &keysym, nullptr);
			for (int i = 0; i < n; i++)
			{
				// Latin-1 to UTF-8.
				unsigned char ch = static_cast<unsigned char> (buffer[i]);
				if (ch < 0x80)
					text += static_cast<char> (ch);
				else
				{
					text += static_cast<char> (0xC0 | (ch >> 6));
					text += static_cast<char> (0x80 | (ch & 0x3F));
				}
			}
		}
	}
	bool printable = !text.empty () && static_cast<unsigned char> (text[0]) >= 0x20 && text[0] != 0x7F;
	std::u16string wide = printable ? utf8ToUtf16 (text) : std::u16string ();
	KeyMapping key;
	if (e.keycode)
		key = mapKey (XLookupKeysym (&e, 0), XLookupKeysym (&e, 1), e.keycode);
	if (!key.virtualKey)
	{
		// Text the input method made without a key of ours: characters only.
		if (wide.empty ())
			return;
		postWork (xw.handle, [wide, time] {
			for (char16_t ch : wide)
			{
				sendKey (0, ch, KEYEVENTF_UNICODE, time, 0);
				sendKey (0, ch, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, time, 0);
			}
		});
		return;
	}
	if (press)
		c.held[e.keycode] = key;
	else
		c.held.erase (e.keycode);
	ULONG_PTR extra = wide.empty () ? 0 : (keyTextTag | rememberKeyText (wide));
	DWORD flags = (press ? 0 : KEYEVENTF_KEYUP) | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
	postWork (xw.handle, [key, flags, time, extra] {
		sendKey (static_cast<WORD> (key.virtualKey), key.scan, flags, time, extra);
	});
}

void onButton (XWin& xw, const XButtonEvent& e)
{
	bool press = e.type == ButtonPress;
	DWORD flags = 0, data = 0;
	switch (e.button)
	{
	case Button1: flags = press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
	case Button2: flags = press ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
	case Button3: flags = press ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
	case Button4:
	case Button5:
		// One notch of the wheel a press; the release says nothing more.
		if (!press)
			return;
		flags = MOUSEEVENTF_WHEEL;
		data = static_cast<DWORD> (e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
		break;
	case 6:
	case 7:
		if (!press)
			return;
		flags = MOUSEEVENTF_HWHEEL;
		data = static_cast<DWORD> (e.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA);
		break;
	case 8:
	case 9:
		flags = press ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
		data = e.button == 8 ? XBUTTON1 : XBUTTON2;
		break;
	default: return;
	}
	int x = e.x_root, y = e.y_root;
	DWORD time = tickNow ();
	postWork (xw.handle, [x, y, flags, data, time] { sendMouse (x, y, flags, data, time); });
}

void onEvent (Connection& c, XEvent& e)
{
	if (e.type == MappingNotify)
	{
		XRefreshKeyboardMapping (&e.xmapping);  // the keyboard was laid out anew
		return;
	}
	auto found = c.byId.find (e.xany.window);
	if (found == c.byId.end ())
		return;
	auto it = c.windows.find (found->second);
	if (it == c.windows.end ())
		return;
	XWin& xw = it->second;
	switch (e.type)
	{
	case Expose:
	{
		RECT r {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
		{
			Shared& s = shared ();
			std::lock_guard<std::mutex> guard (s.lock);
			s.dirty[xw.handle].add (r);
			s.woken = true;  // the loop looks again before it waits
		}
		bool decorated = xw.decorated;
		postWork (xw.handle, [handle = xw.handle, r, decorated] {
			RECT client = r;
			{
				UserLock lock;
				Window* w = lookupWindow (handle);
				if (!w)
					return;
				if (!decorated)
					client = offsetRect (r, w->rect.left - w->client.left, w->rect.top - w->client.top);
			}
			InvalidateRect (handle, &client, FALSE);
		});
		break;
	}
	case ConfigureNotify: onConfigure (c, xw, e.xconfigure); break;
	case MapNotify:
		xw.viewable = true;
		if (xw.iconic)
		{
			// The window manager gave it back.
			xw.iconic = false;
			postWork (xw.handle, [handle = xw.handle] {
				if (IsIconic (handle))
					SendMessageW (handle, WM_SYSCOMMAND, SC_RESTORE, 0);
			});
		}
		if (c.focusWhenShown == xw.handle)
			giveFocus (c, xw);
		break;
	case UnmapNotify:
		xw.viewable = false;
		if (xw.mapped && !xw.iconic && !xw.overrideRedirect && iconicByManager (c, xw))
		{
			xw.iconic = true;
			postWork (xw.handle, [handle = xw.handle] {
				if (!IsIconic (handle))
					SendMessageW (handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
			});
		}
		break;
	case FocusIn:
		if (e.xfocus.detail == NotifyPointer || e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab)
			break;
		onFocusIn (c, xw);
		break;
	case FocusOut:
		if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior || e.xfocus.mode == NotifyGrab ||
		    e.xfocus.mode == NotifyUngrab)
			break;
		if (xw.ic)
			XUnsetICFocus (xw.ic);
		c.focusLeft = xw.handle;
		break;
	case ClientMessage:
		if (e.xclient.message_type == c.wmProtocols && static_cast<Atom> (e.xclient.data.l[0]) == c.wmDelete)
			postWork (xw.handle, [handle = xw.handle] {
				// The close box: what a click on the caption's close button sends.
				if (IsWindowEnabled (handle))
					SendMessageW (handle, WM_SYSCOMMAND, SC_CLOSE, 0);
			});
		else if (e.xclient.message_type == c.wmProtocols && static_cast<Atom> (e.xclient.data.l[0]) == c.netWmPing)
		{
			XEvent reply = e;
			reply.xclient.window = c.root;
			XSendEvent (c.dpy, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
		}
		break;
	case MotionNotify:
		// Only the last of the moves that wait one behind the other counts.
		while (XPending (c.dpy))
		{
			XEvent next;
			XPeekEvent (c.dpy, &next);
			if (next.type != MotionNotify || next.xany.window != e.xany.window)
				break;
			XNextEvent (c.dpy, &e);
		}
		[[fallthrough]];
	case EnterNotify:
	{
		int x = e.type == MotionNotify ? e.xmotion.x_root : e.xcrossing.x_root;
		int y = e.type == MotionNotify ? e.xmotion.y_root : e.xcrossing.y_root;
		postWork (xw.handle, [x, y] { pointerTo (x, y); });
		break;
	}
	case ButtonPress:
	case ButtonRelease: onButton (xw, e.xbutton); break;
	case KeyPress:
	case KeyRelease: onKey (c, xw, e.xkey); break;
	default: break;
	}
}

void handleEvents (Connection& c)
{
	while (!connectionLost && XPending (c.dpy))
	{
		XEvent e;
		XNextEvent (c.dpy, &e);
		if (XFilterEvent (&e, None))
			continue;  // the input method's
		onEvent (c, e);
	}
	afterEvents (c);
}

void loop (Connection& c)
{
	int xfd = ConnectionNumber (c.dpy);
	for (;;)
	{
		handleEvents (c);
		Batch b = takeBatch ();
		if (b.stop || connectionLost)
			break;
		apply (c, b);
		if (b.flush)
		{
			// Everything the server sent before now is handed on.
			XSync (c.dpy, False);
			handleEvents (c);
			Shared& s = shared ();
			std::lock_guard<std::mutex> guard (s.lock);
			s.flushDone = std::max (s.flushDone, b.flush);
			s.flushed.notify_all ();
		}
		XFlush (c.dpy);
		if (XPending (c.dpy) || !batchEmpty (b))
			continue;
		pollfd fds[2] = {{xfd, POLLIN, 0}, {c.wakeRead, POLLIN, 0}};
		poll (fds, 2, -1);
		if (fds[1].revents & POLLIN)
		{
			char drain[64];
			ssize_t ignored = read (c.wakeRead, drain, sizeof (drain));
			(void) ignored;
		}
	}
	if (connectionLost)
		presenting = false;  // the windows go on without a display
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.flushDone = s.flushAsked;
	s.flushed.notify_all ();
}

// ---- Starting and stopping -------------------------------------------------------------------

std::string programName ()
{
	char name[64] = {0};
	if (FILE* f = fopen ("/proc/self/comm", "r"))
	{
		if (fgets (name, sizeof (name), f))
			name[strcspn (name, "\n")] = 0;
		fclose (f);
	}
	return name[0] ? name : "winposix";
}

void stopLocked ()
{
	if (!connection)
		return;
	presenting = false;
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.stop = true;
		s.woken = false;
		wakeLocked (s);
	}
	connection->thread.join ();
	Connection& c = *connection;
	if (!connectionLost)
	{
		for (auto& entry : c.windows)
			destroyX (c, entry.second);
		for (auto& entry : c.fontCursors)
			XFreeCursor (c.dpy, entry.second);
		for (auto& entry : c.planeCursors)
			XFreeCursor (c.dpy, entry.second);
		if (c.im)
			XCloseIM (c.im);
		XFreeGC (c.dpy, c.gc);
	}
	XCloseDisplay (c.dpy);
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		close (s.wakeWrite);
		s.wakeWrite = -1;
		s.changed.clear ();
		s.dirty.clear ();
		s.work.clear ();
		s.ids.clear ();
		s.stop = false;
		s.woken = false;
		s.captureSet = s.cursorSet = s.activateSet = s.cursorKnown = false;
	}
	close (c.wakeRead);
	delete connection;
	connection = nullptr;
	testing::setMonitors ({});
}

bool startLocked (const char* name, bool sharedMemory)
{
	stopLocked ();
	connectionLost = false;
	Display* dpy = XOpenDisplay (name);
	if (!dpy)
		return false;
	int screen = DefaultScreen (dpy);
	Visual* visual = DefaultVisual (dpy, screen);
	int depth = DefaultDepth (dpy, screen);
	if (visual->c_class != TrueColor || (depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 ||
	    visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
	{
		fprintf (stderr, "winposix: the display's colours are not 24-bit true colour; staying headless\n");
		XCloseDisplay (dpy);
		return false;
	}
	XSetErrorHandler (quietErrors);
	XSetIOErrorHandler (ioError);
	XSetIOErrorExitHandler (dpy, lostConnection, nullptr);
	auto* c = new Connection;
	c->dpy = dpy;
	c->screen = screen;
	c->root = RootWindow (dpy, screen);
	c->visual = visual;
	c->depth = depth;
	c->gc = XCreateGC (dpy, c->root, 0, nullptr);
	c->programName = programName ();
	int major, minor;
	Bool pixmaps;
	c->shmOffered = sharedMemory && XShmQueryVersion (dpy, &major, &minor, &pixmaps);
	Bool detectable = False;
	XkbSetDetectableAutoRepeat (dpy, True, &detectable);  // held keys repeat without releases

	auto atom = [dpy] (const char* n) { return XInternAtom (dpy, n, False); };
	c->wmProtocols = atom ("WM_PROTOCOLS");
	c->wmDelete = atom ("WM_DELETE_WINDOW");
	c->wmState = atom ("WM_STATE");
	c->wmChangeState = atom ("WM_CHANGE_STATE");
	c->netWmPing = atom ("_NET_WM_PING");
	c->netWmName = atom ("_NET_WM_NAME");
	c->utf8String = atom ("UTF8_STRING");
	c->netWmPid = atom ("_NET_WM_PID");
	c->netActiveWindow = atom ("_NET_ACTIVE_WINDOW");
	c->netSupportingWmCheck = atom ("_NET_SUPPORTING_WM_CHECK");
	c->netWmWindowType = atom ("_NET_WM_WINDOW_TYPE");
	c->typeNormal = atom ("_NET_WM_WINDOW_TYPE_NORMAL");
	c->typeDialog = atom ("_NET_WM_WINDOW_TYPE_DIALOG");
	c->typePopup = atom ("_NET_WM_WINDOW_TYPE_POPUP_MENU");
	c->typeTooltip = atom ("_NET_WM_WINDOW_TYPE_TOOLTIP");
	c->motifHints = atom ("_MOTIF_WM_HINTS");
	c->netWorkarea = atom ("_NET_WORKAREA");

	// The input method works in a UTF-8 locale; the process keeps its own.
	std::string previous = setlocale (LC_CTYPE, nullptr);
	if (!setlocale (LC_CTYPE, "") || !strstr (setlocale (LC_CTYPE, nullptr), "UTF-8"))
		setlocale (LC_CTYPE, "C.UTF-8");
	if (XSupportsLocale ())
	{
		XSetLocaleModifiers ("");
		c->im = XOpenIM (dpy, nullptr, nullptr, nullptr);
		if (!c->im)
		{
			XSetLocaleModifiers ("@im=none");
			c->im = XOpenIM (dpy, nullptr, nullptr, nullptr);
		}
	}
	setlocale (LC_CTYPE, previous.c_str ());

	// The screen is the monitor; the work area what the window manager leaves.
	RECT full {0, 0, DisplayWidth (dpy, screen), DisplayHeight (dpy, screen)};
	RECT work = full;
	{
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = nullptr;
		if (XGetWindowProperty (dpy, c->root, c->netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
		                        &data) == Success &&
		    data)
		{
			if (count >= 4 && format == 32)
			{
				long* v = reinterpret_cast<long*> (data);
				RECT area {static_cast<LONG> (v[0]), static_cast<LONG> (v[1]), static_cast<LONG> (v[0] + v[2]),
				           static_cast<LONG> (v[1] + v[3])};
				RECT in = rectIntersection (area, full);
				if (!rectEmpty (in))
					work = in;
			}
			XFree (data);
		}
	}
	testing::setMonitors ({{full, work, true}});

	int fds[2];
	if (pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
	{
		XCloseDisplay (dpy);
		delete c;
		return false;
	}
	c->wakeRead = fds[0];
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.wakeWrite = fds[1];
		s.woken = false;
	}
	connection = c;
	presenting = true;
	// The windows there are already.
	{
		UserLock lock;
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		for (Window* w : winposix::topLevelWindows ())
			s.changed.push_back (w->handle);
		wakeLocked (s);
	}
	c->thread = std::thread ([c] { loop (*c); });
	return true;
}

} // namespace

// ---- The hooks -----------------------------------------------------------------------------

bool active () { return presenting.load (std::memory_order_relaxed); }

void windowChanged (const Window& w)
{
	if (!active () || w.parent != &desktop ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.changed.push_back (w.handle);
	wakeLocked (s);
}

void windowRemoved (const Window& w)
{
	if (!active () || w.parent != &desktop ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.changed.push_back (w.handle);
	s.dirty.erase (w.handle);
	wakeLocked (s);
}

void pixelsChanged (const Window& w, const RECT& area)
{
	if (!active () || rectEmpty (area))
		return;
	const Window* root = rootOf (const_cast<Window*> (&w));
	if (!root || root->parent != &desktop () || !reallyVisible (&w))
		return;
	RECT onScreen = screenWindowRect (&w);
	RECT xr = xRectOf (*root);
	RECT r = offsetRect (area, onScreen.left - xr.left, onScreen.top - xr.top);
	r = rectIntersection (r, {0, 0, width (xr), height (xr)});
	if (rectEmpty (r))
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	Region& dirty = s.dirty[root->handle];
	dirty.add (r);
	if (dirty.rects ().size () > 32)
	{
		// Many small areas: one that holds them all costs less to put.
		RECT bounds = dirty.bounds ();
		dirty.clear ();
		dirty.add (bounds);
	}
	wakeLocked (s);
}

void captureChanged (HWND capture)
{
	if (!active ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.captureSet = true;
	s.capture = capture;
	wakeLocked (s);
}

void cursorChanged (HCURSOR cursor)
{
	if (!active ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	if (s.cursorKnown && s.cursor == cursor)
		return;  // set again on every move of the pointer
	s.cursorKnown = true;
	s.cursorSet = true;
	s.cursor = cursor;
	wakeLocked (s);
}

void activated (HWND window)
{
	if (!active ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.activateSet = true;
	s.activate = window;
	wakeLocked (s);
}

bool hasWork (DWORD threadId)
{
	if (!active ())
		return false;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	auto it = s.work.find (threadId);
	return it != s.work.end () && !it->second.empty ();
}

void runWork (DWORD threadId)
{
	for (;;)
	{
		std::function<void ()> job;
		{
			Shared& s = shared ();
			std::lock_guard<std::mutex> guard (s.lock);
			auto it = s.work.find (threadId);
			if (it == s.work.end () || it->second.empty ())
				return;
			job = std::move (it->second.front ());
			it->second.pop_front ();
		}
		job ();
	}
}

DWORD keyTextId (ULONG_PTR extraInfo)
{
	if ((extraInfo & ~static_cast<ULONG_PTR> (0xFFFFFFFF)) != keyTextTag)
		return 0;
	return static_cast<DWORD> (extraInfo & 0xFFFFFFFF);
}

bool takeKeyText (DWORD id, std::u16string& text)
{
	if (!id)
		return false;
	KeyTexts& k = keyTexts ();
	std::lock_guard<std::mutex> guard (k.lock);
	auto it = k.texts.find (id);
	if (it == k.texts.end ())
		return false;
	text = std::move (it->second);
	k.texts.erase (it);
	return true;
}

} // namespace winposix::display

// ---- The program's and the tests' controls ---------------------------------------------------

namespace winposix {

bool showWindowsOnDisplayFromEnvironment ()
{
	const char* name = getenv ("DISPLAY");
	const char* headless = getenv ("WINPOSIX_HEADLESS");
	if (!name || !*name || (headless && *headless))
		return false;
	std::lock_guard<std::mutex> guard (display::startLock);
	return display::startLocked (name, true);
}

} // namespace winposix

namespace winposix::testing {

bool useDisplay (const char* name, bool sharedMemory)
{
	std::lock_guard<std::mutex> guard (display::startLock);
	if (!name)
	{
		display::stopLocked ();
		return true;
	}
	return display::startLocked (name, sharedMemory);
}

bool flushDisplay ()
{
	using namespace display;
	if (!active ())
		return false;
	Shared& s = shared ();
	std::unique_lock<std::mutex> guard (s.lock);
	uint64_t ticket = ++s.flushAsked;
	wakeLocked (s);
	return s.flushed.wait_for (guard, std::chrono::seconds (10), [&] { return s.flushDone >= ticket; });
}

unsigned long displayWindowOf (HWND window)
{
	using namespace display;
	flushDisplay ();
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	auto it = s.ids.find (window);
	return it == s.ids.end () ? 0 : it->second;
}

} // namespace winposix::testing
