// Activation, the foreground window, focus, capture and enabling, with their
// messages; mouse activation.

#include "window_fixture.h"

using namespace wintest;

namespace {

Handler answerWith (UINT message, LRESULT value)
{
	return [message, value] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		if (m == message)
			return value;
		return std::nullopt;
	};
}

const std::initializer_list<UINT> positionMessages = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_PAINT, WM_ERASEBKGND};

} // namespace

// ---- Activation ----------------------------------------------------------------------------

TEST_F (WindowTest, ActivatingAnotherWindowOfTheApplication)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	ASSERT_EQ (GetActiveWindow (), b);
	pump ();
	log ().clear ();
	EXPECT_EQ (SetActiveWindow (a), b);
	EXPECT_EQ (log ().take (positionMessages),
	           (Log {"b WM_NCACTIVATE", "b WM_ACTIVATE", "a WM_NCACTIVATE", "a WM_ACTIVATE", "b WM_KILLFOCUS",
	                 "a WM_SETFOCUS"}));
	EXPECT_EQ (GetActiveWindow (), a);
	EXPECT_EQ (GetFocus (), a);
	EXPECT_EQ (testing_::topLevelWindows ().front (), a) << "the active window comes to the front";
}

TEST_F (WindowTest, ApplicationActivationReachesEveryTopLevelWindowHiddenOnesToo)
{
	HWND hidden = createWindow ("hidden", WS_POPUP, at (0, 0, 10, 10));
	HWND shown = createWindow ("shown", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), shown);
	ASSERT_TRUE (hidden && child);
	pump ();
	log ().clear ();
	testing_::activateOtherApplication ();
	EXPECT_EQ (log ().take (positionMessages),
	           (Log {"shown WM_NCACTIVATE", "shown WM_ACTIVATE", "shown WM_ACTIVATEAPP", "hidden WM_ACTIVATEAPP",
	                 "shown WM_KILLFOCUS"}));
	EXPECT_EQ (GetActiveWindow (), nullptr);
	EXPECT_EQ (GetForegroundWindow (), nullptr);

	EXPECT_TRUE (SetForegroundWindow (child)) << "the root of a child comes forward";
	EXPECT_EQ (log ().take (positionMessages),
	           (Log {"shown WM_ACTIVATEAPP", "hidden WM_ACTIVATEAPP", "shown WM_NCACTIVATE", "shown WM_ACTIVATE",
	                 "shown WM_SETFOCUS"}));
	EXPECT_EQ (GetForegroundWindow (), shown);
}

TEST_F (WindowTest, FocusOnActivationComesOnlyFromTheDefaultProcedure)
{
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
	EXPECT_EQ (log ().takeOnly ({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
	           (Log {"normal WM_ACTIVATE", "silent WM_ACTIVATE", "normal WM_KILLFOCUS"}));
	// Minimized windows are activated without the focus.
	ShowWindow (normal, SW_SHOWMINIMIZED);
	SetActiveWindow (silent);
	SetActiveWindow (normal);
	EXPECT_EQ (GetActiveWindow (), normal);
	EXPECT_EQ (GetFocus (), nullptr);
}

TEST_F (WindowTest, ForegroundDoesNotShowAHiddenWindow)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	EXPECT_TRUE (SetForegroundWindow (w));
	EXPECT_EQ (GetForegroundWindow (), w);
	EXPECT_EQ (GetActiveWindow (), w);
	EXPECT_FALSE (IsWindowVisible (w));
}

TEST_F (WindowTest, ActivationPassesToTheOwnerWhenAnOwnedWindowGoes)
{
	HWND owner = createWindow ("owner", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND other = createWindow ("other", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND dialog = createWindow ("dialog", WS_POPUP | WS_VISIBLE, at (0, 0, 50, 50), owner);
	ASSERT_EQ (GetActiveWindow (), dialog);
	ShowWindow (dialog, SW_HIDE);
	EXPECT_EQ (GetActiveWindow (), owner) << "not the window next in line (" << other << ")";
	ShowWindow (dialog, SW_SHOW);
	DestroyWindow (dialog);
	EXPECT_EQ (GetActiveWindow (), owner);
	ShowWindow (owner, SW_MINIMIZE);
	EXPECT_EQ (GetActiveWindow (), other) << "minimizing hands activation on";
}

TEST_F (WindowTest, ForegroundMovesBetweenThreads)
{
	HWND local = createWindow ("local", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND remote = nullptr;
	HWND remoteFocus = nullptr;
	{
		GuiThread gui ([&] { remote = createWindow ("remote", WS_POPUP, at (0, 0, 100, 100)); });
		pump ();
		log ().clear ();
		EXPECT_TRUE (SetForegroundWindow (remote));
		EXPECT_EQ (log ().take (positionMessages),
		           (Log {"local WM_NCACTIVATE", "local WM_ACTIVATE", "local WM_KILLFOCUS", "local WM_ACTIVATEAPP",
		                 "remote WM_ACTIVATEAPP", "remote WM_NCACTIVATE", "remote WM_ACTIVATE", "remote WM_SETFOCUS"}));
		EXPECT_EQ (GetForegroundWindow (), remote);
		EXPECT_EQ (GetActiveWindow (), nullptr) << "this thread lost its activation";
		EXPECT_EQ (GetFocus (), nullptr);
		HANDLE asked = CreateEventW (nullptr, TRUE, FALSE, nullptr);
		setHandler (remote, [&, asked] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			if (m == WM_USER)
			{
				remoteFocus = GetFocus ();
				SetEvent (asked);
			}
			return std::nullopt;
		});
		PostMessageW (remote, WM_USER, 0, 0);
		EXPECT_EQ (WaitForSingleObject (asked, patience), WAIT_OBJECT_0);
		CloseHandle (asked);
	}
	EXPECT_EQ (remoteFocus, remote) << "the focus lives on the window's own thread";
	EXPECT_EQ (GetForegroundWindow (), nullptr) << "the foreground window went with its thread";
	(void) local;
}

// ---- Focus -------------------------------------------------------------------------------------

TEST_F (WindowTest, FocusInAnotherWindowActivatesItsRootFirst)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND field = createWindow ("field", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), a);
	ASSERT_EQ (GetFocus (), b);
	pump ();
	log ().clear ();
	EXPECT_EQ (SetFocus (field), b);
	EXPECT_EQ (log ().take (positionMessages),
	           (Log {"b WM_NCACTIVATE", "b WM_ACTIVATE", "a WM_NCACTIVATE", "a WM_ACTIVATE", "b WM_KILLFOCUS",
	                 "a WM_SETFOCUS", "a WM_KILLFOCUS", "field WM_SETFOCUS"}));
	EXPECT_EQ (GetFocus (), field);
	EXPECT_EQ (SetFocus (field), field) << "no change, no messages";
	EXPECT_EQ (log ().take (), Log {});
	EXPECT_EQ (SetFocus (nullptr), field);
	EXPECT_EQ (log ().take (), (Log {"field WM_KILLFOCUS"}));
}

TEST_F (WindowTest, FocusStaysOnTheWindowsOwnThread)
{
	HWND remote = nullptr;
	GuiThread gui ([&] { remote = createWindow ("remote", WS_POPUP, at (0, 0, 10, 10)); });
	EXPECT_EQ (SetFocus (remote), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_WINDOW_OF_OTHER_THREAD));
	EXPECT_EQ (SetCapture (remote), nullptr);
}

// ---- Enabling --------------------------------------------------------------------------------------

TEST_F (WindowTest, EnablingAnnouncesTheChangeAfterCancellingModes)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	log ().clear ();
	EXPECT_FALSE (EnableWindow (w, FALSE)) << "it was enabled";
	EXPECT_EQ (log ().take (), (Log {"w WM_CANCELMODE", "w WM_KILLFOCUS", "w WM_ENABLE"}));
	EXPECT_FALSE (IsWindowEnabled (w));
	EXPECT_EQ (GetFocus (), nullptr);
	EXPECT_EQ (SetFocus (w), nullptr) << "a disabled window takes no focus";
	EXPECT_TRUE (EnableWindow (w, FALSE));
	EXPECT_EQ (log ().take (), Log {}) << "no change, no messages";
	EXPECT_TRUE (EnableWindow (w, TRUE));
	EXPECT_EQ (log ().take (), (Log {"w WM_ENABLE"}));
}

TEST_F (WindowTest, WindowMayUndoItsDisablingFromInsideEnable)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                       [] (HWND self, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		                       if (m == WM_ENABLE && !wp)
			                       EnableWindow (self, TRUE);
		                       return std::nullopt;
	                       });
	log ().clear ();
	EXPECT_FALSE (EnableWindow (w, FALSE));
	EXPECT_TRUE (IsWindowEnabled (w));
	EXPECT_EQ (log ().take (), (Log {"w WM_CANCELMODE", "w WM_ENABLE", "w WM_ENABLE"}));
}

TEST_F (WindowTest, DisabledWindowsGetNoInput)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	EnableWindow (w, FALSE);
	log ().clear ();
	testing_::clickAt (50, 50);
	testing_::typeKey ('A');
	pump ();
	EXPECT_EQ (log ().take ({WM_NCHITTEST, WM_SETCURSOR}), Log {});
	EXPECT_EQ (GetActiveWindow (), w) << "the click did not change activation either";
}

// ---- Capture -------------------------------------------------------------------------------------------

TEST_F (WindowTest, CaptureChangesAreAnnouncedToTheWindowLosingIt)
{
	HWND a = createWindow ("a", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND b = createWindow ("b", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100));
	pump ();
	log ().clear ();
	EXPECT_EQ (SetCapture (a), nullptr);
	EXPECT_EQ (SetCapture (b), a);
	EXPECT_EQ (GetCapture (), b);
	EXPECT_TRUE (ReleaseCapture ());
	EXPECT_EQ (GetCapture (), nullptr);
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
	testing_::moveMouseTo (350, 150);
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.hwnd, a);
	EXPECT_EQ (msg.message, static_cast<UINT> (WM_MOUSEMOVE));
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
	testing_::moveMouseTo (50, 50);
	pump ();
	log ().clear ();
	testing_::pressMouseButton (MouseButton::left);
	pump ();
	EXPECT_EQ (log ().take (positionMessages),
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
		SetActiveWindow (other);
		pump ();
		log ().clear ();
		testing_::clickAt (50, 50);
		pump ();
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
	EXPECT_EQ (log ().takeOnly ({WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
	           (Log {"child WM_MOUSEACTIVATE", "parent WM_MOUSEACTIVATE", "child WM_LBUTTONUP"}));
	EXPECT_EQ (GetActiveWindow (), other);

	HWND tool = createWindow ("tool", WS_POPUP | WS_VISIBLE, at (200, 0, 100, 100), nullptr, WS_EX_NOACTIVATE);
	SetActiveWindow (other);
	testing_::clickAt (250, 50);
	pump ();
	EXPECT_EQ (GetActiveWindow (), other) << "a no-activate window stays inactive when clicked";
	(void) tool;
}
