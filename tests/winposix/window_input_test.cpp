// Injected input: where mouse and keys go, double clicks, the wheel, key
// messages and key state, the US layout, mouse tracking and SendInput.

#include "window_fixture.h"

#include <algorithm>

using namespace wintest;

namespace {

// The input messages waiting, taken without dispatching.
std::vector<MSG> takeInput ()
{
	std::vector<MSG> list;
	MSG msg;
	// The flags limit this to input and posted messages. WM_PAINT is kept out, since it can't be
	// removed by taking it and would keep the loop going. WM_TIMER counts as posted here and is
	// dropped below.
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE))
		if (msg.message != WM_TIMER)
			list.push_back (msg);
	return list;
}

// Reduces messages to their numbers, so that a whole sequence can be compared at once.
std::vector<UINT> kinds (const std::vector<MSG>& list)
{
	std::vector<UINT> out;
	for (const MSG& m : list)
		out.push_back (m.message);
	return out;
}

// Adds a driven clock to the window fixture outside Windows, so that the time between two clicks
// is exact, and puts the swapped-button setting back after each test.
class Input : public WindowTest
{
protected:
	void SetUp () override
	{
		// Must run first, because it switches to the real clock and would undo the test clock set
		// below.
		WindowTest::SetUp ();
#ifndef _WIN32
		testing_::useTestClock (10000);
#endif
	}
	void TearDown () override
	{
		// The base class doesn't reset this setting; left swapped, it would turn left clicks into
		// right clicks in later tests.
		testing_::setMouseButtonsSwapped (false);
		WindowTest::TearDown ();
	}
};

} // namespace

// ---- The mouse -------------------------------------------------------------------------------

TEST_F (Input, MouseMessagesGoToTheWindowUnderThePointer)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), w);
	pump ();
	POINT origin {0, 0};
	// Frame and caption sizes depend on the system, so the client area's place on the screen is
	// asked for rather than assumed.
	ClientToScreen (w, &origin);
	// Moves waiting together merge into one: each is taken before the next.
	std::vector<MSG> got;
	// The first point is in the client area, the second in the child, and the third 2 pixels below
	// the window's top edge at 100, on the sizing border.
	for (POINT to : {POINT {origin.x + 100, origin.y + 80}, POINT {origin.x + 20, origin.y + 30}, POINT {origin.x + 100, 102}})
	{
		testing_::moveMouseTo (to.x, to.y);
		std::vector<MSG> one = takeInput ();
		got.insert (got.end (), one.begin (), one.end ());
	}
	ASSERT_EQ (got.size (), 3u);
	EXPECT_EQ (got[0].hwnd, w);
	EXPECT_EQ (got[0].message, static_cast<UINT> (WM_MOUSEMOVE));
	EXPECT_EQ (got[0].lParam, MAKELPARAM (100, 80)) << "client coordinates";
	EXPECT_EQ (got[0].pt.x, origin.x + 100) << "and the screen point";
	EXPECT_EQ (got[1].hwnd, child);
	// The point is (20, 30) in w's client area and the child starts at (10, 10) there, which
	// leaves (10, 20).
	EXPECT_EQ (got[1].lParam, MAKELPARAM (10, 20));
	EXPECT_EQ (got[2].hwnd, w);
	EXPECT_EQ (got[2].message, static_cast<UINT> (WM_NCMOUSEMOVE)) << "over the frame";
	EXPECT_EQ (got[2].wParam, static_cast<WPARAM> (HTTOP));
	EXPECT_EQ (got[2].lParam, MAKELPARAM (origin.x + 100, 102)) << "screen coordinates";
}

TEST_F (Input, ButtonMessagesCarryTheKeysHeldAndChildrenTellTheirParents)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), w);
	pump ();
	log ().clear ();
	testing_::pressKey (VK_SHIFT);
	testing_::moveMouseTo (20, 20);
	testing_::pressMouseButton (MouseButton::left);
	testing_::pressMouseButton (MouseButton::right);
	testing_::releaseMouseButton (MouseButton::right);
	testing_::releaseMouseButton (MouseButton::left);
	testing_::releaseKey (VK_SHIFT);
	// Taking the messages is enough: they aren't dispatched, yet the parent is notified, since
	// that message is sent while the press is being retrieved.
	std::vector<MSG> got = takeInput ();
	// Told as each press is taken from the queue.
	EXPECT_EQ (log ().takeOnly ({WM_PARENTNOTIFY}), (Log {"w WM_PARENTNOTIFY", "w WM_PARENTNOTIFY"}));
	// The Shift messages go to the window with the focus, so filtering by child leaves only the
	// mouse.
	std::vector<MSG> mouse;
	for (const MSG& m : got)
		if (m.hwnd == child)
			mouse.push_back (m);
	ASSERT_EQ (kinds (mouse), (std::vector<UINT> {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP}));
	// The flags show the state after the event: a press includes its own button, and the last
	// release leaves only Shift.
	EXPECT_EQ (mouse[1].wParam, static_cast<WPARAM> (MK_LBUTTON | MK_SHIFT));
	EXPECT_EQ (mouse[2].wParam, static_cast<WPARAM> (MK_LBUTTON | MK_RBUTTON | MK_SHIFT));
	EXPECT_EQ (mouse[4].wParam, static_cast<WPARAM> (MK_SHIFT));
}

TEST_F (Input, DoubleClicksOnlyForClassesThatAskForThem)
{
	HWND wants = createWindow ("wants", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND plain = createWindow ("plain", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100), nullptr, 0, nullptr, u"RecorderPlain");
	pump ();
	// A click of the left button `pause` ms after the one before: the stand-in's
	// clock is driven, and Windows takes the time stamps the input gives.
#ifndef _WIN32
	auto clickAfter = [] (DWORD pause, int x, int y) {
		testing_::advanceTestClock (pause);
		testing_::clickAt (x, y);
	};
#else
	// Captured by reference, so the pauses add up over the calls and each click is stamped later
	// than the one before, without any real waiting.
	DWORD clock = GetTickCount ();
	auto clickAfter = [&clock] (DWORD pause, int x, int y) {
		clock += pause;
		testing_::moveMouseTo (x, y);
		INPUT input[2] = {};
		for (INPUT& one : input)
		{
			one.type = INPUT_MOUSE;
			one.mi.time = clock;
		}
		input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
		input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
		SendInput (2, input, sizeof (INPUT));
	};
#endif
	// Empties the queue but keeps only presses and double clicks, as moves and releases say
	// nothing about how a click was counted.
	auto presses = [] () {
		std::vector<UINT> out;
		for (const MSG& m : takeInput ())
			if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)
				out.push_back (m.message);
		return out;
	};
	struct Case
	{
		HWND window;
		int x, y;
		DWORD pause;
		int secondDx;
		std::vector<UINT> expected;
	};
	// The double-click rectangle is 4 pixels wide around the first click; the
	// time is the system's setting, which a user may have changed.
	const DWORD doubleClick = GetDoubleClickTime ();
	// With a double-click time of 500 ms this is max (1000, 1001) = 1001 ms, too long for a click
	// to pair with an earlier one.
	const DWORD apart = std::max<DWORD> (1000, 2 * doubleClick + 1);  // far from any click before
	// Against a plain double click, each row varies one thing: the distance, the pause or the
	// class. With a 4 pixel rectangle centred on the first click, 1 pixel is inside, 2 is on the
	// edge and 3 is outside.
	const Case cases[] = {
		{wants, 50, 50, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
		{wants, 50, 50, 100, 1, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
#ifndef _WIN32
		// The stand-in counts the rectangle's edge in; Windows documents no edge.
		{wants, 50, 50, 100, 2, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
#endif
		{wants, 50, 50, 100, 3, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
		{wants, 50, 50, doubleClick + 1, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
		{plain, 250, 50, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
	};
	for (const Case& c : cases)
	{
		// The long pause separates this case from the last click of the case before, which could
		// otherwise form a pair with it.
		clickAfter (apart, c.x, c.y);
		clickAfter (c.pause, c.x + c.secondDx, c.y);
		// Both clicks are queued before either is taken, so the outcome rests on their time stamps
		// and not on when they are read.
		EXPECT_EQ (presses (), c.expected) << c.pause << " ms, " << c.secondDx << " px";
	}
	// A third click starts over.
	for (DWORD pause : {apart, DWORD (0), DWORD (0)})
		clickAfter (pause, 50, 50);
	// The double click uses up the pair: the third press follows at once and at the same place,
	// but counts as a first click again.
	EXPECT_EQ (presses (), (std::vector<UINT> {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
	// The caption double-clicks without the class style.
	HWND framed = createWindow ("framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (400, 400, 300, 200), nullptr, 0, nullptr,
	                            u"RecorderPlain");
	pump ();
	// The window's top is at 400, so y 410 falls into the caption, outside the client area.
	clickAfter (apart, 500, 410);
	clickAfter (0, 500, 410);
	std::vector<UINT> caption;
	for (const MSG& m : takeInput ())
		if (m.hwnd == framed && (m.message == WM_NCLBUTTONDOWN || m.message == WM_NCLBUTTONDBLCLK))
			caption.push_back (m.message);
	EXPECT_EQ (caption, (std::vector<UINT> {WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK}));
}

TEST_F (Input, WheelGoesToTheFocusInScreenCoordinatesAndUpToTheParent)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), w);
	HWND elsewhere = createWindow ("elsewhere", WS_POPUP | WS_VISIBLE, at (500, 500, 50, 50));
	// elsewhere was created last and is active, so activation and focus are moved back to w and
	// its child before the wheel turns.
	SetActiveWindow (w);
	SetFocus (child);
	pump ();
	// Windows may be set to give the wheel to the window under the pointer.
#ifndef _WIN32
	POINT pointer {520, 520};  // over another window
#else
	POINT pointer {20, 20};  // over the focus
#endif
	testing_::moveMouseTo (pointer.x, pointer.y);
	takeInput ();
	log ().clear ();
	testing_::turnMouseWheel (-120);
	MSG msg;
	// The filter takes the wheel message alone, whatever else may be waiting.
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE));
	EXPECT_EQ (msg.hwnd, child);
	EXPECT_EQ (GET_WHEEL_DELTA_WPARAM (msg.wParam), -120);
	// Wheel positions are screen coordinates, so the pointer's position is expected unchanged,
	// with no offset for the child.
	EXPECT_EQ (msg.lParam, MAKELPARAM (pointer.x, pointer.y));
	DispatchMessageW (&msg);
	// The child doesn't answer, so its default procedure passes the message on to the parent.
	// Taking it without DispatchMessageW would have logged neither.
	EXPECT_EQ (log ().takeOnly ({WM_MOUSEWHEEL}), (Log {"child WM_MOUSEWHEEL", "w WM_MOUSEWHEEL"}));
	(void) elsewhere;
}

TEST_F (Input, TransparentWindowsLetClicksThrough)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	// Covers the part of w that is clicked. Answering the hit test with HTTRANSPARENT sends the
	// search on to the window below on the same thread.
	HWND glass = createWindow ("glass", WS_CHILD | WS_VISIBLE, at (0, 0, 100, 100), w, 0,
	                           [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                           return m == WM_NCHITTEST ? std::optional<LRESULT> (HTTRANSPARENT) : std::nullopt;
	                           });
	ASSERT_TRUE (glass);
	pump ();
	testing_::clickAt (50, 50);
	for (const MSG& m : takeInput ())
		EXPECT_EQ (m.hwnd, w) << messageName (m.message);
}

TEST_F (Input, ChildrenLetTheirParentChooseTheCursorFirst)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200), nullptr, 0,
	                       [] (HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
		                       // The low word of lp is the hit-test code. Claiming only HTCLIENT
		                       // leaves the other areas to the default procedure, which the last
		                       // check relies on.
		                       if (m == WM_SETCURSOR && LOWORD (lp) == HTCLIENT)
			                       return TRUE;
		                       return std::nullopt;
	                       });
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), w);
	pump ();
	log ().clear ();
	testing_::moveMouseTo (20, 20);
	pump ();  // asked as the move is taken
	// The child comes first because it is under the pointer; its default procedure then asks the
	// parent.
	EXPECT_EQ (log ().takeOnly ({WM_SETCURSOR}), (Log {"child WM_SETCURSOR", "w WM_SETCURSOR"}));
	// The parent's TRUE ends the handling and comes back through the child as the result of the
	// call.
	EXPECT_EQ (SendMessageW (child, WM_SETCURSOR, reinterpret_cast<WPARAM> (child), MAKELPARAM (HTCLIENT, WM_MOUSEMOVE)),
	           TRUE);
	// The parent gives no answer of its own for HTBORDER, so the FALSE comes from the default
	// procedures.
	EXPECT_EQ (SendMessageW (child, WM_SETCURSOR, reinterpret_cast<WPARAM> (child), MAKELPARAM (HTBORDER, WM_MOUSEMOVE)),
	           FALSE);
}

TEST_F (Input, SwappedButtonsTurnThePhysicalLeftIntoTheRight)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	testing_::setMouseButtonsSwapped (true);
	EXPECT_EQ (GetSystemMetrics (SM_SWAPBUTTON), 1);
	testing_::moveMouseTo (50, 50);
	testing_::pressMouseButton (MouseButton::left);
	// The asynchronous state goes by the physical button, so the left one counts as down although
	// the message below speaks of the right.
	EXPECT_LT (GetAsyncKeyState (VK_LBUTTON), 0) << "the physical button";
	EXPECT_GE (GetAsyncKeyState (VK_RBUTTON), 0);
	std::vector<MSG> got = takeInput ();
	ASSERT_FALSE (got.empty ());
	EXPECT_EQ (got.back ().message, static_cast<UINT> (WM_RBUTTONDOWN));
	EXPECT_EQ (got.back ().wParam, static_cast<WPARAM> (MK_RBUTTON));
	// GetKeyState changes as messages are taken, so this holds only after takeInput.
	EXPECT_LT (GetKeyState (VK_RBUTTON), 0) << "the logical button, once taken";
	// The same physical button has to be let go, or the next test would start with it held.
	testing_::releaseMouseButton (MouseButton::left);
	takeInput ();
	(void) w;
}

TEST_F (Input, SendInputMovesRelativeAndAbsolute)
{
	INPUT inputs[2] {};
	inputs[0].type = inputs[1].type = INPUT_MOUSE;
	inputs[0].mi.dwFlags = inputs[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE;
	inputs[0].mi.dx = -4;
	inputs[1].mi.dx = 4;
	// A known starting point, so that the relative steps can be checked as positions: 100 - 4 =
	// 96, then back to 100.
	SetCursorPos (100, 100);
	EXPECT_EQ (SendInput (1, inputs, sizeof (INPUT)), 1u);
	POINT p;
	GetCursorPos (&p);
	EXPECT_EQ (p.x, 96);
	EXPECT_EQ (SendInput (1, inputs + 1, sizeof (INPUT)), 1u);
	GetCursorPos (&p);
	EXPECT_EQ (p.x, 100);
	// A wrong structure size makes the whole call fail: no event is inserted, and the cursor stays
	// where it was.
	EXPECT_EQ (SendInput (2, inputs, sizeof (INPUT) - 4), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));

	INPUT absolute {};
	absolute.type = INPUT_MOUSE;
	// Absolute coordinates run from 0 to 65535 across the screen, whatever its size. On a screen
	// of 1920 by 1080, 32768 is expected to give x 960 and 65535 the last row, 1079.
	absolute.mi = {32768, 65535, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0};
	SendInput (1, &absolute, sizeof (INPUT));
	GetCursorPos (&p);
	EXPECT_EQ (p.x, GetSystemMetrics (SM_CXSCREEN) / 2);
	EXPECT_EQ (p.y, GetSystemMetrics (SM_CYSCREEN) - 1);
}

TEST_F (Input, PointerLeavingATrackedWindowIsNoticedOnce)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (600, 100, 100, 100));
	pump ();
	// Windows notices a leave in its own time: the leaves so far, once the
	// other window's (tracked last) has come.
	auto leavesUntilTheOthers = [this, other] () {
		// Enters the other window, asks to be told when the pointer leaves it, and leaves again.
		// Its message marks the end, so one that should not have come has had time to show up in
		// the list.
		testing_::moveMouseTo (650, 150);
		pump ();
		TRACKMOUSEEVENT last {sizeof (last), TME_LEAVE, other, HOVER_DEFAULT};
		EXPECT_TRUE (TrackMouseEvent (&last));
		testing_::moveMouseTo (10, 10);
		Log leaves;
		// At most 500 rounds of 10 ms, so a leave that doesn't come ends the wait after some five
		// seconds and fails the comparison.
		for (int i = 0; i < 500 && std::find (leaves.begin (), leaves.end (), "other WM_MOUSELEAVE") == leaves.end (); i++)
		{
			Sleep (10);
			pump ();
			// Taking also clears the log, so each leave is added to the list once.
			Log more = log ().takeOnly ({WM_MOUSELEAVE});
			leaves.insert (leaves.end (), more.begin (), more.end ());
		}
		return leaves;
	};
	TRACKMOUSEEVENT track {sizeof (track), TME_LEAVE, w, HOVER_DEFAULT};
	testing_::moveMouseTo (200, 200);
	pump ();
	ASSERT_TRUE (TrackMouseEvent (&track));
	// TME_QUERY asks nothing new; it fills the structure with the request now in force.
	TRACKMOUSEEVENT query {sizeof (query), TME_QUERY, nullptr, 0};
	ASSERT_TRUE (TrackMouseEvent (&query));
	EXPECT_EQ (query.hwndTrack, w);
	testing_::moveMouseTo (210, 210);
	// y 102 is within the window but outside its client area, and leaving the client area is what
	// counts. The request is used up by that, so going on to (10, 10) adds no second message.
	testing_::moveMouseTo (200, 102);  // onto the frame
	testing_::moveMouseTo (10, 10);
	EXPECT_EQ (leavesUntilTheOthers (), (Log {"w WM_MOUSELEAVE", "other WM_MOUSELEAVE"}));

	testing_::moveMouseTo (200, 200);
	pump ();
	TrackMouseEvent (&track);
	// Cancelling needs the kind of request along with TME_CANCEL, for the same window.
	track.dwFlags = TME_LEAVE | TME_CANCEL;
	ASSERT_TRUE (TrackMouseEvent (&track));
	testing_::moveMouseTo (10, 10);
	EXPECT_EQ (leavesUntilTheOthers (), (Log {"other WM_MOUSELEAVE"})) << "cancelled";
}

TEST_F (Input, TrackingAWindowThePointerIsNotOverTellsTheLeaveAtOnce)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (100, 100, 300, 200));
	// The window starts at (100, 100), so the pointer is outside it when tracking is asked for.
	// The call still succeeds, and the leave it reports is already waiting for the next pump.
	testing_::moveMouseTo (10, 10);
	pump ();
	log ().clear ();
	TRACKMOUSEEVENT track {sizeof (track), TME_LEAVE, w, HOVER_DEFAULT};
	ASSERT_TRUE (TrackMouseEvent (&track));
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_MOUSELEAVE}), (Log {"w WM_MOUSELEAVE"}));
}

TEST_F (Input, MovesMergeWhileTheyWait)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	pump ();
	testing_::moveMouseTo (10, 10);
	testing_::moveMouseTo (20, 20);
	testing_::moveMouseTo (30, 30);
	// The three moves were not taken in between, so only one message remains, with the last
	// position. w starts at the screen's origin, so client and screen coordinates agree.
	std::vector<MSG> got = takeInput ();
	ASSERT_EQ (got.size (), 1u);
	EXPECT_EQ (got[0].lParam, MAKELPARAM (30, 30));
	(void) w;
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F (Input, KeysGoToTheFocusWithScanCodesAndTheExtendedBit)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	testing_::pressKey ('A');
	// Pressing again without a release is how a repeat looks. It gives a second WM_KEYDOWN, not a
	// count of 2 in the first.
	testing_::pressKey ('A');  // the key repeats
	testing_::releaseKey ('A');
	testing_::typeKey (VK_RETURN, true);  // keypad Enter
	testing_::typeKey (VK_RIGHT, true);
	std::vector<MSG> got = takeInput ();
	ASSERT_EQ (got.size (), 7u);
	for (const MSG& m : got)
		EXPECT_EQ (m.hwnd, w);
	EXPECT_EQ (kinds (got), (std::vector<UINT> {WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
	EXPECT_EQ (got[0].wParam, static_cast<WPARAM> ('A'));
	// The low word is the repeat count and the byte above it the scan code: 0x1E shifted by 16,
	// plus 1, is 0x001E0001.
	EXPECT_EQ (static_cast<DWORD> (got[0].lParam), 0x001E0001u) << "scan code 0x1E, repeat 1";
	// Bit 30 says the key was already down, which adds 0x40000000; a release also sets bit 31, so
	// its top byte is 0xC0.
	EXPECT_EQ (static_cast<DWORD> (got[1].lParam), 0x401E0001u) << "was down before";
	EXPECT_EQ (static_cast<DWORD> (got[2].lParam), 0xC01E0001u) << "released";
	// Bit 24 marks an extended key and adds 0x01000000. It is the only difference between the two
	// Enter keys, which share scan code 0x1C.
	EXPECT_EQ (static_cast<DWORD> (got[3].lParam), 0x011C0001u) << "keypad Enter is extended";
	EXPECT_EQ (static_cast<DWORD> (got[5].lParam), 0x014D0001u);
}

TEST_F (Input, AltMakesSystemKeysAndWithoutFocusTheActiveWindowGetsThem)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	testing_::pressKey (VK_MENU);
	testing_::typeKey (VK_F4);
	testing_::releaseKey (VK_MENU);
	// The messages are taken but not dispatched, so this first Alt+F4 doesn't close the window.
	std::vector<MSG> got = takeInput ();
	// Alt let go after another key is no system key: it opens no menu.
	ASSERT_EQ (kinds (got), (std::vector<UINT> {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYUP}));
	EXPECT_EQ (got[0].wParam, static_cast<WPARAM> (VK_MENU));
	EXPECT_TRUE (got[1].lParam & (1 << 29)) << "the Alt context bit";

	// w stays active without the focus. Keys then come to it as system keys, and the clear bit 29
	// shows that Alt is not held.
	SetFocus (nullptr);
	testing_::typeKey ('B');
	got = takeInput ();
	ASSERT_EQ (kinds (got), (std::vector<UINT> {WM_SYSKEYDOWN, WM_SYSKEYUP}));
	EXPECT_EQ (got[0].hwnd, w);
	EXPECT_FALSE (got[0].lParam & (1 << 29));

	// Alt+F4 closes through the default procedure.
	SetFocus (w);
	testing_::pressKey (VK_MENU);
	testing_::typeKey (VK_F4);
	testing_::releaseKey (VK_MENU);
	// This time the keys are dispatched: the default procedure turns Alt+F4 into a close request,
	// and its handling of that destroys the window.
	pump ();
	EXPECT_FALSE (IsWindow (w));
}

TEST_F (Input, TranslateMessageMakesCharactersFromTheKeyState)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	std::u16string typed;
	setHandler (w, [&typed] (HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		// Collected without answering. typed is a local captured by reference, which is fine only
		// while no message is dispatched after the test body; TearDown drops the handlers before
		// it destroys the windows.
		if (m == WM_CHAR)
			typed += static_cast<char16_t> (wp);
		return std::nullopt;
	});
	testing_::typeKey ('H');
	testing_::pressKey (VK_SHIFT);
	testing_::typeKey ('I');
	testing_::typeKey ('1');
	testing_::releaseKey (VK_SHIFT);
	testing_::typeKey (VK_CAPITAL);
	testing_::typeKey ('Z');
	// Caps Lock is a toggle, so it is typed a second time; otherwise it would stay on for what
	// follows.
	testing_::typeKey (VK_CAPITAL);
	testing_::pressKey (VK_CONTROL);
	testing_::typeKey ('A');
	testing_::releaseKey (VK_CONTROL);
	testing_::typeKey (VK_RETURN);
	testing_::typeText (u"\u00e9\u4e2d");
	pump ();
	EXPECT_EQ (typed, u"hI!Z\x01\r\u00e9\u4e2d");
}

TEST_F (Input, KeyStateFollowsTheMessagesTakenAndTheAsyncStateTheKeys)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// More than a plain pump is needed, because the check below takes the first message waiting
	// and expects it to be the key.
	settleKeyboardFocus (w);
	testing_::pressKey (VK_CONTROL, true);  // right Ctrl
	// SendInput puts the key into the input stream; the asynchronous state
	// follows when the system has taken it from there.
	DWORD until = GetTickCount () + patience;
	while (GetAsyncKeyState (VK_CONTROL) >= 0 && GetTickCount () < until)
		Sleep (1);
	// The top bit of the SHORT means down, so a pressed key reads as negative.
	EXPECT_LT (GetAsyncKeyState (VK_CONTROL), 0);
	EXPECT_LT (GetAsyncKeyState (VK_RCONTROL), 0);
	EXPECT_GE (GetAsyncKeyState (VK_LCONTROL), 0);
	EXPECT_GE (GetKeyState (VK_CONTROL), 0) << "not yet taken";
	MSG msg;
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	// The message names the general key. Which side it was shows only in the extended bit, set for
	// the right Ctrl.
	EXPECT_EQ (msg.wParam, static_cast<WPARAM> (VK_CONTROL));
	EXPECT_TRUE (msg.lParam & (1 << 24));
	EXPECT_LT (GetKeyState (VK_CONTROL), 0);
	EXPECT_LT (GetKeyState (VK_RCONTROL), 0);
	BYTE keys[256];
	ASSERT_TRUE (GetKeyboardState (keys));
	EXPECT_TRUE (keys[VK_CONTROL] & 0x80);
	testing_::releaseKey (VK_CONTROL, true);
	takeInput ();
	EXPECT_GE (GetKeyState (VK_CONTROL), 0);

	testing_::typeKey (VK_CAPITAL);
	takeInput ();
	// The lowest bit is the toggle and stays set after the key is released, unlike the top bit.
	EXPECT_EQ (GetKeyState (VK_CAPITAL) & 1, 1) << "toggled";
	testing_::typeKey (VK_CAPITAL);
	takeInput ();
	EXPECT_EQ (GetKeyState (VK_CAPITAL) & 1, 0);
	(void) w;
}

TEST_F (Input, ScanCodesOfTheKeypadFollowNumLock)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	auto keyOfScan = [] (WORD scan) {
		INPUT input {};
		input.type = INPUT_KEYBOARD;
		// The virtual key is 0 because KEYEVENTF_SCANCODE leaves it to the system to find the key
		// from the scan code.
		input.ki = {0, scan, KEYEVENTF_SCANCODE, 0, 0};
		SendInput (1, &input, sizeof (input));
		input.ki.dwFlags |= KEYEVENTF_KEYUP;
		SendInput (1, &input, sizeof (input));
		std::vector<MSG> got = takeInput ();
		// The first message is the press; 0 stands for no message at all and matches none of the
		// expected keys.
		return got.empty () ? 0u : static_cast<UINT> (got[0].wParam);
	};
	EXPECT_EQ (keyOfScan (0x4C), static_cast<UINT> (VK_CLEAR)) << "keypad 5, NumLock off";
	EXPECT_EQ (keyOfScan (0x47), static_cast<UINT> (VK_HOME));
	testing_::typeKey (VK_NUMLOCK);
	takeInput ();
	// The same scan code gave VK_CLEAR before, so only the toggle state of NumLock can have
	// changed the result.
	EXPECT_EQ (keyOfScan (0x4C), static_cast<UINT> (VK_NUMPAD5));
	// NumLock is switched off again, since its state would change what later keypad input means.
	testing_::typeKey (VK_NUMLOCK);
	takeInput ();
	(void) w;
}

// ---- The layout --------------------------------------------------------------------------------------

TEST (KeyboardLayout, MapsKeysAndScanCodesBothWays)
{
	HKL us = GetKeyboardLayout (0);
	EXPECT_EQ (reinterpret_cast<uintptr_t> (us), 0x04090409u);
	struct Case
	{
		UINT code;
		UINT type;
		UINT expected;
	};
	// The plain types drop what the _EX types keep: VK_HOME gives 0x47 without a prefix, right
	// Ctrl gives 0xE01D with one, and scan code 0x36 is just Shift or the right Shift. A key
	// without a character gives 0.
	const Case cases[] = {
		{'A', MAPVK_VK_TO_VSC, 0x1E},
		{VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},
		{VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},
		{VK_HOME, MAPVK_VK_TO_VSC, 0x47},
		{VK_RETURN, MAPVK_VK_TO_VSC_EX, 0x1C},
		{VK_RCONTROL, MAPVK_VK_TO_VSC_EX, 0xE01D},
		{0x1E, MAPVK_VSC_TO_VK, 'A'},
		{0x36, MAPVK_VSC_TO_VK, VK_SHIFT},
		{0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
		{0x4C, MAPVK_VSC_TO_VK, VK_CLEAR},
		{0x02, MAPVK_VSC_TO_VK, '1'},
		{'A', MAPVK_VK_TO_CHAR, 'A'},
		{'1', MAPVK_VK_TO_CHAR, '1'},
		{VK_OEM_1, MAPVK_VK_TO_CHAR, ';'},
		{VK_F1, MAPVK_VK_TO_CHAR, 0},
	};
	for (const Case& c : cases)
		EXPECT_EQ (MapVirtualKeyExW (c.code, c.type, us), c.expected) << std::hex << c.code << " type " << c.type;
	// A scan code to its character, as the input state asks for it.
	EXPECT_EQ (MapVirtualKeyExW (MapVirtualKeyExW (0x10, MAPVK_VSC_TO_VK, us), MAPVK_VK_TO_CHAR, us), static_cast<UINT> ('Q'));
}

// The keys that share a scan code with another (the keypad's and the
// dedicated ones) keep their own codes, and the keypad's digits their characters.
TEST (KeyboardLayout, SharedScanCodesMapToTheirOwnKeys)
{
	HKL us = GetKeyboardLayout (0);
	struct Case
	{
		UINT code;
		UINT type;
		UINT expected;
	};
	// VK_HOME and VK_NUMPAD7 share 0x47, and only the 0xE0 prefix of the dedicated key keeps them
	// apart.
	const Case cases[] = {
		{VK_HOME, MAPVK_VK_TO_VSC_EX, 0xE047},
		{VK_NUMPAD7, MAPVK_VK_TO_VSC_EX, 0x47},
		{VK_DIVIDE, MAPVK_VK_TO_VSC, 0x35},
		{0xE01D, MAPVK_VSC_TO_VK_EX, VK_RCONTROL},
		{VK_NUMPAD3, MAPVK_VK_TO_CHAR, '3'},
	};
	for (const Case& c : cases)
		EXPECT_EQ (MapVirtualKeyExW (c.code, c.type, us), c.expected) << std::hex << c.code << " type " << c.type;
	// No key is down and NumLock isn't toggled, yet the digit is expected: VK_NUMPAD4 already
	// names the digit, so NumLock has no more say.
	BYTE keys[256] = {};
	WCHAR buffer[4] = {};
	EXPECT_EQ (ToUnicode (VK_NUMPAD4, MapVirtualKeyW (VK_NUMPAD4, MAPVK_VK_TO_VSC), keys, buffer, 4, 0), 1);
	EXPECT_EQ (buffer[0], static_cast<WCHAR> ('4'));
}

TEST (KeyboardLayout, CharactersDependOnShiftCapsLockAndCtrl)
{
	struct Case
	{
		UINT key;
		std::vector<UINT> held;  // keys down (VK_CAPITAL: toggled)
		int count;
		char16_t expected;
	};
	// Caps Lock and Shift cancel each other for letters, and Caps Lock leaves digits alone. Ctrl
	// turns a letter into its place in the alphabet, so Z, the 26th, gives 0x1A. Ctrl with a
	// digit, or with Alt and a letter, gives nothing.
	const Case cases[] = {
		{'A', {}, 1, 'a'},
		{'A', {VK_SHIFT}, 1, 'A'},
		{'A', {VK_CAPITAL}, 1, 'A'},
		{'A', {VK_CAPITAL, VK_SHIFT}, 1, 'a'},
		{'1', {VK_CAPITAL}, 1, '1'},
		{'1', {VK_SHIFT}, 1, '!'},
		{VK_OEM_7, {VK_SHIFT}, 1, '"'},
		{'A', {VK_CONTROL}, 1, 0x01},
		{'Z', {VK_CONTROL, VK_SHIFT}, 1, 0x1A},
		{VK_OEM_4, {VK_CONTROL}, 1, 0x1B},
		{VK_RETURN, {VK_CONTROL}, 1, 0x0A},
		{VK_BACK, {}, 1, 0x08},
		{'A', {VK_CONTROL, VK_MENU}, 0, 0},
		{'A', {VK_MENU}, 1, 'a'},
		{'1', {VK_CONTROL}, 0, 0},
		{VK_F5, {}, 0, 0},
	};
	for (const Case& c : cases)
	{
		BYTE keys[256] = {};
		// Key states use two bits: 0x80 for a key that is down and 0x01 for one that is toggled
		// on. Caps Lock acts through the toggle, the others through being held.
		for (UINT k : c.held)
			keys[k] = k == VK_CAPITAL ? 0x01 : 0x80;
		WCHAR buffer[4] = {};
		int n = ToUnicode (c.key, MapVirtualKeyW (c.key, MAPVK_VK_TO_VSC), keys, buffer, 4, 0);
		EXPECT_EQ (n, c.count) << std::hex << c.key;
		// The buffer means something only when a character was produced, so rows with a count of 0
		// stop at the count.
		if (n == 1)
		{
			EXPECT_EQ (static_cast<int> (buffer[0]), static_cast<int> (c.expected)) << std::hex << c.key;
		}
	}
	BYTE keys[256] = {};
	WCHAR buffer[4];
	// Bit 15 of the scan code marks a release; the same key without it gives 'a' in the first row
	// above.
	EXPECT_EQ (ToUnicode ('A', 0x1E | 0x8000, keys, buffer, 4, 0), 0) << "a released key gives nothing";
}

TEST (KeyboardLayout, CharactersFindTheirKeys)
{
	struct Case
	{
		WCHAR ch;
		SHORT expected;
	};
	// The low byte is the key and the high byte what must be held with it, 1 for Shift and 2 for
	// Ctrl: 'A' gives 0x0141 and the character 0x01 gives 0x0241. A character the layout has no
	// key for gives -1.
	const Case cases[] = {
		{'a', 'A'},         {'A', 0x0100 | 'A'}, {'1', '1'},          {'!', 0x0100 | '1'}, {' ', VK_SPACE},
		{'\r', VK_RETURN},  {'\t', VK_TAB},      {0x1B, VK_ESCAPE},   {0x01, 0x0200 | 'A'}, {'?', 0x0100 | VK_OEM_2},
		{'*', 0x0100 | '8'}, {u'\u00e9', -1},
	};
	for (const Case& c : cases)
		EXPECT_EQ (VkKeyScanW (c.ch), c.expected) << std::hex << static_cast<int> (c.ch);
}
