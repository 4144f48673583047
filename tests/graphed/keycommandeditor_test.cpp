// The key-command editor's controller over the views it makes for the
// "KeyCommands" template: assigning, removing, finding and searching keys,
// alternative key sets, macros, and what it asks the user. The dialogs here
// need an application controller, whose end runs the exit procedures: this
// file runs after the browser's test.

#include "gui/dialogs/alertrecorder.h"
#include "gui/dialogs/dialogtesting.h"
#include "savefaults.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "collect/cmarray.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandeditcontroller.h"
#include "graphed/gcommandinformer.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "graphed/ukeycodeedit.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ucontrol.h"
#include "gui/app/upopupwindow.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ucommondialog.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/skin/uiviewelement.h"
#include "gui/utranslator.h"
#include "gui/views/ustringlist.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace commandeditor_test {

namespace fs = std::filesystem;

// A character key is given by its character, a function key by a number with no character. The
// last value holds the modifiers.
const UKeyCode kCtrlS (u's', 0, UKeyCode::kControl);
const UKeyCode kF5 (0, 44, 0);
const UKeyCode kF9 (0, 48, 0);

// Maps a host path to drive Z: with backslashes, so "/tmp/a" becomes "Z:\tmp\a". The cast through
// unsigned char keeps a byte above 127 from being sign-extended. Bytes are widened one by one, so
// the path should be ASCII.
std::u16string windowsText (const std::string& host)
{
	std::u16string text = u"Z:";
	for (char c : host)
		text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
	return text;
}

// Searches depth first below view, without testing view itself. The first match in subview order
// wins, and null means there is none.
UView* firstOfClass (UView* view, const char8* className)
{
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf (className))
			return sub;
		if (UView* found = firstOfClass (sub, className))
			return found;
	}
	return nullptr;
}

// Each test starts with an open editor, a temporary data folder and six commands in three
// categories. File/Save and Edit/Copy have a key at the start, the other four have none, and the
// expected owners and counts in the tests rest on that.
class KeyCommandEditorTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		buildKeyNameTables ();
		// mkdtemp writes the final name into this array, so it cannot be a string literal.
		char pattern[] = "/tmp/trackloft-keyeditor-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		fs::create_directories (root + "/data");
		// Redirects the application data folder before the editor opens, so the key sets and saved
		// key commands of a test land below root.
		getApplicationDataFolder () = FNPath (windowsText (root + "/data").c_str (), FPath::kFolder);
		manager.setMacrosEnabled (true);
		manager.addCommand ("File", "Save", u"Save", kCtrlS);
		manager.addCommand ("File", "Open", u"Open", UKeyCode ());
		manager.addCommand ("Edit", "Cut", u"Cut", UKeyCode ());
		manager.addCommand ("Edit", "Copy", u"Copy", kF5);
		manager.addCommand ("Edit", "Undo", u"Undo", UKeyCode ());
		manager.addCommand ("View", "Zoom In", u"Zoom In", UKeyCode ());
		// Installed before the editor opens, so an alert raised from then on is noted in shown and
		// answered from answers.
		alerts->install ();
		open ();
	}
	void TearDown () override
	{
		// The editor closes while the alert recorder and the data folder are still in place, since
		// closing sends it a message it may act on.
		close ();
		alerts->uninstall ();
		alerts->release ();
		// Reset before root is deleted, so the application is not left with a path to a removed
		// folder.
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		fs::remove_all (root);
		DialogTest::TearDown ();
	}

	// Builds the views the template names into one parent and opens.
	void open ()
	{
		// Plays the part of the template loader. For these five names the editor makes the view
		// itself. What verifyView returns is what goes into the parent, so the editor can note or
		// exchange a view there. templateViewCreated comes after all views are in, and "Before
		// Open" last.
		editor = new GCommandEditController (&manager, "KeyCommands");
		parent = new UView (URect (0, 0, 800, 600), "KeyCommands");
		for (const char8* name : {"commandTree", "keyList", "keyInput", "macroView", "altKeySetList"})
		{
			UIViewElement element;
			element.setName (name);
			element.setSizeRect (URect (0, 0, 300, 200));
			UView* view = editor->createView (&element, nullptr);
			ASSERT_NE (view, nullptr) << name;
			parent->addView (editor->verifyView (view, &element));
		}
		// These two are plain views that the editor does not create but gets to see through
		// verifyView. It later takes macroControls out of the parent and puts it back.
		for (const char8* name : {"showMacros", "macroControls"})
		{
			UIViewElement element;
			element.setName (name);
			UView* view = new UView (URect (0, 500, 300, 560), name);
			parent->addView (editor->verifyView (view, &element));
		}
		editor->templateViewCreated (parent, nullptr);
		send ("Before Open");
	}
	void close ()
	{
		// A test may close and reopen the editor itself. The null check makes a second close
		// harmless.
		if (!editor)
			return;
		send ("Before Close");
		// The views go before the controller that made them.
		parent->release ();
		editor->release ();
		editor = nullptr;
	}
	int32 send (const char8* name)
	{
		FMessage* message = new FMessage (name);
		int32 answer = editor->notify (message);
		message->release ();
		return answer;
	}
	// Sets the value to 1 as an edit, so the editor is told about it as about a click. Even a
	// switch gets 1 each time: pressing showMacros twice shows and then hides the macro controls.
	void press (const char8* name) { editor->getValues ()->setIntAndEdit (name, 1); }
	// Puts the key into the key field. No command gets it until assignKeyCommand is pressed.
	void type (const UKeyCode& key) { ASSERT_TRUE (editor->getKeyField ()->onKeyDown (key)); }
	// Gives "category/name" of the command that has the key, or "none". It asks the manager, so it
	// checks the real binding and not what the editor displays.
	std::string owner (const UKeyCode& key)
	{
		GKeyCommand* binding = manager.findKeyCommand (key);
		return binding ? std::string (binding->getCategory ().text8 ()) + "/" + binding->getName ().text8 () : "none";
	}
	std::vector<std::u16string> keyRows ()
	{
		std::vector<std::u16string> rows;
		for (int32 i = 0; i < editor->getKeyList ()->countStrings (); i++)
			rows.push_back (editor->getKeyList ()->getStringAt (i).text16 ());
		return rows;
	}
	std::u16string text (const char8* name)
	{
		String value;
		editor->getValues ()->toString (name, value);
		// Made wide first, because the text is then read as 16-bit characters. A null text counts
		// as empty.
		value.makeWide ();
		return value.text16 () ? value.text16 () : u"";
	}
	std::string focused ()
	{
		GCommand* command = editor->getCurrentCommand ();
		return command ? std::string (command->getCategory ().text8 ()) + "/" + command->getName ().text8 () : "none";
	}
	// Inside the next text prompt: type the name, then confirm.
	void answerPrompt (const char16* name)
	{
		// Queued before the press that opens the prompt, because the press does not return until
		// the prompt is closed. The lambda keeps the pointer and not the text, so name must still
		// be valid when the prompt appears. String literals are.
		then ([name] {
			auto* dialog = dynamic_cast<UCommonDialog*> (frontDialog ());
			ASSERT_NE (dialog, nullptr);
			auto* edit = static_cast<UTextEdit*> (firstOfClass (dialog, "UTextEdit"));
			ASSERT_NE (edit, nullptr);
			edit->setText (name);
			UControl* button = UModalDialog::findControlByTag (dialog, 1);
			ASSERT_NE (button, nullptr);
			// Presses the button by setting its value to the maximum as an edit, as press does
			// with 1.
			static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
		});
	}
	// Writes the key commands of source as a set file without going through the editor, into the
	// folder where the editor stores its own sets.
	void writeSet (const std::string& name, GCommandManager& source)
	{
		TRefHolder<FAttributes> tree (new FAttributes, false);
		source.storeAttributes (tree);
		FNPath path (windowsText (root + "/data/Alt_Keycommands/" + name + ".xml").c_str (), FPath::kFile);
		fs::create_directories (root + "/data/Alt_Keycommands");
		FStream* stream = nativeFileSystem->createFile (&path, kOpenWrite, nullptr);
		ASSERT_NE (stream, nullptr);
		{
			// The inner block ends the context before the stream is closed, so nothing it does on
			// destruction meets a closed stream.
			FAttrXmlContext context (stream, true);
			writeAttributesXml (context, "KeyCommands", tree);
		}
		nativeFileSystem->closeStream (stream);
	}
	// The files below the root, each with '/' between its folders on every host.
	std::vector<std::string> setFiles ()
	{
		std::vector<std::string> names;
		// With an error code the walk starts empty instead of throwing when root cannot be read.
		// Folders are left out, so a set folder without files still gives an empty list. The order
		// is that of the file system, so an exact comparison suits a single file.
		std::error_code ignored;
		for (auto& entry : fs::recursive_directory_iterator (root, ignored))
			if (entry.is_regular_file ())
				names.push_back (entry.path ().lexically_relative (root).generic_string ());
		return names;
	}

	std::string root;
	GCommandManager manager;
	GCommandEditController* editor = nullptr;
	UView* parent = nullptr;
	AlertRecorder* alerts = new AlertRecorder;
};

} // namespace commandeditor_test

using namespace commandeditor_test;

TEST_F (KeyCommandEditorTest, TheNamedValuesViewsAndConditionAreOffered)
{
	for (const char8* name : {"ok", "resetAll", "resetCurrent", "showMacros", "newMacro", "deleteMacro", "addToMacro",
	                          "expandAll", "collapseAll", "removeKeyCommand", "assignKeyCommand", "findCommandFromKey",
	                          "search", "storageFilter", "importKeyFile", "storeAlternateSet", "deleteAlternateSet",
	                          "loadAlternateSet", "searchText", "assignedCommand"})
		EXPECT_NE (editor->getValue (name), nullptr) << name;
	EXPECT_EQ (editor->getValue ("nothing"), nullptr);
	EXPECT_TRUE (editor->testCondition ("macroCommands"));
	// The condition follows the manager's setting at the moment it is asked, not the one at
	// opening.
	manager.setMacrosEnabled (false);
	EXPECT_FALSE (editor->testCondition ("macroCommands"));
	manager.setMacrosEnabled (true);
	EXPECT_FALSE (editor->testCondition ("other"));
	EXPECT_NE (editor->getCommandView (), nullptr);
	EXPECT_NE (editor->getMacroView (), nullptr);
	EXPECT_EQ (editor->getMacroControls ()->getParent (), nullptr) << "hidden once built";
	press ("showMacros");
	EXPECT_EQ (editor->getMacroControls ()->getParent (), parent);
	press ("showMacros");
	EXPECT_EQ (editor->getMacroControls ()->getParent (), nullptr);
}

TEST_F (KeyCommandEditorTest, AssigningAKeyAsksOnlyWhenAnotherCommandHasIt)
{
	editor->selectCommand ("Edit", "Cut");
	ASSERT_EQ (focused (), "Edit/Cut");
	type (kCtrlS);
	// Names the command that has the typed key now, not the focused one that may get it.
	EXPECT_EQ (text ("assignedCommand"), u"File - Save");
	// Answer 2 cancels and answer 1 confirms.
	alerts->answers = {2};
	press ("assignKeyCommand");
	ASSERT_EQ (alerts->shown.size (), 1u);
	EXPECT_EQ (alerts->shown[0], u"\"Ctrl+S\" is already used as key command by \"File->Save\".\nDo you want to "
	                             u"reassign this existing key command?");
	EXPECT_EQ (owner (kCtrlS), "File/Save") << "cancelled";
	EXPECT_FALSE (manager.hasKeyCommand ("Edit", "Cut"));

	alerts->answers = {1};
	press ("assignKeyCommand");
	EXPECT_EQ (alerts->shown.size (), 2u);
	// The key moves instead of being shared: Save loses it when Cut gets it.
	EXPECT_EQ (owner (kCtrlS), "Edit/Cut");
	EXPECT_EQ (keyRows (), (std::vector<std::u16string> {u"Ctrl+S"}));
	EXPECT_EQ (text ("assignedCommand"), u"Edit - Cut");
	EXPECT_TRUE (editor->isModified ());

	press ("assignKeyCommand");
	EXPECT_EQ (alerts->shown.size (), 2u) << "a key the command has asks nothing";
	// Ctrl+S on Cut and F5 on Copy make two. A third would mean that the repeated assignment added
	// the key again.
	EXPECT_EQ (manager.countKeyCommands (), 2);
}

TEST_F (KeyCommandEditorTest, RemovingTheKeyInTheFieldEmptiesTheField)
{
	editor->selectCommand ("Edit", "Copy");
	type (kF5);
	EXPECT_EQ (text ("assignedCommand"), u"Edit - Copy");
	ASSERT_EQ (keyRows (), (std::vector<std::u16string> {u"F5"}));
	// The selected row decides which key is removed. The same key is also in the field, which is
	// why the field has to be emptied.
	editor->getKeyList ()->selectRow (0);
	alerts->answers = {1};
	press ("removeKeyCommand");
	ASSERT_EQ (alerts->shown.size (), 1u);
	EXPECT_EQ (alerts->shown[0], u"Do you want to remove this key command\n\"F5\" ?");
	EXPECT_EQ (owner (kF5), "none");
	EXPECT_TRUE (keyRows ().empty ());
	// The field and the name of the assigned command are checked apart, since one could be cleared
	// while the other stays stale.
	String shown;
	editor->getKeyField ()->getText (shown);
	EXPECT_TRUE (shown.isEmpty ());
	EXPECT_EQ (text ("assignedCommand"), u"");
}

TEST_F (KeyCommandEditorTest, FindingAKeyFocusesItsCommand)
{
	type (kF5);
	press ("findCommandFromKey");
	EXPECT_EQ (focused (), "Edit/Copy");
}

TEST_F (KeyCommandEditorTest, SearchingWalksTheMatchesAndStartsAgainAtTheTop)
{
	// Sorted by title: Edit (Copy, Cut, Undo), File (Open, Save), View (Zoom In).
	editor->getValues ()->setTextEx (GCommandEditController::kSearchText, u"O", false);
	// From the last match the search starts again at the top.
	editor->selectCommand ("View", "Zoom In");
	// "O" is in Copy, Undo, Open and Zoom In, but not in Cut or Save. The search starts on Zoom
	// In, itself a match, so the first press has to go past it to Copy. The fourth press reaches
	// Zoom In again and the fifth wraps to Copy.
	std::vector<std::string> seen;
	for (int i = 0; i < 5; i++)
	{
		press ("search");
		seen.push_back (focused ());
	}
	EXPECT_EQ (seen, (std::vector<std::string> {"Edit/Copy", "Edit/Undo", "File/Open", "View/Zoom In", "Edit/Copy"}))
	    << "part of a title, in any case";
}

TEST_F (KeyCommandEditorTest, InStorageModeNothingMarkedWritesNoSet)
{
	// With the filter on, the marked entries are what gets stored. None is marked, so no file
	// appears although the prompt is given a name.
	editor->getValues ()->setIntAndEdit ("storageFilter", 1);
	answerPrompt (u"Marked");
	press ("storeAlternateSet");
	EXPECT_TRUE (setFiles ().empty ());

	// With the filter off no marks are needed, and the same steps write the file.
	editor->getValues ()->setIntAndEdit ("storageFilter", 0);
	answerPrompt (u"All");
	press ("storeAlternateSet");
	EXPECT_EQ (setFiles (), (std::vector<std::string> {"data/Alt_Keycommands/All.xml"}));
	EXPECT_EQ (editor->getAlternateSetList ()->countStrings (), 1);
}

TEST_F (KeyCommandEditorTest, ASetNameThatIsNoPlainFileNameIsRefused)
{
	// Covers the parent and current folder, both separators, a drive prefix, Windows device names
	// in either case and with an extension, and the empty name.
	for (const char16* name : {u"..", u".", u"..\\evil", u"sub/evil", u"C:evil", u"CON", u"nul.txt", u"com1", u""})
	{
		// Cleared for each name, so the count of 1 below belongs to this name alone.
		alerts->shown.clear ();
		answerPrompt (name);
		press ("storeAlternateSet");
		EXPECT_TRUE (setFiles ().empty ()) << std::string (String (name).text8 ());
		EXPECT_EQ (alerts->shown.size (), 1u);
	}
	// Shows that the refusals come from the names: a name with a space is accepted by the same
	// steps.
	answerPrompt (u"Plain name");
	press ("storeAlternateSet");
	EXPECT_EQ (setFiles (), (std::vector<std::string> {"data/Alt_Keycommands/Plain name.xml"}));
}

TEST_F (KeyCommandEditorTest, AFailedStepOfStoringASetKeepsTheSetOfThatNameAndIsReported)
{
	answerPrompt (u"Kept");
	press ("storeAlternateSet");
	ASSERT_EQ (setFiles (), (std::vector<std::string> {"data/Alt_Keycommands/Kept.xml"}));
	// Changes the commands after the first store, so a second store would write something other
	// than what the file holds. Without this, an overwritten set could look like a kept one.
	manager.addCommand ("Edit", "Paste", u"Paste", kF9);
	const std::string path = root + "/data/Alt_Keycommands/Kept.xml";
	// The callback answers true when the save raised no alert, which is how success looks to the
	// user. The alerts are cleared and the prompt queued again on each run, because each save uses
	// them up.
	std::string problems = savefaults::failEachStep (path, windowsText (path), true, [&] {
		alerts->shown.clear ();
		answerPrompt (u"Kept");
		press ("storeAlternateSet");
		return alerts->shown.empty ();
	}, true);
	EXPECT_EQ (problems, "");
	// Storing under a name that exists must not add a second row for it.
	EXPECT_EQ (editor->getAlternateSetList ()->countStrings (), 1);
}

// A key set stored over a read-only set of that name, the key commands saved
// on OK and the language chosen for the next start over a read-only file, are
// not written, and the alert says why.
TEST_F (KeyCommandEditorTest, ASaveOverAReadOnlyFileSaysTheFileIsReadOnly)
{
	// Each case holds a file below root, an action that tries to write it, and the exact alert
	// expected. The three actions take different save paths but have to end in the same wording.
	struct Case
	{
		const char* file;
		std::function<void ()> save;
		std::u16string words;
	} cases[] = {
	    {"data/Alt_Keycommands/Kept.xml",
	     [this] {
		     answerPrompt (u"Kept");
		     press ("storeAlternateSet");
	     },
	     u"\"Kept.xml\" could not be saved. The file is read-only."},
	    {"data/Key Commands.xml", [this] { press ("ok"); },
	     u"\"Key Commands.xml\" could not be saved. The file is read-only."},
	    // The language chosen for the next start.
	    {"data/lang.cfg",
	     [] {
		     FTranslationTable table;
		     table.loadLanguage ("de");
		     table.selectLanguage (2);
	     },
	     u"\"lang.cfg\" could not be saved. The file is read-only."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.file);
		const std::string path = root + "/" + c.file;
		fs::create_directories (fs::path (path).parent_path ());
		// The temporary stream is closed at the end of this statement, so "old" is on disk before
		// the file becomes read-only.
		std::ofstream (path) << "old";
		ASSERT_TRUE (SetFileAttributesW (asWCHAR (windowsText (path).c_str ()), FILE_ATTRIBUTE_READONLY));
		alerts->shown.clear ();
		c.save ();
		// Comparing the whole list also fails on a second alert for the same save.
		EXPECT_EQ (alerts->shown, std::vector<std::u16string> {c.words});
		EXPECT_EQ (savefaults::contentOf (path), "old");
		// Lifts the attribute so that remove_all in TearDown does not meet a read-only file.
		SetFileAttributesW (asWCHAR (windowsText (path).c_str ()), FILE_ATTRIBUTE_NORMAL);
	}
}

TEST_F (KeyCommandEditorTest, TogglingCyclesTheSetsInFolderOrder)
{
	// Toggling changes the global manager and not the fixture's own, so that one is emptied here
	// and again at the end.
	GCommandManager* global = GCommandManager::instance ();
	ASSERT_NE (global, nullptr);
	global->removeAllCommands ();
	// Save starts without a key, so a key found later must come from a loaded set.
	global->addCommand ("File", "Save", nullptr, UKeyCode ());
	GCommandManager first;
	first.addCommand ("File", "Save", nullptr, kF5);
	GCommandManager second;
	second.addCommand ("File", "Save", nullptr, kF9);
	writeSet ("Alpha", first);
	writeSet ("beta", second);
	// The position in the cycle is static. Starting from 0, the first toggle loads "Alpha".
	GCommandEditController::setAlternateSetIndex (0);
	std::vector<std::string> loaded;
	std::vector<std::string> popups;
	for (int i = 0; i < 3; i++)
	{
		EXPECT_TRUE (GCommandEditController::toggleAlternateKeyCommands ());
		GKeyCommand* binding = global->findKeyCommand (kF5);
		// F5 is looked up first on purpose of the second round: if loading "beta" left the F5 of
		// "Alpha" in place, this would say "Alpha" again and the comparison would fail.
		loaded.push_back (binding ? "Alpha" : global->findKeyCommand (kF9) ? "beta" : "none");
		CmArray list;
		gDesktop->collectWindowsByClass ("UPopupWindow", list);
		for (int32 w = 0; w < list.getCount (); w++)
		{
			auto* popup = static_cast<UWindow*> (list.at (w));
			// A popup of an earlier round may still be listed while it closes. Skipping it leaves
			// one message for each toggle.
			if (popup->hasWindowFlag (UWindow::kClosing))
				continue;
			if (auto* label = dynamic_cast<ULabel*> (popup->getFirstSubview ()))
				popups.push_back (label->getName ().text8 ());
		}
	}
	EXPECT_EQ (loaded, (std::vector<std::string> {"Alpha", "beta", "Alpha"}));
	EXPECT_EQ (popups, (std::vector<std::string> {"'Alpha' Key Commands Loaded", "'beta' Key Commands Loaded",
	                                              "'Alpha' Key Commands Loaded"}));
	global->removeAllCommands ();
	GCommandEditController::setAlternateSetIndex (0);
}

TEST_F (KeyCommandEditorTest, NewMacrosTakeTheNextFreeNumber)
{
	manager.addMacro ("New Command", u"New Command");
	manager.addMacro ("New Command 01", u"New Command 01");
	press ("newMacro");
	// "New Command" and "New Command 01" are taken, so the next free name ends in 02.
	GCommand* made = manager.findCommand ("Macro", "New Command 02");
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (std::u16string (made->getTitle ().text16 ()), u"New Command 02");
	EXPECT_TRUE (editor->isModified ());
}

TEST_F (KeyCommandEditorTest, AMacroIsNeverAddedToItselfOrToAMacroItRunsAndUndoNeverToAny)
{
	GMacroCommand* macro = manager.addMacro ("Mine", u"Mine");
	GMacroCommand* outer = manager.addMacro ("Outer", u"Outer");
	ASSERT_TRUE (macro && outer);
	outer->appendCommand (macro);
	send ("Before Close");
	// The macros were added directly to the manager. Reopening gives the editor new trees that
	// include them.
	close ();
	open ();
	GTreeViewer* macros = editor->getMacroView ()->getViewer ();
	ASSERT_NE (macros, nullptr);
	GTree* tree = editor->getMacroInformer ()->getTree ();
	// The entries have to be built before findSubEntry can find the macro among them.
	tree->buildAllSubEntries ();
	// The focus in the macro tree picks the macro that receives a command, while selectCommand
	// picks the command to add. Mine stays the receiver for the rest of the test.
	macros->setFocusEntry (tree->getRoot ()->findSubEntry (macro), false, false, true);

	editor->selectCommand ("Macro", "Mine");
	press ("addToMacro");
	EXPECT_EQ (macro->countCommands (), 0);

	// Outer runs Mine: Mine running Outer would never end.
	editor->selectCommand ("Macro", "Outer");
	press ("addToMacro");
	EXPECT_EQ (macro->countCommands (), 0);

	editor->selectCommand ("Edit", "Undo");
	press ("addToMacro");
	EXPECT_EQ (macro->countCommands (), 0);
	// Three additions were refused but one alert was shown: the two that would make a macro run
	// itself are turned down silently.
	ASSERT_EQ (alerts->shown.size (), 1u);
	EXPECT_EQ (alerts->shown[0], u"This command is not allowed to be used in a macro!");

	// An ordinary command goes in with the same focus, so the zero counts above were real refusals
	// and not a missing receiver.
	editor->selectCommand ("Edit", "Cut");
	press ("addToMacro");
	ASSERT_EQ (macro->countCommands (), 1);
	EXPECT_STREQ (macro->getCommand (0)->getName ().text8 (), "Cut");
}

TEST_F (KeyCommandEditorTest, PresetsCarryTheKeyCommandsAndOkSavesThem)
{
	EXPECT_NE (editor->getController ("Preset"), nullptr);
	EXPECT_EQ (editor->getController ("Other"), nullptr);
	// The caller owns the returned object and releases it after applying it.
	CmObject* data = editor->provideObject (&manager);
	ASSERT_NE (data, nullptr);
	// Takes all keys away, so those found afterwards can come from the preset alone.
	manager.clearKeyCommands ();
	editor->applyPreset (&manager, data);
	data->release ();
	EXPECT_EQ (owner (kCtrlS), "File/Save");
	EXPECT_EQ (owner (kF5), "Edit/Copy");
	EXPECT_TRUE (editor->isModified ());

	// Applying a preset changes the manager and marks the editor as modified. The file is written
	// on "ok".
	EXPECT_TRUE (setFiles ().empty ());
	press ("ok");
	EXPECT_EQ (setFiles (), (std::vector<std::string> {"data/Key Commands.xml"}));
}
