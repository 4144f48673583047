// The bitmap scroll bar: its sizes and thumb, the arrow's auto-repeat,
// paging that turns into a drag, and the wheel.

#include "gui/controls/ubitmapscrollbar.h"

#include "../dialogs/dialogtesting.h"

#include "gui/controls/uscrollbar.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <string>
#include <vector>

namespace bitmapscrollbar_test {


// Notes the scroll messages it is sent.
class ScrollWindow: public UWindow
{
public:
	ScrollWindow () : UWindow (URect (100, 100, 300, 400), 0, "bars") {}
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("VerticalScroll") || message->isMessage ("HorizontalScroll") ||
		    message->isMessage ("ScrollDone"))
			messages.push_back (message->getMessageID ());
		return UWindow::handleMessage (message);
	}
	std::vector<std::string> messages;
};

// Notes the tick of every user edit; the step runs after each.
class StepLog: public CmObject
{
public:
	void objectChanged (CmObject*, int32 message) override
	{
		if (message != UValue::kChanged)
			return;
		ticks.push_back (GetTickCount ());
		if (onStep)
			onStep (ticks.size ());
	}
	std::vector<DWORD> ticks;
	std::function<void (size_t)> onStep;
};

class BitmapScrollBarTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		window = new ScrollWindow;
		window->show ();
	}
	void TearDown () override
	{
		window->close ();
		for (UBitmapCollection* c : collections)
			c->release ();
		DialogTest::TearDown ();
	}
	// Parts 0..15: arrows of 16 x 32 (32 x 16 across), tracks and middles of
	// 16 x 8, thumb caps of capLength.
	UBitmapCollection* parts (int32 capLength)
	{
		auto* collection = new UBitmapCollection;
		auto add = [collection] (int32 w, int32 h) {
			// The collection takes over the reference.
			collection->add (new UBitmap (UPoint (w, h)), "");
		};
		for (int32 i = 0; i < 16; i++)
		{
			bool horizontal = (i >= 6 && i <= 11) || i >= 14;
			int32 across = 16;
			int32 along = i <= 1 || i == 6 || i == 7 ? 32 : (i == 4 || i == 5 || i == 10 || i == 11 ? capLength : 8);
			if (horizontal)
				add (along, across);
			else
				add (across, along);
		}
		collections.push_back (collection);
		return collection;
	}
	UScrollValue* scrollValue (int32 max, int32 page)
	{
		auto* v = new UScrollValue;
		v->setMaxValue (max);
		if (page >= 0)
			v->setPageSize (page);
		v->setLineSize (10);
		v->setScrollStep (100);
		return v;
	}
	UBitmapScrollBar* bar (UValue* v, int32 style = UBitmapScrollBar::kVertical, int32 capLength = 4)
	{
		auto* b = new UBitmapScrollBar (URect (10, 10, 26, 210), parts (capLength), style, v, true, 2, 0);
		window->addView (b);
		if (v)
			v->release ();
		return b;
	}
	// The press reaches the bar through the window, whose dispatch runs the
	// whole gesture; bounded.
	void pumpUntilScrollDone ()
	{
		for (int i = 0; i < 200 && (window->messages.empty () || window->messages.back () != "ScrollDone"); i++)
			gController->processEvents ();
	}
	// Screen point of a local point of the view.
	static Point onScreen (UView* view, int32 x, int32 y)
	{
		UPoint p (x, y);
		view->localToScreen (p);
		return p.point;
	}

	ScrollWindow* window = nullptr;
	std::vector<UBitmapCollection*> collections;
};

} // namespace bitmapscrollbar_test

using namespace bitmapscrollbar_test;

TEST_F (BitmapScrollBarTest, ArrowsAndTrackShareTheLength)
{
	UBitmapScrollBar* withArrows = bar (scrollValue (1000, 100));
	EXPECT_EQ (withArrows->getArrowLength (), 16);
	EXPECT_EQ (withArrows->getTrackLength (), 168);
	UBitmapScrollBar* plain = bar (scrollValue (1000, 100), UBitmapScrollBar::kVertical | UBitmapScrollBar::kNoArrows);
	EXPECT_EQ (plain->getArrowLength (), 0);
	EXPECT_EQ (plain->getTrackLength (), 200);
}

TEST_F (BitmapScrollBarTest, TheThumbShowsThePageAndKeepsItsMinimum)
{
	struct Case
	{
		int32 max, page, capLength, thumb;
	};
	const Case cases[] = {
	    {1000, 100, 4, 15},  // 168 x 100 / 1100
	    {1000, 100, 10, 22}, // lengthened to the caps plus 2
	    {1, -1, 4, 10},      // a page size not set: the minimum, no division by zero
	};
	for (const Case& c : cases)
	{
		UBitmapScrollBar* b = bar (scrollValue (c.max, c.page), UBitmapScrollBar::kVertical, c.capLength);
		URect thumb;
		b->computeThumb (thumb);
		EXPECT_EQ (b->getThumbLength (), c.thumb) << c.max << "/" << c.page << "/" << c.capLength;
	}
}

TEST_F (BitmapScrollBarTest, HoldingTheSecondArrowStepsAtOnceThenAfter500ThenEvery20)
{
	UBitmapScrollBar* b = bar (scrollValue (1000, 100));
	StepLog log;
	b->getValue ()->setOwner (&log, 0, false);
	log.onStep = [] (size_t n) {
		if (n == 4)
			testing_::releaseMouseButton (testing_::MouseButton::left);
	};
	Point p = onScreen (b, 8, 195);
	testing_::moveMouseTo (p.x, p.y);
	DWORD pressed = GetTickCount ();
	testing_::pressMouseButton (testing_::MouseButton::left);
	pumpUntilScrollDone ();
	ASSERT_EQ (log.ticks.size (), 4u);
	// Posted messages go before input, so a driven clock would starve the
	// release: the real clock, with the delays as lower bounds. A delay counts
	// from the start of a round, which a busy machine may hold up before its
	// edit is logged: the bounds count from the press.
	EXPECT_GE (log.ticks[1] - pressed, 500u);
	EXPECT_GE (log.ticks[2] - pressed, 520u);
	EXPECT_GE (log.ticks[3] - pressed, 540u);
	EXPECT_LT (log.ticks[2] - log.ticks[1], log.ticks[1] - log.ticks[0]) << "the later repeats are quicker";
	// The first step is the bar's own (1000 / 168 = 5); the value's change
	// then hands it the scroll value's line size 10.
	EXPECT_EQ (b->getValue ()->getIntValue (), 35);
	EXPECT_EQ (window->messages, (std::vector<std::string> {"VerticalScroll", "ScrollDone"}));
	EXPECT_EQ (b->getPressedPart (), 0);
	b->getValue ()->setOwner (nullptr, 0, false);
}

TEST_F (BitmapScrollBarTest, PagingTowardsTheMouseBecomesADragAtThePointer)
{
	UBitmapScrollBar* b = bar (scrollValue (1000, 100));
	StepLog log;
	b->getValue ()->setOwner (&log, 0, false);
	log.onStep = [] (size_t n) {
		if (n == 7)  // six pages, then the drag
			testing_::releaseMouseButton (testing_::MouseButton::left);
	};
	Point p = onScreen (b, 8, 100);
	testing_::moveMouseTo (p.x, p.y);
	testing_::pressMouseButton (testing_::MouseButton::left);
	pumpUntilScrollDone ();
	// Pages (25 of the bar's own, then the value's 100) until the thumb (start
	// 16 + v x 153 / 1000) passes y 100 at 525; then the drag holds it under
	// the pointer with the grab offset 4: (100 - 4 - 16) x 1000 / 153 = 523.
	EXPECT_EQ (b->getValue ()->getIntValue (), 523);
	EXPECT_EQ (log.ticks.size (), 7u);
	b->getValue ()->setOwner (nullptr, 0, false);
}

TEST_F (BitmapScrollBarTest, TheWheelStepsSmallRangesAndMovesLargeOnesByAShareOfTheRange)
{
	struct Case
	{
		int32 max;
		double distance;
		bool shift;
		int32 expected;
	};
	const Case cases[] = {
	    {100, -3, false, 51},   // one step per event on a vertical bar (negated)
	    {100, 2, false, 49},
	    {1000, -5, false, 550}, // 0.01 of the range per unit
	    {1000, -5, true, 510},  // 0.002 with Shift
	};
	for (const Case& c : cases)
	{
		UBitmapScrollBar* b = bar (scrollValue (c.max, 10));
		b->getValue ()->setIntValue (c.max / 2);
		gController->setModifiers (c.shift ? 1 : 0);
		FMessage wheel ("Wheel");
		wheel.setFloat ("Distance", c.distance);
		EXPECT_NE (b->handleMessage (&wheel), 0);
		EXPECT_EQ (b->getValue ()->getIntValue (), c.expected) << c.max << " " << c.distance << " " << c.shift;
	}
	gController->setModifiers (0);
}
