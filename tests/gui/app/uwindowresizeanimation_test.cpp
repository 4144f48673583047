// Resizing a window over time and measuring one redraw of a window, on real
// native windows of the stand-in.

#include "gui/app/uwindowresizeanimation.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"

#include "../nativewindowtesting.h"

#include <memory>

namespace windowresizeanimation_test {

// Drives the resizing of a real window step by step, by ticks or by values handed straight to the
// animation, and compares the exact frame after each step. The fixture shares one shown window
// with its tests, and TearDown closes it unless a test has closed it and cleared the pointer.
// Other tests time a redraw and check that the global measuring state is restored afterwards.
class ResizeAnimationTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		window = new UWindow (URect (0, 0, 100, 100), 0, "animated");
		ASSERT_TRUE (window->show ());
		// The tests compare whole rects, so the start frame is set once more after showing and
		// does not depend on what show did to it.
		window->setFrame (URect (0, 0, 100, 100));
	}
	void TearDown () override
	{
		// Null after a test has closed the window itself, which keeps it from being closed twice.
		if (window)
			window->closeWindow ();
		NativeWindowTest::TearDown ();
	}
	Rect frame () const { return window->getFrame ().rect; }

	UWindow* window = nullptr;
};

// Asks another window to redraw while it is drawn itself.
class InvalidatingView: public UView
{
public:
	InvalidatingView (const URect& frame, UWindow* other) : UView (frame, "invalidating"), other (other) {}
	bool draw (const URect& rect) override
	{
		draws++;
		// Asked from inside the paint, the one moment at which the refusal can be seen. The answer
		// of the latest draw wins.
		answer = other->invalidRect (URect (0, 0, 10, 10));
		return UView::draw (rect);
	}
	UWindow* other;
	int draws = 0;
	// Starts as true, so a false afterwards proves that a draw ran and was refused.
	bool answer = true;
};

// The caller owns the reference it gets and has to release it. A failed creation comes back as
// null, which the tests check.
IWindowRedrawMeasure* makeMeasure ()
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IWindowRedrawMeasure::iid);
	return static_cast<IWindowRedrawMeasure*> (made);
}

} // namespace windowresizeanimation_test

using namespace windowresizeanimation_test;

TEST (UWindowResizeAnimation, EachEdgeIsTruncatedTowardZero)
{
	struct Case
	{
		Rect from, to;
		double t;
		Rect expected;
	};
	// At t = 0.335 the left edge is 100 * 0.335 = 33.5, cut to 33. The row with negative targets
	// tells truncation from rounding down: -33.5 gives -33 where a floor would give -34. At 0 and
	// 1 the rects come out exactly.
	const Case cases[] = {
	    {{0, 0, 100, 100}, {100, 50, 300, 150}, 0.5, {50, 25, 200, 125}},
	    {{0, 0, 100, 100}, {100, 50, 300, 150}, 0.335, {33, 16, 167, 116}},
	    {{0, 0, 100, 100}, {-100, -50, 0, 50}, 0.335, {-33, -16, 66, 83}},
	    {{0, 0, 100, 100}, {100, 50, 300, 150}, 0.0, {0, 0, 100, 100}},
	    {{0, 0, 100, 100}, {100, 50, 300, 150}, 1.0, {100, 50, 300, 150}},
	};
	for (const Case& c : cases)
		EXPECT_EQ (UWindowResizeAnimation::interpolate (URect (c.from), URect (c.to), c.t).rect, c.expected)
		    << "t = " << c.t;
}

TEST_F (ResizeAnimationTest, ValuesMoveTheWindowAndTheEndLeavesItAtTheTarget)
{
	ASSERT_TRUE (window->resizeAnimated (URect (100, 50, 300, 150), 1000));
	UWindowResizeAnimation* animation = UWindowResizeAnimation::of (window);
	ASSERT_NE (animation, nullptr);
	EXPECT_EQ (animation->getFrom ().rect, Rect (0, 0, 100, 100));
	EXPECT_EQ (animation->getRefCount (), 1) << "the value animation's reference only";
	EXPECT_EQ (window->getListeners ().size (), 1u);
	auto* copy = static_cast<UView*> (window->clone ());
	EXPECT_FALSE (copy->getAttributes () && copy->getAttributes ()->contains ("ResizeAnimation"))
	    << "a copy does not name the animation";
	copy->release ();

	// The value goes straight to the animation with no time passing: 33.5 is cut to 33.
	animation->setAnimationValue (-1, 0.335);
	EXPECT_EQ (frame ().left, 33);
	animation->setAnimationValue (-1, 0.5);
	EXPECT_EQ (frame (), Rect (50, 25, 200, 125));

	tickAfter (0);
	tickAfter (500);
	EXPECT_EQ (frame (), Rect (50, 25, 200, 125)) << "half the time of an ease-in-out is half the way";
	// This completes the 1000 of the duration, and the tick of 10 runs past it. By then the list
	// entry, the attribute and the listener must all be gone.
	tickAfter (500);
	tickAfter (10);
	EXPECT_EQ (frame (), Rect (100, 50, 300, 150));
	EXPECT_FALSE (UAnimationList::contains (window));
	EXPECT_EQ (UWindowResizeAnimation::of (window), nullptr);
	EXPECT_FALSE (window->hasAttribute ("ResizeAnimation"));
	EXPECT_TRUE (window->getListeners ().empty ());
}

TEST_F (ResizeAnimationTest, ASecondAnimationStartsWhereTheFirstHasGot)
{
	window->resizeAnimated (URect (100, 50, 300, 150), 1000);
	tickAfter (0);
	tickAfter (500);
	ASSERT_EQ (frame (), Rect (50, 25, 200, 125));

	window->resizeAnimated (URect (0, 0, 90, 60), 1000);
	UWindowResizeAnimation* second = UWindowResizeAnimation::of (window);
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (frame (), Rect (50, 25, 200, 125)) << "no jump to the first target";
	EXPECT_EQ (second->getFrom ().rect, Rect (50, 25, 200, 125));
	// Still one listener: the first animation's must have gone when the second's came.
	EXPECT_EQ (window->getListeners ().size (), 1u);

	tickAfter (0);
	tickAfter (1000);
	tickAfter (10);
	EXPECT_EQ (frame (), Rect (0, 0, 90, 60));
}

TEST_F (ResizeAnimationTest, StoppingTheWindowsAnimationsOrClosingItLeavesTheTarget)
{
	window->resizeAnimated (URect (100, 50, 300, 150), 1000);
	tickAfter (0);
	tickAfter (200);
	// Only 200 of 1000 have passed, so the frame must jump to the target instead of staying where
	// it is.
	stopAnimationsOf (window);
	EXPECT_EQ (frame (), Rect (100, 50, 300, 150));
	EXPECT_FALSE (window->hasAttribute ("ResizeAnimation"));

	// Closing: the animation ends through the listener, the window goes.
	window->resizeAnimated (URect (10, 10, 110, 70), 1000);
	tickAfter (0);
	// The extra reference keeps the window readable after closeWindow, and it is the one counted
	// at the end.
	Kept<UWindow> held (window);
	window->closeWindow ();
	window = nullptr;
	EXPECT_EQ (held->getFrame ().rect, Rect (10, 10, 110, 70));
	EXPECT_FALSE (UAnimationList::contains (held.get ()));
	EXPECT_EQ (held->getRefCount (), 1) << "neither the animation nor the attribute keeps the window";
}

TEST_F (ResizeAnimationTest, AStoppedAnimationLeavesTheWindowWhereItIs)
{
	window->resizeAnimated (URect (100, 50, 300, 150), 1000);
	tickAfter (0);
	tickAfter (500);
	UWindowResizeAnimation* animation = UWindowResizeAnimation::of (window);
	// Unlike stopping the window's animations, this drops the target. The value animation stays
	// listed until the next tick finds no window.
	animation->stop ();
	EXPECT_EQ (animation->getWindow (), nullptr);
	EXPECT_FALSE (window->hasAttribute ("ResizeAnimation"));
	tickAfter (100);
	EXPECT_FALSE (UAnimationList::contains (window)) << "a value for no window ends the value animation";
	EXPECT_EQ (frame (), Rect (50, 25, 200, 125));
}

TEST_F (ResizeAnimationTest, MeasureIsMadeByClassIdAndRefusesWhatItCannotMeasure)
{
	IWindowRedrawMeasure* measure = makeMeasure ();
	ASSERT_NE (measure, nullptr);

	auto* plain = new UView (URect (0, 0, 10, 10), "plain");
	auto* unshown = new UWindow (URect (0, 0, 90, 60), 0, "never shown");
	EXPECT_EQ (measure->measure (plain), -1);
	EXPECT_EQ (measure->measure (unshown), -1);
	EXPECT_EQ (measure->measure (nullptr), -1);
	// A refusal must leave no trace: no exclusive window, idle calls still running, and no
	// platform window made for the unshown one.
	EXPECT_EQ (UWindow::getExclusiveUpdateWindow (), nullptr);
	EXPECT_FALSE (application.isIdleSuspended ());
	EXPECT_FALSE (unshown->hasPlatformWindow ());
	unshown->release ();
	plain->release ();
	measure->release ();
}

TEST_F (ResizeAnimationTest, WhileMeasuringOnlyTheMeasuredWindowTakesInvalidations)
{
	auto* other = new UWindow (URect (300, 300, 400, 400), 0, "other");
	ASSERT_TRUE (other->show ());
	auto* view = new InvalidatingView (URect (0, 0, 90, 60), other);
	window->addView (view);
	// Gets the pending paint out of the way, so that draws counted from here on come from the
	// measuring.
	UpdateWindow (window->getNativeHandle ());
	view->draws = 0;

	IWindowRedrawMeasure* measure = makeMeasure ();
	int64 nanoseconds = measure->measure (window);
	EXPECT_GE (nanoseconds, 0);
	EXPECT_GE (view->draws, 1) << "the paint message came while measuring";
	EXPECT_FALSE (view->answer);
	EXPECT_EQ (UWindow::getExclusiveUpdateWindow (), nullptr);
	EXPECT_FALSE (application.isIdleSuspended ());
	// The same call that was refused during the measuring is accepted again once it is over.
	EXPECT_TRUE (other->invalidRect (URect (0, 0, 10, 10)));
	measure->release ();
	other->closeWindow ();
}
