// The full-screen window and the panel on the stand-in's window system, with
// monitors that the test sets.

#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/udocwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#include "../os/win/isolatedworld.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

namespace docwindow_test {

// Takes a position and a size, where RECT wants edges: (1920, 0, 1280, 1024) gives a right edge of
// 3200 and a bottom of 1024.
RECT rectOf (int x, int y, int cx, int cy)
{
	return {x, y, x + cx, y + cy};
}

class DocWindowTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		UScheme* scheme = new UScheme;
		// Pop-up and panel background apart from the window background.
		scheme->setColor (19, UColor (0xFF30C060u), 0);
		UScheme::setMainScheme (scheme);
		// The scheme stays in use after this, on the reference that setMainScheme keeps.
		scheme->release ();
		// A primary monitor and a second one to its right whose work area
		// leaves room for a task bar.
		ASSERT_TRUE (winposix::testing::setMonitors (
		    {{rectOf (0, 0, 1920, 1080), rectOf (0, 0, 1920, 1040), true},
		     {rectOf (1920, 0, 1280, 1024), rectOf (1920, 0, 1280, 984), false}}));
	}
	void TearDown () override
	{
		// Closes the windows that a test left open, while the monitors and the scheme they use are
		// still in place. Delivering afterwards carries out what is still queued, such as a
		// "closeWindow".
		if (gDesktop)
			gDesktop->closeAllWindows ();
		if (gMessenger)
			gMessenger->deliver ();
		winposix::testing::setMonitors ({});
		UScheme::setMainScheme (nullptr);
	}

	static UKeyCode escape ()
	{
		UKeyCode key;
		key.virtualKey = 6;
		return key;
	}

	UController application {1};
};

TEST_F (DocWindowTest, FullScreenWindowForANegativeMonitorLiesOnMonitorZero)
{
	// The style mixes the three bits to be dropped with 0x8, which must survive, and the monitor
	// index -3 has to end up as 0.
	auto* window = new UFullScreenWindow (UWindow::kResizable | UWindow::kTitleBar | UWindow::kFrame | 0x8, -3);
	URect first;
	ASSERT_TRUE (gDesktop->getMonitorRect (0, first, false));
	EXPECT_EQ (window->getFrame ().rect, first.rect);
	EXPECT_EQ (window->getMonitorIndex (), 0);
	EXPECT_EQ (window->getStyle (), 0x8u) << "resize, title and frame bits dropped";
	EXPECT_EQ (std::string (window->getName ().text8 ()), "FullScreen");
	EXPECT_EQ (window->getWindowType (), UWindow::kFullScreen);
	// Never shown, so the test gives the window up itself; the tests that show one leave that to
	// closing it.
	window->release ();
}

TEST_F (DocWindowTest, FullScreenWindowTakesTheWholeSecondMonitor)
{
	auto* window = new UFullScreenWindow (0, 0);
	ASSERT_TRUE (window->moveToMonitor (1));
	// The right edge is 1920 + 1280 = 3200, and the bottom is the monitor's 1024, not the 984 of
	// its work area.
	EXPECT_EQ (window->getFrame ().rect, Rect (1920, 0, 3200, 1024)) << "task bar area included";
	EXPECT_EQ (window->getMonitorIndex (), 1);

	URect before = window->getFrame ();
	// There are two monitors, so 2 is the first index past the end. A refused move must leave the
	// frame as it was.
	EXPECT_FALSE (window->moveToMonitor (2));
	EXPECT_FALSE (window->moveToMonitor (-1));
	EXPECT_EQ (window->getFrame ().rect, before.rect);

	ASSERT_TRUE (window->moveToMonitorAt (UPoint (100, 100)));
	EXPECT_EQ (window->getFrame ().rect, Rect (0, 0, 1920, 1080));
	// x = 2500 falls within the second monitor's width, but y = 1050 is below its height of 1024,
	// so the point lies on no monitor.
	ASSERT_TRUE (window->moveToMonitorAt (UPoint (2500, 1050))) << "below the second monitor: the first";
	EXPECT_EQ (window->getMonitorIndex (), 0);
	window->release ();
}

TEST_F (DocWindowTest, EscapeClosesOnlyAFullScreenWindowThatAsksForIt)
{
	auto* closing = new UFullScreenWindow (UWindow::kEscapeCloses, 0);
	auto* plain = new UFullScreenWindow (0, 0);
	ASSERT_TRUE (closing->show ());
	ASSERT_TRUE (plain->show ());
	EXPECT_TRUE (closing->onKeyDown (escape ()));
	// The key only posts the request, so the window is still there while its own key handler runs;
	// the deliver below closes it.
	EXPECT_TRUE (gMessenger->hasPosted (closing, "closeWindow"));
	plain->onKeyDown (escape ());
	EXPECT_FALSE (gMessenger->hasPosted (plain, "closeWindow")) << "an ordinary key";
	gMessenger->deliver ();
	EXPECT_FALSE (gDesktop->hasWindow (closing));
	EXPECT_TRUE (gDesktop->hasWindow (plain));
}

TEST_F (DocWindowTest, RightClickClosesOnlyAFullScreenWindowThatAsksForIt)
{
	auto* plain = new UFullScreenWindow (0, 0);
	ASSERT_TRUE (plain->show ());
	auto deliver = [] {
		MSG message;
		// The limit of 200 keeps the loop finite even if handling messages keeps producing new
		// ones.
		for (int i = 0; i < 200 && PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE); i++)
			DispatchMessageW (&message);
	};
	winposix::testing::clickAt (500, 500, winposix::testing::MouseButton::right);
	deliver ();
	EXPECT_FALSE (gMessenger->hasPosted (plain, "closeWindow"));
	// Closed first so that the next clicks at the same point reach the other window.
	plain->closeWindow ();

	auto* closing = new UFullScreenWindow (UWindow::kReturnCloses, 0);
	ASSERT_TRUE (closing->show ());
	// The flag is set this time, so the left click shows that only the right button counts.
	winposix::testing::clickAt (500, 500, winposix::testing::MouseButton::left);
	deliver ();
	EXPECT_FALSE (gMessenger->hasPosted (closing, "closeWindow")) << "a left click";
	winposix::testing::clickAt (500, 500, winposix::testing::MouseButton::right);
	deliver ();
	EXPECT_TRUE (gMessenger->hasPosted (closing, "closeWindow"));
}

TEST_F (DocWindowTest, PanelPaintsSchemeColour19UntilItHasItsOwn)
{
	auto* panel = new UPanel (URect (50, 50, 250, 150), 0, "panel");
	ASSERT_TRUE (panel->show ());
	HWND handle = panel->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	auto paintedAt = [&] (int x, int y) {
		// Invalidating and then updating makes the window paint before the pixel is read, with no
		// message loop. The mask leaves the 24 colour bits for the comparison.
		InvalidateRect (handle, nullptr, FALSE);
		UpdateWindow (handle);
		return winposix::testing::windowPixel (handle, x, y) & 0xFFFFFFu;
	};
	UColor schemeColour = panel->getScheme ()->getBrush (19).getColor ();
	// Confirms that the panel sees the scheme from SetUp; otherwise a wrong pixel below could have
	// two causes.
	ASSERT_EQ (schemeColour.getARGB () & 0xFFFFFFu, 0x30C060u);
	EXPECT_EQ (paintedAt (10, 10), 0x30C060u);

	panel->setBackgroundColor (UBrush (UColor (0xFF2040A0u)));
	// The new colour shows with the next painting, though the scheme's colour 19 is unchanged.
	EXPECT_EQ (paintedAt (10, 10), 0x2040A0u);
}

} // namespace docwindow_test
