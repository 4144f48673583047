// The viewer base: a press runs one manipulation through the tool or a
// nested viewer, a tool change replaces a selection of another kind, and a
// drop of the viewer's own pack becomes "Edit"/"Move" or "Edit"/"Duplicate".

#include "graphed/gviewer.h"

#include "collect/cmstring.h"
#include "graphed/geditor.h"
#include "graphed/ucrosshaircursor.h"
#include "gui/app/udragpack.h"
#include "gui/dialogs/ukeycode.h"

#include "viewertesting.h"

#include <memory>

namespace viewer_test {

using namespace viewer_testing;

// A manipulator whose tracking answers what the test says.
class FixedManipulator: public GManipulator
{
public:
	// The tracks parameter shadows the member of the same name; the initializer tracks (tracks)
	// sets the member from the parameter.
	FixedManipulator (GViewer* viewer, bool tracks) : GManipulator (viewer, UPoint (), 0), tracks (tracks) {}
	bool track () override { return tracks; }
	// Answers true and leaves a mark, so a test can tell that the end of the press was passed on
	// to the manipulator and not settled by the viewer.
	bool finish () override
	{
		finished = true;
		return true;
	}
	bool tracks;
	// Static, so a test can read it without a pointer to the manipulator, which is created inside
	// the tool's lambda during the press. It keeps its value from one press to the next, so set it
	// to false before each press that is checked.
	static inline bool finished = false;
};

// A list selection that differs from its base only in the kind it reports. Kind 2 makes a drag
// offer the objects inside the selection's rectangle instead of the members of the list.
class RectSelection: public GSelectionList
{
public:
	using GSelectionList::GSelectionList;
	int32 getKind () const override { return 2; }
};

// Counts how often the unit is told that a manipulator started; one press with a manipulator
// should add exactly one, whether or not tracking succeeds.
class RecordingUnit: public GEditUnitController
{
public:
	void manipulatorStarted (GManipulator*) override { started++; }
	int32 started = 0;
};

// Keeps the tracking changes in order, so a test can check that each start (true) is followed by
// its end (false) and not just that both occurred.
class RecordingEditController: public GEditController
{
public:
	void trackingChanged (bool tracking) override { changes.push_back (tracking); }
	std::vector<bool> changes;
};

// Adds a scripted tool to the viewer window of the base fixture. The fixture owns one reference to
// the tool; a test that releases the tool itself must set the pointer to null, or TearDown
// releases it a second time.
class ViewerTest: public ViewerWindowTest
{
protected:
	void TearDown () override
	{
		// The tool's reference is given up before the base fixture takes the window down. Tests
		// that never call giveTool leave the pointer null.
		if (tool)
			tool->release ();
		ViewerWindowTest::TearDown ();
	}
	// Creates a tool around the given maker and sets it on the viewer. The pointer is overwritten
	// without a release, so a second call in one test needs the earlier tool detached, released
	// and set to null first, as the loops below do.
	ScriptedTool* giveTool (std::function<GManipulator* (GViewer*, const UPoint&)> make = {})
	{
		tool = new ScriptedTool (std::move (make));
		viewer->setTool (tool);
		return tool;
	}
	// A pack of the viewer's selection whose start is the viewer point.
	UDragPack* packFrom (GViewer* source, int32 x, int32 y)
	{
		// The pack takes its start from the current mouse event in screen coordinates, so the
		// viewer point is converted and the event set before the pack is constructed. The caller
		// owns the pack and releases it.
		UPoint s (x, y);
		source->localToScreen (s);
		application.setMouseEvent (s.point, 1);
		return new UDragPack (source->getSelection (), source, 0);
	}

	ScriptedTool* tool = nullptr;
};

} // namespace viewer_test

using namespace viewer_test;

// With no tool on the outer viewer, neither it nor the nested one handles a press, and neither
// gets a message, not even that a manipulator finished.
TEST_F (ViewerTest, APressWithoutAnyToolDoesNothing)
{
	auto* inner = new RecordingViewer (URect (10, 10, 100, 100), "inner");
	viewer->addView (inner);
	EXPECT_FALSE (viewer->mouseDown (UPoint (20, 20)));
	EXPECT_FALSE (inner->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (viewer->messages.empty ());
	EXPECT_TRUE (inner->messages.empty ());
}

TEST_F (ViewerTest, APressGoesToTheOutermostNestedViewerInItsOwnCoordinates)
{
	// The tool makes no manipulator, so the outer viewer has to look for a nested viewer under the
	// mouse. Setting the tool may itself leave messages, hence the clear that follows.
	giveTool ([] (GViewer*, const UPoint&) { return nullptr; });
	viewer->messages.clear ();
	auto* middle = new RecordingViewer (URect (50, 50, 250, 150), "middle");
	auto* inner = new RecordingViewer (URect (20, 20, 100, 80), "inner");
	viewer->addView (middle);
	middle->addView (inner);
	// Only the inner viewer makes a manipulator. The middle one is asked first, makes none and
	// passes the press further down.
	inner->createsManipulators = true;

	// Each level subtracts its own origin: (80, 80) less (50, 50) is (30, 30) in the middle
	// viewer, and less (20, 20) is (10, 10) in the inner one.
	EXPECT_TRUE (viewer->mouseDown (UPoint (80, 80)));

	ASSERT_EQ (middle->asked.size (), 1u);
	EXPECT_EQ (middle->asked[0].where, UPoint (30, 30));
	ASSERT_EQ (inner->created.size (), 1u);
	EXPECT_EQ (inner->created[0].where, UPoint (10, 10));
	// The press ends at the viewer that was pressed: the manipulator has none.
	EXPECT_EQ (viewer->messages, std::vector<std::string> {"ManipulatorFinished"});
}

TEST_F (ViewerTest, ManipulatorFinishedArrivesAlsoWhenTrackingFails)
{
	auto* unit = new RecordingUnit;
	auto* controller = new RecordingEditController;
	// The unit reports to the controller and the viewer to the unit, so the whole chain is joined
	// before the first press; it stays joined for both passes, and the totals are checked after
	// the loop.
	unit->setEditController (controller);
	unit->addViewer (viewer);
	for (bool tracks : {false, true})
	{
		SCOPED_TRACE (tracks);
		// Both marks outlive a pass, so they are reset here. Otherwise a count or a true left by
		// one pass would be taken for a result of the next.
		viewer->finishCalls = 0;
		FixedManipulator::finished = false;
		giveTool ([tracks] (GViewer* v, const UPoint&) { return new FixedManipulator (v, tracks); });
		viewer->messages.clear ();
		// The press counts as handled even when tracking fails; failure shows only in that neither
		// the viewer nor the manipulator is asked to finish.
		EXPECT_TRUE (viewer->mouseDown (UPoint (5, 5)));
		EXPECT_EQ (viewer->messages, std::vector<std::string> {"ManipulatorFinished"});
		// The viewer declines, so the tool finishes through the manipulator.
		EXPECT_EQ (viewer->finishCalls, tracks ? 1 : 0);
		EXPECT_EQ (FixedManipulator::finished, tracks);
		// The tool is detached before its reference goes, and the pointer is cleared so that
		// TearDown leaves it alone.
		viewer->setTool (nullptr);
		tool->release ();
		tool = nullptr;
	}
	EXPECT_EQ (unit->started, 2);
	// Two presses give two pairs: tracking is switched off again after the failed press just as
	// after the successful one.
	EXPECT_EQ (controller->changes, (std::vector<bool> {true, false, true, false}));
	unit->removeViewer (viewer);
	unit->release ();
	controller->release ();
}

// The flag given to the null manipulator comes back unchanged as the answer of mouseDown, so a
// tool can consume a press, or decline it, without starting any tracking.
TEST_F (ViewerTest, ANullManipulatorAnswersWhetherThePressWasHandled)
{
	for (bool handled : {false, true})
	{
		giveTool ([handled] (GViewer*, const UPoint&) { return new GNullManipulator (handled); });
		EXPECT_EQ (viewer->mouseDown (UPoint (5, 5)), handled);
		viewer->setTool (nullptr);
		tool->release ();
		tool = nullptr;
	}
}

TEST_F (ViewerTest, ATooNarrowToolReplacesTheSelection)
{
	CmString object ("o");
	struct Case
	{
		const char* what;
		uint32 mask;
		bool withTool;
		bool replaced;
	};
	// The viewer's own selection is of kind 1. Mask 2 does not admit it, so an empty selection
	// takes its place; mask 1 admits it, mask 0 admits any kind, and without a tool there is
	// nothing to compare.
	for (const Case& c : {Case {"mask of another kind", 2, true, true}, Case {"mask 0 takes any kind", 0, true, false},
	                      Case {"mask of the kind", 1, true, false}, Case {"no tool", 0, false, false}})
	{
		SCOPED_TRACE (c.what);
		// Dropping the selection makes the next getSelection supply a fresh one, so each case
		// starts with exactly one object in it.
		viewer->setSelection (nullptr);
		GSelection* before = viewer->getSelection ();
		before->add (&object);
		// Held, so a new selection cannot take its place in memory.
		before->addRef ();
		ScriptedTool* next = nullptr;
		if (c.withTool)
		{
			next = new ScriptedTool;
			// The mask is set before the tool reaches the viewer, because the selection is
			// compared with it when the tool is set.
			next->setSelectionKinds (c.mask);
		}
		viewer->setTool (next);
		GSelection* after = viewer->getSelection ();
		EXPECT_EQ (after != before, c.replaced);
		// A replacement starts empty and does not take over the object; a kept selection still
		// holds its one object.
		EXPECT_EQ (after->getCount (), c.replaced ? 0 : 1);
		viewer->setTool (nullptr);
		if (next)
			next->release ();
		// Pending changes are delivered while the old selection is still held by the reference
		// taken above.
		flushChanges ();
		before->release ();
	}
	// The last case leaves the object in the viewer's selection, and this local object is
	// destroyed before the fixture takes the viewer down. Notification is switched off first.
	viewer->getSelection ()->setNotify (false);
}

TEST_F (ViewerTest, ModifierKeysReachTheToolOnlyInTheActiveWindow)
{
	giveTool ();
	gDesktop->setActiveWindow (window);
	struct Case
	{
		uint8 key;
		uint32 bit;
	};
	// Three keys each set a bit of their own, and key 4 shows that other keys set none. The
	// release must bring the state back to 0, so no case builds on the one before.
	for (Case c : {Case {54, 0x1}, Case {55, 0x4}, Case {56, 0x2}, Case {4, 0}})
	{
		viewer->onKeyDown (UKeyCode (0, c.key, 0));
		EXPECT_EQ (tool->getModifiers (), c.bit);
		viewer->onKeyUp (UKeyCode (0, c.key, 0));
		EXPECT_EQ (tool->getModifiers (), 0u);
	}
	// Key 54 set bit 0x1 above; with no active window the same key leaves the tool's modifiers at
	// 0.
	gDesktop->setActiveWindow (nullptr);
	viewer->onKeyDown (UKeyCode (0, 54, 0));
	EXPECT_EQ (tool->getModifiers (), 0u);
}

TEST_F (ViewerTest, TheModifiersOfADropChooseMoveOrDuplicate)
{
	struct Case
	{
		uint32 modifiers;
		const char* action;
		int64 lightCopy;
		int32 answer;
	};
	// Without a "Drag & Drop" set: copy 0x2, shared copy 0x3, constraint 0x4.
	for (const Case& c : {Case {0x3, "Duplicate", 1, 2}, Case {0x2, "Duplicate", 0, 2}, Case {0x4, "Move", 0, 1},
	                      Case {0x6, "Duplicate", 0, 2}, Case {0x0, "Move", 0, 1}, Case {0x1, "Move", 0, 1}})
	{
		SCOPED_TRACE (c.modifiers);
		// Forgets the message of the previous case, so that entry 0 below belongs to this drop.
		viewer->forgetInterpreted ();
		UDragPack* pack = packFrom (viewer, 40, 40);
		application.setModifiers (c.modifiers);
		EXPECT_EQ (viewer->onDrop (UPoint (60, 70), pack), c.answer);
		ASSERT_EQ (viewer->interpreted.size (), 1u);
		const Interpreted& i = viewer->interpreted[0];
		EXPECT_EQ (i.name, c.action);
		EXPECT_EQ (i.lightCopy, c.lightCopy);
		EXPECT_EQ (i.origin, UPoint (40, 40));
		EXPECT_EQ (i.destination, UPoint (60, 70));
		// The arguments lived only during the message.
		for (const char8* key : {"Origin", "Destination", "Pack Size", "RefObject"})
			EXPECT_EQ (i.action->getObject (key), nullptr) << key;
		pack->release ();
	}
	// Back to no modifiers, so that the last case's state does not outlive the test.
	application.setModifiers (0);
}

TEST_F (ViewerTest, VerticalPlacementKeepsTheDropBelowTheTopEdge)
{
	CmString object ("o");
	viewer->getSelection ()->add (&object);
	viewer->selectionRect = URect (20, 30, 60, 50);
	viewer->setViewerFlags (GViewer::kVerticalPlacement);
	// The drag starts at (30, 45) in a selection whose corner is (20, 30), which gives the grab
	// offset (10, 15).
	UDragPack* pack = packFrom (viewer, 30, 45);
	EXPECT_EQ (viewer->onDrop (UPoint (50, 5), pack), 1);
	ASSERT_EQ (viewer->interpreted.size (), 1u);
	// Grab offset (10, 15): the origin is the selection's corner; the
	// destination would lie above the top.
	EXPECT_EQ (viewer->interpreted[0].origin, UPoint (20, 30));
	// The drop at (50, 5) less the offset is (40, -10); x stays as it is and y is held at 0.
	EXPECT_EQ (viewer->interpreted[0].destination, UPoint (40, 0));
	pack->release ();
	viewer->getSelection ()->setNotify (false);
}

// Both drops answer 0, for different reasons: a pack from another viewer never becomes a message,
// while the viewer's own pack does become one that nobody accepts.
TEST_F (ViewerTest, AnUnansweredOrForeignDropLeavesNothing)
{
	auto* other = new RecordingViewer (URect (0, 0, 50, 50), "other");
	window->addView (other);
	UDragPack* foreign = packFrom (other, 10, 10);
	EXPECT_EQ (viewer->onDrop (UPoint (5, 5), foreign), 0);
	EXPECT_TRUE (viewer->interpreted.empty ());
	foreign->release ();

	viewer->interpretAnswer = 0;
	UDragPack* own = packFrom (viewer, 10, 10);
	EXPECT_EQ (viewer->onDrop (UPoint (5, 5), own), 0);
	// The message was sent although the drop answers 0, so the 0 comes from the scripted answer
	// and not from a rejected pack.
	EXPECT_EQ (viewer->interpreted.size (), 1u);
	own->release ();
}

TEST_F (ViewerTest, ARectangleSelectionOffersWhatLiesInItsRectangle)
{
	auto* source = new RecordingViewer (URect (0, 0, 50, 50), "source");
	window->addView (source);
	CmString member ("member"), first ("first"), second ("second");
	struct Case
	{
		const char* what;
		bool rectangle;
		std::vector<CmObject*> offered;
	};
	for (const Case& c :
	     {Case {"kind 2", true, {&first, &second}}, Case {"kind 1", false, {&member}}})
	{
		SCOPED_TRACE (c.what);
		viewer->offered.clear ();
		// The member is added to both kinds of selection, and the source would report first and
		// second for its rectangle in both cases. Only the kind therefore decides which objects
		// are offered.
		source->setSelection (c.rectangle ? new RectSelection (source) : new GSelectionList (source));
		source->getSelection ()->add (&member);
		source->inRect = {&first, &second};
		source->selectionRect = URect (1, 2, 30, 40);
		UDragPack* pack = packFrom (source, 10, 10);
		// The drag is not accepted in either case; what counts is the list the viewer was offered
		// on the way.
		EXPECT_FALSE (viewer->acceptDrag (UPoint (5, 5), pack));
		EXPECT_EQ (viewer->offered, c.offered);
		if (c.rectangle)
		{
			// The search uses the selection's own rectangle and not the point where the drag
			// started.
			EXPECT_EQ (source->lastCollectRect, URect (1, 2, 30, 40));
		}
		pack->release ();
		flushChanges ();
	}
	// The selected strings are locals and are destroyed before the viewer, so notification is
	// turned off first.
	source->getSelection ()->setNotify (false);
}

TEST_F (ViewerTest, AToolThatOutlivesItsViewerIsDetached)
{
	auto* own = new ScriptedTool;
	auto* loose = new RecordingViewer (URect (0, 0, 10, 10), "loose");
	loose->setTool (own);
	EXPECT_EQ (own->getViewer (), loose);
	EXPECT_TRUE (loose->isFocusable ());
	// This viewer was never added to a parent, so the release ends it while the test still holds
	// the tool. The tool must then forget its viewer instead of keeping a dangling pointer.
	loose->release ();
	EXPECT_EQ (own->getViewer (), nullptr);
	own->release ();
}

TEST_F (ViewerTest, OnlyTheOutermostViewerTakesTheMouseAndShowsTheCrossHair)
{
	giveTool ();
	tool->setUsesCrossHair (true);
	auto* inner = new RecordingViewer (URect (10, 10, 100, 100), "inner");
	viewer->addView (inner);
	// The nested viewer declines the mouse and shows no cross-hair, although the viewer around it
	// has a tool that uses one.
	EXPECT_FALSE (inner->onMouseEnter (UPoint (5, 5)));
	EXPECT_EQ (inner->getCrossHair (), nullptr);

	EXPECT_TRUE (viewer->onMouseEnter (UPoint (20, 20)));
	ASSERT_NE (viewer->getCrossHair (), nullptr);
	EXPECT_EQ (viewer->getCrossHair ()->getPosition (), UPoint (20, 20));
	viewer->onMouseMove (UPoint (30, 40));
	EXPECT_EQ (viewer->getCrossHair ()->getPosition (), UPoint (30, 40));
	// Leaving takes the cross-hair away altogether, so a later enter starts with a new one.
	EXPECT_TRUE (viewer->onMouseLeave (UPoint (400, 400)));
	EXPECT_EQ (viewer->getCrossHair (), nullptr);
}

TEST_F (ViewerTest, ACopySharesTheToolAndKeepsNoSelectionNorCrossHair)
{
	giveTool ();
	// Makes sure the original has a selection before it is cloned; otherwise the comparison below
	// would say nothing about what the copy took over.
	viewer->getSelection ();
	viewer->showCrossHair (UPoint (5, 5), nullptr, false, true, false);
	auto* copy = static_cast<GViewer*> (viewer->clone ());
	EXPECT_EQ (copy->getOwnTool (), tool);
	EXPECT_EQ (copy->getCrossHair (), nullptr);
	EXPECT_NE (copy->getSelection (), viewer->getSelection ());
	// Releasing the copy is part of the test: the shared tool must stay attached to the original
	// when the copy goes.
	copy->release ();
	// The original keeps all three.
	EXPECT_EQ (tool->getViewer (), viewer);
	EXPECT_NE (viewer->getCrossHair (), nullptr);
	viewer->hideCrossHair (true);
}
