// The view tree's input side: clicks through the tree, keys to the scroll
// view, focus by click, the focus-order searches, scrolling into sight, idle
// registration and tooltips.

#include "windowtesting.h"

#include "collect/cmarray.h"
#include "gui/app/uvalue.h"
#include "gui/app/uviewinput.h"
#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Logs "<name>:<event> x,y" and answers as set.
class InputView: public UView
{
public:
	// The log is held by reference: all views of a test write into one list in call order, and it
	// must outlive them.
	InputView (const URect& frame, const char* name, MessageLog& log) : UView (frame, name), log (log) {}
	// Records before the base class passes the click on to subviews, so an outer view is logged
	// ahead of an inner one. takesDown counts only when the base has answered false.
	bool mouseDown (const UPoint& where) override
	{
		record ("down", where);
		return UView::mouseDown (where) || takesDown;
	}
	bool mouseUp (const UPoint& where) override
	{
		record ("up", where);
		return UView::mouseUp (where) || takesUp;
	}
	// Answers true without conditions, so a click that lands here goes no further.
	bool mouseDownOutside (const UPoint& where) override
	{
		record ("outside", where);
		return true;
	}
	void onIdle (uint32 ticks) override { log.push_back (std::string (name.text8 ()) + ":idle " + std::to_string (ticks)); }
	void setFlags (uint32 flags, bool state) { setFlag (flags, state); }
	// Writes the content rectangle alone without calling setFrame, so content and frame can
	// differ.
	void setContent (const Rect& r) { size.rect = r; }

	MessageLog& log;
	bool takesDown = false;
	bool takesUp = false;

private:
	void record (const char* what, const UPoint& p)
	{
		log.push_back (std::string (name.text8 ()) + ":" + what + " " + std::to_string (p.point.x) + "," +
		               std::to_string (p.point.y));
	}
};

// A scroll view as the view tree sees it: kind "UScrollView", both interfaces.
class FakeScrollView: public UView, public IScrollContainer, public IScrollViewControl
{
public:
	explicit FakeScrollView (const URect& frame) : UView (frame, "scroll") {}
	// Answers to the class name only, which lets the tree take this view for a scroll view. Other
	// names go to the base.
	bool isKindOf (FClassName cid, bool ask = true) const override
	{
		return isEqualClassName (cid, "UScrollView") || UView::isKindOf (cid, ask);
	}
	// Each pointer handed out carries a reference the caller must release. The cast picks the
	// matching interface part of the object, which need not sit at the object's own address. With
	// answersControl off, the control interface is left to the base class.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IScrollContainer::iid == iid)
		{
			addRef ();
			*obj = static_cast<IScrollContainer*> (this);
			return kResultOk;
		}
		if (IScrollViewControl::iid == iid && answersControl)
		{
			addRef ();
			*obj = static_cast<IScrollViewControl*> (this);
			return kResultOk;
		}
		return UView::queryInterface (iid, obj);
	}
	// Calls through either interface land on the view's single reference count.
	uint32 addRef () override { return UView::addRef (); }
	uint32 release () override { return UView::release (); }

	// Moves nothing and only notes the request, so the views' positions stay as the test set them.
	bool makeRectVisible (const URect& rect, int32 option) override
	{
		asked.push_back (rect.rect);
		lastOption = option;
		return true;
	}
	int32 scroll (int32 step) override
	{
		steps.push_back (step);
		return 1;
	}
	IValue* getHScrollValue () override { return hValue; }
	IValue* getVScrollValue () override { return vValue; }
	int32 getHScrollStep () override { return hStep; }
	int32 getVScrollStep () override { return vStep; }

	std::vector<Rect> asked;
	int32 lastOption = -1;
	std::vector<int32> steps;
	// Plain pointers without a reference: the test that sets the values clears them here and
	// releases them itself.
	IValue* hValue = nullptr;
	IValue* vValue = nullptr;
	int32 hStep = 0;
	int32 vStep = 0;
	bool answersControl = true;
};

class RejectAll: public ViewFilter
{
public:
	bool acceptView (UView*) override { return false; }
};

// Accepts a view whose whole name is in the list. Leaving a name out is how a test makes the walk
// pass over that view.
class NameFilter: public ViewFilter
{
public:
	explicit NameFilter (std::vector<std::string> names) : names (std::move (names)) {}
	bool acceptView (UView* view) override
	{
		for (const std::string& n : names)
			if (n == view->getName ().text8 ())
				return true;
		return false;
	}
	std::vector<std::string> names;
};

// Keeps the order of collecting, which the tests compare. The cast is unchecked, so the list may
// hold nothing but views.
std::vector<std::string> namesOf (const CmArray& list)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < list.getCount (); i++)
		names.push_back (static_cast<UView*> (list.at (i))->getName ().text8 ());
	return names;
}

// Turns a missing view into text, so a search that finds nothing can be compared like a found one.
std::string nameOf (const UView* view)
{
	return view ? view->getName ().text8 () : "null";
}

// Tests that need a window call openWindow first, add their views and then show it. The log is
// shared by the views, so a test clears it before each click it wants to look at.
class ViewInputTest: public WindowWorldTest
{
protected:
	// A shown window holding the views the test adds.
	TestWindow* openWindow ()
	{
		// Closing takes the window's first reference; the test keeps its own.
		window = makeWindow ("w");
		window->addRef ();
		return window;
	}
	void TearDown () override
	{
		// Null when the test opened no window. Closing gives up the first reference, and the
		// test's own one keeps the object valid until the release after it.
		if (window)
		{
			window->closeWindow ();
			window->release ();
		}
		WindowWorldTest::TearDown ();
	}
	// The frame is in the parent's coordinates. The tests never release what they add here; the
	// view goes with the tree.
	InputView* add (UView* parent, const char* name, const URect& frame)
	{
		auto* view = new InputView (frame, name, log);
		parent->addView (view);
		return view;
	}
	// Sets the button state that later clicks are judged by; it holds until the next call. The
	// position here is no part of the hit test, since each click passes its own point.
	void press (uint16 buttons) { gController->setMouseEvent (Point (0, 0), buttons); }

	TestWindow* window = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
TEST_F (ViewInputTest, RightClickBypassesAViewWithoutFlag8ButReachesRightClickTakersInside)
{
	openWindow ();
	InputView* outer = add (window, "outer", URect (10, 10, 110, 90));
	InputView* inner = add (outer, "inner", URect (10, 10, 50, 50));
	ASSERT_TRUE (window->show ());

	// Right button: outer's own handling is skipped, inner without 0x8 too.
	press (4);
	log.clear ();
	// The qualified call runs the plain view handling and bypasses overrides in the window
	// classes. Both views lie under the point, yet neither has the flag, so neither logs.
	EXPECT_FALSE (window->UView::mouseDown (UPoint (30, 30)));
	EXPECT_TRUE (log.empty ()) << log.front ();

	inner->setFlags (UView::kTakesRightClicks, true);
	inner->takesDown = true;
	log.clear ();
	// The outer view is skipped but its subviews are still searched. The point loses both origins
	// on its way: 30 - 10 - 10 = 10.
	EXPECT_TRUE (window->UView::mouseDown (UPoint (30, 30)));
	EXPECT_EQ (log, (MessageLog {"inner:down 10,10"}));

	// With the flag the outer view gets the click itself.
	outer->setFlags (UView::kTakesRightClicks, true);
	log.clear ();
	EXPECT_TRUE (window->UView::mouseDown (UPoint (30, 30)));
	EXPECT_EQ (log, (MessageLog {"outer:down 20,20", "inner:down 10,10"}));

	// The left button always reaches the views' own handling.
	press (1);
	outer->setFlags (UView::kTakesRightClicks, false);
	inner->setFlags (UView::kTakesRightClicks, false);
	log.clear ();
	EXPECT_TRUE (window->UView::mouseDown (UPoint (30, 30)));
	EXPECT_EQ (log, (MessageLog {"outer:down 20,20", "inner:down 10,10"}));
}

TEST_F (ViewInputTest, MouseDownHitTestsTheFrameWhileMouseUpNeedsTheContent)
{
	openWindow ();
	InputView* front = add (window, "front", URect (0, 0, 100, 100));
	InputView* back = add (window, "back", URect (0, 0, 100, 100));
	// A view added later lies in front, so without this the back view would take the clicks first.
	window->bringToFront (front);
	// Content covers only the top-left quarter of the frame.
	front->setContent (Rect (0, 0, 50, 50));
	// The back view takes whatever reaches it, so a click that passes the front view shows in the
	// log.
	back->takesDown = true;
	back->takesUp = true;
	ASSERT_TRUE (window->show ());
	press (1);

	// In the frame but outside the content: mouseDownOutside with the point
	// relative to the frame origin.
	log.clear ();
	// 70 is past the content's right edge at 50 but within the frame's 100. The front view answers
	// true, so the back view hears nothing.
	EXPECT_TRUE (window->UView::mouseDown (UPoint (70, 20)));
	EXPECT_EQ (log, (MessageLog {"front:outside 70,20"}));

	// Mouse up there misses the front view and reaches the one behind.
	log.clear ();
	EXPECT_TRUE (window->UView::mouseUp (UPoint (70, 20)));
	EXPECT_EQ (log, (MessageLog {"back:up 70,20"}));

	// A right click outside the content of a view without 0x8 goes on to
	// the next view.
	press (4);
	log.clear ();
	EXPECT_FALSE (window->UView::mouseDown (UPoint (70, 20)));
	EXPECT_TRUE (log.empty ());

	// Disabled views refuse, hidden ones are passed over.
	press (1);
	front->setFlags (UView::kDisabled, true);
	log.clear ();
	// This point is inside the front view's content, so only the disabled flag can send the click
	// to the back view.
	EXPECT_TRUE (window->UView::mouseDown (UPoint (10, 10)));
	EXPECT_EQ (log, (MessageLog {"back:down 10,10"}));
	EXPECT_FALSE (front->UView::mouseDown (UPoint (10, 10)));
	EXPECT_FALSE (front->UView::mouseUp (UPoint (10, 10)));
	back->hide ();
	log.clear ();
	// The front view is still disabled and the back one hidden, so nobody is left to take the
	// click.
	EXPECT_FALSE (window->UView::mouseDown (UPoint (10, 10)));
	EXPECT_TRUE (log.empty ());
}

TEST_F (ViewInputTest, ClickInsideTheFocusViewKeepsTheFocusAndElsewhereMovesIt)
{
	openWindow ();
	InputView* container = add (window, "container", URect (10, 10, 190, 90));
	InputView* field = add (container, "field", URect (20, 20, 60, 40));
	// Only the container can be focused by a click so far. The field gets its focus directly from
	// the desktop below.
	container->setFocusable (true);
	ASSERT_TRUE (window->show ());
	gDesktop->giveFocusTo (field);
	ASSERT_EQ (gDesktop->getFocusView (), field);

	press (1);
	// (40, 40) in the window is (30, 30) in the container: inside field.
	window->UView::mouseDown (UPoint (40, 40));
	EXPECT_EQ (gDesktop->getFocusView (), field);

	// Left and another button together move nothing.
	press (1 | 2);
	// In the container this is (140, 60), outside the field's 20 to 60 by 20 to 40. The same point
	// is used again with the left button alone, so the buttons make the difference.
	window->UView::mouseDown (UPoint (150, 70));
	EXPECT_EQ (gDesktop->getFocusView (), field);

	// Elsewhere in the container the focus goes to the container.
	press (1);
	window->UView::mouseDown (UPoint (150, 70));
	EXPECT_EQ (gDesktop->getFocusView (), container);
	EXPECT_TRUE (container->isFocused ());
	EXPECT_FALSE (field->isFocused ());

	// A focusable view is focused by a click even when it takes nothing.
	field->setFocusable (true);
	window->UView::mouseDown (UPoint (40, 40));
	EXPECT_EQ (gDesktop->getFocusView (), field);
}

TEST_F (ViewInputTest, FindViewAtAnswersTheDeepestFrontMostViewOrItself)
{
	openWindow ();
	InputView* a = add (window, "a", URect (0, 0, 100, 100));
	InputView* b = add (window, "b", URect (50, 50, 150, 100));
	InputView* a1 = add (a, "a1", URect (10, 10, 40, 40));
	InputView* b1 = add (b, "b1", URect (0, 0, 20, 20));
	ASSERT_TRUE (window->show ());

	// In b the point is (5, 5), inside b1. Both a and b hold the point, and b was added later.
	EXPECT_EQ (window->findViewAt (UPoint (55, 55), true), b1) << "b lies in front of a";
	EXPECT_EQ (window->findViewAt (UPoint (55, 55), false), b);
	EXPECT_EQ (window->findViewAt (UPoint (20, 20), true), a1);
	// Past a1, which ends at 40, and before b, which begins at 50, so a itself is the answer.
	EXPECT_EQ (window->findViewAt (UPoint (45, 45), true), a);
	// No subview reaches this far right, so the window answers itself.
	EXPECT_EQ (window->findViewAt (UPoint (190, 95), true), window);
	// A rejected subview lets the walk go on.
	NameFilter onlyA ({"a"});
	EXPECT_EQ (window->findViewAt (UPoint (55, 55), false, &onlyA), a);
	// Searching deep changes nothing here: a1 does not hold the point, and b is rejected.
	EXPECT_EQ (window->findViewAt (UPoint (55, 55), true, &onlyA), a);
	b->hide ();
	EXPECT_EQ (window->findViewAt (UPoint (55, 55), true), a);

	// An empty view: itself, or null under a rejecting filter.
	UView empty (URect (0, 0, 10, 10), "empty");
	RejectAll reject;
	EXPECT_EQ (empty.findViewAt (UPoint (1, 1), true), &empty);
	EXPECT_EQ (empty.findViewAt (UPoint (1, 1), true, &reject), nullptr);

	b->show ();
	CmArray collected;
	// Collecting runs from the parent down and from back to front, the reverse of the search for a
	// hit, which tries the front view first. a1 is missing because the point is outside it.
	EXPECT_TRUE (window->collectViewsAt (UPoint (55, 55), collected, true));
	EXPECT_EQ (namesOf (collected), (std::vector<std::string> {"w", "a", "b", "b1"}));
	CmArray flat;
	// The window is rejected by the filter, and its direct subviews are still tried.
	EXPECT_TRUE (window->collectViewsAt (UPoint (55, 55), flat, false, &onlyA));
	EXPECT_EQ (namesOf (flat), (std::vector<std::string> {"a"}));
	CmArray none;
	// The answer is false when nothing was collected.
	EXPECT_FALSE (window->collectViewsAt (UPoint (55, 55), none, true, &reject));
}

//------------------------------------------------------------------------------
// Focus order
//------------------------------------------------------------------------------
TEST_F (ViewInputTest, FocusOrderVisitsEachSubtreeBeforeItsView)
{
	openWindow ();
	// w: p (p1, p2), q, r (r1)
	InputView* p = add (window, "p", URect (0, 0, 100, 50));
	InputView* p1 = add (p, "p1", URect (0, 0, 10, 10));
	add (p, "p2", URect (20, 0, 30, 10));
	InputView* q = add (window, "q", URect (0, 50, 10, 60));
	InputView* r = add (window, "r", URect (100, 0, 200, 50));
	add (r, "r1", URect (0, 0, 10, 10));
	ASSERT_TRUE (window->show ());
	// The window's own name is left out, so it is never an answer. Forward the order is p1, p2, p,
	// q, r1, r.
	NameFilter all ({"p", "p1", "p2", "q", "r", "r1"});

	EXPECT_EQ (nameOf (window->findFirstDeepest (all)), "p1");
	// The last deepest view is not the last of the forward order: r comes after r1 there, but the
	// search goes down into r first.
	EXPECT_EQ (nameOf (window->findLastDeepest (all)), "r1");
	EXPECT_EQ (nameOf (window->findNextView (all, p1)), "p2");
	// An ancestor of start follows it; start's own subtree is skipped.
	NameFilter someNames ({"p", "p1", "q"});
	// Behind q come only r1 and r, which the filter rejects. p and p1 lie before q, and the search
	// does not wrap round to them.
	EXPECT_EQ (nameOf (window->findNextView (someNames, q)), "null");
	// p1 and p2 are below the start and are passed over, so q is next.
	EXPECT_EQ (nameOf (window->findNextView (all, p)), "q");
	NameFilter onlyP2 ({"p2"});
	// The inner search yields p2, the last subview of p, and its parent follows it.
	EXPECT_EQ (nameOf (window->findNextView (all, window->findView (onlyP2, true))), "p");
	// Backward the subviews come last to first: r1, r, q, p2, p1, p.
	EXPECT_EQ (nameOf (window->findPreviousView (all, q)), "p2");
	EXPECT_EQ (nameOf (window->findPreviousView (all, r)), "q");
	NameFilter onlyR1 ({"r1"});
	EXPECT_EQ (nameOf (window->findPreviousView (onlyR1, r)), "null") << "r1 lies in r's skipped subtree";
	// A start outside the tree is never met.
	UView stranger;
	EXPECT_EQ (window->findNextView (all, &stranger), nullptr);

	// Deepest views: a view is collected only when nothing below it was.
	CmArray deepest;
	// With r1 rejected nothing below r is collected, so r itself is. p stays out because p1 and p2
	// were taken.
	NameFilter noR1 ({"p", "p1", "p2", "q", "r"});
	EXPECT_TRUE (window->collectDeepestViews (noR1, deepest));
	EXPECT_EQ (namesOf (deepest), (std::vector<std::string> {"p1", "p2", "q", "r"}));
	CmArray fromLeaf;
	// The view asked is not a candidate itself: q passes the filter but has no subviews, so
	// nothing is collected.
	EXPECT_FALSE (q->collectDeepestViews (all, fromLeaf));
}

TEST_F (ViewInputTest, FocusCandidatesAreFocusableShownEnabledAndVisible)
{
	openWindow ();
	InputView* group = add (window, "group", URect (0, 0, 100, 100));
	InputView* view = add (group, "view", URect (10, 10, 30, 30));
	view->setFocusable (true);
	ASSERT_TRUE (window->show ());

	struct Case
	{
		const char* what;
		std::function<void ()> change;
		std::function<void ()> undo;
		int32 option;
		bool accepted;
	};
	// Each change has an undo that restores the plain state, since all cases share one view and
	// run in turn. Option 1 respects the exclusion and option 0 ignores it. The clipped case moves
	// the view to 200, outside its 100 by 100 parent.
	const Case cases[] = {
	    {"plain", [] {}, [] {}, 0, true},
	    {"not focusable", [&] { view->setFocusable (false); }, [&] { view->setFocusable (true); }, 0, false},
	    {"hidden", [&] { view->hide (); }, [&] { view->show (); }, 0, false},
	    {"disabled ancestor", [&] { group->setFlags (UView::kDisabled, true); },
	     [&] { group->setFlags (UView::kDisabled, false); }, 0, false},
	    {"excluded, option 0", [&] { view->setNavigationExcluded (1, true); },
	     [&] { view->setNavigationExcluded (1, false); }, 0, true},
	    {"excluded, option 1", [&] { view->setNavigationExcluded (1, true); },
	     [&] { view->setNavigationExcluded (1, false); }, 1, false},
	    {"clipped away", [&] { view->setFrame (URect (200, 200, 220, 220)); },
	     [&] { view->setFrame (URect (10, 10, 30, 30)); }, 0, false},
	};
	for (const Case& c : cases)
	{
		c.change ();
		FocusNavigationFilter filter (c.option);
		EXPECT_EQ (filter.accept (view), c.accepted) << c.what;
		// The same verdict is checked through the tree search. No other subview was made
		// focusable, so a refused view must not come back from it.
		EXPECT_EQ (window->findFirstFocusCandidate (c.option) == view, c.accepted) << c.what;
		c.undo ();
	}

	// Only mask bit 0x1 is known.
	view->setNavigationExcluded (2, true);
	// Setting mask 2 must not set bit 1 by accident, and asking for mask 2 below stays false even
	// when bit 1 is set.
	EXPECT_FALSE (view->isNavigationExcluded (1));
	view->setNavigationExcluded (1, true);
	EXPECT_TRUE (view->isNavigationExcluded (1));
	EXPECT_FALSE (view->isNavigationExcluded (2));
	EXPECT_TRUE (view->getViewFlags () & UView::kNavigationExcluded);

	EnabledViewFilter enabled;
	// The view is still excluded from navigation at this point, which this filter does not look
	// at.
	EXPECT_TRUE (enabled.accept (view));
	view->setFlags (UView::kDisabled, true);
	EXPECT_FALSE (enabled.accept (view));
}

TEST_F (ViewInputTest, RenderWindowKeepsItsOwnFocus)
{
	auto* render = new TestWindow (UWindow::kRender);
	auto* view = new UView (URect (0, 0, 10, 10), "v");
	render->addView (view);
	// Calls the base window's version directly. The view becomes focused while the desktop's focus
	// view is left alone.
	render->UWindow::setFocusView (view);
	EXPECT_TRUE (view->isFocused ());
	EXPECT_NE (gDesktop->getFocusView (), view);
	render->release ();
}

//------------------------------------------------------------------------------
// Keys and scrolling
//------------------------------------------------------------------------------
TEST_F (ViewInputTest, PageKeysScrollTheNearestScrollViewWithoutModifiers)
{
	openWindow ();
	auto* scroll = new FakeScrollView (URect (0, 0, 200, 100));
	window->addView (scroll);
	InputView* content = add (scroll, "content", URect (0, 0, 200, 400));
	InputView* item = add (content, "item", URect (0, 0, 50, 50));
	InputView* deep = add (item, "deep", URect (0, 0, 10, 10));
	ASSERT_TRUE (window->show ());

	// The key climbs from deep over item and content to the scroll view. Key 15 scrolls by -2
	// steps and key 16 by 2.
	EXPECT_TRUE (deep->UView::onKeyDown (UKeyCode (0, 15, 0)));
	EXPECT_TRUE (deep->UView::onKeyDown (UKeyCode (0, 16, 0)));
	EXPECT_EQ (scroll->steps, (std::vector<int32> {-2, 2}));
	// A modifier, another key and a key release are each refused, and the unchanged count of two
	// steps shows that none of them scrolled.
	EXPECT_FALSE (deep->UView::onKeyDown (UKeyCode (0, 15, UKeyCode::kShift)));
	EXPECT_FALSE (deep->UView::onKeyDown (UKeyCode (0, 14, 0)));
	EXPECT_FALSE (deep->UView::onKeyUp (UKeyCode (0, 15, 0)));
	EXPECT_EQ (scroll->steps.size (), 2u);
	// The search begins above the view that gets the key, so a scroll view does not scroll itself.
	EXPECT_FALSE (scroll->UView::onKeyDown (UKeyCode (0, 15, 0))) << "no scroll view above";
}

TEST_F (ViewInputTest, MakeRectVisibleHandsTheRectOfAViewAtMostTwoLevelsBelowTheContainer)
{
	openWindow ();
	auto* scroll = new FakeScrollView (URect (0, 0, 200, 100));
	window->addView (scroll);
	InputView* content = add (scroll, "content", URect (0, 0, 200, 400));
	InputView* row = add (content, "row", URect (0, 100, 200, 140));
	InputView* cell = add (row, "cell", URect (30, 5, 60, 35));
	InputView* dot = add (cell, "dot", URect (2, 3, 6, 7));
	ASSERT_TRUE (window->show ());

	EXPECT_TRUE (content->makeRectVisible (URect (1, 2, 3, 4), 7));
	EXPECT_TRUE (row->makeRectVisible (URect (1, 2, 3, 4), 0));
	// The cell's origin (30, 5) is added: left 1 + 30 = 31, top 2 + 5 = 7, right 33, bottom 9.
	EXPECT_TRUE (cell->makeRectVisible (URect (1, 2, 3, 4), 0));
	// A point becomes an empty rect. Adding dot's origin (2, 3) and then the cell's (30, 5) gives
	// 1 + 2 + 30 = 33 and 1 + 3 + 5 = 9. The row's own origin is not added.
	EXPECT_TRUE (dot->makePointVisible (UPoint (1, 1), 0));
	ASSERT_EQ (scroll->asked.size (), 4u);
	// The first call passed 7 and the later ones 0, so the option goes through with each call.
	EXPECT_EQ (scroll->lastOption, 0);
	EXPECT_EQ (scroll->asked[0], Rect (1, 2, 3, 4));
	EXPECT_EQ (scroll->asked[1], Rect (1, 2, 3, 4)) << "the grandparent gets the rect as it is";
	EXPECT_EQ (scroll->asked[2], Rect (31, 7, 33, 9)) << "three levels down: in the row's coordinates";
	EXPECT_EQ (scroll->asked[3], Rect (33, 9, 33, 9)) << "four levels down: still in the row's";

	auto* loose = new UView (URect (0, 0, 10, 10), "loose");
	window->addView (loose);
	// With no scroll container above it, the view has nobody to ask.
	EXPECT_FALSE (loose->makeRectVisible (URect (0, 0, 1, 1), 0));
}

TEST_F (ViewInputTest, SetScrollPositionEditsTheScrollValuesByTheOffsetInSteps)
{
	openWindow ();
	auto* scroll = new FakeScrollView (URect (0, 0, 200, 100));
	window->addView (scroll);
	InputView* content = add (scroll, "content", URect (0, -40, 200, 400));
	InputView* item = add (content, "item", URect (10, 100, 50, 150));
	ASSERT_TRUE (window->show ());

	UIntDefValue* v = new UIntDefValue (0, 1000, 4);
	UIntDefValue* h = new UIntDefValue (0, 1000, 0);
	// Four steps of 10 match the content's offset of -40, so value and position agree at the
	// start.
	v->setIntValue (4);
	scroll->vValue = v;
	scroll->hValue = h;
	scroll->vStep = 10;
	scroll->hStep = 0;
	// item's window offset is (10, 60); bring its top to 20 and leave x.
	EXPECT_TRUE (item->setScrollPosition (UPoint (-1, 20)));
	// The offset now, 4 * 10 = 40, plus the 40 still to go, makes 80, which is 8 steps.
	EXPECT_EQ (v->getInt (), (4 * 10 + (60 - 20)) / 10);
	EXPECT_EQ (h->getInt (), 0);
	// Already there: nothing to set.
	EXPECT_FALSE (item->setScrollPosition (UPoint (10, 60)));
	// x with no usable step moves by pixels.
	EXPECT_TRUE (item->setScrollPosition (UPoint (4, -1)));
	// With a step of 0 the distance counts in pixels: 0 + (10 - 4) = 6.
	EXPECT_EQ (h->getInt (), 6);
	EXPECT_FALSE (scroll->setScrollPosition (UPoint (0, 0))) << "no scroll view above";
	// Cleared before the releases, because the scroll view lives on until TearDown and would
	// otherwise keep pointers to values it does not own.
	scroll->vValue = nullptr;
	scroll->hValue = nullptr;
	v->release ();
	h->release ();
}

//------------------------------------------------------------------------------
// Idle and tooltips
//------------------------------------------------------------------------------
TEST_F (ViewInputTest, RegisteredViewsGetIdleCallsUntilTheyGo)
{
	// These views have no parent, so the test holds their references and releases them itself.
	auto* a = new InputView (URect (0, 0, 10, 10), "a", log);
	auto* b = new InputView (URect (0, 0, 10, 10), "b", log);
	a->registerDesktopView (true);
	b->registerDesktopView (true);
	// The calls come in the order of registering, each with the tick count passed in.
	gDesktop->onIdle (5);
	EXPECT_EQ (log, (MessageLog {"a:idle 5", "b:idle 5"}));
	a->registerDesktopView (false);
	// The destructor always takes the view off the list.
	b->release ();
	log.clear ();
	gDesktop->onIdle (6);
	EXPECT_TRUE (log.empty ());
	a->release ();
}

TEST_F (ViewInputTest, TooltipIsPlainTextOrANamedExtendedTooltip)
{
	UView view (URect (0, 0, 10, 10), "v");
	EXPECT_FALSE (view.hasTooltip ());
	EXPECT_EQ (view.getTooltipId (), nullptr);
	view.setTooltip ("Save");
	EXPECT_TRUE (view.hasTooltip ());
	FString text;
	view.getTooltip (text, UPoint (1, 1));
	EXPECT_STREQ (text.text8 (), "Save");

	// A fresh view without plain text: the id alone must be enough for hasTooltip.
	UView other (URect (0, 0, 10, 10), "o");
	EXPECT_TRUE (other.setTooltipId ("tip.save"));
	EXPECT_TRUE (other.hasTooltip ());
	EXPECT_STREQ (other.getTooltipId (), "tip.save");
}

TEST_F (ViewInputTest, ClaimMouseOverMakesTheViewTheHoverViewAndTellsTheOldOne)
{
	openWindow ();
	InputView* a = add (window, "a", URect (0, 0, 50, 50));
	InputView* b = add (window, "b", URect (50, 0, 100, 50));
	ASSERT_TRUE (window->show ());
	// The claim alone sets the hover view; no mouse event is sent and no position is checked.
	a->claimMouseOver ();
	EXPECT_EQ (window->getHoverView (), a);
	b->claimMouseOver ();
	EXPECT_EQ (window->getHoverView (), b);
	UPoint where;
	// A view outside any window has nothing to relate the mouse position to, so the call answers
	// false.
	EXPECT_FALSE (UView ().getMousePosition (where)) << "no window";
}
