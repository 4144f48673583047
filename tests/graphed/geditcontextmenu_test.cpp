// The edit controller's share of a context menu: the commands of the menu
// bar it can carry out, grouped as in the menu bar, or the command manager's
// categories without a menu bar; the separator before its first item; and a
// right click that turns into a tool popup.

#include "graphed/geditor.h"

#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"

#include "viewertesting.h"

#include <set>
#include <string>
#include <vector>

namespace editcontextmenu_test {

using namespace viewer_testing;

// Answers "CanInterpret" with 1 for the commands it is given.
class CommandUnit: public GEditUnitController
{
public:
	// The unit stands in for an active editing unit. It answers the two messages the tests care
	// about from its public fields and leaves the rest to the base class, so a test steers it by
	// changing carriedOut and answer between calls.
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("CanInterpret"))
		{
			auto* action = static_cast<GAction*> (message->getObject ("Action"));
			// Category and name are joined into one key, for example "CtxEdit/CtxCopy". The tests
			// must fill carriedOut with exactly this form.
			std::string key = std::string (action->getCategory ().text8 ()) + "/" + action->getName ().text8 ();
			return carriedOut.count (key) ? 1 : 0;
		}
		if (message->isMessage ("ContextMenu"))
		{
			// The count tells a test whether the controller let its unit take its turn, and how
			// often.
			contextMenus++;
			return answer;
		}
		return GEditUnitController::handleMessage (message);
	}
	std::set<std::string> carriedOut;
	int32 contextMenus = 0;
	int32 answer = 0;
};

// Counts the tool popups the controller asks for instead of opening one, so a test can tell the
// popup path from the menu path.
class PopupNoter: public GEditController
{
public:
	int32 popups = 0;

protected:
	void openToolPopup (bool) override { popups++; }
};

class ContextMenuTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		editor = new PopupNoter;
		unit = new CommandUnit;
		editor->addUnit (unit);
		GCommandManager* manager = GCommandManager::instance ();
		// The same names are registered with the command manager here and put into the menu bar
		// below, so the tests can run with either source. The manager is shared by the whole
		// process, which is why TearDown takes the commands out again.
		for (const char* name : {"CtxCopy", "CtxPaste", "CtxClear"})
			manager->addCommand ("CtxEdit", name, nullptr, UKeyCode ());
		manager->addCommand ("File", "CtxSave", nullptr, UKeyCode ());
		bar = new UMenuBar;
		edit = new UMenu (u"Edit", 0, nullptr);
		for (const char* name : {"CtxCopy", "CtxPaste", "CtxClear"})
			edit->addCommand ("CtxEdit", name, nullptr, -1);
		edit->addCommand ("File", "CtxSave", nullptr, -1);
		bar->addMenu (edit);
	}
	void TearDown () override
	{
		// The application lets go of the bar before the fixture gives up its own reference to it.
		application.setMenuBar (nullptr);
		bar->release ();
		editor->release ();
		// The CtxEdit category holds just the fixture's commands and can go as a whole. From File
		// only the one added command is removed, so the category's other commands stay.
		GCommandManager::instance ()->removeCategory ("CtxEdit");
		GCommandManager::instance ()->removeCommand ("File", "CtxSave");
		ViewerWindowTest::TearDown ();
	}
	// The titles of the menu's items, sub-menus as "title[items]".
	static std::string describe (UMenu* menu)
	{
		// Items are joined with a bar between them, and a sub-menu is described by the same
		// function inside brackets. A menu Edit with two entries gives "Edit[CtxCopy|CtxClear]",
		// and a separator appears as its title "~-~".
		std::string text;
		for (int32 i = 0; i < menu->countItems (); i++)
		{
			UMenuItem* item = menu->getItem (i);
			if (i)
				text += "|";
			text += String (item->getTitle ()).text8 ();
			if (UMenu* sub = item->getSubMenu ())
				text += "[" + describe (sub) + "]";
		}
		return text;
	}
	// The controller's answer; the menu's items after it in out.
	int32 contribute (UMenu* menu, std::string& out)
	{
		// The message carries the menu to extend and the window. The description is taken after
		// the call, so it also covers items the menu held before.
		FMessage message ("ContextMenu");
		message.setObject ("Menu", menu, false);
		message.setObject ("Window", window, false);
		int32 answer = editor->handleMessage (&message);
		out = describe (menu);
		return answer;
	}

	PopupNoter* editor = nullptr;
	CommandUnit* unit = nullptr;
	UMenuBar* bar = nullptr;
	UMenu* edit = nullptr;
};

} // namespace editcontextmenu_test

using namespace editcontextmenu_test;

// What the unit can carry out against what the context menu gets; File
// commands are never offered, even when the unit could carry them out.
TEST_F (ContextMenuTest, TheMenuBarsCommandsTheEditorCanCarryOutAreOfferedAsInTheMenuBar)
{
	application.setMenuBar (bar);
	struct Case
	{
		std::set<std::string> carriedOut;
		bool menuHadItems;
		std::string expected;
	};
	// One offered command becomes a single item with the menu's title in front, as in "Edit -
	// CtxPaste"; two become a sub-menu. The separator comes only when the menu already had an item
	// and something is added, so the row with just File/CtxSave leaves "Below" alone.
	const Case cases[] = {
	    {{"CtxEdit/CtxPaste", "File/CtxSave"}, false, "Edit - CtxPaste"},
	    {{"CtxEdit/CtxCopy", "CtxEdit/CtxClear"}, false, "Edit[CtxCopy|CtxClear]"},
	    {{"CtxEdit/CtxCopy"}, true, "Below|~-~|Edit - CtxCopy"},
	    {{"CtxEdit/CtxCopy", "CtxEdit/CtxPaste"}, true, "Below|~-~|Edit[CtxCopy|CtxPaste]"},
	    {{"File/CtxSave"}, true, "Below"},
	    {{}, false, ""},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE (k.expected);
		unit->carriedOut = k.carriedOut;
		auto* menu = new UMenu (nullptr, 0, nullptr);
		if (k.menuHadItems)
			menu->appendCommandItem (u"Below", 1, nullptr);
		std::string items;
		// The answer is 1 in every row, even where no command is offered.
		EXPECT_EQ (contribute (menu, items), 1);
		EXPECT_EQ (items, k.expected);
		menu->release ();
	}
	EXPECT_EQ (unit->contextMenus, static_cast<int32> (std::size (cases))) << "the active unit adds its own";
}

TEST_F (ContextMenuTest, CopiesKeepTheCommandAndTheCheckMarkAndEmptySubMenusShow)
{
	application.setMenuBar (bar);
	auto* nested = new UMenu (u"More", 0, nullptr);
	nested->addCommand ("CtxEdit", "CtxClear", nullptr, -1);
	// The nested menu is appended after the four commands SetUp put in, so item 0 is still
	// CtxCopy.
	edit->appendItem (nested);
	// The mark is set on the bar's item before the context menu is built, as the copy has to take
	// it over.
	edit->getItem (0)->setFlag (UMenuItem::kChecked, true);
	unit->carriedOut = {"CtxEdit/CtxCopy"};
	auto* menu = new UMenu (nullptr, 0, nullptr);
	std::string items;
	contribute (menu, items);
	EXPECT_EQ (items, "Edit - CtxCopy|More[]") << "a sub-menu below the bar's menus shows even when empty";
	UMenuItem* copy = menu->getItem (0);
	EXPECT_TRUE (copy->isChecked ());
	// Both items must lead to the same command, not merely show the same title.
	EXPECT_EQ (castToCommand (copy->getHandler ()), castToCommand (edit->getItem (0)->getHandler ()));
	menu->release ();

	// A menu marked one to one is copied whole, keeping only what is offered.
	edit->useAttributes ().setInt ("one2oneContext", 1);
	// CtxCopy and CtxSave drop out of the copied menu. More keeps its place and now has an entry,
	// because CtxClear can be carried out.
	unit->carriedOut = {"CtxEdit/CtxPaste", "CtxEdit/CtxClear"};
	menu = new UMenu (nullptr, 0, nullptr);
	contribute (menu, items);
	EXPECT_EQ (items, "Edit[CtxPaste|CtxClear|More[CtxClear]]");
	menu->release ();
	// With nothing offered, a menu copied one to one disappears completely, its sub-menu More
	// included.
	unit->carriedOut.clear ();
	menu = new UMenu (nullptr, 0, nullptr);
	contribute (menu, items);
	EXPECT_EQ (items, "") << "nothing offered adds nothing";
	menu->release ();
}

TEST_F (ContextMenuTest, WithoutAMenuBarTheCommandManagersCategoriesAreOffered)
{
	// No menu bar is set here, so the category name CtxEdit serves as the title. CtxSave is left
	// out on this path too, although the unit would accept it.
	unit->carriedOut = {"CtxEdit/CtxCopy", "CtxEdit/CtxPaste", "File/CtxSave"};
	auto* menu = new UMenu (nullptr, 0, nullptr);
	std::string items;
	EXPECT_EQ (contribute (menu, items), 1);
	EXPECT_EQ (items, "CtxEdit[CtxCopy|CtxPaste]");
	menu->release ();

	unit->carriedOut = {"CtxEdit/CtxClear"};
	menu = new UMenu (nullptr, 0, nullptr);
	menu->appendCommandItem (u"Below", 1, nullptr);
	contribute (menu, items);
	EXPECT_EQ (items, "Below|~-~|CtxEdit - CtxClear");
	menu->release ();
}

TEST_F (ContextMenuTest, TheFlagOrAMissingMenuLeavesOnlyTheUnitsTurnWhoseRefusalCancels)
{
	application.setMenuBar (bar);
	unit->carriedOut = {"CtxEdit/CtxCopy"};
	// The flag suppresses the commands, but the unit still gets its ContextMenu message and the
	// answer stays 1.
	editor->setEditFlags (GEditController::kNoContextMenu);
	auto* menu = new UMenu (nullptr, 0, nullptr);
	std::string items;
	EXPECT_EQ (contribute (menu, items), 1);
	EXPECT_EQ (items, "");
	EXPECT_EQ (unit->contextMenus, 1);
	// With the flag cleared the unit is asked again, and its -1 must come back as the controller's
	// own answer.
	unit->answer = -1;
	editor->setEditFlags (0);
	EXPECT_EQ (contribute (menu, items), -1);
	menu->release ();
}

TEST_F (ContextMenuTest, WhileARightClickTurnsIntoAToolPopupNoMenuIsBuilt)
{
	application.setMenuBar (bar);
	unit->addTool (new GSelectTool);
	unit->addTool (new GSizeTool);
	unit->carriedOut = {"CtxEdit/CtxCopy"};
	window->setController (editor->asController ());
	// The setting is a static member shared by all controllers, so its value is kept and put back
	// at the end.
	bool saved = GEditController::popupToolboxOnRightClick;
	GEditController::popupToolboxOnRightClick = true;
	// Menus recorded earlier are dropped, so the empty check below speaks for this click alone.
	winposix::testing::clearPopupMenus ();
	FMessage click ("RightMouseClick");
	click.setObject ("MouseView", viewer, false);
	EXPECT_EQ (editor->handleMessage (&click), 1);
	EXPECT_EQ (editor->popups, 1);
	EXPECT_TRUE (winposix::testing::popupMenus ().empty ());
	EXPECT_EQ (unit->contextMenus, 0) << "the controller cancelled before its unit's turn";
	GEditController::popupToolboxOnRightClick = saved;
	// The window lets go of the controller before TearDown releases the editor.
	window->setController (nullptr);
}
