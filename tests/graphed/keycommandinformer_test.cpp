// The informers of the key-command editor: the tree shapes they give, the
// "Keys" and "Store" columns of the command tree, the storage marks a click
// sets, and renaming macros in place. The alerts here need an application
// controller, whose end runs the exit procedures: this file runs after the
// browser's test.

#include "gui/dialogs/alertrecorder.h"

#include "base/fupdatehandler.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandinformer.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/uctrler.h"
#include "gui/app/uview.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commandinformer_test {

// Keeps the texts drawn into cells.
class TextPort: public UDrawPort
{
public:
	explicit TextPort (UView* view) : UDrawPort (view) {}
	// Notes the text instead of drawing it. The three lists grow together, so one index gives the
	// text, left edge and alignment of one call.
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32) override
	{
		texts.push_back (text);
		lefts.push_back (rect.rect.left);
		alignments.push_back (alignment);
	}
	std::vector<std::u16string> texts;
	std::vector<int32> lefts;
	std::vector<int32> alignments;
};

// Titles in column order, so a comparison checks the order as well as the set of columns.
std::vector<std::u16string> columnTitles (UColumnList& list)
{
	std::vector<std::u16string> titles;
	for (int32 i = 0; i < list.getColumnCount (); i++)
		titles.push_back (list.getColumnAt (i)->getTitle ().text16 ());
	return titles;
}

// A manager with two categories, macros on, and the trees of both informers.
class InformerTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		buildKeyNameTables ();
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		// Gives up the local reference once the scheme is installed. TearDown takes it out again
		// by setting null.
		scheme->release ();
		manager.setMacrosEnabled (true);
		manager.addCommand ("File", "Save", u"Save", UKeyCode (u's', 0, UKeyCode::kControl));
		// Adding Save a second time gives the same command another key instead of making a second
		// command. The "Keys" column test relies on this.
		manager.addCommand ("File", "Save", u"Save", UKeyCode (0, 44, 0));
		manager.addCommand ("File", "Open", u"Open", UKeyCode ());
		manager.addCommand ("Edit", "Cut", u"Cut", UKeyCode ());
		// The command tree is sorted, while the macro tree is made without that flag.
		commandTree = new GTree (nullptr, &manager, GTree::kSortedTree);
		commands = new GCommandInformer (&manager, commandTree);
		macroTree = new GTree (nullptr, &manager, 0);
		macros = new GMacroCommandInformer (&manager, macroTree, nullptr);
	}
	void TearDown () override
	{
		UScheme::setMainScheme (nullptr);
		// Each informer is released before the tree it works with.
		commands->release ();
		commandTree->release ();
		macros->release ();
		macroTree->release ();
	}
	// Builds all levels first, so that a command below a category can be found as well as the
	// category itself.
	GTreeEntry* entryOf (GTree* tree, CmObject* object)
	{
		tree->buildAllSubEntries ();
		return tree->findEntry (object);
	}

	GCommandManager manager;
	GTree* commandTree = nullptr;
	GCommandInformer* commands = nullptr;
	GTree* macroTree = nullptr;
	GMacroCommandInformer* macros = nullptr;
};

} // namespace commandinformer_test

using namespace commandinformer_test;

TEST_F (InformerTest, TheStoreColumnComesOnlyInStorageMode)
{
	UColumnList list;
	// Sets and later clears this one bit and keeps the other options as they are.
	commands->setOptions (commands->getOptions () | GCommandInformer::kPlainMode);
	ASSERT_TRUE (commands->getColumns (nullptr, &list, 0));
	EXPECT_EQ (columnTitles (list), (std::vector<std::u16string> {u"Commands", u"Keys"}));
	EXPECT_FALSE (list.hasFlag (UColumnList::kMove));
	EXPECT_EQ (list.getColumnAt (0)->getWidth (), 150);
	EXPECT_EQ (list.getColumnAt (1)->getWidth (), 120);
	commands->setOptions (commands->getOptions () & ~GCommandInformer::kPlainMode);
	// Fills the same list a second time. Three titles and not five show that the earlier columns
	// are replaced.
	ASSERT_TRUE (commands->getColumns (nullptr, &list, 0));
	EXPECT_EQ (columnTitles (list), (std::vector<std::u16string> {u"Commands", u"Keys", u"Store"}));
	// For a given object the informer answers false and leaves the list alone, so the three
	// columns are still there.
	EXPECT_FALSE (commands->getColumns (&manager, &list, 0)) << "only for a whole tree";
	EXPECT_EQ (list.getColumnCount (), 3);

	UColumnList macroColumns;
	ASSERT_TRUE (macros->getColumns (nullptr, &macroColumns, 0));
	EXPECT_EQ (columnTitles (macroColumns), (std::vector<std::u16string> {u"Macros"}));
}

TEST_F (InformerTest, TheKeysColumnJoinsTheCommandsKeys)
{
	UView view (URect (0, 0, 300, 20), "cells");
	TextPort port (&view);
	GCommand* save = manager.findCommand ("File", "Save");
	GCommand* open = manager.findCommand ("File", "Open");
	URect cell (100, 0, 220, 16);
	// Column 1 is "Keys". A true answer means the informer has dealt with the cell, even if there
	// was nothing to draw, as for Open, which has no key.
	EXPECT_TRUE (commands->drawCell (entryOf (commandTree, save), &port, cell, 1, 0));
	EXPECT_TRUE (commands->drawCell (entryOf (commandTree, open), &port, cell, 1, 1)) << "drawn: nothing";
	// False leaves the cell to the caller: a category has no keys, and column 0 is the title.
	EXPECT_FALSE (commands->drawCell (entryOf (commandTree, manager.findCategory ("File")), &port, cell, 1, 2));
	EXPECT_FALSE (commands->drawCell (entryOf (commandTree, save), &port, cell, 0, 0));
	// Four calls were made but one text drawn, for Save, the command with keys.
	ASSERT_EQ (port.texts.size (), 1u);
	EXPECT_EQ (port.texts[0], u"Ctrl+S; F5");
	// The cell starts at 100 and the text at 103, so it is inset by 3.
	EXPECT_EQ (port.lefts[0], 103);
	EXPECT_EQ (port.alignments[0], 1);
}

TEST_F (InformerTest, AStoreClickMarksTheEntryAndAllBelowOrWithAModifierTheWholeTree)
{
	AlertWorld world;  // an application controller for the modifier keys
	ASSERT_NE (gController, nullptr);
	GTreeEntry* file = entryOf (commandTree, manager.findCategory ("File"));
	GTreeEntry* save = entryOf (commandTree, manager.findCommand ("File", "Save"));
	GTreeEntry* cut = entryOf (commandTree, manager.findCommand ("Edit", "Cut"));
	ASSERT_TRUE (file && save && cut);
	URect cell;
	EXPECT_FALSE (commands->openEntry (file, cell, 0, nullptr, 0)) << "the viewer's own column";
	EXPECT_FALSE (commands->openEntry (file, cell, 1, nullptr, 0));
	EXPECT_FALSE (file->isChecked ());

	gController->setModifiers (0);
	// Column 2 is "Store", the one column where a click is taken. Marking the category File also
	// marks Save below it.
	EXPECT_TRUE (commands->openEntry (file, cell, 2, nullptr, 0));
	EXPECT_TRUE (file->isChecked ());
	EXPECT_TRUE (save->isChecked ());
	EXPECT_FALSE (cut->isChecked ()) << "another category";

	gController->setModifiers (UKeyCode::kShift);
	// Save is marked at this point, so the click turns it off. Shift carries that new state to the
	// whole tree, including File above it and Cut in another category.
	EXPECT_TRUE (commands->openEntry (save, cell, 2, nullptr, 2));
	gController->setModifiers (0);
	GTreeIterator walk (commandTree, GTreeIterator::kAllEntries);
	int32 entries = 0;
	while (GTreeEntry* entry = walk.next ())
	{
		entries++;
		EXPECT_FALSE (entry->isChecked ()) << "every entry takes the clicked entry's new state";
	}
	// Without this check a walk that finds no entries would pass.
	EXPECT_GE (entries, 6);
}

TEST_F (InformerTest, TheMacroTreeShowsMacrosAsFoldersAndTheirStepsAsLeaves)
{
	// This manager has no macros and the informer no tree. The answer is still true with an empty
	// list, so having no macros does not count as a failure.
	GCommandManager bare;
	CmLinkedList none;
	uint8 options = 0;
	GMacroCommandInformer lonely (&bare, nullptr, nullptr);
	EXPECT_TRUE (lonely.getSubObjects (&bare, &none, options)) << "no category \"Macro\"";
	EXPECT_EQ (none.getCount (), 0);

	GMacroCommand* outer = manager.addMacro ("Outer", u"Outer");
	GMacroCommand* inner = manager.addMacro ("Inner", u"Inner");
	ASSERT_TRUE (outer && inner);
	outer->appendCommand (manager.findCommand ("Edit", "Cut"));
	outer->appendCommand (inner);
	// Built after the macros got their steps, so the entries include them.
	macroTree->buildAllSubEntries ();
	GTreeEntry* outerEntry = macroTree->getRoot ()->findSubEntry (outer);
	ASSERT_NE (outerEntry, nullptr);
	EXPECT_TRUE (outerEntry->isFolder ());
	GTreeEntry* cutStep = outerEntry->getSubEntryAt (0);
	GTreeEntry* innerStep = outerEntry->getSubEntryAt (1);
	ASSERT_TRUE (cutStep && innerStep);
	// Ending at the inner macro keeps the tree finite and lets each macro be opened at one place,
	// its own top-level entry.
	EXPECT_FALSE (innerStep->isFolder ()) << "a macro inside a macro is a leaf";
	EXPECT_EQ (std::u16string (macros->getObjectTitle (inner)), u"Inner");
	// A step that is an ordinary command is shown with its category, while a macro is shown by its
	// title alone.
	EXPECT_EQ (std::u16string (macroTree->getEntryTitle (cutStep)), u"Edit - Cut");
	EXPECT_EQ (std::u16string (macros->getObjectTitle (&manager)), u"Macros");
	UBitmap* icon = nullptr;
	EXPECT_EQ (macros->getObjectIcon (outer, false, icon), -1);
	// Macros can be renamed in place, but an ordinary command cannot, even when it is a step of a
	// macro.
	EXPECT_TRUE (macros->canRename (outer));
	EXPECT_FALSE (macros->canRename (manager.findCommand ("Edit", "Cut")));
}

TEST_F (InformerTest, ARenameToAnotherMacrosNameIsRefused)
{
	GMacroCommand* first = manager.addMacro ("First", u"First");
	GMacroCommand* second = manager.addMacro ("Second", u"Second");
	ASSERT_TRUE (first && second);
	// The key is bound through the macro's name, so a rename that forgot the binding would lose
	// it.
	manager.addKeyCommand ("Macro", "First", UKeyCode (0, 48, 0));
	macroTree->buildAllSubEntries ();
	GTreeEntry* entry = macroTree->getRoot ()->findSubEntry (first);
	ASSERT_NE (entry, nullptr);

	// Notes the alert that a refused name raises.
	AlertWorld alerts;
	EXPECT_FALSE (macros->setEntryTitle (entry, u"Second"));
	ASSERT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (alerts.shown ()[0], u"This name is already used by another macro. Macro names must be unique. "
	                               u"Please type in a new name.");
	// A refused rename leaves the old name in place.
	EXPECT_STREQ (first->getName ().text8 (), "First");

	// The check for a used name leaves out the macro itself, so confirming an unchanged name is
	// accepted.
	EXPECT_TRUE (macros->setEntryTitle (entry, u"First")) << "its own name";
	EXPECT_TRUE (macros->setEntryTitle (entry, u"Renamed"));
	// A rename changes both the name, which finds the macro, and the title, which is displayed.
	EXPECT_STREQ (first->getName ().text8 (), "Renamed");
	EXPECT_EQ (std::u16string (first->getTitle ().text16 ()), u"Renamed");
	EXPECT_TRUE (manager.hasKeyCommand ("Macro", "Renamed")) << "the macro's key follows its name";
	// Still the one alert from the refused name: the two accepted renames raised none.
	EXPECT_EQ (alerts.shown ().size (), 1u);
	// The root stands for the manager and not for a macro, so it refuses a new title.
	EXPECT_FALSE (macros->setEntryTitle (macroTree->getRoot (), u"Manager"));
}
