/*
 * Checks a display that scrolls a text by holding it in two copies inside a scroll view and moving
 * a position value that wraps after one period. The fixture puts tickers into an opened window,
 * because a ticker outside a window does not start. Timer messages are sent by hand, so no real
 * time has to pass, and the drag loop takes its pointer and buttons from a scripted path. A
 * changed mode value reaches the ticker through the update handler, so tests that switch the mode
 * flush before they look.
 */
#include "gui/views/uscrolldisplay.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/utimer.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextdisplay.h"
#include "gui/views/uscrollview.h"

#include "viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace scrolldisplay_test {

// Measures every text as the same width, so that layouts are exact.
class FixedWidthDef: public UScrollDisplayDef
{
public:
	explicit FixedWidthDef (int32 width) : width (width) {}
	int32 getTextWidth (UTextDisplay*) override { return width; }
	int32 width;
};

// The drag loop over a scripted pointer: each round reads the next point;
// the button is down while points are left.
class ScriptedTicker: public UScrollDisplay
{
public:
	using UScrollDisplay::UScrollDisplay;
	bool isDragStarted () override { return dragging; }
	// Reading the last point also lets the button go, since next then equals the size of the path.
	uint16 liveMouseButtons () override { return next < path.size () ? 1 : 0; }
	bool readMousePosition (UPoint& where) override
	{
		if (next < path.size ())
			where = path[next++];
		// With no points left the answer is still true, and where keeps the value the caller gave
		// it.
		return true;
	}
	bool trackMouse () override
	{
		// The count lets a test tell how many rounds of the drag loop ran.
		tracked++;
		return !quitting;
	}
	bool dragging = false;
	bool quitting = false;  // the controller's pass answers false, as when the program quits
	int tracked = 0;
	std::vector<UPoint> path;
	size_t next = 0;
};

class ScrollDisplayTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		window = new OpenedTestWindow;
	}
	void TearDown () override
	{
		// The views leave before the window is released, and the flush comes last so that changes
		// queued on the way do not reach the next test.
		window->removeAllViews ();
		window->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
	// A ticker of the width in the window, its text measured as textWidth.
	ScriptedTicker* make (int32 controlWidth, int32 textWidth, int32 style = 0, UValue* mode = nullptr)
	{
		auto* ticker = new ScriptedTicker (URect (0, 0, controlWidth, 20), nullptr, 0, new FixedWidthDef (textWidth),
		                                   mode, "ticker", style);
		// Callers get a plain pointer and do not release it: the ticker stays with the window
		// until TearDown empties it.
		window->addView (ticker);
		return ticker;
	}
	static void tick (UScrollDisplay* ticker)
	{
		FMessage message ("Timer");
		EXPECT_EQ (ticker->handleMessage (&message), 1);
	}
	static int32 position (UScrollDisplay* ticker) { return ticker->getPositionValue ()->getIntValue (); }
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }

	OpenedTestWindow* window = nullptr;
};

TEST_F (ScrollDisplayTest, TheSecondCopyStartsAtTheRightEdgeOrAfterTheGap)
{
	struct Case
	{
		int32 text, second, container;
	};
	// A text of 50 fits into 200, so the second copy starts at the right edge, 200. A text of 300
	// does not, so the copy follows after a gap of 10, at 310. The container ends with the second
	// copy, at 200 + 50 = 250 or 310 + 300 = 610, and the position has the same maximum.
	for (Case c : {Case {50, 200, 250}, Case {300, 310, 610}})
	{
		ScriptedTicker* ticker = make (200, c.text);
		EXPECT_EQ (frameOf (ticker->getFirstDisplay ()), Rect (0, 0, c.text, 20));
		EXPECT_EQ (frameOf (ticker->getSecondDisplay ()), Rect (c.second, 0, c.second + c.text, 20));
		EXPECT_EQ (frameOf (ticker->getScrollView ()->getClient ()), Rect (0, 0, c.container, 20));
		EXPECT_EQ (ticker->getPositionValue ()->getMaxValue (), c.container);
	}
}

TEST_F (ScrollDisplayTest, DefaultRunMovesOnePixelEvery40Milliseconds)
{
	ScriptedTicker* ticker = make (200, 50);
	ticker->setRunning (true);
	ASSERT_NE (ticker->getTimer (), nullptr);
	EXPECT_EQ (ticker->getTimer ()->getInterval (), 40);
	tick (ticker);
	EXPECT_EQ (position (ticker), 1);
}

TEST_F (ScrollDisplayTest, AFastStartTicksTenTimesAsOftenAndTurningFastKeepsTheInterval)
{
	UIntValue* mode = new UIntValue (0, 1);
	ScriptedTicker* ticker = make (200, 50, 0, mode);
	// The interval is chosen when a run starts: 4 with the mode at 1, otherwise 40. The step
	// follows the mode during the run, so a later switch makes it 3 pixels but leaves the interval
	// alone.
	mode->setIntValue (1);
	flush ();
	ASSERT_TRUE (ticker->isRunning ());
	EXPECT_EQ (ticker->getTimer ()->getInterval (), 4);
	int32 before = position (ticker);
	tick (ticker);
	EXPECT_EQ (position (ticker), before + 3);

	mode->setIntValue (0);
	flush ();
	// The stop and the start make the ticker choose its interval anew, now with the mode at 0.
	ticker->setRunning (false);
	ticker->setRunning (true);
	EXPECT_EQ (ticker->getTimer ()->getInterval (), 40);
	mode->setIntValue (1);
	flush ();
	EXPECT_EQ (ticker->getTimer ()->getInterval (), 40);
	before = position (ticker);
	tick (ticker);
	EXPECT_EQ (position (ticker), before + 3);
	mode->release ();
}

TEST_F (ScrollDisplayTest, OnePassStopsAtTheWrapButTheModeValueSwitchDoesNot)
{
	ScriptedTicker* once = make (200, 50);
	once->setRunning (true);
	// The second copy starts at 200, so one step from 199 completes the period and the position
	// goes back to 0.
	once->getPositionValue ()->setIntValue (199);
	tick (once);
	EXPECT_EQ (position (once), 0);
	EXPECT_FALSE (once->isRunning ());

	UIntValue* mode = new UIntValue (0, 1);
	ScriptedTicker* switched = make (200, 50, UScrollDisplay::kScrollViaModeValue, mode);
	mode->setIntValue (1);
	flush ();
	ASSERT_TRUE (switched->isRunning ());
	switched->getPositionValue ()->setIntValue (199);
	tick (switched);
	EXPECT_EQ (position (switched), 0);
	EXPECT_TRUE (switched->isRunning ());
	// Off puts the text back at once.
	switched->getPositionValue ()->setIntValue (30);
	mode->setIntValue (0);
	flush ();
	EXPECT_EQ (position (switched), 0);
	EXPECT_FALSE (switched->isRunning ());
	mode->release ();
}

TEST_F (ScrollDisplayTest, OnlyIfHiddenNeverStartsATextThatFits)
{
	// A text of 150 fits into 200 and one of 250 does not; for the one that fits not even a timer
	// is made.
	ScriptedTicker* fits = make (200, 150, UScrollDisplay::kOnlyIfHidden);
	fits->setRunning (true);
	EXPECT_FALSE (fits->isRunning ());
	EXPECT_EQ (fits->getTimer (), nullptr);
	ScriptedTicker* wide = make (200, 250, UScrollDisplay::kOnlyIfHidden);
	wide->setRunning (true);
	EXPECT_TRUE (wide->isRunning ());
}

TEST_F (ScrollDisplayTest, AHiddenDisplayDoesNotStart)
{
	// This ticker is not added to the window, so it is not shown, and the test has to release it
	// itself.
	auto* ticker = new ScriptedTicker (URect (0, 0, 200, 20), nullptr, 0, new FixedWidthDef (50), nullptr, "t", 0);
	ticker->setRunning (true);
	EXPECT_FALSE (ticker->isRunning ());
	ticker->release ();
}

TEST_F (ScrollDisplayTest, DraggingRightWrapsThePositionByThePeriod)
{
	ScriptedTicker* ticker = make (100, 200);
	ASSERT_EQ (frameOf (ticker->getSecondDisplay ()).left, 210);
	ticker->getPositionValue ()->setIntValue (10);
	ticker->dragging = true;
	// The pointer goes from 50 to 75, so the position falls by 25: 10 - 25 = -15, and a period of
	// 210 brings it to 195. The second point is the same and adds no move.
	ticker->path = {UPoint (75, 5), UPoint (75, 5)};
	EXPECT_TRUE (ticker->mouseDown (UPoint (50, 5)));
	EXPECT_EQ (position (ticker), 195);
	EXPECT_FALSE (ticker->isRunning ());
}

// A pass of the controller that answers false (the program quits) ends the
// drag though the button is still held: the text stays where it was dragged.
TEST_F (ScrollDisplayTest, ADragEndsWhenTheProgramQuits)
{
	ScriptedTicker* ticker = make (100, 200);
	ticker->getPositionValue ()->setIntValue (10);
	ticker->dragging = true;
	ticker->quitting = true;
	ticker->path = {UPoint (75, 5), UPoint (90, 5), UPoint (20, 5)};
	EXPECT_TRUE (ticker->mouseDown (UPoint (50, 5)));
	EXPECT_EQ (ticker->tracked, 1);
	EXPECT_EQ (ticker->next, 1u) << "the pointer was read on after the quit";
	EXPECT_EQ (position (ticker), 10);
}

TEST_F (ScrollDisplayTest, PressesFollowClickthroughAndNodrag)
{
	ScriptedTicker* through = make (200, 50, UScrollDisplay::kClickThrough);
	// The answer false leaves the press to others. With kNoDrag below, a press toggles the run
	// although the script reports a drag.
	EXPECT_FALSE (through->mouseDown (UPoint (5, 5)));
	EXPECT_FALSE (through->isRunning ());

	ScriptedTicker* toggles = make (200, 50, UScrollDisplay::kNoDrag);
	toggles->dragging = true;
	EXPECT_TRUE (toggles->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (toggles->isRunning ());
	EXPECT_TRUE (toggles->mouseDown (UPoint (5, 5)));
	EXPECT_FALSE (toggles->isRunning ());
}

TEST_F (ScrollDisplayTest, OnlyTimerMessagesAreHandled)
{
	ScriptedTicker* ticker = make (200, 50);
	FMessage wheel ("Wheel");
	EXPECT_EQ (ticker->handleMessage (&wheel), 0);
}

TEST_F (ScrollDisplayTest, ScrollOnHoverMakesAPadOnlyWithoutAModeValue)
{
	// Without a mode value the ticker sets kScrollViaModeValue by itself and has a second subview;
	// a given value brings neither.
	ScriptedTicker* own = make (200, 50, UScrollDisplay::kScrollOnHover);
	EXPECT_TRUE (own->getStyle () & UScrollDisplay::kScrollViaModeValue);
	EXPECT_EQ (own->countSubviews (), 2);
	UIntValue* mode = new UIntValue (0, 1);
	ScriptedTicker* given = make (200, 50, UScrollDisplay::kScrollOnHover, mode);
	EXPECT_FALSE (given->getStyle () & UScrollDisplay::kScrollViaModeValue);
	EXPECT_EQ (given->countSubviews (), 1);
	mode->release ();
}

TEST_F (ScrollDisplayTest, ACopyHasPartsOfItsOwn)
{
	ScriptedTicker* ticker = make (200, 50);
	auto* copy = static_cast<UScrollDisplay*> (ticker->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_NE (copy->getScrollView (), ticker->getScrollView ());
	EXPECT_NE (copy->getPositionValue (), ticker->getPositionValue ());
	EXPECT_NE (copy->getFirstDisplay (), ticker->getFirstDisplay ());
	EXPECT_EQ (copy->getScrollView ()->getParent (), copy);
	// The copy goes first, so a part shared by both would now be missing from the original, which
	// must still scroll below.
	copy->release ();
	// The original still stands whole.
	EXPECT_EQ (ticker->getScrollView ()->getParent (), ticker);
	ticker->setRunning (true);
	tick (ticker);
	EXPECT_EQ (position (ticker), 1);
}

} // namespace scrolldisplay_test
