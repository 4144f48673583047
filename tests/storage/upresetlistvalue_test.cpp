// The preset list value on pool lists and folder lists: storing with the name
// question and its alerts (answered as a user would), overwriting, the flat
// numbering over sub-lists, entry texts and following the target.

#include "storage/upresetlistvalue.h"

#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umodaldialog.h"
#include "storage/ffilepresetlist.h"
#include "storage/fnpath.h"

#include "../gui/dialogs/dialogtesting.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include <deque>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

namespace presetvalue_test {

std::string valueNameAt (FPresetList* list, int32 index)
{
	const char16* name = list->getPresetName (index);
	return name ? String (name).text8 () : "<none>";
}

std::string valueText (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object)->text8 () : "<none>";
}

std::string shownText (UValue* value)
{
	String text;
	value->toString (text);
	return text.text8 ();
}

// Searches depth first: the view itself, then each child's whole subtree, and stops at the first
// edit. Null is accepted, so the result of frontDialog () can be passed on while no dialog is
// open.
UTextEdit* findEdit (UView* view)
{
	if (!view)
		return nullptr;
	if (auto* edit = dynamic_cast<UTextEdit*> (view))
		return edit;
	for (UView* child : view->getSubviews ())
		if (UTextEdit* found = findEdit (child))
			return found;
	return nullptr;
}

// A state that cannot be written into a preset file.
class UnwritableState: public CmString
{
public:
	explicit UnwritableState (const char16* text) : CmString (text) {}
	bool storeAttributes (FAttributes*) override { return false; }
	// A copy has to refuse storing as well, so the write fails whether the list is given the state
	// itself or a clone.
	CmObject* clone () override { return new UnwritableState (text16 ()); }
};

// Tests queue the user's answers first and then make the call that opens the dialogs, because that
// call returns only when the dialogs are done. The queued steps run while it waits.
class PresetValueTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		// deliver () later uses instance (false) without checking for null, so the handler has to
		// exist before a test starts.
		ASSERT_NE (UpdateHandler::instance (true), nullptr);
		char pattern[] = "/tmp/trackloft-presetvalue-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		std::error_code ignored;
		// Gives the folder its permissions back in case a test removed them. The error code
		// overloads keep a failed clean-up from throwing.
		std::filesystem::permissions (root, std::filesystem::perms::owner_all, ignored);
		std::filesystem::remove_all (root, ignored);
		DialogTest::TearDown ();
	}

	// The user types the name into the name question and confirms it.
	void answerName (const char16* name)
	{
		answer ([] { return findEdit (frontDialog ()) != nullptr; },
		        [this, name] {
			        // A new name starts a new round in which the same alert may rightly come up
			        // again. Without the reset, answerAlert would take it for the one answered
			        // before and keep waiting.
			        answeredMessage.clear ();
			        findEdit (frontDialog ())->setText (name);
			        clickOn (UModalDialog::findControlByTag (frontDialog (), 1));
		        });
	}
	// The user presses the alert's button (1 or 2), noting its titles and
	// its message.
	void answerAlert (int32 button, std::vector<std::string>* titles = nullptr,
	                  std::vector<std::u16string>* messages = nullptr)
	{
		// The click closes the alert only later: an alert with the message of
		// the one answered last since a name was typed is that one still.
		answer ([this] {
			        return UModalDialog::findControlByTag (frontDialog (), UAlertController::kButton1Tag) != nullptr &&
			               messageOf (frontDialog ()) != answeredMessage;
		        },
		        [this, button, titles, messages] {
			        UWindow* alert = frontDialog ();
			        answeredMessage = messageOf (alert);
			        // Text and titles are read before the click, while the alert is certain to be
			        // there still.
			        if (messages)
				        messages->push_back (answeredMessage);
			        if (titles)
				        for (int32 tag : {UAlertController::kButton1Tag, UAlertController::kButton2Tag})
				        {
					        UControl* control = UModalDialog::findControlByTag (alert, tag);
					        titles->push_back (control ? control->getName ().text8 () : "<none>");
				        }
			        // Buttons count from 1, so button 2 becomes kButton1Tag + 1.
			        clickOn (UModalDialog::findControlByTag (alert, UAlertController::kButton1Tag + button - 1));
		        });
	}
	// Gives an empty text for no window, for a window that is not an alert and for an alert
	// without a message. That equals a cleared answeredMessage, so answerAlert does not act on
	// such a window.
	static std::u16string messageOf (UWindow* alert)
	{
		auto* controller = alert ? dynamic_cast<UAlertController*> (castToCmObject (alert->getController ())) : nullptr;
		return controller && controller->getMessage () ? controller->getMessage () : u"";
	}
	std::u16string answeredMessage;

	// Answers in order, each once its dialog is the front one (the previous
	// answer's dialog may still be closing).
	void answer (std::function<bool ()> ready, std::function<void ()> act)
	{
		// Only the answer that finds the queue empty starts the posting. Later ones are reached by
		// the chain already running, so no answer is tried before those queued ahead of it.
		answers.push_back ({std::move (ready), std::move (act)});
		if (answers.size () == 1)
			postNext ();
	}
	void postNext ()
	{
		// Each step looks at the front answer once. If its dialog is not up yet, the step posts
		// itself again and leaves the queue alone, so the event loop can go on opening or closing
		// dialogs in between.
		then ([this] {
			if (answers.empty ())
				return;
			if (!answers.front ().first ())
			{
				postNext ();
				return;
			}
			// Copied out because pop_front destroys the stored function. It leaves the queue
			// before it runs, so whatever the click sets off already finds the next answer in
			// front.
			auto act = answers.front ().second;
			answers.pop_front ();
			act ();
			if (!answers.empty ())
				postNext ();
		});
	}
	// Answers still to be given, oldest first: the first function tells whether the awaited dialog
	// is in front, the second operates it.
	std::deque<std::pair<std::function<bool ()>, std::function<void ()>>> answers;

	// Changes reported with notifyChange are queued; a test calls this to have them reach the
	// preset value before it checks the result.
	void deliver () { UpdateHandler::instance (false)->flushDeferredChanges (nullptr); }

	// A folder list on a fresh sub-folder.
	FFilePresetList* folderList (const std::string& name)
	{
		std::filesystem::create_directories (root + "/" + name);
		std::u16string text = u"Z:";
		for (char c : root + "/" + name)
			text += c == '/' ? u'\\' : char16_t (c);
		return new FFilePresetList (new FNPath (text.c_str (), FPath::kFolder), "Test");
	}

	std::string root;
};

} // namespace presetvalue_test

using namespace presetvalue_test;

// The name "Fixed" belongs to a read-only preset, so storing cannot offer to overwrite it. Button
// 1 leads back to the name question, where "Other" is accepted; button 2 makes storePreset return
// false with the list unchanged.
TEST_F (PresetValueTest, StoringUnderAReadOnlyNameShowsTheReadOnlyMessageOkAsksAgainCancelEnds)
{
	struct Case
	{
		const char* name;
		int32 button;
		bool stored;
		std::vector<std::string> names;
	};
	Case cases[] = {
	    {"OK asks again", 1, true, {"Fixed", "Other"}},
	    {"Cancel ends", 2, false, {"Fixed"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		auto* list = new FPresetList (u"Synth");
		list->addPreset (new CmString (u"old"), String (u"Fixed"), false, -1);
		auto* target = new CmString (u"now");
		auto* value = new UPresetListValue (target, list, 0);
		std::vector<std::string> titles;
		answerName (u"Fixed");
		answerAlert (c.button, &titles);
		// The second name question comes up only after OK. Queued in the Cancel case, this answer
		// would wait for a dialog that does not open.
		if (c.stored)
			answerName (u"Other");
		EXPECT_EQ (value->storePreset (nullptr), c.stored);
		EXPECT_EQ (titles, (std::vector<std::string> {"OK", "Cancel"})) << "the read-only alert";
		// Stops the test on a wrong count, so the loop below does not ask for presets that are not
		// there.
		ASSERT_EQ (list->countPresets (false), int32 (c.names.size ()));
		for (size_t i = 0; i < c.names.size (); i++)
			EXPECT_EQ (valueNameAt (list, int32 (i)), c.names[i]);
		EXPECT_EQ (valueText (list->getPresetObject (0)), "old");
		// The new preset is appended behind "Fixed" and selected, hence 1. In the Cancel case the
		// selection stays at -1, since the target "now" equals no stored preset.
		EXPECT_EQ (value->getIntValue (), c.stored ? 1 : -1);
		value->release ();
		target->release ();
		list->release ();
	}
}

// Of A, B and C the middle one is overwritten, so a preset appended at the end or put in front
// would show up as a wrong name at index 1.
TEST_F (PresetValueTest, OverwritingAModifiablePresetPutsTheNewOneAtItsPlaceAndSelectsIt)
{
	auto* list = new FPresetList (u"Synth");
	for (const char16* name : {u"A", u"B", u"C"})
		list->addPreset (new CmString (name), String (name), true, -1);
	auto* target = new CmString (u"new state");
	auto* value = new UPresetListValue (target, list, 0);
	std::vector<std::string> titles;
	answerName (u"B");
	answerAlert (1, &titles);
	EXPECT_TRUE (value->storePreset (nullptr));
	EXPECT_EQ (titles, (std::vector<std::string> {"Overwrite", "Cancel"}));
	ASSERT_EQ (list->countPresets (false), 3);
	EXPECT_EQ (valueNameAt (list, 1), "B");
	EXPECT_EQ (valueText (list->getPresetObject (1)), "new state");
	EXPECT_NE (list->getPresetObject (1), target) << "a pool list keeps a clone";
	EXPECT_EQ (value->getIntValue (), 1);
	value->release ();
	target->release ();
	list->release ();
}

// Runs two overwrites of the same preset in turn: the first succeeds and leaves "second" in the
// file, the second fails and has to leave exactly that behind.
TEST_F (PresetValueTest, OverwritingInAFolderListReplacesTheFileAndAFailedWriteKeepsTheOldPreset)
{
	FFilePresetList* list = folderList ("Keys");
	auto* first = new CmString (u"first");
	ASSERT_EQ (list->addPreset (first, String (u"Mine"), true, -1), 0);

	// A state written completely replaces the old preset.
	auto* good = new CmString (u"second");
	auto* value = new UPresetListValue (good, list, 0);
	answerName (u"Mine");
	answerAlert (1);
	EXPECT_TRUE (value->storePreset (nullptr));
	ASSERT_EQ (list->countPresets (false), 1);
	CmObject* read = list->getPresetObject (0);
	EXPECT_EQ (valueText (read), "second");
	// The object read from a folder list is released by the test, unlike those of the pool lists
	// above, which are looked at without a release.
	if (read)
		read->release ();
	value->release ();
	good->release ();

	// A state that cannot be written leaves the old preset and its file.
	auto* bad = new UnwritableState (u"third");
	value = new UPresetListValue (bad, list, 0);
	// Selects the preset quietly. With notification on, choosing it would apply the stored preset
	// and replace the target, and the unwritable state would no longer be the one being saved.
	value->enableNotification (false);
	value->setIntValue (0);
	value->enableNotification (true);
	answerName (u"Mine");
	// Confirms the overwrite question. The failure alert that follows gets an answer of its own,
	// and only that one collects messages, so the list holds just the failure text.
	answerAlert (1);
	std::vector<std::u16string> messages;
	answerAlert (1, nullptr, &messages);
	EXPECT_FALSE (value->storePreset (nullptr)) << "the failed write is reported";
	EXPECT_EQ (messages, std::vector<std::u16string> {u"\"Mine.xml\" could not be saved."});
	ASSERT_EQ (list->countPresets (false), 1);
	EXPECT_EQ (valueNameAt (list, 0), "Mine");
	read = list->getPresetObject (0);
	EXPECT_EQ (valueText (read), "second");
	if (read)
		read->release ();
	std::vector<std::string> files;
	// Looks at the folder itself, since a partly written or temporary file left behind need not
	// show up in the list.
	for (auto& entry : std::filesystem::directory_iterator (root + "/Keys"))
		files.push_back (entry.path ().filename ().string ());
	EXPECT_EQ (files, (std::vector<std::string> {"Mine.xml"}));
	value->release ();
	bad->release ();
	list->releaseList ();
}

#ifndef _WIN32
// the stand-in's file faults (failFileWritesAfter)
// Save Preset onto a full disk, under a new name or over a preset, says why;
// the preset of that name, its file and the selection stay as they were.
TEST_F (PresetValueTest, SavePresetOntoAFullDiskSaysWhyAndKeepsWhatWasThere)
{
	struct Case
	{
		const char16* name;
		bool overwrite;
		std::u16string words;
	} cases[] = {
	    {u"New", false, u"\"New.xml\" could not be saved. The disk is full."},
	    {u"Mine", true, u"\"Mine.xml\" could not be saved. The disk is full."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (String (c.name).text8 ());
		// Each case gets its own folder, so the file listing below sees the files of that case
		// alone.
		FFilePresetList* list = folderList (c.overwrite ? "Overwrite" : "New");
		ASSERT_EQ (list->addPreset (new CmString (u"kept"), String (u"Mine"), true, -1), 0);
		auto* target = new CmString (u"state");
		auto* value = new UPresetListValue (target, list, 0);
		// The quiet selection keeps "state" as the target; it also gives the test an index 0 that
		// has to survive the failed save.
		value->enableNotification (false);
		value->setIntValue (0);
		value->enableNotification (true);
		UPresetControllerHook hook (value);
		answerName (c.name);
		// Only the name already in the list brings up the overwrite question before the failure
		// alert.
		if (c.overwrite)
			answerAlert (1);
		std::vector<std::u16string> messages;
		answerAlert (1, nullptr, &messages);
		// Switched on only now because addPreset above had to write "kept" to disk, and switched
		// off right after the save so the next case can write its own preset.
		winposix::testing::failFileWritesAfter (0);
		hook.performEntry (0, static_cast<IValue*> (value), nullptr);
		winposix::testing::failFileWritesAfter (-1);
		EXPECT_EQ (messages, std::vector<std::u16string> {c.words});
		ASSERT_EQ (list->countPresets (false), 1);
		EXPECT_EQ (valueNameAt (list, 0), "Mine");
		CmObject* read = list->getPresetObject (0);
		EXPECT_EQ (valueText (read), "kept");
		if (read)
			read->release ();
		EXPECT_EQ (value->getIntValue (), 0);
		std::vector<std::string> files;
		for (auto& entry : std::filesystem::directory_iterator (root + (c.overwrite ? "/Overwrite" : "/New")))
			files.push_back (entry.path ().filename ().string ());
		EXPECT_EQ (files, (std::vector<std::string> {"Mine.xml"}));
		value->release ();
		target->release ();
		list->releaseList ();
	}
}
#endif

// The root holds A and B and its sub-list S holds C and an unnamed preset, which gives the flat
// indexes A 0, B 1, C 2 and the unnamed one 3. Both text modes share this numbering and differ
// only in the shown text.
TEST_F (PresetValueTest, FlatIndexesRunBreadthFirstAndSubListEntriesShowTheListName)
{
	auto* list = new FPresetList (u"Root");
	list->addPreset (new CmString (u"a"), String (u"A"), true, -1);
	list->addPreset (new CmString (u"b"), String (u"B"), true, -1);
	FPresetList* sub = list->addSubList (String (u"S"));
	sub->addPreset (new CmString (u"c"), String (u"C"), true, -1);
	sub->addPreset (new CmString (u"unnamed"), String (u""), true, -1);

	for (uint16 mode : {uint16 (0), uint16 (UPresetListValue::kNoListNameInText)})
	{
		auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, mode);
		struct Expected
		{
			FPresetList* list;
			int32 index;
		};
		// Owner and local index for flat 0 to 3: the list's own presets come first, then those of
		// the sub-list, whose local index starts again at 0.
		Expected expected[] = {{list, 0}, {list, 1}, {sub, 0}, {sub, 1}};
		for (int32 flat = 0; flat < 4; flat++)
		{
			FPresetList* owner = nullptr;
			int32 index = -1;
			ASSERT_TRUE (value->resolveIndex (flat, owner, index));
			EXPECT_EQ (owner, expected[flat].list);
			EXPECT_EQ (index, expected[flat].index);
		}
		FPresetList* none = nullptr;
		int32 noIndex = 0;
		// Four presets make 3 the last valid flat index, so 4 is refused.
		EXPECT_FALSE (value->resolveIndex (4, none, noIndex));
		// The sub-list starts at the flat index of its first preset, behind the two presets of the
		// root.
		EXPECT_EQ (value->getFlatIndexOfList (sub), 2);
		EXPECT_EQ (value->getMaxValue (), 3);

		// Nothing is selected yet, and index -1 is shown as a dash.
		EXPECT_EQ (shownText (value), "-");
		value->enableNotification (false);
		value->setIntValue (2);
		value->enableNotification (true);
		EXPECT_EQ (shownText (value), mode ? "C" : "S - C");
		value->enableNotification (false);
		value->setIntValue (3);
		value->enableNotification (true);
		// An empty name is replaced by a number counted from 1 over the flat list: flat index 3
		// gives "Preset 4", although the preset is the second one in S.
		EXPECT_EQ (shownText (value), mode ? "Preset 4" : "S - Preset 4");

		value->setText (u"C");
		EXPECT_EQ (value->getIntValue (), 2);
		// A text that matches no name clears the selection; it does not leave the 2 chosen just
		// before.
		value->setText (u"c");
		EXPECT_EQ (value->getIntValue (), -1) << "names are compared exactly";
		value->release ();
	}
	list->release ();
}

// Covers both directions: a change of the target moves the selection and leaves the target alone,
// while a choice in the list replaces the target.
TEST_F (PresetValueTest, ATargetThatComesToEqualAStoredPresetSelectsItWithoutApplyingIt)
{
	auto* list = new FPresetList (u"Synth");
	list->addPreset (new CmString (u"x"), String (u"X"), true, -1);
	list->addPreset (new CmString (u"y"), String (u"Y"), true, -1);
	auto* target = new CmString (u"y");
	auto* value = new UPresetListValue (target, list, 0);
	EXPECT_EQ (value->getIntValue (), 1) << "the equal preset is selected at construction";

	target->assign (u"x");
	target->notifyChange (1);
	deliver ();
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (value->getTarget (), target) << "nothing was applied";
	// "z" equals neither stored preset, so the selection is dropped and does not stay on the last
	// match.
	target->assign (u"z");
	target->notifyChange (1);
	deliver ();
	EXPECT_EQ (value->getIntValue (), -1);

	// Choosing applies a clone of the preset through the pointer.
	value->setIntValue (1);
	ASSERT_NE (value->getTarget (), nullptr);
	EXPECT_NE (value->getTarget (), target);
	EXPECT_EQ (valueText (value->getTarget ()), "y");
	value->release ();
	// The value now points at the clone, yet the test still holds its own reference to the first
	// target and has to give it back.
	target->release ();
	list->release ();
}

// Index 0 and 1 may be changed, index 2 is read-only. The value has no target here, so the
// operations depend on the selection alone.
TEST_F (PresetValueTest, RenamingAndRemovingWorkOnTheSelectedModifiablePreset)
{
	auto* list = new FPresetList (u"Synth");
	list->addPreset (new CmString (u"a"), String (u"A"), true, -1);
	list->addPreset (new CmString (u"b"), String (u"B"), true, -1);
	list->addPreset (new CmString (u"r"), String (u"R"), false, -1);
	auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	value->setIntValue (0);
	EXPECT_TRUE (value->canRenameCurrentPreset ());
	// A taken name brings up an alert inside renameCurrentPreset; its answer has to be queued
	// before the call.
	answerAlert (1);
	EXPECT_FALSE (value->renameCurrentPreset (u"B")) << "a taken name";
	EXPECT_TRUE (value->renameCurrentPreset (u"A2"));
	EXPECT_EQ (valueNameAt (list, 0), "A2");
	// Passing null instead of a name makes the call ask the user, so here a name answer is queued.
	answerName (u"A3");
	EXPECT_TRUE (value->renameCurrentPreset (nullptr));
	EXPECT_EQ (valueNameAt (list, 0), "A3");

	value->setIntValue (2);
	EXPECT_FALSE (value->canRenameCurrentPreset ());
	// No answer is queued, because a read-only preset is refused without a dialog.
	EXPECT_FALSE (value->renameCurrentPreset (u"Other"));

	value->setIntValue (1);
	EXPECT_TRUE (value->removeCurrentPreset ());
	// Removing B leaves nothing selected, though another preset moves into its place: R goes from
	// index 2 to 1.
	EXPECT_EQ (value->getIntValue (), -1);
	ASSERT_EQ (list->countPresets (false), 2);
	EXPECT_EQ (valueNameAt (list, 1), "R");
	EXPECT_FALSE (value->removeCurrentPreset ()) << "nothing selected";
	value->release ();
	list->release ();
}

// Entries 0 to 2 have titles, and index 3 gives null. The preset is never saved or renamed here;
// only removal is carried out through the hook.
TEST_F (PresetValueTest, TheHookRunsItsThreeEntriesAndIgnoresTheSeparatorPlace)
{
	auto* list = new FPresetList (u"Synth");
	list->addPreset (new CmString (u"a"), String (u"A"), true, -1);
	auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	UPresetControllerHook hook (value, true);
	EXPECT_EQ (String (hook.getEntryTitle (0)).text8 (), std::string ("Save Preset..."));
	EXPECT_EQ (String (hook.getEntryTitle (2)).text8 (), std::string ("Rename Preset"));
	EXPECT_EQ (hook.getEntryTitle (3), nullptr);
	// An index of -1 must do nothing, which the unchanged count shows.
	hook.performEntry (-1, static_cast<IValue*> (value), nullptr);
	EXPECT_EQ (list->countPresets (false), 1);
	// Entry 1 removes the selected preset, so one has to be selected first.
	value->setIntValue (0);
	hook.performEntry (1, static_cast<IValue*> (value), nullptr);
	EXPECT_EQ (list->countPresets (false), 0);
	value->release ();
	list->release ();
}

// A list entry may have a name but no object. Choosing it cannot apply anything, so the selection
// falls back to -1 and the target stays the same object.
TEST_F (PresetValueTest, ChoosingAPresetWithoutObjectShowsItInvalidAndClearsTheSelection)
{
	auto* list = new FPresetList (u"Synth");
	list->addPreset (nullptr, String (u"Empty"), true, -1);
	auto* target = new CmString (u"state");
	auto* value = new UPresetListValue (target, list, 0);
	std::vector<std::string> titles;
	// Queued ahead because setIntValue itself opens the alert and returns only after it is
	// answered.
	answerAlert (1, &titles);
	value->setIntValue (0);
	EXPECT_EQ (titles, (std::vector<std::string> {"OK", "<none>"}));
	EXPECT_EQ (value->getIntValue (), -1);
	EXPECT_EQ (value->getTarget (), target);
	value->release ();
	target->release ();
	list->release ();
}
