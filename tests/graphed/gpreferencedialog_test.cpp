// The preferences dialog run modally as a user runs it: values changed on two
// pages, confirmed with the action button, found in the settings file.

#include "gui/dialogs/dialogtesting.h"

#include "base/fupdatehandler.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferenceeditor.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/gtreeview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/utextvalue.h"
#include "gui/dialogs/umodaldialog.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gpreferencedialog_test {

const char16* const kEditing[] = {u"Editing", nullptr};
const char16* const kGeneral[] = {u"General", nullptr};

// The text of the first file named "Defaults..." below the folder.
std::string settingsFileText (const std::string& folder)
{
	// rfind with position 0 matches only at the start of the name, so it works as a prefix test.
	// The iterator's order is unspecified, so the folder should hold just one such file. If there
	// is none, the empty result makes the searches in the caller fail.
	for (const auto& item : std::filesystem::recursive_directory_iterator (folder))
		if (item.is_regular_file () && item.path ().filename ().string ().rfind ("Defaults", 0) == 0)
		{
			std::ifstream in (item.path ());
			std::stringstream text;
			text << in.rdbuf ();
			return text.str ();
		}
	return "";
}

} // namespace gpreferencedialog_test

using namespace gpreferencedialog_test;

TEST_F (DialogTest, PreferencesDialogAppliesTwoPagesIntoTheSettingsFile)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	FDefaultPool* pool = FDefaultPool::instance ();
	pool->finishLoading ();
	GPreferenceManager* manager = new GPreferenceManager;
	gPreferenceManager = manager;

	bool grid = false;
	GPrefBoolValue* gridPreference = new GPrefBoolValue (u"Grid", &grid);
	gridPreference->setLocation ("Editing", "Grid");
	GPreferenceValue* name = new GPreferenceValue (GPreferenceValue::kText, u"Name", nullptr);
	name->setLocation ("General", "Name");
	ASSERT_TRUE (manager->addPreference (gridPreference, kEditing, nullptr, true));
	ASSERT_TRUE (manager->addPreference (name, kGeneral, nullptr, true));

	// Queued now, run while openEditor below is blocking in the modal dialog. Capturing by
	// reference works because openEditor returns before these locals go out of scope.
	then ([&] {
		auto* editor = dynamic_cast<GPreferenceEditor*> (frontDialog ());
		ASSERT_NE (editor, nullptr);
		ASSERT_NE (gridPreference->getEditValue (), nullptr) << "the first page is shown";
		gridPreference->getEditValue ()->setIntAndEdit (1);
		editor->getViewer ()->setFocusEntry (manager->findFolder (kGeneral, false), false, true, true);
		ASSERT_NE (name->getEditValue (), nullptr);
		static_cast<UStringValue*> (name->getEditValue ())->setStringAndEdit (u"Renamed");
		EXPECT_FALSE (grid) << "nothing applied before the button";
		// Tag 1 belongs to the button that confirms the dialog. Clicking it applies both pages and
		// ends the modal run.
		UControl* ok = UModalDialog::findControlByTag (editor, 1);
		ASSERT_NE (ok, nullptr);
		clickOn (ok);
	});
	// Returns only when the dialog has closed, so the checks below see the final state. No store
	// call follows: confirming alone has to bring the values into the file.
	manager->openEditor (nullptr);

	EXPECT_TRUE (grid);
	EXPECT_EQ (std::u16string (static_cast<UStringValue*> (name->getValue ())->getString ().text16 ()), u"Renamed");
	std::string file = settingsFileText (folder);
	EXPECT_NE (file.find ("Renamed"), std::string::npos) << file;
	EXPECT_NE (file.find ("Grid"), std::string::npos);

	// This fixture knows nothing of the manager, so the test clears the global itself, before the
	// release.
	gPreferenceManager = nullptr;
	manager->release ();
}

TEST_F (DialogTest, OpenEditorFocusesThePageItsPathNames)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	GPreferenceManager* manager = new GPreferenceManager;
	gPreferenceManager = manager;
	const char16* const display[] = {u"General", u"Display", nullptr};
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Dim", nullptr), display,
	                                     nullptr, true));
	ASSERT_TRUE (manager->addPreference (new GPreferenceValue (GPreferenceValue::kCheckBox, u"Snap", nullptr), kEditing,
	                                     nullptr, true));
	// The entry belongs to the manager's tree, not to the dialog, so the pointer can still be
	// compared after the dialog has closed.
	GTreeEntry* focused = nullptr;
	then ([&] {
		auto* editor = dynamic_cast<GPreferenceEditor*> (frontDialog ());
		ASSERT_NE (editor, nullptr);
		focused = editor->getViewer ()->getFocusEntry ();
		// Without this the modal run would not end and openEditor would not return.
		editor->close ();
	});
	// The path is given as one string with its levels joined by a hyphen. It names a nested
	// folder, so an editor that merely opened on the first entry, General, would fail the
	// comparison.
	manager->openEditor (u"General-Display");
	EXPECT_EQ (focused, manager->findFolder (display, false));
	gPreferenceManager = nullptr;
	manager->release ();
}
