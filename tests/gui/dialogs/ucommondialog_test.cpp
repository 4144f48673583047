// The common dialogs: what each ask operation lays out, what it answers when
// confirmed and when cancelled, and a skin's "CommonDialog" template.

#include "gui/dialogs/ucommondialog.h"

#include "base/fstring.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ucontrol.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/views/ucombobox.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uvaluebox.h"

#include "dialogtesting.h"

#include <functional>

namespace commondialog_test {

// The first view of the class in the tree, depth first; null when none.
UView* findOfClass (UView* view, const char8* className)
{
	// The view passed in is not tested itself. A child is checked before its own subviews, so the
	// outermost match on a branch wins.
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf (className))
			return sub;
		if (UView* found = findOfClass (sub, className))
			return found;
	}
	return nullptr;
}

// Appends in the same depth-first order without clearing the list first, and goes on below a
// match. The login test relies on this order to tell the name edit from the password edit.
void collectOfClass (UView* view, const char8* className, std::vector<UView*>& found)
{
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf (className))
			found.push_back (sub);
		collectOfClass (sub, className, found);
	}
}

class CommonDialogTest: public DialogTest
{
protected:
	// Inside the next dialog's loop: look at it, then press the button with the tag.
	void answer (int32 tag, std::function<void (UCommonDialog*)> look = nullptr)
	{
		// Tag and look are captured by value because this method returns before the step runs.
		// What the look function itself captures by reference must live until the ask call
		// returns.
		then ([tag, look] {
			auto* dialog = dynamic_cast<UCommonDialog*> (frontDialog ());
			ASSERT_NE (dialog, nullptr);
			if (look)
				look (dialog);
			UControl* button = UModalDialog::findControlByTag (dialog, tag);
			ASSERT_NE (button, nullptr);
			// Setting the button's value to its maximum as an edit presses it without needing the
			// mouse or the button's place on screen.
			static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
		});
	}
	// Falls back to the view itself at the top of the tree, so callers need no null check.
	static UView* frameOf (UView* view)
	{
		UView* parent = view->getParent ();
		return parent ? parent : view;
	}
};

} // namespace commondialog_test

using namespace commondialog_test;

TEST_F (CommonDialogTest, ANumberIsAnsweredWhenConfirmedAndZeroOtherwise)
{
	struct Case
	{
		const char* name;
		int32 tag;
		int32 typed;  // -1: left as it was
		int32 expected;
	};
	// Tag 1 confirms and -1 cancels. The cancelled case types 42 and still gets 0, the same answer
	// as a confirmed zero, so a caller of askNumber cannot tell these two apart.
	Case cases[] = {{"typed", 1, 42, 42}, {"initial", 1, -1, 7}, {"cancelled", -1, 42, 0}, {"confirmed zero", 1, 0, 0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// Starts at a value that is not the expected type, so the check after the call fails if
		// the look function never ran.
		int32 type = -1;
		answer (c.tag, [&] (UCommonDialog* dialog) {
			type = dialog->getValues ()->getIntValue (UCommonDialog::kTypeTag);
			auto* box = static_cast<UValueBox*> (findOfClass (dialog, "UValueBox"));
			ASSERT_NE (box, nullptr);
			EXPECT_EQ (box->getValue ()->getIntValue (), 7);
			EXPECT_EQ (dialog->getFocusView (), box);
			if (c.typed >= 0)
				box->getValue ()->setIntValue (c.typed);
		});
		EXPECT_EQ (UCommonDialog::askNumber (u"Count", u"Takes", 7, 0, 100), c.expected);
		EXPECT_EQ (type, UCommonDialog::kPlainQuestion);
	}
}

TEST_F (CommonDialogTest, ATextQuestionUsesAPasswordEditOnlyWithThePasswordFlag)
{
	for (int32 password : {0, 1})
	{
		SCOPED_TRACE (password);
		int32 type = -1;
		// Starts as the opposite of what is expected: true for the plain question, false for the
		// password one. A skipped look is thereby noticed.
		bool hidden = !password;
		std::u16string shown;
		answer (1, [&] (UCommonDialog* dialog) {
			type = dialog->getValues ()->getIntValue (UCommonDialog::kTypeTag);
			auto* edit = static_cast<UTextEdit*> (findOfClass (dialog, "UTextEdit"));
			ASSERT_NE (edit, nullptr);
			// The password edit is found under "UTextEdit" as well, so the exact kind has to be
			// asked separately.
			hidden = edit->isKindOf ("UPasswordDisplay");
			String text;
			edit->getText (text);
			shown = text.text16 ();
			edit->setText (u"typed");
			EXPECT_EQ (dialog->getFocusView (), edit);
		});
		String result (u"before");
		EXPECT_TRUE (UCommonDialog::askText (u"Name", u"New name", u"initial", result, password));
		EXPECT_EQ (type, password ? UCommonDialog::kPasswordQuestion : UCommonDialog::kTextQuestion);
		EXPECT_EQ (hidden, password != 0);
		EXPECT_EQ (shown, u"initial");
		EXPECT_EQ (std::u16string (result.text16 ()), u"typed");
	}

	// Cancelled, the result stays as it was.
	answer (-1, [] (UCommonDialog* dialog) {
		static_cast<UTextEdit*> (findOfClass (dialog, "UTextEdit"))->setText (u"typed");
	});
	String result (u"before");
	EXPECT_FALSE (UCommonDialog::askPassword (u"Name", u"Password", nullptr, result));
	EXPECT_EQ (std::u16string (result.text16 ()), u"before");
}

TEST_F (CommonDialogTest, TheBuiltInTextDialogGrowsOnlyInWidthUpTo1000)
{
	URect limits;
	int32 width = 0;
	int32 height = 0;
	answer (-1, [&] (UCommonDialog* dialog) {
		dialog->getSizeLimits (limits);
		width = dialog->getWidth ();
		height = dialog->getHeight ();
	});
	String result;
	UCommonDialog::askText (u"Name", u"Name", u"", result, 0);
	// The limits use the rectangle as two sizes: left and top hold the least width and height,
	// right and bottom the greatest. The least size equals the current one, and with equal heights
	// only the width can change.
	EXPECT_EQ (limits.rect.left, width);
	EXPECT_EQ (limits.rect.top, height);
	EXPECT_EQ (limits.rect.right, 1000);
	EXPECT_EQ (limits.rect.bottom, height) << "never taller";
}

TEST_F (CommonDialogTest, ALoginKeepsItsFirstRowForTheMessageGivenOrNot)
{
	UScheme* scheme = UScheme::getDialogScheme ();
	int32 margin = scheme->getMetric (0);
	// A row is one margin plus one row height. With a margin of 10 and a height of 20, for
	// example, a row takes 30, and the edits are expected at 30 and 60 with or without a message.
	int32 row = margin + scheme->getMetric (3);
	for (bool withMessage : {false, true})
	{
		SCOPED_TRACE (withMessage);
		std::vector<int32> tops;
		// An impossible count, so neither expected value, 0 or 1, can match by accident.
		size_t labels = 99;
		std::u16string shownName;
		answer (1, [&] (UCommonDialog* dialog) {
			std::vector<UView*> edits;
			collectOfClass (dialog, "UTextEdit", edits);
			ASSERT_EQ (edits.size (), 2u);
			for (UView* edit : edits)
				tops.push_back (edit->getFrame ().rect.top);
			EXPECT_FALSE (edits[0]->isKindOf ("UPasswordDisplay"));
			EXPECT_TRUE (edits[1]->isKindOf ("UPasswordDisplay"));
			EXPECT_EQ (dialog->getFocusView (), edits[0]) << "the name takes the focus";
			std::vector<UView*> found;
			// Only the view holding the edits is searched, so labels elsewhere in the dialog do
			// not count.
			collectOfClass (frameOf (edits[0]), "ULabel", found);
			labels = found.size ();
			String text;
			static_cast<UTextEdit*> (edits[0])->getText (text);
			shownName = text.text16 ();
			static_cast<UTextEdit*> (edits[0])->setText (u"anna");
			static_cast<UTextEdit*> (edits[1])->setText (u"secret");
		});
		String name;
		String password (u"old");
		EXPECT_TRUE (UCommonDialog::askLogin (u"Log in", withMessage ? u"The server asks" : nullptr, u"ann", nullptr,
		                                      name, password));
		EXPECT_EQ (tops, (std::vector<int32> {row, 2 * row})) << "row 1 stays reserved";
		EXPECT_EQ (labels, withMessage ? 1u : 0u);
		EXPECT_EQ (shownName, u"ann");
		EXPECT_EQ (std::u16string (name.text16 ()), u"anna");
		EXPECT_EQ (std::u16string (password.text16 ()), u"secret");
	}

	// Cancelled: the initial texts "x" and "y" must not reach the results.
	answer (-1);
	String name (u"kept");
	String password (u"kept");
	EXPECT_FALSE (UCommonDialog::askLogin (u"Log in", nullptr, u"x", u"y", name, password));
	EXPECT_EQ (std::u16string (name.text16 ()), u"kept");
	EXPECT_EQ (std::u16string (password.text16 ()), u"kept");
}

TEST_F (CommonDialogTest, ChoicesComeInAComboBoxWhoseTextIsTheAnswer)
{
	// The menu stays the test's own: it is passed to the dialog and released here after the call.
	UMenu* choices = new UMenu (u"", 0, nullptr);
	choices->appendCommandItem (u"First", 0, nullptr);
	choices->appendCommandItem (u"Second", 0, nullptr);
	std::u16string shown;
	bool hasChoices = false;
	answer (1, [&] (UCommonDialog* dialog) {
		auto* combo = static_cast<UComboBox*> (findOfClass (dialog, "UComboBox"));
		ASSERT_NE (combo, nullptr);
		hasChoices = combo->getMenuValue () != nullptr;
		String text;
		combo->getEdit ()->getText (text);
		shown = text.text16 ();
		// The text is typed into the combo box's edit and no menu item is picked, so the answer
		// has to come from the text.
		combo->getEdit ()->setText (u"Second");
	});
	String result;
	EXPECT_TRUE (UCommonDialog::askTextWithChoices (u"Pick", u"Name", u"First", result, choices));
	EXPECT_TRUE (hasChoices);
	EXPECT_EQ (shown, u"First");
	EXPECT_EQ (std::u16string (result.text16 ()), u"Second");
	choices->release ();
}

class CommonDialogTemplateTest: public CommonDialogTest
{
protected:
	// The builder is replaced only after the base fixture is ready, and TearDown undoes this in
	// reverse order. The template's title view is 60 wide, too narrow for its text, which the
	// widening test depends on.
	void SetUp () override
	{
		CommonDialogTest::SetUp ();
		saved = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (
		    "<template name=\"CommonDialog\" size=\"0,0,200,80\">"
		    " <label name=\"title\" title=\"A title far wider than the view it sits in\" size=\"10,4,60,18\"/>"
		    " <edit name=\"userinput\" size=\"10,30,180,20\"/>"
		    "</template>");
	}
	void TearDown () override
	{
		UIWizard::instance->release ();
		UIWizard::instance = saved;
		CommonDialogTest::TearDown ();
	}
	UIWizard* saved = nullptr;
};

TEST_F (CommonDialogTemplateTest, TheTemplateShowsTheAnswerThroughItsUserInputView)
{
	bool focused = false;
	int32 type = -1;
	answer (1, [&] (UCommonDialog* dialog) {
		// The template's view named "userinput" is what the dialog takes as its input view; the
		// focus and the answer both depend on that name.
		ASSERT_NE (dialog->getUserInputView (), nullptr);
		focused = dialog->getFocusView () == dialog->getUserInputView ();
		type = dialog->getValues ()->getIntValue (UCommonDialog::kTypeTag);
		EXPECT_EQ (findOfClass (dialog, "UFrame"), nullptr) << "no built-in layout";
		// The answer is set through the value of that name and not through a view, which shows
		// that value and result are connected.
		dialog->getValues ()->getValue ("userinput")->setText (u"from the skin");
	});
	String result (u"start");
	// The password flag decides the reported type even though the skin supplies a plain edit.
	EXPECT_TRUE (UCommonDialog::askText (u"Name", u"Name", nullptr, result, 1));
	EXPECT_EQ (std::u16string (result.text16 ()), u"from the skin");
	EXPECT_TRUE (focused);
	EXPECT_EQ (type, UCommonDialog::kPasswordQuestion);
	// Tests the top bit alone; other style bits may be set or not.
	EXPECT_EQ (UCommonDialog::getDialogStyle (0) & 0x80000000u, 0x80000000u);
}

TEST_F (CommonDialogTemplateTest, ATitleWiderThanItsViewWidensTheDialogEquallyOnBothSides)
{
	// Built directly instead of through an ask call, so that the frame can be read both before and
	// after show.
	auto* dialog = new UCommonDialog (URect (150, 150, 500, 250), u"Title", 0, UCommonDialog::kTextQuestion, u"");
	UView* title = dialog->getTitleView ();
	ASSERT_NE (title, nullptr);
	URect titleBefore = title->getFrame ();
	URect before = dialog->getFrame ();
	ASSERT_TRUE (dialog->show ());
	URect after = dialog->getFrame ();
	int32 grown = after.rect.getWidth () - before.rect.getWidth ();
	EXPECT_GT (grown, 0);
	// An even growth can be halved exactly: 80 more in width would be 40 on the left and 40 on the
	// right.
	EXPECT_EQ (grown % 2, 0) << "half on each side";
	EXPECT_EQ (title->getFrame ().rect, titleBefore.rect) << "the title view keeps its frame";
	// Ends the dialog; neither it nor its title view is used after this.
	dialog->closeWindow ();
}
