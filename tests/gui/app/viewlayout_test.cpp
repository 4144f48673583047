// View layout: frame changes and their invalidation strips, attachments,
// size constraints, fitting and growing, ancestor dependents, stacks and
// saving and restoring a view tree's state.

#include "base/fattributes.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/uview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewlayout_test {

// Turns a rectangle into "left,top,right,bottom", so the tests compare plain strings and a failure
// prints the coordinates.
std::string text (const Rect& r)
{
	return std::to_string (r.left) + "," + std::to_string (r.top) + "," + std::to_string (r.right) + "," +
	       std::to_string (r.bottom);
}

// Records what reaches it from the layout.
class LayoutView: public UView
{
public:
	explicit LayoutView (const URect& frame, const char8* name = "v") : UView (frame, name) {}

	// Records the rectangle and goes no further up. A child that changes its frame reports to its
	// parent, so the tests read the root's list, and its entries are in the root's coordinates.
	bool invalidRect (const URect& rect) override
	{
		invalidated.push_back (text (rect.rect));
		return true;
	}
	// Counts the call and still runs the base class, so the override observes the layout without
	// replacing it.
	bool sizeChanged (const URect& oldSize) override
	{
		sizeChanges++;
		return UView::sizeChanged (oldSize);
	}
	bool moved () override
	{
		moves++;
		return UView::moved ();
	}
	// Does not call the base class. A dependent further down is still told, so the hand-down
	// through a carrier does not rest on what this override does.
	void ancestorSizeChanged () override { ancestorSizeChanges++; }
	bool setFrame (const URect& rect, bool redraw) override
	{
		// Recorded before the base class decides, so a refused or unchanged frame is listed too.
		// Tests that read the list clear it after their own setFrame calls.
		frames.push_back (text (rect.rect));
		return UView::setFrame (rect, redraw);
	}
	// The rectangle goes in and out. With acceptedWidth 60, a proposal 70 wide comes back 60 wide
	// with false, and one that is already 60 wide is left alone with true.
	bool constrainSize (URect& rect) override
	{
		if (acceptedWidth < 0)
			return UView::constrainSize (rect);
		if (rect.rect.getWidth () == acceptedWidth)
			return true;
		rect.setWidth (acceptedWidth);
		return false;
	}
	// A value that travels through the saved state.
	bool storeAttributes (FAttributes* attributes) override
	{
		attributes->setInt64 ("Value", value);
		return true;
	}
	bool restoreAttributes (FAttributes* attributes) override
	{
		// Notes how wide the parent is at the moment of restoring, which shows whether the saved
		// geometry was in place by then. Without a parent it stays at -1.
		restoredAtParentWidth = parent ? parent->getWidth () : -1;
		return attributes->getInt64 ("Value", value);
	}

	std::vector<std::string> invalidated;
	std::vector<std::string> frames;
	int sizeChanges = 0;
	int moves = 0;
	int ancestorSizeChanges = 0;
	// A negative width leaves the decision to the base class.
	int32 acceptedWidth = -1;
	int64 value = 0;
	int32 restoredAtParentWidth = -1;
};

// A parent owning its subviews; the test keeps borrowed pointers.
struct Tree
{
	Tree (const URect& frame = URect (0, 0, 200, 100)) : root (new LayoutView (frame, "root")) {}
	~Tree () { root->release (); }
	LayoutView* add (UView* parent, const URect& frame, uint32 attachment = 0)
	{
		// The new view's reference passes to the parent, so nothing is released here, and the
		// returned pointer holds only as long as the parent keeps the view.
		auto* view = new LayoutView (frame);
		// Set before the view joins its parent, so the parent never holds it with the wrong
		// attachment.
		view->setAttachment (attachment);
		parent->addView (view);
		return view;
	}
	LayoutView* root;
};

//------------------------------------------------------------------------------
// setFrame
//------------------------------------------------------------------------------
TEST (UViewLayout, SameFrameChangesNothing)
{
	Tree tree;
	LayoutView* child = tree.add (tree.root, URect (10, 10, 110, 60));
	// Asking for the present frame counts as success, although no strip is invalidated and neither
	// notification is sent.
	EXPECT_TRUE (child->setFrame (URect (10, 10, 110, 60), true));
	EXPECT_TRUE (tree.root->invalidated.empty ());
	EXPECT_EQ (child->sizeChanges, 0);
	EXPECT_EQ (child->moves, 0);
}

TEST (UViewLayout, FixedFrameRefuses)
{
	Tree tree;
	LayoutView* child = tree.add (tree.root, URect (10, 10, 110, 60));
	child->setFrameFixed (true);
	// Unlike an unchanged frame, a refused one answers false, and the old rectangle stays whole
	// rather than partly applied.
	EXPECT_FALSE (child->setFrame (URect (0, 0, 5, 5), true));
	EXPECT_EQ (text (child->getFrame ().rect), "10,10,110,60");
}

TEST (UViewLayout, SizeOnlyChangeInvalidatesTheUncoveredStrips)
{
	struct Case
	{
		Rect to;
		std::vector<std::string> strips;
	};
	// All cases start from (10, 10, 110, 60). The vertical strip runs from one pixel inside the
	// smaller right edge to the larger one: for 110 and 120 that is 109 to 120. The horizontal
	// strip does the same with the bottoms: 60 and 80 give 59 to 80.
	const Case cases[] = {
		// Wider: one pixel inside the old right edge over the height.
		{Rect (10, 10, 120, 60), {"109,10,120,60"}},
		// Taller: one pixel above the old bottom, across the width.
		{Rect (10, 10, 110, 80), {"10,59,110,80"}},
		// Smaller both ways: the horizontal strip stops at the smaller right.
		{Rect (10, 10, 100, 50), {"99,10,110,60", "10,49,100,60"}},
		// Wider and shorter: each strip reaches to the frame that has it.
		{Rect (10, 10, 130, 40), {"109,10,130,40", "10,39,110,60"}},
	};
	for (const Case& c : cases)
	{
		// A fresh tree for each case, because the strips and counters would otherwise add up from
		// one case to the next.
		Tree tree;
		LayoutView* child = tree.add (tree.root, URect (10, 10, 110, 60));
		EXPECT_TRUE (child->setFrame (URect (c.to), true));
		EXPECT_EQ (tree.root->invalidated, c.strips) << text (c.to);
		// The size rectangle starts at zero wherever the frame lies: (10, 10, 130, 40) gives
		// "0,0,120,30".
		EXPECT_EQ (text (child->getSizeRect ().rect), text (Rect (0, 0, c.to.getWidth (), c.to.getHeight ())));
		EXPECT_EQ (child->sizeChanges, 1);
		// The top left corner stays at (10, 10) in every case, so no move is reported.
		EXPECT_EQ (child->moves, 0);
	}
}

TEST (UViewLayout, MoveInvalidatesBothFramesAndNoRedrawNone)
{
	Tree tree;
	LayoutView* child = tree.add (tree.root, URect (10, 10, 110, 60));
	child->setFrame (URect (20, 10, 120, 60), true);
	// Once the origin changes, the whole old frame and then the whole new one are invalidated, not
	// strips, even though the two overlap here.
	EXPECT_EQ (tree.root->invalidated, (std::vector<std::string> {"10,10,110,60", "20,10,120,60"}));
	EXPECT_EQ (child->moves, 1);
	tree.root->invalidated.clear ();
	// This changes both origin and size. Without redraw nothing is invalidated, but the move is
	// still reported, so the notifications do not depend on the redraw flag.
	child->setFrame (URect (0, 0, 50, 50), false);
	EXPECT_TRUE (tree.root->invalidated.empty ());
	EXPECT_EQ (child->moves, 2);
}

//------------------------------------------------------------------------------
// Attachments
//------------------------------------------------------------------------------
TEST (UViewLayout, SubviewsFollowTheirAttachments)
{
	struct Case
	{
		uint32 attachment;
		const char* expected;
	};
	// The root grows from 200 by 100 to 220 by 110, so an edge that follows it shifts by the full
	// 20 or 10: right 50 becomes 70 and bottom 30 becomes 40. An edge that does not follow keeps
	// its number.
	const Case cases[] = {
		{0x700, "10,10,70,30"},  // stretches in width, keeps top and height
		{0x400, "30,10,70,30"},  // moves right
		{0xC00, "30,20,70,40"},  // moves right and down
		{0xF00, "10,10,70,40"},  // stretches both ways
		{0x900, "10,20,50,40"},  // moves down
		{0x100, "10,10,50,30"},  // stays
		{0x000, "10,10,50,30"},
	};
	for (const Case& c : cases)
	{
		Tree tree;
		LayoutView* child = tree.add (tree.root, URect (10, 10, 50, 30), c.attachment);
		tree.root->setFrame (URect (0, 0, 220, 110), false);
		// Printed in hexadecimal so that a failing case can be matched with its row in the table.
		EXPECT_EQ (text (child->getFrame ().rect), c.expected) << std::hex << c.attachment;
	}
}

TEST (UViewLayout, SuspendedOrHiddenSubviewsStay)
{
	Tree tree;
	LayoutView* child = tree.add (tree.root, URect (10, 10, 50, 30), 0xF00);
	// While the layout is suspended the root takes its new frame, but the subview keeps its own,
	// although with 0xF00 it would otherwise stretch both ways.
	tree.root->suspendLayout (true, false);
	tree.root->setFrame (URect (0, 0, 220, 110), false);
	EXPECT_EQ (text (child->getFrame ().rect), "10,10,50,30");
	tree.root->suspendLayout (false, false);

	Tree shownOnly;
	shownOnly.root->setResizeShownOnly (true);
	// The two subviews share frame and attachment, so being hidden is the one difference that can
	// explain different results.
	LayoutView* hidden = shownOnly.add (shownOnly.root, URect (10, 10, 50, 30), 0xF00);
	LayoutView* shown = shownOnly.add (shownOnly.root, URect (10, 10, 50, 30), 0xF00);
	hidden->hide ();
	shownOnly.root->setFrame (URect (0, 0, 220, 110), false);
	EXPECT_EQ (text (hidden->getFrame ().rect), "10,10,50,30");
	EXPECT_EQ (text (shown->getFrame ().rect), "10,10,70,40");
}

TEST (UViewLayout, AlwaysResizeRelaysAnUnchangedSubview)
{
	Tree tree;
	// Without an attachment the child keeps its frame when the root grows, so its sizeChanged call
	// can come only from the flag set next.
	LayoutView* child = tree.add (tree.root, URect (10, 10, 50, 30));
	child->setAlwaysResizeSubviews (true);
	LayoutView* inner = tree.add (child, URect (0, 0, 5, 5), 0x400);
	tree.root->setFrame (URect (0, 0, 220, 110), false);
	EXPECT_EQ (text (child->getFrame ().rect), "10,10,50,30");
	EXPECT_EQ (child->sizeChanges, 1);
	// The inner view is attached so that it would move right with a wider parent. Its parent was
	// told of a size change of zero, so it stays.
	EXPECT_EQ (text (inner->getFrame ().rect), "0,0,5,5");
}

TEST (UViewLayout, ConstrainSizeAsksStretchingSubviews)
{
	Tree tree;
	LayoutView* mover = tree.add (tree.root, URect (0, 0, 10, 10), 0x400);
	mover->acceptedWidth = 3;  // never asked: it does not stretch
	// A proposed frame for the root, 20 wider than the present one. constrainSize judges the
	// proposal, and the root keeps its own frame throughout the test.
	URect n (0, 0, 220, 100);
	EXPECT_TRUE (tree.root->constrainSize (n));

	LayoutView* stretcher = tree.add (tree.root, URect (0, 0, 50, 10), 0x500);
	stretcher->acceptedWidth = 60;
	// Set again before the next call, because constrainSize may write into the rectangle it is
	// given.
	n = URect (0, 0, 220, 100);
	// The stretcher would get 70 but takes 60: n shrinks by 10.
	EXPECT_FALSE (tree.root->constrainSize (n));
	EXPECT_EQ (text (n.rect), "0,0,210,100");
	// The corrected width is accepted as it stands: 10 more than now offers the stretcher 60,
	// which is what it takes. A second pass therefore changes nothing.
	n = URect (0, 0, 210, 100);
	EXPECT_TRUE (tree.root->constrainSize (n));
}

//------------------------------------------------------------------------------
// Fitting and growing
//------------------------------------------------------------------------------
TEST (UViewLayout, SizeToSubviewsUsesShownSubviewsAndMargins)
{
	// The frame starts at (5, 5), so the expected right and bottom edges are 5 more than the
	// fitted width and height.
	Tree tree (URect (5, 5, 105, 105));
	tree.add (tree.root, URect (0, 0, 50, 40), 0xF00);
	tree.add (tree.root, URect (10, 10, 80, 60), 0xF00);
	// Far larger than the others, so it would set the size if hidden subviews counted.
	tree.add (tree.root, URect (0, 0, 300, 300))->hide ();

	// A margin of -1 leaves that direction alone. The lowest shown subview ends at 60, so the
	// height becomes 60 + 10 = 70 and the bottom edge 5 + 70 = 75.
	tree.root->sizeToSubviews (-1, 10);
	EXPECT_EQ (text (tree.root->getFrame ().rect), "5,5,105,75");
	// Now the width is fitted: 80 + 5 = 85, so the right edge is 5 + 85 = 90. The height from the
	// first call stays.
	tree.root->sizeToSubviews (5, -1);
	EXPECT_EQ (text (tree.root->getFrame ().rect), "5,5,90,75");
	// The attached subviews were not moved while the view grew around them.
	EXPECT_EQ (text (tree.root->getSubviews ()[1]->getFrame ().rect), "10,10,80,60");
	// The layout must not be left suspended, or later frame changes would no longer reach the
	// subviews.
	EXPECT_FALSE (tree.root->isLayoutSuspended ());

	Tree empty;
	// With no subviews there is nothing to fit, so the frame stays as it is instead of shrinking
	// to the margins of zero.
	empty.root->sizeToSubviews (0, 0);
	EXPECT_EQ (text (empty.root->getFrame ().rect), "0,0,200,100");
}

TEST (UViewLayout, GrowingCarriesTheAncestors)
{
	Tree tree;
	LayoutView* mid = tree.add (tree.root, URect (10, 10, 110, 60), 0xF00);
	LayoutView* leaf = tree.add (mid, URect (0, 0, 50, 20), 0xF00);
	// The leaf goes from 50 by 20 to 60 by 25, so 10 and 5 have to be found in the ancestors too.
	// Both attached views would also stretch with their parents, which could add the same amount
	// twice.
	URect n (0, 0, 60, 25);
	EXPECT_TRUE (leaf->setSizeGrowingAncestors (n, false));
	EXPECT_EQ (text (n.rect), "0,0,60,25");
	EXPECT_EQ (text (leaf->getFrame ().rect), "0,0,60,25");
	// Each ancestor grows once, by the same amount.
	EXPECT_EQ (text (mid->getFrame ().rect), "10,10,120,65");
	EXPECT_EQ (text (tree.root->getFrame ().rect), "0,0,210,105");
	// Neither view may come out with a fixed frame, since a fixed frame refuses later changes.
	EXPECT_FALSE (leaf->isFrameFixed ());
	EXPECT_FALSE (mid->isFrameFixed ());

	mid->setNoGrowth (true);
	int32 dx = 5, dy = 5;
	// A view marked for no growth answers false and keeps its frame, so the caller learns that the
	// room was not made.
	EXPECT_FALSE (mid->growBy (dx, dy));
	EXPECT_EQ (text (mid->getFrame ().rect), "10,10,120,65");
}

//------------------------------------------------------------------------------
// Ancestor dependents
//------------------------------------------------------------------------------
TEST (UViewLayout, DependentsHangThroughTheirAncestors)
{
	Tree tree;
	LayoutView* mid = tree.add (tree.root, URect (10, 10, 110, 60));
	LayoutView* leaf = tree.add (mid, URect (0, 0, 50, 20));
	leaf->setAncestorSizeDependent (true);
	// This tree is never attached to a window, so the test registers by hand.
	// AttachingRegistersAndRemovingUnregisters covers the automatic way.
	UView::registerSizeDependent (leaf, mid);
	EXPECT_TRUE (mid->isSizeDependentCarrier ());
	EXPECT_FALSE (tree.root->isSizeDependentCarrier ());  // the top view ends the chain
	// Asserted, because the next lines read the list's first entry. With false, a list that was
	// never made is reported as null.
	ASSERT_NE (mid->getDependentList ("AncestorSizeDependents", false), nullptr);
	EXPECT_EQ (mid->getDependentList ("AncestorSizeDependents", false)->at (0), leaf);
	// Each level lists its direct child: the middle view lists the leaf, and the root lists the
	// middle view, not the leaf.
	EXPECT_EQ (tree.root->getDependentList ("AncestorSizeDependents", false)->at (0), mid);

	// Neither subview is attached, so their own frames stay the same. The calls counted below come
	// from the dependents' chain alone.
	tree.root->setFrame (URect (0, 0, 300, 100), false);
	EXPECT_EQ (mid->ancestorSizeChanges, 1);
	EXPECT_EQ (leaf->ancestorSizeChanges, 1);

	UView::unregisterSizeDependent (leaf, mid);
	EXPECT_FALSE (mid->isSizeDependentCarrier ());
	// Unregistering empties the lists but does not remove them, so they are still found here. The
	// move list at the end was never made and is null.
	EXPECT_TRUE (mid->getDependentList ("AncestorSizeDependents", false)->isEmpty ());
	EXPECT_TRUE (tree.root->getDependentList ("AncestorSizeDependents", false)->isEmpty ());
	EXPECT_EQ (tree.root->getDependentList ("AncestorMoveDependents", false), nullptr);
}

TEST (UViewLayout, AttachingRegistersAndRemovingUnregisters)
{
	// A top view that counts as shown, as a window on the screen does.
	struct TopView: LayoutView
	{
		TopView () : LayoutView (URect (0, 0, 200, 100)) {}
		// Overridden because this view is never put on a screen, yet has to count as shown when
		// the tree is attached.
		bool isVisible () const override { return true; }
	};
	auto* window = new TopView;
	auto* mid = new LayoutView (URect (10, 10, 110, 60));
	auto* leaf = new LayoutView (URect (0, 0, 50, 20));
	leaf->setAncestorSizeDependent (true);
	leaf->setAncestorMoveDependent (true);
	// The leaf joins before the middle view has a window, so its registration has to happen when
	// the whole tree is attached.
	mid->addView (leaf);
	window->addView (mid);
	window->attachedToWindow (nullptr);
	EXPECT_TRUE (mid->isSizeDependentCarrier ());
	EXPECT_TRUE (mid->isMoveDependentCarrier ());
	EXPECT_EQ (mid->getDependentList ("AncestorSizeDependents", false)->getCount (), 1);

	window->setFrame (URect (0, 0, 250, 100), false);
	EXPECT_EQ (leaf->ancestorSizeChanges, 1);

	// An extra reference keeps the leaf alive past its removal. It is then held twice, by this one
	// and the one from its creation, hence the two releases below.
	leaf->addRef ();
	mid->removeView (leaf);
	// The leaf was the only reason for the middle view to carry, so its removal must clear both
	// marks and the middle view's entry in the window's list.
	EXPECT_FALSE (mid->isSizeDependentCarrier ());
	EXPECT_FALSE (mid->isMoveDependentCarrier ());
	EXPECT_TRUE (mid->getDependentList ("AncestorSizeDependents", false)->isEmpty ());
	EXPECT_TRUE (window->getDependentList ("AncestorSizeDependents", false)->isEmpty ());
	leaf->release ();
	leaf->release ();
	window->release ();
}

TEST (UViewLayout, MovesReachMoveDependents)
{
	Tree tree;
	LayoutView* mid = tree.add (tree.root, URect (10, 10, 110, 60));
	LayoutView* leaf = tree.add (mid, URect (0, 0, 50, 20));
	leaf->setAncestorMoveDependent (true);
	UView::registerMoveDependent (leaf, mid);
	EXPECT_TRUE (mid->isMoveDependentCarrier ());
	// The leaf's frame inside its parent does not change. It hears of the move only as a
	// registered dependent.
	mid->setFrame (URect (20, 20, 120, 70), false);
	EXPECT_EQ (leaf->moves, 1);
	UView::unregisterMoveDependent (leaf, mid);
	// The leaf's dependent flag is still set, but its registration is gone, so the count stays at
	// 1.
	mid->setFrame (URect (30, 20, 130, 70), false);
	EXPECT_EQ (leaf->moves, 1);
}

//------------------------------------------------------------------------------
// Stacks
//------------------------------------------------------------------------------
TEST (UViewLayout, StackMakesRoomAndClosesTheGap)
{
	Tree tree (URect (0, 0, 100, 300));
	LayoutView* a = tree.add (tree.root, URect (0, 0, 100, 20));
	LayoutView* b = tree.add (tree.root, URect (0, 20, 100, 40));
	LayoutView* c = tree.add (tree.root, URect (0, 40, 100, 60));
	auto* v = new LayoutView (URect (0, 20, 100, 30));
	// The new view is 10 high and asks for 5 of space, so the views after it shift by 15: b goes
	// from 20 to 35 and c from 40 to 55. The one before it stays.
	EXPECT_TRUE (tree.root->addViewAtEdge (v, 5, 0x3));
	EXPECT_EQ (text (a->getFrame ().rect), "0,0,100,20");
	EXPECT_EQ (text (b->getFrame ().rect), "0,35,100,55");
	EXPECT_EQ (text (c->getFrame ().rect), "0,55,100,75");
	// The view is second in the stack by position, yet last in the subview order.
	EXPECT_EQ (tree.root->getLastSubview (), v);

	// The gap closes by the full 15, back to where the removed view started, although the space
	// passed here is 0.
	EXPECT_TRUE (tree.root->removeViewAtEdge (v, 0, 0x3));
	// Removal leaves the view's reference with the caller, who has to release it.
	v->release ();
	EXPECT_EQ (text (b->getFrame ().rect), "0,20,100,40");
	EXPECT_EQ (text (c->getFrame ().rect), "0,40,100,60");
}

TEST (UViewLayout, StackStretcherGivesUpRoomAndShieldsTheRest)
{
	Tree tree (URect (0, 0, 300, 100));
	LayoutView* left = tree.add (tree.root, URect (0, 0, 50, 100));
	LayoutView* filler = tree.add (tree.root, URect (50, 0, 250, 100), 0x500);
	LayoutView* right = tree.add (tree.root, URect (250, 0, 300, 100));
	// Horizontal, after: the view goes in where the filler starts.
	auto* v = new LayoutView (URect (50, 0, 80, 100));
	// The filler pays for the new view's 30 from its own width, 200 down to 170, and keeps its
	// right edge at 250. Nothing beyond it has to move.
	EXPECT_TRUE (tree.root->addViewAtEdge (v, 0, 0x2));
	EXPECT_EQ (text (filler->getFrame ().rect), "80,0,250,100");
	EXPECT_EQ (text (right->getFrame ().rect), "250,0,300,100");
	EXPECT_EQ (text (left->getFrame ().rect), "0,0,50,100");

	EXPECT_TRUE (tree.root->removeViewAtEdge (v, 0, 0x2));
	v->release ();
	// The filler takes the room back, reaching left to 50 again.
	EXPECT_EQ (text (filler->getFrame ().rect), "50,0,250,100");
	EXPECT_EQ (text (right->getFrame ().rect), "250,0,300,100");
}

TEST (UViewLayout, StackWithoutOverlapJustAppends)
{
	Tree tree (URect (0, 0, 100, 300));
	LayoutView* a = tree.add (tree.root, URect (0, 0, 100, 20));
	auto* v = new LayoutView (URect (0, 100, 100, 120));
	// The view lands at 100, clear of the one ending at 20, so nothing shifts, even with 5 of
	// space asked for.
	EXPECT_TRUE (tree.root->addViewAtEdge (v, 5, 0x1));
	EXPECT_EQ (text (a->getFrame ().rect), "0,0,100,20");
	EXPECT_EQ (tree.root->getLastSubview (), v);

	// Before the view, nearest first: descending bottom.
	std::vector<UView*> line;
	// Added last but lying between the other two, so the order of the result must come from
	// position, not from the order of adding.
	tree.add (tree.root, URect (0, 40, 100, 60));
	EXPECT_FALSE (tree.root->collectViewsInLine (v, 0x1, line));
	// Two of the three subviews: the view that was asked about is not part of its own line.
	ASSERT_EQ (line.size (), 2u);
	EXPECT_EQ (text (line[0]->getFrame ().rect), "0,40,100,60");
	EXPECT_EQ (line[1], a);
}

//------------------------------------------------------------------------------
// State
//------------------------------------------------------------------------------
struct StateTree: Tree
{
	StateTree ()
	{
		// Attached to stretch in width, so this view shows at which root width it was laid out.
		mid = add (root, URect (0, 0, 200, 50), 0x700);
		first = add (mid, URect (0, 0, 10, 10));
		second = add (root, URect (0, 60, 10, 70));
		for (LayoutView* v : {mid, first, second})
			v->setSaveState (true);
		// Numbered parent before child. Stored breadth-first, the values therefore come out as 1,
		// 3, 2, which a depth-first walk would not give.
		mid->value = 1;
		first->value = 2;
		second->value = 3;
	}
	LayoutView* mid;
	LayoutView* first;
	LayoutView* second;
};

TEST (UViewLayout, StateRoundTripsBreadthFirst)
{
	StateTree tree;
	auto* state = new FAttributes;
	tree.root->storeState (*state);

	// Breadth-first: mid and second (depth 1) come before first (depth 2).
	std::vector<int64> depths, values;
	// Each entry arrives with a reference for the caller, so the loop releases it. The loop runs
	// the list to its end, and the restore below still finds the entries.
	while (FAttributes* entry = state->getNextFromSubList ("SubViews"))
	{
		depths.push_back (entry->getInt64 ("View Depth"));
		values.push_back (entry->getInt64 ("Value"));
		entry->release ();
	}
	EXPECT_EQ (depths, (std::vector<int64> {1, 1, 2}));
	EXPECT_EQ (values, (std::vector<int64> {1, 3, 2}));

	// Cleared so that the values checked below can only come from the stored state.
	tree.mid->value = tree.first->value = tree.second->value = 0;
	EXPECT_TRUE (tree.root->restoreState (*state));
	EXPECT_EQ (tree.mid->value, 1);
	EXPECT_EQ (tree.first->value, 2);
	EXPECT_EQ (tree.second->value, 3);
	state->release ();
}

TEST (UViewLayout, RestoreLaysSubviewsOutInTheSavedGeometry)
{
	StateTree tree;
	auto* state = new FAttributes;
	tree.root->storeState (*state);
	// The root is widened after saving, so the saved and the present geometry differ.
	tree.root->setFrame (URect (0, 0, 300, 100), false);
	// Drops the frame set just above, leaving only those that restoreState sets.
	tree.root->frames.clear ();

	EXPECT_TRUE (tree.root->restoreState (*state));
	// Restored at the saved width of 200, then carried back to 300.
	EXPECT_EQ (tree.mid->restoredAtParentWidth, 200);
	EXPECT_EQ (tree.root->frames, (std::vector<std::string> {"0,0,200,100", "0,0,300,100"}));
	EXPECT_EQ (text (tree.mid->getFrame ().rect), "0,0,300,50");
	state->release ();
}

TEST (UViewLayout, RestoreSkipsSubviewsWhenTheCountDiffers)
{
	StateTree tree;
	auto* state = new FAttributes;
	tree.root->storeState (*state);
	// Now four views take part against three stored entries. No value is restored, not even for
	// the three that still match, but the call still answers true.
	tree.add (tree.root, URect (0, 80, 10, 90))->setSaveState (true);
	tree.mid->value = tree.first->value = tree.second->value = 0;
	tree.root->setFrame (URect (0, 0, 250, 100), false);
	tree.root->frames.clear ();

	EXPECT_TRUE (tree.root->restoreState (*state));
	EXPECT_EQ (tree.mid->value, 0);
	EXPECT_EQ (tree.first->value, 0);
	EXPECT_EQ (tree.second->value, 0);
	// The saved geometry was still applied around the (skipped) subviews.
	EXPECT_EQ (tree.root->frames, (std::vector<std::string> {"0,0,200,100", "0,0,250,100"}));
	state->release ();
}

TEST (UViewLayout, RestoreStopsAtADepthMismatchAndNeedsAFrame)
{
	StateTree tree;
	auto* state = new FAttributes;
	tree.root->storeState (*state);
	// Move first up a level: the third entry (depth 2) no longer fits it.
	tree.mid->removeView (tree.first);
	tree.root->addView (tree.first);
	tree.mid->value = tree.first->value = tree.second->value = 0;
	// Three views still match three entries, so the count does not stop the restore. The first two
	// entries fit the views at depth 1, and the third asks for depth 2, where no view is left.
	EXPECT_TRUE (tree.root->restoreState (*state));
	EXPECT_EQ (tree.mid->value, 1);
	EXPECT_EQ (tree.second->value, 3);
	EXPECT_EQ (tree.first->value, 0);
	state->release ();

	auto* empty = new FAttributes;
	tree.root->frames.clear ();
	// Without a stored frame the restore fails before it touches the root's own frame.
	EXPECT_FALSE (tree.root->restoreState (*empty));
	EXPECT_TRUE (tree.root->frames.empty ());
	empty->release ();
}

TEST (UViewLayout, RestoreWithoutClientSizeUsesTheFrameRect)
{
	Tree tree;
	auto* state = new FAttributes;
	state->setObject ("FrameRect", new URect (5, 5, 55, 55), true);
	EXPECT_TRUE (tree.root->restoreState (*state));
	// The stored rectangle is applied as it is, with its offset of 5, and the former frame is put
	// back afterwards.
	EXPECT_EQ (tree.root->frames, (std::vector<std::string> {"5,5,55,55", "0,0,200,100"}));
	state->release ();
}

} // namespace viewlayout_test
