// What the X server reports, on the display thread: input, moves and
// resizes by the window manager, the close box, focus, exposure. Each is
// handed to the thread of its window as a piece of work that thread runs
// while it looks for messages (runWork), where it becomes the input a user
// gives through SendInput or the messages a Win32 window gets.

#include "menu_shown.h"
#include "utf.h"
#include "x11display.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace winposix::display::x11 {

// ---- Key texts -----------------------------------------------------------------------------

constexpr ULONG_PTR keyTextTag = 0x5850ULL << 48;

// Texts of key presses on their way from onKey to whoever translates the key. An INPUT has room
// for one number in its extra info, so the text waits here under an id and takeKeyText fetches it.
struct KeyTexts
{
	std::mutex lock;
	// Ids start at 1, because 0 means a key without a text.
	DWORD next = 1;
	std::map<DWORD, std::u16string> texts;
};

// The table is never destroyed, so threads still running while the process ends can go on using
// it.
KeyTexts& keyTexts ()
{
	static auto* k = new KeyTexts;
	return *k;
}

DWORD rememberKeyText (const std::u16string& text)
{
	KeyTexts& k = keyTexts ();
	std::lock_guard<std::mutex> guard (k.lock);
	// After 0xFFFFFFFF the counter would become 0, the value for no text, so it goes on from 1.
	DWORD id = k.next++;
	if (!k.next)
		k.next = 1;
	k.texts[id] = text;
	// Keys nobody translated leave their texts behind: keep the newest only.
	while (k.texts.size () > 256)
		k.texts.erase (k.texts.begin ());
	return id;
}

// ---- Handing display input to the windows' threads ------------------------------------------

// Queues work for the thread of a window; dropped when the window is gone.
void postWork (HWND window, std::function<void ()> job)
{
	// Taken before Shared::lock, the order Shared asks for. It also keeps the window and its
	// thread id valid until the job is queued.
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
	// The posted-message bits end the thread's wait for messages, so that it comes round to
	// runWork.
	wakeThread (thread, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

// A time of 0 in an INPUT asks for the system's own stamp, so a real tick of 0 is passed as 1.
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

// The pointer is moved first, since the INPUT itself carries a zero offset and the button acts
// where the pointer is.
void sendMouse (int x, int y, DWORD flags, DWORD data, DWORD time)
{
	pointerTo (x, y);
	INPUT input {};
	input.type = INPUT_MOUSE;
	input.mi = {0, 0, data, flags, time, 0};
	SendInput (1, &input, sizeof (input));
}

// extra becomes the event's dwExtraInfo, where keyTextId later looks for the id of the key's text.
void sendKey (WORD key, WORD scan, DWORD flags, DWORD time, ULONG_PTR extra)
{
	INPUT input {};
	input.type = INPUT_KEYBOARD;
	input.ki = {key, scan, flags, time, extra};
	SendInput (1, &input, sizeof (input));
}
// ---- Events from the server (display thread) ------------------------------------------------

void onConfigure (Connection& c, XWin& xw, const XConfigureEvent& e)
{
	// Tells the window's thread about a move or resize that did not come from sync. The rectangle
	// goes from X window to whole window there, since the two differ by caption and frame.
	if (e.window != xw.id)
		return;
	int x = e.x, y = e.y;
	::Window child;
	// A managed window may sit inside the window manager's frame, and the event's x and y then
	// count from that frame. An override-redirect window is a direct child of the root, so its
	// numbers are screen coordinates already.
	if (!xw.overrideRedirect)
		XTranslateCoordinates (c.dpy, xw.id, c.root, 0, 0, &x, &y, &child);
	RECT now {x, y, x + e.width, y + e.height};
	// Requests are answered in order, so a match also settles the older ones: if the third of four
	// matches, three are dropped and one still waits.
	for (auto it = xw.requested.begin (); it != xw.requested.end (); ++it)
		if (sameRect (*it, now))
		{
			// The answer to a request of ours.
			xw.requested.erase (xw.requested.begin (), it + 1);
			return;
		}
	if (sameRect (now, xw.placed))
		return;
	// Recorded before the job runs: when SetWindowPos leads back to sync, the rectangle equals
	// placed and no new request goes to the server.
	xw.placed = now;
	postWork (xw.handle, [handle = xw.handle, now] {
		RECT target;
		{
			UserLock lock;
			Window* w = lookupWindow (handle);
			if (!w || (w->style & WS_MINIMIZE))
				return;
			const RECT& r = w->rect;
			RECT xr = xRectOf (*w);
			// The margins between window and X window are added back. With the window at 100,100
			// to 400,300 and its X window at 104,125 to 396,296, a new X place of 204,225 to
			// 496,396 gives 200,200 to 500,400.
			target = {now.left - (xr.left - r.left), now.top - (xr.top - r.top), now.right + (r.right - xr.right),
			          now.bottom + (r.bottom - xr.bottom)};
			if (sameRect (target, r))
				return;
		}
		SetWindowPos (handle, nullptr, target.left, target.top, width (target), height (target),
		              SWP_NOZORDER | SWP_NOACTIVATE);
	});
}

// Reads WM_STATE, which the window manager keeps on the windows it manages. UnmapNotify alone
// doesn't tell an iconified window from one hidden for another reason.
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
		// Xlib hands out properties of format 32 as an array of long, whatever the size of long.
		iconic = count >= 1 && reinterpret_cast<long*> (data)[0] == IconicState;
		XFree (data);
	}
	return iconic;
}

void onFocusIn (Connection& c, XWin& xw)
{
	ensureInputContext (c, xw);
	if (xw.ic)
		XSetICFocus (xw.ic);
	// Losing the focus and gaining it in one batch is a change between our windows, so afterEvents
	// must not take it for a change of program.
	c.focusLeft = nullptr;  // the focus stays with one of ours
	if (c.focusAsked == xw.id)
	{
		// The mark set by giveFocus is used up here: the window system asked for this focus itself
		// and needs no activation from it.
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
						// Follows the whole owner chain, so a dialog opened by a dialog of w
						// counts as owned by w too.
						for (Window* o = t->owner; o && !owned; o = o->owner)
							owned = o == w;
						if (owned)
						{
							target = t->handle;
							break;
						}
					}
				// With no enabled window to pass the activation to, the disabled one does not get
				// it either.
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
		// Called after the lock's scope has ended, with the target settled under it.
		activateWindow (target, WA_ACTIVE, false);
	});
}

// Runs once after a batch of events, when it is clear whether a FocusOut was followed by a FocusIn
// of ours. It then asks the server who has the focus before it tells the window system that the
// program lost it.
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
	// The key releases go in before the deactivation, while the window that saw the presses is
	// still the active one.
	postWork (left, [left, released, time] {
		for (const KeyMapping& key : released)
			sendKey (static_cast<WORD> (key.virtualKey), key.scan,
			         KEYEVENTF_KEYUP | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0), time, 0);
		DWORD thread = 0;
		{
			UserLock lock;
			Window* f = lookupWindow (foregroundWindow ());
			// If another of our windows has become the foreground window meanwhile, it must not be
			// deactivated by this late job.
			if (!f || rootOf (f)->handle != left)
				return;
			thread = f->threadId;
		}
		activateWindow (nullptr, WA_INACTIVE, false, thread);
	});
}

// Turns a key event into a virtual key with the text the X side made of it, or into plain
// characters when the key has no virtual key. The text is looked up for presses; a release carries
// the key alone.
void onKey (Connection& c, XWin& xw, XKeyEvent& e)
{
	bool press = e.type == KeyPress;
	DWORD time = tickNow ();
	std::string text;
	if (press)
	{
		ensureInputContext (c, xw);
		char buffer[64];
		KeySym keysym = 0;
		if (xw.ic)
		{
			Status status = 0;
			int n = Xutf8LookupString (xw.ic, &e, buffer, sizeof (buffer), &keysym, &status);
			if (status == XBufferOverflow)
			{
				// On overflow the lookup returns the number of bytes it needs, so a second call
				// with a buffer of that size gets the whole text.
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
					// Example: 0xE9 becomes 0xC3 0xA9.
					text += static_cast<char> (0xC0 | (ch >> 6));
					text += static_cast<char> (0x80 | (ch & 0x3F));
				}
			}
		}
	}
	// Control characters, such as 0x01 from Ctrl+A, are not passed as text; these keys go on as
	// virtual keys alone.
	bool printable = !text.empty () && static_cast<unsigned char> (text[0]) >= 0x20 && text[0] != 0x7F;
	std::u16string wide = printable ? utf8ToUtf16 (text) : std::u16string ();
	KeyMapping key;
	// An input method delivers composed text as a press with keycode 0, which no table can map;
	// key stays empty then.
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
	// Kept by keycode, so a repeated press replaces its own entry. afterEvents releases what is
	// left here when the focus goes to another program.
	if (press)
		c.held[e.keycode] = key;
	else
		c.held.erase (e.keycode);
	// The tag fills the top 16 bits and the id the low 32: id 5 gives 0x5850000000000005.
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
	// Buttons 6 and 7 are the wheel tilted left and right; as with 4 and 5, the press is the whole
	// notch.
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
	// Handled ahead of the lookup, as this event belongs to no window of ours.
	if (e.type == MappingNotify)
	{
		XRefreshKeyboardMapping (&e.xmapping);  // the keyboard was laid out anew
		return;
	}
	// Events still under way for an X window already destroyed find no entry and are dropped.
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
			// The area is copied again from the finished frame at once, while the job below has
			// the window paint it. Setting woken without a byte in the pipe is enough, because
			// this is the display thread itself.
			s.dirty[xw.handle].add (r);
			s.woken = true;  // the loop looks again before it waits
		}
		postWork (xw.handle, [handle = xw.handle, r] {
			RECT client;
			bool bar;
			{
				UserLock lock;
				Window* w = lookupWindow (handle);
				if (!w)
					return;
				RECT xr = xRectOf (*w);
				// From X window to client coordinates by way of the screen. They differ when the X
				// window also shows a menu bar or the whole window.
				client = offsetRect (r, xr.left - w->client.left, xr.top - w->client.top);
				RECT barOnX = offsetRect (menuBarRect (*w), w->rect.left - xr.left, w->rect.top - xr.top);
				bar = !rectEmpty (rectIntersection (barOnX, r));
			}
			InvalidateRect (handle, &client, FALSE);
			if (bar)
				drawMenuBarShown (handle);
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
				// The state is checked on the window's own thread, since the program may have
				// restored the window before the job runs.
				if (IsIconic (handle))
					SendMessageW (handle, WM_SYSCOMMAND, SC_RESTORE, 0);
			});
		}
		// The focus and the grab were put off until now, as the server refuses both for a window
		// that isn't viewable.
		if (c.focusWhenShown == xw.handle)
			giveFocus (c, xw);
		if (c.grabWhenShown == xw.handle)
		{
			c.grabWhenShown = nullptr;
			grabPointer (c, xw);
		}
		break;
	case UnmapNotify:
		xw.viewable = false;
		// mapped is cleared before our own unmapping and iconic set before our own iconifying, so
		// what passes here is the window manager's doing.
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
		// A grab, such as a window manager's while it switches windows, and a focus that merely
		// follows the pointer don't move the keyboard focus between programs.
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
		// Just noted here; afterEvents decides once the rest of the batch is read.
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
			// The ping goes back to the root window, as its protocol asks. The display thread
			// answers it, so a window busy with long work still counts as alive.
			XEvent reply = e;
			reply.xclient.window = c.root;
			XSendEvent (c.dpy, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
		}
		break;
	case MotionNotify:
		// Only the last of the moves that wait one behind the other counts.
		while (XPending (c.dpy))
		{
			// Stops at the first event of another kind or window, so that a button press between
			// two moves keeps its place in the order.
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
} // namespace winposix::display::x11

namespace winposix::display {

using namespace x11;

bool hasWork (DWORD threadId)
{
	if (!active ())
		return false;
	Shared& s = shared ();
	std::lock_guard<std::mutex> guard (s.lock);
	auto it = s.work.find (threadId);
	return it != s.work.end () && !it->second.empty ();
}

// Runs the thread's jobs in the order they came, including those queued meanwhile.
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
			// The job leaves the queue before it runs, so a job that looks for messages itself
			// doesn't start it twice. It runs without Shared::lock, since it may take the window
			// system's lock, which must come first.
			job = std::move (it->second.front ());
			it->second.pop_front ();
		}
		job ();
	}
}

// The upper 32 bits must equal the tag exactly; extra info a program set for its own use gives 0.
DWORD keyTextId (ULONG_PTR extraInfo)
{
	if ((extraInfo & ~static_cast<ULONG_PTR> (0xFFFFFFFF)) != keyTextTag)
		return 0;
	return static_cast<DWORD> (extraInfo & 0xFFFFFFFF);
}

// Hands a text out once. A second call with the same id, or one for a text already pushed out by
// newer ones, returns false.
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
