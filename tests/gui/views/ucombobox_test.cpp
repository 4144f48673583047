// The combo box: its text control and arrow, the list of a list value and the
// menu of a menu value, and its making from a view description.

#include "gui/views/ucombobox.h"

#include "base/fupdatehandler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uviewclass.h"
#include "gui/views/ustringlist.h"
#include "gui/views/uupdownbox.h"

#include "../dialogs/dialogtesting.h"
#include "winposix/testing.h"

#include <string>

namespace ucombobox_test {

// A shown window for the combo box.
class ComboHolder: public UWindow
{
public:
	// The frame keeps the 300 by 200 size of the view (380 - 80 and 280 - 80), so a box at 10,10
	// to 210,30 lies wholly inside the window.
	ComboHolder () : UWindow (URect (0, 0, 300, 200), 0, "Holder") { setFrame (URect (80, 80, 380, 280), false); }
	int32 getWindowType () const override { return kFloating; }
};

// Looks for the list by class name in the popup that is open at the moment of the call, so it only
// finds something while the list is showing. Without a popup it returns null. The pointer is lent
// by the popup: callers don't release it or keep it after the popup has gone.
UStringList* openList ()
{
	UPopupWindow* popup = UPopupWindow::getCurrentPopup ();
	if (!popup)
		return nullptr;
	ViewClassFilter filter ("UStringList");
	return static_cast<UStringList*> (popup->findView (filter));
}

} // namespace ucombobox_test

using namespace ucombobox_test;

TEST_F (DialogTest, ComboBoxLeavesTheArrowThirteenPixels)
{
	// Text value and menu value are both null here, which is why popup answers -1 further down.
	auto* box = new UComboBox (URect (0, 0, 200, 20), 0, nullptr, nullptr, 0, 0);
	UTextDisplay* edit = box->getEdit ();
	ASSERT_TRUE (edit && edit->isKindOf ("UTextEdit"));
	// 200 wide less the 13 of the arrow leaves 187.
	EXPECT_EQ (edit->getWidth (), 187);
	EXPECT_EQ (edit->getHeight (), 20);
	EXPECT_EQ (edit->getValue (), box->getValue ()) << "field and combo box share the text";
	ViewClassFilter arrows ("UUpDownBox");
	UView* arrow = box->findView (arrows);
	ASSERT_NE (arrow, nullptr);
	const Rect& r = arrow->getFrame ().rect;
	// The arrow begins where the text ends and runs to the box's right edge, 187 to 200. It ends
	// at 19, one pixel short of the text control's height of 20.
	EXPECT_EQ (r.left, 187);
	EXPECT_EQ (r.right, 200);
	EXPECT_EQ (r.top, 0);
	EXPECT_EQ (r.bottom, 19);
	EXPECT_FALSE (box->isFocusable ());
	EXPECT_EQ (box->popup (), -1) << "no menu value";
	box->release ();
}

TEST_F (DialogTest, ComboBoxListWritesTheChosenEntry)
{
	// Both passes make the same choice and differ only in the flag, so a difference in what the
	// target hears comes from the flag alone.
	for (bool updateTarget : {true, false})
	{
		SCOPED_TRACE (updateTarget ? "target told" : "noTargetUpdateOnSelect");
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Made anew in each pass, so its changes start empty. The text value reports to it and is
		// released at the end of the pass, before the target goes out of scope.
		TestDialogController target;
		const char16* texts[] = {u"first", u"second", u"third", nullptr};
		auto* list = new UStringListValue (texts);
		// Starts on "third" while the test picks row 1, so the opening selection (2) and the
		// written choice (1) can't be mistaken for each other.
		list->setIntValue (2);
		auto* text = new UStringValue (u"typed");
		text->setOwner (static_cast<IController*> (&target), 9, false);
		auto* holder = new ComboHolder;
		auto* box = new UComboBox (URect (10, 10, 210, 30), 0, text, list, 0, 0);
		// The flag is on by default: the other pass leaves the flags alone and expects the target
		// to be told.
		if (!updateTarget)
			box->setFlags (box->getFlags () & ~UComboBox::kUpdateTargetOnSelect);
		holder->addView (box);
		ASSERT_TRUE (holder->show ());

		// The -1 stays if the callback doesn't run or finds no list, and the checks below then
		// fail.
		int32 rows = -1, selected = -1;
		// Has to be set up before the key is sent, because the list opens, takes its choice and
		// closes within onKeyDown. It captures locals by reference, and its results are read right
		// after that call.
		then ([&] {
			UStringList* shown = openList ();
			// A failed ASSERT leaves only this lambda, not the test.
			ASSERT_NE (shown, nullptr);
			rows = shown->countStrings ();
			selected = shown->getSelectedIndex ();
			shown->selectRow (1);
		});
		UKeyCode down (0, kKeyDown, UKeyCode::kShift);
		EXPECT_TRUE (box->onKeyDown (down));
		EXPECT_EQ (rows, 3);
		EXPECT_EQ (selected, 2);
		EXPECT_EQ (list->getIntValue (), 1);
		EXPECT_EQ (std::u16string (text->getString ().text16 ()), u"second");
		// The text becomes "second" in both passes; with the flag cleared it is written without a
		// report to the target.
		EXPECT_EQ (target.changes.size (), updateTarget ? 1u : 0u);
		// The window leaves the desktop and is released first; the test's own references to the
		// two values go last, after the box that uses them.
		gDesktop->removeWindow (holder);
		holder->release ();
		list->release ();
		text->release ();
	}
}

TEST_F (DialogTest, ComboBoxMenuValuePopsUpItsOwnMenu)
{
	auto* menu = new UMenu (u"", 0, nullptr);
	menu->appendCommandItem (u"alpha", 1, nullptr);
	menu->appendCommandItem (u"beta", 2, nullptr);
	auto* menuValue = new UMenuValue (menu, 0);
	// The menu is still shown through menuValue later on, so from here on the value is what keeps
	// it alive.
	menu->release ();
	auto* text = new UStringValue (u"");
	auto* holder = new ComboHolder;
	auto* box = new UComboBox (URect (10, 10, 210, 30), 0, text, menuValue, 0, 0);
	holder->addView (box);
	ASSERT_TRUE (holder->show ());
	bool listShown = true;
	// The user picks the second entry of the menu that shows.
	winposix::testing::setPopupMenuHandler (
	    [] (const winposix::testing::PopupMenuRecord& shown) { return shown.items.size () > 1 ? shown.items[1].id : 0u; });
	// The result is the position in the menu, not the command number: "beta" has the number 2 but
	// stands at index 1, and index 1 is also what the menu value holds afterwards.
	EXPECT_EQ (box->popup (), 1);
	EXPECT_EQ (winposix::testing::popupMenus ().size (), 1u);
	winposix::testing::clearPopupMenus ();
	listShown = UPopupWindow::getCurrentPopup () != nullptr;
	EXPECT_FALSE (listShown);
	EXPECT_EQ (menuValue->getIntValue (), 1);
	EXPECT_EQ (std::u16string (text->getString ().text16 ()), u"beta");
	gDesktop->removeWindow (holder);
	holder->release ();
	menuValue->release ();
	text->release ();
}

TEST_F (DialogTest, ComboBoxFromDescriptionTakesTheSchemeFieldSize)
{
	// The class registry outlasts a single test, so the class is registered only if nobody has
	// done it yet.
	if (!UControlClass::isRegistered ("combobox"))
		UControlClass::registerClass ("combobox", &UComboBox::createFromDescription);
	// The wizard is a global; the previous one is kept aside and put back at the end, or later
	// tests would run with this one.
	UIWizard* saved = UIWizard::instance;
	UIWizard::instance = new UIWizard;
	// The last two numbers of the control's size are 0, so the description gives no extent and the
	// scheme's field metrics fill in.
	UIWizard::instance->addDescriptionText (
	    "<template name=\"Combo\" size=\"0,0,300,100\"><control class=\"combobox\" name=\"text\" "
	    "menu=\"choices\" size=\"5,5,0,0\" style=\"noTargetUpdateOnSelect\"/></template>");
	UValueContainer values;
	values.addStringValue (nullptr, 1, "text");
	values.addStringListValue (nullptr, 2, "choices");
	UView* view = UIWizard::instance->createViewFromTemplate ("Combo", &values, 0);
	ASSERT_NE (view, nullptr);
	ViewClassFilter filter ("UComboBox");
	auto* box = static_cast<UComboBox*> (view->findView (filter));
	ASSERT_NE (box, nullptr);
	UScheme* scheme = UScheme::currentOrDefault ();
	EXPECT_EQ (box->getWidth (), scheme->getMetric (UScheme::getMetricIndex ("datafieldwidth")));
	EXPECT_EQ (box->getHeight (), scheme->getMetric (UScheme::getMetricIndex ("datafieldheight")));
	// The container's values are found by name: "name" picks the text value and "menu" the list
	// value. The box must hold these very objects, not copies.
	EXPECT_EQ (box->getValue (), values.getValue ("text"));
	EXPECT_EQ (box->getMenuValue (), values.getValue ("choices"));
	EXPECT_EQ (box->getFlags () & UComboBox::kUpdateTargetOnSelect, 0u);
	view->release ();
	UIWizard::instance->release ();
	UIWizard::instance = saved;
}

namespace ucombobox_test {

// Shows no list: counts the rows it was handed and chooses nothing.
class CountingComboBox: public UComboBox
{
public:
	using UComboBox::UComboBox;
	using UComboBox::popupList;
	// Stands in for showing the list. The list comes with a reference that this method has to
	// release, and the -1 for no choice is what popupList passes back.
	int32 runList (UView* list, const UPoint&) override
	{
		rows = static_cast<UStringList*> (list)->countStrings ();
		list->release ();
		return -1;
	}
	int32 rows = -1;
};

} // namespace ucombobox_test

TEST_F (DialogTest, ComboBoxListsEndAtTheLargestValueAndLeaveNotificationAsTheyFoundIt)
{
	for (bool notifying : {true, false})
	{
		SCOPED_TRACE (notifying ? "notifying" : "quiet");
		// The range holds three values and ends at the largest int32. A loop that counts past its
		// maximum in int32 would overflow instead of stopping, so the row count of 3 shows that
		// the listing ends properly.
		auto* range = new UIntValue (INT32_MAX - 2, INT32_MAX);
		range->setIntValue (INT32_MAX - 1);
		range->enableNotification (notifying);
		auto* holder = new ComboHolder;
		auto* box = new CountingComboBox (URect (10, 10, 210, 30), 0, nullptr, range, 0, 0);
		holder->addView (box);
		ASSERT_TRUE (holder->show ());

		EXPECT_EQ (box->popupList (), -1);
		EXPECT_EQ (box->rows, 3);
		EXPECT_EQ (box->popupListAsMenu (), -1);
		ASSERT_EQ (winposix::testing::popupMenus ().size (), 1u);
		EXPECT_EQ (winposix::testing::popupMenus ()[0].items.size (), 3u);
		// Cleared in each pass, since the second would otherwise find two recorded menus where it
		// asserts one.
		winposix::testing::clearPopupMenus ();
		// Making the lists must leave no trace in the value: the number is still the middle one,
		// and notification is on or off as it was before.
		EXPECT_EQ (range->getIntValue (), INT32_MAX - 1);
		EXPECT_EQ (!range->hasOptionBits (UValue::kNotificationOff), notifying);

		gDesktop->removeWindow (holder);
		holder->release ();
		range->release ();
	}
}

// A copy shares the original's arrow, whose value reports to the original:
// released first, the original must still be there for it.
TEST_F (DialogTest, ComboBoxCopyKeepsTheOriginalItsArrowReportsTo)
{
	auto* original = new UComboBox (URect (0, 0, 200, 20), 0, nullptr, nullptr, 0, 0);
	auto* copy = static_cast<UComboBox*> (original->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (original->getRefCount (), 2u) << "held by its copy";
	// From here on only the copy's reference keeps the original alive; releasing the copy at the
	// end gives that up too.
	original->release ();
	ViewClassFilter arrows ("UUpDownBox");
	auto* arrow = static_cast<UControl*> (copy->findView (arrows));
	ASSERT_NE (arrow, nullptr);
	static_cast<IValue*> (arrow->getValue ())->setIntAndEdit (1);  // pops up nothing: no menu value
	copy->release ();
}
