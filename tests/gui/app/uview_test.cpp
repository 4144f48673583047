/*
 * Checks the tree of views: who may be put where, who holds the references, and how attaching,
 * searching, coordinates, invalidation and drawing pass through it. A parent takes over one
 * reference to each subview it accepts and hands it back on removal. Attaching and drawing run
 * down from the parent and leave out hidden views, while invalidated rects are clipped on the way
 * up and end in the native window. Tests that need a window use a fixture with a fake native one
 * that records those rects; others build a tree without a window. Images are judged by single
 * pixels.
 */
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

#include "collect/cmarray.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "fakeplatformwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the rects its updateRect gets.
class RecordingView: public UView
{
public:
	RecordingView (const URect& frame, const char8* name) : UView (frame, name) {}
	bool updateRect (const URect& rect) override
	{
		updates.push_back (rect.rect);
		return UView::updateRect (rect);
	}
	std::vector<Rect> updates;
};

// Answers as a scroll view does to the class test.
class ScrollingView: public UView
{
public:
	ScrollingView () : UView (URect (0, 0, 100, 100), "scroller") {}
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		return FObject::isEqualClassName (cid, "UScrollView") || UView::isKindOf (cid, askBaseClass);
	}
	// Answers to one exact name that is not "UView". A search for the exact class therefore passes
	// over this view, although the test above counts it as a kind of scroll view and of view.
	bool isA (FClassName cid) const override { return FObject::isEqualClassName (cid, "TestScroller"); }
};

class NameFilter: public ViewFilter
{
public:
	bool acceptView (UView* view) override
	{
		seen.push_back (view->getName ().text8 ());
		// An empty name accepts each view. The view is noted before this test, so the list also
		// holds the rejected ones, in the order of the walk.
		return wanted.empty () || wanted == view->getName ().text8 ();
	}
	std::string wanted;
	std::vector<std::string> seen;
};

// A shown window of 200 x 100 with a fake native window.
class ShownWindow: public ::testing::Test
{
protected:
	void SetUp () override
	{
		window = new UWindow (URect (0, 0, 200, 100), 0, "window");
		// A failure here keeps the test body from running with native still null. TearDown runs
		// even then, so the window is released either way.
		ASSERT_TRUE (window->show ());
		native = FakeWindowMaker::of (*window);
	}
	void TearDown () override { window->release (); }

	UView* add (UView* to, const URect& frame, const char8* name)
	{
		// The parent takes over the reference made here, so the returned pointer is borrowed and
		// must not be released unless the view is taken out again.
		UView* view = new UView (frame, name);
		to->addView (view);
		return view;
	}

	FakeWindowMaker maker;
	UWindow* window = nullptr;
	FakePlatformWindow* native = nullptr;
};

} // namespace

TEST_F (ShownWindow, AttachesOnlyShownSubviewsAndAttachesThemWhenShown)
{
	UView* shown = add (window, URect (0, 0, 50, 50), "shown");
	UView* hidden = new UView (URect (0, 0, 50, 50), "hidden");
	hidden->hide ();
	window->addView (hidden);
	EXPECT_TRUE (shown->isAttached ());
	EXPECT_FALSE (hidden->isAttached ()) << "a hidden subview is not attached";

	hidden->show ();
	EXPECT_TRUE (hidden->isAttached ());
	hidden->hide ();
	EXPECT_FALSE (hidden->isAttached ());
	EXPECT_TRUE (shown->isAttached ());
}

TEST_F (ShownWindow, DetachedTreeAttachesWithItsParent)
{
	UView* group = new UView (URect (10, 10, 110, 60), "group");
	UView* child = add (group, URect (0, 0, 20, 20), "child");
	UView* hiddenChild = new UView (URect (0, 0, 20, 20), "hiddenChild");
	hiddenChild->hide ();
	group->addView (hiddenChild);

	// Hiding and showing again sets the flag on a child whose parent is in no window. Attaching
	// has to wait until the whole group is added below.
	child->hide ();
	child->show ();
	EXPECT_TRUE (child->getViewFlags () & UView::kShown);
	EXPECT_FALSE (child->isAttached ()) << "its parent is not in a window yet";
	EXPECT_FALSE (group->isVisible ()) << "a view without parent is not visible";

	window->addView (group);
	EXPECT_TRUE (group->isAttached ());
	EXPECT_TRUE (child->isAttached ());
	EXPECT_FALSE (hiddenChild->isAttached ());

	window->removeView (group);
	EXPECT_FALSE (group->isAttached ());
	EXPECT_FALSE (child->isAttached ());
	EXPECT_EQ (group->getParent (), nullptr);
	// removeView gave the list's reference back to the caller; giving it up here destroys the
	// group together with its two children.
	group->release ();
}

TEST (UView, InsertAtCountAppendsAndOtherIndexesInsert)
{
	UView parent (URect (0, 0, 100, 100), "parent");
	UView* a = new UView (URect (), "a");
	UView* b = new UView (URect (), "b");
	UView* c = new UView (URect (), "c");
	EXPECT_FALSE (parent.insertView (0, nullptr));
	EXPECT_TRUE (parent.insertView (0, a));
	EXPECT_TRUE (parent.insertView (1, c)) << "the count appends";
	// The list is a, c at this point, so index 1 puts b before c and gives a, b, c.
	EXPECT_TRUE (parent.insertView (1, b));
	EXPECT_EQ (parent.indexOf (a), 0);
	EXPECT_EQ (parent.indexOf (b), 1);
	EXPECT_EQ (parent.indexOf (c), 2);
	EXPECT_EQ (parent.getLastSubview (), c) << "the last one is front-most";
	EXPECT_EQ (parent.getNextSubview (c), nullptr);
	EXPECT_EQ (parent.getPreviousSubview (b), a);
	EXPECT_EQ (parent.indexOf (nullptr), -1);

	// Drawing order is list order: the back is index 0 and the front the last index. The list
	// becomes c, a, b, and a, b, c again after bringToFront.
	parent.sendToBack (c);
	EXPECT_EQ (parent.getFirstSubview (), c);
	parent.bringToFront (c);
	EXPECT_EQ (parent.getLastSubview (), c);
	EXPECT_EQ (a->getParent (), &parent);
}

// A view inside itself or below itself would close a loop that every walk of
// the tree follows; one already in a list, this one or another, would be held twice.
TEST (UView, InsertingRefusesTheViewItselfItsAncestorsAndAViewWithAParent)
{
	UView root (URect (0, 0, 100, 100), "root");
	UView* middle = new UView (URect (), "middle");
	UView* leaf = new UView (URect (), "leaf");
	ASSERT_TRUE (root.addView (middle));
	ASSERT_TRUE (middle->addView (leaf));
	for (UView* refused : {leaf, middle, static_cast<UView*> (&root)})
		EXPECT_FALSE (leaf->insertView (0, refused)) << refused->getName ().text8 ();
	EXPECT_FALSE (middle->insertView (0, leaf)) << "already a subview";
	EXPECT_EQ (leaf->countSubviews (), 0);
	EXPECT_EQ (middle->countSubviews (), 1);
	EXPECT_EQ (middle->getParent (), &root);
	EXPECT_EQ (leaf->getParent (), middle);

	// A subview of another view: two lists would each release its one reference.
	UView other (URect (0, 0, 100, 100), "other");
	EXPECT_FALSE (other.insertView (0, leaf));
	EXPECT_FALSE (other.addView (middle));
	EXPECT_EQ (other.countSubviews (), 0);
	EXPECT_EQ (leaf->getParent (), middle);
	// Taken out first (its reference handed back), it moves.
	middle->removeView (leaf);
	EXPECT_TRUE (other.addView (leaf));
	EXPECT_EQ (leaf->getParent (), &other);
}

TEST (UView, SearchesNeverTestTheViewItselfAndGoInPreOrder)
{
	UView root (URect (0, 0, 100, 100), "x");
	UView* first = new UView (URect (), "first");
	UView* inner = new UView (URect (), "x");
	UView* second = new UView (URect (), "second");
	first->addView (inner);
	root.addView (first);
	root.addView (second);

	NameFilter filter;
	filter.wanted = "x";
	EXPECT_EQ (root.findView (filter), inner) << "the root's own name matches but it is not tested";
	// The walk goes down into "first" before it turns to "second", and ends at the first match, so
	// "second" must not appear here.
	EXPECT_EQ (filter.seen, (std::vector<std::string> {"first", "x"}));

	NameFilter all;
	EXPECT_EQ (root.findView (all, false), first);
	all.seen.clear ();
	CmArray collected;
	EXPECT_TRUE (root.collectViews (all, collected));
	EXPECT_EQ (all.seen, (std::vector<std::string> {"first", "x", "second"}));
	EXPECT_EQ (collected.getCount (), 3);

	CmArray none;
	UView leaf (URect (), "x");
	EXPECT_FALSE (leaf.collectViews (filter, none)) << "a view without subviews finds nothing, not itself";
}

TEST (UView, ScrollViewIsLookedForAtMostThreeLevelsUp)
{
	for (int32 depth = 1; depth <= 4; depth++)
	{
		ScrollingView scroller;
		UView* parent = &scroller;
		// Puts depth - 1 plain views in between. At depth 1 the scroller is the direct parent, at
		// 3 it is just found, and at 4 it is one level too far.
		for (int32 i = 1; i < depth; i++)
		{
			UView* level = new UView (URect (), "level");
			parent->addView (level);
			parent = level;
		}
		UView* view = new UView (URect (), "view");
		parent->addView (view);
		EXPECT_EQ (view->getScrollView (), depth <= 3 ? &scroller : nullptr) << depth;
		EXPECT_EQ (view->findAncestorOfClass ("UView"), depth > 1 ? parent : nullptr)
		    << "the exact class only: the scroller is a kind of view of another class";
	}
}

TEST_F (ShownWindow, CoordinatesFollowFramesAndContentOrigins)
{
	UView* group = add (window, URect (10, 20, 110, 80), "group");
	group->getSizeRect ().rect = Rect (5, 5, 105, 65);  // content shifted
	UView* view = add (group, URect (3, 4, 23, 14), "view");

	UPoint p (1, 1);
	view->localToWindow (p);
	// (1, 1) moves by the view's frame to (4, 5), by the group's frame to (14, 25) and by the
	// group's content shift to (19, 30). The step to the parent alone, tested below, adds just the
	// frame and not the shift.
	EXPECT_EQ (p.point, Point (1 + 3 + 10 + 5, 1 + 4 + 20 + 5));
	view->windowToLocal (p);
	EXPECT_EQ (p.point, Point (1, 1));
	UPoint q (0, 0);
	view->localToParent (q);
	EXPECT_EQ (q.point, Point (3, 4));
	view->parentToLocal (q);
	EXPECT_EQ (q.point, Point (0, 0));
}

TEST_F (ShownWindow, InvalidationIsClippedToTheVisiblePartAndGoesInWindowCoordinates)
{
	UView* group = add (window, URect (150, 50, 250, 150), "group");  // half outside the window
	// Adding a view may invalidate by itself; clearing leaves just the rects of the call under
	// test.
	native->invalidated.clear ();
	EXPECT_TRUE (group->invalid ());
	ASSERT_EQ (native->invalidated.size (), 1u);
	EXPECT_EQ (native->invalidated[0], Rect (150, 50, 200, 100));

	UView* gone = add (window, URect (300, 300, 340, 340), "gone");
	URect visible;
	EXPECT_FALSE (gone->getVisibleRect (visible)) << "scrolled completely out";
	native->invalidated.clear ();
	EXPECT_FALSE (gone->invalid ());
	EXPECT_TRUE (native->invalidated.empty ());
}

TEST_F (ShownWindow, EnablingToTheSameStateInvalidatesNothing)
{
	UView* view = add (window, URect (0, 0, 20, 20), "view");
	native->invalidated.clear ();
	view->setEnabled (true);
	EXPECT_TRUE (native->invalidated.empty ());
	view->setEnabled (false);
	EXPECT_EQ (native->invalidated.size (), 1u);
	EXPECT_FALSE (view->isEnabled ());
}

TEST (UView, DrawingPassesTheOverlapToShownSubviewsInFrameCoordinates)
{
	UView parent (URect (0, 0, 100, 100), "parent");
	auto* left = new RecordingView (URect (0, 0, 50, 50), "left");
	auto* right = new RecordingView (URect (60, 0, 100, 50), "right");
	auto* hidden = new RecordingView (URect (0, 0, 100, 100), "hidden");
	hidden->hide ();
	parent.addView (left);
	parent.addView (right);
	parent.addView (hidden);

	// The rect spans x 40 to 70. The left view gets its overlap, 40 to 50; the right one gets 60
	// to 70 less its frame's origin at 60, so 0 to 10. The hidden view covers all of it and must
	// still be left out.
	parent.updateRect (URect (40, 10, 70, 20));
	ASSERT_EQ (left->updates.size (), 1u);
	EXPECT_EQ (left->updates[0], Rect (40, 10, 50, 20));
	ASSERT_EQ (right->updates.size (), 1u);
	EXPECT_EQ (right->updates[0], Rect (0, 10, 10, 20));
	EXPECT_TRUE (hidden->updates.empty ());

	// x 52 to 58 lies in the gap between the left view, which ends at 50, and the right one, which
	// starts at 60.
	parent.updateRect (URect (52, 10, 58, 20));
	EXPECT_EQ (left->updates.size (), 1u) << "subviews that do not meet the rect are not called";
	EXPECT_EQ (right->updates.size (), 1u);
}

TEST (UView, RemovingAllViewsReleasesThem)
{
	UView parent (URect (0, 0, 10, 10), "parent");
	parent.removeAllViews ();
	UView* kept = new UView (URect (), "kept");
	// A second reference keeps the view alive after the list lets go of it. The count runs from 2
	// to 1 in removeAllViews, and the last release has to bring it to 0.
	kept->addRef ();
	parent.addView (kept);
	parent.removeAllViews ();
	EXPECT_EQ (parent.countSubviews (), 0);
	EXPECT_EQ (kept->getParent (), nullptr);
	EXPECT_EQ (kept->release (), 0u) << "the list's reference was released";
}

namespace {

// Fills its whole size with its colour.
class Painted: public UView
{
public:
	Painted (const URect& frame, const char8* name, uint32 rgb) : UView (frame, name), rgb (rgb) {}
	bool draw (const URect&) override
	{
		UDrawPort port (this);
		// The colour constants have no alpha, so full opacity is added here; a translucent fill
		// would mix with what lies below and spoil the pixel comparisons.
		port.setBrush (UBrush (UColor (0xFF000000u | rgb)));
		port.fillRect (URect (0, 0, getWidth (), getHeight ()));
		return true;
	}
	uint32 rgb;
};

constexpr uint32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Red, green and blue of a pixel; a point outside reads as a colour of its own.
uint32 rgbAt (UBitmap* bitmap, int32 x, int32 y)
{
	UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
	// The value returned for a miss needs more than 24 bits. No masked pixel can equal it, so a
	// point outside the bitmap fails each comparison with an expected colour.
	if (!access.moveTo (uint32 (x), uint32 (y)))
		return 0xDEADBEEF;
	return access.getPixel () & 0xFFFFFF;
}

// A coloured view with a coloured child at (10, 10, 20, 20) in it.
Painted* paintedPair (const URect& frame, uint32 outer, uint32 inner)
{
	auto* view = new Painted (frame, "outer", outer);
	view->addView (new Painted (URect (10, 10, 20, 20), "inner", inner));
	return view;
}

} // namespace

TEST_F (ShownWindow, ImagesShowTheViewWithItsSubviewsOrTheWholeWindow)
{
	Painted* view = paintedPair (URect (20, 10, 80, 60), kBlue, kGreen);
	window->addView (view);

	UBitmap* image = view->createImage (true);
	ASSERT_NE (image, nullptr);
	EXPECT_EQ (image->getWidth (), 60);
	EXPECT_EQ (image->getHeight (), 50);
	EXPECT_EQ (rgbAt (image, 0, 0), kBlue);
	EXPECT_EQ (rgbAt (image, 15, 15), kGreen);
	EXPECT_EQ (rgbAt (image, 59, 49), kBlue);
	image->release ();

	UBitmap* whole = window->createImage (true);
	ASSERT_NE (whole, nullptr);
	EXPECT_EQ (whole->getWidth (), 200);
	EXPECT_EQ (whole->getHeight (), 100);
	// The view starts at (20, 10) in the window, so this is its point (5, 5), and the next one is
	// (15, 15), inside the green child.
	EXPECT_EQ (rgbAt (whole, 25, 15), kBlue);
	EXPECT_EQ (rgbAt (whole, 35, 25), kGreen);
	EXPECT_NE (rgbAt (whole, 5, 5), kBlue) << "outside the view";
	whole->release ();
}

TEST_F (ShownWindow, HiddenViewImageLeavesOutItsOwnDrawingUnlessWhole)
{
	Painted* view = paintedPair (URect (20, 10, 80, 60), kBlue, kGreen);
	window->addView (view);
	view->hide ();

	// With false the hidden view's own blue is missing but its child is still drawn; with true,
	// below, the view draws itself too.
	UBitmap* content = view->createImage (false);
	ASSERT_NE (content, nullptr);
	EXPECT_EQ (content->getWidth (), 60);
	EXPECT_NE (rgbAt (content, 0, 0), kBlue);
	EXPECT_EQ (rgbAt (content, 15, 15), kGreen);
	content->release ();

	UBitmap* whole = view->createImage (true);
	ASSERT_NE (whole, nullptr);
	EXPECT_EQ (rgbAt (whole, 0, 0), kBlue);
	whole->release ();
}

TEST (UViewImage, ViewOfNoWindowIsDrawnInARenderWindowForTheMoment)
{
	Painted* view = paintedPair (URect (10, 10, 110, 60), kRed, kGreen);
	UBitmap* image = view->createImage (true);
	ASSERT_NE (image, nullptr);
	// The width is the right edge of the frame, not its 100 pixels, and pixels count from the
	// render window's corner: (15, 15) is the view's (5, 5), and (25, 25) lies in the child.
	EXPECT_EQ (image->getWidth (), 110) << "the render window reaches around the view";
	EXPECT_EQ (image->getHeight (), 60);
	EXPECT_EQ (rgbAt (image, 15, 15), kRed);
	EXPECT_EQ (rgbAt (image, 25, 25), kGreen);
	EXPECT_NE (rgbAt (image, 5, 5), kRed);
	image->release ();
	EXPECT_EQ (view->getParent (), nullptr);
	EXPECT_EQ (view->getRefCount (), 1);

	UView parent (URect (0, 0, 100, 100), "parent");
	// The parent will take over one reference and the test keeps the other. removeView hands the
	// first one back, so two releases are due at the end.
	view->addRef ();
	parent.addView (view);
	EXPECT_EQ (view->createImage (true), nullptr) << "in a tree of no window";
	parent.removeView (view);
	view->release ();
	view->release ();
}
