// Popup windows: one running popup at a time, closing on deactivation, on a
// click outside and after the auto-close time-out (with the hover exception
// and across a tick-count wrap), the scope that keeps an outer popup open;
// and the render window.

#include "windowtesting.h"

#include "base/fmessenger.h"
#include "gui/app/upopupwindow.h"
#include "winposix/testing.h"

#include <functional>

namespace {

// A popup whose loop runs a scripted step instead of waiting for native events.
class ScriptedPopup: public UPopupWindow
{
public:
	ScriptedPopup () : UPopupWindow (URect (0, 0, 100, 50), 0, "popup") {}
	std::function<void ()> step;
	int32 turns = 0;

protected:
	// Stands for one turn of the popup's loop. Without a step the popup closes at once; the limit
	// of ten turns ends the loop when a step fails to close it, so a broken test does not hang.
	bool dispatchLoopEvent () override
	{
		turns++;
		if (step)
			step ();
		else
			closeWindow ();
		return turns < 10;
	}
};

class PopupWindowTest: public WindowWorldTest
{
protected:
	// The test clock is global, so the real one is put back before the base class takes the
	// windows down.
	void TearDown () override
	{
		winposix::testing::useRealClock ();
		WindowWorldTest::TearDown ();
	}
	bool closing (UWindow* window) { return window->hasWindowFlag (UWindow::kClosing); }
};

TEST_F (PopupWindowTest, ASecondPopupClosesBothAndIsRefused)
{
	auto* outer = new ScriptedPopup;
	auto* inner = new ScriptedPopup;
	// The popups are still queried after they have closed, so something has to keep them alive
	// until then.
	Held heldOuter (outer), heldInner (inner);
	bool innerRan = true;
	outer->step = [&] {
		EXPECT_EQ (UPopupWindow::getCurrentPopup (), outer);
		EXPECT_TRUE (outer->isRunningPopup ());
		EXPECT_TRUE (outer->hasStyle (UWindow::kEscapeCloses));
		// Runs from inside the outer popup's loop. The refusal comes before the inner loop gets a
		// turn, and closing the outer popup ends its loop after this one.
		innerRan = UPopupWindow::runPopup (inner);
	};
	EXPECT_TRUE (UPopupWindow::runPopup (outer));
	EXPECT_FALSE (innerRan);
	EXPECT_EQ (outer->turns, 1);
	EXPECT_EQ (inner->turns, 0);
	EXPECT_TRUE (closing (outer));
	EXPECT_TRUE (closing (inner));
	EXPECT_EQ (UPopupWindow::getCurrentPopup (), nullptr);
}

TEST_F (PopupWindowTest, LoopHoldsCaptureWhileArmedAndRestoresMouseTracking)
{
	auto* popup = new ScriptedPopup;
	Held held (popup);
	// Arming comes before the run, since the loop takes the mouse capture for an armed popup.
	popup->setAutoClose (5000);
	controller->setMouseTracking (true);
	popup->step = [&] {
		EXPECT_EQ (gDesktop->getCaptureWindow (), popup);
		EXPECT_FALSE (controller->isMouseTracking ());
		popup->closeWindow ();
	};
	EXPECT_TRUE (UPopupWindow::runPopup (popup));
	EXPECT_EQ (gDesktop->getCaptureWindow (), nullptr);
	EXPECT_TRUE (controller->isMouseTracking ());
}

TEST_F (PopupWindowTest, DeactivationClosesARunningPopupOnce)
{
	auto* popup = new ScriptedPopup;
	Held held (popup);
	popup->setPopupFlag (UPopupWindow::kRunningPopup, true);
	// The flag is cleared at once while the close waits for the pump. With the flag gone, a second
	// deactivation finds no running popup to close.
	EXPECT_TRUE (popup->activated (false));
	EXPECT_FALSE (popup->isRunningPopup ());
	EXPECT_FALSE (closing (popup));  // deferred
	pump ();
	EXPECT_TRUE (closing (popup));
}

TEST_F (PopupWindowTest, ClickOutsideAnArmedPopupClosesIt)
{
	auto* popup = new ScriptedPopup;
	Held held (popup);
	popup->setAutoClose (1000);
	popup->setPopupFlag (UPopupWindow::kRunningPopup, true);
	// x = 300 lies outside the popup's width of 100.
	EXPECT_TRUE (popup->mouseDown (UPoint (300, 10)));
	pump ();
	EXPECT_TRUE (closing (popup));
}

// The time-out on the desktop's idle calls, from a start tick.
struct AutoCloseCase
{
	// The wrapping row starts 1024 ms before the 32-bit count returns to 0, so after 2000 ms the
	// tick is 976. Unsigned subtraction, 976 - 0xFFFFFC00, still gives 2000.
	DWORD start;
	bool hoverFlag;
	bool mouseOver;
	bool closes;  // at 2000 ms
};

TEST_F (PopupWindowTest, AutoCloseAfterTheTimeOutUnlessHoveredWithTheFlag)
{
	const AutoCloseCase cases[] = {
	    {1000, false, false, true},
	    {1000, false, true, true},
	    {1000, true, true, false},
	    {1000, true, false, true},
	    // The tick count wraps between arming and the idle call.
	    {0xFFFFFC00u, false, false, true},
	};
	for (const AutoCloseCase& c : cases)
	{
		// Must precede setAutoClose (), which takes its start from the current tick.
		winposix::testing::useTestClock (c.start);
		auto* popup = new ScriptedPopup;
		Held held (popup);
		popup->setPopupFlag (UPopupWindow::kStaysWhileHovered, c.hoverFlag);
		popup->setAutoClose (2000);
		EXPECT_TRUE (popup->isAutoCloseArmed ());
		gDesktop->setMouseWindow (c.mouseOver ? popup : nullptr);
		winposix::testing::advanceTestClock (1999);
		gDesktop->onIdle (GetTickCount ());
		EXPECT_FALSE (closing (popup)) << c.start;
		// The limit is inclusive: open at 1999 ms, closed at 2000. No pump is needed, as the idle
		// call closes the popup directly.
		winposix::testing::advanceTestClock (1);
		gDesktop->onIdle (GetTickCount ());
		EXPECT_EQ (closing (popup), c.closes) << c.start << " " << c.hoverFlag << c.mouseOver;
		gDesktop->setMouseWindow (nullptr);
		// The hovered popup with the flag is still open here and must not stay on the desktop for
		// the next row.
		if (!closing (popup))
			popup->closeWindow ();
	}
}

TEST_F (PopupWindowTest, ActivityRestartsAndZeroDisarmsTheTimeOut)
{
	winposix::testing::useTestClock (5000);
	auto* popup = new ScriptedPopup;
	Held held (popup);
	popup->setAutoClose (2000);
	winposix::testing::advanceTestClock (1500);
	popup->restartAutoClose ();
	winposix::testing::advanceTestClock (1500);
	// Armed at 5000 and restarted at 6500, the popup is now at 8000: 3000 ms after arming, but
	// only 1500 after the restart.
	gDesktop->onIdle (GetTickCount ());
	EXPECT_FALSE (closing (popup));
	popup->setAutoClose (0);
	EXPECT_FALSE (popup->isAutoCloseArmed ());
	winposix::testing::advanceTestClock (5000);
	gDesktop->onIdle (GetTickCount ());
	EXPECT_FALSE (closing (popup));
	popup->closeWindow ();
}

TEST_F (PopupWindowTest, ScopeKeepsTheOuterPopupOpenWhileTheInnerRuns)
{
	auto* outer = new ScriptedPopup;
	auto* inner = new ScriptedPopup;
	Held heldOuter (outer), heldInner (inner);
	outer->setPopupFlag (UPopupWindow::kRunningPopup, true);
	{
		UPopupWindow::PopupScope scope (outer);
		EXPECT_FALSE (outer->isRunningPopup ());
		inner->step = [&] {
			EXPECT_TRUE (inner->isRunningPopup ());
			// A popup run through the scope is not reported as the current one, unlike one started
			// with runPopup ().
			EXPECT_EQ (UPopupWindow::getCurrentPopup (), nullptr);
			// The inner popup takes the focus: the outer one stays.
			outer->activated (false);
			inner->closeWindow ();
		};
		EXPECT_TRUE (scope.run (inner));
	}
	// A close requested during the scope would be deferred, so it could only show after this pump.
	pump ();
	EXPECT_FALSE (closing (outer));
	EXPECT_TRUE (outer->isRunningPopup ());
	outer->activated (false);
	pump ();
	EXPECT_TRUE (closing (outer));
}

TEST_F (PopupWindowTest, PopupTypeAndMonitorFitting)
{
	auto* popup = new ScriptedPopup;
	Held held (popup);
	EXPECT_EQ (popup->getWindowType (), UWindow::kPopup);
	EXPECT_TRUE (popup->shouldFitToMonitors ());
	popup->setPopupFlag (UPopupWindow::kNoMonitorFit, true);
	EXPECT_FALSE (popup->shouldFitToMonitors ());
	popup->closeWindow ();
}

TEST_F (PopupWindowTest, RenderWindowActsAttachedWithoutANativeWindow)
{
	auto* window = new URenderWindow;
	EXPECT_EQ (window->getWindowType (), UWindow::kRender);
	// The window claims to be attached although its handle is null, so callers cannot infer a
	// usable handle from hasPlatformWindow ().
	EXPECT_TRUE (window->hasPlatformWindow ());
	EXPECT_EQ (window->getPlatformWindow (), nullptr);
	EXPECT_EQ (window->getSizeRect ().rect, Rect (0, 0, 1, 1));
	window->release ();
}

} // namespace
