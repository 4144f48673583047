// The windows on an X display. One thread of the display owns the connection:
// it follows each visible top-level window with an X window of the same place,
// size and title, copies the pixels painted into the window's surface to it,
// and hands what the server reports (input, moves, closing, focus, exposure;
// x11events.cpp) to the thread of the window, which turns it into messages
// while it waits for messages (display::runWork). The rest of the window
// system does not know whether a display is in use.
//
// A window with a caption is managed by the window manager, which draws the
// caption and frame: its X window is the client area. Other pop-up windows
// (tooltips, drop-downs) are X windows of the whole window rectangle that the
// window manager leaves alone.

#include "menu_shown.h"
#include "paint_dc.h"
#include "utf.h"
#include "x11display.h"

#include "winposix/testing.h"
#include "winposix/xdisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace winposix::display::x11 {

// Keeps X windows in step with the window system's top-level windows and puts their pixels on the
// screen. The hooks at the end record requests in Shared and wake the display thread. There loop
// takes them as a Batch and apply carries them out: windows first, then focus, cursor and capture,
// and pixels last. The window system's lock is held to copy state or compose pixels and comes
// before Shared::lock where both are needed. Starting and stopping run under startLock, and the
// flag here tells the hooks whether a display is in use.
std::atomic<bool> presenting {false};

// Never destroyed, so a hook called while the process ends still finds its lock.
Shared& shared ()
{
	static auto* s = new Shared;
	return *s;
}

// Under shared ().lock.
void wakeLocked (Shared& s)
{
	// One byte in the pipe is enough until takeBatch clears woken. Without a display there is no
	// pipe and nothing to wake.
	if (s.woken || s.wakeWrite < 0)
		return;
	s.woken = true;
	char c = 1;
	// The pipe doesn't block. A write that fails because it is full loses nothing, as the bytes in
	// it wake the thread anyway.
	ssize_t ignored = write (s.wakeWrite, &c, 1);
	(void) ignored;
}

RECT xRectOf (const Window& w)
{
	if (!decoratedStyle (w.style))
		return w.rect;
	// The window manager draws the caption and the frame; the menu bar is ours.
	RECT r = w.client;
	RECT bar = menuBarRect (w);
	// The bar's rectangle counts from the window's corner. With the window's top at 100, the bar
	// at 25 and the client area at 145, the X window starts at 125.
	if (!rectEmpty (bar))
		r.top = std::min (r.top, w.rect.top + bar.top);
	return r;
}

// ---- Composing a top-level window's pixels --------------------------------------------------

// Under the lock. The window's shown frame at `at` (its window rectangle's
// corner in the target), then its visible children over it, inside clip.
void compose (const Window& w, POINT at, const RECT& clip, uint32_t* out, int outWidth)
{
	if (w.surface)
	{
		const Surface& s = *w.surface;
		// Clipping once up front lets whole rows be copied. y - at.y and area.left - at.x lead
		// back to the surface's own pixels.
		RECT area = rectIntersection (clip, {at.x, at.y, at.x + s.width, at.y + s.height});
		if (!rectEmpty (area))
			for (LONG y = area.top; y < area.bottom; y++)
				memcpy (out + static_cast<ptrdiff_t> (y) * outWidth + area.left,
				        s.shown.data () + static_cast<ptrdiff_t> (y - at.y) * s.width + (area.left - at.x),
				        static_cast<size_t> (width (area)) * 4);
	}
	if (w.style & WS_MINIMIZE)
		return;
	POINT clientAt {at.x + (w.client.left - w.rect.left), at.y + (w.client.top - w.rect.top)};
	RECT childClip = rectIntersection (clip, {clientAt.x, clientAt.y, clientAt.x + width (w.client),
	                                          clientAt.y + height (w.client)});
	// Nothing of the children can show, so the walk down the tree ends here.
	if (rectEmpty (childClip))
		return;
	// From the last child to the first, so that the first in the list is painted over its
	// siblings.
	for (auto it = w.children.rbegin (); it != w.children.rend (); ++it)
		if ((*it)->style & WS_VISIBLE)
			compose (**it, {clientAt.x + (*it)->rect.left, clientAt.y + (*it)->rect.top}, childClip, out, outWidth);
}

Connection* connection = nullptr;  // while presenting; owned by the thread that starts and stops it
// Held around startLocked and stopLocked, so that two threads can't start or stop the display at
// once.
std::mutex startLock;

// Xlib calls the error handler on the thread whose request failed: each
// thread sees its own errors (a test's own connection fails meanwhile too).
thread_local int lastXError = 0;

// Takes the place of Xlib's own handler, which would end the process at the first failed request.
int quietErrors (Display*, XErrorEvent* event)
{
	// Requests may race with the window manager (a window gone, not viewable yet).
	lastXError = event->error_code;
	return 0;
}
std::atomic<bool> connectionLost {false};

// Xlib calls this in place of exiting once the connection has broken; loop sees the flag and ends.
void lostConnection (Display*, void*) { connectionLost = true; }

// Returns quietly, after which Xlib goes on to the exit handler set in startLocked.
int ioError (Display*) { return 0; }

// ---- Talking to the server (display thread) ------------------------------------------------

bool windowManagerRunning (Connection& c)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	bool running = false;
	// A window manager that follows the EWMH names its check window on the root. This asks the
	// server each time, so one that starts or ends later is noticed.
	if (XGetWindowProperty (c.dpy, c.root, c.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count,
	                        &after, &data) == Success &&
	    data)
	{
		running = count == 1;
		XFree (data);
	}
	return running;
}

// Sets the title twice: in UTF-8 for window managers that know _NET_WM_NAME, and in Latin-1 as the
// older WM_NAME.
void setTitle (Connection& c, XWin& xw, const std::u16string& title)
{
	std::string utf8 = utf16ToUtf8 (title);
	XChangeProperty (c.dpy, xw.id, c.netWmName, c.utf8String, 8, PropModeReplace,
	                 reinterpret_cast<const unsigned char*> (utf8.data ()), static_cast<int> (utf8.size ()));
	std::string latin;
	// A unit above 0xFF has no place in Latin-1: the euro sign becomes a question mark, and a
	// surrogate pair two of them.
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
	// Equal smallest and largest sizes keep the user from resizing. They are set anew with each
	// size the program chooses, or they would hold the window to the old one.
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
		// The server lets go of the segment first, and the XSync makes sure it has done so before
		// the memory is unmapped here.
		XShmDetach (c.dpy, &xw.shm);
		XSync (c.dpy, False);
		shmdt (xw.shm.shmaddr);
	}
	xw.image->data = nullptr;  // not Xlib's to free
	XDestroyImage (xw.image);
	xw.image = nullptr;
	xw.shared = false;
	// Cleared after the image is gone, since without shared memory the image's data points into
	// this buffer.
	xw.buffer.clear ();
}

// An image of the given size to compose into; false when none can be made.
bool ensureImage (Connection& c, XWin& xw, int w, int h)
{
	// The image is kept while the size stays the same, so a repaint pays for no new memory and
	// finds the earlier pixels still in it.
	if (xw.image && xw.image->width == w && xw.image->height == h)
		return true;
	releaseImage (c, xw);
	if (w <= 0 || h <= 0)
		return false;
	if (c.shmOffered)
	{
		xw.image = XShmCreateImage (c.dpy, c.visual, static_cast<unsigned> (c.depth), ZPixmap, nullptr, &xw.shm,
		                            static_cast<unsigned> (w), static_cast<unsigned> (h));
		// compose writes 32-bit pixels in rows without padding, so another layout can't be used.
		if (xw.image && xw.image->bits_per_pixel == 32 && xw.image->bytes_per_line == w * 4)
		{
			xw.shm.shmid = shmget (IPC_PRIVATE, static_cast<size_t> (xw.image->bytes_per_line) * h, IPC_CREAT | 0600);
			if (xw.shm.shmid >= 0)
			{
				xw.shm.shmaddr = static_cast<char*> (shmat (xw.shm.shmid, nullptr, 0));
				if (xw.shm.shmaddr != reinterpret_cast<char*> (-1))
				{
					// The server just reads the segment; this side maps it for writing all the
					// same.
					xw.shm.readOnly = True;
					// A refused attach is reported later, through quietErrors on this thread.
					// Clearing the error, attaching and syncing in this order makes lastXError
					// tell about this request.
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
		// The image made for shared memory is dropped, with its data cleared so that Xlib doesn't
		// free it, and an ordinary one is made below.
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

// Takes the X window out of the records that name it, but leaves its entry in c.windows: sync
// erases that itself, and stopLocked is walking the map at the time.
void destroyX (Connection& c, XWin& xw)
{
	releaseImage (c, xw);
	if (xw.ic)
		XDestroyIC (xw.ic);
	// From here on, events still under way for this X window are ignored by onEvent.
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
	if (c.grabWhenShown == xw.handle)
		c.grabWhenShown = nullptr;
}

// A cursor made from two bit planes (rows of whole 16-bit words, the
// leftmost pixel in the highest bit): transparent where the AND plane is set
// and the XOR plane clear, white where XOR alone is set, black elsewhere.
Cursor planeCursor (Connection& c, const testing::CursorShape& s)
{
	int w = s.width, h = s.height;
	// The two row sizes differ: 20 pixels take 4 bytes in whole 16-bit words, but 3 in an X
	// bitmap.
	size_t stride = static_cast<size_t> ((w + 15) / 16) * 2;
	// Planes too short for the size give None instead of a read past their end, and cursorFor
	// falls back to the arrow.
	if (w <= 0 || h <= 0 || s.andPlane.size () < stride * h || s.xorPlane.size () < stride * h)
		return None;
	size_t xStride = static_cast<size_t> ((w + 7) / 8);
	std::vector<char> source (xStride * h, 0), mask (xStride * h, 0);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
		{
			size_t at = static_cast<size_t> (y) * stride + static_cast<size_t> (x / 8);
			// The bit order turns round: the leftmost pixel is bit 7 in the planes and bit 0 in an
			// X bitmap.
			int bit = 7 - (x % 8);
			bool a = (s.andPlane[at] >> bit) & 1, o = (s.xorPlane[at] >> bit) & 1;
			size_t xAt = static_cast<size_t> (y) * xStride + static_cast<size_t> (x / 8);
			// The mask marks opaque pixels and the source the white ones. A pixel with both planes
			// set, which inverts the screen on Windows, gets mask without source and is black.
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
	// The server refuses a hotspot outside the cursor, so it is held within 0 and the last pixel.
	Cursor made = XCreatePixmapCursor (c.dpy, sp, mp, &white, &black, static_cast<unsigned> (std::clamp<LONG> (s.hotspot.x, 0, w - 1)),
	                                   static_cast<unsigned> (std::clamp<LONG> (s.hotspot.y, 0, h - 1)));
	XFreePixmap (c.dpy, sp);
	XFreePixmap (c.dpy, mp);
	return made;
}

} // namespace winposix::display::x11

namespace winposix {
// An icon's or cursor's pixels as 0xAARRGGBB (cursor.cpp).
bool iconPixels (HICON icon, int& width, int& height, std::vector<uint32_t>& argb);
} // namespace winposix

namespace winposix::display::x11 {

// A cursor of colours with alpha, through the server's RENDER extension.
Cursor colourCursor (Connection& c, HCURSOR handle, POINT hotspot)
{
	// Gives None where the server has no RENDER or the pixels can't be had, and cursorFor then
	// shows the arrow.
	int w = 0, h = 0;
	std::vector<uint32_t> argb;
	if (!c.renderOffered || !iconPixels (handle, w, h, argb) || w <= 0 || h <= 0 ||
	    argb.size () < static_cast<size_t> (w) * h)
		return None;
	XRenderPictFormat* format = XRenderFindStandardFormat (c.dpy, PictStandardARGB32);
	if (!format)
		return None;
	for (uint32_t& p : argb)
	{
		// RENDER takes the colours multiplied by their alpha.
		uint32_t a = p >> 24;
		// Example: 0x80FF0000, half transparent red, has alpha 128, so red becomes 255 * 128 / 255
		// = 128 and the pixel 0x80800000.
		auto scaled = [a] (uint32_t v) { return (v & 0xFF) * a / 255; };
		p = (a << 24) | (scaled (p >> 16) << 16) | (scaled (p >> 8) << 8) | scaled (p);
	}
	XImage* image = XCreateImage (c.dpy, c.visual, 32, ZPixmap, 0, reinterpret_cast<char*> (argb.data ()),
	                              static_cast<unsigned> (w), static_cast<unsigned> (h), 32, w * 4);
	if (!image)
		return None;
	image->byte_order = LSBFirst;
	Pixmap pixmap = XCreatePixmap (c.dpy, c.root, static_cast<unsigned> (w), static_cast<unsigned> (h), 32);
	GC gc = XCreateGC (c.dpy, pixmap, 0, nullptr);
	XPutImage (c.dpy, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned> (w), static_cast<unsigned> (h));
	Picture picture = XRenderCreatePicture (c.dpy, pixmap, format, 0, nullptr);
	Cursor made = XRenderCreateCursor (c.dpy, picture, static_cast<unsigned> (std::clamp<LONG> (hotspot.x, 0, w - 1)),
	                                   static_cast<unsigned> (std::clamp<LONG> (hotspot.y, 0, h - 1)));
	XRenderFreePicture (c.dpy, picture);
	XFreeGC (c.dpy, gc);
	XFreePixmap (c.dpy, pixmap);
	image->data = nullptr;  // ours
	XDestroyImage (image);
	return made;
}

// Picks the X cursor for a handle and keeps what it makes, so a cursor that returns is not built
// again. Hidden comes first, then the program's own shapes, then the server's cursor font.
Cursor cursorFor (Connection& c, HCURSOR handle)
{
	if (c.cursorHidden)
	{
		if (!c.blankCursor)
		{
			char nothing = 0;
			// One pixel with a clear mask: nothing of it is drawn.
			Pixmap empty = XCreateBitmapFromData (c.dpy, c.root, &nothing, 1, 1);
			XColor black {};
			c.blankCursor = XCreatePixmapCursor (c.dpy, empty, empty, &black, &black, 0, 0);
			XFreePixmap (c.dpy, empty);
		}
		return c.blankCursor;
	}
	unsigned int shape = XC_left_ptr;
	testing::CursorShape s;
	bool known = handle && testing::cursorShape (handle, s);
	if (known && !s.standard)
	{
		auto it = c.madeCursors.find (handle);
		if (it != c.madeCursors.end ())
			return it->second;
		// A cursor without an AND plane is one of colours. If neither way gives a cursor, nothing
		// is stored and the arrow below is used.
		if (Cursor made = s.andPlane.empty () ? colourCursor (c, handle, s.hotspot) : planeCursor (c, s))
			return c.madeCursors[handle] = made;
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

// Makes the X window without mapping it; sync does that later, when title and owner are set.
XWin& createX (Connection& c, HWND handle, DWORD style, DWORD exStyle, const RECT& r)
{
	XWin& xw = c.windows[handle];
	xw = XWin {};
	xw.handle = handle;
	xw.decorated = decoratedStyle (style);
	// Without a caption, a pop-up or tool window bypasses the window manager. This can't be
	// changed by a later sync, which makes the window again when its caption style changes.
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
	// X allows no side of 0, so an empty window gets 1 by 1 pixel; sync doesn't map it while its
	// rectangle is empty.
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
		// With these the window manager sends a message for the close box and for its pings;
		// without the first, it may cut the connection to close the window.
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
		// A long even where it has 64 bits, since Xlib reads data of format 32 as an array of
		// long.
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
	xw.eventMask = mask;
	return xw;
}

void ensureInputContext (Connection& c, XWin& xw)
{
	if (xw.icTried || !c.im || xw.overrideRedirect)
		return;
	// Set before the attempt, so a failed one isn't repeated with every key.
	xw.icTried = true;
	xw.ic = XCreateIC (c.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xw.id, XNFocusWindow,
	                   xw.id, nullptr);
	long imMask = 0;
	// XGetICValues returns null when it succeeds. XSelectInput replaces the whole mask, so our own
	// events must be asked for again along with the input method's.
	if (xw.ic && !XGetICValues (xw.ic, XNFilterEvents, &imMask, nullptr))
		XSelectInput (c.dpy, xw.id, xw.eventMask | imMask);
}

// What sync needs to know of a window, copied under the window system's lock so that the requests
// to the server are made without it. A window that no longer exists leaves the defaults.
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
	// Owners may be child windows, but X windows stand for top-level ones, so the owner's root is
	// taken.
	s.owner = w->owner ? rootOf (w->owner)->handle : nullptr;
	return s;
}

// Brings one X window to the state in the snapshot: gone, made again, moved, titled, tied to its
// owner, then shown or hidden. Windows whose pixels must be put again in full are added to
// wholeAgain.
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
		// No X window is made before the window first shows, so hidden helper windows cost the
		// server nothing.
		if (!s.visible || s.minimized)
			return;
		it = c.windows.find (createX (c, handle, s.style, s.exStyle, r).handle);
	}
	XWin& xw = it->second;
	// A minimized window keeps its last place on the X side, and an empty rectangle can't be asked
	// for.
	if (!s.minimized && !rectEmpty (r) && !sameRect (r, xw.placed))
	{
		bool sized = width (r) != width (xw.placed) || height (r) != height (xw.placed);
		XMoveResizeWindow (c.dpy, xw.id, r.left, r.top, static_cast<unsigned> (width (r)), static_cast<unsigned> (height (r)));
		if (!xw.overrideRedirect)
			setSizeHints (c, xw, r);
		xw.placed = r;
		// onConfigure compares the answers with these. The limit keeps requests that get no answer
		// of their own from piling up.
		xw.requested.push_back (r);
		if (xw.requested.size () > 32)
			xw.requested.pop_front ();
		// A new size means a new, blank image, so the painted areas alone would not fill it.
		if (sized)
			wholeAgain.push_back (handle);
	}
	// The second test gives a window without a text its title properties as well, since an empty
	// title equals the one a new XWin starts with.
	if (s.text != xw.title || xw.title.empty ())
		setTitle (c, xw, s.text);
	::Window owner = 0;
	// An owner without an X window, because it was not shown yet, counts as no owner.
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
	// Also maps a window that was iconic, which is how the window manager is asked to restore it.
	// Its contents may be lost, so everything is put again.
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
			// Set before the request, so that the UnmapNotify it causes isn't taken for the user's
			// doing.
			xw.iconic = true;
			XIconifyWindow (c.dpy, xw.id, c.screen);
		}
		else
		{
			// Without a window manager nobody would keep an icon, so the window is just taken off
			// the screen.
			xw.mapped = false;
			XUnmapWindow (c.dpy, xw.id);
		}
	}
	else if (!s.visible && xw.mapped)
	{
		xw.mapped = false;
		xw.iconic = false;
		// XWithdrawWindow also tells the window manager that the window is gone for good and not
		// iconified; for an override-redirect window there is nobody to tell.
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
	// Most batches leave the order alone, and this saves them the question to the server below.
	if (ids == c.stacking)
		return;
	bool frontChanged = ids.empty () || c.stacking.empty () || ids.front () != c.stacking.front ();
	c.stacking = ids;
	if (ids.size () < 2 && !frontChanged)
		return;
	// Both lists run from front to back, as XRestackWindows expects. Under a window manager the
	// order is its own affair, and raising the front window is as far as we go.
	if (!windowManagerRunning (c))
		XRestackWindows (c.dpy, ids.data (), static_cast<int> (ids.size ()));
	else if (frontChanged && !ids.empty ())
		XRaiseWindow (c.dpy, ids.front ());
}

void giveFocus (Connection& c, XWin& xw)
{
	// The server refuses the focus to a window that isn't viewable, so the wish is kept and
	// MapNotify fulfils it.
	if (!xw.viewable)
	{
		c.focusWhenShown = xw.handle;
		return;
	}
	c.focusWhenShown = nullptr;
	// Marks the FocusIn to come as our own doing, so onFocusIn doesn't activate the window a
	// second time.
	c.focusAsked = xw.id;
	// A managed window asks the window manager to activate it, which may also raise it or bring
	// its desktop forward.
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

void grabPointer (Connection& c, XWin& xw)
{
	// Owner events are off, so pointer events over our other windows are reported to this one too,
	// as a capture requires.
	XGrabPointer (c.dpy, xw.id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
	              GrabModeAsync, None, None, CurrentTime);
	c.grabbed = xw.handle;
}

// The image has the size of the X window, so r is the same place in both.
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
		// Areas of a window that isn't shown are dropped; sync asks for the whole window when it
		// maps it.
		if (it == c.windows.end () || !it->second.mapped || it->second.iconic)
			continue;
		XWin& xw = it->second;
		std::vector<RECT> rects;
		{
			// Held while the pixels are composed, so that no window changes or goes meanwhile, and
			// released before anything is sent.
			UserLock lock;
			Window* w = lookupWindow (handle);
			if (!w || w->parent != &desktop ())
				continue;
			RECT xr = xRectOf (*w);
			if (rectEmpty (xr) || !ensureImage (c, xw, width (xr), height (xr)))
				continue;
			RECT all {0, 0, width (xr), height (xr)};
			auto* pixels = reinterpret_cast<uint32_t*> (xw.image->data);
			// Often negative for a window with a caption: with its corner at 100,100 and the X
			// window at 104,125, at is -4,-25 and the frame falls outside.
			POINT at {w->rect.left - xr.left, w->rect.top - xr.top};
			for (const RECT& area : region.rects ())
			{
				// The area may stem from a larger size the window had before, so it is cut to the
				// present image.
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

// One round's requests, taken out of Shared so that apply works without its lock. Requests for
// focus, cursor and capture keep just the latest value.
struct Batch
{
	std::vector<HWND> changed;
	std::map<HWND, Region> dirty;
	bool captureSet = false;
	HWND capture = nullptr;
	bool cursorSet = false;
	bool cursorHidden = false;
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
	// Swapping leaves empty containers behind for the hooks and keeps the lock short.
	b.changed.swap (s.changed);
	b.dirty.swap (s.dirty);
	b.captureSet = s.captureSet;
	b.capture = s.capture;
	b.cursorSet = s.cursorSet;
	b.cursorHidden = s.cursorHidden;
	b.cursor = s.cursor;
	b.activateSet = s.activateSet;
	b.activate = s.activate;
	// Tickets up to this number are answered by this round, since what their callers changed
	// before is in the batch too.
	b.flush = s.flushAsked;
	b.stop = s.stop;
	s.captureSet = s.cursorSet = s.activateSet = false;
	// Requests from here on write a byte to the pipe again.
	s.woken = false;
	return b;
}

// True when no hook has asked for something since takeBatch, so that loop may sleep. It looks at
// Shared again, not at the batch's own lists.
bool batchEmpty (const Batch& b)
{
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	return b.flush == s.flushDone && !s.woken;
}

// The order matters: windows are made and mapped before focus or capture looks them up, and pixels
// go last, into images of the new sizes.
void apply (Connection& c, Batch& b)
{
	if (!b.changed.empty ())
	{
		std::vector<std::pair<HWND, Snapshot>> states;
		std::vector<HWND> order;
		{
			UserLock lock;
			// A window changed ten times in one round is brought up to date once, from its latest
			// state.
			std::sort (b.changed.begin (), b.changed.end ());
			b.changed.erase (std::unique (b.changed.begin (), b.changed.end ()), b.changed.end ());
			for (HWND h : b.changed)
				states.emplace_back (h, snapshotOf (h));
			// Taken under the same lock as the snapshots, so that the order fits the states.
			for (Window* w : topLevelWindows ())
				order.push_back (w->handle);
		}
		std::vector<HWND> wholeAgain;
		for (auto& [h, s] : states)
			sync (c, h, s, wholeAgain);
		restack (c, order);
		// Adds to this round's own dirty areas, so new or resized windows are filled by the
		// present call below.
		for (HWND h : wholeAgain)
			if (auto it = c.windows.find (h); it != c.windows.end ())
				b.dirty[h].add ({0, 0, width (it->second.placed), height (it->second.placed)});
	}
	if (b.activateSet)
		if (auto it = c.windows.find (b.activate); it != c.windows.end ())
			giveFocus (c, it->second);
	if (b.cursorSet)
	{
		// Kept for windows made later: createX gives them this cursor.
		c.cursor = b.cursor;
		c.cursorHidden = b.cursorHidden;
		Cursor xc = cursorFor (c, b.cursor);
		for (auto& entry : c.windows)
			XDefineCursor (c.dpy, entry.second.id, xc);
	}
	if (b.captureSet)
	{
		// The capture may be a child window, but the grab needs an X window, so its root is used.
		// A null or vanished capture finds none and ends the grab.
		HWND root = nullptr;
		{
			UserLock lock;
			if (Window* w = lookupWindow (b.capture))
				root = rootOf (w)->handle;
		}
		auto it = c.windows.find (root);
		c.grabWhenShown = nullptr;
		// A window the window manager leaves alone is shown as soon as it is mapped.
		if (it != c.windows.end () && (it->second.viewable || (it->second.mapped && it->second.overrideRedirect)))
			grabPointer (c, it->second);
		else
		{
			if (c.grabbed)
			{
				XUngrabPointer (c.dpy, CurrentTime);
				c.grabbed = nullptr;
			}
			// A window just shown (a pop-up menu) takes the pointer once the server shows it.
			if (it != c.windows.end () && it->second.mapped)
				c.grabWhenShown = root;
		}
	}
	present (c, b.dirty);
}
// The display thread's round: read events, take the requests, carry them out, then sleep until the
// server or the pipe has something.
void loop (Connection& c)
{
	int xfd = ConnectionNumber (c.dpy);
	for (;;)
	{
		handleEvents (c);
		Batch b = takeBatch ();
		// Tested before apply, as no request may go to a server that is gone.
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
			// Set after the second round of events, so a waiting flushDisplay finds the input the
			// server sent before already handed on.
			s.flushDone = std::max (s.flushDone, b.flush);
			s.flushed.notify_all ();
		}
		// poll doesn't send what Xlib still holds in its buffer, so it goes out here.
		XFlush (c.dpy);
		// Events that Xlib has already read from the socket would not end the poll below, so they
		// are asked for first.
		if (XPending (c.dpy) || !batchEmpty (b))
			continue;
		pollfd fds[2] = {{xfd, POLLIN, 0}, {c.wakeRead, POLLIN, 0}};
		poll (fds, 2, -1);
		if (fds[1].revents & POLLIN)
		{
			char drain[64];
			// Empties the pipe, or the next poll would return at once without a reason.
			ssize_t ignored = read (c.wakeRead, drain, sizeof (drain));
			(void) ignored;
		}
	}
	if (connectionLost)
		presenting = false;  // the windows go on without a display
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	// Releases whoever still waits in flushDisplay; this thread will answer no more tickets.
	s.flushDone = s.flushAsked;
	s.flushed.notify_all ();
}

// ---- Starting and stopping -------------------------------------------------------------------

std::string programName ()
{
	char name[64] = {0};
	if (FILE* f = fopen ("/proc/self/comm", "r"))
	{
		// The kernel ends the name with a newline, which is cut off here.
		if (fgets (name, sizeof (name), f))
			name[strcspn (name, "\n")] = 0;
		fclose (f);
	}
	return name[0] ? name : "winposix";
}

// Under startLock. Ends the display thread, frees what it held on the server and puts Shared back
// as it was, so that a new start finds nothing of the old display. Does nothing when no display is
// in use.
void stopLocked ()
{
	if (!connection)
		return;
	// First of all, so that the hooks stop adding requests while the thread ends.
	presenting = false;
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.stop = true;
		// Cleared so that wakeLocked does write its byte, even if an earlier request had already
		// set it.
		s.woken = false;
		wakeLocked (s);
	}
	// From here on this thread alone uses the connection, so its state may be taken apart without
	// a lock.
	connection->thread.join ();
	Connection& c = *connection;
	// With the server gone its objects are gone too, and requests to free them would have nobody
	// to answer.
	if (!connectionLost)
	{
		for (auto& entry : c.windows)
			destroyX (c, entry.second);
		for (auto& entry : c.fontCursors)
			XFreeCursor (c.dpy, entry.second);
		for (auto& entry : c.madeCursors)
			XFreeCursor (c.dpy, entry.second);
		if (c.blankCursor)
			XFreeCursor (c.dpy, c.blankCursor);
		if (c.im)
			XCloseIM (c.im);
		XFreeGC (c.dpy, c.gc);
	}
	XCloseDisplay (c.dpy);
	{
		Shared& s = shared ();
		std::lock_guard<std::mutex> guard (s.lock);
		// Closed under the lock, so that no wakeLocked writes to a descriptor that has just been
		// closed.
		close (s.wakeWrite);
		s.wakeWrite = -1;
		s.changed.clear ();
		s.dirty.clear ();
		// Jobs the windows' threads haven't run yet are dropped with the display.
		s.work.clear ();
		s.ids.clear ();
		s.stop = false;
		s.woken = false;
		s.captureSet = s.cursorSet = s.activateSet = s.cursorKnown = s.cursorHidden = false;
	}
	close (c.wakeRead);
	delete connection;
	connection = nullptr;
	testing::setMonitors ({});
}

// Under startLock. Opens the display, learns what it offers, takes over its screen as the monitor
// and starts the display thread. On false the windows stay headless.
bool startLocked (const char* name, bool sharedMemory)
{
	// A display already in use is closed first, so there is one connection at most.
	stopLocked ();
	connectionLost = false;
	Display* dpy = XOpenDisplay (name);
	if (!dpy)
		return false;
	int screen = DefaultScreen (dpy);
	Visual* visual = DefaultVisual (dpy, screen);
	int depth = DefaultDepth (dpy, screen);
	// Surfaces are copied without converting their colours, so the screen must hold red, green and
	// blue at the same bits as they do.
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
	// Shared memory is merely offered here; ensureImage finds out whether the server can really
	// attach a segment.
	c->shmOffered = sharedMemory && XShmQueryVersion (dpy, &major, &minor, &pixmaps);
	int renderEvents, renderErrors;
	c->renderOffered = XRenderQueryExtension (dpy, &renderEvents, &renderErrors);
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
	// The user's locale is taken if it is a UTF-8 one, else C.UTF-8 stands in for it.
	if (!setlocale (LC_CTYPE, "") || !strstr (setlocale (LC_CTYPE, nullptr), "UTF-8"))
		setlocale (LC_CTYPE, "C.UTF-8");
	if (XSupportsLocale ())
	{
		XSetLocaleModifiers ("");
		c->im = XOpenIM (dpy, nullptr, nullptr, nullptr);
		if (!c->im)
		{
			// If the user's input method can't be opened, Xlib's built-in one still handles dead
			// keys and compose.
			XSetLocaleModifiers ("@im=none");
			c->im = XOpenIM (dpy, nullptr, nullptr, nullptr);
		}
	}
	// Put back from a copy, since the string setlocale returns may change with the next call.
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
				// The property holds x, y, width and height: 0, 30, 1920, 1050 gives the area 0,30
				// to 1920,1080.
				RECT area {static_cast<LONG> (v[0]), static_cast<LONG> (v[1]), static_cast<LONG> (v[0] + v[2]),
				           static_cast<LONG> (v[1] + v[3])};
				// Cut to the screen, and ignored when nothing is left, so the work area is never
				// empty because of it.
				RECT in = rectIntersection (area, full);
				if (!rectEmpty (in))
					work = in;
			}
			XFree (data);
		}
	}
	testing::setMonitors ({{full, work, true}});

	int fds[2];
	// Not blocking on either side: wakeLocked writes under a lock and must not wait, and a read of
	// an empty pipe returns at once.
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
	// Set before the present windows are listed, so a window made in between is reported by its
	// hook. One reported twice does no harm, as apply removes doubles.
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
	// Started last, when the connection, the pipe and the first requests are in place.
	c->thread = std::thread ([c] { loop (*c); });
	return true;
}
} // namespace winposix::display::x11

namespace winposix::display {

using namespace x11;

// ---- The hooks -----------------------------------------------------------------------------

bool active () { return presenting.load (std::memory_order_relaxed); }

// Records just the handle. The display thread reads the window's state when it gets to it, so
// several changes in a row cost one update.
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
	// A removed window goes the same way as a changed one: snapshotOf no longer finds it, and sync
	// destroys its X window.
	s.changed.push_back (w.handle);
	s.dirty.erase (w.handle);
	wakeLocked (s);
}

// Marks an area, given in w's window coordinates, to be copied to the screen. A child has no X
// window, so the area is moved into that of its top-level window.
void pixelsChanged (const Window& w, const RECT& area)
{
	if (!active () || rectEmpty (area))
		return;
	const Window* root = rootOf (const_cast<Window*> (&w));
	if (!root || root->parent != &desktop () || !reallyVisible (&w))
		return;
	RECT onScreen = screenWindowRect (&w);
	RECT xr = xRectOf (*root);
	// With w at 154,225 on the screen and the X window at 104,125, the area 0,0 to 10,10 becomes
	// 50,100 to 60,110.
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

// A null capture is recorded as well, as it ends the grab.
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
	// cursorKnown lets the first call through even for a null cursor, which would otherwise equal
	// the starting value.
	if (s.cursorKnown && s.cursor == cursor)
		return;  // set again on every move of the pointer
	s.cursorKnown = true;
	s.cursorSet = true;
	s.cursor = cursor;
	wakeLocked (s);
}

void cursorShown (bool shown)
{
	if (!active ())
		return;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	if (s.cursorHidden == !shown)
		return;
	// Shares cursorSet with cursorChanged, since apply works out the cursor from handle and hidden
	// state together.
	s.cursorHidden = !shown;
	s.cursorSet = true;
	wakeLocked (s);
}

// Asks for the focus on the display. Of several calls in one round the last one counts.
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
} // namespace winposix::display

// ---- The program's and the tests' controls ---------------------------------------------------

namespace winposix {

// Needs a DISPLAY that isn't empty, and a WINPOSIX_HEADLESS that is unset or empty; a value of 0
// there also means headless.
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

using namespace display::x11;

// A null name closes the display and returns true even if none was in use.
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

// Waits until the display thread has carried out what was asked before this call. Returns false
// without a display or after ten seconds. The caller must not hold the window system's lock, which
// the display thread needs to get there.
bool flushDisplay ()
{
	using namespace display;
	if (!active ())
		return false;
	Shared& s = shared ();
	std::unique_lock<std::mutex> guard (s.lock);
	// Each caller gets its own number, and one round may answer several of them.
	uint64_t ticket = ++s.flushAsked;
	wakeLocked (s);
	return s.flushed.wait_for (guard, std::chrono::seconds (10), [&] { return s.flushDone >= ticket; });
}

unsigned long displayWindowOf (HWND window)
{
	using namespace display;
	// Flushed first, so a window shown just now has its X window recorded. The result is 0 for a
	// window that has none.
	flushDisplay ();
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	auto it = s.ids.find (window);
	return it == s.ids.end () ? 0 : it->second;
}

} // namespace winposix::testing
