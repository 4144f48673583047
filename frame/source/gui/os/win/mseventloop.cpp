// The shell's message loop, its dispatch routine, the key path and the
// keyboard and mouse state.

#include "gui/os/win/mseventhandler.h"

#include "base/fwidechar.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"

#include <cmath>
#include <string>

namespace {

// Ties a framework key code to a Windows virtual key. Several Windows keys may share one framework
// code: 24 stands for both VK_INSERT and VK_NUMPAD0 in the main table.
struct KeyPair
{
	// 0 ends a table, so no real key may use that code.
	uint8 frameworkKey;
	uint8 windowsKey;
};

// Searched from the start; the first pair with the message's key wins.
const KeyPair kMainKeys[] = {
	{54, VK_RSHIFT}, {54, VK_LSHIFT}, {54, VK_SHIFT}, {55, VK_CONTROL}, {55, VK_RCONTROL}, {55, VK_LCONTROL},
	{56, VK_RMENU}, {56, VK_LMENU}, {56, VK_MENU}, {1, VK_BACK}, {2, VK_TAB}, {4, VK_RETURN}, {5, VK_PAUSE},
	{6, VK_ESCAPE}, {7, VK_SPACE}, {38, VK_DELETE}, {24, VK_INSERT}, {25, VK_END}, {26, VK_DOWN}, {27, VK_NEXT},
	{28, VK_LEFT}, {29, VK_CLEAR}, {30, VK_RIGHT}, {31, VK_HOME}, {32, VK_UP}, {33, VK_PRIOR}, {23, VK_HELP},
	{24, VK_NUMPAD0}, {25, VK_NUMPAD0 + 1}, {26, VK_NUMPAD0 + 2}, {27, VK_NUMPAD0 + 3}, {28, VK_NUMPAD0 + 4},
	{29, VK_NUMPAD0 + 5}, {30, VK_NUMPAD0 + 6}, {31, VK_NUMPAD0 + 7}, {32, VK_NUMPAD0 + 8}, {33, VK_NUMPAD0 + 9},
	{34, VK_MULTIPLY}, {35, VK_ADD}, {37, VK_SUBTRACT}, {38, VK_DECIMAL}, {40, VK_F1}, {41, VK_F1 + 1},
	{42, VK_F1 + 2}, {43, VK_F1 + 3}, {44, VK_F1 + 4}, {45, VK_F1 + 5}, {46, VK_F1 + 6}, {47, VK_F1 + 7},
	{48, VK_F1 + 8}, {49, VK_F1 + 9}, {50, VK_F1 + 10}, {51, VK_F1 + 11}, {65, VK_F13}, {66, VK_F13 + 1},
	{67, VK_F13 + 2}, {68, VK_F13 + 3}, {69, VK_F13 + 4}, {70, VK_F13 + 5}, {71, VK_F13 + 6}, {52, VK_NUMLOCK},
	{53, VK_SCROLL}, {0, 0}};

// Used when bit 24 of the key message's lParam marks an extended key. The same Windows key then
// gets another code: VK_RETURN is 4 in the main table and 19 here, which tells the keypad's Enter
// from the main one.
const KeyPair kExtendedKeys[] = {
	{19, VK_RETURN}, {39, VK_DIVIDE}, {21, VK_INSERT}, {9, VK_END}, {10, VK_HOME}, {22, VK_DELETE}, {11, VK_LEFT},
	{12, VK_UP}, {13, VK_RIGHT}, {14, VK_DOWN}, {15, VK_PRIOR}, {16, VK_NEXT}, {54, VK_SHIFT}, {55, VK_CONTROL},
	{56, VK_MENU}, {58, VK_APPS}, {59, VK_MEDIA_PLAY_PAUSE}, {60, VK_MEDIA_STOP}, {61, VK_MEDIA_PREV_TRACK},
	{62, VK_MEDIA_NEXT_TRACK}, {63, VK_VOLUME_UP}, {64, VK_VOLUME_DOWN}, {0, 0}};

constexpr uint8 kKeyShift = 54;
constexpr uint8 kKeyControl = 55;
constexpr uint8 kKeyAlt = 56;

// The key last pressed while keys go on to a host window (start-up mode 3); handleKeyMessage
// compares releases with it.
UKeyCode lastHostKey;

// Answers 0 when the table does not hold the key, which callers read as "no framework key".
uint8 lookUp (const KeyPair* table, WPARAM windowsKey)
{
	for (; table->frameworkKey; table++)
		if (table->windowsKey == windowsKey)
			return table->frameworkKey;
	return 0;
}

bool isDown (int windowsKey)
{
	// The high bit is the key's state at this moment, not its state when the current message was
	// queued.
	return (GetAsyncKeyState (windowsKey) & 0x8000) != 0;
}

bool isKeyMessage (UINT message)
{
	return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Climbs from a native window to the nearest one the desktop knows. It stops at the first window
// without WS_CHILD, since GetParent would answer the owner of a popup and the search would leave
// the window's own tree.
UWindow* findFrameworkWindowAbove (HWND window)
{
	while (window && gDesktop)
	{
		if (UWindow* found = gDesktop->findWindow (window))
			return found;
		if (!(GetWindowLongW (window, GWL_STYLE) & WS_CHILD))
			return nullptr;
		window = GetParent (window);
	}
	return nullptr;
}

// Native controls that take keys themselves.
bool isNativeKeyControl (HWND window)
{
	// Class names are compared in upper case. EDIT is looked for anywhere in the name, so that
	// variants such as RICHEDIT50W count too; the other names must match whole.
	char16 name[64] = {};
	GetClassNameW (window, asWCHAR (name), 64);
	char16 upper[64] = {};
	for (int i = 0; i < 63 && name[i]; i++)
		upper[i] = (name[i] >= u'a' && name[i] <= u'z') ? static_cast<char16> (name[i] - 32) : name[i];
	std::u16string text = upper;
	return text.find (u"EDIT") != std::u16string::npos || text == u"BUTTON" || text == u"SCROLLBAR" ||
	       text == u"COMBOBOX" || text == u"LISTBOX";
}

// Offers a key to the controller before Windows dispatches it; true means it was consumed and must
// not be dispatched.
bool preTranslateKey (const MSG& message)
{
	if (!isKeyMessage (message.message))
		return false;
	// Must be cleared first: handleKeyMessage refuses every key while the flag of an earlier
	// message is still set.
	keyAlreadyOffered = false;
	if (message.message == WM_KEYDOWN || message.message == WM_KEYUP)
	{
		// Plain keys stay with a visible native control and with windows outside the framework.
		// System keys (Alt combinations) skip these tests and are offered wherever the focus is.
		if (IsWindowVisible (message.hwnd) && isNativeKeyControl (message.hwnd))
			return false;
		if (message.hwnd != frameWindow && message.hwnd != mdiClientWindow && !findFrameworkWindowAbove (message.hwnd))
			return false;
	}
	if (handleKeyMessage (message.hwnd, message.message, message.wParam, message.lParam))
		return true;
	// The controller has declined the key, so a window procedure that calls handleKeyMessage
	// during the dispatch does not offer it a second time.
	keyAlreadyOffered = true;
	return false;
}

// Carries the search through EnumThreadWindows: a window that answers kInstanceSignature is the
// host, and the first one without parent or owner is kept as fallback.
struct HostSearch
{
	HWND origin;
	HWND host;
	HWND fallback;
};

BOOL CALLBACK findHostWindow (HWND window, LPARAM data)
{
	// Returning TRUE goes on with the enumeration, FALSE ends it. The origin, the shell's own
	// windows and framework windows are passed over, so a key is not sent back to where it came
	// from.
	HostSearch& search = *reinterpret_cast<HostSearch*> (data);
	if (window == search.origin || window == frameWindow || window == mdiClientWindow)
		return TRUE;
	if (gDesktop && gDesktop->findWindow (window))
		return TRUE;
	if (SendMessageW (window, kInstanceQueryMessage, 0, 0) == kInstanceSignature)
	{
		search.host = window;
		return FALSE;
	}
	if (!search.fallback && !GetParent (window))
		search.fallback = window;
	return TRUE;
}

// Posts the key to the host found on this thread. True means that a window was found, not that it
// used the key.
bool forwardToHost (HWND origin, UINT message, WPARAM wParam, LPARAM lParam)
{
	HostSearch search {origin, nullptr, nullptr};
	EnumThreadWindows (GetCurrentThreadId (), &findHostWindow, reinterpret_cast<LPARAM> (&search));
	HWND host = search.host ? search.host : search.fallback;
	if (!host)
		return false;
	PostMessageW (host, message, wParam, lParam);
	return true;
}

// When the pointer moves over a native child that is not itself a framework window, the nearest
// framework window above it would see nothing, so it is told here in its own coordinates.
bool forwardChildMouseMove (const MSG& message)
{
	HWND native = message.hwnd;
	UWindow* window = nullptr;
	for (HWND w = native; w && !window; w = GetParent (w))
		window = gDesktop ? gDesktop->findWindow (w) : nullptr;
	if (window && window->getNativeHandle () != native)
	{
		// The int16 casts keep the sign: a captured mouse left of the window gives x = 0xFFFB,
		// which must read as -5, not 65531.
		POINT where {static_cast<int16> (LOWORD (message.lParam)), static_cast<int16> (HIWORD (message.lParam))};
		MapWindowPoints (native, window->getNativeHandle (), &where, 1);
		uint32 buttons = ((message.wParam & MK_LBUTTON) ? 1 : 0) | ((message.wParam & MK_RBUTTON) ? 4 : 0) |
		                 ((message.wParam & MK_MBUTTON) ? 2 : 0);
		window->onMouse (UWindow::kMouseMoved, Point (where.x, where.y), buttons, 0);
	}
	return true;
}

// The Windows key of a framework key that is down now; 0 when none.
int windowsKeyOf (const UKeyCode& key)
{
	// Undoes the offset translateKeyMessage adds to digits and letters: 'A' is 65, its framework
	// code 145, and 145 - 80 is 65 again.
	if (key.virtualKey >= 128)
		return key.virtualKey - 80;
	if (key.virtualKey == 7)
		return VK_SPACE;
	if (key.virtualKey > 0)
	{
		// As several Windows keys share a code, the one held now is chosen: for 54 that may be the
		// left, the right or the extended Shift.
		for (const KeyPair* table : {kMainKeys, kExtendedKeys})
			for (const KeyPair* pair = table; pair->frameworkKey; pair++)
				if (pair->frameworkKey == key.virtualKey && isDown (pair->windowsKey))
					return pair->windowsKey;
		return 0;
	}
	if (!key.character)
		return 0;
	// The low byte is the virtual key; the high byte holds the shift state and is dropped.
	return VkKeyScanW (key.character) & 0xFF;
}

} // namespace

// ---- The loop -------------------------------------------------------------------------------------------

void MsEventHandler::run ()
{
	running = true;
	while (running)
		waitAndDispatch ();
	openArgumentsLeft ();
}

void MsEventHandler::quit ()
{
	// Only the flag changes, so run ends after the message in hand has been dispatched.
	running = false;
}

void MsEventHandler::waitAndDispatch ()
{
	// The message is kept in the member because waitForDoubleClick later compares a second press
	// with it.
	GetMessageW (&currentMessage, nullptr, 0, 0);
	dispatchMessage (currentMessage, false);
}

LRESULT MsEventHandler::dispatchMessage (MSG& message, bool repost)
{
	if (repost)
	{
		switch (message.message)
		{
			case WM_KEYDOWN:
			case WM_KEYUP:
			case WM_SYSKEYDOWN:
			case WM_SYSKEYUP:
			case WM_LBUTTONUP:
			case WM_RBUTTONUP:
			case WM_MBUTTONUP:
				// The answer here is PostMessageW's result, not that of a window procedure.
				return PostMessageW (message.hwnd, message.message, message.wParam, message.lParam);
		}
	}
	else if (preTranslateKey (message))
		return 1;
	// MDI accelerators such as Ctrl+F6 are tried in start-up mode 0 only.
	if (getStartupMode () != 0 || !TranslateMDISysAccel (mdiClientWindow, &message))
		TranslateMessage (&message);
	LRESULT result = DispatchMessageW (&message);
	if (message.message == WM_MOUSEMOVE)
		return forwardChildMouseMove (message);
	return result;
}

void MsEventHandler::flushEvents ()
{
	// Runs the idle pass directly, which is why the frame's own timer ticks are dropped below
	// instead of being dispatched.
	if (gController)
		gController->onIdle (true);
	MSG message;
	// The limit of five keeps fast timers, which can be due again at once, from holding the caller
	// here.
	for (int i = 0; i < 5 && PeekMessageW (&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD); i++)
		if (message.hwnd != frameWindow)
			dispatchMessage (message, true);
	while (PeekMessageW (&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD))
		dispatchMessage (message, true);
	while (PeekMessageW (&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE | PM_NOYIELD))
		dispatchMessage (message, true);
	// Takes a single message, not all: keys and button releases are posted back to the queue, so a
	// loop until it is empty would meet them again and again.
	if (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
		dispatchMessage (message, true);
}

bool MsEventHandler::hasPendingEvents ()
{
	// A cheap test first. The status bits can be set although no message is left to fetch, so
	// PeekMessageW has the last word.
	if (GetQueueStatus (0x4BF) == 0)
		return false;
	MSG message;
	return PeekMessageW (&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

bool MsEventHandler::waitKeyReleased (const UKeyCode& key)
{
	int windowsKey = windowsKeyOf (key);
	if (!windowsKey)
		return false;
	if (!isDown (windowsKey))
		return true;
	do
	{
		// Windows keep painting during the wait. A press of another key ends it with true although
		// the first key may still be down, and that press stays in the queue.
		flushEvents ();
		MSG message;
		if (PeekMessageW (&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) ||
		    PeekMessageW (&message, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE))
		{
			UKeyCode waiting;
			if (!translateKeyMessage (message.lParam, message.wParam, waiting) || waiting.isNotEqual (key))
				break;
			PeekMessageW (&message, nullptr, message.message, message.message, PM_REMOVE);
		}
	} while (isDown (windowsKey));
	return true;
}

bool MsEventHandler::waitForDoubleClick ()
{
	// Counted from the time of the last message fetched, not from this call, so time already spent
	// on the first click is included.
	DWORD deadline = static_cast<DWORD> (GetMessageTime ()) + GetDoubleClickTime ();
	Point start = gController ? gController->getMousePosition () : Point ();
	// The right and bottom edges are outside: from x = 100 the pointer may be at 97 to 102.
	Rect box (start.x - 3, start.y - 3, start.x + 3, start.y + 3);
	// The signed difference survives the wrap of the tick count: with deadline 0x64 and tick
	// 0xFFFFFFF0 it is -116, so the wait goes on.
	while (static_cast<int32> (GetTickCount () - deadline) < 0)
	{
		Point where;
		getMousePosition (where);
		if (!(where.x >= box.left && where.x < box.right && where.y >= box.top && where.y < box.bottom))
			return false;
		MSG press;
		if (PeekMessageW (&press, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE | PM_NOYIELD))
		{
			// If the current message is itself a left press, the second must have the same window
			// and the same wParam, hence the same modifier keys. A press that differs is taken
			// from the queue and the wait continues.
			if (currentMessage.message != WM_LBUTTONDOWN ||
			    (press.wParam == currentMessage.wParam && press.hwnd == currentMessage.hwnd))
				return true;
		}
		flushEvents ();
	}
	return false;
}

uint32 MsEventHandler::charFromScanCode (uint32 scanCode)
{
	HKL layout = GetKeyboardLayout (0);
	return MapVirtualKeyExW (MapVirtualKeyExW (scanCode, MAPVK_VSC_TO_VK, layout), MAPVK_VK_TO_CHAR, layout);
}

bool MsEventHandler::getMousePosition (Point& where)
{
	// Zeroed so that a failed GetCursorPos yields (0, 0); the result is in screen coordinates.
	POINT p {};
	GetCursorPos (&p);
	where = Point (p.x, p.y);
	return true;
}

void MsEventHandler::setMousePosition (const Point& where)
{
	SetCursorPos (where.x, where.y);
}

uint32 MsEventHandler::getMouseButtons ()
{
	// GetAsyncKeyState reports the physical buttons, so with swapped buttons the left one must
	// count as secondary (4) and the right as primary (1).
	bool swapped = GetSystemMetrics (SM_SWAPBUTTON) != 0;
	uint32 bits = 0;
	if (isDown (VK_LBUTTON))
		bits |= swapped ? 4 : 1;
	if (isDown (VK_RBUTTON))
		bits |= swapped ? 1 : 4;
	if (isDown (VK_MBUTTON))
		bits |= 2;
	return bits;
}

uint32 MsEventHandler::getModifiers ()
{
	return (isDown (VK_MENU) ? UKeyCode::kAlt : 0) | (isDown (VK_CONTROL) ? UKeyCode::kControl : 0) |
	       (isDown (VK_SHIFT) ? UKeyCode::kShift : 0);
}

bool MsEventHandler::isEscapePressed ()
{
	return isDown (VK_ESCAPE);
}

bool MsEventHandler::enableScreenSaver (bool on)
{
	// The system's setting is remembered once, at the first call that really changes it; later
	// calls must not overwrite it with a value set here.
	if (!screenSaverChanged)
	{
		BOOL current = FALSE;
		SystemParametersInfoW (SPI_GETSCREENSAVEACTIVE, 0, &current, 0);
		if ((current != FALSE) != on)
		{
			savedScreenSaverActive = current;
			screenSaverChanged = true;
		}
	}
	SystemParametersInfoW (SPI_SETSCREENSAVEACTIVE, on ? TRUE : FALSE, nullptr, 0);
	return true;
}

// ---- Keys and the wheel -----------------------------------------------------------------------------------

bool translateKeyMessage (LPARAM lParam, WPARAM windowsKey, UKeyCode& out)
{
	// Done before any return, so the controller's modifiers are current even for keys that map to
	// nothing.
	if (gController)
		gController->setModifiers (MsEventHandler::object ()->getModifiers ());
	if (windowsKey == VK_CAPITAL)
		return false;
	out = UKeyCode ();
	if ((windowsKey >= '0' && windowsKey <= '9') || (windowsKey >= 'A' && windowsKey <= 'Z'))
		out.virtualKey = static_cast<uint8> (windowsKey + 80);
	else if (windowsKey == VK_SPACE)
		out.virtualKey = 7;
	else
		out.virtualKey = lookUp ((lParam & (1 << 24)) ? kExtendedKeys : kMainKeys, windowsKey);

	BYTE state[256] = {};
	GetKeyboardState (state);
	UINT scanCode = (static_cast<UINT> (lParam) >> 16) & 0xFF;
	char16 text[2] = {};
	// First try with the real keyboard state. Control characters other than line feed, return and
	// tab are refused: Ctrl+A yields 1 and goes on to the second try.
	if (ToUnicode (static_cast<UINT> (windowsKey), scanCode, state, asWCHAR (text), 1, 0) == 1 &&
	    (text[0] >= 32 || text[0] == 10 || text[0] == 13 || text[0] == 9))
		out.character = text[0];
	if (!out.character)
	{
		// With the modifiers cleared the key yields its plain character, so Ctrl+A becomes 'a'
		// with the Control modifier. The Caps Lock state is left in.
		for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,
		                VK_RMENU})
			state[key] = 0;
		text[0] = 0;
		if (ToUnicode (static_cast<UINT> (windowsKey), scanCode, state, asWCHAR (text), 1, 0) == 1 && text[0] >= 32)
			out.character = text[0];
	}
	// Once more with the real state: it puts the layout's dead-key state back.
	BYTE real[256] = {};
	GetKeyboardState (real);
	ToUnicode (static_cast<UINT> (windowsKey), scanCode, real, asWCHAR (text), 1, 0);

	if (!out.character && !out.virtualKey)
		return false;
	out.modifiers = static_cast<uint8> (gController ? gController->getModifiers ()
	                                                : MsEventHandler::object ()->getModifiers ());
	return true;
}

bool handleKeyMessage (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
	bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
	if ((!down && !up) || keyAlreadyOffered)
		return false;
	UKeyCode key;
	if (!translateKeyMessage (lParam, wParam, key))
		return false;
	bool handled = false;
	if (gController)
		handled = down ? gController->dispatchKeyDown (key) : gController->dispatchKeyUp (key);
	if (key.virtualKey == kKeyAlt)
	{
		if (handled || !gApplication)
			return handled;
		// In mode 3 Alt goes on to the checks below, which leave it to Windows.
		if (getStartupMode () != 3)
			return true;  // Windows would open the system menu
	}
	else if (handled)
		return true;
	if (getStartupMode () == 3 && !(gDesktop && gDesktop->isInModalState ()))
	{
		// Modifier keys alone are not forwarded to the host.
		if (key.virtualKey == kKeyShift || key.virtualKey == kKeyControl || key.virtualKey == kKeyAlt)
			return false;
		// A release is forwarded only if it matches the last press: after A down, B down, A up,
		// that last message stays here.
		if (down)
			lastHostKey = key;
		if (key.isEqual (lastHostKey))
			return forwardToHost (window, message, wParam, lParam);
	}
	return false;
}

bool dispatchMouseWheel (HWND /*window*/, WPARAM wParam, LPARAM lParam)
{
	double notches = static_cast<int16> (HIWORD (wParam)) / 120.0;
	// Rounds away from zero so that fine wheels still move: a delta of 30 is 0.25 notches and
	// gives 1 step, -30 gives -1.
	double steps = notches >= 0 ? std::ceil (notches) : std::floor (notches);
	UWindow* target = gDesktop ? gDesktop->getMouseWindow () : nullptr;
	if (!target)
		return false;
	// Wheel messages carry screen coordinates, unlike mouse moves, and onWheel is given the
	// target's client coordinates.
	POINT where {static_cast<int16> (LOWORD (lParam)), static_cast<int16> (HIWORD (lParam))};
	if (target->getNativeHandle ())
		ScreenToClient (target->getNativeHandle (), &where);
	return target->onWheel (0.0, steps, Point (where.x, where.y));
}
