// The text editor dialog under a real modal loop: OK keeps the edited text
// with "sync-on-focus", Cancel keeps the old one, and the text view edits
// through it.

#include "gui/views/utexteditordialog.h"

#include "gui/app/utextvalue.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/os/win/mscontrol.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/utextview.h"

#include "../dialogs/dialogtesting.h"

#include <string>

namespace utexteditordialog_test {

// Types into the open dialog's editor, as a user would, and presses the
// button with the tag.
void typeAndPress (const std::u16string& typed, int32 tag)
{
	// runModal does not return until the dialog ends, so this function runs from inside the modal
	// loop and has to find the dialog through the desktop.
	UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
	auto* editorDialog = dynamic_cast<UTextEditorDialog*> (dialog);
	ASSERT_NE (editorDialog, nullptr);
	MsControl* native = MsControl::fromPlatformControl (editorDialog->getEditor ()->getNativeControl ());
	ASSERT_NE (native, nullptr);
	// 0 to -1 selects the whole text, so the first character typed replaces it: "original" becomes
	// "edited" and is not merely extended.
	SendMessageW (native->getWindow (), EM_SETSEL, 0, -1);
	for (char16 c : typed)
		SendMessageW (native->getWindow (), WM_CHAR, c, 0);
	UControl* button = UModalDialog::findControlByTag (dialog, tag);
	ASSERT_NE (button, nullptr);
	// Raising the button's value to its maximum with an edit takes the place of a click; the
	// dialog reacts to the edit notification.
	static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
}

// A shown window holding an editable text view.
class TextHolder: public UWindow
{
public:
	TextHolder () : UWindow (URect (0, 0, 200, 100), 0, "Holder") { setFrame (URect (60, 60, 260, 160), false); }
	// Floating and not modal, so that typeAndPress, which asks the desktop for a modal window,
	// finds the dialog and not this holder.
	int32 getWindowType () const override { return kFloating; }
};

} // namespace utexteditordialog_test

using namespace utexteditordialog_test;

TEST_F (DialogTest, EditorDialogAlwaysHasABorderAndStartsCancelled)
{
	auto* dialog = new UTextEditorDialog (URect (100, 100, 400, 300), u"Edit", 0);
	// The dialog was made with style 0, so the border bit must have been added by the dialog
	// itself.
	EXPECT_EQ (dialog->getEditor ()->getStyle () & UTextEditorView::kBorder, UTextEditorView::kBorder);
	EXPECT_TRUE (dialog->isCancelled ());
	URect limits;
	dialog->getSizeLimits (limits);
	// left and top carry the two limits here; they are no position on the screen.
	EXPECT_EQ (limits.rect.left, 200);
	EXPECT_EQ (limits.rect.top, 150);
	dialog->setText (u"kept");
	EXPECT_EQ (std::u16string (dialog->getText ()), u"kept") << "stored while not shown";
	dialog->release ();
}

TEST_F (DialogTest, EditorDialogOkTakesTheTextAndCancelDoesNot)
{
	struct Case
	{
		const char* name;
		int32 tag;
		bool cancelled;
		std::u16string text;
	};
	Case cases[] = {{"OK", 1, false, u"edited"}, {"Cancel", -1, true, u"original"}};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		auto* dialog = new UTextEditorDialog (URect (100, 100, 400, 300), u"Edit", UTextEditorView::kSyncOnFocus);
		dialog->setText (u"original");
		// Queued before runModal, because that call blocks until the button pressed in here ends
		// the loop.
		then ([&] { typeAndPress (u"edited", c.tag); });
		dialog->runModal ();
		EXPECT_EQ (dialog->isCancelled (), c.cancelled);
		EXPECT_EQ (std::u16string (dialog->getText ()), c.text);
		dialog->release ();
	}
}

TEST_F (DialogTest, TextViewEditsThroughTheDialogAndKeepsTheText)
{
	auto* holder = new TextHolder;
	auto* view = new UTextView (URect (0, 0, 200, 100), "before", UTextView::kEdit, nullptr, 0);
	holder->addView (view);
	ASSERT_TRUE (holder->show ());
	// The click below runs the dialog inside mouseDown, so the typing has to be queued first. When
	// mouseDown returns, the new text is already the view's name, which is where a text view keeps
	// what it shows.
	then ([&] { typeAndPress (u"after", 1); });
	EXPECT_TRUE (view->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (std::string (view->getName ().text8 ()), "after");
	gDesktop->removeWindow (holder);
	holder->release ();
}

TEST_F (DialogTest, TextEditorElementMakesAnEditorView)
{
	// The wizard is one shared instance: the present one is put aside and set back at the end, so
	// that other tests find it unchanged.
	UIWizard* saved = UIWizard::instance;
	UIWizard::instance = new UIWizard;
	UIWizard::instance->addDescriptionText (
	    "<template name=\"Notes\" size=\"0,0,200,100\"><texteditor name=\"notes\" size=\"0,0,200,100\" "
	    "style=\"wordwrap\" bgcolor=\"white\"/></template>");
	// The builder finds the value among the controller's named objects.
	FController values;
	auto* notes = new UStringValue (u"");
	// The name has to match the element's name attribute. That is how the editor comes to use this
	// very object, as the pointer comparison below shows.
	values.setObject (static_cast<IValue*> (notes), "notes");
	UView* view = UIWizard::instance->createViewFromTemplate ("Notes", values.asController (), 0);
	ASSERT_NE (view, nullptr);
	// The template gives back its outer view, so the editor is searched for inside it by class
	// name.
	ViewClassFilter filter ("UTextEditorView");
	auto* editor = static_cast<UTextEditorView*> (view->findView (filter));
	ASSERT_NE (editor, nullptr);
	// The whole style is compared, not one bit: "wordwrap" alone must not bring in a border or
	// other flags.
	EXPECT_EQ (editor->getStyle (), UTextEditorView::kWordWrap);
	EXPECT_EQ (editor->getValue (), notes);
	UColor white;
	ASSERT_TRUE (white.parseString ("white"));
	EXPECT_TRUE (editor->getBackgroundColor () == white);
	EXPECT_EQ (editor->getBuffer (), nullptr) << "a string value has no buffer";
	view->release ();
	notes->release ();
	UIWizard::instance->release ();
	UIWizard::instance = saved;
}
