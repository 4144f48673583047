/*
 * Checks how a stretch view resizes its first child, and an offset view slides its children, by
 * where an integer value stands in its range. Layout is reached either by calling it directly once
 * the value is set, or by changing the value and flushing the update handler's deferred changes.
 * Reference counts of cloned views and the registration of both control classes are covered too.
 */
#include "gui/views/ustretchview.h"

#include "base/fonetime.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uviewclass.h"

#include "viewtesting.h"

namespace stretchview_test {

class StretchViewTest: public ::testing::Test
{
protected:
	void SetUp () override { ASSERT_NE (UpdateHandler::instance (), nullptr); }
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
};

// A stretch view 100 x 100 with one child, over an x value of the range.
struct StretchCase
{
	const char* what;
	uint32 style;
	// Share of the available width the child keeps at the range's minimum: 0.2 leaves 20 of 100 at
	// value 0.
	float minFraction;
	int32 min, max, value;
	Rect child;
	Rect expected;
};

} // namespace stretchview_test

using namespace stretchview_test;

TEST_F (StretchViewTest, StretchesTheFirstChildFromTheNamedEdges)
{
	// The new width is the value's share of the room between the edge that stays and the view's
	// opposite side. In "left, quarter" the right edge stays at 80, so 25 % of 80 gives 20 and the
	// left edge lands on 60. With kStretchAll the result is centred: 50 of 100 gives 25 to 75.
	const StretchCase cases[] = {
	    {"all, half", UStretchView::kStretchAll, 0.f, 0, 100, 50, {0, 0, 100, 10}, {25, 0, 75, 10}},
	    {"all, 20 % minimum at 0", UStretchView::kStretchAll, 0.2f, 0, 100, 0, {0, 0, 100, 10}, {40, 0, 60, 10}},
	    {"all, full", UStretchView::kStretchAll, 0.f, 0, 100, 100, {30, 0, 40, 10}, {0, 0, 100, 10}},
	    {"left at 0", UStretchView::kStretchLeft, 0.f, 0, 100, 0, {0, 0, 100, 10}, {100, 0, 100, 10}},
	    {"left, quarter", UStretchView::kStretchLeft, 0.f, 0, 100, 25, {0, 0, 80, 10}, {60, 0, 80, 10}},
	    {"right keeps the left edge", UStretchView::kStretchRight, 0.f, 0, 100, 50, {20, 0, 30, 10}, {20, 0, 60, 10}},
	    {"minimum from the value: 25..100 at 25", UStretchView::kStretchRight, 0.f, 25, 100, 25, {0, 0, 5, 10},
	     {0, 0, 25, 10}},
	    {"inverted", UStretchView::kStretchRight | UStretchView::kInvertX, 0.f, 0, 100, 25, {0, 0, 5, 10},
	     {0, 0, 75, 10}},
	    // The maximum 0 would divide by zero: no minimum then.
	    {"range -60..0 at -30", UStretchView::kStretchRight, 0.f, -60, 0, -30, {0, 0, 5, 10}, {0, 0, 50, 10}},
	    {"no edge named", UStretchView::kStretchTop, 0.f, 0, 100, 50, {10, 0, 20, 10}, {10, 0, 20, 10}},
	};
	for (const auto& c : cases)
	{
		auto* value = new UIntValue (c.min, c.max);
		value->setIntValue (c.value);
		auto* view = new UStretchView (URect (0, 0, 100, 100), value, nullptr, c.style, c.minFraction, 0.f);
		UView* child = plainView (c.child);
		view->addView (child);
		view->layout ();
		EXPECT_EQ (frameOf (child), c.expected) << c.what;
		view->release ();
		value->release ();
	}
}

TEST_F (StretchViewTest, FollowsBothValuesAndLeavesFurtherChildren)
{
	auto* x = new UIntValue (0, 100);
	auto* y = new UIntValue (0, 10);
	auto* view = new UStretchView (URect (0, 0, 100, 60), x, y, UStretchView::kStretchRight | UStretchView::kStretchTop,
	                               0.f, 0.f);
	UView* first = plainView (Rect (0, 0, 10, 60));
	UView* second = plainView (Rect (5, 5, 15, 15));
	view->addView (first);
	view->addView (second);
	x->setIntValue (40);
	y->setIntValue (5);
	flush ();
	// x is 40 of 100, so the width is 40 from the left edge 0; y is 5 of 10, so half of 60 remains
	// above the bottom edge and the top moves to 30.
	EXPECT_EQ (frameOf (first), Rect (0, 30, 40, 60));
	EXPECT_EQ (frameOf (second), Rect (5, 5, 15, 15));

	// Only value changes and attachment lay out, never the own size.
	view->setFrame (URect (0, 0, 200, 60));
	EXPECT_EQ (frameOf (first), Rect (0, 30, 40, 60));
	view->release ();
	y->release ();
	x->release ();
}

TEST_F (StretchViewTest, CopiesHoldTheirOwnReferencesToTheValues)
{
	auto* x = new UIntValue (0, 100);
	auto* view = new UStretchView (URect (0, 0, 100, 10), x, nullptr, UStretchView::kStretchRight, 0.5f, 0.f);
	flush ();
	const uint32 before = x->getRefCount ();
	auto* copy = static_cast<UStretchView*> (view->clone ());
	EXPECT_EQ (x->getRefCount (), before + 1);
	EXPECT_EQ (copy->getXValue (), x);
	EXPECT_FLOAT_EQ (copy->getXMinFraction (), 0.5f);
	EXPECT_TRUE (copy->isA ("UStretchView"));
	EXPECT_TRUE (copy->isKindOf ("UControl"));
	view->release ();
	copy->release ();
	// The view and its clone have each given up one reference, and the earlier count included the
	// view's, so one less remains.
	EXPECT_EQ (x->getRefCount (), before - 1);
	x->release ();
}

TEST_F (StretchViewTest, OffsetViewSlidesTheContentAcrossItself)
{
	// The content's left edge is the value's share of the view's width less the content's: at 1 of
	// 0..2, half of 100 - 40 gives 30; at 2, all of 100 - 300 gives -200.
	const struct
	{
		int32 value;  // of 0..2
		Rect content;
		int32 expectedLeft;
	} cases[] = {
	    {2, {0, 0, 300, 10}, -200},  // at the maximum the right edges meet
	    {1, {0, 0, 40, 10}, 30},     // half way
	    {0, {50, 0, 90, 10}, 0},     // at the minimum the left edges meet
	};
	for (const auto& c : cases)
	{
		auto* x = new UIntValue (0, 2);
		x->setIntValue (c.value);
		auto* view = new UOffsetView (URect (0, 0, 100, 50), x, nullptr, 0);
		UView* a = plainView (c.content);
		// Starts at the same left edge as the first child and lies within its width, so it does
		// not widen the content and both must end at the same left.
		UView* b = plainView (Rect (c.content.left, 20, c.content.left + 10, 30));
		view->addView (a);
		view->addView (b);
		view->layout ();
		EXPECT_EQ (frameOf (a).left, c.expectedLeft) << c.value;
		EXPECT_EQ (frameOf (b).left, c.expectedLeft) << "moved together";
		EXPECT_EQ (frameOf (a).top, 0) << "no y value";
		view->release ();
		x->release ();
	}
}

TEST_F (StretchViewTest, ControlClassesAreRegisteredAtStartUp)
{
	// The start-up procedures run first, since the lookups depend on the registration they do.
	EXPECT_TRUE (OneTimeProcedure::runStartup (50));
	EXPECT_TRUE (UControlClass::isRegistered ("uoffsetview"));
	EXPECT_TRUE (UControlClass::isRegistered ("ustretchview"));
}
