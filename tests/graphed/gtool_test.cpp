// The tools: options and the "ToolConfigure" message, the select tool's
// presses through a real viewer, the size tool's cursors and press, and the
// drag-and-drop modifiers of the select tool.

#include "graphed/gtool.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "graphed/geditmodifiers.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ucursor.h"
#include "gui/draw/ubitmap.h"

#include "commandtesting.h"
#include "viewertesting.h"

#include <memory>
#include <set>

namespace gtool_test {

using namespace viewer_testing;

// Notes each routed action with the size of the viewer's selection then.
class SelectionTarget: public IActionCommandTarget
{
public:
	explicit SelectionTarget (GViewer* viewer) : viewer (viewer) {}
	int32 routeMessage (FMessage* message) override
	{
		auto* action = static_cast<GAction*> (message->getObject ("Action"));
		routed.push_back (std::string (action->getCategory ().text8 ()) + "/" + action->getName ().text8 ());
		// The size is taken at the moment of routing, so a test can tell whether the selection had
		// already changed when the action was sent.
		selectionSizes.push_back (viewer->getSelection ()->getCount ());
		return 1;
	}
	GViewer* viewer;
	std::vector<std::string> routed;
	std::vector<int32> selectionSizes;
};

class ToolTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		viewer->hitsObjects = true;
		// Three squares of 40 units stand in a row with gaps of 10: (20, 20) hits a, (70, 20) hits
		// b, (120, 20) hits c, and (200, 150) misses them all.
		viewer->objectRects[&a] = URect (10, 10, 50, 50);
		viewer->objectRects[&b] = URect (60, 10, 100, 50);
		viewer->objectRects[&c] = URect (110, 10, 150, 50);
	}
	void TearDown () override
	{
		// The viewer must drop the tool before the fixture releases it.
		viewer->setTool (nullptr);
		if (tool)
			tool->release ();
		viewer->getSelection ()->setNotify (false);
		// The selected strings are members of the fixture, so the selection is emptied while they
		// still exist.
		viewer->getSelection ()->removeAll ();
		ViewerWindowTest::TearDown ();
	}
	void select (std::initializer_list<CmObject*> objects)
	{
		GSelection* s = viewer->getSelection ();
		// The selection is filled silently and announced once when notification comes back. The
		// counters are reset after that, so they count only what the following press causes.
		s->setNotify (false);
		s->removeAll ();
		for (CmObject* object : objects)
			s->add (object);
		s->setNotify (true);
		viewer->selectionChanges = 0;
		viewer->selectionWillChanges = 0;
	}
	// A set makes the comparison independent of the order in which objects were selected.
	std::set<CmObject*> selected ()
	{
		std::set<CmObject*> result;
		GSelection* s = viewer->getSelection ();
		for (int32 i = 0; i < s->getCount (); i++)
			result.insert (s->at (i));
		return result;
	}
	// A press of the viewer's tool at (x, y) with the keys held: the button
	// has already come up again, and a second press waits in the queue for a
	// double click. A single click moves the mouse away, which ends the
	// wait for a second press.
	bool press (int32 x, int32 y, const std::vector<UINT>& keys, bool doubleClick)
	{
		// The window's own handling of this press must find no tool.
		viewer->setTool (nullptr);
		pressAt (x, y);
		winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
		application.flushAllEvents ();
		// The tool comes back only after the window's own press and release have been worked off,
		// so it sees just the direct call below.
		viewer->setTool (tool);
		for (UINT key : keys)
			winposix::testing::pressKey (key);
		// The application has to read the keyboard again after the keys changed; otherwise the
		// tool would see the old modifiers.
		application.refreshModifiers ();
		UPoint s = screenOf (x, y);
		application.setMouseEvent (s.point, 1);
		if (doubleClick)
			PostMessageW (window->getNativeHandle (), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (x, y));
		else
			winposix::testing::scriptInput ({to (x + 40, y + 40)});
		bool handled = viewer->mouseDown (UPoint (x, y));
		for (UINT key : keys)
			winposix::testing::releaseKey (key);
		application.refreshModifiers ();
		MSG pending;
		// A second press that the tool left in the queue is taken out here, or it would reach the
		// next press of the test.
		while (PeekMessageW (&pending, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE))
			;
		return handled;
	}

	CmString a {"a"};
	CmString b {"b"};
	CmString c {"c"};
	// Set by a test that wants the fixture to release its tool; press () installs this one in the
	// viewer.
	GTool* tool = nullptr;
};

// The window's controller: notes the "Interpret" of each open and answers as set.
class OpenController: public FController
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("Interpret"))
			return 0;
		auto* action = static_cast<GAction*> (message->getObject ("Action"));
		// Notes the action's name and which objects it carries: "Open Object" stands for an open
		// with an "Object" and no "ClickedObject".
		opened.push_back (std::string (action->getName ().text8 ()) + (action->getObject ("Object") ? " Object" : "") +
		                  (action->getObject ("ClickedObject") ? " ClickedObject" : ""));
		return answer;
	}
	int32 answer = 0;
	std::vector<std::string> opened;
};

// A tool with two options whose cursors differ.
class OptionTool: public GTool
{
public:
	const char16* getTitle () override { return u"Options"; }
	const char8* getCommandName () override { return "Option Tool"; }
};

} // namespace gtool_test

using namespace gtool_test;

TEST_F (ToolTest, AnUnknownOptionTagGivesNoIconNorCursorButStillConfiguresTheViewer)
{
	auto* icon = new UBitmap (UPoint (4, 4));
	auto* option = new OptionTool;
	tool = option;
	option->addOption (u"fine", 7, icon, UCursor::getCursor ("pencil"));
	option->addOption (u"coarse", 9, nullptr, UCursor::getCursor ("cross"));
	// The test gives up its own reference; the option still hands out the same bitmap below.
	icon->release ();
	EXPECT_EQ (option->getOptionTag (), 7) << "the first option's tag";
	EXPECT_EQ (option->getIcon (), icon);
	EXPECT_EQ (option->getCursor (UPoint ()), UCursor::getCursor ("pencil"));

	viewer->setTool (option);
	viewer->messages.clear ();
	// Tag 42 belongs to neither option, 7 nor 9, so the index becomes -1 and icon and cursor are
	// null. The viewer is told all the same.
	option->setOptionTag (42);
	EXPECT_EQ (option->getOptionIndex (), -1);
	EXPECT_EQ (option->getIcon (), nullptr);
	EXPECT_EQ (option->getCursor (UPoint ()), nullptr);
	EXPECT_EQ (viewer->messages, std::vector<std::string> {"ToolConfigure"});

	viewer->setTool (nullptr);
	// The tag is changed while no viewer is attached, so that the messages noted next can come
	// only from attaching the tool.
	option->setOptionTag (-1);
	viewer->messages.clear ();
	option->setViewer (viewer);
	EXPECT_TRUE (viewer->messages.empty ()) << "tag -1 sends nothing";
	// The viewer was given to the tool directly and never had it as its own tool, so the link is
	// undone by hand.
	option->setViewer (nullptr);
}

TEST_F (ToolTest, ASelectPressBesideAllObjectsKeepsTheSelectionOnlyWithShiftOrCtrl)
{
	tool = new GSelectTool;
	struct Case
	{
		const char* what;
		std::vector<UINT> keys;
		bool kept;
	};
	for (const Case& k : {Case {"Shift", {VK_SHIFT}, true}, Case {"Ctrl", {VK_CONTROL}, true},
	                      Case {"no key", {}, false}})
	{
		SCOPED_TRACE (k.what);
		select ({&a, &b});
		// select () resets the counters of selection changes but not this one, so each case does
		// it here.
		viewer->collectCalls = 0;
		press (200, 150, k.keys, false);
		EXPECT_EQ (viewer->collectCalls, 1) << "the rubber band ran";
		EXPECT_EQ (selected (), k.kept ? (std::set<CmObject*> {&a, &b}) : std::set<CmObject*> {});
		EXPECT_EQ (viewer->selectionWillChanges, k.kept ? 0 : 1);
	}
}

TEST_F (ToolTest, APlainClickOnAnObjectOfASelectionKeepsOnlyThatObject)
{
	tool = new GSelectTool;
	select ({&a, &b, &c});
	EXPECT_TRUE (press (70, 20, {}, false));
	EXPECT_EQ (selected (), std::set<CmObject*> {&b});
	// Dropping a and c together gives one announcement, not one for each object.
	EXPECT_EQ (viewer->selectionWillChanges, 1);

	// An object outside the selection becomes the only one at once.
	EXPECT_TRUE (press (20, 20, {}, false));
	EXPECT_EQ (selected (), std::set<CmObject*> {&a});
}

TEST_F (ToolTest, CtrlTogglesAndAltReplacesTheSelection)
{
	tool = new GSelectTool;
	select ({&a, &b});
	// Each press starts from the result of the one before: Ctrl on b takes it out of {a, b}, Ctrl
	// on c makes {a, c}, and Alt on b leaves b alone.
	press (70, 20, {VK_CONTROL}, false);
	EXPECT_EQ (selected (), std::set<CmObject*> {&a});
	press (120, 20, {VK_CONTROL}, false);
	EXPECT_EQ (selected (), (std::set<CmObject*> {&a, &c}));
	press (70, 20, {VK_MENU}, false);
	EXPECT_EQ (selected (), std::set<CmObject*> {&b});
	// Ctrl and Shift together do not toggle: c replaces b, where Ctrl alone would have added it.
	press (120, 20, {VK_CONTROL, VK_SHIFT}, false);
	EXPECT_EQ (selected (), std::set<CmObject*> {&c});
}

TEST_F (ToolTest, AShiftDoubleClickTogglesSelectsOnlyTheObjectAndSelectsEqualVertical)
{
	tool = new GSelectTool;
	SelectionTarget target (viewer);
	// The command target is shared by all actions and this one lives on the stack, so the former
	// target is put back as soon as the press is over.
	IActionCommandTarget* installed = GAction::getCommandTarget ();
	GAction::setCommandTarget (&target);
	// c lies outside the selection: the first press makes {a, b, c}, the second reduces it to {c},
	// and only then is the action routed.
	select ({&a, &b});
	EXPECT_TRUE (press (120, 20, {VK_SHIFT}, true));
	GAction::setCommandTarget (installed);
	EXPECT_EQ (selected (), std::set<CmObject*> {&c});
	// Added by the toggle, then made the only one.
	EXPECT_EQ (viewer->selectionChanges, 2);
	EXPECT_EQ (target.routed, std::vector<std::string> {"Edit/Select Equal Vertical"});
	EXPECT_EQ (target.selectionSizes, std::vector<int32> {1});

	// A single Shift click only toggles.
	press (20, 20, {VK_SHIFT}, false);
	EXPECT_EQ (selected (), (std::set<CmObject*> {&a, &c}));
}

TEST_F (ToolTest, APlainDoubleClickCountsAsHandledOnlyWhenTheOpenIsTaken)
{
	tool = new GSelectTool;
	// Neither 0 nor a negative answer counts as taken; the press is handled only for an answer
	// above 0.
	for (int32 answer : {0, -1, 1})
	{
		SCOPED_TRACE (answer);
		select ({&a});
		auto* controller = new OpenController;
		controller->answer = answer;
		window->setController (controller->asController ());
		EXPECT_EQ (press (20, 20, {}, true), answer > 0);
		// The window must let go of the controller before it is released. A new one in each round
		// starts with an empty list of opens.
		window->setController (nullptr);
		EXPECT_EQ (controller->opened, std::vector<std::string> {"Open Object"});
		controller->release ();
	}
}

TEST_F (ToolTest, TheSizeToolsCursorShowsOneEdgeAsSizeVerticalAndCornersAsArrow)
{
	UCursor* vertical = UCursor::getCursor ("size-vertical");
	UCursor* arrow = UCursor::getCursor ("arrow");
	// If both names gave the same cursor, the table below could not tell its cases apart.
	ASSERT_NE (vertical, arrow);
	struct Case
	{
		uint32 flags;
		int32 x;
		int32 y;
		UCursor* expected;
	};
	// Object a spans (10, 10) to (50, 50); its middle is 30.
	for (const Case& k : {Case {0x5, 12, 20, vertical}, Case {0x5, 45, 45, vertical}, Case {0xf, 12, 12, arrow},
	                      Case {0xf, 45, 45, arrow}, Case {0xf, 30, 30, arrow}, Case {0x1, 45, 45, vertical},
	                      Case {0x3, 12, 12, arrow}, Case {0x0, 20, 20, arrow}, Case {0x5, 200, 150, arrow}})
	{
		SCOPED_TRACE (testing::Message () << std::hex << k.flags << " at " << k.x << ", " << k.y);
		auto* size = new GSizeTool (viewer, k.flags);
		EXPECT_EQ (size->getCursor (UPoint (k.x, k.y)), k.expected);
		size->release ();
	}
}

TEST_F (ToolTest, ASizePressOnAnUnselectedObjectSelectsOnlyItBeforeSizing)
{
	tool = new GSizeTool (nullptr, 0x4);
	// b is left out on purpose, because (70, 20) hits it and the press has to replace the whole
	// selection.
	select ({&a, &c});
	press (70, 20, {}, false);
	EXPECT_EQ (selected (), std::set<CmObject*> {&b});
	EXPECT_EQ (viewer->selectionWillChanges, 1);
	// An ASSERT, since front () on an empty list would be undefined.
	ASSERT_FALSE (viewer->steps.empty ()) << "the size manipulator ran";
	EXPECT_EQ (viewer->steps.front ().first, 1);

	// Beside every object nothing starts.
	viewer->steps.clear ();
	EXPECT_FALSE (press (200, 150, {}, false));
	EXPECT_TRUE (viewer->steps.empty ());
}

TEST_F (ToolTest, ToolCopiesKeepTheirSettingsAndShareTheOptions)
{
	auto* select = new GSelectTool (viewer, true);
	select->addOption (u"one", 3, nullptr, nullptr);
	select->setDisplayTitle (u"Pick");
	static_cast<GTool*> (select)->setModifiers (0x4);
	auto* copy = static_cast<GSelectTool*> (select->clone ());
	EXPECT_TRUE (copy->isA ("GSelectTool"));
	EXPECT_EQ (copy->getToolFlags (), 0x3c9u);
	EXPECT_EQ (copy->getSelectionKinds (), 1u);
	// The modifiers and the viewer belong to the tool in use and do not pass to the copy, unlike
	// the flags, the selection kinds, the options and the title.
	EXPECT_EQ (copy->getModifiers (), 0u);
	EXPECT_EQ (copy->getViewer (), nullptr);
	EXPECT_TRUE (copy->hasOption (u"one", 3));
	EXPECT_EQ (std::u16string (copy->getDisplayTitle ()), u"Pick");
	EXPECT_EQ (std::string (copy->getCommandName ()), "Select Tool");
	copy->release ();
	select->release ();

	struct Case
	{
		GTool* tool;
		const char8* command;
		const char8* cursor;
		bool crossHair;
	};
	for (const Case& k : {Case {new GDrawTool, "Draw Tool", "pencil", true},
	                      Case {new GLineTool, "Curve Tool", "cross", false},
	                      Case {new GSizeTool (nullptr, 0x2), "Size Tool", nullptr, false}})
	{
		SCOPED_TRACE (k.command);
		GTool* twin = static_cast<GTool*> (k.tool->clone ());
		// The clone must be of the tool's own class; a class that inherited clone () would yield
		// its base here.
		EXPECT_TRUE (twin->isA (k.tool->className ()));
		EXPECT_EQ (std::string (twin->getCommandName ()), k.command);
		// The size tool has no cursor in the table, because its cursor depends on the point and
		// the objects there.
		if (k.cursor)
			EXPECT_EQ (twin->getCursor (UPoint ()), UCursor::getCursor (k.cursor));
		EXPECT_EQ (twin->usesCrossHair (), k.crossHair);
		twin->release ();
		k.tool->release ();
	}
}

TEST (SelectToolModifiers, TheDragModifiersFallBackOnlyWithoutTheSet)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	ASSERT_NE (pool, nullptr);
	// The pool is shared by the whole program, so the fallback values can be tested only while no
	// set of this name is in it.
	ASSERT_EQ (pool->findModifiers ("Drag & Drop"), nullptr);
	EXPECT_EQ (GSelectTool::getCopyModifiers (), 0x2u);
	EXPECT_EQ (GSelectTool::getSharedCopyModifiers (), 0x3u);
	EXPECT_EQ (GSelectTool::getConstraintModifiers (), 0x4u);

	auto* set = new GEditModifiers ("Drag & Drop");
	set->setModifiers ("Shared Copy", 0x5);
	pool->addModifiers (set);
	// Once the set exists it alone decides: a name it lacks gives 0 and does not fall back to 0x2
	// or 0x4.
	EXPECT_EQ (GSelectTool::getCopyModifiers (), 0u) << "the set has no \"Copy\"";
	EXPECT_EQ (GSelectTool::getSharedCopyModifiers (), 0x5u);
	EXPECT_EQ (GSelectTool::getConstraintModifiers (), 0u);
	// Taking the set out again restores the fallback for whatever runs later.
	pool->getModifierList ()->remove (set);
	EXPECT_EQ (pool->findModifiers ("Drag & Drop"), nullptr);
}

TEST_F (ToolTest, TheDrawAndLineToolsRunTheirGesturesInsideTheViewersPress)
{
	auto* draw = new GDrawTool;
	auto* line = new GLineTool;
	for (GTool* gestureTool : {static_cast<GTool*> (draw), static_cast<GTool*> (line)})
	{
		SCOPED_TRACE (gestureTool->getCommandName ());
		viewer->setTool (nullptr);
		// The real press goes to the window while the viewer has no tool, so the gesture runs only
		// once, in the direct call below.
		pressAt (160, 100);
		viewer->setTool (gestureTool);
		application.setMouseEvent (screenOf (160, 100).point, 1);
		// Two moves and the release drive the gesture; without the release it would have no
		// scripted end. The last move, to (200, 130), is the point the draw tool must report last.
		winposix::testing::scriptInput ({to (170, 110), to (200, 130), winposix::testing::ScriptedInput::up ()});
		viewer->mouseDown (UPoint (160, 100));
	}
	viewer->setTool (nullptr);
	ASSERT_FALSE (viewer->direct.empty ()) << "the draw tool's direct gesture";
	EXPECT_EQ (viewer->direct.back (), UPoint (200, 130));
	// Only the line tool ends in an interpreted message; the draw tool works through the viewer's
	// direct calls.
	ASSERT_EQ (viewer->interpreted.size (), 1u) << "the line";
	EXPECT_EQ (viewer->interpreted[0].name, "LineManipulation");
	draw->release ();
	line->release ();
}
