// UI events declared on views: the per-view executor table, hover tracking
// through window mouse moves, the table search for presses and releases, the
// modal filter and the end of a view.

#include "windowtesting.h"

#include "gui/app/uievents.h"
#include "gui/app/uview.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ugeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Logs "<name>:run", "<name>:finish now" and "<name>:finish soft".
class LogExecutor: public UIEventHandler
{
public:
	LogExecutor (const char* name, MessageLog& log) : name (name), log (log) {}
	void execute () override { log.push_back (name + ":run"); }
	void finish (bool immediately) override { log.push_back (name + (immediately ? ":finish now" : ":finish soft")); }
	std::string name;
	MessageLog& log;
};

class UIEventsTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// Each test gets a collection of its own, with the used flag clear.
		saved = UIEventCollection::instance;
		UIEventCollection::instance = &events;
	}
	void TearDown () override
	{
		for (TestWindow* window : windows)
		{
			window->closeWindow ();
			window->release ();
		}
		windows.clear ();
		pump ();
		events.removeAll ();
		UIEventCollection::instance = saved;
		WindowWorldTest::TearDown ();
	}
	TestWindow* openWindow (const char* name, int32 type = UWindow::kDocument)
	{
		TestWindow* window = makeWindow (name, type);
		window->addRef ();
		windows.push_back (window);
		return window;
	}
	UView* add (UView* parent, const char* name, const URect& frame)
	{
		auto* view = new UView (frame, name);
		parent->addView (view);
		return view;
	}
	LogExecutor* declare (UView* view, int32 kind, const char* name)
	{
		auto* executor = new LogExecutor (name, log);
		events.setExecutor (view, kind, executor);
		return executor;
	}
	void press () { gController->setMouseEvent (Point (0, 0), 1); }

	UIEventCollection events;
	UIEventCollection* saved = nullptr;
	std::vector<TestWindow*> windows;
};

} // namespace

TEST_F (UIEventsTest, TableRunsTheKindsExecutorAndFinishesAnotherRunningOne)
{
	TestWindow* window = openWindow ("w");
	UView* view = add (window, "v", URect (0, 0, 50, 50));
	LogExecutor* over = declare (view, kUIEventMouseOver, "over");
	declare (view, kUIEventMouseUp, "up");
	ASSERT_TRUE (events.hasHandler (view));
	EXPECT_EQ (events.getExecutor (view, kUIEventMouseOver), over);
	EXPECT_EQ (events.getExecutor (view, kUIEventMouseDown), nullptr);
	EXPECT_FALSE (events.handleEvent (window, kUIEventMouseOver));

	struct Step
	{
		int32 kind;
		MessageLog expected;
	};
	const Step steps[] = {
	    {kUIEventMouseOver, {"over:run"}},
	    // The same executor again is not finished first.
	    {kUIEventMouseOver, {"over:run"}},
	    // Nothing declared: the running one is asked to end by its own rules.
	    {kUIEventMouseDown, {"over:finish soft"}},
	    {kUIEventNone, {"over:finish soft"}},
	    // Another executor takes over: the running one stops at once.
	    {kUIEventMouseUp, {"over:finish now", "up:run"}},
	};
	for (const Step& step : steps)
	{
		log.clear ();
		EXPECT_TRUE (events.handleEvent (view, step.kind));
		EXPECT_EQ (log, step.expected) << "kind " << step.kind;
	}

	// An executor that reports done is no longer running.
	events.getExecutor (view, kUIEventMouseUp)->done ();
	log.clear ();
	events.handleEvent (view, kUIEventMouseDown);
	EXPECT_TRUE (log.empty ());
}

TEST_F (UIEventsTest, ReplacingTheRunningExecutorLeavesNoStalePointer)
{
	TestWindow* window = openWindow ("w");
	UView* view = add (window, "v", URect (0, 0, 50, 50));
	LogExecutor* first = declare (view, kUIEventMouseDown, "first");
	first->addRef ();  // to see its owner after the table lets it go
	events.handleEvent (view, kUIEventMouseDown);
	declare (view, kUIEventMouseDown, "second");
	EXPECT_EQ (first->getOwner (), nullptr);
	EXPECT_EQ (first->release (), 0u);

	// The old one is neither finished nor run: it is gone.
	log.clear ();
	events.handleEvent (view, kUIEventMouseUp);
	events.handleEvent (view, kUIEventMouseDown);
	EXPECT_EQ (log, (MessageLog {"second:run"}));
}

TEST_F (UIEventsTest, WindowsPassMouseEventsOnlyOnceAnExecutorWasStored)
{
	TestWindow* window = openWindow ("w");
	UView* plain = add (window, "plain", URect (0, 0, 50, 50));
	ASSERT_TRUE (window->show ());
	press ();

	window->mouseMoved (UPoint (10, 10));
	EXPECT_EQ (events.getHoveredView (), nullptr);

	// A table anywhere opens the gate, also for windows without tables.
	TestWindow* other = openWindow ("other");
	declare (add (other, "elsewhere", URect (0, 0, 10, 10)), kUIEventMouseOver, "x");
	ASSERT_TRUE (events.isUsed ());
	window->mouseMoved (UPoint (10, 10));
	EXPECT_EQ (events.getHoveredView (), plain);

	// The collection never consumes a press: the window goes on as before.
	declare (plain, kUIEventMouseDown, "down");
	log.clear ();
	window->mouseDown (UPoint (10, 10));
	window->mouseUp (UPoint (10, 10));
	EXPECT_EQ (log, (MessageLog {"down:run", "down:finish soft"}));
}

TEST_F (UIEventsTest, HoverFiresOverAndOutOnlyForTheExactShownView)
{
	TestWindow* window = openWindow ("w");
	UView* a = add (window, "a", URect (0, 0, 100, 100));
	UView* inner = add (a, "inner", URect (10, 10, 40, 40));
	UView* b = add (window, "b", URect (100, 0, 200, 100));
	UView* hidden = add (window, "hidden", URect (150, 50, 200, 100));
	declare (a, kUIEventMouseOver, "a-over");
	declare (a, kUIEventMouseOut, "a-out");
	declare (hidden, kUIEventMouseOver, "hidden-over");
	hidden->hide ();
	ASSERT_TRUE (window->show ());

	struct Move
	{
		UPoint point;
		MessageLog expected;
		UView* hovered;
	};
	const Move moves[] = {
	    {UPoint (50, 50), {"a-over:run"}, a},
	    // Moving within the same view fires nothing more.
	    {UPoint (60, 60), {}, a},
	    // Onto a subview without a table: the parent's own area is left.
	    {UPoint (20, 20), {"a-over:finish now", "a-out:run"}, inner},
	    {UPoint (50, 50), {"a-out:finish now", "a-over:run"}, a},
	    // Onto a view without a table; a hidden view is never the one under
	    // the mouse, so its table stays silent.
	    {UPoint (120, 20), {"a-over:finish now", "a-out:run"}, b},
	    {UPoint (160, 60), {}, b},
	    {UPoint (50, 50), {"a-out:finish now", "a-over:run"}, a},
	};
	for (const Move& move : moves)
	{
		log.clear ();
		window->mouseMoved (move.point);
		EXPECT_EQ (log, move.expected) << move.point.point.x << "," << move.point.point.y;
		EXPECT_EQ (events.getHoveredView (), move.hovered) << move.point.point.x << "," << move.point.point.y;
	}
}

TEST_F (UIEventsTest, PressesGoToTheNearestTableFirstSiblingFirst)
{
	TestWindow* window = openWindow ("w");
	UView* outer = add (window, "outer", URect (0, 0, 100, 100));
	add (outer, "plain", URect (10, 10, 50, 50));
	UView* deep = add (outer, "deep", URect (50, 50, 100, 100));
	UView* first = add (window, "first", URect (100, 0, 200, 100));
	UView* second = add (window, "second", URect (100, 0, 200, 100));
	declare (outer, kUIEventMouseDown, "outer-down");
	declare (outer, kUIEventMouseUp, "outer-up");
	declare (deep, kUIEventMouseDown, "deep-down");
	declare (first, kUIEventMouseDown, "first-down");
	declare (second, kUIEventMouseDown, "second-down");
	declare (window, kUIEventMouseDown, "window-down");
	ASSERT_TRUE (window->show ());
	press ();

	struct Case
	{
		UPoint point;
		MessageLog expected;
	};
	// Each table keeps its own running executor.
	const Case cases[] = {
	    // A subview without a table lets its parent's table answer.
	    {UPoint (20, 20), {"outer-down:run"}},
	    {UPoint (60, 60), {"deep-down:run"}},
	    // Overlapping siblings: the earlier one in the list, although the
	    // later one is in front.
	    {UPoint (150, 50), {"first-down:run"}},
	    // The window's own table never answers.
	    {UPoint (500, 500), {}},
	};
	for (const Case& c : cases)
	{
		log.clear ();
		window->mouseDown (c.point);
		EXPECT_EQ (log, c.expected) << c.point.point.x << "," << c.point.point.y;
	}
	log.clear ();
	window->mouseUp (UPoint (20, 20));
	EXPECT_EQ (log, (MessageLog {"outer-down:finish now", "outer-up:run"}));
}

TEST_F (UIEventsTest, AnOpenModalDialogBlocksTheEventsOfOtherWindows)
{
	TestWindow* document = openWindow ("doc");
	UView* view = add (document, "v", URect (0, 0, 100, 100));
	declare (view, kUIEventMouseOver, "over");
	declare (view, kUIEventMouseDown, "down");
	ASSERT_TRUE (document->show ());
	TestWindow* dialog = openWindow ("dialog", UWindow::kModal);
	UView* inDialog = add (dialog, "d", URect (0, 0, 100, 100));
	declare (inDialog, kUIEventMouseDown, "dialog-down");
	ASSERT_TRUE (dialog->show ());
	ASSERT_EQ (gDesktop->findWindowByType (UWindow::kModal), dialog);
	press ();

	log.clear ();
	events.onMouseMove (document, UPoint (10, 10));
	events.onMouseDown (document, UPoint (10, 10));
	EXPECT_TRUE (log.empty ());
	EXPECT_EQ (events.getHoveredView (), nullptr);
	events.onMouseDown (dialog, UPoint (10, 10));
	EXPECT_EQ (log, (MessageLog {"dialog-down:run"}));

	dialog->closeWindow ();
	pump ();
	log.clear ();
	events.onMouseMove (document, UPoint (10, 10));
	EXPECT_EQ (log, (MessageLog {"over:run"}));
}

TEST_F (UIEventsTest, DestroyingAViewDropsItsTableAndTheHover)
{
	TestWindow* window = openWindow ("w");
	UView* view = add (window, "v", URect (0, 0, 100, 100));
	LogExecutor* over = declare (view, kUIEventMouseOver, "over");
	over->addRef ();
	ASSERT_TRUE (window->show ());
	window->mouseMoved (UPoint (10, 10));
	ASSERT_EQ (events.getHoveredTable (), over->getOwner ());

	ASSERT_TRUE (window->removeView (view));
	view->release ();
	EXPECT_EQ (events.getHoveredView (), nullptr);
	EXPECT_EQ (events.getHoveredTable (), nullptr);
	EXPECT_EQ (over->getOwner (), nullptr);
	EXPECT_EQ (over->release (), 0u);
}

TEST_F (UIEventsTest, AnAnimationPlaysOnTheBitmapUntilItReportsItsEnd)
{
	TestWindow* window = openWindow ("w");
	UView* view = add (window, "v", URect (0, 0, 50, 50));
	auto* bitmap = new UAnimatedBitmap;
	auto* animation = new UAnimation (view);
	animation->addRef ();  // to see the executor let go of it
	auto* executor = new UAnimationExecutor (animation, bitmap);
	events.setExecutor (view, kUIEventMouseDown, executor);
	UIEventHandler* script = new UIScriptExecutor (nullptr, view);
	events.setExecutor (view, kUIEventMouseUp, script);

	events.handleEvent (view, kUIEventMouseDown);
	EXPECT_EQ (bitmap->getDrawOverride (), animation);
	EXPECT_EQ (executor->getOwner ()->getCurrent (), executor);
	EXPECT_TRUE (UAnimationList::contains (animation)) << "it runs";

	// The animation's end (a plain animation ends at its first step): the
	// bitmap draws its own image again and the table has nothing running.
	UAnimationList::instance ().onTimer (nullptr);
	EXPECT_FALSE (UAnimationList::contains (animation));
	EXPECT_EQ (bitmap->getDrawOverride (), nullptr);
	EXPECT_EQ (executor->getOwner ()->getCurrent (), nullptr);

	// Another executor of the table taking over stops a running one at once.
	animation->stop ();
	events.handleEvent (view, kUIEventMouseDown);
	EXPECT_TRUE (UAnimationList::contains (animation));
	events.handleEvent (view, kUIEventMouseUp);
	EXPECT_FALSE (UAnimationList::contains (animation));
	EXPECT_TRUE (animation->isStopped ());

	// A script executor stays current; without a script it runs nothing.
	events.handleEvent (view, kUIEventMouseUp);
	EXPECT_EQ (script->getOwner ()->getCurrent (), script);

	events.removeView (view);
	bitmap->release ();  // it still holds the stopped animation
	EXPECT_EQ (animation->release (), 0u);
}
