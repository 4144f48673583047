// The window manager's key commands and menu numbers, its Workspaces menus,
// the window menu's title and the dialog that names a new layout.

#include "windowlayouttesting.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gaction.h"
#include "graphed/gapplication.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/dialogs/unewlayoutdialog.h"
#include "gui/dialogs/uwindowmanagerready.h"
#include "gui/app/ukeyrouting.h"

#include <functional>
#include <string>
#include <vector>

namespace windowcommands_test {

using namespace layout_test;

// Runs one step inside the next modal loop.
class Step: public CmObject
{
public:
	// Runs inside whatever loop delivers the posted message, which lets a test act while a modal
	// dialog holds up its own code. Every message is answered 1, even one that runs nothing.
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("step") && action)
			action ();
		return 1;
	}
	std::function<void ()> action;
};

// Separators are part of the result and show up as "~-~", so an index into the returned list is
// also the item's index in the menu.
std::vector<std::string> titlesOf (UMenu* menu)
{
	std::vector<std::string> titles;
	for (int32 i = 0; i < menu->countItems (); i++)
		titles.push_back (String (menu->getItem (i)->getTitle ()).text8 ());
	return titles;
}

// Messages are sent straight to the window manager instead of through a menu or the keyboard, so a
// test sees the exact answer: 1 for taken, 0 for left to others, -1 for not handled.
class WindowCommandsTest: public WindowLayoutTest
{
protected:
	void SetUp () override
	{
		WindowLayoutTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Until the commands are registered the manager answers -1 to its messages, as
		// MessagesBeforeRegistrationGetMinusOne shows, so this has to come before a test sends
		// any.
		UWindowManager::registerCommands ();
		manager ().enableWorkspaces ();
	}
	void TearDown () override
	{
		// The menus leave the manager before their references are dropped, and before the base
		// class takes down the surroundings the manager works in.
		for (UMenu* menu : menus)
		{
			manager ().removeMenu (menu);
			menu->release ();
		}
		// If the dialog never opened, the message is still queued. It has to go before the step is
		// released, or it would be delivered to an object that is gone.
		gMessenger->removePosted (step);
		step->release ();
		WindowLayoutTest::TearDown ();
	}
	// The menu is noted in the list that TearDown empties, so a test must not remove or release it
	// itself.
	UMenu* workspacesMenu ()
	{
		UMenu* menu = manager ().createWorkspacesMenu ();
		menus.push_back (menu);
		return menu;
	}
	// Sends what a key command sends: a category and a name such as "Workspace 2". The action is
	// handed over with the message and is not released here; only the message is.
	static int32 interpret (const char8* category, const char8* name)
	{
		auto* action = new GAction (category, name);
		auto* message = new FMessage ("Interpret");
		message->setObject ("Action", action, true);
		int32 answer = manager ().handleMessage (message);
		message->release ();
		return answer;
	}
	// Any number can be tried this way, including one that no menu item carries.
	static int32 select (int32 tag)
	{
		auto* message = new FMessage ("MenuSelect");
		message->setInt64 ("Tag", tag);
		int32 answer = manager ().handleMessage (message);
		message->release ();
		return answer;
	}
	// False asks for no name, so the workspaces get default ones such as "Workspace 1". The newest
	// becomes the active one, which several tests use as their starting point.
	static void addWorkspaces (int32 count)
	{
		for (int32 i = 0; i < count; i++)
			ASSERT_GE (manager ().newWorkspace (false), 0);
	}
	// The name dialog's button with the tag is pressed inside its loop.
	void pressInDialog (int32 tag, const char16* name = nullptr)
	{
		// The function runs later, from inside the dialog's loop, so it captures copies. The name
		// is captured as a pointer only and must live until then, as a string literal does.
		step->action = [tag, name] {
			UWindow* dialog = gDesktop->findWindowByType (UWindow::kModal);
			ASSERT_NE (dynamic_cast<UNewLayoutDialog*> (dialog), nullptr);
			if (name)
				static_cast<UNewLayoutDialog*> (dialog)->getNameField ()->setText (name);
			// The callers use tag 1 to confirm and -1 to cancel.
			UControl* button = UModalDialog::findControlByTag (dialog, tag);
			ASSERT_NE (button, nullptr);
			// Setting the value to its maximum as an edit stands for a press of the button, so the
			// dialog reacts as it would to the mouse.
			static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
		};
		// Posted, not sent: the dialog does not exist yet. The call that opens it comes afterwards
		// and its modal loop picks the message up.
		gMessenger->post (step, new FMessage ("step"));
	}

	// GoogleTest builds a new fixture for each test, so no action is left over from an earlier
	// one.
	Step* step = new Step;
	std::vector<UMenu*> menus;
};

} // namespace windowcommands_test

using namespace windowcommands_test;

// Four fixed items take indices 0 to 3, nine workspaces take 4 to 12 and "More..." takes 13, which
// makes 14. Workspaces 10 to 12 get no item of their own.
TEST_F (WindowCommandsTest, TheWorkspacesMenuListsNineWorkspacesThenMore)
{
	addWorkspaces (12);
	UMenu* menu = workspacesMenu ();
	std::vector<std::string> titles = titlesOf (menu);
	ASSERT_EQ (titles.size (), 14u);
	EXPECT_EQ (titles[4], "(1) - Workspace 1");
	EXPECT_EQ (titles[12], "(9) - Workspace 9");
	EXPECT_EQ (titles[13], "More...");
	// "More..." has the same number as the organizer command, so choosing it leads to the full
	// list.
	EXPECT_EQ (menu->getItem (13)->getTag (), UWindowManager::kMenuOrganizer);
	EXPECT_EQ (menu->getItem (4)->getTag (), 0x402);
	EXPECT_TRUE (menu->hasFlag (UMenuItem::kFixedState));
	EXPECT_TRUE (menu->hasFlag (UMenuItem::kNoCleanUp));
}

// Indices count from 0 and titles from 1: workspace 1 is item 4 + 1 = 5 and reads "(2.)". The dot
// after the number stands for the lock, in the item and in the window menu's title alike.
TEST_F (WindowCommandsTest, ALockedActiveWorkspaceIsCheckedAndNumbersTheWindowMenu)
{
	UMenuBar* bar = new UMenuBar;
	application.setMenuBar (bar);
	ASSERT_TRUE (bar->buildWindowMenu ());
	addWorkspaces (3);
	ASSERT_TRUE (manager ().renameWorkspace (1, u"Mixing"));
	ASSERT_TRUE (manager ().activateWorkspace (1));
	ASSERT_TRUE (manager ().toggleWorkspaceLock (1));
	UMenu* menu = workspacesMenu ();
	EXPECT_EQ (titlesOf (menu)[0], "Unlock Active Workspace");
	UMenuItem* mixing = menu->getItem (5);
	EXPECT_EQ (String (mixing->getTitle ()), ConstString ("(2.) - Mixing"));
	EXPECT_TRUE (mixing->isChecked ());
	EXPECT_FALSE (menu->getItem (4)->isChecked ());
	EXPECT_EQ (String (bar->getWindowMenu ()->getTitle ()), ConstString ("Window (2.)"));

	// The bar's window menu carries a Workspaces menu of its own, kept current.
	UMenu* own = nullptr;
	// The submenu is found by looking, not by a fixed index; with several, the last one would be
	// kept.
	for (int32 i = 0; i < bar->getWindowMenu ()->countItems (); i++)
		if (UMenu* sub = bar->getWindowMenu ()->getItem (i)->getSubMenu ())
			own = sub;
	ASSERT_NE (own, nullptr);
	// The second toggle unlocks the workspace again. No menu is rebuilt by hand here, so the
	// missing dot shows that the manager updates both titles itself.
	ASSERT_TRUE (manager ().toggleWorkspaceLock (1));
	EXPECT_EQ (String (own->getItem (5)->getTitle ()), ConstString ("(2) - Mixing"));
	EXPECT_EQ (String (bar->getWindowMenu ()->getTitle ()), ConstString ("Window (2)"));

	// Disabling empties the submenu but leaves it in place, so the pointer found above can still
	// be used.
	manager ().disableWorkspaces ();
	EXPECT_EQ (own->countItems (), 0);
	EXPECT_FALSE (own->isEnabled ());
	EXPECT_EQ (String (bar->getWindowMenu ()->getTitle ()), ConstString ("Window"));
	application.setMenuBar (nullptr);
	bar->release ();
}

// With no workspace the menu ends in its separator: just the four fixed items are there.
TEST_F (WindowCommandsTest, TheLockItemIsDisabledWithoutAnActiveWorkspace)
{
	UMenu* menu = workspacesMenu ();
	EXPECT_EQ (titlesOf (menu), (std::vector<std::string> {"Lock Active Workspace", "New Workspace", "Organize...", "~-~"}));
	EXPECT_FALSE (menu->getItem (0)->isEnabled ());
	EXPECT_TRUE (menu->getItem (1)->isEnabled ());
}

// Numbers in command names count from 1, so "Workspace 1" is index 0. A missing number, 0 or one
// past the end changes nothing, yet the command is still answered 1.
TEST_F (WindowCommandsTest, WorkspaceAndLayoutCommandsReadTheirNumber)
{
	addWorkspaces (3);
	ASSERT_EQ (manager ().getActiveWorkspaceIndex (), 2) << "the newest is active";
	open (factory ("doc"), URect (10, 10, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	ASSERT_EQ (manager ().newLayout (false), 1);
	struct Case
	{
		const char8* category;
		const char8* name;
		int32 workspace;
		int32 layout;
	};
	// Each row gives the state after its command, and the state carries over to the next row, so
	// the order matters. From workspace 2 and layout 1, the first three rows change nothing,
	// "Workspace 1" leads to 0, two spaces before the 2 still lead to 1, "Layout 1" picks layout
	// 0, and 9 is past the three workspaces.
	const Case cases[] = {
	    {"Workspaces", "Workspace 0", 2, 1},   {"Workspaces", "Workspace", 2, 1},
	    {"Window Layout", "Layout 0", 2, 1},    {"Workspaces", "Workspace 1", 0, 1},
	    {"Workspaces", "Workspace  2", 1, 1},   {"Window Layout", "Layout 1", 1, 0},
	    {"Workspaces", "Workspace 9", 1, 0},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (interpret (c.category, c.name), 1) << c.name;
		EXPECT_EQ (manager ().getActiveWorkspaceIndex (), c.workspace) << c.name;
		EXPECT_EQ (manager ().getActiveLayoutIndex (), c.layout) << c.name;
	}
	EXPECT_EQ (interpret ("Edit", "Workspace 1"), 0) << "another category";
}

// Workspace 0 has ID 5. "Workspace 1" would pick index 0 by position, but as an ID it matches
// nothing, so index 1 stays active; "Workspace 5" then finds index 0.
TEST_F (WindowCommandsTest, WithLayoutIDsTheNumberIsAnIDAndTheMenuShowsItsKey)
{
	addWorkspaces (2);
	manager ().setWorkspaceId (0, 5);
	manager ().setUseLayoutIDs (true);
	ASSERT_EQ (manager ().getActiveWorkspaceIndex (), 1);
	EXPECT_EQ (interpret ("Workspaces", "Workspace 1"), 1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 1) << "no workspace has ID 1";
	EXPECT_EQ (interpret ("Workspaces", "Workspace 5"), 1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
}

// Workspaces and layouts have number ranges of their own: 0x402 stands for the first workspace and
// 4 for the first layout.
TEST_F (WindowCommandsTest, MenuNumbersActivateWorkspacesAndLayouts)
{
	addWorkspaces (2);
	ASSERT_EQ (manager ().getActiveWorkspaceIndex (), 1);
	open (factory ("doc"), URect (10, 10, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	ASSERT_EQ (manager ().newLayout (false), 1);
	EXPECT_EQ (select (0x402), 1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
	EXPECT_EQ (select (4), 1);
	EXPECT_EQ (manager ().getActiveLayoutIndex (), 0);
	EXPECT_EQ (select (0x7E9), 1) << "a number that names nothing is still answered";
	EXPECT_EQ (select (UWindowManager::kMenuLockWorkspace), 1);
	EXPECT_TRUE (manager ().getActiveWorkspace ()->isLocked ());

	manager ().disableWorkspaces ();
	// Once workspaces are disabled the two messages get different answers: -1 for a menu number, 0
	// for a key command.
	EXPECT_EQ (select (0x402), -1);
	EXPECT_EQ (interpret ("Workspaces", "Workspace 1"), 0) << "left to other targets";
}

TEST_F (WindowCommandsTest, CancellingTheNameDialogLeavesNoLayoutConfirmingNamesIt)
{
	open (factory ("doc"), URect (10, 10, 300, 300));
	// Has to come before the call that opens the dialog, because that call returns only when the
	// dialog has closed.
	pressInDialog (-1);
	EXPECT_EQ (select (UWindowManager::kMenuNewLayout), 1);
	EXPECT_EQ (manager ().getLayoutCount (), 0);

	pressInDialog (1, u"Tracking");
	// True asks for the name. The call returns the new layout's index, 0 here, because the
	// cancelled attempt left nothing behind.
	EXPECT_EQ (manager ().newLayout (true), 0);
	ASSERT_EQ (manager ().getLayoutCount (), 1);
	EXPECT_EQ (manager ().getLayoutName (0), ConstString ("Tracking"));
}

TEST (WindowManagerCommands, MessagesBeforeRegistrationGetMinusOne)
{
	// An earlier test of the process may have registered the commands.
	const bool wasReady = swapWindowManagerReady (false);
	auto* message = new FMessage ("MenuSelect");
	message->setInt64 ("Tag", 0x402);
	EXPECT_EQ (UWindowManager::instance ()->handleMessage (message), -1);
	message->release ();
	// Destroying the manager lets the next test start with a new one, and the ready state found at
	// the start is put back for it.
	UWindowManager::destroyInstance ();
	swapWindowManagerReady (wasReady);
}

// An editor application shows the workspace commands' keys on the items.
class EditorApplicationTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// A manager left from an earlier test goes first, so the one that registers its commands
		// below starts out with the editor application in place.
		UWindowManager::destroyInstance ();
		application = new GApplication (0, "Editor");
		UWindowManager::registerCommands ();
		manager ().enableWorkspaces ();
	}
	void TearDown () override
	{
		UWindowManager::destroyInstance ();
		application->release ();
		swapWindowManagerReady (wasReady);
	}
	static UWindowManager& manager () { return *UWindowManager::instance (); }
	GApplication* application = nullptr;
	// Read when the fixture is constructed, before SetUp registers the commands, so TearDown can
	// restore the state from before the test.
	const bool wasReady = isWindowManagerReady ();
};

// The key follows the ID while the title keeps the position: workspace 0 with ID 5 reads "(1)" but
// carries Alt and 5 on the number pad.
TEST_F (EditorApplicationTest, WithLayoutIDsAnItemCarriesTheKeyOfItsID)
{
	for (int32 i = 0; i < 2; i++)
		ASSERT_GE (manager ().newWorkspace (false), 0);
	manager ().setWorkspaceId (0, 5);
	manager ().setUseLayoutIDs (true);
	UMenu* menu = manager ().createWorkspacesMenu ();
	UKeyCode key;
	ASSERT_TRUE (menu->getItem (4)->getKeyCode (key));
	EXPECT_EQ (String (menu->getItem (4)->getTitle ()), ConstString ("(1) - Workspace 1"));
	EXPECT_EQ (key.virtualKey, kKeyNumPad0 + 5);
	EXPECT_EQ (key.modifiers, UKeyCode::kAlt);
	EXPECT_FALSE (menu->getItem (5)->getKeyCode (key)) << "a workspace without an ID carries no key command";
	ASSERT_TRUE (menu->getItem (2)->getKeyCode (key));
	// Setting bit 0x20 folds the case of an ASCII letter: 'W' is 0x57 and becomes 0x77, 'w'.
	// Either case passes.
	EXPECT_EQ (key.character | 0x20, u'w') << "Organize";
	// This fixture keeps no list of menus, so the test takes its menu out of the manager and
	// releases it.
	manager ().removeMenu (menu);
	menu->release ();
}
