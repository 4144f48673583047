// The layout organizer built from a small "WindowLayoutManager" template:
// its buttons and switches, its two tables, in-place renaming, the lock and
// ID columns and its keys.

#include "gui/dialogs/uwindowmanagercontroller.h"

#include "alertrecorder.h"
#include "windowlayouttesting.h"

#include "../recordingport.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include <string>
#include <vector>

namespace organizer_test {

using namespace layout_test;

// The names tie the template to the controller and the tests: press and setSwitch look up the
// buttons and checkboxes by them. Sizes are left, top, width and height. The two lists are plain
// empty views here, and the controller supplies their tables.
const char8* const kTemplate =
    "<skin><templates><template name=\"WindowLayoutManager\" size=\"0,0,640,420\">"
    "<view name=\"workspaceList\" size=\"0,0,310,300\"/>"
    "<view name=\"layoutList\" size=\"320,30,310,270\"/>"
    "<label name=\"layoutsTitle\" size=\"320,0,300,20\"/>"
    "<button name=\"newWorkspace\" size=\"0,310,90,20\" title=\"New\"/>"
    "<button name=\"removeWorkspace\" size=\"100,310,90,20\" title=\"Remove\"/>"
    "<button name=\"ok\" size=\"540,390,90,20\" title=\"OK\"/>"
    "<checkbox name=\"useIDs\" size=\"0,340,120,20\" title=\"IDs\"/>"
    "<checkbox name=\"keepOpen\" size=\"130,340,120,20\" title=\"Keep open\"/>"
    "<checkbox name=\"projectLayouts\" size=\"260,340,120,20\" title=\"Project\"/>"
    "</template></templates></skin>";

// Drives the organizer through its named values and its table definitions. Only the double-click
// test uses real mouse input.
class OrganizerTest: public WindowLayoutTest
{
protected:
	void SetUp () override
	{
		WindowLayoutTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		UWindowManager::registerCommands ();
		manager ().enableWorkspaces ();
		saved = UIWizard::instance;
		// The wizard is a global, so the fixture puts its own in place with nothing but the small
		// template. This must happen before the organizer opens, since its view is built from the
		// template.
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (kTemplate);
	}
	void TearDown () override
	{
		// A test may have closed the organizer already. If not, it is closed and the messages are
		// pumped while the test's wizard still exists; only then is the earlier wizard put back.
		if (UWindow* window = organizer ())
			window->closeWindow ();
		pump ();
		UIWizard::instance->release ();
		UIWizard::instance = saved;
		WindowLayoutTest::TearDown ();
	}
	// Looks the window up anew each time, so the result is null as soon as the organizer has
	// closed. The desktop itself may be missing as well.
	static UWindow* organizer ()
	{
		return gDesktop ? gDesktop->findWindowByControllerClass ("UWindowManagerController") : nullptr;
	}
	// Opening returns nothing, so the window is found through its controller's class. The
	// controller is borrowed from the window: a test that uses it after closing must add a
	// reference first.
	UWindowManagerController* showOrganizer ()
	{
		UWindowManager::openOrganizer ();
		UWindow* window = organizer ();
		return window ? dynamic_cast<UWindowManagerController*> (castToCmObject (window->getController ())) : nullptr;
	}
	static void press (UWindowManagerController* controller, const char8* name)
	{
		UValue* value = controller->getValue (name);
		ASSERT_NE (value, nullptr) << name;
		// The edit to the maximum is the press. Setting the value back to 0 afterwards releases
		// the button, so that a later press is a change again.
		static_cast<IValue*> (value)->setIntAndEdit (value->getMaxValue ());
		value->setIntValue (0);
	}
	// Unlike press, this does not check the name, so it must be one of the template's checkboxes.
	static void setSwitch (UWindowManagerController* controller, const char8* name, bool on)
	{
		static_cast<IValue*> (controller->getValue (name))->setIntAndEdit (on ? 1 : 0);
	}
	// The cast holds for the organizer's two tables, whose definitions are of this type; it must
	// not be used on another table.
	static UWindowLayoutListDef* defOf (UMatrixView* table)
	{
		return static_cast<UWindowLayoutListDef*> (table->getMatrixDef ());
	}
	static void addWorkspaces (int32 count)
	{
		for (int32 i = 0; i < count; i++)
			ASSERT_GE (manager ().newWorkspace (false), 0);
	}
	// The texts of one column's cells, row by row, and whether each is grey.
	struct Drawn
	{
		std::vector<std::u16string> strings;
		std::vector<bool> greys;
		int32 lines;
	};
	// Draws the cells into a port that records instead of painting, so texts and colors can be
	// compared without looking at pixels. Row n gets the strip from 16n to 16n + 16, row 1 for
	// example 16 to 32.
	static Drawn drawColumn (UMatrixView* table, int32 column)
	{
		auto* port = new RecordingPort;
		for (int32 row = 0; row < table->getRowCount (); row++)
			defOf (table)->drawCell (*port, URect (0, row * 16, 40, row * 16 + 16), column, row);
		// The records are copied before the port is released. The line count is the sum over all
		// rows, not one per cell.
		Drawn drawn {port->strings, {}, port->lines};
		// Color 7 is the grey of an unused number. There is one entry per recorded text color, in
		// drawing order.
		for (const UColor& color : port->textColors)
			drawn.greys.push_back (color == UColor (7));
		port->release ();
		return drawn;
	}

	// The wizard that was in place before the test. It is only put aside, not released.
	UIWizard* saved = nullptr;
};

} // namespace organizer_test

using namespace organizer_test;

// The counts show that both tables were built into the template's empty views: the workspaces have
// a column for IDs, which the layouts lack.
TEST_F (OrganizerTest, OpensOnceFromTheTemplateWithTheTablesAndTheTitle)
{
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	ASSERT_NE (controller->getWorkspaceList (), nullptr);
	ASSERT_NE (controller->getLayoutList (), nullptr);
	EXPECT_EQ (controller->getWorkspaceList ()->getColumns ()->getColumnCount (), 4);
	EXPECT_EQ (controller->getLayoutList ()->getColumns ()->getColumnCount (), 3) << "no ID column";
	ASSERT_NE (controller->getTitleLabel (), nullptr);
	EXPECT_EQ (controller->getTitleLabel ()->getName (), ConstString ("Workspace Presets (Global)"));
	UWindow* first = organizer ();
	UWindowManager::openOrganizer ();
	// Adds 1 for each desktop entry that is the first window, so a result of 1 means that it is
	// still open and listed once.
	int32 count = 0;
	for (int32 i = 0; i < gDesktop->countWindows (); i++)
		count += gDesktop->getWindow (i) == first;
	EXPECT_EQ (count, 1);
	EXPECT_EQ (organizer (), first) << "opening again brings the same one forward";
}

// The added references keep both objects alive past the closing, so their counts can still be
// read. A count of 1 is then the test's own reference; anything higher would mean that something
// still holds on to them.
TEST_F (OrganizerTest, ClosingLetsTheViewsAndTheControllerGo)
{
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	ASSERT_NE (table, nullptr);
	controller->addRef ();
	table->addRef ();
	organizer ()->closeWindow ();
	// The counts are right only once the pending messages have been handled; the close is not
	// complete before that.
	pump ();
	EXPECT_EQ (organizer (), nullptr);
	EXPECT_EQ (table->getRefCount (), 1) << "the window let its view tree go";
	EXPECT_EQ (controller->getRefCount (), 1) << "and the views their controller";
	table->release ();
	controller->release ();
}

// With one workspace there already, the new one is row 1. It must be the only selected row, with
// the editor open on it and holding the default name.
TEST_F (OrganizerTest, NewWorkspaceIsSelectedAndRenamedInPlace)
{
	addWorkspaces (1);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	press (controller, "newWorkspace");
	ASSERT_EQ (manager ().getWorkspaceCount (), 2);
	EXPECT_EQ (table->getRowCount (), 2);
	EXPECT_EQ (table->getFirstSelectedRow (), 1);
	EXPECT_FALSE (table->isRowSelected (0));
	auto* field = dynamic_cast<UTextEdit*> (table->getEditControl ());
	ASSERT_NE (field, nullptr) << "the name editor opens at once";
	String text;
	field->getText (text);
	EXPECT_EQ (text, manager ().getWorkspaceName (1));

	field->setText (u"Drums");
	// Finishes the edit only if the field is still editing, and with it the text becomes the
	// workspace's name.
	if (field->isEditing ())
		field->endEdit (true, true);
	EXPECT_EQ (manager ().getWorkspaceName (1), ConstString ("Drums"));
}

// All three rows are selected and index 2 is active. Rows 0 and 1 go, the active one stays and
// moves up to index 0, and the selection ends up empty, which reads as -1.
TEST_F (OrganizerTest, RemovingKeepsTheActiveWorkspaceAndWarnsOnce)
{
	addWorkspaces (3);
	ASSERT_EQ (manager ().getActiveWorkspaceIndex (), 2);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	for (int32 row : {0, 1, 2})
		table->selectRow (row);
	// The recorder takes the alert in place of a real box, which would wait for an answer. It is
	// installed only around the press, and its list is read before it is released.
	auto* alerts = new AlertRecorder;
	alerts->install ();
	press (controller, "removeWorkspace");
	alerts->uninstall ();
	EXPECT_EQ (alerts->shown, (std::vector<std::u16string> {u"The active workspace cannot be removed!"}));
	alerts->release ();
	ASSERT_EQ (manager ().getWorkspaceCount (), 1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
	EXPECT_EQ (table->getRowCount (), 1);
	EXPECT_EQ (table->getFirstSelectedRow (), -1);
}

// The switch decides whether activating a row also closes the window. After the last pump the
// window is gone, and with it the definition, so neither may be used any more.
TEST_F (OrganizerTest, ActivatingARowClosesTheOrganizerUnlessKeptOpen)
{
	addWorkspaces (3);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UWindowLayoutListDef* def = defOf (controller->getWorkspaceList ());
	def->activateRow (0);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
	pump ();
	EXPECT_NE (organizer (), nullptr) << "keepOpen starts on";

	setSwitch (controller, "keepOpen", false);
	def->activateRow (1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 1);
	pump ();
	EXPECT_EQ (organizer (), nullptr);
}

TEST_F (OrganizerTest, DoubleClickingTheNumberOfARowActivatesIt)
{
	addWorkspaces (3);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	// Pending messages are handled first, so the clicks go to a window that has settled on the
	// screen.
	pump ();
	// Clicks on the number of the first row, on its pixels.
	UPoint where (8, 8);
	// Converts the point in place from the table's coordinates to the screen's. The point (8, 8)
	// lies in the first row, over its number.
	table->getClientView ()->localToScreen (where);
	winposix::testing::clickAt (where.point.x, where.point.y);
	pump ();
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 2) << "a single click activates nothing";
	// Two clicks with no pump in between make the double click; the single click before was pumped
	// on its own to show that it activates nothing.
	winposix::testing::clickAt (where.point.x, where.point.y);
	winposix::testing::clickAt (where.point.x, where.point.y);
	pump ();
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
}

// The click lands on row 0, which is selected together with row 2, so both are locked, and row 1
// stays as it was. IDs are switched on so that a wrongly opened ID menu would show up.
TEST_F (OrganizerTest, TheLockBoxTogglesEverySelectedRowAndOpensNoIdMenu)
{
	addWorkspaces (3);
	manager ().setUseLayoutIDs (true);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	// Clears whatever the organizer selected on opening, so exactly the two rows chosen below are
	// affected.
	table->selectNone ();
	table->selectRow (0);
	table->selectRow (2);
	winposix::testing::clearPopupMenus ();
	EXPECT_TRUE (defOf (table)->clickCell (URect (210, 0, 265, 16), UWindowLayoutListDef::kLockColumn, 0, false));
	EXPECT_TRUE (manager ().getWorkspaceAt (0)->isLocked ());
	EXPECT_FALSE (manager ().getWorkspaceAt (1)->isLocked ());
	EXPECT_TRUE (manager ().getWorkspaceAt (2)->isLocked ());
	EXPECT_TRUE (winposix::testing::popupMenus ().empty ()) << "a lock click opens no ID menu";
	// Row -1 is no row: the click is refused and no lock changes.
	EXPECT_FALSE (defOf (table)->clickCell (URect (), UWindowLayoutListDef::kLockColumn, -1, false));

	// The ID column's menu: entry 3 ("2") gives ID 2.
	winposix::testing::answerPopupMenus ({});
	// Picks by position and returns that item's id, as a real menu would. Using at makes a menu
	// with fewer than four entries fail with an exception rather than read past the end.
	winposix::testing::setPopupMenuHandler ([] (const winposix::testing::PopupMenuRecord& shown) {
		return shown.items.at (3).id;
	});
	// Row 1 is not among the selected rows, and it is the clicked row that gets the ID.
	defOf (table)->clickCell (URect (265, 16, 290, 32), UWindowLayoutListDef::kIdColumn, 1, false);
	winposix::testing::clearPopupMenus ();
	EXPECT_EQ (manager ().getWorkspaceId (1), 2);
}

// Exactly one of the two number columns is in use, and the other one is grey. With IDs off, row 0
// shows a grey "4" and row 1 nothing; with IDs on, "4" and "-" are drawn normally and the position
// numbers turn grey.
TEST_F (OrganizerTest, IDsAreGreyWhileUnusedAndAMissingOneShowsADashOnlyWhileUsed)
{
	addWorkspaces (2);
	manager ().setWorkspaceId (0, 4);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();

	Drawn off = drawColumn (table, UWindowLayoutListDef::kIdColumn);
	EXPECT_EQ (off.strings, (std::vector<std::u16string> {u"4", u""}));
	EXPECT_EQ (off.greys, (std::vector<bool> {true, true}));
	Drawn numbersOff = drawColumn (table, UWindowLayoutListDef::kNumberColumn);
	EXPECT_EQ (numbersOff.greys, (std::vector<bool> {false, false}));

	setSwitch (controller, "useIDs", true);
	EXPECT_TRUE (manager ().hasFlag (UWindowManager::kUseLayoutIDs));
	Drawn on = drawColumn (table, UWindowLayoutListDef::kIdColumn);
	EXPECT_EQ (on.strings, (std::vector<std::u16string> {u"4", u"-"}));
	EXPECT_EQ (on.greys, (std::vector<bool> {false, false}));
	Drawn numbersOn = drawColumn (table, UWindowLayoutListDef::kNumberColumn);
	EXPECT_EQ (numbersOn.strings, (std::vector<std::u16string> {u"1", u"2"}));
	EXPECT_EQ (numbersOn.greys, (std::vector<bool> {true, true})) << "the number is then no command number";

	manager ().toggleWorkspaceLock (0);
	// Two lines over both rows are the one cross in row 0; the unlocked box in row 1 adds none.
	EXPECT_EQ (drawColumn (table, UWindowLayoutListDef::kLockColumn).lines, 2) << "a cross in the locked box";
}

// The switch only changes which list is shown. The two global layouts stay with the manager, so
// the count goes from 2 to 0 and back to 2.
TEST_F (OrganizerTest, SwitchingProjectLayoutsRetitlesAndRefillsTheLayoutTable)
{
	open (factory ("doc"), URect (10, 10, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	ASSERT_EQ (manager ().newLayout (false), 1);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	EXPECT_EQ (controller->getLayoutList ()->getRowCount (), 2);
	setSwitch (controller, "projectLayouts", true);
	EXPECT_EQ (controller->getTitleLabel ()->getName (), ConstString ("Workspace Presets (in Project)"));
	EXPECT_EQ (controller->getLayoutList ()->getRowCount (), 0) << "the project has no layouts";
	setSwitch (controller, "projectLayouts", false);
	EXPECT_EQ (controller->getTitleLabel ()->getName (), ConstString ("Workspace Presets (Global)"));
	EXPECT_EQ (controller->getLayoutList ()->getRowCount (), 2);
}

TEST_F (OrganizerTest, ReturnWithoutSelectionIsHandledAndEscapeClosesTheOrganizer)
{
	addWorkspaces (2);
	UWindowManagerController* controller = showOrganizer ();
	ASSERT_NE (controller, nullptr);
	UMatrixView* table = controller->getWorkspaceList ();
	table->selectNone ();
	int32 active = manager ().getActiveWorkspaceIndex ();
	// Return is taken even with nothing to activate, so it is not passed on to another control.
	EXPECT_TRUE (defOf (table)->onKey (UKeyCode (0, kKeyReturn, 0)));
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), active);
	table->selectRow (0);
	// The organizer stays open after this activation because keepOpen starts on; the Escape step
	// below depends on that.
	EXPECT_TRUE (defOf (table)->onKey (UKeyCode (0, kKeyEnter, 0)));
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
	// Escape is answered false although the organizer closes, so the answer alone does not tell
	// whether the key had an effect.
	EXPECT_FALSE (defOf (table)->onKey (UKeyCode (0, kKeyEscape, 0)));
	pump ();
	EXPECT_EQ (organizer (), nullptr);
}
