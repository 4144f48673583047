// Manipulators run through their real tracking loops on input scripted in
// advance: cancelling, the direction constraint, the actions of the size and
// line gestures, and what copies of manipulators and hooks own.

#include "graphed/gmanipulator.h"

#include "collect/cmstring.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gmanipulationhook.h"

#include "viewertesting.h"

#include <memory>

namespace manipulator_test {

using namespace viewer_testing;
using winposix::testing::ScriptedInput;

class ManipulatorTest: public ViewerWindowTest
{
protected:
	void TearDown () override
	{
		if (tool)
		{
			// The viewer has to let go of the tool before the test gives up its reference, and
			// both must happen before the base class tears the window world down. Tests that call
			// trackFrom alone never make a tool.
			viewer->setTool (nullptr);
			tool->release ();
		}
		ViewerWindowTest::TearDown ();
	}
	// The press at (x, y) runs what the tool makes for it.
	bool pressWith (int32 x, int32 y, std::function<GManipulator* (GViewer*, const UPoint&)> make,
	                const std::vector<ScriptedInput>& gesture)
	{
		if (!tool)
		{
			tool = new ScriptedTool;
			viewer->setTool (tool);
		}
		// An earlier maker is taken out while pressAt sets up the button state, and the new one
		// goes in just before mouseDown, so that only that call can make a manipulator with it.
		tool->make = {};
		pressAt (x, y);
		tool->make = std::move (make);
		// The tracking loop runs inside mouseDown and returns only when the gesture is over, so
		// its input has to be waiting beforehand.
		winposix::testing::scriptInput (gesture);
		return viewer->mouseDown (UPoint (x, y));
	}
	// Runs a manipulator's loop directly from a press at its start point.
	bool trackFrom (GManipulator& m, const std::vector<ScriptedInput>& gesture)
	{
		// The press lands on the manipulator's own start point, so the first scripted move is
		// measured from there. As in pressWith, the script must be in place before the loop
		// starts.
		pressAt (m.getStartPoint ().point.x, m.getStartPoint ().point.y);
		winposix::testing::scriptInput (gesture);
		return m.track ();
	}

	ScriptedTool* tool = nullptr;
};

// Counts the drawers deleted.
struct CountedDrawer: GFeedbackDrawer
{
	// Only a reference to the counter is kept, so the counter must outlive the drawer: tests
	// declare it before whatever owns the drawer.
	CountedDrawer (int32& deleted, const Rect& covers) : deleted (deleted), covers (covers) {}
	~CountedDrawer () override { deleted++; }
	bool draw (GViewer*, const UPoint&, UDrawPort&, URect& drawn) override
	{
		// Paints nothing and only claims an area, which lets a test predict exactly what has to be
		// erased later.
		drawn.rect = covers;
		return true;
	}
	int32& deleted;
	Rect covers;
};

// Records the rectangles the window is asked to redraw.
class EraseRecordingWindow: public UWindow
{
public:
	using UWindow::UWindow;
	bool invalidRect (const URect& rect) override
	{
		// Recorded first, then passed on, so the window still redraws as usual.
		invalidated.push_back (rect);
		return UWindow::invalidRect (rect);
	}
	std::vector<URect> invalidated;
};

TEST_F (ManipulatorTest, EscapeDuringASelectDragCancelsAndKeepsTheSelection)
{
	CmString kept ("kept"), found ("found");
	viewer->getSelection ()->add (&kept);
	// This is what the viewer would answer if the finish step collected objects; it must not turn
	// up in the selection after a cancel.
	viewer->inRect = {&found};
	std::vector<int32> states;
	bool answered = pressWith (
	    20, 20,
	    [&states] (GViewer* v, const UPoint& where) {
		    auto* m = new GSelectManipulator (v, where, 0);
		    m->addHook (new StateHook (states));
		    return m;
	    },
	    {to (40, 40), to (60, 50), ScriptedInput::press (VK_ESCAPE), to (80, 60), to (90, 70), ScriptedInput::up ()});
	EXPECT_TRUE (answered);
	// The finish step was skipped: nothing was collected or selected.
	EXPECT_EQ (viewer->collectCalls, 0);
	EXPECT_EQ (viewer->getSelection ()->getCount (), 1);
	EXPECT_TRUE (viewer->getSelection ()->contains (&kept));
	ASSERT_GE (states.size (), 3u);
	// The hook sees state 1 first and state 3 last even though the drag was cancelled, so a hook
	// can rely on the closing step to clean up after itself.
	EXPECT_EQ (states.front (), 1);
	EXPECT_EQ (states.back (), 3);
	EXPECT_EQ (viewer->messages.back (), "ManipulatorFinished");
	// The strings are locals and die with this test, while the selection lives on in the viewer
	// until tear down. It is kept from announcing anything from here on.
	viewer->getSelection ()->setNotify (false);
}

TEST_F (ManipulatorTest, ASelectDragAddsWhatTheRubberBandFinds)
{
	CmString kept ("kept"), found ("found");
	viewer->getSelection ()->add (&kept);
	viewer->inRect = {&found};
	EXPECT_TRUE (pressWith (
	    20, 20, [] (GViewer* v, const UPoint& where) { return new GSelectManipulator (v, where, 0); },
	    {to (40, 40), to (60, 50), ScriptedInput::up ()}));
	// The rectangle runs from the press to the last move before the button went up; the position
	// (40, 40) in between leaves no trace.
	EXPECT_EQ (viewer->lastCollectRect, URect (20, 20, 60, 50));
	EXPECT_EQ (viewer->getSelection ()->getCount (), 2);
	EXPECT_EQ (viewer->selectionChanges, 1);
	viewer->getSelection ()->setNotify (false);
}

TEST_F (ManipulatorTest, CtrlFromTheStartConstrainsEachPositionToItsFartherAxis)
{
	// Held before the loop begins, so no single axis is locked and each position is judged afresh,
	// unlike a Ctrl pressed during the drag.
	winposix::testing::pressKey (VK_CONTROL);
	GDirectManipulator m (viewer, UPoint (50, 50), 0x10, nullptr);
	EXPECT_TRUE (trackFrom (m, {to (80, 60), to (60, 90), to (20, 45), ScriptedInput::up ()}));
	winposix::testing::releaseKey (VK_CONTROL);
	EXPECT_FALSE (m.isCancelled ());
	// Measured from (50, 50): (80, 60) is 30 across and 10 down, so y goes back to 50; (60, 90) is
	// 10 and 40, so x does; (20, 45) is 30 and 5, so y does again. The last point comes twice,
	// once for the move and once for the end.
	std::vector<UPoint> expected {UPoint (50, 50), UPoint (80, 50), UPoint (50, 90), UPoint (20, 50), UPoint (20, 50)};
	EXPECT_EQ (viewer->direct, expected);
}

TEST_F (ManipulatorTest, CtrlPressedDuringTheDragLocksTheAxisOfThatMoment)
{
	GDirectManipulator m (viewer, UPoint (50, 50), 0x10, nullptr);
	// With Ctrl down, (60, 52) is 10 across and 2 down, which locks the horizontal. That is why
	// (70, 100) becomes (70, 50), although 20 against 50 would choose the vertical if decided
	// anew. The second press meets (75, 110), 25 against 60, and locks the vertical. Positions are
	// repeated after each key change so that the change shows at an unmoved point.
	EXPECT_TRUE (trackFrom (
	    m, {to (60, 52), ScriptedInput::press (VK_CONTROL), to (60, 52), to (90, 60), to (70, 100),
	        ScriptedInput::release (VK_CONTROL), to (70, 100), to (75, 110), ScriptedInput::press (VK_CONTROL),
	        to (75, 110), to (76, 140), ScriptedInput::up ()}));
	winposix::testing::releaseKey (VK_CONTROL);
	// Free, then horizontal (locked while Ctrl stays), free, then decided anew.
	std::vector<UPoint> expected {UPoint (50, 50), UPoint (60, 52), UPoint (60, 50), UPoint (90, 50), UPoint (70, 50),
	                              UPoint (70, 100), UPoint (75, 110), UPoint (50, 110), UPoint (50, 140),
	                              UPoint (50, 140)};
	EXPECT_EQ (viewer->direct, expected);
}

TEST_F (ManipulatorTest, EscapeCancelsADirectGestureThatStillAnswersTrue)
{
	std::vector<int32> states;
	GDirectManipulator m (viewer, UPoint (10, 10), 0x20, nullptr);
	m.addHook (new StateHook (states));
	// There is no button up in this script: Escape alone has to end the loop.
	EXPECT_TRUE (trackFrom (m, {to (20, 20), ScriptedInput::press (VK_ESCAPE), to (30, 30), to (40, 40)}));
	winposix::testing::releaseKey (VK_ESCAPE);
	// The loop's answer is true for a finished and for a cancelled gesture alike, so a caller can
	// tell them apart only by isCancelled.
	EXPECT_TRUE (m.isCancelled ());
	EXPECT_EQ (states.back (), 3);
	ASSERT_FALSE (viewer->steps.empty ());
	EXPECT_EQ (viewer->steps.back ().first, 3);
}

TEST_F (ManipulatorTest, GesturesThatEndWhereTheyBeganSendNothing)
{
	GLineManipulator line (viewer, UPoint (30, 30));
	// The pointer does leave the start and comes back, so it is the end position that counts and
	// not whether anything moved. finish still answers true with nothing to send.
	EXPECT_TRUE (trackFrom (line, {to (80, 40), to (30, 30), ScriptedInput::up ()}));
	EXPECT_TRUE (line.finish ());

	GSizeManipulator size (viewer, UPoint (60, 50), GSizeManipulator::kRight, URect (20, 40, 60, 60),
	                       URect (0, 0, 300, 200), nullptr);
	EXPECT_TRUE (trackFrom (size, {to (90, 50), to (60, 50), ScriptedInput::up ()}));
	EXPECT_TRUE (size.finish ());
	EXPECT_TRUE (viewer->interpreted.empty ());
}

TEST_F (ManipulatorTest, ALineFromRightToLeftStartsAtItsLeftPoint)
{
	GLineManipulator line (viewer, UPoint (100, 30));
	EXPECT_TRUE (trackFrom (line, {to (70, 60), to (40, 80), ScriptedInput::up ()}));
	EXPECT_TRUE (line.finish ());
	ASSERT_EQ (viewer->interpreted.size (), 1u);
	const Interpreted& i = viewer->interpreted[0];
	EXPECT_EQ (i.name, "LineManipulation");
	// The record notes what the action held while it was being interpreted. Afterwards the same
	// action no longer has the points, which are taken out again after delivery, so whoever keeps
	// the action must not look for them there.
	EXPECT_TRUE (i.present.at ("Start"));
	EXPECT_EQ (line.getLeftPoint (), UPoint (40, 80));
	EXPECT_EQ (i.action->getObject ("Start"), nullptr);
	EXPECT_EQ (i.action->getObject ("End"), nullptr);
}

TEST_F (ManipulatorTest, TheSizeActionCarriesMaxSizeAndFurtherObjectsOnlyWhenThereAreSome)
{
	CmString lead ("lead"), more ("more");
	struct Case
	{
		const char* what;
		URect limit;
		bool withObject;
	};
	for (const Case& c : {Case {"limit and objects", URect (0, 0, 300, 200), true},
	                      Case {"empty limit, no objects", URect (), false}})
	{
		SCOPED_TRACE (c.what);
		GSizeManipulator size (viewer, UPoint (60, 50), GSizeManipulator::kRight, URect (20, 40, 60, 60), c.limit,
		                       &lead);
		if (c.withObject)
			size.addObject (&more);
		// An empty limit clamps x to 0: the result still differs.
		EXPECT_TRUE (trackFrom (size, {to (90, 50), ScriptedInput::up ()}));
		URect result;
		size.getResultRect (result);
		EXPECT_EQ (result, URect (20, 40, 90, 60));
		EXPECT_TRUE (size.finish ());
		// Both cases use the same viewer and its list grows: one action after the first case, two
		// after the second. The newest is therefore taken from the back.
		ASSERT_EQ (viewer->interpreted.size (), c.withObject ? 1u : 2u);
		const Interpreted& i = viewer->interpreted.back ();
		EXPECT_EQ (i.name, "Size");
		EXPECT_TRUE (i.present.at ("NewSize"));
		EXPECT_TRUE (i.present.at ("OldSize"));
		EXPECT_TRUE (i.present.at ("Object"));
		EXPECT_EQ (i.present.at ("MaxSize"), c.withObject);
		EXPECT_EQ (i.present.at ("Additional Objects"), c.withObject);
		if (c.withObject)
		{
			EXPECT_EQ (i.newSize, URect (20, 40, 90, 60));
			EXPECT_EQ (i.maxSize, URect (0, 0, 300, 200));
		}
		// Delivered: the manipulator's array is no longer in the action.
		EXPECT_EQ (i.action->getObject ("Additional Objects"), nullptr);
		// Unlike the array of further objects, the new size stays in the action after delivery.
		EXPECT_NE (i.action->getObject ("NewSize"), nullptr);
	}
}

TEST_F (ManipulatorTest, DisableSnappingHeldStopsTheSizeGestureSnapping)
{
	auto* set = new GEditModifiers ("Size Objects");
	set->setModifiers ("Disable Snapping", 0x1);
	GEditModifierPool::instance ()->addModifiers (set);
	GSizeManipulator size (viewer, UPoint (60, 50), GSizeManipulator::kRight, URect (20, 40, 60, 60),
	                       URect (0, 0, 300, 200), nullptr);
	application.setModifiers (0);
	EXPECT_TRUE (size.isSnapping ());
	application.setModifiers (0x1);
	EXPECT_FALSE (size.isSnapping ());
	// 0x5 is 0x1 together with 0x4: a further modifier held down breaks the match, so the setting
	// asks for exactly its own modifiers and snapping goes on.
	application.setModifiers (0x5);
	EXPECT_TRUE (size.isSnapping ());
	application.setModifiers (0);
	// The set stays in the shared pool after this test, so its modifier is put back to 0 for the
	// tests that follow.
	set->setModifiers ("Disable Snapping", 0);
}

TEST_F (ManipulatorTest, ACrossHairShownBeforeTheGestureOutlivesIt)
{
	for (bool shownBefore : {true, false})
	{
		SCOPED_TRACE (shownBefore);
		// Removes what the round before left on the viewer, since both rounds share it.
		viewer->hideCrossHair (true);
		if (shownBefore)
			viewer->showCrossHair (UPoint (5, 5), nullptr, false, true, false);
		GDirectManipulator m (viewer, UPoint (50, 50), 0, nullptr);
		m.addHook (new GCrossHairCursorManipHook (true, true));
		EXPECT_TRUE (trackFrom (m, {to (60, 60), ScriptedInput::up ()}));
		EXPECT_TRUE (viewer->crossHairDuringGesture);
		// The hook takes away only a cross hair it put up itself. One that was there already is
		// still there after the gesture.
		EXPECT_EQ (viewer->getCrossHair () != nullptr, shownBefore);
	}
}

TEST_F (ManipulatorTest, TheEraseCoversWhatBothDrawersDrew)
{
	auto* erasing = new EraseRecordingWindow (URect (100, 100, 500, 400), 0, "erasing");
	auto* drawn = new RecordingViewer (URect (0, 0, 300, 200), "drawn");
	erasing->addView (drawn);
	ASSERT_TRUE (erasing->show ());
	int32 deleted = 0;
	{
		GManipulator m (drawn, UPoint (0, 0), 0);
		auto* hook = new GDrawFeedbackManipHook (new CountedDrawer (deleted, Rect (10, 10, 20, 20)), true);
		hook->addEntry (new CountedDrawer (deleted, Rect (40, 40, 50, 50)), true);
		m.addHook (hook);
		m.step (UPoint (1, 1), 1, false);
		// The smallest rectangle around (10, 10, 20, 20) and (40, 40, 50, 50), so the gap between
		// the two is erased as well.
		EXPECT_EQ (hook->getDrawnRect (), URect (10, 10, 50, 50));
		// Forgets the redraws asked for so far, so that the first one recorded below belongs to
		// the closing step, state 3.
		erasing->invalidated.clear ();
		m.step (UPoint (2, 2), 3, false);
		ASSERT_FALSE (erasing->invalidated.empty ());
		EXPECT_EQ (erasing->invalidated.front (), URect (10, 10, 50, 50));
		EXPECT_TRUE (hook->getDrawnRect ().rect.isEmpty ());
		// An empty hook draws and erases nothing.
		GDrawFeedbackManipHook empty (nullptr, false);
		empty.update (&m, UPoint (3, 3));
		EXPECT_TRUE (empty.getDrawnRect ().rect.isEmpty ());
	}
	// Leaving the block destroyed the manipulator, with it the hook, and with the hook both
	// drawers it owned. The window is closed only after that, so the manipulator never outlives
	// its viewer.
	EXPECT_EQ (deleted, 2);
	erasing->closeWindow ();
}

TEST_F (ManipulatorTest, CopiesHoldHooksAndDrawersOfTheirOwn)
{
	std::vector<int32> states;
	int32 hooksDestroyed = 0;
	int32 drawersDeleted = 0;
	{
		auto* original = new GManipulator (viewer, UPoint (1, 1), 0);
		original->addHook (new StateHook (states, &hooksDestroyed));
		original->addHook (new GDrawFeedbackManipHook (new CountedDrawer (drawersDeleted, Rect (0, 0, 5, 5)), true));
		auto* copy = static_cast<GManipulator*> (original->clone ());
		ASSERT_EQ (copy->countHooks (), 2);
		EXPECT_NE (copy->getHook (0), original->getHook (0));
		EXPECT_NE (copy->getHook (1), original->getHook (1));
		EXPECT_TRUE (copy->hasHook (0));
		EXPECT_TRUE (copy->hasHook (7));
		EXPECT_FALSE (copy->hasHook (3));
		copy->release ();
		// The original's hooks still work after the copy went.
		original->step (UPoint (2, 2), 2, false);
		// Exactly one entry: the copy had a hook writing to the same list, but it was released
		// before this step.
		EXPECT_EQ (states, std::vector<int32> {2});
		original->release ();
	}
	EXPECT_EQ (hooksDestroyed, 2);
	// Two hooks went but only one drawer. The copied hook uses the original's drawer without
	// owning it, so the copy's release deletes nothing and the original must live as long as a
	// copy still draws.
	EXPECT_EQ (drawersDeleted, 1);

	GDrawFeedbackEntry owner (new CountedDrawer (drawersDeleted, Rect ()), true);
	{
		// The clone is counted by references, so the deleter calls release instead of delete.
		std::unique_ptr<GDrawFeedbackEntry, void (*) (GDrawFeedbackEntry*)> copy (
		    static_cast<GDrawFeedbackEntry*> (owner.clone ()), [] (GDrawFeedbackEntry* e) { e->release (); });
		EXPECT_FALSE (copy->ownsTheDrawer ());
		EXPECT_EQ (copy->getDrawer (), owner.getDrawer ());
	}
	// Still 1: the copied entry went without touching the drawer. The owner deletes it at the end
	// of the test, when the counter, declared earlier, is still alive.
	EXPECT_EQ (drawersDeleted, 1);
}

} // namespace manipulator_test
