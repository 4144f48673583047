// Preferences, the preference manager and the preference editor: the three
// copies of a value, settings and presets, the "Preferences" commands, the
// protected password setting and the dialog's pages.

#include "gui/app/windowtesting.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferenceeditor.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "gui/app/uctrler.h"
#include "gui/app/ulistvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextdisplay.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/gpreferencevalueaccessor.h"
#include "gui/views/uvaluebox.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <gtest/gtest.h>

#include <string>

namespace gpreference_test {

// A path is a list of folder titles from the root downwards, closed by nullptr. The manager reads
// up to that end mark, so a new path needs it too.
const char16* const kEditing[] = {u"Editing", nullptr};
const char16* const kGeneral[] = {u"General", nullptr};

// Gives each test its own manager, schemes and emptied Defaults groups, and puts the shared
// pointers back afterwards. Tests create preferences and hand them to the manager without
// releasing them; the manager itself is released in TearDown.
class PreferenceTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		// The base class is set up first and torn down last, so the schemes and the manager exist
		// only inside its lifetime.
		WindowWorldTest::SetUp ();
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		// Gives up the reference from new once both setters have had the scheme; TearDown only
		// resets the two settings and releases nothing.
		scheme->release ();
		// The pool is shared by all tests, so a value left by one would be found by the next. For
		// example, one test stores 9 as "FocusEntry", which would decide the page another editor
		// opens with. A test that uses a further group has to add it here.
		for (const char8* group : {"Editing", "General", "Net", "PreferenceEditor", "UValueBox"})
			FDefaultPool::instance ()->removeDefaults (group, 0);
		manager = new GPreferenceManager;
		// Code that takes no manager argument, such as UValueBox::registerMouseModePreference,
		// reaches this test's manager through the global.
		gPreferenceManager = manager;
	}
	void TearDown () override
	{
		// The global is cleared before the manager is released, so that nothing can reach a dying
		// manager through it.
		gPreferenceManager = nullptr;
		manager->setCommandsEnabled (false);
		manager->release ();
		// The commands live in the command manager, which this fixture does not own, so they are
		// removed by name. A test whose preferences produce other commands must extend the list.
		if (GCommandManager* commands = GCommandManager::instance ())
			for (const char8* name : {"Editing - Snap", "Editing - Mode"})
				commands->removeCommand ("Preferences", name);
		UScheme::setCurrentOverride (nullptr);
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
		WindowWorldTest::TearDown ();
	}
	// Uses the same second argument, 0, as the removal in SetUp, so it addresses the groups that
	// were emptied there. Callers use the result without a null check.
	FDefaults* group (const char8* name) { return FDefaultPool::instance ()->getDefaults (name, 0, true); }
	// Reads what the user would see: the text of the first popup that is not closing and whose
	// first subview is a label. Without such a popup the result is an empty string, which matches
	// none of the expected texts.
	std::string popupText ()
	{
		CmArray list;
		gDesktop->collectWindowsByClass ("UPopupWindow", list);
		for (int32 i = 0; i < list.getCount (); i++)
		{
			auto* popup = static_cast<UWindow*> (list.at (i));
			// A popup from the previous command may still be listed while it goes away; reading it
			// would report the old text for the new command.
			if (popup->hasWindowFlag (UWindow::kClosing))
				continue;
			if (auto* label = dynamic_cast<ULabel*> (popup->getFirstSubview ()))
				return label->getName ().text8 ();
		}
		return "";
	}
	// Hands an "Interpret" message straight to the manager, without going through the command
	// manager. The name selects the preference and the title supplies the text of the popup. The
	// answer is 1 if the manager handled the action and 0 if it left it to others.
	int32 perform (const char8* name, const char16* title)
	{
		GAction* action = new GAction ("Preferences", name);
		action->setTitle (title);
		FMessage* message = new FMessage ("Interpret");
		message->setObject ("Action", action, false);
		int32 answer = manager->handleMessage (message);
		// Message and action are released only after handleMessage has returned, because the
		// manager reads the action from the message during the call.
		message->release ();
		action->release ();
		return answer;
	}

	GPreferenceManager* manager = nullptr;
};

// Starts at -1, which is neither of the modes 0 and 1, so a callback that never ran can be told
// from one that did.
int32 recordedMode = -1;
int32 appState = 0;
// Stands in for an application setting. Mode 0 loads the value from appState, any other mode
// writes the value back to appState.
void appCallback (UValue* value, int32 mode)
{
	recordedMode = mode;
	if (mode == 0)
		value->setIntValue (appState);
	else
		appState = value->getIntValue ();
}

} // namespace gpreference_test

using namespace gpreference_test;

TEST_F (PreferenceTest, StorageAndLocationPathsJoinFolderAndKey)
{
	// The storage path puts slashes between its parts, while the location path joins folder and
	// key directly: "Editing" and "Snap" give "EditingSnap". An empty folder must not leave a
	// doubled slash, hence "Preference/Snap".
	struct Case
	{
		const char8* folder;
		const char8* key;
		const char8* storage;
		const char8* location;
	} cases[] = {
	    {"", "Snap", "Preference/Snap", "Snap"},
	    {"Editing", "Snap", "Preference/Editing/Snap", "EditingSnap"},
	};
	for (const Case& c : cases)
	{
		GPreference preference (u"Snap");
		preference.setLocation (c.folder, c.key);
		String storage, location;
		ASSERT_TRUE (preference.getStoragePath (storage));
		ASSERT_TRUE (preference.getLocationPath (location));
		EXPECT_STREQ (String (storage).text8 (), c.storage);
		EXPECT_STREQ (String (location).text8 (), c.location);
	}
	// Without a key there is no path. Both calls return false and leave the caller's string as it
	// was, which the preset text "keep" makes visible.
	GPreference keyless (u"x");
	keyless.setLocation ("Editing", "");
	String untouched ("keep");
	EXPECT_FALSE (keyless.getStoragePath (untouched));
	EXPECT_FALSE (keyless.getLocationPath (untouched));
	EXPECT_STREQ (untouched.text8 (), "keep");
}

TEST_F (PreferenceTest, SetLocationEntersTheDefaultButNeverOverwritesAStoredText)
{
	// No value object is passed, so the preference makes its own. Setting the location is enough
	// to enter its text into the group; no store call is needed.
	GPreferenceValue fresh (GPreferenceValue::kText, u"Server", nullptr);
	fresh.setLocation ("Net", "Server");
	ASSERT_TRUE (group ("Net")->hasValue ("Server"));
	EXPECT_EQ (std::u16string (group ("Net")->getString ("Server")), u"Server");

	// The stored text has to be there before setLocation runs, because the test is about which of
	// the two wins. The preference's own text gives way, and restoreFromSettings then brings the
	// stored text into the value object.
	group ("Net")->setString ("Host", u"stored.example");
	GPreferenceValue stored (GPreferenceValue::kText, u"Host", nullptr);
	stored.setLocation ("Net", "Host");
	EXPECT_EQ (std::u16string (group ("Net")->getString ("Host")), u"stored.example");
	stored.restoreFromSettings ();
	EXPECT_EQ (std::u16string (static_cast<UStringValue*> (stored.getValue ())->getString ().text16 ()), u"stored.example");
}

TEST_F (PreferenceTest, SteppingWrapsCheckBoxesAndMenusAndRefusesWhileShown)
{
	GPreferenceValue box (GPreferenceValue::kCheckBox, u"Snap", nullptr);
	box.getValue ()->setIntValue (1);
	// stepValue returns the new value. From 1 the check box wraps to 0, and the next step brings
	// it back to 1, the state the last check of this test relies on.
	EXPECT_EQ (box.stepValue (), 0);
	EXPECT_EQ (box.stepValue (), 1);

	// The range is 0 to 2 and the value stands at its maximum, so one step has to wrap to 0
	// instead of reaching 3.
	UIntValue* choices = new UIntValue (0, 2);
	choices->setIntValue (2);
	GPreferenceValue menu (GPreferenceValue::kChoice, u"Mode", choices);
	EXPECT_EQ (menu.stepValue (), 0);

	GPreferenceValue number (GPreferenceValue::kNumber, u"Count", nullptr);
	EXPECT_EQ (number.stepValue (), -1) << "only check boxes and option menus step";

	// Creating a view also creates the edit copy. A step would now change the live value behind
	// the copy on screen, so stepValue refuses with -1.
	UView* view = box.createView (URect (0, 0, 300, 20));
	ASSERT_NE (view, nullptr);
	EXPECT_EQ (box.stepValue (), -1);
	EXPECT_EQ (box.getValue ()->getIntValue (), 1) << "unchanged while the editor shows it";
	// closeView ends the editing state first; the reference returned by createView is still the
	// test's own and is released separately.
	box.closeView ();
	view->release ();
}

TEST_F (PreferenceTest, CallbackSeesTheLiveValueAndEditsReachItOnlyWhenApplied)
{
	// Must be set before the constructor, which already calls the callback with mode 0 to fetch
	// the starting value.
	appState = 1;
	GPreferenceValue preference (GPreferenceValue::kCheckBox, u"Snap", &appCallback, 7, nullptr);
	EXPECT_EQ (preference.getValue ()->getIntValue (), 1) << "started from the application's state";
	// The live value carries the tag given by the caller, 7, while the default copy has a reserved
	// tag, so the two can be told apart by tag.
	EXPECT_EQ (preference.getValue ()->getTag (), 7);
	EXPECT_EQ (preference.getDefaultValue ()->getTag (), GPreferenceValue::kDefaultTag);

	UView* view = preference.createView (URect (0, 0, 300, 20));
	ASSERT_NE (preference.getEditValue (), nullptr);
	// Follows one edit through the copies: the edit copy becomes 0 while the live value and
	// appState stay 1. Only apply moves the 0 into the live value, which runs the callback with
	// mode 1 and sets appState to 0.
	preference.getEditValue ()->setIntAndEdit (0);
	EXPECT_EQ (appState, 1) << "an edit copy change is not applied";
	preference.apply ();
	EXPECT_EQ (appState, 0);
	EXPECT_EQ (recordedMode, 1);
	preference.closeView ();
	if (view)
		view->release ();
}

TEST_F (PreferenceTest, AButtonIsLiveAtOnceAndIgnoresDefaultsAndApply)
{
	GPreferenceValue button (GPreferenceValue::kButton, u"Reset", nullptr);
	UView* view = button.createView (URect (0, 0, 300, 20));
	ASSERT_NE (button.getEditValue (), nullptr);
	// For a button the edit copy passes its change on at once, since a press is an action and not
	// a setting that can wait for Apply.
	button.getEditValue ()->setIntAndEdit (1);
	EXPECT_EQ (button.getValue ()->getIntValue (), 1) << "pressed: live at once";
	// Makes the copies differ on purpose: live 0, edit 1. If apply copied the edit value, the live
	// value would turn to 1 and the press would be repeated; if resetToDefault touched the button,
	// the edit value would lose its 1.
	button.getValue ()->setIntValue (0);
	button.resetToDefault ();
	button.apply ();
	EXPECT_EQ (button.getValue ()->getIntValue (), 0) << "Apply leaves a button alone";
	EXPECT_EQ (button.getEditValue ()->getIntValue (), 1) << "Defaults leaves a button alone";
	button.closeView ();
	if (view)
		view->release ();
}

TEST_F (PreferenceTest, BooleanRestoredWithoutStateStaysAndWithStateFollows)
{
	bool target = true;
	GPrefBoolValue preference (u"Grid", &target);
	// Attributes without "State" say nothing about this preference, so the restore must not read
	// the absence as 0. Once "State" is 0, both the bool behind the pointer and the value object
	// have to follow.
	FAttributes* empty = new FAttributes;
	preference.restoreAttributes (empty);
	EXPECT_TRUE (target);
	empty->setInt64 ("State", 0);
	preference.restoreAttributes (empty);
	EXPECT_FALSE (target);
	EXPECT_EQ (preference.getValue ()->getIntValue (), 0);
	empty->release ();
}

TEST_F (PreferenceTest, DoubleByteInterfaceWidensFieldsAndSliders)
{
	// The title width is static and shared by all preferences, so it is put back at the end of the
	// test.
	const int32 saved = GPreference::preferenceTitleWidth;
	// Widths derive from the title width. With 80 the text field is 160 wide, the number field 80,
	// and the slider's third subview starts at 20 + 114 + 3 = 137. With 120 the results are 240,
	// 120 and 20 + 194 + 3 = 217.
	for (int32 width : {80, 120})
	{
		GPreference::preferenceTitleWidth = width;
		GPreferenceValue text (GPreferenceValue::kText, u"Name", nullptr);
		GPreferenceValue number (GPreferenceValue::kNumber, u"Count", nullptr);
		GPreferenceValue slider (GPreferenceValue::kSlider, u"Level", nullptr);
		auto* field = dynamic_cast<UTextDisplay*> (text.createView (URect (0, 0, 400, 20)));
		auto* box = dynamic_cast<UTextDisplay*> (number.createView (URect (0, 0, 400, 20)));
		UView* row = slider.createView (URect (0, 0, 400, 20));
		ASSERT_TRUE (field && box && row);
		EXPECT_EQ (field->getFieldWidth (), 2 * width);
		EXPECT_EQ (box->getFieldWidth (), width);
		// The check on the slider's third subview indexes the array directly, so the count has to
		// be confirmed first.
		ASSERT_GE (row->countSubviews (), 3);
		// "max" sits 3 pixels after the slider, which starts at 20.
		EXPECT_EQ (row->getSubviews ()[2]->getFrame ().rect.left, 20 + (width == 80 ? 114 : 194) + 3);
		for (GPreferenceValue* p : {&text, &number, &slider})
			p->closeView ();
		field->release ();
		box->release ();
		row->release ();
	}
	GPreference::preferenceTitleWidth = saved;
}

TEST_F (PreferenceTest, PasswordIsStoredProtectedKeptOutOfPresetsAndOldClearTextStillReads)
{
	GPreferenceValue* password = new GPreferenceValue (GPreferenceValue::kPassword, u"Password", nullptr);
	// The location gives the value its place in the "Net" group and also forms the preset key
	// "NetPassword" that is looked for below.
	password->setLocation ("Net", "Password");
	ASSERT_TRUE (manager->addPreference (password, kEditing, nullptr, true));
	static_cast<UStringValue*> (password->getValue ())->setString (u"s3cret-word");
	manager->storeAll ();
	std::u16string stored (group ("Net")->getString ("Password"));
	// Searches for a fragment instead of comparing the whole text, so a stored form that merely
	// wraps the clear text would fail too. The check for a non-empty text rules out that nothing
	// was stored.
	EXPECT_EQ (stored.find (u"s3cret"), std::u16string::npos) << "not in the clear in Defaults";
	EXPECT_FALSE (stored.empty ());

	// Clearing the live value first proves that the text after restoreAll comes from the settings
	// and is not left over.
	static_cast<UStringValue*> (password->getValue ())->setString (u"");
	manager->restoreAll ();
	EXPECT_EQ (std::u16string (static_cast<UStringValue*> (password->getValue ())->getString ().text16 ()), u"s3cret-word");

	FAttributes* preset = new FAttributes;
	manager->storeAttributes (preset);
	EXPECT_FALSE (preset->contains ("NetPassword")) << "no password in presets";
	preset->release ();

	// Writes plain text past the preference, as a setting stored without protection would look.
	// Restoring has to take it unchanged instead of rejecting it or trying to decode it.
	group ("Net")->setString ("Password", u"older-clear");
	manager->restoreAll ();
	EXPECT_EQ (std::u16string (static_cast<UStringValue*> (password->getValue ())->getString ().text16 ()), u"older-clear");
}

TEST_F (PreferenceTest, ManagerMakesAFolderOnceAndFindsOnlyPreferences)
{
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Snap", nullptr), kEditing,
	                                     nullptr, false));
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Grid", nullptr), kEditing,
	                                     nullptr, false));
	// Both preferences name the same path, so the second call has to find the folder made by the
	// first. The root keeps one entry, not two.
	EXPECT_EQ (manager->getTree ()->getRoot ()->countSubEntries (false), 1);
	EXPECT_EQ (manager->findPreference (kEditing), nullptr) << "a folder is no preference";
	// The full path of a preference is its folder path followed by its own title.
	const char16* snapPath[] = {u"Editing", u"Snap", nullptr};
	ASSERT_NE (manager->findPreference (snapPath), nullptr);

	CmArray found;
	found.ownership = 1;  // each preference is handed over with a reference
	EXPECT_TRUE (manager->getPreferences (kEditing, &found));
	EXPECT_EQ (found.getCount (), 2);

	// The accessor addresses a value by text: the prefix "pref", then folder and title, divided by
	// colons. It returns the live value object itself, not a copy. A path that ends at a folder
	// gives null, and so does "Pref", because case counts.
	GPreferenceValueAccessor* accessor = GPreferenceValueAccessor::instance (true);
	ASSERT_NE (accessor, nullptr);
	EXPECT_EQ (accessor->getValue ("pref:Editing:Snap"),
	           static_cast<GPreferenceValue*> (manager->findPreference (snapPath))->getValue ());
	EXPECT_EQ (accessor->getValue ("pref:Editing"), nullptr) << "a folder";
	EXPECT_EQ (accessor->getValue ("Pref:Editing:Snap"), nullptr);
}

TEST_F (PreferenceTest, CommandsStepPreferencesAndShowWhatChanged)
{
	// Commands are switched on before the preferences are added, so the additions that follow have
	// to produce their commands.
	manager->setCommandsEnabled (true);
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Snap", nullptr), kEditing,
	                                     nullptr, false));
	UStringListValue* modes = new UStringListValue;
	modes->addString (u"Fast");
	modes->addString (u"Slow");
	GPreferenceValue* mode = new GPreferenceValue (GPreferenceValue::kChoice, u"Mode", modes);
	ASSERT_TRUE (manager->addPreference (mode, kEditing, nullptr, false));
	// Puts the menu on its last entry, index 1 or "Slow", so that the one step taken below wraps
	// to index 0, "Fast".
	modes->setIntValue (modes->getMaxValue ());

	// The command name is made from the folder and the preference title, joined by " - "; the same
	// string serves as the command's title.
	GCommand* command = GCommandManager::instance ()->findCommandAnywhere ("Preferences", "Editing - Snap");
	ASSERT_NE (command, nullptr);
	EXPECT_EQ (std::u16string (command->getTitle ().text16 ()), u"Editing - Snap");

	// The popup text depends on the state after the step: from 0 to 1 it reads "Activated", from 1
	// back to 0 "Deactivated". A menu shows the name of its new entry instead.
	EXPECT_EQ (perform ("Editing - Snap", u"Editing - Snap"), 1);
	EXPECT_EQ (popupText (), "Activated: Editing - Snap");
	EXPECT_EQ (perform ("Editing - Snap", u"Editing - Snap"), 1);
	EXPECT_EQ (popupText (), "Deactivated: Editing - Snap");

	EXPECT_EQ (perform ("Editing - Mode", u"Editing - Mode"), 1);
	EXPECT_EQ (modes->getIntValue (), 0);
	EXPECT_EQ (popupText (), "Editing - Mode: Fast");

	// No preference belongs to this name, so the answer is 0, yet a popup still appears. Its text
	// uses the action's title, "Gone", not the command name.
	EXPECT_EQ (perform ("Editing - Gone", u"Gone"), 0) << "left to other handlers";
	EXPECT_EQ (popupText (), "Changed: Gone");
}

TEST_F (PreferenceTest, MarkModeWithoutMarksStoresAnEmptyPreset)
{
	GPreferenceValue* snap = new GPreferenceValue (GPreferenceValue::kCheckBox, u"Snap", nullptr);
	// This location makes "EditingSnap" the key under which the preset holds the value.
	snap->setLocation ("Editing", "Snap");
	ASSERT_TRUE (manager->addPreference (snap, kEditing, nullptr, false));
	FAttributes* all = new FAttributes;
	manager->storeAttributes (all);
	EXPECT_TRUE (all->contains ("EditingSnap"));
	// In mark mode only marked folders go into a preset. The same tree is stored three ways: with
	// the mode off the key is present, with the mode on and no mark it is missing, and with the
	// folder checked it is back.
	manager->setMarkMode (true);
	FAttributes* marked = new FAttributes;
	manager->storeAttributes (marked);
	EXPECT_FALSE (marked->contains ("EditingSnap"));
	manager->findFolder (kEditing, false)->setChecked (true);
	FAttributes* markedFolder = new FAttributes;
	manager->storeAttributes (markedFolder);
	EXPECT_TRUE (markedFolder->contains ("EditingSnap")) << "the marked folder's preferences";

	// Recalling a preset restores the live value and marks it for applying.
	snap->getValue ()->setIntValue (1);
	// Mark mode is still on here, so this preset contains the value only because the folder was
	// checked above.
	FAttributes* on = new FAttributes;
	manager->storeAttributes (on);
	// Moves the live value away from the stored 1, so the 1 seen after the restore can only come
	// from the preset. The shown flag is set although no view was ever created.
	snap->getValue ()->setIntValue (0);
	manager->restoreAttributes (on);
	EXPECT_EQ (snap->getValue ()->getIntValue (), 1);
	EXPECT_TRUE (snap->isShown ());
	for (FAttributes* tree : {all, marked, markedFolder, on})
		tree->release ();
}

TEST_F (PreferenceTest, EditorOpensEmptyTreeWithoutPage)
{
	// With no folders there is nothing to focus, so callers of getCurrentPage must expect null.
	// The header exists all the same.
	GPreferenceEditor* editor = new GPreferenceEditor (manager->getTree (), -1);
	EXPECT_EQ (editor->getCurrentPage (), nullptr);
	ASSERT_NE (editor->getHeader (), nullptr);
	editor->release ();
}

TEST_F (PreferenceTest, EditorAppliesShownPagesOnlyAndKeepsAppliedOnCancel)
{
	bool grid = false;
	GPrefBoolValue* gridPreference = new GPrefBoolValue (u"Grid", &grid);
	gridPreference->setLocation ("Editing", "Grid");
	GPreferenceValue* name = new GPreferenceValue (GPreferenceValue::kText, u"Name", nullptr);
	name->setLocation ("General", "Name");
	GPreferenceValue* hidden = new GPreferenceValue (GPreferenceValue::kCheckBox, u"Hidden", nullptr);
	const char16* const other[] = {u"Other", nullptr};
	ASSERT_TRUE (manager->addPreference (gridPreference, kEditing, nullptr, true));
	ASSERT_TRUE (manager->addPreference (name, kGeneral, nullptr, true));
	ASSERT_TRUE (manager->addPreference (hidden, other, nullptr, true));

	GPreferenceEditor* editor = new GPreferenceEditor (manager->getTree (), 0);
	GTreeViewer* viewer = editor->getViewer ();
	ASSERT_NE (viewer, nullptr);
	// Pages in order: Editing, General, Other.
	ASSERT_NE (editor->getCurrentPage (), nullptr);
	// An edit copy exists only once the preference's page has been shown, so this confirms that
	// the editor opened on the first page.
	ASSERT_NE (gridPreference->getEditValue (), nullptr);
	gridPreference->getEditValue ()->setIntAndEdit (1);
	// Moving the focus to another folder is what switches the page. The edit on the Editing page
	// is still pending at this point and must survive the switch, because applyShown is expected
	// to apply both pages.
	viewer->setFocusEntry (manager->findFolder (kGeneral, false), false, true, true);
	ASSERT_NE (name->getEditValue (), nullptr);
	static_cast<UStringValue*> (name->getEditValue ())->setStringAndEdit (u"Changed");
	hidden->getValue ()->setIntValue (0);

	editor->applyShown ();
	EXPECT_TRUE (grid);
	EXPECT_EQ (std::u16string (static_cast<UStringValue*> (name->getValue ())->getString ().text16 ()), u"Changed");
	EXPECT_EQ (hidden->getEditValue (), nullptr) << "a page never shown";

	// Cancelling (closing without OK) keeps what Apply applied.
	editor->release ();
	EXPECT_TRUE (grid);
	EXPECT_EQ (name->getEditValue (), nullptr);
	// Releasing the editor saves the focused page's index for next time. Editing is 0 and General
	// is 1. The start value -1 cannot be mistaken for a stored index.
	int32 focus = -1;
	ASSERT_TRUE (FDefaultPool::instance ()->getInt ("PreferenceEditor", "FocusEntry", focus));
	EXPECT_EQ (focus, 1) << "one page before General";

	// Apply changes only the live values; they enter the Defaults groups through storeAll. The
	// bool arrives there as the integer 1.
	manager->storeAll ();
	EXPECT_EQ (group ("Editing")->getInt ("Grid"), 1);
	EXPECT_EQ (std::u16string (group ("General")->getString ("Name")), u"Changed");
}

TEST_F (PreferenceTest, EditorFallsBackToTheFirstPageAndShowsSelectAnEntry)
{
	const char16* const deep[] = {u"Outer", u"Inner", nullptr};
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Deep", nullptr), deep,
	                                     nullptr, true));
	// Must be stored before the editor is created. Index 9 lies far beyond the two folders of this
	// tree, so the editor cannot use it and focuses the first entry.
	FDefaultPool::instance ()->setInt ("PreferenceEditor", "FocusEntry", 9);
	GPreferenceEditor* editor = new GPreferenceEditor (manager->getTree (), -1);
	ASSERT_NE (editor->getViewer (), nullptr);
	// The path leads to Inner, so its parent is Outer, the first entry in the tree. Outer holds no
	// preferences of its own, and so a label takes the place of a page.
	EXPECT_EQ (editor->getViewer ()->getFocusEntry (), manager->findFolder (deep, false)->getParentEntry ());
	auto* label = dynamic_cast<ULabel*> (editor->getCurrentPage ());
	ASSERT_NE (label, nullptr) << "a folder of folders only";
	EXPECT_EQ (label->getName (), ConstString ("Select an entry..."));
	editor->release ();
}

TEST_F (PreferenceTest, ShiftClickOnTheStoreCellMarksEveryFolder)
{
	// One folder is nested and one stands beside it, so marking has to reach both children and
	// siblings of the clicked entry.
	const char16* const a[] = {u"A", u"Sub", nullptr};
	const char16* const b[] = {u"B", nullptr};
	manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"x", nullptr), a, nullptr, true);
	manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"y", nullptr), b, nullptr, true);
	GPreferenceEditor* editor = new GPreferenceEditor (manager->getTree (), 0);
	editor->setMarkMode (true);
	EXPECT_TRUE (manager->isMarkMode ());
	// The modifier state is read while openEntry runs. It belongs to the shared controller, so it
	// goes back to 0 straight after the call.
	gController->setModifiers (UKeyCode::kShift);
	GTreeEntry* folderA = manager->findFolder (a, false)->getParentEntry ();
	GTreeViewer* viewer = editor->getViewer ();
	// Calls the tree's informer directly in place of a real mouse click on folder A.
	viewer->getInformer ()->openEntry (folderA, URect (0, 0, 35, 16), 1, viewer, 0);
	gController->setModifiers (0);
	EXPECT_TRUE (folderA->isChecked ());
	EXPECT_TRUE (manager->findFolder (a, false)->isChecked ());
	EXPECT_TRUE (manager->findFolder (b, false)->isChecked ());
	editor->release ();
	// The manager outlives the editor, so closing the editor has to switch mark mode off;
	// otherwise later presets would still be limited to marked folders.
	EXPECT_FALSE (manager->isMarkMode ());
}

TEST_F (PreferenceTest, ValueBoxMouseModeIsAPreferenceUnderEditingControls)
{
	UValueBox::registerMouseModePreference ();
	// The slash in the last element is part of the title. Only the array elements separate the
	// levels.
	const char16* const path[] = {u"Editing", u"Controls", u"Value Box/Time Control Mode", nullptr};
	auto* preference = dynamic_cast<GPreferenceValue*> (manager->findPreference (path));
	ASSERT_NE (preference, nullptr);
	EXPECT_EQ (preference->getKind (), GPreferenceValue::kChoice);
	EXPECT_EQ (preference->getValue ()->getMaxValue (), 2) << "three modes";
	// Registering alone already enters the default into the group, before anyone changes the mode.
	EXPECT_TRUE (group ("UValueBox")->hasValue ("Mouse Mode"));
	// Edits the live value directly, without an editor or Apply, and the static mouse mode follows
	// at once.
	preference->getValue ()->setIntAndEdit (2);
	EXPECT_EQ (UValueBox::getMouseMode (), 2);
	// The mouse mode is static and outlives the test's manager, so it is set back to 0 for later
	// tests.
	UValueBox::setMouseMode (0);
}

TEST_F (PreferenceTest, DefaultsOnAFolderPageResetsOnlyTheEditCopies)
{
	GPreferenceValue* snap = new GPreferenceValue (GPreferenceValue::kCheckBox, u"Snap", nullptr);
	snap->getValue ()->setIntValue (1);
	ASSERT_TRUE (manager->addPreference (snap, kEditing, nullptr, true));
	snap->getValue ()->setIntValue (0);  // the default stays 0, the live value starts at 0
	GPreferenceEditor* editor = new GPreferenceEditor (manager->getTree (), 0);
	ASSERT_NE (snap->getEditValue (), nullptr);
	// Set after the editor has opened, so that the live value, 1, differs from the default, 0. A
	// Defaults action that also wrote to the live value would turn it to 0.
	snap->getValue ()->setIntValue (1);
	snap->getEditValue ()->setIntValue (0);
	// Takes the part of the dialog's Defaults button: any value owned by the editor with this tag
	// triggers the same action when edited.
	UValue* defaults = new UIntValue (0, 1);
	defaults->setOwner (editor, GPreferenceEditor::kDefaultsTag, false);
	defaults->setIntAndEdit (1);
	EXPECT_EQ (snap->getEditValue ()->getIntValue (), snap->getDefaultValue ()->getIntValue ());
	EXPECT_EQ (snap->getValue ()->getIntValue (), 1) << "the live value waits for Apply";
	// Released before the editor, because the editor is this value's owner.
	defaults->release ();
	editor->release ();
}

TEST_F (PreferenceTest, AHeaderWiderThanItsRoomWidensTheDialog)
{
	// The path array holds only a pointer into this string, so the string must stay alive and
	// unchanged while the path is used.
	std::u16string longName (120, u'W');
	const char16* const wide[] = {longName.c_str (), nullptr};
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"x", nullptr), wide,
	                                     nullptr, true));
	GPreferenceEditor* narrow = new GPreferenceEditor (manager->getTree (), 0);
	String header;
	narrow->getHeader ()->getText (header);
	EXPECT_EQ (std::u16string (header.text16 ()), longName);
	// The header shows the folder title in full, so the dialog has to grow beyond 550 to make room
	// for 120 wide letters.
	EXPECT_GT (narrow->getWidth (), 550);
	narrow->release ();
}
