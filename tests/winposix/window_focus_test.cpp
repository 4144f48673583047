// Activation, the foreground window, focus, capture and enabling, with their
// messages; mouse activation.

#include "window_fixture.h"

using namespace wintest;

namespace {

// Builds a handler that answers one message with a fixed value and leaves the rest to the default
// procedure. The default procedure then misses that message, so answering WM_ACTIVATE with 0 also
// suppresses the focus change that it would make.
Handler answerWith (UINT message, LRESULT value)
{
	return [message, value] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		if (m == message)
			return value;
		return std::nullopt;
	};
}

// What Windows sends besides for input methods and palettes; the stand-in
// sends none of them, and its headers name none.
constexpr UINT kImeSetContext = 0x0281, kImeNotify = 0x0282, kImeSelect = 0x0285, kQueryNewPalette = 0x030F;

// Left out of the logs: positions and painting, and those.
const std::initializer_list<UINT> otherMessages = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_PAINT,
                                                   WM_ERASEBKGND,        kImeSetContext,      kImeNotify,
                                                   kImeSelect,           kQueryNewPalette};

} // namespace

// ---- Activation ----------------------------------------------------------------------------

TEST_F (WindowTest, ActivatingAnotherWindowOfTheApplication)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	ASSERT_EQ (GetActiveWindow (), b);
	// Creating and showing the windows has already filled queue and log; both are emptied so that
	// the comparison sees only what SetActiveWindow causes.
	pump ();
	log ().clear ();
	EXPECT_EQ (SetActiveWindow (a), b);
	// The window losing activation is told first. The focus pair comes last because a's default
	// procedure sets the focus while it handles WM_ACTIVATE, which is already in the log by then.
	EXPECT_EQ (log ().take (otherMessages),
	           (Log {"b WM_NCACTIVATE", "b WM_ACTIVATE", "a WM_NCACTIVATE", "a WM_ACTIVATE", "b WM_KILLFOCUS",
	                 "a WM_SETFOCUS"}));
	EXPECT_EQ (GetActiveWindow (), a);
	EXPECT_EQ (GetFocus (), a);
#ifndef _WIN32
	// Windows does not promise the Z order of activation.
	EXPECT_EQ (testing_::topLevelWindows ().front (), a) << "the active window comes to the front";
#endif
}

// WM_ACTIVATEAPP is meant for top-level windows, visible or not. The child is there to show that
// it gets none: its label is missing from the expected log.
TEST_F (WindowTest, ApplicationActivationReachesEveryTopLevelWindowHiddenOnesToo)
{
	HWND hidden = createWindow ("hidden", WS_POPUP, at (0, 0, 10, 10));
	HWND shown = createWindow ("shown", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), shown);
	ASSERT_TRUE (hidden && child);
	pump ();
	log ().clear ();
	testing_::activateOtherApplication ();
	EXPECT_EQ (log ().take (otherMessages),
	           (Log {"shown WM_NCACTIVATE", "shown WM_ACTIVATE", "shown WM_ACTIVATEAPP", "hidden WM_ACTIVATEAPP",
	                 "shown WM_KILLFOCUS"}));
	EXPECT_EQ (GetActiveWindow (), nullptr);
	EXPECT_NE (GetForegroundWindow (), shown);

#ifndef _WIN32
	// Windows lets a program that is not in front take the foreground back only
	// as its foreground lock allows.
	EXPECT_EQ (GetForegroundWindow (), nullptr);
	// The order differs from leaving: here WM_ACTIVATEAPP comes before the activation messages,
	// while on the way out it came after them.
	EXPECT_TRUE (SetForegroundWindow (child)) << "the root of a child comes forward";
	EXPECT_EQ (log ().take (otherMessages),
	           (Log {"shown WM_ACTIVATEAPP", "hidden WM_ACTIVATEAPP", "shown WM_NCACTIVATE", "shown WM_ACTIVATE",
	                 "shown WM_SETFOCUS"}));
	EXPECT_EQ (GetForegroundWindow (), shown);
#endif
}

TEST_F (WindowTest, FocusOnActivationComesOnlyFromTheDefaultProcedure)
{
	// Its handler swallows WM_ACTIVATE, so the default procedure has no chance to give it the
	// focus.
	HWND silent = createWindow ("silent", WS_POPUP, at (0, 0, 10, 10), nullptr, 0, answerWith (WM_ACTIVATE, 0));
	SetActiveWindow (silent);
	EXPECT_EQ (GetActiveWindow (), silent);
	EXPECT_EQ (GetFocus (), nullptr);
	HWND normal = createWindow ("normal", WS_POPUP, at (0, 0, 10, 10));
	SetActiveWindow (normal);
	EXPECT_EQ (GetFocus (), normal);
	// The focus does not stay behind in a window that lost activation.
	log ().clear ();
	SetActiveWindow (silent);
	EXPECT_EQ (GetFocus (), nullptr);
	// The focus is taken from normal only after silent has handled its WM_ACTIVATE without
	// claiming it, hence WM_KILLFOCUS at the end and no WM_SETFOCUS.
	EXPECT_EQ (log ().takeOnly ({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
	           (Log {"normal WM_ACTIVATE", "silent WM_ACTIVATE", "normal WM_KILLFOCUS"}));
	// Minimized windows are activated without the focus.
	ShowWindow (normal, SW_SHOWMINIMIZED);
	// The detour through silent makes the next call a real change of activation; normal could
	// otherwise be active already, and nothing would be tested.
	SetActiveWindow (silent);
	SetActiveWindow (normal);
	EXPECT_EQ (GetActiveWindow (), normal);
	EXPECT_EQ (GetFocus (), nullptr);
}

TEST_F (WindowTest, ForegroundDoesNotShowAHiddenWindow)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	// The window lacks WS_VISIBLE, so this shows that foreground and activation don't depend on
	// visibility and don't change it.
	EXPECT_TRUE (SetForegroundWindow (w));
	EXPECT_EQ (GetForegroundWindow (), w);
	EXPECT_EQ (GetActiveWindow (), w);
	EXPECT_FALSE (IsWindowVisible (w));
}

TEST_F (WindowTest, ActivationPassesToTheOwnerWhenAnOwnedWindowGoes)
{
	HWND owner = createWindow ("owner", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// Created after owner and thus above it: if the Z order alone decided, this window would be
	// activated when the dialog goes.
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND dialog = createWindow ("dialog", WS_POPUP | WS_VISIBLE, at (0, 0, 50, 50), owner);
	ASSERT_EQ (GetActiveWindow (), dialog);
	ShowWindow (dialog, SW_HIDE);
	EXPECT_EQ (GetActiveWindow (), owner) << "not the window next in line (" << other << ")";
	// Showing the dialog activates it again, so destroying it starts from the same state as hiding
	// it did.
	ShowWindow (dialog, SW_SHOW);
	DestroyWindow (dialog);
	EXPECT_EQ (GetActiveWindow (), owner);
}

TEST_F (WindowTest, MinimizingTheActiveWindowActivatesTheNextOne)
{
	// Neither window has an owner, so activation has to pass to the remaining visible window.
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND active = createWindow ("active", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	ASSERT_EQ (GetActiveWindow (), active);
	ShowWindow (active, SW_MINIMIZE);
	EXPECT_EQ (GetActiveWindow (), other);
}

TEST_F (WindowTest, ForegroundMovesBetweenThreads)
{
	HWND local = createWindow ("local", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// Both variables outlive the block, because the other thread writes to them until the
	// GuiThread destructor has joined it.
	HWND remote = nullptr;
	HWND remoteFocus = nullptr;
	{
		// The constructor waits for setup, so remote holds a handle when the next line runs. It is
		// created hidden and therefore leaves local active.
		GuiThread gui ([&] { remote = createWindow ("remote", WS_POPUP, at (0, 0, 100, 100)); });
		pump ();
		log ().clear ();
		EXPECT_TRUE (SetForegroundWindow (remote));
		EXPECT_EQ (GetActiveWindow (), nullptr) << "this thread lost its activation";
		EXPECT_EQ (GetFocus (), nullptr);
		HANDLE asked = CreateEventW (nullptr, TRUE, FALSE, nullptr);
		// GetFocus answers for the calling thread only, so the question must be put on remote's
		// own thread; the handler does that when the posted WM_USER arrives.
		setHandler (remote, [&, asked] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			if (m == WM_USER)
			{
				remoteFocus = GetFocus ();
				// Signalled after remoteFocus is written, so the answer is in place when the wait
				// below ends.
				SetEvent (asked);
			}
			return std::nullopt;
		});
		PostMessageW (remote, WM_USER, 0, 0);
		// Waiting for the posted message also lets remote's thread get through its activation
		// messages, which the log comparison below needs to be complete.
		EXPECT_EQ (WaitForSingleObject (asked, patience), WAIT_OBJECT_0);
		CloseHandle (asked);
		// The other thread's part may come on its own thread, after this one's.
		EXPECT_EQ (GetForegroundWindow (), remote);
		// This is otherMessages plus the WM_USER posted above, written out because an
		// initializer_list can't be extended.
		EXPECT_EQ (log ().take ({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_PAINT, WM_ERASEBKGND, kImeSetContext,
		                         kImeNotify, kImeSelect, kQueryNewPalette, WM_USER}),
		           (Log {"local WM_NCACTIVATE", "local WM_ACTIVATE", "local WM_ACTIVATEAPP", "local WM_KILLFOCUS",
		                 "remote WM_ACTIVATEAPP", "remote WM_NCACTIVATE", "remote WM_ACTIVATE", "remote WM_SETFOCUS"}));
	}
	// The block has ended, so the other thread is joined: remoteFocus can't change any more and
	// remote has gone with its thread.
	EXPECT_EQ (remoteFocus, remote) << "the focus lives on the window's own thread";
	EXPECT_EQ (GetForegroundWindow (), nullptr) << "the foreground window went with its thread";
	(void) local;
}

// ---- Focus -------------------------------------------------------------------------------------

TEST_F (WindowTest, FocusInAnotherWindowActivatesItsRootFirst)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// The field belongs to a, while b, created after a, is active and has the focus.
	HWND field = createWindow ("field", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), a);
	ASSERT_EQ (GetFocus (), b);
	pump ();
	log ().clear ();
#ifndef _WIN32
	// Windows may answer the root, which had the focus on the way.
	EXPECT_EQ (SetFocus (field), b);
#else
	SetFocus (field);
#endif
	// The first six entries are those of a plain activation, with the focus going to a itself;
	// only then does it move on from a to field. That is why a gains and loses it within one call.
	EXPECT_EQ (log ().take (otherMessages),
	           (Log {"b WM_NCACTIVATE", "b WM_ACTIVATE", "a WM_NCACTIVATE", "a WM_ACTIVATE", "b WM_KILLFOCUS",
	                 "a WM_SETFOCUS", "a WM_KILLFOCUS", "field WM_SETFOCUS"}));
	EXPECT_EQ (GetFocus (), field);
	EXPECT_EQ (SetFocus (field), field) << "no change, no messages";
	EXPECT_EQ (log ().take (otherMessages), Log {});
	EXPECT_EQ (SetFocus (nullptr), field);
	EXPECT_EQ (log ().take (otherMessages), (Log {"field WM_KILLFOCUS"}));
}

TEST_F (WindowTest, FocusStaysOnTheWindowsOwnThread)
{
	HWND remote = nullptr;
	GuiThread gui ([&] { remote = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10)); });
	// A null result alone could also mean that no window had the focus before, so the error code
	// is cleared here and has to tell the two apart.
	SetLastError (0);
	EXPECT_EQ (SetFocus (remote), nullptr);
#ifndef _WIN32
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_WINDOW_OF_OTHER_THREAD));
#else
	EXPECT_NE (GetLastError (), 0u) << "which error, Windows does not say";
#endif
	EXPECT_EQ (SetCapture (remote), nullptr);
}

// ---- Enabling --------------------------------------------------------------------------------------

TEST_F (WindowTest, EnablingAnnouncesTheChangeAfterCancellingModes)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	log ().clear ();
	// EnableWindow answers whether the window was disabled before the call, not whether the call
	// worked, so FALSE is the expected result here.
	EXPECT_FALSE (EnableWindow (w, FALSE)) << "it was enabled";
	EXPECT_EQ (log ().take (otherMessages), (Log {"w WM_CANCELMODE", "w WM_KILLFOCUS", "w WM_ENABLE"}));
	EXPECT_FALSE (IsWindowEnabled (w));
	EXPECT_EQ (GetFocus (), nullptr);
	EXPECT_EQ (SetFocus (w), nullptr) << "a disabled window takes no focus";
	EXPECT_TRUE (EnableWindow (w, FALSE));
	// Only WM_ENABLE is looked at, so the test says nothing about other messages a repeated
	// disabling may send.
	EXPECT_EQ (log ().takeOnly ({WM_ENABLE}), Log {}) << "no change, no announcement";
	EXPECT_TRUE (EnableWindow (w, TRUE));
	EXPECT_EQ (log ().take (otherMessages), (Log {"w WM_ENABLE"}));
}

TEST_F (WindowTest, WindowMayUndoItsDisablingFromInsideEnable)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                       [] (HWND self, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		                       // wp is zero when the window is being disabled. The nested call
		                       // brings a second WM_ENABLE with wp nonzero, which this condition
		                       // lets pass.
		                       if (m == WM_ENABLE && !wp)
			                       EnableWindow (self, TRUE);
		                       return std::nullopt;
	                       });
	log ().clear ();
	EXPECT_FALSE (EnableWindow (w, FALSE));
	EXPECT_TRUE (IsWindowEnabled (w));
	// The second WM_ENABLE comes from the call inside the first. There is no WM_KILLFOCUS, as the
	// hidden window never had the focus, and nothing needs leaving out because it isn't painted
	// either.
	EXPECT_EQ (log ().take (), (Log {"w WM_CANCELMODE", "w WM_ENABLE", "w WM_ENABLE"}));
}

TEST_F (WindowTest, DisabledWindowsGetNoInput)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	EnableWindow (w, FALSE);
	log ().clear ();
	testing_::clickAt (50, 50);
	pump ();
	// Hit testing and cursor messages are left out of the claim; a press, a release or
	// WM_MOUSEACTIVATE would make the log non-empty.
	EXPECT_EQ (log ().take ({WM_NCHITTEST, WM_SETCURSOR}), Log {});
	EXPECT_EQ (GetActiveWindow (), w) << "the click did not change activation either";
}

// A disabled window gets no key as the focus does; with no focus, keys may
// come to the active window as system keys (WM_SYSKEYDOWN, WM_SYSCHAR).
TEST_F (WindowTest, DisabledActiveWindowGetsNoKeys)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	// Disabling takes the focus away but leaves the window active, and that is the state the next
	// line makes sure of.
	EnableWindow (w, FALSE);
	ASSERT_EQ (GetActiveWindow (), w);
	log ().clear ();
	testing_::typeKey ('A');
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_KEYDOWN, WM_CHAR, WM_KEYUP}), Log {});
}

// ---- Capture -------------------------------------------------------------------------------------------

TEST_F (WindowTest, CaptureChangesAreAnnouncedToTheWindowLosingIt)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100));
	pump ();
	log ().clear ();
	// SetCapture returns the window that had the capture before: none at first, then a.
	EXPECT_EQ (SetCapture (a), nullptr);
	EXPECT_EQ (SetCapture (b), a);
	EXPECT_EQ (GetCapture (), b);
	EXPECT_TRUE (ReleaseCapture ());
	EXPECT_EQ (GetCapture (), nullptr);
	// Gaining the capture is not announced. a is told when b takes over and b when it is released,
	// so three calls leave two entries.
	EXPECT_EQ (log ().take (), (Log {"a WM_CAPTURECHANGED", "b WM_CAPTURECHANGED"}));

	SetCapture (a);
	SendMessageW (a, WM_CANCELMODE, 0, 0);
	EXPECT_EQ (GetCapture (), nullptr) << "the default procedure lets go on WM_CANCELMODE";
}

TEST_F (WindowTest, CapturedMouseGoesToTheCaptureAnywhere)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (100, 100, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (300, 100, 100, 100));
	ASSERT_TRUE (b);
	pump ();
	SetCapture (a);
	log ().clear ();
	MSG msg {};
	// The point lies over b, which spans 300 to 400, but a holds the capture. Counted from a's
	// left edge, x is 350 - 100 = 250, well outside its width of 100.
	testing_::moveMouseTo (350, 150);
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.hwnd, a);
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_MOUSEMOVE));
	// The cast to SHORT keeps the sign, as a captured position left of or above the window is
	// negative.
	EXPECT_EQ (static_cast<SHORT> (LOWORD (msg.lParam)), 250) << "in the capture's client coordinates";
	ReleaseCapture ();
}

// ---- Mouse activation ----------------------------------------------------------------------------------------

TEST_F (WindowTest, ClickInAnInactiveWindowAsksItThenActivatesAndDelivers)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100));
	ASSERT_TRUE (a && b);
	pump ();
	// The move is made and handled first, so the log holds only what the press itself causes.
	testing_::moveMouseTo (50, 50);
	pump ();
	log ().clear ();
	testing_::pressMouseButton (MouseButton::left);
	pump ();
	// The six activation entries stand between the question and the click: a is already active
	// with the focus when WM_LBUTTONDOWN arrives.
	EXPECT_EQ (log ().take (otherMessages),
	           (Log {"a WM_NCHITTEST", "a WM_MOUSEACTIVATE", "b WM_NCACTIVATE", "b WM_ACTIVATE", "a WM_NCACTIVATE",
	                 "a WM_ACTIVATE", "b WM_KILLFOCUS", "a WM_SETFOCUS", "a WM_SETCURSOR", "a WM_LBUTTONDOWN"}));
	testing_::releaseMouseButton (MouseButton::left);
	pump ();
	EXPECT_EQ (log ().take (), (Log {"a WM_NCHITTEST", "a WM_SETCURSOR", "a WM_LBUTTONUP"})) << "active now: no asking";
}

TEST_F (WindowTest, MouseActivationAnswersDecideActivationAndTheClick)
{
	struct Case
	{
		LRESULT answer;
		bool activated;
		bool clickDelivered;
	};
	// Each answer settles two things separately, whether the window is activated and whether the
	// press is delivered; the four rows cover all combinations.
	const Case cases[] = {
		{MA_ACTIVATE, true, true},
		{MA_ACTIVATEANDEAT, true, false},
		{MA_NOACTIVATE, false, true},
		{MA_NOACTIVATEANDEAT, false, false},
	};
	for (const Case& c : cases)
	{
		HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (500, 500, 10, 10));
		HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100), nullptr, 0, answerWith (WM_MOUSEACTIVATE, c.answer));
		// Created last, w would be active, and an active window is not asked. other lies at 500,
		// away from the click at 50.
		SetActiveWindow (other);
		pump ();
		log ().clear ();
		testing_::clickAt (50, 50);
		pump ();
		// Only the press is checked, because the release is delivered even when the press was
		// eaten.
		Log got = log ().takeOnly ({WM_LBUTTONDOWN});
		EXPECT_EQ (GetActiveWindow () == w, c.activated) << c.answer;
		EXPECT_EQ (!got.empty (), c.clickDelivered) << c.answer;
		DestroyWindow (w);
		DestroyWindow (other);
	}
}

TEST_F (WindowTest, ChildrenLetTheirParentAnswerMouseActivation)
{
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (500, 500, 10, 10));
	HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100), nullptr, 0,
	                            answerWith (WM_MOUSEACTIVATE, MA_NOACTIVATEANDEAT));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), parent);
	ASSERT_TRUE (child);
	SetActiveWindow (other);
	pump ();
	log ().clear ();
	testing_::clickAt (20, 20);
	pump ();
	// The default procedure of the child asks the parent first, and the parent's nonzero answer
	// settles the matter. It eats the press only, so WM_LBUTTONUP still reaches the child.
	EXPECT_EQ (log ().takeOnly ({WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
	           (Log {"child WM_MOUSEACTIVATE", "parent WM_MOUSEACTIVATE", "child WM_LBUTTONUP"}));
	EXPECT_EQ (GetActiveWindow (), other);
}

TEST_F (WindowTest, ANoActivateWindowStaysInactiveWhenClicked)
{
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (500, 500, 10, 10));
	HWND tool = createWindow ("tool", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100), nullptr, WS_EX_NOACTIVATE);
	ASSERT_TRUE (tool);
	// Makes sure another window is active before the click at (250, 50), which falls inside tool's
	// span of 200 to 300.
	SetActiveWindow (other);
	pump ();
	testing_::clickAt (250, 50);
	pump ();
	EXPECT_EQ (GetActiveWindow (), other);
}
