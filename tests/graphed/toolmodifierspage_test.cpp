// The "Tool Modifiers" page: its view's width, the keys shown while held,
// assigning with and without an overwrite question, the translated category
// list, and a working copy that reaches the global pool only on apply.

#include "gui/dialogs/dialogtesting.h"

#include "../gui/translationfile.h"
#include "base/fattributes.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "collect/cmarray.h"
#include "graphed/geditmodifierpage.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/uctrler.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/app/ucontrol.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/utranslator.h"
#include "gui/views/ustringlist.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace geditmodifierpage_test {

// Reads a cell straight from the set, without a table or view. Rows follow the sorted action
// names, not the order in which the actions were added; column 0 is the name and column 1 the
// keys.
std::string cellText (GEditModifiers* set, int32 column, int32 row)
{
	String text;
	GEditModifierDef::getCellText (set, column, row, text);
	return text.text8 ();
}

// Builds the expected text from a key code that has modifier bits but no key, so the tests need no
// spelled-out modifier names.
std::string modifiersOnly (uint8 bits)
{
	String text;
	UKeyCode (0, 0, bits).toString (text, true, true);
	return text.text8 ();
}

// Finds a button of the open modal window by its tag. Without a desktop or a modal window the
// result is null, so callers check for a dialog first.
UControl* questionButton (int32 tag)
{
	UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
	return dialog ? UModalDialog::findControlByTag (dialog, tag) : nullptr;
}

// A pool of its own in the shape of the global one.
GEditModifierPool* makePool ()
{
	// The values are modifier bits: "Shared Copy" with 3 combines the bits 1 and 2. The values
	// within a set differ, so the pool starts without conflicts. The caller releases the pool,
	// which takes over the sets.
	auto* pool = new GEditModifierPool;
	auto* drag = new GEditModifiers ("Drag & Drop");
	drag->setModifiers ("Copy", 2);
	drag->setModifiers ("Shared Copy", 3);
	drag->setModifiers ("Constraint Direction", 4);
	pool->addModifiers (drag);
	auto* tools = new GEditModifiers ("Select Tool");
	tools->setModifiers ("Toggle", 4);
	pool->addModifiers (tools);
	return pool;
}

// Gives each test a private pool with a view on it, and protects the process-wide state the page
// code touches: the global pool's sets, the held modifier keys and the one-time procedures. The
// private pool must be filled before the view is made, because the view fills its lists from it.
class ModifierPageTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		// The global pool's sets come back as they were after the test.
		if (CmArray* sets = GEditModifierPool::instance ()->getModifierList ())
			for (int32 i = 0; i < sets->getCount (); i++)
			{
				// The extra reference keeps the set alive when TearDown empties the global list.
				sets->at (i)->addRef ();
				savedSets.push_back (sets->at (i));
			}
		pool = makePool ();
		view = new GEditModifierView (URect (0, 0, 400, 240), pool);
		// Starts with no keys held, so the first idle call does not pick up modifiers from an
		// earlier test.
		gController->setModifiers (0);
	}
	void TearDown () override
	{
		gController->setModifiers (0);
		// The view goes before the pool because it works on the pool's sets.
		view->release ();
		pool->release ();
		if (CmArray* sets = GEditModifierPool::instance ()->getModifierList ())
		{
			// Emptying the list drops sets that the test added. Adding the saved ones then hands
			// over the references taken in SetUp; without a list they are released instead, so
			// neither path leaks them.
			sets->removeAll ();
			for (CmObject* set : savedSets)
				sets->add (set);
		}
		else
			for (CmObject* set : savedSets)
				set->release ();
		savedSets.clear ();
		// A load's defaults snapshot lives until an application's end runs the
		// exit list: end as one would, then the lists come back as they were.
		{
			OneTimeListsSaved lists;
			OneTimeProcedure::runStartup (0);
			OneTimeProcedure::runExit ();
		}
		DialogTest::TearDown ();
	}
	// Selects the table row of the action, holds the keys and clicks Assign.
	void assign (const char8* action, uint32 keys)
	{
		GEditModifiers* set = view->getDefinition ()->getModifiers ();
		for (int32 i = 0; i < set->countActions (); i++)
			if (std::string (set->getActionName (i)) == action)
			{
				// The old selection is cleared so that the assignment applies to one row. If no
				// action has the given name, nothing is selected anew and the earlier selection
				// stays in force.
				view->getTable ()->selectNone ();
				view->getTable ()->selectRow (i);
			}
		gController->setModifiers (keys);
		// The idle call is what makes the view notice the held keys. Without it, Assign would work
		// with the combination seen before.
		view->onIdle (0);
		// A temporary value with the tag of the Assign button stands for the click. The view is
		// notified directly, so no mouse event or real button is involved.
		UIntValue press (0, 1);
		press.setTag (GEditModifierView::kAssignTag);
		press.setIntValue (1);
		view->objectChanged (&press, 1);
	}
	GEditModifiers* drag () { return pool->findModifiers ("Drag & Drop"); }

	GEditModifierPool* pool = nullptr;
	GEditModifierView* view = nullptr;
	std::vector<CmObject*> savedSets;
};

TEST_F (ModifierPageTest, ShowsTheFirstSetsActionsInNameOrder)
{
	EXPECT_EQ (view->getDefinition ()->getModifiers (), drag ());
	EXPECT_EQ (view->getTable ()->getRowCount (), 3);
	// A new view has its first row selected, so Assign has a target before the user picks one.
	EXPECT_EQ (view->getTable ()->getFirstSelectedRow (), 0);
	EXPECT_EQ (cellText (drag (), 0, 0), "Constraint Direction");
	EXPECT_EQ (cellText (drag (), 1, 0), modifiersOnly (4));
	// In name order the rows are Constraint Direction, Copy and Shared Copy, so Copy is row 1. An
	// action without modifiers shows "(none)" rather than an empty cell.
	drag ()->setModifiers ("Copy", 0);
	EXPECT_EQ (cellText (drag (), 1, 1), "(none)");
}

TEST_F (ModifierPageTest, DisplayFollowsTheHeldKeys)
{
	String shown;
	// The value 5 combines the bits 1 and 4, so the display must show two modifiers at once.
	gController->setModifiers (5);
	view->onIdle (0);
	view->getModifierDisplay ()->getText (shown);
	EXPECT_EQ (std::string (shown.text8 ()), modifiersOnly (5));
	// Guards the comparison above, which would also hold if both texts were empty.
	EXPECT_FALSE (std::string (shown.text8 ()).empty ());
	EXPECT_EQ (view->getLastModifiers (), 5u);
	gController->setModifiers (0);
	view->onIdle (0);
	view->getModifierDisplay ()->getText (shown);
	// The display is blank when no keys are held, unlike the table, which writes "(none)" for an
	// action without keys.
	EXPECT_EQ (std::string (shown.text8 ()), "");
}

TEST_F (ModifierPageTest, AssigningNoKeysClearsWithoutAQuestion)
{
	// The watchdog barks at any dialog: none may open.
	assign ("Copy", 0);
	EXPECT_EQ (drag ()->getModifiers ("Copy"), 0);
	EXPECT_EQ (frontDialog (), nullptr);
	// The action's own combination asks nothing either.
	assign ("Shared Copy", 3);
	EXPECT_EQ (drag ()->getModifiers ("Shared Copy"), 3);
	// No action of this set uses 8, so the combination is free and is assigned at once.
	assign ("Copy", 8);
	EXPECT_EQ (drag ()->getModifiers ("Copy"), 8);
}

TEST_F (ModifierPageTest, TakenCombinationAsksOnceBeforeOverwriting)
{
	int32 questions = 0;
	// The reaction is set up before assigning because the question is modal: the call to assign
	// does not return until the dialog is answered.
	then ([&] {
		questions++;
		ASSERT_NE (frontDialog (), nullptr);
		clickOn (questionButton (UAlertController::kButton2Tag));
	});
	assign ("Copy", 4);
	EXPECT_EQ (questions, 1);
	// The second button declines: Copy keeps 2 and the owner of the combination keeps 4.
	EXPECT_EQ (drag ()->getModifiers ("Copy"), 2);
	EXPECT_EQ (drag ()->getModifiers ("Constraint Direction"), 4);

	then ([&] {
		questions++;
		// Return accepts the question. Copy moves from 2 to 4 and Constraint Direction drops to 0,
		// so the combination changes owner and the set stays free of conflicts.
		testing_::typeKey (VK_RETURN);
	});
	assign ("Copy", 4);
	EXPECT_EQ (questions, 2);
	EXPECT_EQ (drag ()->getModifiers ("Copy"), 4);
	EXPECT_EQ (drag ()->getModifiers ("Constraint Direction"), 0);
	EXPECT_FALSE (drag ()->hasConflicts ());
}

TEST_F (ModifierPageTest, CategoriesAreTranslatedAndSortedAndKeepTheSetName)
{
	FTranslationTable* table = FTranslationTable::instance ();
	table->setLanguageAndLoadFile ("de", nullptr);
	std::string file = translationtest::makeFile ({{"us", "English"}, {"de", "Deutsch"}},
	                                              {{"Drag & Drop", {{"de", "Ziehen"}}}, {"Select Tool", {{"de", "Auswahl"}}}},
	                                              false);
	ASSERT_TRUE (table->loadMemory (file.data (), int32 (file.size ()), true));
	// A second view is needed, since the one from SetUp filled its category list before the German
	// names were loaded.
	auto* translated = new GEditModifierView (URect (0, 0, 400, 240), pool);
	UStringList* list = translated->getCategoryList ();
	ASSERT_EQ (list->countStrings (), 2);
	// "Auswahl" sorts before "Ziehen": the first row is the select tool's set.
	EXPECT_EQ (translated->getDefinition ()->getModifiers (), pool->findModifiers ("Select Tool"));
	// Row 1 shows "Ziehen", yet the set found must be "Drag & Drop". The view therefore has to
	// keep the original set name next to the translated text.
	list->getSelectionValue ().setIntAndEdit (1);  // as a click on the row
	EXPECT_EQ (translated->getDefinition ()->getModifiers (), drag ());
	translated->release ();
	// The translation table is shared by the whole process, so it is loaded again instead of being
	// left with the test's names.
	table->loadTranslations (true);
}

TEST_F (ModifierPageTest, WorkingCopyReachesTheGlobalPoolOnlyOnApply)
{
	GEditModifierPool* global = GEditModifierPool::instance ();
	// The global pool can already hold a set of this name, so it is reused if present and its
	// values are set below in either case.
	GEditModifiers* set = global->findModifiers ("Page Test");
	if (!set)
	{
		set = new GEditModifiers ("Page Test");
		global->addModifiers (set);
	}
	set->setModifiers ("Move", 1);
	set->setModifiers ("Stretch", 4);

	auto* page = new GEditModifierPreference;
	page->resetToDefault ();  // no snapshot, no working copy: nothing
	UView* shown = page->createView (URect (10, 10, 310, 200));
	ASSERT_NE (shown, nullptr);
	// The requested rectangle is 300 wide, from 10 to 310, but the view comes out at 350.
	EXPECT_EQ (shown->getWidth (), 350);
	GEditModifiers* working = page->getWorkingCopy ()->findModifiers ("Page Test");
	ASSERT_NE (working, nullptr);
	// The page must edit a copy. If this were the same object, every change would reach the global
	// pool without apply.
	EXPECT_NE (working, set);
	working->setModifiers ("Move", 8);
	page->resetToDefault ();
	EXPECT_EQ (working->getModifiers ("Move"), 8) << "no defaults before a load";
	page->closeView ();
	shown->release ();
	// Closing the view without apply discards the edit: the working copy had 8, the global set
	// still has 1.
	EXPECT_EQ (set->getModifiers ("Move"), 1);

	// A load takes the defaults snapshot, then changes the global pool.
	FAttributes* stored = new FAttributes;
	FAttributes* inner = new FAttributes;
	// The stored form names modifiers by text; "Alt" is read back as the value 2.
	inner->setString8 ("Move", "Alt");
	stored->setObject ("Page Test", inner, true);
	page->restoreAttributes (stored);
	stored->release ();
	EXPECT_EQ (set->getModifiers ("Move"), 2);

	shown = page->createView (URect (0, 0, 400, 200));
	// Opening the view again makes a fresh working copy, so the old pointer must be replaced. The
	// new copy starts from the loaded value 2, not from the discarded 8.
	working = page->getWorkingCopy ()->findModifiers ("Page Test");
	EXPECT_EQ (working->getModifiers ("Move"), 2);
	// The table shows the set; after the reset it shows the default.
	auto* pageView = static_cast<GEditModifierView*> (shown);
	UStringList* list = pageView->getCategoryList ();
	// The list is sorted and may hold other sets of the global pool, so the row is searched by
	// name instead of assumed.
	for (int32 row = 0; row < list->countStrings (); row++)
		if (String (list->getStringAt (row)) == ConstString ("Page Test"))
			list->getSelectionValue ().setIntAndEdit (row);
	ASSERT_EQ (pageView->getDefinition ()->getModifiers (), working);
	EXPECT_EQ (cellText (working, 1, 0), modifiersOnly (2));
	page->resetToDefault ();
	// The reset brings back 1, the value from before the load, and the table follows. The global
	// set keeps the loaded 2 until apply copies the working values over.
	EXPECT_EQ (working->getModifiers ("Move"), 1);
	EXPECT_EQ (cellText (pageView->getDefinition ()->getModifiers (), 1, 0), modifiersOnly (1));
	EXPECT_EQ (set->getModifiers ("Move"), 2);
	page->apply ();
	EXPECT_EQ (set->getModifiers ("Move"), 1);
	page->closeView ();
	shown->release ();
	page->release ();
}

TEST_F (ModifierPageTest, PageComesOnlyWithTheSwitchBeforeTheFirstSet)
{
	// The global pool's sets step aside for the test and come back after it.
	GEditModifierPool* global = GEditModifierPool::instance ();
	CmArray* sets = global->getModifierList ();
	CmArray kept;
	// With ownership on, the array releases its entries when it goes away. The references added in
	// the loop are thus its own, and the sets outlive the removal from the global list.
	kept.ownership = 1;
	for (int32 i = 0; i < sets->getCount (); i++)
	{
		sets->at (i)->addRef ();
		kept.add (sets->at (i));
	}
	sets->removeAll ();

	auto* manager = new GPreferenceManager;
	// The page is registered with the manager this global points to, so a fresh one shows exactly
	// what the pool adds.
	gPreferenceManager = manager;
	// A folder path is a list of translated names closed by a null pointer.
	const char16* editing[] = {FTranslationTable::lookup (u"Editing"), nullptr};
	global->addModifiers (new GEditModifiers ("First"));
	EXPECT_EQ (manager->findFolder (editing, false), nullptr) << "the switch is off";
	// The test relies on finding the switch off, and nothing below turns it off again. A test that
	// enables the page earlier would break the first check.
	GEditModifierPool::enablePreferencePage ();
	global->addModifiers (new GEditModifiers ("Later"));
	EXPECT_EQ (manager->findFolder (editing, false), nullptr) << "only the first set brings the page";

	// The list has to be empty again, because the page is added when a set joins an empty pool
	// with the switch on. "Later" joined a pool that already held "First".
	sets->removeAll ();
	global->addModifiers (new GEditModifiers ("First"));
	const char16* page[] = {FTranslationTable::lookup (u"Editing"), FTranslationTable::lookup (u"Tool Modifiers"), nullptr};
	GPreference* registered = manager->findPreference (page);
	ASSERT_NE (registered, nullptr);
	EXPECT_TRUE (registered->isKindOf ("GEditModifierPreference"));
	// The global pointer is cleared before the release so that no code can reach the manager while
	// it goes away.
	gPreferenceManager = nullptr;
	manager->release ();

	sets->removeAll ();
	for (int32 i = 0; i < kept.getCount (); i++)
	{
		// Both arrays own their entries, so each set needs another reference before it joins the
		// global list; "kept" releases its own at the end of the test.
		kept.at (i)->addRef ();
		sets->add (kept.at (i));
	}
}

TEST_F (ModifierPageTest, SettingsFileHoldsTheStoredForm)
{
	GEditModifierPool* global = GEditModifierPool::instance ();
	GEditModifiers* set = global->findModifiers ("File Test");
	if (!set)
	{
		set = new GEditModifiers ("File Test");
		global->addModifiers (set);
	}
	// The value 5 is 1 for Shift plus 4 for Ctrl, which is why the file must contain "Shift+Ctrl".
	set->setModifiers ("Grab", 5);
	auto* page = new GEditModifierPreference;
	page->storeToSettings ();
	bool found = false;
	// The settings file is searched for below the test folder by the start of its name, so the
	// test depends on neither its subfolder nor its extension.
	for (const auto& item : std::filesystem::recursive_directory_iterator (folder))
		if (item.is_regular_file () && item.path ().filename ().string ().rfind ("Edit Modifiers", 0) == 0)
		{
			std::ifstream in (item.path ());
			std::stringstream text;
			text << in.rdbuf ();
			EXPECT_NE (text.str ().find ("EditModifiers"), std::string::npos);
			EXPECT_NE (text.str ().find ("Shift+Ctrl"), std::string::npos);
			found = true;
		}
	EXPECT_TRUE (found) << "no settings file below " << folder;

	// The value is cleared in memory first, so the 5 found afterwards can only come from the file.
	set->setModifiers ("Grab", 0);
	page->restoreFromSettings ();
	EXPECT_EQ (set->getModifiers ("Grab"), 5);
	page->release ();
}

} // namespace geditmodifierpage_test
