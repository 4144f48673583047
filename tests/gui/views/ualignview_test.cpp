/*
 * Checks how an align view lays out its subviews by adding plain views to it, resizing one side or
 * the other and comparing the frames that result. With one child the style picks a place for it on
 * each axis; with the adjust styles the first subview sets the split and the second fills what is
 * left. Alignment follows from addView, setFrame and setSubviewFrame, so no test calls a layout
 * step of its own. Views given to addView are freed with their parent, which is why just the
 * outermost one is released.
 */
#include "gui/views/ualignview.h"

#include "viewtesting.h"

// Each row gets a fresh view of 100 x 50, and adding the child is enough to align it. A child 20
// wide is centred at (100 - 20) / 2 = 40, one 10 high at (50 - 10) / 2 = 20.
TEST (UAlignView, PlacesItsFirstChildByTheFirstRuleOfEachAxis)
{
	struct Case
	{
		// The limit styles matter once the child is larger than the view: plain centring lets 110
		// stick out by 5 on both sides, the left limit holds the left edge at 0, and the right
		// limit holds the right edge at 100, so the left one goes to -10.
		uint32 style;
		Rect child;
		Rect expected;
	} cases[] = {
	    // 10 wider than the view.
	    {UAlignView::kHCenter, Rect (0, 0, 110, 10), Rect (-5, 0, 105, 10)},
	    {UAlignView::kHCenterLimitLeft, Rect (3, 0, 113, 10), Rect (0, 0, 110, 10)},
	    {UAlignView::kHCenterLimitRight, Rect (0, 0, 110, 10), Rect (-10, 0, 100, 10)},
	    // Halves truncate toward zero: 3 wider gives -1, 1 narrower gives 0.
	    {UAlignView::kHCenter, Rect (0, 0, 103, 10), Rect (-1, 0, 102, 10)},
	    {UAlignView::kHCenter, Rect (0, 0, 99, 10), Rect (0, 0, 99, 10)},
	    {UAlignView::kHCenterLimitLeft, Rect (0, 0, 40, 10), Rect (30, 0, 70, 10)},
	    {UAlignView::kRight | UAlignView::kBottom, Rect (1, 1, 21, 11), Rect (80, 40, 100, 50)},
	    // "hcenter" comes before "right"; a rule-less axis keeps its place.
	    {UAlignView::kHCenter | UAlignView::kRight, Rect (0, 7, 20, 17), Rect (40, 7, 60, 17)},
	    {UAlignView::kHCenter | UAlignView::kVCenter, Rect (0, 0, 20, 10), Rect (40, 20, 60, 30)},
	    {UAlignView::kVCenterLimitTop, Rect (4, 9, 24, 69), Rect (4, 0, 24, 60)},
	    {UAlignView::kVCenterLimitBottom, Rect (4, 9, 24, 69), Rect (4, -10, 24, 50)},
	};
	for (const Case& c : cases)
	{
		auto* view = new UAlignView (URect (0, 0, 100, 50), c.style, nullptr);
		UView* child = plainView (c.child);
		view->addView (child);
		EXPECT_EQ (frameOf (child), c.expected) << "style " << c.style << " child " << c.child;
		view->release ();
	}
}

TEST (UAlignView, RealignsWhenItOrItsChildChangesSize)
{
	auto* view = new UAlignView (URect (0, 0, 100, 50), UAlignView::kVCenter, nullptr);
	UView* child = plainView (Rect (0, 0, 20, 10));
	// These attachments would shift the child along with the right and bottom edges, so an unmoved
	// x shows that alignment takes their place. The new y is (70 - 10) / 2 = 30.
	child->setAttachment (UView::kAttachRight | UView::kAttachBottom);
	view->addView (child);
	view->setFrame (URect (0, 0, 200, 70));
	// Not moved by its attachment: x stays, y is centred again.
	EXPECT_EQ (frameOf (child), Rect (0, 30, 20, 40));
	// The new height of 30 is centred at once: (70 - 30) / 2 = 20. The x of 5 is kept because the
	// style has no horizontal rule.
	view->setSubviewFrame (child, URect (5, 0, 45, 30), true);
	EXPECT_EQ (frameOf (child), Rect (5, 20, 45, 50));

	// Split mode lets the subviews follow their attachment.
	auto* split = new UAlignView (URect (0, 0, 100, 50), UAlignView::kHAdjust, nullptr);
	UView* first = plainView (Rect (0, 0, 20, 10));
	// Held at both sides, the subview takes up the whole growth of the view: 20 + 50 = 70.
	first->setAttachment (UView::kAttachLeft | UView::kAttachRight);
	split->addView (first);
	split->setFrame (URect (0, 0, 150, 50));
	EXPECT_EQ (frameOf (first), Rect (0, 0, 70, 10));
	split->release ();
	view->release ();
}

TEST (UAlignView, HideClippedShowsTheChildOnlyWhileItFits)
{
	auto* window = new OpenedTestWindow;
	auto* view = new UAlignView (URect (0, 0, 100, 50), UAlignView::kRight | UAlignView::kHideClipped, nullptr);
	window->addView (view);
	// One unit wider than the view, so it starts hidden. An exact fit at 101 already counts as
	// fitting.
	UView* child = plainView (Rect (0, 0, 101, 10));
	view->addView (child);
	EXPECT_FALSE (child->isVisible ());
	view->setFrame (URect (0, 0, 101, 50));
	EXPECT_TRUE (child->isVisible ());
	window->release ();
}

TEST (UAlignView, ResizeToChildOnlyGrowsThroughTheParent)
{
	auto* parent = plainView (Rect (0, 0, 300, 300));
	auto* view = new UAlignView (URect (10, 10, 110, 60), UAlignView::kResizeToChild | UAlignView::kHCenter, nullptr);
	parent->addView (view);
	UView* child = plainView (Rect (0, 0, 40, 20));
	view->addView (child);
	EXPECT_EQ (frameOf (view), Rect (10, 10, 110, 60));
	EXPECT_EQ (frameOf (child), Rect (30, 0, 70, 20));
	// The view grows from 100 x 50 to the child's 140 x 80 with its origin kept at 10, 10.
	// Centring is done against the new width, so the child lands at 0 and not at (100 - 140) / 2 =
	// -20.
	view->setSubviewFrame (child, URect (0, 0, 140, 80), true);
	EXPECT_EQ (frameOf (view), Rect (10, 10, 150, 90));
	EXPECT_EQ (frameOf (child), Rect (0, 0, 140, 80));
	// A smaller child does not shrink the view again.
	view->setSubviewFrame (child, URect (0, 0, 20, 20), true);
	EXPECT_EQ (frameOf (view), Rect (10, 10, 150, 90));
	parent->release ();
}

TEST (UAlignView, SplitModeFillsTheRestWithTheSecondSubview)
{
	struct Case
	{
		uint32 style;
		Rect expected;
	} cases[] = {
	    {UAlignView::kHAdjust, Rect (120, 0, 300, 100)},
	    {UAlignView::kVAdjust, Rect (0, 30, 300, 100)},
	    {UAlignView::kHAdjust | UAlignView::kVAdjust, Rect (120, 30, 300, 100)},
	};
	for (const Case& c : cases)
	{
		auto* view = new UAlignView (URect (0, 0, 300, 100), c.style, nullptr);
		UView* first = plainView (Rect (0, 0, 120, 30));
		// Its own size of 5 x 5 plays no part: the second subview starts at the first one's right
		// edge (120), bottom edge (30) or both, and reaches to the view's far corner.
		UView* second = plainView (Rect (0, 0, 5, 5));
		view->addView (first);
		view->addView (second);
		EXPECT_EQ (frameOf (first), Rect (0, 0, 120, 30));
		EXPECT_EQ (frameOf (second), c.expected);
		// A third subview leaves all three where they are.
		UView* third = plainView (Rect (1, 1, 2, 2));
		view->addView (third);
		// The first subview is resized both directly and through the view, as either way could
		// start a new layout.
		first->setFrame (URect (0, 0, 10, 10));
		view->setSubviewFrame (first, URect (0, 0, 60, 60), true);
		EXPECT_EQ (frameOf (second), c.expected);
		EXPECT_EQ (frameOf (third), Rect (1, 1, 2, 2));
		view->release ();
	}
}

TEST (UAlignView, FitsToSubviewsOnlyWhileDetachedAndEmptyOrSplit)
{
	struct Case
	{
		uint32 style;
		Rect frame;
		Rect expected;
	} cases[] = {
	    {UAlignView::kHCenter, Rect (5, 5, 5, 5), Rect (5, 5, 45, 25)},
	    {UAlignView::kHCenter, Rect (5, 5, 15, 15), Rect (5, 5, 15, 15)},
	    {UAlignView::kHAdjust, Rect (5, 5, 15, 15), Rect (5, 5, 45, 25)},
	};
	for (const Case& c : cases)
	{
		auto* view = new UAlignView (URect (c.frame), c.style, nullptr);
		UView* child = plainView (Rect (0, 0, 40, 20));
		view->addView (child);
		// Adding the child may have moved it by the alignment, so it is put back at the origin
		// before the view is sized around it.
		child->setFrame (URect (0, 0, 40, 20));
		view->sizeToSubviews (0, 0);
		EXPECT_EQ (frameOf (view), c.expected) << "style " << c.style;
		view->release ();
	}
}

TEST (UAlignView, IsASizeBarrierWithAGroup)
{
	auto* view = new UAlignView (URect (0, 0, 10, 10), 3, "tools");
	EXPECT_TRUE (view->isNoGrowth ());
	EXPECT_TRUE (view->isInGroup ("tools"));
	EXPECT_FALSE (view->isInGroup ("Tools"));
	// The clone has a reference of its own and needs its own release.
	auto* copy = static_cast<UAlignView*> (view->clone ());
	EXPECT_TRUE (copy->isInGroup ("tools"));
	EXPECT_EQ (copy->getAlignStyle (), 3u);
	copy->release ();
	view->release ();

	auto* ungrouped = new UAlignView (URect (0, 0, 10, 10), 3, nullptr);
	EXPECT_EQ (ungrouped->getGroupHash (), 0u);
	ungrouped->release ();
}

// A refused view is reported as refused, and nothing is aligned.
TEST (UAlignView, AddingAnswersWhatTheBaseAnswered)
{
	auto* view = new UAlignView (URect (0, 0, 100, 50), UAlignView::kRight, nullptr);
	UView* child = plainView (Rect (0, 0, 20, 10));
	EXPECT_TRUE (view->addView (child));
	EXPECT_FALSE (view->addView (child)) << "a subview already";
	EXPECT_FALSE (view->addView (view)) << "itself";
	EXPECT_FALSE (view->addView (nullptr));
	// Just the first call counted; the duplicate, the view itself and the null pointer left
	// nothing behind.
	EXPECT_EQ (view->countSubviews (), 1);
	view->release ();
}
