// The edit controller with two units and recording viewers: the tool list
// and the tool commands, the message fold over units and viewers, close
// requests, right clicks, copies and size limits; the unit's viewers, tools,
// cross hairs and direction names. The fixture's application controller runs
// the process's exit procedures at its end: this file runs after the
// browser's test of them.

#include "graphed/geditor.h"

#include "base/fattributes.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/umenu.h"

#include "actiontesting.h"
#include "viewertesting.h"

namespace geditor_test {

using namespace viewer_testing;

// A unit that answers the close request as set and notes what it is told.
class RecordingUnit: public GEditUnitController
{
public:
	// With a null log the unit stays silent. The log is borrowed, not owned, so it has to outlive
	// the unit.
	explicit RecordingUnit (std::vector<std::string>* log = nullptr, const char* name = "") : log (log), name (name) {}
	// The question is noted before the answer is given, so a unit that refuses still shows up in
	// the log.
	bool canClose () override
	{
		note ("canClose");
		return closes;
	}
	void activated (bool state) override
	{
		note (state ? "activated" : "deactivated");
		GEditUnitController::activated (state);
	}
	// The note is made before the base class passes the message on, so the log gives the order in
	// which units were reached whatever their answers.
	int32 handleMessage (FMessage* message) override
	{
		note (message->getMessageID ());
		return GEditUnitController::handleMessage (message);
	}
	// Height comes before width in the parameters; the two differ (222 and 333) so that swapping
	// them would show. When the unit has no minimum, both values stay untouched and false leaves
	// the choice to the caller.
	bool getMinimumSize (int32& height, int32& width) override
	{
		if (!minimum)
			return false;
		height = 222;
		width = 333;
		return true;
	}
	void note (const std::string& what)
	{
		if (log)
			log->push_back (name + ":" + what);
	}
	std::vector<std::string>* log;
	std::string name;
	bool closes = true;
	bool minimum = false;
};

// A line tool that the tool menu must leave out.
class HiddenTool: public GLineTool
{
public:
	HiddenTool () { toolFlags |= kHidden; }
	// The flag is not set again here: a copy has whatever tool flags GLineTool's copy constructor
	// carries over.
	HiddenTool (const HiddenTool& other) : GLineTool (other) {}
	// Without this override a copy made through clone would not be a HiddenTool.
	CmObject* clone () override { return new HiddenTool (*this); }
};

// Notes the tool popups it would open.
class PopupController: public GEditController
{
public:
	std::vector<bool> popups;

protected:
	// Only records the argument and opens nothing, so that a test can count the requests and see
	// how each was made.
	void openToolPopup (bool pressHeld) override { popups.push_back (pressHeld); }
};

class EditControllerTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		editor = new PopupController;
	}
	void TearDown () override
	{
		// Gives back the references that addViewer kept. A test may already have released the unit
		// or its editor, which is why the viewers are held here and not reached through them.
		for (RecordingViewer* v : viewers)
			v->release ();
		editor->release ();
		ViewerWindowTest::TearDown ();
	}
	// The tools go in before the unit joins the editor, so the editor meets a unit with its tools
	// complete. The new unit's reference passes to the editor: tests don't release it, and one
	// that uses a unit after removing it must add a reference first.
	RecordingUnit* addUnit (std::initializer_list<GTool*> tools, const char* name = "")
	{
		auto* unit = new RecordingUnit (&log, name);
		for (GTool* tool : tools)
			unit->addTool (tool);
		editor->addUnit (unit);
		return unit;
	}
	RecordingViewer* addViewer (GEditUnitController* unit, bool takesTools)
	{
		auto* v = new RecordingViewer (URect (0, 0, 50, 50), "unit viewer");
		// Set before the viewer is added, because the unit decides on adding whether the viewer
		// gets a copy of the current tool.
		v->setTakesTools (takesTools);
		unit->addViewer (v);
		viewers.push_back (v);
		return v;
	}
	// Sends a "Tool" action to the editor, either to be carried out ("Interpret") or merely as a
	// question ("CanInterpret"), and returns the editor's answer: 1 when it is taken, 0 when
	// nobody wants it.
	int32 toolCommand (const char* name, bool interpret = true)
	{
		auto* action = new GAction ("Tool", name);
		FMessage message (interpret ? "Interpret" : "CanInterpret");
		message.setObject ("Action", action, false);
		int32 answer = editor->handleMessage (&message);
		action->release ();
		return answer;
	}
	int32 send (const char* id)
	{
		FMessage message (id);
		return editor->handleMessage (&message);
	}
	// The index counts from 0 while the command names count from 1, so "Tool 2" leads to index 1.
	int32 toolIndex () { return editor->getToolValue ()->getIntValue (); }

	PopupController* editor = nullptr;
	std::vector<RecordingViewer*> viewers;
	std::vector<std::string> log;
};

} // namespace geditor_test

using namespace geditor_test;

// Both units have a select tool and a size tool, so the editor's list has two entries and not
// four. Choosing one sets the first unit's tool object in both units, and each viewer that takes
// tools receives its own clone.
TEST_F (EditControllerTest, UnitsWithTheSameToolClassesShareOneToolListOfTheFirstUnitsTools)
{
	auto* select1 = new GSelectTool;
	// The size flags differ between the units, 0x4 here and 0x1 in the second, so that a viewer's
	// copy reveals which unit's tool it was cloned from.
	auto* size1 = new GSizeTool (nullptr, 0x4);
	RecordingUnit* first = addUnit ({select1, size1});
	RecordingUnit* second = addUnit ({new GSelectTool, new GSizeTool (nullptr, 0x1)});
	RecordingViewer* taking1 = addViewer (first, true);
	RecordingViewer* plain1 = addViewer (first, false);
	RecordingViewer* taking2 = addViewer (second, true);

	CmLinkedList list;
	ASSERT_TRUE (editor->collectTools (list, true));
	ASSERT_EQ (list.getCount (), 2);
	EXPECT_EQ (list.at (0), select1);
	EXPECT_EQ (list.at (1), size1);
	// The value holds an index, so its maximum is the number of tools less one: 2 - 1 = 1.
	EXPECT_EQ (editor->getToolValue ()->getMaxValue (), 1);

	EXPECT_EQ (toolCommand ("Tool 2"), 1);
	EXPECT_EQ (toolIndex (), 1);
	EXPECT_EQ (first->getCurrentTool (), size1);
	// The second unit's current tool is an object that belongs to the first unit's list, not its
	// own size tool.
	EXPECT_EQ (second->getCurrentTool (), size1);
	EXPECT_EQ (editor->getCurrentTool (), size1);
	GTool* copy1 = taking1->getOwnTool ();
	GTool* copy2 = taking2->getOwnTool ();
	ASSERT_NE (copy1, nullptr);
	ASSERT_NE (copy2, nullptr);
	EXPECT_TRUE (copy1->isA ("GSizeTool"));
	EXPECT_TRUE (copy2->isA ("GSizeTool"));
	// Viewers must not share a tool object, since each copy is tied to one viewer through
	// getViewer.
	EXPECT_NE (copy1, size1);
	EXPECT_NE (copy1, copy2);
	EXPECT_EQ (static_cast<GSizeTool*> (copy2)->getSizeFlags (), 0x4u) << "the first unit's tool";
	EXPECT_EQ (copy1->getViewer (), taking1);
	EXPECT_EQ (plain1->getOwnTool (), nullptr);
}

TEST_F (EditControllerTest, AHiddenToolKeepsItsIndexButStaysOutOfTheToolMenu)
{
	auto* size = new GSizeTool;
	addUnit ({new GSelectTool, new HiddenTool, size});
	CmLinkedList visible;
	// Passing false leaves hidden tools out: two of the three remain.
	editor->collectTools (visible, false);
	EXPECT_EQ (visible.getCount (), 2);

	// The number counts the hidden tool too: select is 1, the hidden tool 2 and size 3, so the
	// index becomes 2. A menu with two entries therefore can't use an entry's position as the
	// tool's index.
	EXPECT_EQ (toolCommand ("Tool 3"), 1);
	EXPECT_EQ (toolIndex (), 2);
	EXPECT_EQ (editor->getCurrentTool (), size);

	auto* menu = new UMenu (u"Tools", 0, nullptr);
	editor->appendToolCommands (menu);
	ASSERT_EQ (menu->countItems (), 2);
	EXPECT_EQ (std::string (String (menu->getItem (0)->getTitle ()).text8 ()), "Object Selection");
	EXPECT_EQ (std::string (String (menu->getItem (1)->getTitle ()).text8 ()), "Size Objects");
	menu->release ();
}

TEST_F (EditControllerTest, NextAndPreviousToolWrapAndASingleToolAdvancesItsOption)
{
	auto* line = new GLineTool;
	addUnit ({new GSelectTool, new GSizeTool, line});
	// The index starts at 0, so one step back wraps to the last of three tools, 2, and the next
	// step forward wraps from 2 to 0.
	EXPECT_EQ (toolCommand ("Previous Tool"), 1);
	EXPECT_EQ (toolIndex (), 2);
	EXPECT_EQ (toolCommand ("Next Tool"), 1);
	EXPECT_EQ (toolIndex (), 0);
	EXPECT_EQ (toolCommand ("Curve Tool"), 1) << "a tool's command name";
	EXPECT_EQ (toolIndex (), 2);
	EXPECT_EQ (toolCommand ("No Such Tool"), 0) << "goes on to the units";

	PopupController* single = new PopupController;
	// The helpers work on the editor member, so the second editor is swapped in for them. It must
	// be swapped back before the release below, or TearDown would release the wrong one.
	std::swap (editor, single);
	auto* only = new GDrawTool;
	only->addOption (u"thin", 1, nullptr, nullptr);
	only->addOption (u"thick", 2, nullptr, nullptr);
	RecordingUnit* unit = addUnit ({only});
	RecordingViewer* v = addViewer (unit, true);
	for (const char* name : {"Next Tool", "Previous Tool"})
	{
		SCOPED_TRACE (name);
		// With a single tool there is no other to move to, so both commands step its option
		// instead. Two options make the index go from 0 to 1 and from 1 back to 0.
		int32 before = only->getOptionIndex ();
		EXPECT_EQ (toolCommand (name), 1);
		EXPECT_EQ (only->getOptionIndex (), (before + 1) % 2) << "wraps";
		// The viewer works with a clone, so a changed option on the unit's tool has to be carried
		// over to it.
		EXPECT_EQ (v->getOwnTool ()->getOptionTag (), only->getOptionTag ()) << "the viewer's copy follows";
	}
	std::swap (editor, single);
	single->release ();
}

TEST_F (EditControllerTest, ToolCommandsBeyondTheListSelectTheLastAndQuestionsChangeNothing)
{
	addUnit ({new GSelectTool, new GSizeTool, new GLineTool});
	// The question is answered with 1 even though the list has three tools, because the command
	// itself would be accepted.
	EXPECT_EQ (toolCommand ("Tool 5", false), 1);
	EXPECT_EQ (toolIndex (), 0) << "CanInterpret only asks";
	EXPECT_EQ (toolCommand ("Tool 5"), 1);
	// The fifth tool would have index 4; it is limited to the last valid index, 2.
	EXPECT_EQ (toolIndex (), 2);

	EXPECT_EQ (toolCommand ("Popup Tools", false), 1);
	EXPECT_TRUE (editor->popups.empty ());
	EXPECT_EQ (toolCommand ("Popup Tools"), 1);
	// The command passes false for pressHeld, unlike a right click, which passes true.
	EXPECT_EQ (editor->popups, std::vector<bool> {false});

	FMessage select ("Select Tool");
	// This message takes the index as it is, counting from 0, in contrast to the numbered
	// commands.
	select.setInt64 ("Index", 1);
	EXPECT_EQ (editor->handleMessage (&select), 1);
	EXPECT_EQ (toolIndex (), 1);
}

TEST_F (EditControllerTest, ACloseRequestStopsAtTheFirstUnitThatRefuses)
{
	addUnit ({}, "a");
	addUnit ({}, "b")->closes = false;
	addUnit ({}, "c");
	// Adding the units may already have written activation notes, which would spoil the exact
	// comparison.
	log.clear ();
	// A refusal gives -1, and unit c is not asked at all. Once b agrees, all three are asked and
	// the answer is 1.
	EXPECT_EQ (send ("MsgCloseRequest"), -1);
	EXPECT_EQ (log, (std::vector<std::string> {"a:canClose", "b:canClose"}));
	static_cast<RecordingUnit*> (editor->getUnit (1))->closes = true;
	EXPECT_EQ (send ("MsgCloseRequest"), 1);
}

TEST_F (EditControllerTest, AnActionThatEveryUnitAccepts2IsExecutedOnceThroughTheProcessor)
{
	Journal journal;
	auto* processor = new GActionProcessor;
	// The editor takes over this reference; the test keeps one of its own.
	processor->addRef ();
	editor->setActionProcessor (processor);
	RecordingUnit* a = addUnit ({}, "a");
	RecordingUnit* b = addUnit ({}, "b");
	RecordingViewer* va = addViewer (a, false);
	RecordingViewer* vb1 = addViewer (b, false);
	RecordingViewer* vb2 = addViewer (b, false);
	// An answer of 2 accepts the action but leaves its execution to the editor. Three viewers in
	// two units answer so, yet the operation may run just once.
	for (RecordingViewer* v : {va, vb1, vb2})
		v->interpretAnswer = 2;
	for (bool withProcessor : {true, false})
	{
		SCOPED_TRACE (withProcessor);
		// With the flag set the units are asked as before and the editor still answers 1, but
		// nothing is executed.
		editor->setEditFlags (withProcessor ? 0 : GEditController::kNoActionProcessor);
		journal.clear ();
		log.clear ();
		auto* action = new GAction ("Edit", "Nudge");
		action->addOperation (new JournalOperation ("nudge", journal), false);
		FMessage message ("Interpret");
		message.setObject ("Action", action, false);
		EXPECT_EQ (editor->handleMessage (&message), 1);
		EXPECT_EQ (log, (std::vector<std::string> {"a:Interpret", "b:Interpret"}));
		EXPECT_EQ (journal, withProcessor ? Journal {"do nudge"} : Journal {});
		// An executed action becomes the one to undo. In the second pass the action is a new
		// object that the processor never received, so the comparison must fail.
		EXPECT_EQ (processor->getUndoAction () == action, withProcessor);
		for (RecordingViewer* v : {va, vb1, vb2})
		{
			// Gives back the recorded entry's reference to the action before the entry is dropped;
			// the next pass then starts with an empty record.
			v->interpreted.back ().action->release ();
			v->interpreted.clear ();
		}
		action->release ();
		// A unit answers 2 when its first viewer does and still asks the others.
		EXPECT_EQ (vb1->messages.size (), vb2->messages.size ());
	}
	// The last pass left the flag set, so the editor reports no processor although one was given
	// to it.
	EXPECT_EQ (editor->getActionProcessor (), nullptr);
	processor->release ();
}

TEST_F (EditControllerTest, ARightClickOpensThePopupOnlyWhenThePreferenceMatchesTheKeys)
{
	addUnit ({new GSelectTool, new GSizeTool}, "u");
	RecordingViewer* v = addViewer (editor->getUnit (0), true);
	window->addView (v);
	window->setController (editor->asController ());
	struct Case
	{
		bool preference;
		uint32 modifiers;
		bool popup;
	};
	// The preference is static and would leak into later tests, so it is put back at the end, as
	// are the modifiers.
	bool saved = GEditController::popupToolboxOnRightClick;
	// The popup opens when exactly one of the two holds: the preference is on, or one of these
	// modifiers is down. With the preference on, 0x4 suppresses the popup; with it off, 0x1 or 0x4
	// calls for it.
	for (const Case& k : {Case {true, 0, true}, Case {true, 0x4, false}, Case {false, 0, false},
	                      Case {false, 0x1, true}, Case {false, 0x4, true}})
	{
		SCOPED_TRACE (testing::Message () << k.preference << " " << k.modifiers);
		GEditController::popupToolboxOnRightClick = k.preference;
		application.setModifiers (k.modifiers);
		editor->popups.clear ();
		log.clear ();
		FMessage click ("RightMouseClick");
		click.setObject ("MouseView", v, false);
		int32 answer = editor->handleMessage (&click);
		EXPECT_EQ (editor->popups, k.popup ? std::vector<bool> {true} : std::vector<bool> {});
		// A click that opens the popup is used up by the editor; otherwise the units get the
		// message.
		EXPECT_EQ (log, k.popup ? std::vector<std::string> {} : std::vector<std::string> {"u:RightMouseClick"});
		// Without the popup the answer comes from the units and isn't the subject here.
		if (k.popup)
			EXPECT_EQ (answer, 1);
		EXPECT_FALSE (GEditController::isRightClickPending ());
	}
	application.setModifiers (0);
	GEditController::popupToolboxOnRightClick = saved;
	// The window must let go of the controller and the view before TearDown releases the viewer
	// and the editor.
	window->setController (nullptr);
	window->removeView (v);
}

TEST_F (EditControllerTest, ACopyHasItsOwnUnitsWithItsCloneOfTheActiveUnit)
{
	addUnit ({new GSelectTool}, "a");
	RecordingUnit* b = addUnit ({new GSelectTool}, "b");
	// The first unit added becomes active by itself, so setting it again reports no change.
	EXPECT_FALSE (editor->setActiveUnit (editor->getUnit (0))) << "already active";
	EXPECT_TRUE (b->activate ());
	EXPECT_TRUE (b->isActive ());
	// PopupController doesn't override clone, so the copy is used as a plain GEditController.
	auto* copy = static_cast<GEditController*> (editor->clone ());
	ASSERT_EQ (copy->countUnits (), 2);
	EXPECT_NE (copy->getUnit (1), b);
	// The active unit has to be translated to the clone at the same place, index 1. Keeping the
	// pointer to b would tie the copy to the other editor's unit.
	EXPECT_EQ (copy->getActiveUnit (), copy->getUnit (1));
	EXPECT_EQ (copy->getUnit (1)->getEditController (), copy);
	EXPECT_EQ (copy->getToolValue (), editor->getToolValue ()) << "shared";
	copy->release ();

	auto* empty = new GEditController;
	// An editor without units has no active unit to translate, and copying has to cope with that.
	auto* emptyCopy = static_cast<GEditController*> (empty->clone ());
	EXPECT_EQ (emptyCopy->getActiveUnit (), nullptr);
	emptyCopy->release ();
	empty->release ();
}

TEST_F (EditControllerTest, SettingTheActiveUnitTellsOnlyOnChange)
{
	RecordingUnit* a = addUnit ({}, "a");
	RecordingUnit* b = addUnit ({}, "b");
	log.clear ();
	EXPECT_FALSE (a->activate ());
	EXPECT_TRUE (log.empty ());
	EXPECT_TRUE (b->activate ());
	// The old unit is told before the new one, so at no time do two units believe they are active.
	EXPECT_EQ (log, (std::vector<std::string> {"a:deactivated", "b:activated"}));
	log.clear ();
	// Keeps b alive after the editor lets go of it, so that its cleared back pointer can be
	// checked.
	b->addRef ();
	EXPECT_TRUE (editor->removeUnit (b));
	EXPECT_EQ (editor->getActiveUnit (), a);
	EXPECT_EQ (b->getEditController (), nullptr);
	// The remaining unit takes over and is told so; the removed one gets no deactivation note.
	EXPECT_EQ (log, std::vector<std::string> {"a:activated"});
	b->release ();
}

// The rectangle serves both ways: it comes in as the window's frame and goes out as limits, with
// left and top holding the minimum width and height, right and bottom the maximum ones.
TEST_F (EditControllerTest, TheMinimumHeightIsTheWindowsHeightLess150WhereverItStands)
{
	RecordingUnit* unit = addUnit ({});
	for (int32 top : {0, 300})
	{
		URect r (100, top, 700, top + 500);
		EXPECT_TRUE (editor->getSizeLimits (r));
		EXPECT_EQ (r.rect.left, 300);
		// Both frames are 500 high, which gives 500 - 150 = 350. At top 300 the bottom edge is
		// 800, so a minimum taken from that edge alone would be 650.
		EXPECT_EQ (r.rect.top, 350) << "top " << top;
		EXPECT_EQ (r.rect.right, static_cast<int32> (gDesktop->getWidth () * 1.5));
		EXPECT_EQ (r.rect.bottom, static_cast<int32> (gDesktop->getHeight () * 1.5));
	}
	// A minimum supplied by the unit replaces both defaults, the 300 for the width and the one
	// derived from the height.
	unit->minimum = true;
	URect r (0, 0, 10, 10);
	editor->getSizeLimits (r);
	EXPECT_EQ (r.rect.top, 222);
	EXPECT_EQ (r.rect.left, 333);
}

TEST_F (EditControllerTest, TheToolStateRoundTripsThroughAttributes)
{
	auto* draw = new GDrawTool;
	draw->addOption (u"thin", 1, nullptr, nullptr);
	draw->addOption (u"thick", 2, nullptr, nullptr);
	addUnit ({new GSelectTool, draw});
	toolCommand ("Tool 2");
	// The first command selects the draw tool; repeating it while that tool is current moves its
	// option from index 0 to 1.
	toolCommand ("Tool 2");  // the option advances
	FAttributes* stored = new FAttributes;
	ASSERT_TRUE (editor->storeToolState (stored));
	EXPECT_EQ (stored->getInt64 ("SelectedToolIndex"), 1);
	// The option is stored under the tool's command name, and as its index: the tag of "thick"
	// would be 2.
	EXPECT_EQ (stored->getInt64 ("Draw Tool"), 1);
	// Tool and option are both changed away from the stored state, so the checks below can pass
	// only if restoring sets them again.
	toolCommand ("Tool 1");
	draw->selectOption (0);
	ASSERT_TRUE (editor->restoreToolState (stored));
	EXPECT_EQ (toolIndex (), 1);
	EXPECT_EQ (draw->getOptionIndex (), 1);
	stored->release ();
}

TEST_F (EditControllerTest, TheApplicationFindsTheEditControllerBehindAWindowsController)
{
	EXPECT_EQ (GApplication::findEditController (editor->asController ()), static_cast<CmObject*> (editor));
	auto* plain = new FController;
	EXPECT_EQ (GApplication::findEditController (plain->asController ()), nullptr);
	plain->release ();
	IActionProcessorOwner* owner = nullptr;
	ASSERT_EQ (editor->queryInterface (IActionProcessorOwner::iid, reinterpret_cast<void**> (&owner)), kResultOk);
	// No processor was set on this editor, so it falls back to the main one. The interface pointer
	// carries a reference of its own, released afterwards.
	EXPECT_EQ (owner->getActionProcessor (), GActionProcessorBase::getMain ());
	owner->release ();
}

//------------------------------------------------------------------------------
// The unit
//------------------------------------------------------------------------------
TEST_F (EditControllerTest, AViewerAddedLaterGetsACopyOnlyWhenItTakesTools)
{
	auto* unit = new GEditUnitController;
	auto* select = new GSelectTool;
	unit->addTool (select);
	unit->setCurrentTool (select);
	auto* outer = new RecordingViewer (URect (0, 0, 100, 100), "outer");
	auto* inner = new RecordingViewer (URect (10, 10, 50, 50), "inner");
	// The nesting matters: inner takes no tools, so getTool goes up to the enclosing viewer and
	// finds outer's copy.
	outer->addView (inner);
	outer->setTakesTools (true);
	unit->addViewer (outer);
	unit->addViewer (inner);
	unit->addViewer (inner);
	EXPECT_EQ (unit->getViewers ().getCount (), 2) << "added once";
	ASSERT_NE (outer->getOwnTool (), nullptr);
	EXPECT_NE (outer->getOwnTool (), select);
	EXPECT_EQ (inner->getOwnTool (), nullptr);
	EXPECT_EQ (inner->getTool (), outer->getOwnTool ()) << "the enclosing viewer's tool";
	EXPECT_EQ (inner->getUnitController (), unit);

	// Clearing the current tool must also remove the viewers' copies, not just the unit's pointer.
	unit->setCurrentTool (nullptr);
	EXPECT_EQ (outer->getOwnTool (), nullptr);
	// The unit goes first while the viewer lives on, so a back pointer left in the viewer would
	// dangle.
	unit->release ();
	EXPECT_EQ (outer->getUnitController (), nullptr) << "the unit detaches its viewers";
	outer->release ();
}

TEST_F (EditControllerTest, TheLastFocusedVisibleViewerIsAskedFirstAndA2StillReachesTheOthers)
{
	auto* unit = new GEditUnitController;
	RecordingViewer* v1 = addViewer (unit, false);
	RecordingViewer* v2 = addViewer (unit, false);
	// Shown in the window, so that they count as visible; the window takes
	// references of its own.
	for (RecordingViewer* v : {v1, v2})
	{
		v->addRef ();
		window->addView (v);
		v->interpretAnswer = 1;
	}
	// Sends a fresh action straight to the unit, without an editor in between, so the answer is
	// the unit's own.
	auto interpret = [unit] () {
		auto* action = new GAction ("Edit", "Any");
		FMessage message ("Interpret");
		message.setObject ("Action", action, false);
		int32 answer = unit->handleMessage (&message);
		action->release ();
		return answer;
	};
	auto count = [] (RecordingViewer* v) { return v->interpreted.size (); };
	EXPECT_EQ (unit->getActiveViewer (), v1);
	EXPECT_EQ (interpret (), 1);
	EXPECT_EQ (count (v1), 1u);
	// An answer of 1 settles the matter and the remaining viewers aren't asked.
	EXPECT_EQ (count (v2), 0u);

	// Making a viewer active moves it to the front of the unit's list, which is the order of
	// asking.
	unit->setActiveViewer (v2);
	EXPECT_EQ (unit->getViewer (0), v2);
	EXPECT_EQ (interpret (), 1);
	EXPECT_EQ (count (v2), 1u);
	EXPECT_EQ (count (v1), 1u);

	// A viewer outside any window is invisible and skipped.
	RecordingViewer* hidden = addViewer (unit, false);
	// The hidden viewer does move to the front, but the search for the active viewer passes over
	// it to v2, the next in the list that is visible.
	unit->setActiveViewer (hidden);
	EXPECT_EQ (unit->getViewer (0), hidden);
	EXPECT_EQ (unit->getActiveViewer (), v2);
	EXPECT_EQ (interpret (), 1);
	EXPECT_EQ (count (v2), 2u);
	EXPECT_EQ (count (hidden), 0u);

	// v2 is asked first and its 2 is kept as the result. The others still see the action, so the
	// count of v1 rises from 1 to 2, but its -1 can't turn the answer into a refusal.
	v2->interpretAnswer = 2;
	v1->interpretAnswer = -1;
	EXPECT_EQ (interpret (), 2) << "the answers after a 2 are ignored";
	EXPECT_EQ (count (hidden), 1u);
	EXPECT_EQ (count (v1), 2u);

	FMessage wheel ("Wheel");
	EXPECT_EQ (unit->handleMessage (&wheel), 0);
	FMessage idle ("Idle");
	EXPECT_EQ (unit->handleMessage (&idle), 1);
	unit->release ();
}

TEST_F (EditControllerTest, CrossHairFollowersShowOnlyTheVerticalLineAndNullHidesNothing)
{
	auto* unit = new GEditUnitController;
	auto* source = new RecordingViewer (URect (0, 0, 100, 100), "source");
	auto* follower = new RecordingViewer (URect (0, 120, 100, 220), "follower");
	window->addView (source);
	window->addView (follower);
	unit->addViewer (source);
	unit->addViewer (follower);
	unit->crossHairShown (UPoint (30, 40), nullptr, source);
	// The viewer that reports the cross hair is left out; the unit passes it on to the others.
	EXPECT_EQ (source->getCrossHair (), nullptr);
	ASSERT_NE (follower->getCrossHair (), nullptr);
	// A null source names no viewer, so the follower keeps its cross hair.
	unit->hideCrossHairs (nullptr);
	EXPECT_NE (follower->getCrossHair (), nullptr);
	unit->release ();
	window->removeView (source);
	window->removeView (follower);
	source->release ();
	follower->release ();
}

// The match is exact and depends on case, so "left" is unknown. The prefix "Add " sets the extend
// flag, but not every name has such a form: "Add Top" is unknown although "Top" is known.
TEST (EditUnitController, DirectionNamesGiveTheirKeyAndExtendFlag)
{
	struct Case
	{
		const char* name;
		bool known;
		int32 key;
		bool extend;
	};
	for (const Case& k : {Case {"Add Up", true, 12, true}, Case {"Top", true, 10, false},
	                      Case {"Bottom", true, 9, false}, Case {"Add Right", true, 13, true},
	                      Case {"Left", true, 11, false}, Case {"left", false, 0, false},
	                      Case {"Add Top", false, 0, false}})
	{
		SCOPED_TRACE (k.name);
		int32 key = 0;
		// Starts as true so that the plain and the unknown names prove that the flag is really
		// written as false.
		bool extend = true;
		EXPECT_EQ (GEditUnitController::parseDirection (k.name, key, extend), k.known);
		EXPECT_EQ (extend, k.extend);
		if (k.known)
			EXPECT_EQ (key, k.key);
	}
	auto* unit = new GEditUnitController;
	String name;
	// Starts at 7 so that the 0 checked below must have been written by the call.
	int32 version = 7;
	EXPECT_TRUE (unit->getDefaultsName (name, version));
	EXPECT_EQ (std::string (name.text8 ()), "GEditUnitController");
	EXPECT_EQ (version, 0);
	EXPECT_TRUE (unit->isA ("GEditUnitController"));
	EXPECT_EQ (GEditUnitController::cast (unit), unit);
	unit->release ();
}

namespace geditor_test {

// A unit that builds a view and a tool bar for its window.
class WindowUnit: public RecordingUnit
{
public:
	using RecordingUnit::RecordingUnit;
	UView* createView (const URect& rect) override
	{
		made = new UView (rect, "unit view");
		return made;
	}
	// The height of 0 is deliberate: it makes the editor choose the bar's height, which the window
	// test checks.
	UView* createToolBar () override { return new UView (URect (0, 0, 10, 0), "bar"); }
	bool getTitle (String& title) override
	{
		title = "Mixer";
		return true;
	}
	bool getHelpTopic (String& topic) override
	{
		topic = "mixer.htm";
		return true;
	}
	// Remembers the view for the test without owning it.
	UView* made = nullptr;
};

// Notes the tracking the editor is told of.
class TrackingController: public PopupController
{
public:
	void trackingChanged (bool tracking) override { changes.push_back (tracking); }
	std::vector<bool> changes;
};

} // namespace geditor_test

TEST_F (EditControllerTest, TheEditorWindowHoldsTheToolBarAboveTheUnitsView)
{
	auto* unit = new WindowUnit (&log, "w");
	editor->addUnit (unit);
	UWindow* built = editor->createWindow (URect (40, 60, 440, 360), 0);
	ASSERT_NE (built, nullptr);
	EXPECT_EQ (built->getController (), editor->asController ());
	EXPECT_EQ (std::string (built->getName ().text8 ()), "Mixer");
	EXPECT_EQ (std::string (built->getHelpLocator ()), "mixer.htm");
	EXPECT_EQ (std::string (built->getSettingsName ().text8 ()), "GEditUnitController");
	URect limits;
	built->getSizeLimits (limits);
	EXPECT_EQ (limits.rect.left, 300);
	// The frame is 300 high, from 60 to 360, so the minimum height is 300 - 150 = 150.
	EXPECT_EQ (limits.rect.top, 150);

	UView* frameView = built->getFirstSubview ();
	ASSERT_NE (frameView, nullptr);
	EXPECT_TRUE (frameView->isKindOf ("UBaseView"));
	UView* bar = editor->findToolBar (frameView);
	ASSERT_NE (bar, nullptr);
	EXPECT_EQ (bar->getFrame (), URect (0, 0, 400, 30)) << "a bar without height is 30 high across the frame";
	ASSERT_NE (unit->made, nullptr);
	// The unit's view starts where the bar ends, at 30, so the two don't overlap.
	EXPECT_EQ (unit->made->getFrame ().rect.top, 30);
	EXPECT_EQ (unit->getView (), unit->made);

	// A second bar replaces the first; none only removes it.
	editor->installToolBar (new UView (URect (0, 0, 10, 20), "second"), frameView);
	EXPECT_EQ (editor->findToolBar (frameView)->getFrame ().rect.getHeight (), 20);
	editor->installToolBar (nullptr, frameView);
	EXPECT_EQ (editor->findToolBar (frameView), nullptr);
	// The unit must forget its view before the window is released, or it would keep a pointer to a
	// view that went with the window.
	unit->setView (nullptr);
	built->release ();
}

TEST_F (EditControllerTest, WindowMessagesReachTheUnitsAndTheHooks)
{
	auto* tracker = new TrackingController;
	// The swap needs a variable of the member's type, while tracker keeps access to the recorded
	// changes.
	PopupController* tracking = tracker;
	std::swap (editor, tracking);
	addUnit ({new GSelectTool, new GSizeTool}, "a");
	addUnit ({}, "b");
	log.clear ();
	EXPECT_EQ (send ("Begin Manipulation"), 1);
	EXPECT_EQ (send ("End Manipulation"), 1);
	EXPECT_EQ (send ("Before Open"), 1);
	// The two manipulation messages call the hook with true and then false; "Before Open" doesn't
	// touch it.
	EXPECT_EQ (tracker->changes, (std::vector<bool> {true, false}));
	// Each message reaches both units, in the order they were added, before the next one is sent.
	// The first unit's answer doesn't end the round.
	EXPECT_EQ (log, (std::vector<std::string> {"a:Begin Manipulation", "b:Begin Manipulation", "a:End Manipulation",
	                                           "b:End Manipulation", "a:Before Open", "b:Before Open"}));
	EXPECT_EQ (editor->getValue ("tool"), editor->getToolValue ());
	EXPECT_NE (editor->getValue ("window.title"), nullptr);

	FMessage windowized ("MsgWindowized");
	auto* unnamed = new UWindow (URect (0, 0, 100, 100), 0, nullptr);
	windowized.setObject ("Window", unnamed, false);
	EXPECT_EQ (editor->handleMessage (&windowized), 1);
	// The window was made without a settings name; on this message the editor gives it the one its
	// unit supplies through getDefaultsName.
	EXPECT_EQ (std::string (unnamed->getSettingsName ().text8 ()), "GEditUnitController");
	unnamed->release ();
	// Puts the fixture's own editor back, so that TearDown releases that one and the line below
	// the tracking one.
	std::swap (editor, tracking);
	tracking->release ();
}
