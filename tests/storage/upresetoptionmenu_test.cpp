// The preset controls: the "preset control" of view descriptions, the preset
// option menu's choice between its own menu, the preset menu and the rename
// in place, and the organise dialog under a user's clicks.

#include "storage/upresetoptionmenu.h"

#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/controls/utextedit.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/ustringlist.h"
#include "storage/upresetlistvalue.h"

#include "../gui/dialogs/dialogtesting.h"
#include "winposix/testing.h"

#include <memory>
#include <string>
#include <vector>

namespace presetcontrols_test {

namespace testing_ = winposix::testing;

std::string nameAt (FPresetList* list, int32 index)
{
	const char16* name = list->getPresetName (index);
	return name ? String (name).text8 () : "<none>";
}

// Notes the presets removed from it and from its clones, in order.
class RecordingList: public FPresetList
{
public:
	explicit RecordingList (std::shared_ptr<std::vector<std::string>> log) : FPresetList (u"Rec"), log (log) {}
	// The copy shares the log and does not get one of its own, so removals from a clone land in
	// the vector the test reads.
	RecordingList (const RecordingList& other) : FPresetList (other), log (other.log) {}
	// Without this override a clone made through the base class would not be a RecordingList, and
	// removals from it would go unnoticed.
	CmObject* clone () override { return new RecordingList (*this); }
	bool removePreset (int32 index) override
	{
		// The name is noted before the removal, while the index still refers to this preset. The
		// attempt is logged even if the base class then refuses it.
		log->push_back (nameAt (this, index));
		return FPresetList::removePreset (index);
	}
	std::shared_ptr<std::vector<std::string>> log;
};

// Appends modifiable presets, each with an object whose text equals its name, to the given list or
// to a new one, and returns that list. This lets a test fill a sub-list or a list of its own class
// in the same way.
FPresetList* listOf (std::initializer_list<const char16*> names, FPresetList* list = nullptr)
{
	if (!list)
		list = new FPresetList (u"Synth");
	for (const char16* name : names)
		list->addPreset (new CmString (name), String (name), true, -1);
	return list;
}

// Supplies a shown window for the controls, since menus and rename edits need a place to live.
// Pop-up menus are recorded and answered by the testing layer, so a click on a menu returns
// without a user.
class PresetControlsTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		// The rename test later flushes instance (false) without a null check, so the handler must
		// exist by then.
		ASSERT_NE (UpdateHandler::instance (true), nullptr);
		window = new UWindow (URect (0, 0, 400, 200), 0, "window");
		window->show ();
	}
	void TearDown () override
	{
		// Recorded menus and the modifier keys outlive a single test, so both are reset before the
		// next one starts.
		testing_::clearPopupMenus ();
		if (gController)
			gController->setModifiers (0);
		// Tests normally empty the window themselves before they release their value; this catches
		// the views of a test that stopped at a failed ASSERT.
		window->removeAllViews ();
		window->release ();
		DialogTest::TearDown ();
	}
	// The menu is handed to the window, and tests drop it with removeAllViews () and not with a
	// release of their own.
	UPresetOptionMenu* menuOn (UPresetListValue* value)
	{
		auto* menu = new UPresetOptionMenu (URect (10, 10, 110, 30), 0, value);
		window->addView (menu);
		return menu;
	}
	// The titles of the items of the first pop-up menu shown.
	static std::vector<std::string> shownTitles ()
	{
		// Only the first recorded menu is read, so a test that clicks twice has to clear the
		// records in between. With no menu shown the result is empty.
		std::vector<std::string> titles;
		auto shown = testing_::popupMenus ();
		if (!shown.empty ())
			for (const auto& item : shown.front ().items)
				titles.push_back (String (item.text.c_str ()).text8 ());
		return titles;
	}

	UWindow* window = nullptr;
};

} // namespace presetcontrols_test

using namespace presetcontrols_test;

// Builds each control from a skin description, as a real view would be, and compares the resulting
// style bits. The last case has no properties and must end up with none of the checked bits.
TEST_F (PresetControlsTest, APresetControlTakesItsStyleFromItsPropertiesOrItsStyleAttribute)
{
	struct Case
	{
		const char* element;
		int32 style;
	};
	Case cases[] = {
	    {"<control class=\"preset control\" size=\"0,0,100,20\"><property name=\"midiplugstyle\" value=\"1\"/></control>",
	     0x8000220},
	    {"<control class=\"preset control\" size=\"0,0,100,20\"><property name=\"invisible\" value=\"1\"/>"
	     "<property name=\"hidefirst\" value=\"1\"/></control>",
	     0x8000001 | 0x2000000 | 0x4000000},
	    {"<control class=\"preset control\" size=\"0,0,100,20\"/>", 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.element);
		FPresetList* list = listOf ({u"A"});
		auto* controller = new UPresetController (new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0));
		auto* wizard = new UIWizard;
		wizard->addDescriptionText ((std::string ("<skin><templates><template name=\"T\" size=\"0,0,200,50\">") +
		                             c.element + "</template></templates></skin>")
		                                .c_str ());
		UView* root = wizard->createViewFromTemplate ("T", controller->asController (), 0);
		ASSERT_NE (root, nullptr);
		UPresetOptionMenu* menu = nullptr;
		// The template's root view is only the container; the preset menu is looked for among its
		// direct children.
		for (UView* child : root->getSubviews ())
			if (auto* found = dynamic_cast<UPresetOptionMenu*> (child))
				menu = found;
		ASSERT_NE (menu, nullptr);
		// The style is compared in two parts, bits 15 and up here and the bits of 0x221 below;
		// other low bits are left out of the test. For 0x8000220 the parts are 0x8000000 and
		// 0x220.
		EXPECT_EQ (menu->getStyle () & ~0x7FFF, c.style & ~0x7FFF);
		EXPECT_EQ (menu->getStyle () & 0x221, c.style & 0x221);
		// The description names no value, so the menu must have got it from the controller passed
		// to createViewFromTemplate.
		EXPECT_EQ (menu->getPresetValue (), controller->getListValue ());
		root->release ();
		wizard->release ();
		controller->release ();
		list->release ();
	}
}

// The same control is clicked twice, before and after the list gets a sub-list, so the kind of
// menu has to be decided at the click and not when the control is made.
TEST_F (PresetControlsTest, AListWithoutSubListsOpensTheOwnMenuAndOneWithASubListThePresetMenu)
{
	FPresetList* list = listOf ({u"A", u"B"});
	auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	UPresetOptionMenu* menu = menuOn (value);

	// An answer of 0 closes the menu without a choice, as no item is picked.
	testing_::answerPopupMenus ({0});
	EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (shownTitles (), (std::vector<std::string> {"A", "B"}));

	FPresetList* sub = list->addSubList (String (u"S"));
	listOf ({u"C"}, sub);
	// Drops the record of the first click; otherwise shownTitles would still report the old menu.
	testing_::clearPopupMenus ();
	// The sub-list takes the first place in the menu, so "B" is item 2 of S, A, B. The size check
	// avoids reading past the end if the menu turns out shorter.
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord& shown) {
		return shown.items.size () > 2 ? shown.items[2].id : 0u;  // "B"
	});
	EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (shownTitles (), (std::vector<std::string> {"S", "A", "B"})) << "the sub-list's menu first";
	ASSERT_FALSE (testing_::popupMenus ().empty ());
	EXPECT_NE (testing_::popupMenus ().front ().items[0].subMenu, nullptr);
	// Menu position and flat index differ: "B" is at position 2 in the menu but has flat index 1,
	// because the sub-list's presets are numbered after the root's.
	EXPECT_EQ (value->getIntValue (), 1) << "the chosen item selects its flat index";
	window->removeAllViews ();
	value->release ();
	list->release ();
}

// The same modified click is made on a read-only preset and then on a modifiable one; which of the
// two is selected decides between menu and edit.
TEST_F (PresetControlsTest, AltClickRenamesAModifiablePresetInPlaceAndOpensTheMenuForAReadOnlyOne)
{
	FPresetList* list = listOf ({u"A"});
	list->addPreset (new CmString (u"r"), String (u"Fixed"), false, -1);
	auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	UPresetOptionMenu* menu = menuOn (value);
	ASSERT_NE (gController, nullptr);
	// Stays set for both clicks; TearDown puts it back to 0.
	gController->setModifiers (0x2);

	value->setIntValue (1);
	testing_::answerPopupMenus ({0});
	EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (menu->getRenameEdit (), nullptr);
	EXPECT_EQ (testing_::popupMenus ().size (), 1u) << "the read-only preset's click opens the menu";

	// Clears the menu of the first click, so the check for no menus speaks for the second click
	// alone.
	testing_::clearPopupMenus ();
	value->setIntValue (0);
	EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (testing_::popupMenus ().empty ());
	UTextEdit* edit = menu->getRenameEdit ();
	ASSERT_NE (edit, nullptr);
	String text;
	edit->getText (text);
	EXPECT_EQ (std::string (text.text8 ()), "A");
	edit->setText (u"Renamed");
	// Moving the focus away from the edit ends the renaming. The edit's removal is only checked
	// after the flush, since it may depend on deferred changes.
	menu->takeFocus ();
	UpdateHandler::instance (false)->flushDeferredChanges (nullptr);
	EXPECT_EQ (menu->getRenameEdit (), nullptr) << "the edit goes with the focus";
	EXPECT_EQ (nameAt (list, 0), "Renamed");
	window->removeAllViews ();
	value->release ();
	list->release ();
}

// The dialog works on a copy of the list. Both sides are checked: the working copy has lost the
// rows, while the list itself still has all four presets.
TEST_F (PresetControlsTest, DeletingRowsRemovesFromTheLastSelectedAndCancelKeepsTheOrganisedList)
{
	auto log = std::make_shared<std::vector<std::string>> ();
	FPresetList* list = listOf ({u"P0", u"P1", u"P2", u"P3"}, new RecordingList (log));
	auto* dialog = new UOrganizePresetsDialog (list);
	// Both steps are posted before runModal, which blocks until the dialog closes, and run in this
	// order inside it. Capturing by reference is fine because the locals outlive that call.
	then ([&] {
		dialog->getNameList ()->selectRow (1);
		// The second selectRow adds to the selection, so rows 1 and 3 are deleted together.
		dialog->getNameList ()->selectRow (3);
		clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kDeleteTag));
	});
	then ([&] { clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kCancelTag)); });
	dialog->runModal ();
	std::vector<std::string> working;
	for (int32 i = 0; i < dialog->getWorkingList ()->countPresets (false); i++)
		working.push_back (nameAt (dialog->getWorkingList (), i));
	// Going from the last row to the first keeps the remaining indexes valid. With P1 removed
	// first, P3 would move from index 3 to 2 and index 3 would no longer exist. The log fills
	// although the removals happen in the clone, because the two share it.
	EXPECT_EQ (*log, (std::vector<std::string> {"P3", "P1"}));
	EXPECT_EQ (working, (std::vector<std::string> {"P0", "P2"}));
	ASSERT_EQ (list->countPresets (false), 4) << "Cancel keeps the list";
	dialog->release ();
	list->release ();
}

// Deletes the first row and confirms. The list passed in must then hold P1 and P2 in their old
// order, moved up to indexes 0 and 1.
TEST_F (PresetControlsTest, OkHandsTheOrganisedListTheWorkingListsPresets)
{
	FPresetList* list = listOf ({u"P0", u"P1", u"P2"});
	auto* dialog = new UOrganizePresetsDialog (list);
	then ([&] {
		dialog->getNameList ()->selectRow (0);
		clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kDeleteTag));
	});
	then ([&] { clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kOkTag)); });
	dialog->runModal ();
	ASSERT_EQ (list->countPresets (false), 2);
	EXPECT_EQ (nameAt (list, 0), "P1");
	EXPECT_EQ (nameAt (list, 1), "P2");
	dialog->release ();
	list->release ();
}

// Three dialog steps depend on each other: Rename opens the name question, its confirmation
// returns to the organise dialog, and OK there hands the new name to the list.
TEST_F (PresetControlsTest, RenameAsksForTheFirstSelectedRowsNameAndRenamesRowAndPreset)
{
	FPresetList* list = listOf ({u"P0", u"P1"});
	auto* dialog = new UOrganizePresetsDialog (list);
	// Each step waits until the dialog it answers is the front one.
	std::function<void (std::function<bool ()>, std::function<void ()>)> when;
	// The function refers to itself through the captured reference, so it has to be declared
	// before it is assigned and must live until runModal returns. ready and act are copied, since
	// the caller's arguments are gone by the time the posted step runs.
	when = [&] (std::function<bool ()> ready, std::function<void ()> act) {
		then ([&, ready, act] {
			if (ready ())
				act ();
			else
				when (ready, act);
		});
	};
	then ([&] {
		dialog->getNameList ()->selectRow (1);
		clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kRenameTag));
		// The name question is recognised by a text edit having the focus; the organise dialog may
		// still be in front when this is first asked.
		when ([] { return frontDialog () && dynamic_cast<UTextEdit*> (frontDialog ()->getFocusView ()); },
		      [&] {
			      static_cast<UTextEdit*> (frontDialog ()->getFocusView ())->setText (u"Lead");
			      clickOn (UModalDialog::findControlByTag (frontDialog (), 1));
			      // OK is clicked only once the name question has closed and the organise dialog
			      // is in front again.
			      when ([&] { return frontDialog () == dialog; },
			            [&] { clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kOkTag)); });
		      });
	});
	dialog->runModal ();
	// The test still holds its reference to the dialog, so the rows can be read after the modal
	// run has ended.
	EXPECT_EQ (dialog->getNameList ()->getStringAt (1).text8 (), std::string ("Lead"));
	EXPECT_EQ (nameAt (list, 1), "Lead");
	EXPECT_EQ (nameAt (list, 0), "P0");
	dialog->release ();
	list->release ();
}

// A read-only preset refuses Delete and Rename: its row stays as it was, so
// the rows keep naming the presets of the same index.
TEST_F (PresetControlsTest, RowsOfReadOnlyPresetsStayAndLaterDeletesRemoveThePresetShown)
{
	// R0 is read-only at index 0; P1 and P2 follow as modifiable presets at 1 and 2.
	FPresetList* list = new FPresetList (u"Synth");
	list->addPreset (new CmString (u"R0"), String (u"R0"), false, -1);
	listOf ({u"P1", u"P2"}, list);
	auto* dialog = new UOrganizePresetsDialog (list);
	UStringList* rows = dialog->getNameList ();
	// Finds a row by the text shown, as a user would, and gives -1 if no row has that name.
	auto rowNamed = [&] (const char* name) {
		for (int32 row = 0; row < rows->countStrings (); row++)
			if (rows->getStringAt (row).text8 () == std::string (name))
				return row;
		return -1;
	};
	std::function<void (std::function<bool ()>, std::function<void ()>)> when;
	when = [&] (std::function<bool ()> ready, std::function<void ()> act) {
		then ([&, ready, act] {
			if (ready ())
				act ();
			else
				when (ready, act);
		});
	};
	then ([&] {
		// The name question is still asked for the read-only preset; the rename to "Lead" is what
		// gets refused, so the row has to keep reading "R0".
		rows->selectRow (0);
		clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kRenameTag));
		when ([] { return frontDialog () && dynamic_cast<UTextEdit*> (frontDialog ()->getFocusView ()); },
		      [&] {
			      static_cast<UTextEdit*> (frontDialog ()->getFocusView ())->setText (u"Lead");
			      clickOn (UModalDialog::findControlByTag (frontDialog (), 1));
			      when ([&] { return frontDialog () == dialog; },
			            [&] {
				            // Row 0 is still selected, so this Delete is aimed at R0 and must
				            // leave both its row and its preset in place.
				            clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kDeleteTag));
				            // Selections add up, so row 0 is taken out before the row of P2 is
				            // chosen.
				            rows->deselectRow (0);
				            // P2 is expected in row 2, matching its preset index. Had the refused
				            // Delete dropped the row of R0, P2 would be in row 1 and the click
				            // would remove P1 from the list instead.
				            rows->selectRow (rowNamed ("P2"));
				            clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kDeleteTag));
				            clickOn (UModalDialog::findControlByTag (dialog, UOrganizePresetsDialog::kOkTag));
			            });
		      });
	});
	dialog->runModal ();
	std::vector<std::string> shown;
	for (int32 row = 0; row < rows->countStrings (); row++)
		shown.push_back (rows->getStringAt (row).text8 ());
	// Rows and list are compared separately, because the fault to catch is the two drifting apart.
	EXPECT_EQ (shown, (std::vector<std::string> {"R0", "P1"}));
	ASSERT_EQ (list->countPresets (false), 2);
	EXPECT_EQ (nameAt (list, 0), "R0");
	EXPECT_EQ (nameAt (list, 1), "P1");
	dialog->release ();
	list->release ();
}

// Makes a wide and a narrow view on one value, checks the size of each against the scheme, and
// then removes a preset through the button of the first.
TEST_F (PresetControlsTest, ThePresetViewTakesItsSizeAndItsRemoveButtonRemovesTheSelectedPreset)
{
	UScheme* scheme = UScheme::currentOrDefault ();
	ASSERT_NE (scheme, nullptr);
	// The expected sizes are worked out from the current scheme's metrics, so they hold for
	// whatever scheme is in use.
	const int32 m0 = scheme->getMetric (0);
	const int32 m1 = scheme->getMetric (1);
	const int32 m3 = scheme->getMetric (3);
	FPresetList* list = listOf ({u"A", u"B"});
	auto* value = new UPresetListValue (static_cast<CmObject*> (nullptr), list, 0);
	for (bool wide : {true, false})
	{
		SCOPED_TRACE (wide ? "wide" : "narrow");
		auto* view = new UPresetView (UPoint (5, 6), value, wide);
		EXPECT_EQ (view->getFrame ().rect.left, 5);
		// With metrics of, say, m0 = 8, m1 = 16 and m3 = 4, the wide view is 4 * 8 + 248 = 280 by
		// 16 + 8 + 20 = 44, and the narrow one 100 by 8 + 32 + 34 + 4 = 78.
		EXPECT_EQ (view->getWidth (), wide ? 4 * m0 + 248 : 100);
		EXPECT_EQ (view->getHeight (), wide ? m1 + m0 + 20 : m0 + 2 * m1 + 34 + m3);
		ASSERT_NE (view->getPresetMenu (), nullptr);
		EXPECT_EQ (view->getPresetMenu ()->getPresetValue (), value);
		EXPECT_EQ (view->getPresetMenu ()->getStyle () & 0x20, 0x20);
		window->addView (view);
	}
	// The window holds nothing but the two preset views, which is what makes the cast valid; the
	// front one is the wide view, added first.
	auto* view = static_cast<UPresetView*> (window->getSubviews ().front ());
	value->setIntValue (1);
	UControl* remove = UModalDialog::findControlByTag (view, UPresetView::kRemoveTag);
	ASSERT_NE (remove, nullptr);
	// Setting the button's value to 1 as an edit has the effect of a press, without needing a
	// mouse position.
	remove->getValue ()->setIntAndEdit (1);
	EXPECT_EQ (list->countPresets (false), 1);
	EXPECT_EQ (nameAt (list, 0), "A");
	// After B is removed the selection is cleared and does not jump to the remaining preset A.
	EXPECT_EQ (value->getIntValue (), -1);
	window->removeAllViews ();
	value->release ();
	list->release ();
}
