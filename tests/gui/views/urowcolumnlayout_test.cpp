/*
 * Checks where the row and column layout puts its children and what size the view takes from them,
 * style by style. Each test builds a small tree of views, lets adding, resizing or an explicit
 * layout call run the layout, and compares exact frames. Clipping and stretching are tested in an
 * opened window, while wrapping and plain stacking need none. The root of each tree is released at
 * the end, and its children go with it.
 */
#include "gui/views/urowcolumn.h"

#include "viewtesting.h"

#include <vector>

namespace {

// A child's frame before the layout and whether it is shown.
struct Child
{
	Rect frame;
	bool shown;
};

// The margins are in the order of setMargins(): horizontal margin, vertical margin, horizontal
// spacing, vertical spacing. A cell pitch of -1 means that none is set and each child advances by
// its own size. The expected frames match the children one to one, hidden and empty ones included.
struct StackCase
{
	const char* what;
	uint32 style;
	int32 margin[4];
	int32 cellPitch;
	std::vector<Child> children;
	std::vector<Rect> expected;
	Rect expectedView;
};

} // namespace

TEST (URowColumnLayout, StacksChildrenAndFitsTheViewToThem)
{
	const Rect empty (5, 5, 5, 5);
	// In the first case the children start at 4 and at 4 + 10 + 2 = 16, and the view ends at 46 +
	// 4 = 50. Its height is that of the tallest child, 20, plus both margins, 28. In the case with
	// a pitch of 20 the second child starts at 2 + 20 + 1 = 23, although the first is only 5 high.
	const StackCase cases[] = {
	    {"row with margin 4 and spacing 2; an empty child takes no room and keeps its frame",
	     URowColumnLayout::kHorizontal, {4, 4, 2, 2}, -1,
	     {{Rect (0, 0, 10, 20), true}, {empty, true}, {Rect (0, 0, 30, 10), true}},
	     {Rect (4, 4, 14, 24), empty, Rect (16, 4, 46, 14)}, Rect (0, 0, 50, 28)},
	    {"a hidden child takes no room",
	     URowColumnLayout::kVertical, {0, 0, 1, 1}, -1,
	     {{Rect (0, 0, 10, 10), true}, {Rect (50, 50, 60, 60), false}, {Rect (0, 0, 20, 5), true}},
	     {Rect (0, 0, 10, 10), Rect (50, 50, 60, 60), Rect (0, 11, 20, 16)}, Rect (0, 0, 20, 16)},
	    {"a cell pitch of 0 advances by the spacing alone",
	     URowColumnLayout::kHorizontal, {0, 0, 3, 0}, 0,
	     {{Rect (0, 0, 10, 10), true}, {Rect (0, 0, 10, 10), true}, {Rect (0, 0, 10, 10), true}},
	     {Rect (0, 0, 10, 10), Rect (3, 0, 13, 10), Rect (6, 0, 16, 10)}, Rect (0, 0, 16, 10)},
	    {"a cell pitch advances from each child's start",
	     URowColumnLayout::kVertical, {2, 2, 1, 1}, 20,
	     {{Rect (0, 0, 10, 5), true}, {Rect (0, 0, 10, 5), true}},
	     {Rect (2, 2, 12, 7), Rect (2, 23, 12, 28)}, Rect (0, 0, 14, 30)},
	    {"equalsize widens every child, hidden and empty ones too, to the widest",
	     URowColumnLayout::kVertical | URowColumnLayout::kEqualSize, {0, 0, 0, 0}, -1,
	     {{Rect (0, 0, 10, 5), true}, {Rect (0, 0, 30, 5), true}, {Rect (40, 40, 45, 45), false}},
	     {Rect (0, 0, 30, 5), Rect (0, 5, 30, 10), Rect (40, 40, 30, 45)}, Rect (0, 0, 30, 10)},
	};
	for (const StackCase& c : cases)
	{
		SCOPED_TRACE (c.what);
		auto* row = new URowColumn (URect (0, 0, 200, 100), c.style);
		// Pitch and margins are set while the view is still empty; each addView() below then lays
		// out with them.
		row->getLayout ().setCellPitch (c.cellPitch);
		row->setMargins (c.margin[0], c.margin[1], c.margin[2], c.margin[3]);
		std::vector<UView*> views;
		for (const Child& child : c.children)
		{
			views.push_back (plainView (child.frame, child.shown));
			row->addView (views.back ());
		}
		for (size_t i = 0; i < views.size (); i++)
			EXPECT_EQ (frameOf (views[i]), c.expected[i]) << "child " << i;
		EXPECT_EQ (frameOf (row), c.expectedView);
		row->release ();
	}
}

TEST (URowColumnLayout, EmptyViewShrinksToItsMarginsOnlyInAnOpenedWindow)
{
	// With no children the view keeps its 100 by 50 until it stands in an opened window. There it
	// shrinks to 3 by 4, each margin counted once, and its corner stays at 10, 10.
	auto* row = new URowColumn (URect (10, 10, 110, 60), URowColumnLayout::kVertical);
	row->setMargins (3, 4, 0, 0);
	EXPECT_EQ (frameOf (row), Rect (10, 10, 110, 60));

	auto* window = new OpenedTestWindow;
	window->addView (row);
	row->layout ();
	EXPECT_EQ (frameOf (row), Rect (10, 10, 13, 14));
	window->release ();
}

TEST (URowColumnLayout, ClipNeverHidesTheFirstChildUnlessClipFirst)
{
	// The first child is 60 wide in a row of 50, so it does not fit. Plain clipping shows it all
	// the same, so that the row is never blank; with kClipFirst it is hidden like any other.
	for (bool clipFirst : {false, true})
	{
		SCOPED_TRACE (clipFirst ? "clipfirst" : "clip");
		auto* window = new OpenedTestWindow;
		uint32 style = URowColumnLayout::kHorizontal | URowColumnLayout::kClip;
		if (clipFirst)
			style |= URowColumnLayout::kClipFirst;
		auto* row = new URowColumn (URect (0, 0, 50, 20), style);
		window->addView (row);
		UView* wide = plainView (Rect (0, 0, 60, 20));
		UView* next = plainView (Rect (0, 0, 10, 20));
		row->addView (wide);
		row->addView (next);
		// "clip" keeps the view's size.
		EXPECT_EQ (frameOf (row), Rect (0, 0, 50, 20));
		// A clipped child is still given its place, here beyond the right edge at 50; only its
		// visibility changes.
		EXPECT_EQ (frameOf (next), Rect (60, 0, 70, 20));
		EXPECT_EQ (wide->isVisible (), !clipFirst);
		EXPECT_FALSE (next->isVisible ());

		// A child that fits again is shown again.
		row->setFrame (URect (0, 0, 70, 20));
		// The second child ends at exactly 70, so touching the edge counts as fitting.
		EXPECT_TRUE (wide->isVisible ());
		EXPECT_TRUE (next->isVisible ());
		window->release ();
	}
}

TEST (URowColumnLayout, OnlyAChangeAlongTheMainAxisReclips)
{
	auto* window = new OpenedTestWindow;
	auto* column = new URowColumn (URect (0, 0, 20, 30), URowColumnLayout::kVertical | URowColumnLayout::kClip);
	window->addView (column);
	UView* children[3];
	// The loop variable is a reference to the pointer, which is how the array gets filled.
	for (UView*& child : children)
	{
		child = plainView (Rect (0, 0, 20, 10));
		column->addView (child);
	}
	for (UView* child : children)
		EXPECT_TRUE (child->isVisible ());

	// Only the first child, ending at 10, fits into 15; the second would end at 20.
	column->setFrame (URect (0, 0, 20, 15));
	EXPECT_TRUE (children[0]->isVisible ());
	EXPECT_FALSE (children[1]->isVisible ());
	EXPECT_FALSE (children[2]->isVisible ());

	// Wider only: nothing is clipped or shown again.
	column->setFrame (URect (0, 0, 40, 15));
	// Hidden by hand as a probe. The child fits, so a new clipping pass would show it again; that
	// it stays hidden shows that a change of the width alone ran none.
	children[0]->hide ();
	column->setFrame (URect (0, 0, 60, 15));
	EXPECT_FALSE (children[0]->isVisible ());
	// Taller: the children that fit are shown.
	column->setFrame (URect (0, 0, 60, 40));
	for (UView* child : children)
		EXPECT_TRUE (child->isVisible ());
	window->release ();
}

TEST (URowColumnLayout, SuspendedViewIgnoresItsOwnSizeChange)
{
	// With kEqualSizeAttached a single child fills the whole view, so the child's frame tells
	// which size the layout last saw.
	auto* column = new URowColumn (URect (0, 0, 20, 30), URowColumnLayout::kVertical | URowColumnLayout::kEqualSizeAttached);
	UView* child = plainView (Rect (0, 0, 5, 5));
	column->addView (child);
	ASSERT_EQ (frameOf (child), Rect (0, 0, 20, 30));
	column->suspendLayout (true, false);
	column->setFrame (URect (0, 0, 40, 60));
	EXPECT_EQ (frameOf (child), Rect (0, 0, 20, 30));
	column->suspendLayout (false, false);
	// The size has to differ from the 40 by 60 set during the suspension, or there would be no
	// change to react to.
	column->setFrame (URect (0, 0, 40, 50));
	EXPECT_EQ (frameOf (child), Rect (0, 0, 40, 50));
	column->release ();
}

TEST (URowColumnLayout, StretchedClipGivesEndsAndGapsEqualShares)
{
	auto* window = new OpenedTestWindow;
	// Clipping is needed for the stretching to show: it keeps the row at 100, where a fit to the
	// children would leave no free pixels to share out.
	uint32 style = URowColumnLayout::kHorizontal | URowColumnLayout::kClip | URowColumnLayout::kStretchMargin |
	               URowColumnLayout::kStretchSpacing;
	auto* row = new URowColumn (URect (0, 0, 100, 20), style);
	window->addView (row);
	UView* a = plainView (Rect (0, 0, 20, 20));
	UView* b = plainView (Rect (0, 0, 20, 20));
	row->addView (a);
	row->addView (b);
	// 60 free pixels: 20 before, 20 between, 20 after.
	EXPECT_EQ (frameOf (a), Rect (20, 0, 40, 20));
	EXPECT_EQ (frameOf (b), Rect (60, 0, 80, 20));

	// A single child: spacing has no gap to fill, the margin halves.
	row->removeView (b);
	b->release ();
	// 100 - 20 leaves 80 free pixels, 40 on each side.
	EXPECT_EQ (frameOf (a), Rect (40, 0, 60, 20));
	window->release ();
}

TEST (URowColumnLayout, StretchViewsGrowsEveryChildFromTheSameBase)
{
	auto* window = new OpenedTestWindow;
	auto* row = new URowColumn (URect (0, 0, 100, 10),
	                            URowColumnLayout::kHorizontal | URowColumnLayout::kClip | URowColumnLayout::kStretchViews);
	UView* a = plainView (Rect (0, 0, 30, 10));
	UView* b = plainView (Rect (0, 0, 5, 10));
	// Filled before it is shown: stretching counts the children's current
	// sizes, so one pass over both shows the rule.
	row->addView (a);
	row->addView (b);
	window->addView (row);
	// This is the one pass that stretches. Another would count 84 pixels as used instead of 35 and
	// arrive at other widths.
	row->layout ();
	// 65 free pixels: each child gets 32 on top of the base 10, whatever its
	// own width.
	EXPECT_EQ (frameOf (a), Rect (0, 0, 42, 10));
	// 65 / 2 is cut to 32, so both are 10 + 32 = 42 wide. They end at 84 and not at 100, since the
	// base of 10 replaces their own 30 and 5.
	EXPECT_EQ (frameOf (b), Rect (42, 0, 84, 10));
	window->release ();
}

TEST (URowColumnLayout, WrapsIntoLinesAndFitsTheLines)
{
	// With wrapping, the vertical style stacks lines that run from left to right. Two children of
	// 20 fit into 50 and a third would end at 60, so five children make three lines.
	auto* flow = new URowColumn (URect (0, 0, 50, 100), URowColumnLayout::kVertical | URowColumnLayout::kWordWrap);
	std::vector<UView*> children;
	for (int i = 0; i < 5; i++)
	{
		children.push_back (plainView (Rect (0, 0, 20, 10)));
		flow->addView (children.back ());
	}
	const Rect expected[] = {Rect (0, 0, 20, 10), Rect (20, 0, 40, 10), Rect (0, 10, 20, 20), Rect (20, 10, 40, 20),
	                         Rect (0, 20, 20, 30)};
	for (size_t i = 0; i < children.size (); i++)
		EXPECT_EQ (frameOf (children[i]), expected[i]) << "child " << i;
	// Wrapping leaves the view's size to the fit.
	EXPECT_EQ (frameOf (flow), Rect (0, 0, 50, 100));
	flow->sizeToSubviews (0, 0);
	// Only the height follows the lines, 3 * 10. The width stays 50 although the longest line
	// takes 40.
	EXPECT_EQ (frameOf (flow), Rect (0, 0, 50, 30));
	flow->release ();
}

TEST (URowColumnLayout, StretchMarginCentresTheWrappedLinesAndEachLine)
{
	auto* flow = new URowColumn (URect (0, 0, 50, 100),
	                             URowColumnLayout::kVertical | URowColumnLayout::kWordWrap | URowColumnLayout::kStretchMargin);
	std::vector<UView*> children;
	for (int i = 0; i < 3; i++)
	{
		children.push_back (plainView (Rect (0, 0, 20, 10)));
		flow->addView (children.back ());
	}
	// Two lines of 10 in a height of 100 start at 40; the first line of two
	// keeps 5 on each side, the second line of one 15.
	EXPECT_EQ (frameOf (children[0]), Rect (5, 40, 25, 50));
	// The children of a line stay side by side: the free pixels go to the ends of the line, not
	// between its children.
	EXPECT_EQ (frameOf (children[1]), Rect (25, 40, 45, 50));
	EXPECT_EQ (frameOf (children[2]), Rect (15, 50, 35, 60));
	flow->release ();
}

TEST (URowColumnLayout, WrapKeepsAspectBalancesLinesAgainstTheShape)
{
	// Each child fits 2 columns and 4 rows; 6 children make 2 columns of 3
	// instead of a column of 4 and one of 2.
	for (bool keepAspect : {false, true})
	{
		SCOPED_TRACE (keepAspect ? "wrapkeepsaspect" : "wordwrap");
		// Here the horizontal style fills a column downward before it starts the next one to the
		// right.
		uint32 style = URowColumnLayout::kHorizontal | URowColumnLayout::kWordWrap;
		if (keepAspect)
			style |= URowColumnLayout::kWrapKeepsAspect;
		auto* flow = new URowColumn (URect (0, 0, 20, 40), style);
		std::vector<UView*> children;
		for (int i = 0; i < 6; i++)
		{
			children.push_back (plainView (Rect (0, 0, 10, 10)));
			flow->addView (children.back ());
		}
		int32 perColumn = keepAspect ? 3 : 4;
		for (int32 i = 0; i < 6; i++)
		{
			// Child 4, for example, is at the top of the second column with four per column, and
			// in its second row with three.
			int32 column = i / perColumn, row = i % perColumn;
			EXPECT_EQ (frameOf (children[static_cast<size_t> (i)]),
			           Rect (column * 10, row * 10, column * 10 + 10, row * 10 + 10)) << "child " << i;
		}
		flow->release ();
	}
}

// The margins leave 110 - 10 = 100 pixels for three cells, the hidden child's included. 100 / 3 is
// cut to 33, so the cells start at 5, 38 and 71, and the last one reaches 105 and is a pixel
// wider.
TEST (URowColumnLayout, EqualCellsTruncateAndIncludeHiddenChildren)
{
	auto* row = new URowColumn (URect (0, 0, 110, 30), URowColumnLayout::kHorizontal | URowColumnLayout::kEqualSizeAttached);
	row->setMargins (5, 5, 0, 0);
	UView* a = plainView (Rect (0, 0, 1, 1));
	UView* hidden = plainView (Rect (0, 0, 1, 1), false);
	UView* c = plainView (Rect (0, 0, 1, 1));
	row->addView (a);
	row->addView (hidden);
	row->addView (c);
	EXPECT_EQ (frameOf (a), Rect (5, 5, 38, 25));
	EXPECT_EQ (frameOf (hidden), Rect (38, 5, 71, 25));
	EXPECT_EQ (frameOf (c), Rect (71, 5, 105, 25));
	row->release ();
}

TEST (URowColumnLayout, AttachedShareSplitsTheRoomLeftByOneSidedChildren)
{
	// The parent is far larger than the row, which shows that the share is taken from the row's
	// own 100 pixels and not from the parent's 300.
	auto* parent = plainView (Rect (0, 0, 300, 300));
	auto* row = new URowColumn (URect (0, 0, 100, 20), URowColumnLayout::kHorizontal | URowColumnLayout::kFitInParentAttached);
	parent->addView (row);
	UView* a = plainView (Rect (0, 0, 5, 5));
	a->setAttachment (UView::kAttachLeft | UView::kAttachRight);
	UView* fixed = plainView (Rect (0, 0, 20, 5));
	// Attached on one side only, this child keeps its 20. The remaining 80 are halved between the
	// two that are attached on both sides. All three get the full height of the row.
	fixed->setAttachment (UView::kAttachLeft);
	UView* c = plainView (Rect (0, 0, 5, 5));
	c->setAttachment (UView::kAttachLeft | UView::kAttachRight);
	row->addView (a);
	row->addView (fixed);
	row->addView (c);
	EXPECT_EQ (frameOf (a), Rect (0, 0, 40, 20));
	EXPECT_EQ (frameOf (fixed), Rect (40, 0, 60, 20));
	EXPECT_EQ (frameOf (c), Rect (60, 0, 100, 20));
	EXPECT_EQ (frameOf (row), Rect (0, 0, 100, 20));
	parent->release ();
}

TEST (URowColumnLayout, AChildSizingItselfKeepsItsGrowthOnlyWithAttachedShare)
{
	// Both modes start from the same frames, two children of 50 side by side, so any difference at
	// the end comes from how the row answers the growth.
	for (uint32 mode : {0u, static_cast<uint32> (URowColumnLayout::kFitInParentAttached)})
	{
		SCOPED_TRACE (mode ? "fitinparentattached" : "stacking");
		auto* parent = plainView (Rect (0, 0, 300, 300));
		auto* row = new URowColumn (URect (0, 0, 100, 20), URowColumnLayout::kHorizontal | mode);
		parent->addView (row);
		UView* growing = plainView (Rect (0, 0, 50, 20));
		growing->setAttachment (UView::kAttachLeft | UView::kAttachRight);
		UView* next = plainView (Rect (0, 0, 50, 20));
		next->setAttachment (UView::kAttachLeft | UView::kAttachRight);
		row->addView (growing);
		row->addView (next);
		growing->addView (plainView (Rect (0, 0, 70, 20)));
		growing->sizeToSubviews (0, 0);
		// A new pass with the attached share would have set this child back to 100 / 2 = 50; its
		// 70 shows that none followed.
		EXPECT_EQ (frameOf (growing), Rect (0, 0, 70, 20));
		// A relayout restacks the sibling after the grown child; without it
		// the sibling stays where the share put it.
		EXPECT_EQ (frameOf (next).left, mode ? 50 : 70);
		parent->release ();
	}
}

TEST (URowColumnLayout, FitInParentScalesFarAttachedChildren)
{
	auto* parent = plainView (Rect (0, 0, 300, 300));
	auto* row = new URowColumn (URect (0, 0, 100, 20), URowColumnLayout::kHorizontal | URowColumnLayout::kFitInParent);
	UView* fixed = plainView (Rect (0, 0, 20, 10));
	UView* wide = plainView (Rect (0, 0, 30, 10));
	// In this mode the right attachment alone marks a child as stretching. The one without it
	// keeps its width, and none of the heights change.
	wide->setAttachment (UView::kAttachRight);
	UView* narrow = plainView (Rect (0, 0, 10, 10));
	narrow->setAttachment (UView::kAttachRight);
	// Without a parent the children are only stacked (and the row fitted).
	row->addView (fixed);
	row->addView (wide);
	row->addView (narrow);
	EXPECT_EQ (frameOf (narrow), Rect (50, 0, 60, 10));
	parent->addView (row);
	// Stacking without a parent had fitted the row to 60, so its width has to be set back to 100
	// before the layout can share anything out.
	row->setFrame (URect (0, 0, 100, 20));
	row->layout ();
	// 80 pixels for the stretching 40 of them: each doubles.
	EXPECT_EQ (frameOf (fixed), Rect (0, 0, 20, 10));
	// The stretching children keep their proportion: 30 and 10 become 60 and 20.
	EXPECT_EQ (frameOf (wide), Rect (20, 0, 80, 10));
	EXPECT_EQ (frameOf (narrow), Rect (80, 0, 100, 10));
	parent->release ();
}

TEST (URowColumnLayout, TableGivesTheNthCellsOfEachRowOneWidth)
{
	auto* table = new URowColumn (URect (0, 0, 200, 200), URowColumnLayout::kVertical | URowColumnLayout::kTable);
	// One line per row. The widest first cell is 20 and the widest second cell 30, each found in a
	// different row, so neither row has the right widths to begin with.
	const int32 widths[2][2] = {{10, 30}, {20, 5}};
	std::vector<UView*> cells;
	for (const auto& rowWidths : widths)
	{
		// A table row is a horizontal container of its own. It is filled before it joins the
		// table, so the table sees its cells when it lays out.
		auto* row = new URowColumn (URect (0, 0, 1, 1), URowColumnLayout::kHorizontal);
		for (int32 w : rowWidths)
		{
			cells.push_back (plainView (Rect (0, 0, w, 10)));
			row->addView (cells.back ());
		}
		table->addView (row);
	}
	for (size_t i = 0; i < cells.size (); i++)
		EXPECT_EQ (frameOf (cells[i]).getWidth (), i % 2 ? 30 : 20) << "cell " << i;
	table->release ();
}

TEST (URowColumnLayout, SizeWindowFitsAncestorsUpToASizeBarrier)
{
	for (bool barrier : {false, true})
	{
		SCOPED_TRACE (barrier ? "barrier" : "no barrier");
		auto* outer = plainView (Rect (0, 0, 10, 10));
		auto* middle = plainView (Rect (0, 0, 10, 10));
		// Must be set before the column gets its child, because that addView() already passes the
		// new size up to the ancestors.
		middle->setNoGrowth (barrier);
		outer->addView (middle);
		auto* column = new URowColumn (URect (0, 0, 10, 10), URowColumnLayout::kVertical | URowColumnLayout::kSizeWindow);
		middle->addView (column);
		column->addView (plainView (Rect (0, 0, 40, 30)));
		EXPECT_EQ (frameOf (column), Rect (0, 0, 40, 30));
		// The column itself grows in both cases. The barrier on the middle view keeps that view's
		// size and so also stops the growth from reaching the outer one.
		EXPECT_EQ (frameOf (middle), barrier ? Rect (0, 0, 10, 10) : Rect (0, 0, 40, 30));
		EXPECT_EQ (frameOf (outer), barrier ? Rect (0, 0, 10, 10) : Rect (0, 0, 40, 30));
		// Resizing the ancestors happens inside the layout; by the time addView() returns, the
		// layout must no longer be marked as running.
		EXPECT_FALSE (column->getLayout ().isBusy ());
		outer->release ();
	}
}
