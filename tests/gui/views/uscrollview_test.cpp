/*
 * Checks how a scroll view keeps three things in step: its position values, the frame of the
 * target inside the client view, and the scroll bars. A position can be read back as soon as it is
 * set, but the target follows it when the update handler is flushed, so tests flush before they
 * look at the target's frame. The plain fixture sets up just a main scheme for the bar and title
 * sizes; the tests for wheel modifiers, panning and windows run in a private world with a
 * controller. Pointer paths, the clock and the platform window are scripted or faked, so the
 * results are exact numbers.
 */
#include "gui/views/uscrollview.h"

#include "../app/windowtesting.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uctrler.h"
#include "gui/controls/uscrollbar.h"
#include "gui/draw/uscheme.h"

#include "winposix/testing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int32 kBar = 18;

// The view comes back with its creator's reference, which passes to the view it is added to; one
// that stays an orphan must be released by the test.
UView* makeView (int32 left, int32 top, int32 right, int32 bottom)
{
	return new UView (URect (left, top, right, bottom), nullptr);
}

void flush ()
{
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
}

void expectRect (const URect& r, int32 left, int32 top, int32 right, int32 bottom)
{
	EXPECT_EQ (r.rect.left, left);
	EXPECT_EQ (r.rect.top, top);
	EXPECT_EQ (r.rect.right, right);
	EXPECT_EQ (r.rect.bottom, bottom);
}

// The kind is checked before the cast, so null or a value of another class gives null and not a
// wrongly typed pointer.
UScrollValue* scrollValueOf (UValue* value)
{
	return value && value->isKindOf ("UScrollValue") ? static_cast<UScrollValue*> (value) : nullptr;
}

// A main scheme with scroll bars 18 pixels wide and title rows 16 high.
class UScrollViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Values reach their dependents through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		UScheme* scheme = new UScheme;
		scheme->setMetric (6, kBar);
		scheme->setMetric (15, 16);
		UScheme::setMainScheme (scheme);
		// The main scheme is kept by a reference of its own, so the creator's can go at once.
		scheme->release ();
	}
	void TearDown () override
	{
		// Changes still queued are delivered while the scheme is set, and none are left over for
		// the next test.
		flush ();
		UScheme::setMainScheme (nullptr);
	}

	// A 100 x 100 view over a 1000 x 1000 target, with the bars asked for.
	TRefHolder<UScrollView> makeScrollView (uint64 style, int32 targetWidth = 1000, int32 targetHeight = 1000,
	                                        int32 width = 100, int32 height = 100)
	{
		// The scroll view owns the target, so this pointer is good just as long as the view made
		// last is alive and keeps that target.
		target = makeView (0, 0, targetWidth, targetHeight);
		// With false the holder takes over the reference from new; one more would keep the view
		// from being freed at the end of the test.
		return TRefHolder<UScrollView> (new UScrollView (URect (0, 0, width, height), style, target, 0), false);
	}

	static int32 wheel (UScrollView& view, int32 axis, double distance)
	{
		FMessage message ("Wheel");
		message.setInt64 ("Axis", axis);
		message.setFloat ("Distance", distance);
		return view.handleMessage (&message);
	}

	UView* target = nullptr;
};

} // namespace

TEST_F (UScrollViewTest, FrameOfMinusOneFollowsTheTargetAndTheBars)
{
	// A right of 9 for a left of 10 is a width of -1, which asks for the target's size plus the
	// bars: 300 + 18 = 318 and 200 + 18 = 218. The title height of -1 becomes the scheme's 16, but
	// without kTitle the row takes no room and the client starts at 0.
	UView* content = makeView (0, 0, 300, 200);
	TRefHolder<UScrollView> view (
	    new UScrollView (URect (10, 10, 9, 9), UScrollView::kVScroll | UScrollView::kHScroll, content, -1), false);
	EXPECT_EQ (view->getFrame ().rect.getWidth (), 318);
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 218);
	EXPECT_EQ (view->getTitleHeight (), 16);
	URect area;
	view->getClientArea (area);
	expectRect (area, 0, 0, 300, 200);
	ASSERT_NE (view->getVScrollBar (), nullptr);
	ASSERT_NE (view->getHScrollBar (), nullptr);
	expectRect (view->getVScrollBar ()->getFrame (), 300, 0, 318, 200);
	expectRect (view->getHScrollBar ()->getFrame (), 0, 200, 300, 218);
	EXPECT_EQ (view->getClient (), content);
	EXPECT_EQ (content->getParent (), view->getClientView ());

	// A border insets the view's own area; the title row sits above the client.
	TRefHolder<UScrollView> framed (
	    new UScrollView (URect (0, 0, 104, 104), UScrollView::kBorder | UScrollView::kTitle | UScrollView::kTitleGap,
	                     nullptr, 20),
	    false);
	// The border takes 2 pixels on each side, so 104 - 4 = 100. The client starts below the title
	// of 20 and a gap of 2.
	EXPECT_EQ (framed->getWidth (), 100);
	framed->getClientArea (area);
	expectRect (area, 0, 22, 100, 100);
}

TEST_F (UScrollViewTest, RangesAndStepsFollowClientTargetAndStepSize)
{
	struct Case
	{
		int32 unit;
		int32 targetHeight;
		int32 page, max, line, step;
	};
	// In steps of 16 the page is 100 / 16 = 6 whole steps and the target 1000 / 16 = 63 rounded
	// up, so the maximum is 63 - 6 = 57. In pixels a line is a fifth of the client, 20, and a page
	// scroll moves 90 of the 100. A target of 60 cuts the page to 60 and leaves a maximum of 0.
	const Case cases[] = {
	    {16, 1000, 6, 57, 1, 6},
	    {0, 1000, 100, 900, 20, 90},
	    {-1, 60, 60, 0, 20, 90},  // a short target: no range
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.unit);
		TRefHolder<UScrollView> view = makeScrollView (UScrollView::kVScroll, 1000, c.targetHeight);
		view->setStepSizes (0, c.unit);
		UScrollValue* value = scrollValueOf (view->getVValue ());
		ASSERT_NE (value, nullptr);
		EXPECT_EQ (value->getPageSize (), c.page);
		EXPECT_EQ (value->getMaxValue (), c.max);
		EXPECT_EQ (value->getLineSize (), c.line);
		EXPECT_EQ (value->getScrollStep (), c.step);
		// The bar shows the same value.
		EXPECT_EQ (view->getVScrollBar ()->getValue (), view->getVValue ());
	}

	// A slaved axis keeps what its owner set.
	TRefHolder<UScrollView> slaved = makeScrollView (UScrollView::kVScroll | UScrollView::kSlaveTargetVertical);
	// The page of -1 shows that the view has not written to this value, while the free horizontal
	// one gets 100 - 18 = 82.
	EXPECT_EQ (scrollValueOf (slaved->getVValue ())->getPageSize (), -1);
	EXPECT_EQ (scrollValueOf (slaved->getHValue ())->getPageSize (), 82);
}

TEST_F (UScrollViewTest, TargetFollowsThePositionsInStepUnits)
{
	TRefHolder<UScrollView> view = makeScrollView (UScrollView::kVScroll | UScrollView::kHScroll);
	view->setStepSizes (0, 16);
	view->setVScrollPosition (3);
	view->setHScrollPosition (40);
	flush ();
	// Three steps of 16 move the target up by 48. The horizontal step size is 0, so the 40 counts
	// in pixels.
	expectRect (target->getFrame (), -40, -48, 960, 952);
	// Clamped by the range: 1000 / 16 rounded up, less the page of 5.
	view->setVScrollPosition (1000);
	flush ();
	EXPECT_EQ (view->getVScrollPosition (), 58);
	EXPECT_EQ (target->getFrame ().rect.top, -58 * 16);

	// The argument is a direction: 2 is vertical, 1 is horizontal, and the sign gives the way. 3
	// and 0 move nothing and answer false.
	EXPECT_FALSE (view->scrollByPage (3));
	EXPECT_FALSE (view->scrollByLine (0));
	EXPECT_TRUE (view->scrollByPage (-2));
	EXPECT_EQ (view->getVScrollPosition (), 58 - 5);
	EXPECT_TRUE (view->scrollByLine (1));
	EXPECT_EQ (view->getHScrollPosition (), 40 + 16);  // line step: a fifth of 82
}

namespace {

// Notes the kinds and styles of the standard controls it makes.
class NotingScheme: public UScheme
{
public:
	UControl* createStandardControl (int32 kind, const URect& rect, int32 style, UValue* value,
	                                 const char16* title) override
	{
		// The call is noted and then passed on, so the view still gets real bars.
		made.push_back ({kind, style});
		return UScheme::createStandardControl (kind, rect, style, value, title);
	}
	std::vector<std::pair<int32, int32>> made;
};

} // namespace

TEST_F (UScrollViewTest, BarsComeFromTheSchemesControlFactory)
{
	auto* scheme = new NotingScheme;
	scheme->setMetric (6, kBar);
	UScheme::setMainScheme (scheme);
	TRefHolder<UScrollView> view = makeScrollView (UScrollView::kVScroll | UScrollView::kHScroll);
	// The lists are compared in order, so the horizontal bar has to be made before the vertical
	// one. The test holds on to its own reference to the scheme until the end, because it still
	// reads made here.
	EXPECT_EQ (scheme->made, (std::vector<std::pair<int32, int32>> {{UScheme::kScrollBar, UScrollBar::kHorizontal},
	                                                                  {UScheme::kScrollBar, UScrollBar::kVertical}}));
	ASSERT_NE (view->getVScrollBar (), nullptr);
	EXPECT_EQ (view->getVScrollBar ()->getValue (), view->getVValue ());
	scheme->release ();
}

// The modifier keys of a wheel turn come from the controller, so these tests need a world that has
// one.
class UScrollViewWheelTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		makeController ();
		UScheme* scheme = new UScheme;
		scheme->setMetric (6, kBar);
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		UScheme::setMainScheme (nullptr);
		PrivateWorldTest::TearDown ();
	}
};

TEST_F (UScrollViewWheelTest, WheelScrollsByAFifthOrMinusATenthOfTheClient)
{
	struct Case
	{
		const char* what;
		uint64 style;
		uint32 modifiers;
		int32 axis;
		double distance;
		int32 wheelStep;
		int32 h, v;  // from (500, 500)
	};
	// A notch forward moves up by a fifth of the client, 100 / 5 = 20, so -2.5 notches move down
	// by 50. Sideways a notch is a tenth with the opposite sign: forward gives 500 + 10 = 510.
	// Wheel steps of 7 have the same sign on both axes, 500 - 7 = 493. Modifier 1 is shift and 4
	// is ctrl.
	const Case cases[] = {
	    {"vertical notch", 0, 0, 1, 1, 0, 500, 480},
	    {"vertical, two and a half notches back", 0, 0, 1, -2.5, 0, 500, 550},
	    {"shift turns to horizontal, forward", 0, 1, 1, 1, 0, 510, 500},
	    {"ctrl turns to horizontal", 0, 4, 1, 1, 0, 510, 500},
	    {"horizontal axis", 0, 0, 2, -1, 0, 490, 500},
	    {"style turns to horizontal", UScrollView::kScrollWheelHorizontal, 0, 1, 1, 0, 510, 500},
	    {"wheel steps in pixels", 0, 0, 1, 1, 7, 500, 493},
	    {"wheel steps horizontally", 0, 1, 1, 1, 7, 493, 500},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		UView* content = new UView (URect (0, 0, 1000, 1000), nullptr);
		TRefHolder<UScrollView> view (new UScrollView (URect (0, 0, 100, 100), c.style, content, 0), false);
		view->setWheelSteps (c.wheelStep, c.wheelStep);
		view->setHScrollPosition (500);
		view->setVScrollPosition (500);
		controller->setModifiers (c.modifiers);
		FMessage message ("Wheel");
		message.setInt64 ("Axis", c.axis);
		message.setFloat ("Distance", c.distance);
		EXPECT_EQ (view->handleMessage (&message), 1);
		EXPECT_EQ (view->getHScrollPosition (), c.h);
		EXPECT_EQ (view->getVScrollPosition (), c.v);
		// The flush comes while this round's view still exists, so its changes do not wait into
		// the next round.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
	controller->setModifiers (0);
}

TEST_F (UScrollViewTest, WheelWithoutRangeIsNotHandled)
{
	// The target fits: the vertical value has no range.
	TRefHolder<UScrollView> view = makeScrollView (0, 1000, 50);
	// A target of 50 in a client of 100 cannot scroll, so the answer is 0. The horizontal value
	// has room but does not step in as long as there is a vertical one.
	EXPECT_EQ (wheel (*view, 1, 1), 0);
	view->setVScrollValue (nullptr);
	// Without a vertical value the horizontal one scrolls.
	EXPECT_EQ (wheel (*view, 1, 1), 1);
	EXPECT_EQ (view->getHScrollPosition (), 10);
}

TEST_F (UScrollViewTest, BringsARectIntoViewByTheShortestMove)
{
	struct Case
	{
		const char* what;
		int32 from;
		int32 top, bottom;
		int32 expected;
	};
	// The client shows 100 pixels. A rect from 300 to 350 needs 350 - 100 = 250 to appear at the
	// lower edge; one of 200 pixels cannot fit, so its top is shown, at 300. From 400 the view
	// shows 400 to 500, which already holds 420 to 480.
	const Case cases[] = {
	    {"below, shorter: its bottom aligns", 0, 300, 350, 250},
	    {"below, taller: its top aligns", 0, 300, 500, 300},
	    {"above: its top aligns", 400, 100, 120, 100},
	    {"partly above", 400, 380, 420, 380},
	    {"inside: no move", 400, 420, 480, 400},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		TRefHolder<UScrollView> view = makeScrollView (0);
		view->setVScrollPosition (c.from);
		flush ();
		// The answer tells whether the view had to move, so a rect that is already visible gives
		// false.
		EXPECT_EQ (view->makeRectVisible (URect (0, c.top, 10, c.bottom), 0), c.expected != c.from);
		EXPECT_EQ (view->getVScrollPosition (), c.expected);
	}

	// From a view inside the target, in its own coordinates, with step units.
	TRefHolder<UScrollView> view = makeScrollView (0);
	view->setStepSizes (10, 10);
	UView* item = makeView (200, 600, 250, 650);
	target->addView (item);
	EXPECT_TRUE (item->makeRectVisible (URect (0, 0, 50, 50), 0));
	// The item ends at 650 in the target: 650 - 100 = 550 pixels are 55 steps of 10. Across, 250 -
	// 100 = 150 pixels are 15 steps.
	EXPECT_EQ (view->getVScrollPosition (), 55);
	EXPECT_EQ (view->getHScrollPosition (), 15);

	// Up to the target's coordinates, not beyond the client.
	UView* inner = makeView (5, 5, 20, 20);
	item->addView (inner);
	URect rect (1, 2, 3, 4);
	// The rect is changed in place by the origins of inner and item: 1 + 5 + 200 = 206 and 2 + 5 +
	// 600 = 607. The target's own scrolled offset is not counted.
	EXPECT_TRUE (UScrollView::rectToClient (inner, rect));
	expectRect (rect, 206, 607, 208, 609);
}

TEST_F (UScrollViewTest, PacedScrollsWaitForTheRestOfFortyMilliseconds)
{
	// 0x1 asks for pacing. The first scroll comes at 5000 and does not wait; the next comes at
	// 5015, waits the missing 25 and ends at 5040. The wait moves the test clock, which is how the
	// test can see it.
	winposix::testing::useTestClock (5000);
	TRefHolder<UScrollView> view = makeScrollView (0);
	EXPECT_TRUE (view->makeRectVisible (URect (0, 200, 10, 210), 0x1));
	EXPECT_EQ (GetTickCount (), 5000u);
	winposix::testing::advanceTestClock (15);
	flush ();
	EXPECT_TRUE (view->makeRectVisible (URect (0, 400, 10, 410), 0x1));
	EXPECT_EQ (GetTickCount (), 5040u);
	// Long enough after the last one: no wait.
	winposix::testing::advanceTestClock (40);
	flush ();
	EXPECT_TRUE (view->makeRectVisible (URect (0, 600, 10, 610), 0x1));
	EXPECT_EQ (GetTickCount (), 5080u);
	// Unpaced calls never wait.
	flush ();
	EXPECT_TRUE (view->makeRectVisible (URect (0, 800, 10, 810), 0));
	EXPECT_EQ (GetTickCount (), 5080u);

	// A longer interval of its own, kept per view.
	UView* other = makeView (0, 0, 10, 10);
	UScrollView::throttleScroll (other, 100);
	winposix::testing::advanceTestClock (30);
	UScrollView::throttleScroll (other, 100);
	// The first call for this view noted 5080 without a wait. At 5110 another 70 of the 100 are
	// missing, hence 5180.
	EXPECT_EQ (GetTickCount (), 5180u);
	other->release ();
	// TearDown does not put the clock back, so without this line later tests would run on the test
	// clock.
	winposix::testing::useRealClock ();
}

TEST_F (UScrollViewTest, ShortBarsDisplaceTheViewsInTheirMargins)
{
	struct Case
	{
		int32 width;
		bool shown;
		int32 barLeft, barRight;
	};
	// The bar is the width less the left margin of 20 and the right one of 10.
	const Case cases[] = {{74, false, 0, 74}, {75, true, 20, 65}};
	// A width of 74 leaves 74 - 20 - 10 = 44 for the bar. That is too short, so the neighbours are
	// hidden and the bar takes the full width. At 75 it gets 45, which is enough, and runs from 20
	// to 65.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.width);
		TRefHolder<UScrollView> view =
		    makeScrollView (UScrollView::kHScroll | UScrollView::kDisplaceNeighbours, 1000, 1000, c.width, 100);
		UView* left = makeView (0, 82, 20, 100);
		UView* right = makeView (c.width - 10, 82, c.width, 100);
		// Not beside the bar: left alone.
		UView* elsewhere = makeView (5, 0, 15, 10);
		view->addView (left);
		view->addView (right);
		view->addView (elsewhere);
		// The margins are set after the views are added, so the layout they cause finds the
		// neighbours it has to hide or show.
		view->setHScrollBarMargins (20, 10);
		EXPECT_EQ ((left->getViewFlags () & UView::kShown) != 0, c.shown);
		EXPECT_EQ ((right->getViewFlags () & UView::kShown) != 0, c.shown);
		EXPECT_EQ (elsewhere->getViewFlags () & UView::kShown, UView::kShown);
		const URect& bar = view->getHScrollBar ()->getFrame ();
		EXPECT_EQ (bar.rect.left, c.barLeft);
		EXPECT_EQ (bar.rect.right, c.barRight);
	}

	// Without the style the margins only shorten the bar.
	TRefHolder<UScrollView> plain = makeScrollView (UScrollView::kHScroll, 1000, 1000, 60, 100);
	UView* left = makeView (0, 82, 20, 100);
	plain->addView (left);
	// A margin of -1 takes nothing off the right end. The bar is 60 - 20 = 40 long, less than the
	// 45 needed above, and the neighbour still stays shown.
	plain->setHScrollBarMargins (20, -1);
	EXPECT_EQ (left->getViewFlags () & UView::kShown, UView::kShown);
	expectRect (plain->getHScrollBar ()->getFrame (), 20, 82, 60, 100);
}

TEST_F (UScrollViewTest, AutoHiddenBarsComeAndGoWithTheTarget)
{
	TRefHolder<UScrollView> view =
	    makeScrollView (UScrollView::kAutoHideVertical | UScrollView::kAutoHideHorizontal, 80, 1000);
	// The vertical bar leaves a client 82 wide. A target of 80 fits into that, so no horizontal
	// bar is needed.
	ASSERT_NE (view->getVScrollBar (), nullptr);
	EXPECT_TRUE (view->hasStyle (UScrollView::kVScroll));
	EXPECT_EQ (view->getHScrollBar (), nullptr);
	URect area;
	view->getClientArea (area);
	EXPECT_EQ (area.rect.getWidth (), 82);
	view->setVScrollPosition (300);
	flush ();
	EXPECT_EQ (target->getFrame ().rect.top, -300);

	// Shrunk below the client: the bar goes, the position returns to 0 and
	// the target is widened to the client.
	view->getClientView ()->setSubviewFrame (target, URect (0, -300, 80, -250), false);
	flush ();
	EXPECT_EQ (view->getVScrollBar (), nullptr);
	EXPECT_FALSE (view->hasStyle (UScrollView::kVScroll));
	EXPECT_EQ (view->getVScrollPosition (), 0);
	expectRect (target->getFrame (), 0, 0, 100, 50);
	view->getClientArea (area);
	EXPECT_EQ (area.rect.getWidth (), 100);

	// Wider than the client: the horizontal bar comes.
	view->getClientView ()->setSubviewFrame (target, URect (0, 0, 300, 50), false);
	// No flush is needed here: the bar comes while the target's frame is being set. Its range is
	// 300 - 100 = 200.
	ASSERT_NE (view->getHScrollBar (), nullptr);
	EXPECT_EQ (view->getHScrollBar ()->getFrame ().rect.top, 82);
	EXPECT_EQ (scrollValueOf (view->getHValue ())->getMaxValue (), 200);
}

TEST_F (UScrollViewTest, ReplacedTargetAndValuesKeepTheViewConsistent)
{
	TRefHolder<UScrollView> view = makeScrollView (UScrollView::kVScroll);
	view->setVScrollPosition (100);
	flush ();
	UView* next = makeView (0, 0, 82, 400);
	// The old target is replaced here, so the fixture's target pointer must not be used after
	// this. The new range is 400 - 100 = 300.
	EXPECT_TRUE (view->setClient (next));
	EXPECT_EQ (view->getClient (), next);
	EXPECT_EQ (view->getClientView ()->getFirstSubview (), next);
	EXPECT_EQ (scrollValueOf (view->getVValue ())->getMaxValue (), 300);
	view->setVScrollPosition (50);
	flush ();
	EXPECT_EQ (next->getFrame ().rect.top, -50);

	// A value of the owner's: the bar shows it and the view follows it.
	UScrollValue* shared = new UScrollValue;
	view->setVScrollValue (shared);
	EXPECT_EQ (view->getVScrollBar ()->getValue (), shared);
	// The view writes its range into the value it is given, so the owner does not have to set the
	// maximum.
	EXPECT_EQ (shared->getMaxValue (), 300);
	shared->setIntValue (120);
	flush ();
	EXPECT_EQ (next->getFrame ().rect.top, -120);
	EXPECT_EQ (shared->getRefCount (), 3u);  // the creator, the view and the bar
	view->setVScrollValue (nullptr);
	// The view and the bar must both let go of the value; if one of them kept it, the count would
	// stay above 1.
	EXPECT_EQ (shared->getRefCount (), 1u);
	EXPECT_NE (view->getVScrollBar ()->getValue (), shared);
	shared->release ();
}

TEST_F (UScrollViewTest, OffersTheScrollInterfaces)
{
	TRefHolder<UScrollView> view = makeScrollView (UScrollView::kVScroll);
	IScrollable* scrollable = nullptr;
	// The pointer comes with a reference of its own, so each interface is released after use,
	// apart from the view itself.
	ASSERT_EQ (view->queryInterface (IScrollable::iid.bytes (), reinterpret_cast<void**> (&scrollable)), kResultOk);
	EXPECT_TRUE (scrollable->makeRectVisible (URect (0, 500, 10, 510), 0));
	scrollable->release ();
	IScrollViewControl* control = nullptr;
	ASSERT_EQ (view->queryInterface (IScrollViewControl::iid.bytes (), reinterpret_cast<void**> (&control)), kResultOk);
	int32 before = view->getVScrollPosition ();
	// 2 asks for a page down, which is 90 for a client of 100, the same step as in the pixel case
	// of the ranges test.
	EXPECT_EQ (control->scroll (2), 1);
	EXPECT_EQ (view->getVScrollPosition (), before + 90);
	control->release ();

	UScrollAnimationTarget* animation = new UScrollAnimationTarget (view.get ());
	IAnimationTarget* animated = nullptr;
	ASSERT_EQ (animation->queryInterface (IAnimationTarget::iid.bytes (), reinterpret_cast<void**> (&animated)),
	           kResultOk);
	// Index 0 is the vertical position and 1 the horizontal. 42.7 is cut to 42, and an index such
	// as 5 is accepted but moves nothing.
	EXPECT_TRUE (animated->setAnimationValue (0, 42.7));
	EXPECT_TRUE (animated->setAnimationValue (1, 7));
	EXPECT_TRUE (animated->setAnimationValue (5, 9));
	EXPECT_EQ (view->getVScrollPosition (), 42);
	EXPECT_EQ (view->getHScrollPosition (), 7);
	animated->release ();
	animation->release ();
}

TEST_F (UScrollViewTest, ScrollerAsksForTheMoveThatShowsTheMouseSurroundings)
{
	TRefHolder<UScrollView> view = makeScrollView (0);
	UView* item = makeView (0, 0, 1000, 1000);
	target->addView (item);
	UScroller scroller (20);
	// The mouse is not over anything in a window: its position reads as (0, 0),
	// which lies at the top-left edge.
	view->setVScrollPosition (100);
	view->setHScrollPosition (100);
	flush ();
	EXPECT_TRUE (scroller.findScrollView (item));
	EXPECT_EQ (scroller.getScrollView (), view.get ());
	UView* orphan = makeView (0, 0, 10, 10);
	// The search goes up from the view through its parents. When it finds no scroll view it also
	// clears the one found before, so a stale pointer does not remain.
	EXPECT_FALSE (scroller.findScrollView (orphan));
	EXPECT_EQ (scroller.getScrollView (), nullptr);
	orphan->release ();
}

namespace {

// Notes the size messages it is sent.
class SizedTarget: public UView
{
public:
	using UView::UView;
	int32 handleMessage (FMessage* message) override
	{
		// Other messages are answered with 1 as well, but just a size message with both rects is
		// noted.
		if (message->isMessage ("UpdateSize"))
		{
			auto* oldSize = static_cast<URect*> (message->getObject ("OldSize"));
			auto* newSize = static_cast<URect*> (message->getObject ("NewSize"));
			if (oldSize && newSize)
				widths.push_back ({oldSize->rect.getWidth (), newSize->rect.getWidth ()});
		}
		return 1;
	}
	std::vector<std::pair<int32, int32>> widths;
};

} // namespace

TEST_F (UScrollViewTest, ResizingFitsTheTargetAndTheRanges)
{
	SizedTarget* content = new SizedTarget (URect (0, 0, 82, 1000), nullptr);
	TRefHolder<UScrollView> view (
	    new UScrollView (URect (0, 0, 100, 100), UScrollView::kVScroll | UScrollView::kAdjustTargetWidth, content, 0),
	    false);
	// The client grows to 150 - 18 = 132, and the target hears of it in a single message, from 82
	// to 132. Its height stays 1000, so the range is 1000 - 200 = 800.
	view->setFrame (URect (0, 0, 150, 200));
	URect area;
	view->getClientArea (area);
	expectRect (area, 0, 0, 132, 200);
	ASSERT_EQ (content->widths.size (), 1u);
	EXPECT_EQ (content->widths[0], std::make_pair (82, 132));
	EXPECT_EQ (content->getFrame ().rect.getWidth (), 132);
	EXPECT_EQ (content->getFrame ().rect.getHeight (), 1000);
	expectRect (view->getVScrollBar ()->getFrame (), 132, 0, 150, 200);
	EXPECT_EQ (scrollValueOf (view->getVValue ())->getPageSize (), 200);
	EXPECT_EQ (view->getVValue ()->getMaxValue (), 800);

	// The height wins over the width.
	view->addStyle (UScrollView::kAdjustTargetHeight, 0);
	view->setFrame (URect (0, 0, 150, 300));
	EXPECT_EQ (content->getFrame ().rect.getHeight (), 300);
	EXPECT_EQ (content->getFrame ().rect.getWidth (), 132);
	// The target is now exactly as high as the client, so nothing is left to scroll.
	EXPECT_EQ (view->getVValue ()->getMaxValue (), 0);
}

namespace {

// Pans along a scripted pointer path: the middle button is held while points
// are left.
class ScriptedScrollView: public UScrollView
{
public:
	using UScrollView::UScrollView;
	// 2 stands for the middle button. It counts as held until the path is used up, and that ends
	// the drag loop.
	uint16 liveMouseButtons () override { return path.empty () ? 0 : 2; }
	bool readMousePosition (UPoint& where) override
	{
		where = path.front ();
		// A read uses up one point, so it needs a path that is not empty; liveMouseButtons answers
		// 2 as long as that holds.
		path.erase (path.begin ());
		return true;
	}
	bool trackMouse () override { return true; }
	std::vector<UPoint> path;
};

class UScrollViewPanTest: public WindowWorldTest
{
};

} // namespace

TEST_F (UScrollViewPanTest, MiddleButtonDragsTheContentInPixels)
{
	TestWindow* window = makeWindow ("w");
	// Held keeps the window alive for the rest of the test, so the creator's reference can go
	// right after it.
	Held held (window);
	window->release ();
	UView* content = new UView (URect (0, 0, 1000, 1000), nullptr);
	auto* view = new ScriptedScrollView (URect (0, 0, 100, 100), UScrollView::kVScroll, content, 0);
	window->addView (view);
	view->setStepSizes (0, 0);
	view->setVScrollPosition (200);
	view->setHScrollPosition (100);
	view->path = {UPoint (50, 50), UPoint (40, 20), UPoint (40, 20), UPoint (70, 90)};
	controller->setMouseEvent (Point (50, 50), 2);
	EXPECT_TRUE (view->mouseDown (UPoint (50, 50)));
	// The last point: 20 right and 40 down from the start.
	EXPECT_EQ (view->getHScrollPosition (), 80);
	// The content follows the pointer, so the positions go the other way: 100 - 20 = 80 and 200 -
	// 40 = 160. Step sizes of 0 make them pixels.
	EXPECT_EQ (view->getVScrollPosition (), 160);
	ASSERT_GE (log.size (), 2u);
	// The window is told before and after the pan, and nothing else may be logged between the two.
	EXPECT_EQ (log[log.size () - 2], "w:WillScroll");
	EXPECT_EQ (log.back (), "w:ScrollDone");

	// The left button is the view's ordinary click.
	controller->setMouseEvent (Point (50, 50), 1);
	// If this press started a pan, the point at (0, 0) would change the position.
	view->path = {UPoint (0, 0)};
	view->mouseDown (UPoint (50, 50));
	EXPECT_EQ (view->getVScrollPosition (), 160);
	// Once the view is out of the window its reference belongs to the test again, which frees it.
	window->removeView (view);
	view->release ();
}

TEST_F (UScrollViewPanTest, BarsLeaveTheSizeGripCornerFree)
{
	struct Case
	{
		const char* what;
		int32 style;
		int32 left;
		bool reserved;
	};
	const Case cases[] = {
	    {"in the grip corner", UWindow::kResizable | UWindow::kSizeGrip, 100, true},
	    {"not resizable", UWindow::kSizeGrip, 100, false},
	    {"away from the corner", UWindow::kResizable | UWindow::kSizeGrip, 50, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		TestWindow* window = makeWindow ("w", UWindow::kModal, c.style);
		Held held (window);
		window->release ();
		UView* content = new UView (URect (0, 0, 1000, 1000), nullptr);
		auto* view = new UScrollView (URect (c.left, 50, c.left + 100, 100), UScrollView::kHScroll, content, 0);
		window->addView (view);
		view->setHScrollBarMargins (-2, -2);
		// The view at 100 lies in the grip's corner, so in a resizable window its bar stops one
		// bar width early, at 100 - 18 = 82. If the window cannot be resized or the view lies
		// elsewhere, the bar runs to the full 100.
		EXPECT_EQ (view->isCornerReserved (), c.reserved);
		EXPECT_EQ (view->getHScrollBar ()->getFrame ().rect.right, c.reserved ? 100 - kBar : 100);
		window->removeView (view);
		view->release ();
	}
}

TEST_F (UScrollViewPanTest, ResizingInAWindowDisplacesTheNeighbours)
{
	TestWindow* window = makeWindow ("w");
	Held held (window);
	window->release ();
	UView* content = new UView (URect (0, 0, 1000, 1000), nullptr);
	auto* view = new UScrollView (URect (0, 0, 100, 100), UScrollView::kHScroll | UScrollView::kDisplaceNeighbours,
	                              content, 0);
	window->addView (view);
	UView* neighbour = new UView (URect (0, 82, 20, 100), nullptr);
	view->addView (neighbour);
	view->setHScrollBarMargins (20, -2);
	EXPECT_EQ (view->getHScrollBar ()->getFrame ().rect.left, 20);

	// 64 - 20 = 44 is too short for the bar, so the neighbour is hidden and the bar starts at 0. A
	// width of 65 leaves 45 and brings the neighbour back.
	view->setFrame (URect (0, 0, 64, 100));
	EXPECT_EQ (neighbour->getViewFlags () & UView::kShown, 0u);
	EXPECT_EQ (view->getHScrollBar ()->getFrame ().rect.left, 0);
	// A resize that left the window collecting would hold back its later repaints.
	EXPECT_FALSE (window->isCollectingUpdates ());

	view->setFrame (URect (0, 0, 65, 100));
	EXPECT_EQ (neighbour->getViewFlags () & UView::kShown, UView::kShown);
	EXPECT_EQ (view->getHScrollBar ()->getFrame ().rect.left, 20);
	window->removeView (view);
	view->release ();
}

namespace {

// A view that notes losing the keyboard focus.
class FocusNotingView: public UView
{
public:
	FocusNotingView () : UView (URect (0, 0, 20, 20), nullptr) {}
	// Counting, rather than setting a flag, also shows a focus that is lost twice.
	void focusLost () override { lost++; }
	int32 lost = 0;
};

class UScrollViewScreenTest: public WindowWorldTest
{
protected:
	// A shown window with a 100 x 90 scroll view at (10, 0) over a tall
	// target: the client's area in the window is (10, 0, 92, 90).
	UScrollView* show (uint64 style)
	{
		window = makeWindow ("w");
		content = new UView (URect (0, 0, 82, 1000), nullptr);
		view = new UScrollView (URect (10, 0, 110, 90), UScrollView::kVScroll | style, content, 0);
		view->setStepSizes (0, 0);
		window->addView (view);
		EXPECT_TRUE (window->show ());
		native = FakeWindowMaker::of (*window);
		// Areas noted while the window was being shown are dropped, so the list holds what the
		// scroll itself causes.
		native->invalidated.clear ();
		return view;
	}
	void TearDown () override
	{
		// A test that stops at a failed ASSERT has not dropped its window, so that is done here,
		// before the world goes.
		drop ();
		WindowWorldTest::TearDown ();
	}
	void drop ()
	{
		// TearDown calls this again after tests that have already dropped their window; the null
		// pointer tells the two cases apart.
		if (!window)
			return;
		window->removeView (view);
		view->release ();
		window->release ();
		window = nullptr;
	}
	bool clientInvalidated () const
	{
		// The rect must match the client exactly; an invalidated strip of it does not count.
		return std::find (native->invalidated.begin (), native->invalidated.end (), Rect (10, 0, 92, 90)) !=
		       native->invalidated.end ();
	}

	TestWindow* window = nullptr;
	UView* content = nullptr;
	UScrollView* view = nullptr;
	FakePlatformWindow* native = nullptr;
};

} // namespace

TEST_F (UScrollViewScreenTest, ScrollingMovesTheClientsPixelsUnlessTheyMustRepaint)
{
	struct Case
	{
		const char* what;
		uint64 style;
		int32 position;
		bool collecting;
		bool moved;
	};
	// The client is 90 high. A move of 30 leaves 60 rows to copy, shifted by (0, -30), while a
	// move of 90 leaves none, so the whole client is repainted. The target's frame moves in all
	// four cases; they differ in how the pixels get there.
	const Case cases[] = {
	    {"a short move copies the screen", 0, 30, false, true},
	    {"noscreencopy repaints", UScrollView::kNoScreenCopy, 30, false, false},
	    {"a move beyond the client repaints", 0, 90, false, false},
	    {"a collecting window repaints later", 0, 30, true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		show (c.style);
		if (c.collecting)
			window->collectUpdates (1);
		view->setVScrollPosition (c.position);
		flush ();
		EXPECT_EQ (content->getFrame ().rect.top, -c.position);
		if (c.moved)
		{
			ASSERT_EQ (native->scrolls.size (), 1u);
			EXPECT_EQ (native->scrolls[0].first, Rect (10, 0, 92, 90));
			EXPECT_EQ (native->scrolls[0].second, Point (0, -c.position));
		}
		else
			EXPECT_TRUE (native->scrolls.empty ());
		EXPECT_EQ (clientInvalidated (), !c.moved);
		if (c.collecting)
			window->collectUpdates (0);
		// The next case gets a new window, so its list of scrolls starts empty.
		drop ();
	}
}

TEST_F (UScrollViewScreenTest, ScrollingTakesTheFocusFromAnEditViewInsideUnlessKept)
{
	for (uint64 style : {uint64 (0), uint64 (UScrollView::kKeepEditControl)})
	{
		SCOPED_TRACE (style);
		show (style);
		auto* field = new FocusNotingView;
		content->addView (field);
		// The qualified name calls UWindow's own version even if TestWindow overrides it. The
		// check below makes sure that the field really counts as the focused edit view before the
		// scroll.
		window->UWindow::setFocusView (field);
		gDesktop->setFocusView (field);
		gDesktop->setActiveTextField (field);
		EXPECT_EQ (gDesktop->getFocusedEditView (), field);

		view->setVScrollPosition (10);
		flush ();
		bool kept = style != 0;
		// Without the style the scroll takes the focus exactly once and leaves the window with no
		// focus view; with kKeepEditControl the field is not told anything.
		EXPECT_EQ (field->lost, kept ? 0 : 1);
		EXPECT_EQ (window->getFocusView (), kept ? field : nullptr);
		// The desktop outlasts this round, so it has to let go of the field before drop frees the
		// view around it.
		gDesktop->setActiveTextField (nullptr);
		gDesktop->clearFocus ();
		drop ();
	}
}
