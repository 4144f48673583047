// Injected input and where it goes: the pointer, mouse buttons with mouse
// activation and double clicks, the wheel, keys with their scan codes, key
// state, mouse tracking, and turning keys into characters.

#include "display.h"
#include "input_layout.h"
#include "window.h"

#include "winposix/testing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace winposix {

namespace {

// Turns injected mouse and keyboard input into window messages and keeps the key, button, click
// and tracking state that goes with them. SendInput hands each record to injectMouse or injectKey,
// which update the shared InputState and then pick a target window: routePointer by capture or
// position, routeWheel and injectKey by focus. The message is posted with the key changes it
// implies, and applyInputKeys brings them into a queue's own key state, which GetKeyState and
// TranslateMessage read. InputState and the list of sent input belong under UserLock, which is
// released around calls that send messages to windows.
struct InputState
{
	POINT cursor {0, 0};
	// By virtual key: 0x80 while the key is down, and bit 0 toggles with each press of a keyboard
	// key. Mouse entries follow the physical buttons, whatever swapped says.
	BYTE async[256] = {};
	// Another key went down while Alt was held: letting Alt go is then no
	// system key (no menu to open).
	bool altCombined = false;
	bool swapped = false;
	UINT doubleClickTime = 500;

	// The last press, for double clicks.
	HWND clickWindow = nullptr;
	// No button yet, so a first press can't count as a double click.
	int clickButton = -1;
	DWORD clickTime = 0;
	POINT clickPoint {0, 0};
	bool clickInClient = false;
	// Keeps a third quick press from being a double click again: three in a row give down, double
	// click, down.
	bool clickWasDouble = false;

	// Mouse tracking (TrackMouseEvent) and what the pointer is over.
	HWND trackWindow = nullptr;
	// Just the TME_NONCLIENT bit of the request: whether the frame or the client area is watched.
	DWORD trackFlags = 0;
	// Set on each pointer routing, even with no tracking under way, so that TrackMouseEvent can
	// tell at once whether the pointer is inside.
	HWND pointerWindow = nullptr;
	LRESULT pointerHit = HTNOWHERE;
};

// Under the lock: what tests read back of the injected mouse input.
std::vector<MOUSEINPUT>& sentMouse ()
{
	// Allocated once and not destroyed, so it can still be used while static objects are torn down
	// at exit.
	static auto* v = new std::vector<MOUSEINPUT>;
	return *v;
}

InputState& state ()
{
	static InputState* s = new InputState;  // under the lock
	return *s;
}

// Logical buttons: 0 left, 1 right, 2 middle, 3 first X, 4 second X.
struct Button
{
	// The virtual key whose state the button drives.
	UINT key;
	UINT down, up, doubleClick;
	// 0 where there is no such message; routePointer then posts nothing.
	UINT ncDown, ncUp, ncDoubleClick;
	WPARAM flag;
};

// Indexed by button number, so the order must match the numbering above. injectMouse also uses it
// by physical button to find the key.
const Button buttons[] = {
	{VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, MK_LBUTTON},
	{VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK, MK_RBUTTON},
	{VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK, MK_MBUTTON},
	{VK_XBUTTON1, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 0, 0, 0, MK_XBUTTON1},
	{VK_XBUTTON2, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 0, 0, 0, MK_XBUTTON2},
};

bool down (const BYTE* keys, UINT key) { return (keys[key] & 0x80) != 0; }

// Under the lock. The queue whose capture and focus the input meets: the
// foreground thread's, else the calling thread's.
ThreadQueue* inputQueue ()
{
	// Either step can fail, when no window is in front or its thread has no queue, and the result
	// may be null.
	if (Window* f = lookupWindow (foregroundWindow ()))
		if (ThreadQueue* q = queueOf (f->threadId))
			return q;
	return queueOf (GetCurrentThreadId ());
}

void sendParentNotifyClick (HWND child, UINT message, POINT screen)
{
	// Climbs one parent at a time and ends at a top-level window or at one with
	// WS_EX_NOPARENTNOTIFY.
	HWND current = child;
	for (;;)
	{
		HWND parent;
		LPARAM where;
		{
			// Held just for the look-up and released before SendMessageW, whose receiver may
			// destroy windows. That is why each round looks up the handle again.
			UserLock lock;
			Window* w = lookupWindow (current);
			if (!w || !w->isChild () || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent || w->parent->isDesktop ())
				return;
			parent = w->parent->handle;
			// Each parent gets the point relative to its own client area, so it is worked out anew
			// at every level.
			POINT o = clientOrigin (w->parent);
			where = MAKELPARAM (screen.x - o.x, screen.y - o.y);
		}
		SendMessageW (parent, WM_PARENTNOTIFY, message, where);
		current = parent;
	}
}

// A press in an inactive window asks it (WM_MOUSEACTIVATE) whether to
// activate; answers whether the press is eaten.
bool mouseActivate (HWND target, LRESULT hit, UINT message)
{
	HWND top = nullptr;
	HWND mdiChild = nullptr;
	bool topActive;
	{
		UserLock lock;
		Window* w = lookupWindow (target);
		// The window has gone, and the press counts as eaten.
		if (!w)
			return true;
		Window* root = rootOf (w);
		if (root->parent != &desktop ())
			return false;
		top = root->handle;
		topActive = foregroundWindow () == top;
		// Finds the nearest MDI child at or above the target. It is remembered only if it is not
		// already the active one, as then nothing needs raising.
		for (Window* m = w; m && !m->isDesktop (); m = m->isChild () ? m->parent : nullptr)
			if ((m->exStyle & WS_EX_MDICHILD) && m->parent && m->parent->mdi)
			{
				if (m->parent->mdi->active != m->handle)
					mdiChild = m->handle;
				break;
			}
	}
	if (topActive && !mdiChild)
		return false;
	// Sent without the lock, since the window's procedure may call back into this code.
	LRESULT answer = SendMessageW (target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM> (top), MAKELPARAM (hit, message));
	// Any answer other than the two that decline activates, including 0 from a procedure that does
	// not handle the message.
	if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT)
	{
		if (!topActive)
			activateWindow (top, WA_CLICKACTIVE, true);
		if (mdiChild)
			SetWindowPos (mdiChild, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	}
	// Eating the press is separate from activating: MA_ACTIVATEANDEAT does both,
	// MA_NOACTIVATEANDEAT only eats.
	return answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
}

// A pointer move (button < 0) or a logical button going down or up.
void routePointer (int button, bool pressed, DWORD time)
{
	POINT pt;
	HWND capture = nullptr;
	{
		UserLock lock;
		pt = state ().cursor;
		if (ThreadQueue* q = inputQueue (); q && lookupWindow (q->capture))
			capture = q->capture;
	}
	HWND target = capture;
	// A capturing window gets client messages wherever the pointer is, so the hit test is skipped.
	LRESULT hit = HTCLIENT;
	if (!capture)
		target = windowAtPoint (pt, &hit, true);
	// Comes before the early return, so leaving every window still triggers a pending leave
	// notice.
	pointerTargetChanged (target, hit);
	if (!target || hit == HTNOWHERE)
		return;
	const Button* b = button >= 0 ? &buttons[button] : nullptr;
	UINT cursorMessage = !b ? WM_MOUSEMOVE : pressed ? b->down : b->up;
	if (hit == HTERROR)
	{
		// A disabled window takes no input.
		SendMessageW (target, WM_SETCURSOR, reinterpret_cast<WPARAM> (target), MAKELPARAM (HTERROR, cursorMessage));
		return;
	}
	// Activation is settled before the press is posted. With a capture, or on a move or release,
	// the window is not asked.
	bool eaten = !capture && b && pressed && mouseActivate (target, hit, b->down);
	// The cursor message goes out even when the press was eaten.
	if (!capture)
		SendMessageW (target, WM_SETCURSOR, reinterpret_cast<WPARAM> (target), MAKELPARAM (hit, cursorMessage));
	if (eaten)
		return;

	bool client = hit == HTCLIENT;
	InputMessage input;
	{
		UserLock lock;
		// The messages sent above may have destroyed or disabled the target, so it is looked up
		// again.
		Window* w = lookupWindow (target);
		if (!w || !reallyEnabled (w))
			return;
		InputState& s = state ();
		UINT message;
		if (!b)
			message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
		else if (!pressed)
			message = client ? b->up : b->ncUp;
		else
		{
			message = client ? b->down : b->ncDown;
			// A second press close by and soon enough is a double click, for classes that want them.
			bool again = s.clickWindow == target && s.clickButton == button && !s.clickWasDouble &&
			             s.clickInClient == client && time - s.clickTime <= s.doubleClickTime &&
			             std::abs (pt.x - s.clickPoint.x) <= GetSystemMetrics (SM_CXDOUBLECLK) / 2 &&
			             std::abs (pt.y - s.clickPoint.y) <= GetSystemMetrics (SM_CYDOUBLECLK) / 2;
			// Outside the client area double clicks need no class style; inside, the class must
			// have CS_DBLCLKS.
			bool wanted = !client || (w->cls && (w->cls->style & CS_DBLCLKS));
			s.clickWasDouble = again && wanted;
			if (s.clickWasDouble)
				message = client ? b->doubleClick : b->ncDoubleClick;
			// Remembered for each press, double or not, as the starting point for judging the next
			// one.
			s.clickWindow = target;
			s.clickButton = button;
			s.clickTime = time;
			s.clickPoint = pt;
			s.clickInClient = client;
		}
		// The X buttons have no message outside the client area.
		if (!message)
			return;
		POINT origin = clientOrigin (w);
		// Client messages carry the held buttons and modifiers, non-client ones the hit code.
		WPARAM wParam = client ? mouseKeyFlags () : static_cast<WPARAM> (hit);
		if (b && button >= 3 && client)
			wParam |= static_cast<WPARAM> (button == 3 ? XBUTTON1 : XBUTTON2) << 16;
		// Client messages use client coordinates, the others screen coordinates: a pointer at
		// (110, 60) over a client area starting at (100, 50) gives (10, 10).
		LPARAM lParam = client ? MAKELPARAM (pt.x - origin.x, pt.y - origin.y) : MAKELPARAM (pt.x, pt.y);
		input.msg = {target, message, wParam, lParam, time, pt, 0};
		if (b)
		{
			// The logical button's key goes with the message, so the thread's key state can change
			// in step with its messages rather than at injection.
			input.keys[0] = static_cast<BYTE> (b->key);
			input.states[0] = pressed ? 0x80 : 0;
			input.keyCount = 1;
		}
		if (client && b && pressed)
		{
			// Parents' window procedures run during the notice, so the lock is let go and the
			// target looked up again afterwards.
			lock.unlock ();
			sendParentNotifyClick (target, b->down, pt);
			lock.lock ();
			w = lookupWindow (target);
			if (!w)
				return;
		}
		if (ThreadQueue* q = queueOf (w->threadId))
			postInput (*q, input);
	}
}

void routeWheel (int delta, bool horizontal, DWORD time)
{
	UserLock lock;
	ThreadQueue* q = inputQueue ();
	if (!q)
		return;
	// The wheel follows the focus, or else the active window, not the pointer position.
	HWND target = lookupWindow (q->focus) ? q->focus : lookupWindow (q->active) ? q->active : nullptr;
	Window* w = lookupWindow (target);
	if (!w || !reallyEnabled (w))
		return;
	POINT pt = state ().cursor;
	InputMessage input;
	// The delta sits in the high word as 16 signed bits, so -120 travels as 0xFF88. The point is
	// in screen coordinates.
	input.msg = {target, static_cast<UINT> (horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL),
	             MAKEWPARAM (mouseKeyFlags (), static_cast<WORD> (static_cast<SHORT> (delta))), MAKELPARAM (pt.x, pt.y),
	             time, pt, 0};
	postInput (*q, input);
}

void injectMouse (const MOUSEINPUT& mi)
{
	// A time of 0 means now.
	DWORD time = mi.time ? mi.time : GetTickCount ();
	// One record may combine several flags. They are handled in a fixed order: the move first, so
	// that buttons act at the new position, then buttons, X buttons and wheels.
	if (mi.dwFlags & MOUSEEVENTF_MOVE)
	{
		{
			UserLock lock;
			RECT screen = screenRect ();
			POINT& c = state ().cursor;
			if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE)
			{
				// 0..65535 spans the screen.
				c.x = screen.left + static_cast<LONG> ((static_cast<LONGLONG> (mi.dx) * (screen.right - screen.left)) / 65536);
				c.y = screen.top + static_cast<LONG> ((static_cast<LONGLONG> (mi.dy) * (screen.bottom - screen.top)) / 65536);
			}
			else
			{
				c.x += mi.dx;
				c.y += mi.dy;
			}
			c = clampToMonitors (c);
		}
		// Routed after the lock is released, because routing sends messages.
		routePointer (-1, false, time);
	}
	struct Change
	{
		DWORD flag;
		int physical;
		bool pressed;
	};
	// Each press comes before its release, so a record with both flags makes a complete click.
	const Change changes[] = {
		{MOUSEEVENTF_LEFTDOWN, 0, true},   {MOUSEEVENTF_LEFTUP, 0, false},  {MOUSEEVENTF_RIGHTDOWN, 1, true},
		{MOUSEEVENTF_RIGHTUP, 1, false},   {MOUSEEVENTF_MIDDLEDOWN, 2, true}, {MOUSEEVENTF_MIDDLEUP, 2, false},
	};
	for (const Change& c : changes)
	{
		if (!(mi.dwFlags & c.flag))
			continue;
		int logical;
		{
			UserLock lock;
			InputState& s = state ();
			// GetAsyncKeyState follows the physical buttons; messages the logical ones.
			BYTE& key = s.async[buttons[c.physical].key];
			key = c.pressed ? static_cast<BYTE> (key | 0x80) : static_cast<BYTE> (key & ~0x80);
			// Swapping exchanges buttons 0 and 1; the middle button keeps its number.
			logical = (c.physical < 2 && s.swapped) ? 1 - c.physical : c.physical;
		}
		routePointer (logical, c.pressed, time);
	}
	for (DWORD flag : {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP})
	{
		if (!(mi.dwFlags & flag))
			continue;
		bool pressed = flag == MOUSEEVENTF_XDOWN;
		for (int x = 0; x < 2; x++)
		{
			// Both X buttons may be named in one record; each then gets its own message.
			if (!(mi.mouseData & (x == 0 ? XBUTTON1 : XBUTTON2)))
				continue;
			{
				UserLock lock;
				BYTE& key = state ().async[buttons[3 + x].key];
				// The state must change before the routing call, as mouseKeyFlags reads it for the
				// message.
				key = pressed ? static_cast<BYTE> (key | 0x80) : static_cast<BYTE> (key & ~0x80);
			}
			routePointer (3 + x, pressed, time);
		}
	}
	if (mi.dwFlags & MOUSEEVENTF_WHEEL)
		routeWheel (static_cast<SHORT> (mi.mouseData), false, time);
	if (mi.dwFlags & MOUSEEVENTF_HWHEEL)
		routeWheel (static_cast<SHORT> (mi.mouseData), true, time);
}

// Keys that exist only with the extended flag.
bool alwaysExtended (UINT key)
{
	switch (key)
	{
	case VK_RCONTROL:
	case VK_RMENU:
	case VK_LWIN:
	case VK_RWIN:
	case VK_APPS:
	case VK_DIVIDE:
	case VK_NUMLOCK:
	case VK_SNAPSHOT:
	case VK_MEDIA_NEXT_TRACK:
	case VK_MEDIA_PREV_TRACK:
	case VK_MEDIA_STOP:
	case VK_MEDIA_PLAY_PAUSE:
	case VK_VOLUME_MUTE:
	case VK_VOLUME_DOWN:
	case VK_VOLUME_UP: return true;
	default: return false;
	}
}

// Works out which key is meant, updates the asynchronous state, then picks message and target. The
// lock is held throughout, which works because messages are posted here, not sent.
void injectKey (const KEYBDINPUT& ki)
{
	DWORD time = ki.time ? ki.time : GetTickCount ();
	bool up = (ki.dwFlags & KEYEVENTF_KEYUP) != 0;
	bool extended = (ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;
	UserLock lock;
	InputState& s = state ();
	ThreadQueue* q = inputQueue ();
	HWND focus = q && lookupWindow (q->focus) ? q->focus : nullptr;
	HWND active = q && lookupWindow (q->active) ? q->active : nullptr;
	Window* fg = lookupWindow (foregroundWindow ());

	if (ki.dwFlags & KEYEVENTF_UNICODE)
	{
		// A character without a key: VK_PACKET carries it to TranslateMessage.
		HWND target = focus ? focus : active;
		// Without a foreground window nothing is posted, even though inputQueue may have fallen
		// back to the calling thread's queue.
		if (!fg || !target || !reallyEnabled (lookupWindow (target)))
			return;
		InputMessage input;
		// The character takes the whole high word of lParam, where flags usually sit: U+00E9 gives
		// 0x00E90001. TranslateMessage takes it from there, and no key state changes.
		input.msg = {target, static_cast<UINT> (up ? WM_KEYUP : WM_KEYDOWN), VK_PACKET,
		             static_cast<LPARAM> (1 | (static_cast<DWORD> (ki.wScan) << 16)), time, s.cursor, 0};
		postInput (*q, input);
		return;
	}

	UINT specific;
	UINT scan;
	if (ki.dwFlags & KEYEVENTF_SCANCODE)
	{
		// An extended key gets the 0xE0 prefix: scan code 0x1D becomes 0xE01D.
		UINT full = (extended ? 0xE000 : 0) | (ki.wScan & 0xFF);
		specific = keyFromScan (full, (s.async[VK_NUMLOCK] & 1) != 0);
		scan = ki.wScan & 0xFF;
		if (!specific)
			return;
	}
	else
	{
		// Shift, Control and Alt without a side are given one: scan code 0x36 means right Shift,
		// and the extended flag means right Control or right Alt.
		specific = ki.wVk;
		if (specific == VK_SHIFT)
			specific = (ki.wScan & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
		else if (specific == VK_CONTROL)
			specific = extended ? VK_RCONTROL : VK_LCONTROL;
		else if (specific == VK_MENU)
			specific = extended ? VK_RMENU : VK_LMENU;
		// Callers may leave out the flag for such keys; setting it here affects both the scan code
		// and bit 24 of lParam.
		if (alwaysExtended (specific))
			extended = true;
		scan = ki.wScan ? (ki.wScan & 0xFF) : (scanFromKey (specific, extended) & 0xFF);
	}
	// Guards the 256-entry state array, which is indexed from here on.
	if (specific == 0 || specific > 0xFF)
		return;
	UINT generic = genericKey (specific);

	// Both are read before the state changes: the message needs to know what was held before this
	// key.
	bool altBefore = down (s.async, VK_MENU);
	bool wasDown = down (s.async, specific);
	if (up)
		s.async[specific] &= static_cast<BYTE> (~0x80);
	else
	{
		s.async[specific] |= 0x80;
		// Auto-repeat arrives as further presses of a key already down, and those must not toggle.
		// For Caps Lock, a press gives 0x81, a repeat leaves it, and the release gives 0x01.
		if (!wasDown)
			s.async[specific] ^= 1;  // each press toggles
	}
	if (generic != specific)
	{
		// The right-hand key's code is the left one's plus 1. The generic key stays down until
		// both sides are up, so letting go of left Shift while right Shift is held changes nothing
		// there.
		UINT left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
		bool either = down (s.async, left) || down (s.async, left + 1);
		if (!up && !wasDown)
			s.async[generic] ^= 1;
		s.async[generic] = static_cast<BYTE> ((s.async[generic] & 1) | (either ? 0x80 : 0));
	}
	bool alt = down (s.async, VK_MENU), ctrl = down (s.async, VK_CONTROL);
	// Releasing Alt has already cleared its state, so a release goes by what was held before.
	bool altContext = up ? altBefore : alt;
	// False just for a release after Alt was combined with another key, which turns that Alt
	// release into an ordinary WM_KEYUP.
	bool altAlone = !(up && s.altCombined);
	// A fresh Alt press starts over; auto-repeat of Alt does not.
	if (generic == VK_MENU && !up && !wasDown)
		s.altCombined = false;
	else if (generic != VK_MENU && !up && altBefore)
		s.altCombined = true;

	// Keys go to the focus window; without one, to the active window as system keys.
	HWND target = focus;
	// Control together with Alt gives ordinary key messages, apart from F10, which is a system key
	// regardless.
	bool sys = (alt && !ctrl) || generic == VK_F10 || (generic == VK_MENU && !ctrl && altAlone);
	if (!target)
	{
		target = active;
		sys = true;
	}
	// The asynchronous state above has changed even when no window takes the message.
	if (!fg || !target || !reallyEnabled (lookupWindow (target)))
		return;
	UINT message = sys ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
	// Repeat count 1, scan code from bit 16, extended in bit 24, Alt in 29, previously down in 30,
	// release in 31. Releasing a key with scan code 0x1E as an ordinary key gives 0xC01E0001.
	DWORD bits = 1 | (scan << 16) | (extended ? 1u << 24 : 0) | (sys && altContext ? 1u << 29 : 0) |
	             (up || wasDown ? 1u << 30 : 0) | (up ? 1u << 31 : 0);
	InputMessage input;
	// The last field carries the id by which TranslateMessage fetches text made by the display's
	// input method.
	input.msg = {target, message, generic, static_cast<LPARAM> (bits), time, s.cursor, display::keyTextId (ki.dwExtraInfo)};
	input.keys[0] = static_cast<BYTE> (specific);
	input.states[0] = s.async[specific];
	input.keyCount = 1;
	// Sided keys bring their generic key along, so the queue's state for VK_SHIFT and its like
	// stays in step.
	if (generic != specific)
	{
		input.keys[1] = static_cast<BYTE> (generic);
		input.states[1] = s.async[generic];
		input.keyCount = 2;
	}
	postInput (*q, input);
}

} // namespace

// Gives direct access to the shared state, so the lock must be held for as long as the reference
// is used.
POINT& cursorPosition () { return state ().cursor; }
bool mouseButtonsSwapped () { return state ().swapped; }
void setMouseButtonsSwappedLocked (bool swapped) { state ().swapped = swapped; }

WPARAM mouseKeyFlags ()
{
	const InputState& s = state ();
	const BYTE* k = s.async;
	// The state is by physical button but the flags are logical, so a swap exchanges the two keys
	// read here. Takes no lock itself.
	bool left = down (k, s.swapped ? VK_RBUTTON : VK_LBUTTON);
	bool right = down (k, s.swapped ? VK_LBUTTON : VK_RBUTTON);
	return (left ? MK_LBUTTON : 0) | (right ? MK_RBUTTON : 0) | (down (k, VK_MBUTTON) ? MK_MBUTTON : 0) |
	       (down (k, VK_SHIFT) ? MK_SHIFT : 0) | (down (k, VK_CONTROL) ? MK_CONTROL : 0) |
	       (down (k, VK_XBUTTON1) ? MK_XBUTTON1 : 0) | (down (k, VK_XBUTTON2) ? MK_XBUTTON2 : 0);
}

void applyInputKeys (ThreadQueue& queue, const InputMessage& input)
{
	for (int i = 0; i < input.keyCount; i++)
	{
		// Keyboard states are copied whole, toggle included. Button states arrive as 0x80 or 0, so
		// the old bit 0 is kept: 0x01 becomes 0x81 on a press and 0x01 again on the release.
		BYTE& key = queue.keyState[input.keys[i]];
		bool button = input.keys[i] <= VK_XBUTTON2;  // buttons keep their toggle
		key = button ? static_cast<BYTE> ((input.states[i] & 0x80) | (key & 1)) : input.states[i];
	}
}

void pointerTargetChanged (HWND target, LRESULT hitCode)
{
	UserLock lock;
	InputState& s = state ();
	s.pointerWindow = target;
	s.pointerHit = hitCode;
	if (!s.trackWindow)
		return;
	bool nonClient = (s.trackFlags & TME_NONCLIENT) != 0;
	// For non-client tracking, inside means over the window but not over its client area; moving
	// from frame to client area counts as leaving.
	bool inside = target == s.trackWindow && (nonClient ? hitCode != HTCLIENT : hitCode == HTCLIENT);
	if (inside)
		return;
	HWND left = s.trackWindow;
	// A request is good for one notice; the window must ask again to get another.
	s.trackWindow = nullptr;
	if (Window* w = lookupWindow (left))
		postToThread (w->threadId, {left, static_cast<UINT> (nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE), 0, 0,
		                            GetTickCount (), s.cursor, 0});
}

} // namespace winposix

using namespace winposix;

UINT SendInput (UINT count, LPINPUT inputs, int size)
{
	if (!inputs || size != static_cast<int> (sizeof (INPUT)))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	currentQueue ();
	for (UINT i = 0; i < count; i++)
	{
		if (inputs[i].type == INPUT_MOUSE)
		{
			{
				UserLock lock;
				// Recorded as given, before routing, so records that reach no window are listed
				// too.
				sentMouse ().push_back (inputs[i].mi);
			}
			injectMouse (inputs[i].mi);
		}
		else if (inputs[i].type == INPUT_KEYBOARD)
			injectKey (inputs[i].ki);
	}
	// Records of other types are passed over but still counted.
	return count;
}

SHORT GetKeyState (int virtualKey)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	if (virtualKey < 0 || virtualKey > 0xFF)
		return 0;
	// This is the state of the calling thread's queue, which may lag behind the asynchronous state
	// until queued input has been applied.
	BYTE k = q->keyState[virtualKey];
	// A key that is down gives a negative number, with the toggle in bit 0: 0x81 becomes 0xFF81.
	return static_cast<SHORT> (((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

SHORT GetAsyncKeyState (int virtualKey)
{
	UserLock lock;
	if (virtualKey < 0 || virtualKey > 0xFF)
		return 0;
	// Reports just whether the key is down now; bit 0 is not set for earlier presses.
	return static_cast<SHORT> (down (state ().async, static_cast<UINT> (virtualKey)) ? 0x8000 : 0);
}

BOOL GetKeyboardState (BYTE* keys)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	if (!keys)
		return FALSE;
	UserLock lock;
	memcpy (keys, q->keyState, 256);
	return TRUE;
}

BOOL SetKeyboardState (BYTE* keys)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	if (!keys)
		return FALSE;
	UserLock lock;
	// Replaces the calling thread's view alone; the asynchronous state is untouched. The buffer
	// must hold 256 bytes.
	memcpy (q->keyState, keys, 256);
	return TRUE;
}

// One layout, US English, whichever thread is asked about.
HKL GetKeyboardLayout (DWORD) { return reinterpret_cast<HKL> (static_cast<uintptr_t> (0x04090409)); }

UINT MapVirtualKeyExW (UINT code, UINT mapType, HKL)
{
	switch (mapType)
	{
	// The mask drops the 0xE0 prefix; MAPVK_VK_TO_VSC_EX below keeps it.
	case MAPVK_VK_TO_VSC: return scanFromKey (code, false) & 0xFF;
	case MAPVK_VSC_TO_VK:
	{
		UINT key = keyFromScan (code & 0xE0FF, false);
		// Turns left and right variants into the generic key, which MAPVK_VSC_TO_VK_EX does not.
		return genericKey (key);
	}
	case MAPVK_VK_TO_CHAR:
		if (code >= 'A' && code <= 'Z')
			return code;
		return keyCharacter (code, false, false);
	case MAPVK_VSC_TO_VK_EX: return keyFromScan (code & 0xE0FF, false);
	case MAPVK_VK_TO_VSC_EX: return scanFromKey (code, true);
	default: return 0;
	}
}

UINT MapVirtualKeyW (UINT code, UINT mapType) { return MapVirtualKeyExW (code, mapType, GetKeyboardLayout (0)); }

int ToUnicodeEx (UINT virtualKey, UINT scanCode, const BYTE* keys, LPWSTR buffer, int size, UINT, HKL)
{
	// Bit 15 of the scan code marks a key being released, which makes no character.
	if (!keys || !buffer || size <= 0 || (scanCode & 0x8000))
		return 0;
	bool shift = down (keys, VK_SHIFT) || down (keys, VK_LSHIFT) || down (keys, VK_RSHIFT);
	bool ctrl = down (keys, VK_CONTROL) || down (keys, VK_LCONTROL) || down (keys, VK_RCONTROL);
	bool alt = down (keys, VK_MENU) || down (keys, VK_LMENU) || down (keys, VK_RMENU);
	// Caps Lock counts by its toggle bit, not by whether it is held.
	bool caps = (keys[VK_CAPITAL] & 1) != 0;
	char16_t c = 0;
	if (ctrl && alt)
		return 0;  // the US layout has no characters on AltGr
	if (ctrl)
	{
		// Control with a letter gives its place in the alphabet, so Ctrl+C is 3, with or without
		// Shift.
		if (virtualKey >= 'A' && virtualKey <= 'Z')
			c = static_cast<char16_t> (virtualKey - 'A' + 1);
		else
			switch (virtualKey)
			{
			case VK_OEM_4: c = 0x1B; break;
			case VK_OEM_5: c = 0x1C; break;
			case VK_OEM_6: c = 0x1D; break;
			case '6': c = shift ? 0x1E : 0; break;
			case VK_OEM_MINUS: c = shift ? 0x1F : 0; break;
			case VK_RETURN: c = 0x0A; break;
			case VK_BACK: c = 0x7F; break;
			case VK_SPACE: c = ' '; break;
			case VK_CANCEL: c = 0x03; break;
			case VK_ESCAPE: c = 0x1B; break;
			default: break;
			}
	}
	else
		c = keyCharacter (virtualKey, shift, caps);
	if (!c)
		return 0;
	// The terminator is added if there is room and is not part of the count returned.
	buffer[0] = c;
	if (size > 1)
		buffer[1] = 0;
	return 1;
}

int ToUnicode (UINT virtualKey, UINT scanCode, const BYTE* keys, LPWSTR buffer, int size, UINT flags)
{
	return ToUnicodeEx (virtualKey, scanCode, keys, buffer, size, flags, GetKeyboardLayout (0));
}

SHORT VkKeyScanExW (WCHAR ch, HKL)
{
	// The high byte tells the modifiers, 1 for Shift and 2 for Control, and the low byte the key.
	// These cases must come before the range below, or backspace (8) would be answered as Ctrl+H.
	switch (ch)
	{
	case 0x08: return VK_BACK;
	case 0x09: return VK_TAB;
	case 0x0D: return VK_RETURN;
	case 0x1B: return VK_ESCAPE;
	case 0x0A: return 0x0200 | VK_RETURN;
	case 0x1C: return 0x0200 | VK_OEM_5;
	case 0x1D: return 0x0200 | VK_OEM_6;
	case 0x1E: return 0x0300 | '6';
	case 0x1F: return 0x0300 | VK_OEM_MINUS;
	case 0x7F: return 0x0200 | VK_BACK;
	default: break;
	}
	// Character 3 gives 0x0243, Control with C.
	if (ch >= 1 && ch <= 26)
		return static_cast<SHORT> (0x0200 | ('A' + ch - 1));
	UINT key;
	bool shift;
	// -1 tells the caller that no key produces the character.
	if (!findCharacter (ch, &key, &shift))
		return -1;
	return static_cast<SHORT> ((shift ? 0x0100 : 0) | key);
}

SHORT VkKeyScanW (WCHAR ch) { return VkKeyScanExW (ch, GetKeyboardLayout (0)); }

BOOL TranslateMessage (const MSG* message)
{
	if (!message)
		return FALSE;
	UINT m = message->message;
	// Releases count as translated but bring no character.
	if (m == WM_KEYUP || m == WM_SYSKEYUP)
		return TRUE;
	if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
		return FALSE;
	UINT charMessage = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
	if (message->wParam == VK_PACKET)
	{
		WCHAR ch = HIWORD (message->lParam);
		// Posted as WM_CHAR even if the key message was a system one, with a repeat count of 1 as
		// lParam, since the original's high word held the character.
		PostMessageW (message->hwnd, WM_CHAR, ch, 1);
		return TRUE;
	}
	// A key from an X display brings the text its input method made.
	std::u16string text;
	// Text from the input method replaces the layout's translation. An empty text posts nothing
	// but still counts as handled.
	if (display::takeKeyText (message->lPrivate, text))
	{
		for (char16_t ch : text)
			PostMessageW (message->hwnd, charMessage, ch, message->lParam);
		return TRUE;
	}
	BYTE keys[256];
	// Uses the thread's own key state, so a character gets the modifiers in force at this point in
	// its message stream. Masking the scan code to eight bits keeps bit 15 clear for ToUnicode.
	GetKeyboardState (keys);
	WCHAR chars[4];
	int n = ToUnicode (static_cast<UINT> (message->wParam), (message->lParam >> 16) & 0xFF, keys, chars, 4, 0);
	for (int i = 0; i < n; i++)
		PostMessageW (message->hwnd, charMessage, chars[i], message->lParam);
	return TRUE;
}

BOOL GetCursorPos (LPPOINT point)
{
	if (!point)
		return FALSE;
	UserLock lock;
	*point = state ().cursor;
	return TRUE;
}

BOOL SetCursorPos (int x, int y)
{
	{
		UserLock lock;
		state ().cursor = clampToMonitors ({x, y});
	}
	currentQueue ();
	// Windows see the jump as a pointer move, but it is not added to the recorded input.
	routePointer (-1, false, GetTickCount ());
	return TRUE;
}

UINT GetDoubleClickTime ()
{
	UserLock lock;
	return state ().doubleClickTime;
}

BOOL SetDoubleClickTime (UINT milliseconds)
{
	UserLock lock;
	// 0 brings back the default of 500 milliseconds.
	state ().doubleClickTime = milliseconds ? milliseconds : 500;
	return TRUE;
}

BOOL TrackMouseEvent (LPTRACKMOUSEEVENT track)
{
	if (!track || track->cbSize != sizeof (TRACKMOUSEEVENT))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	InputState& s = state ();
	if (track->dwFlags & TME_QUERY)
	{
		// A tracked window that has since been destroyed counts as no tracking.
		bool tracking = lookupWindow (s.trackWindow) != nullptr;
		track->dwFlags = tracking ? (TME_LEAVE | (s.trackFlags & TME_NONCLIENT)) : 0;
		track->hwndTrack = tracking ? s.trackWindow : nullptr;
		track->dwHoverTime = 0;
		return TRUE;
	}
	if (!findWindow (track->hwndTrack))
		return FALSE;
	if (track->dwFlags & TME_CANCEL)
	{
		// A request made for another window is left in place, and the call succeeds all the same.
		if ((track->dwFlags & TME_LEAVE) && s.trackWindow == track->hwndTrack)
			s.trackWindow = nullptr;
		return TRUE;
	}
	// Hover requests are accepted but have no effect.
	if (!(track->dwFlags & TME_LEAVE))
		return TRUE;
	bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
	// Must agree with the test in pointerTargetChanged, or a request could be accepted that the
	// next move ends at once.
	bool inside = s.pointerWindow == track->hwndTrack && (nonClient ? s.pointerHit != HTCLIENT : s.pointerHit == HTCLIENT);
	if (!inside)
	{
		// Not over the window: the notice comes at once.
		Window* w = lookupWindow (track->hwndTrack);
		postToThread (w->threadId, {track->hwndTrack, static_cast<UINT> (nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE), 0,
		                            0, GetTickCount (), s.cursor, 0});
		return TRUE;
	}
	// There is one request for the whole process; a new one replaces that of any other window.
	s.trackWindow = track->hwndTrack;
	s.trackFlags = track->dwFlags & TME_NONCLIENT;
	return TRUE;
}

namespace winposix::testing {

std::vector<MOUSEINPUT> sentMouseInputs ()
{
	UserLock lock;
	// The caller gets a copy, made under the lock, so later input does not change it.
	return sentMouse ();
}

void clearSentMouseInputs ()
{
	UserLock lock;
	sentMouse ().clear ();
}

} // namespace winposix::testing
