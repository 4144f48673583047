// Hover pads: the per-window poll, the show and hide delays, shared values,
// and what stops the pads.

#include "gui/views/uhoverpad.h"

#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/app/windowtesting.h"
#include "winposix/testing.h"

#include <windows.h>

namespace hoverpad_test {

// Gives the tests one attached window, one value shared by the pads and a clock that moves only
// when told to. A typical test places the mouse, polls, advances the clock and reads the value,
// where 1 is on and 0 is off.
class HoverPadTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		winposix::testing::useTestClock (5000);
		window = makeWindow ("pads");
		window->setAttached (true);  // as when shown: added pads attach
		value = new UIntValue (0, 1);
	}
	// The window goes before the value, because pads left in it by a test still refer to the
	// value.
	void TearDown () override
	{
		window->release ();
		value->release ();
		WindowWorldTest::TearDown ();
	}

	// Without v the pad works on the shared value. A delay of -1 leaves the choice to the style,
	// as the table in the first test shows. The window takes the pad; a test that removes it has
	// to release it.
	UHoverPad* addPad (const Rect& frame, uint32 style, UValue* v = nullptr, int32 show = -1, int32 hide = -1)
	{
		auto* pad = new UHoverPad (URect (frame), v ? v : value, style, show, hide, 1);
		window->addView (pad);
		return pad;
	}
	// The mouse as the window reports it, in window coordinates.
	void mouseAt (int32 x, int32 y) { window->useAttributes ().setObject ("mouseLoc", new UPoint (x, y), 1); }
	// Runs the handler's step directly, so a test need not wait for its timer.
	void poll () { HoverHandler::forWindow (window)->poll (); }
	// Lets the clock run and delivers the timer ticks that came due.
	void advance (int32 ms)
	{
		winposix::testing::advanceTestClock (ms);
		MSG message;
		// Timer ticks arrive as window messages, so moving the clock alone changes nothing until
		// the queue is emptied here.
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}

	TestWindow* window = nullptr;
	UIntValue* value = nullptr;
};

TEST_F (HoverPadTest, ThePadTurnsOnAfterItsDelayAndOffAfterTheMouseLeft)
{
	// "At once" is the shortest timer the system gives, 10 ms.
	struct Case
	{
		uint32 style;
		int32 showAfterPoll;  // ms from the poll that saw the mouse
		int32 hideAfterPoll;
	} cases[] = {
	    {0, 10, 10},
	    {UHoverPad::kHesitate, 75, 10},
	    {UHoverPad::kPersist, 10, 500},
	    {UHoverPad::kHesitate | UHoverPad::kPersist, 75, 500},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.style);
		UHoverPad* pad = addPad (Rect (10, 10, 60, 60), c.style);
		mouseAt (20, 20);
		poll ();
		EXPECT_TRUE (pad->isMouseOver ());
		EXPECT_TRUE (pad->hasShowTimer ());
		// Stops one millisecond short, then adds it: a hesitating pad must still be off at 74 ms
		// and on at 75.
		advance (c.showAfterPoll - 1);
		EXPECT_EQ (value->getIntValue (), 0) << "not yet";
		advance (1);
		EXPECT_EQ (value->getIntValue (), 1);

		mouseAt (150, 80);
		poll ();
		EXPECT_FALSE (pad->isMouseOver ());
		advance (c.hideAfterPoll - 1);
		EXPECT_EQ (value->getIntValue (), 1) << "not yet";
		advance (1);
		EXPECT_EQ (value->getIntValue (), 0);
		// The pad is taken out so that the next case polls its own pad alone. The value is back at
		// 0 by now.
		window->removeView (pad);
		pad->release ();
	}
}

TEST_F (HoverPadTest, TheWindowsHandlerPollsEvery100Milliseconds)
{
	UHoverPad* pad = addPad (Rect (10, 10, 60, 60), 0);
	mouseAt (20, 20);
	// No direct poll here: the mouse is noticed only when the handler's own timer comes due at 100
	// ms, and the show timer adds its 10 ms after that.
	advance (99);
	EXPECT_FALSE (pad->isMouseOver ());
	advance (1);
	EXPECT_TRUE (pad->isMouseOver ());
	advance (10);
	EXPECT_EQ (value->getIntValue (), 1);
}

TEST_F (HoverPadTest, MovingBetweenTwoPadsOfOneValueKeepsItOn)
{
	// The pads meet at x = 50 and share one value, so leaving the left one means entering the
	// right one in the same poll.
	UHoverPad* left = addPad (Rect (0, 0, 50, 50), 0);
	UHoverPad* right = addPad (Rect (50, 0, 100, 50), 0);
	mouseAt (10, 10);
	poll ();
	advance (10);
	ASSERT_EQ (value->getIntValue (), 1);
	mouseAt (70, 10);
	poll ();
	// Far longer than any hide delay used here, so a hide timer of the left pad that still
	// switched the value off would show.
	advance (600);
	EXPECT_EQ (value->getIntValue (), 1) << "the value stayed on across the move";
	EXPECT_TRUE (right->isMouseOver ());
	EXPECT_FALSE (left->isMouseOver ());

	mouseAt (150, 80);
	poll ();
	advance (10);
	EXPECT_EQ (value->getIntValue (), 0);
}

TEST_F (HoverPadTest, OneHandlerPerWindowKnowsItsAttachedPads)
{
	UHoverPad* a = addPad (Rect (0, 0, 50, 50), 0);
	UHoverPad* b = addPad (Rect (50, 0, 100, 50), UHoverPad::kOffOnRemove);
	HoverHandler* handler = HoverHandler::forWindow (window);
	ASSERT_NE (handler, nullptr);
	EXPECT_EQ (HoverHandler::forWindow (window), handler);
	EXPECT_EQ (handler->countPads (), 2);
	handler->addPad (a);
	EXPECT_EQ (handler->countPads (), 2) << "a pad is added once";

	// Switched on by hand, so the 0 after the removal can only come from kOffOnRemove and not from
	// a timer.
	value->setIntValue (1);
	window->removeView (b);
	EXPECT_EQ (handler->countPads (), 1);
	EXPECT_EQ (value->getIntValue (), 0) << "off on remove";
	EXPECT_EQ (HoverHandler::forWindow (nullptr), nullptr);
	b->release ();
}

TEST_F (HoverPadTest, NothingShowsInAWindowOfType8AndAllGoOff)
{
	addPad (Rect (0, 0, 50, 50), 0);
	mouseAt (10, 10);
	poll ();
	advance (10);
	ASSERT_EQ (value->getIntValue (), 1);
	window->windowType = 8;
	// The value has to drop within this poll; no hide delay is waited for.
	poll ();
	EXPECT_EQ (value->getIntValue (), 0);
	// Moves the mouse inside the pad, so the poll sees a new position and still must not show
	// anything.
	mouseAt (12, 12);
	poll ();
	advance (10);
	EXPECT_EQ (value->getIntValue (), 0);
}

TEST_F (HoverPadTest, NothingChangesWhileATextFieldIsEdited)
{
	UHoverPad* pad = addPad (Rect (0, 0, 50, 50), 0);
	auto* edit = new UTextEdit (URect (0, 60, 100, 80), 0, u"text", "field", 10);
	// The field isn't added to the window; being the desktop's active text field is enough to hold
	// the pads back.
	gDesktop->setActiveTextField (edit);
	mouseAt (10, 10);
	poll ();
	advance (10);
	EXPECT_FALSE (pad->isMouseOver ());
	EXPECT_EQ (value->getIntValue (), 0);
	gDesktop->setActiveTextField (nullptr);
	// The mouse hasn't moved since the field was active, yet this poll has to pick the pad up.
	poll ();
	advance (10);
	EXPECT_EQ (value->getIntValue (), 1);
	edit->release ();
}

TEST_F (HoverPadTest, ModifiedPadsWaitForAModifierAndFalseNotificationsReset)
{
	UHoverPad* pad = addPad (Rect (0, 0, 50, 50), UHoverPad::kModified);
	mouseAt (10, 10);
	poll ();
	advance (10);
	EXPECT_FALSE (pad->hasShowTimer ());
	EXPECT_EQ (value->getIntValue (), 0) << "no modifier held";

	value->setIntValue (1);
	// Passing false resets the value at once, although the pad never switched it on itself.
	window->passToSubviews (false);
	EXPECT_EQ (value->getIntValue (), 0);
}

// The steps after the position run on every poll, also with the mouse still.
TEST_F (HoverPadTest, WithTheMouseStillAPadTurnsOnWhenItsConditionComes)
{
	{
		SCOPED_TRACE ("a modifier pressed under the mouse");
		UHoverPad* pad = addPad (Rect (0, 0, 50, 50), UHoverPad::kModified);
		mouseAt (10, 10);
		poll ();
		advance (10);
		ASSERT_EQ (value->getIntValue (), 0);
		gController->setModifiers (UKeyCode::kShift);
		poll ();
		advance (10);
		// Cleared before the check, so the modifier doesn't carry over into the next block if the
		// expectation fails.
		gController->setModifiers (0);
		EXPECT_EQ (value->getIntValue (), 1);
		window->removeView (pad);
		pad->release ();
		// This pad has no kOffOnRemove, so the value is set back by hand for the next block.
		value->setIntValue (0);
	}
	{
		SCOPED_TRACE ("a persisting pad left and entered again");
		UHoverPad* pad = addPad (Rect (0, 0, 50, 50), UHoverPad::kPersist);
		mouseAt (20, 20);
		poll ();
		advance (10);
		ASSERT_EQ (value->getIntValue (), 1);
		mouseAt (150, 80);
		poll ();
		mouseAt (20, 20);
		poll ();
		advance (500);  // the hide timer of the leave runs out under the mouse
		ASSERT_EQ (value->getIntValue (), 0);
		// The mouse is still on the pad and the value is off, so this poll has to start a new show
		// timer, which turns it on 10 ms later.
		poll ();
		advance (10);
		EXPECT_EQ (value->getIntValue (), 1) << "on again under the mouse";
		window->removeView (pad);
		pad->release ();
	}
}

TEST_F (HoverPadTest, ACopyKeepsTheSettingsButNoTimers)
{
	// Delays of 200 and 300 differ from what the styles give, so finding them in the copy proves
	// they were carried over.
	UHoverPad* pad = addPad (Rect (0, 0, 50, 50), UHoverPad::kHesitate, nullptr, 200, 300);
	mouseAt (10, 10);
	poll ();
	// The original must have a timer running, or its absence in the copy would prove nothing.
	ASSERT_TRUE (pad->hasShowTimer ());
	auto* copy = static_cast<UHoverPad*> (pad->clone ());
	EXPECT_FALSE (copy->hasShowTimer ());
	EXPECT_EQ (copy->getShowDelay (), 200);
	EXPECT_EQ (copy->getHideDelay (), 300);
	EXPECT_EQ (copy->getSetting (), 1);
	EXPECT_EQ (copy->getStyle (), UHoverPad::kHesitate);
	EXPECT_FALSE (copy->canJoinGroup ());
	copy->release ();
}

} // namespace hoverpad_test
