/*
 * Asks the user for a number, a text, a password or a login in a modal dialog and returns the
 * answer to the caller. Each ask operation builds a dialog, adds its fields and a button row, runs
 * it, reads the answer and only then lets the dialog go. The dialog's look comes from the
 * "CommonDialog" template if the process-wide builder has one; askText then uses the template's
 * own input view, and otherwise lays out a frame itself. The confirming button reaches
 * objectChanged, which sets confirmed and copies the edits' texts into answers before it closes
 * the window.
 */
#include "gui/dialogs/ucommondialog.h"

#include "base/fmessage.h"
#include "base/fstring.h"
#include "gui/app/fcontroller.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uvalueproxy.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/ucombobox.h"
#include "gui/views/uframe.h"
#include "gui/views/uvaluebox.h"

#include <new>

namespace commondialog_detail {

FTranslatedString nameText ("Name");
FTranslatedString passwordText ("Password");

constexpr const char8* kTemplateName = "CommonDialog";
constexpr uint32 kTemplateStyleBit = 0x80000000u;
constexpr uint32 kBuiltInStyleBits = 0x800820F0u;
constexpr int32 kLeft = 150;
constexpr int32 kTop = 150;
constexpr int32 kTextInset = 150;
constexpr int32 kMaximumTextWidth = 1000;

// The "CommonDialog" template of the process-wide builder, or null. The
// builder is read, never made.
UITemplateElement* findTemplate ()
{
	// Null is answered at each missing step, and also when the element found is not a template
	// element, so callers need a single test.
	UIWizard* builder = UIWizard::instance;
	if (!builder)
		return nullptr;
	UIDescription* description = builder->getDescription ();
	return description ? dynamic_cast<UITemplateElement*> (description->findTemplate (kTemplateName)) : nullptr;
}

// The three metrics every built-in layout uses.
struct Metrics
{
	// Without a scheme the metrics stay 0, and the layouts still compute, only without gaps or a
	// button row.
	explicit Metrics (UWindow* dialog)
	{
		if (UScheme* scheme = dialog->getScheme ())
		{
			margin = scheme->getMetric (0);
			control = scheme->getMetric (3);
			buttonRow = scheme->getMetric (1);
		}
	}
	int32 margin = 0;
	int32 control = 0;
	int32 buttonRow = 0;
};

// The content frame: the dialog above the button row, inset by the margin.
UFrame* addContentFrame (UWindow* dialog, const Metrics& m)
{
	// With a margin of 10 and a button row of 30, a dialog of 250 by 100 gives the rectangle 0, 0,
	// 250, 60 and, after the inset, 10, 10, 240, 50.
	URect rect (0, 0, dialog->getWidth (), dialog->getHeight () - m.buttonRow - m.margin);
	rect.rect.inset (m.margin);
	auto* frame = new (std::nothrow) UFrame (rect, 3, nullptr);
	if (frame)
		dialog->addView (frame);
	return frame;
}

// One control height, a margin in from both sides, centred in the frame.
URect answerRect (UView* frame, const Metrics& m)
{
	// In a frame of 230 by 40 with margin 10 and control height 20, top is 10 and the answer field
	// becomes 10, 10, 220, 30.
	int32 top = (frame->getHeight () - m.control) / 2;
	return URect (m.margin, top, frame->getWidth () - m.margin, top + m.control);
}

// Runs the dialog modally and keeps it alive for the reading of the answer;
// finish drops it.
bool run (UCommonDialog* dialog)
{
	// The confirmed flag is read after the modal run, so the dialog must still exist here; each
	// ask operation therefore calls finish only after it has taken its answer.
	dialog->runModal ();
	return dialog->isConfirmed ();
}

void finish (UCommonDialog* dialog)
{
	dialog->releaseAfterRun ();
}

} // namespace commondialog_detail

namespace cdlg = commondialog_detail;

//------------------------------------------------------------------------------
// The dialog
//------------------------------------------------------------------------------
uint32 UCommonDialog::getDialogStyle (uint32 style)
{
	// With a template the style argument is ignored altogether: the template's window style
	// decides, plus one fixed bit.
	if (UITemplateElement* element = cdlg::findTemplate ())
		return element->windowStyle | cdlg::kTemplateStyleBit;
	return style | cdlg::kBuiltInStyleBits;
}

UCommonDialog::UCommonDialog (const URect& rect, const char16* title, uint32 style, int32 type, const char16* prompt)
: UModalDialog (rect, static_cast<int32> (getDialogStyle (style)), title), values (new UValueContainer)
{
	// The values must exist before the template is built, because the builder asks for them by
	// name through getValue. The "userinput" proxy has no target until setUserInput gives it one.
	values->addStringValue (nullptr, kTitleTag, "title")->setText (title ? title : u"");
	values->addIntValue (0, 6, nullptr, kTypeTag, "type")->setIntValue (type);
	values->addStringValue (nullptr, kPromptTag, "prompt")->setText (prompt ? prompt : u"");
	values->addProxyValue (nullptr, kUserInputTag, "userinput");
	buildFromTemplate ();
}

UCommonDialog::UCommonDialog (const UCommonDialog& other)
: UModalDialog (other), values (static_cast<UValueContainer*> (other.values->clone ())),
  userInputView (other.userInputView), titleView (other.titleView), widened (other.widened)
{
	confirmed = other.confirmed;
	// The copy shares the default button and holds its own reference to it.
	if (defaultButton)
		defaultButton->addRef ();
}

UCommonDialog::~UCommonDialog ()
{
	if (values)
		values->release ();
}

CmObject* UCommonDialog::clone ()
{
	return new (std::nothrow) UCommonDialog (*this);
}

tresult UCommonDialog::queryInterface (const uint8* iid, void** obj)
{
	if (iid && obj && IController::iid == iid)
	{
		// The interface handed out is a member of the dialog, so the reference is counted on the
		// dialog itself.
		addRef ();
		*obj = static_cast<IController*> (&controllerInterface);
		return kResultOk;
	}
	return UModalDialog::queryInterface (iid, obj);
}

void UCommonDialog::buildFromTemplate ()
{
	UITemplateElement* element = cdlg::findTemplate ();
	// Without a template the dialog stays without subviews, which is how askText recognises that
	// it has to lay out its own fields.
	if (!element)
		return;
	UView* view = UIWizard::instance->createViewFromTemplate (cdlg::kTemplateName, &controllerInterface, 0);
	if (!view)
		return;
	// Either of the two bits in the template's view style is enough to switch the transparency
	// colour on.
	if (element->viewStyle & 0x8200)
		setTransparencySchemeColor (UScheme::getColorNameIndex ("windowTransparency"));
	addView (view);
	// The dialog takes its size from the view just added, and centring needs that final size; this
	// order must be kept.
	sizeToFit ();
	center ();
	setBackgroundColor (UBrush (view->getBackgroundColor ()));
}

UView* UCommonDialog::viewCreated (UView* view, UIViewElement* element)
{
	if (view && element)
	{
		// Remembers the two views needed later: the title for widenForTitle and the input for the
		// focus. If a name occurs twice, the later view wins. Each view is returned unchanged.
		const String& name = element->getName ();
		if (name == "title")
			titleView = view;
		else if (name == "userinput")
			userInputView = view;
	}
	return view;
}

void UCommonDialog::setUserInput (UValue* value)
{
	// Null detaches the proxy from its target; askText does this before it releases the value.
	if (UValueProxy* proxy = values->getValueProxy (kUserInputTag))
		proxy->setTarget (value);
	if (userInputView)
		setFocusView (userInputView);
}

void UCommonDialog::objectChanged (CmObject* object, int32 /*message*/)
{
	// The class is checked by name before the cast, so messages from other objects are ignored.
	if (!object || !object->isKindOf ("UValue"))
		return;
	switch (static_cast<UValue*> (object)->getTag ())
	{
		// These are the numbers the ask operations pass to addButtonRow: 1 confirms, -1 closes
		// without setting confirmed.
		case 1:
			confirmed = true;
			// The texts are copied while the edits are still there. The ask operations read the
			// copies after the run and need not touch the edits' contents.
			for (int32 i = 0; i < 2; i++)
				if (answerEdits[i])
					answerEdits[i]->getText (answers[i]);
			close ();
			break;
		case -1:
			close ();
			break;
		default:
			break;
	}
}

void UCommonDialog::setAnswerEdits (UTextEdit* first, UTextEdit* second)
{
	// The pointers are borrowed; either may be null and is then skipped when the answers are
	// collected.
	answerEdits[0] = first;
	answerEdits[1] = second;
}

bool UCommonDialog::show ()
{
	// The flag is set before the widening, so a dialog shown again does not grow a second time.
	if (!widened)
	{
		widened = true;
		widenForTitle ();
	}
	return UModalDialog::show ();
}

void UCommonDialog::widenForTitle ()
{
	if (!titleView)
		return;
	// The title's present frame is both the width to compare with and the frame to restore after
	// measuring.
	URect kept (titleView->getFrame ());
	int32 content = 0;
	if (auto* label = dynamic_cast<ULabel*> (titleView))
	{
		// A label fits only along its auto axes; its content is its text.
		UFont font (label->getFont ());
		URect bounds;
		String text (label->getName ());
		font.getStringBounds (text.text16 (), bounds);
		content = bounds.rect.getWidth ();
	}
	else
	{
		// Other views are measured by really fitting them; the old frame is put back at once, so
		// only the width is learned.
		titleView->sizeToFit ();
		content = titleView->getFrame ().rect.getWidth ();
		titleView->setFrame (kept, false);
	}
	// The dialog grows by half on each side and so stays centred: a title frame of 200 and a text
	// of 260 give 60, which moves left by -30 and right by +30. An odd difference loses one pixel
	// in the division. A title that already fits never makes the dialog narrower.
	int32 difference = content - kept.rect.getWidth ();
	if (difference < 0)
		return;
	URect rect (getFrame ());
	rect.rect.left -= difference / 2;
	rect.rect.right += difference / 2;
	setFrame (rect, false);
}

int32 UCommonDialog::ControllerInterface::notify (FMessage* message)
{
	return dialog.handleMessage (message);
}

UValue* UCommonDialog::ControllerInterface::getValue (const char8* name)
{
	// A dialog without its values answers null instead of following a null pointer.
	return dialog.values ? dialog.values->getValue (name) : nullptr;
}

//------------------------------------------------------------------------------
// The ask operations
//------------------------------------------------------------------------------
int32 UCommonDialog::askNumber (const char16* title, const char16* label, int32 initial, int32 minimum,
                                int32 maximum)
{
	auto* dialog = new (std::nothrow) UCommonDialog (URect (cdlg::kLeft, cdlg::kTop, cdlg::kLeft + 250, cdlg::kTop + 100), title, 0,
	                                                 kPlainQuestion, label);
	if (!dialog)
		return 0;
	cdlg::Metrics m (dialog);
	auto* value = new (std::nothrow) UIntValue (minimum, maximum);
	UFrame* frame = cdlg::addContentFrame (dialog, m);
	// If only one of the two could be made, the value is released here, while the frame already
	// belongs to the dialog and goes with it.
	if (!value || !frame)
	{
		if (value)
			value->release ();
		cdlg::finish (dialog);
		return 0;
	}
	value->setIntValue (initial);
	String name (label ? label : u"");
	auto* box = new (std::nothrow) UValueBox (cdlg::answerRect (frame, m), 0x200001, value, name.text8 (), 45);
	if (box)
		frame->addView (box);
	dialog->addButtonRow (1, -1, nullptr);
	dialog->setFocusView (box);
	// A cancelled dialog gives 0, the same as a failed creation or a confirmed 0, so the caller
	// cannot tell these apart by the result.
	int32 result = cdlg::run (dialog) ? value->getIntValue () : 0;
	cdlg::finish (dialog);
	// The number is already in result, so the value can go; the creation reference kept it alive
	// until here.
	value->release ();
	return result;
}

float UCommonDialog::askFloat (const char16* title, const char16* label, float initial, float minimum, float maximum)
{
	auto* dialog = new (std::nothrow) UCommonDialog (URect (cdlg::kLeft, cdlg::kTop, cdlg::kLeft + 250, cdlg::kTop + 100), title, 0,
	                                                 kPlainQuestion, label);
	if (!dialog)
		return 0.f;
	cdlg::Metrics m (dialog);
	auto* value = new (std::nothrow) UFloatValue (minimum, maximum);
	UFrame* frame = cdlg::addContentFrame (dialog, m);
	if (!value || !frame)
	{
		if (value)
			value->release ();
		cdlg::finish (dialog);
		return 0.f;
	}
	value->setPrecision (3);
	value->setFloatValue (initial);
	String name (label ? label : u"");
	URect rect (cdlg::answerRect (frame, m));
	// The input field is only 60 wide: with a margin of 10 it runs from 10 to 70.
	rect.rect.right = rect.rect.left + 60;
	if (auto* box = new (std::nothrow) UValueBox (rect, 0x200001, value, name.text8 (), 60))
	{
		frame->addView (box);
		dialog->setFocusView (box);
	}
	// The frame is fitted to the field first, then the dialog to the frame; the button row comes
	// last, so that it is laid out for the final size.
	frame->sizeToSubviews (m.margin, m.margin);
	dialog->sizeToSubviews (m.margin, m.margin);
	dialog->addButtonRow (1, -1, nullptr);
	float result = cdlg::run (dialog) ? value->getFloatValue () : 0.f;
	cdlg::finish (dialog);
	value->release ();
	return result;
}

bool UCommonDialog::askText (const char16* title, const char16* prompt, const char16* initialText, String& result,
                             int32 password)
{
	auto* dialog = new (std::nothrow) UCommonDialog (URect (cdlg::kLeft, cdlg::kTop, cdlg::kLeft + 350, cdlg::kTop + 100), title, 0,
	                                                 password ? kPasswordQuestion : kTextQuestion, prompt);
	if (!dialog)
		return false;
	bool confirmed = false;
	// Subviews at this point can only come from the template, as nothing has been added since the
	// constructor.
	if (!dialog->getSubviews ().empty ())
	{
		// The template shows the answer through "userinput".
		auto* value = new (std::nothrow) UStringValue (result.text16 ());
		dialog->setUserInput (value);
		dialog->addButtonRow (1, -1, nullptr);
		confirmed = cdlg::run (dialog);
		if (confirmed && value)
			result = value->getString ();
		// The proxy must let go of the value before it is released, so that the dialog no longer
		// refers to it.
		dialog->setUserInput (nullptr);
		cdlg::finish (dialog);
		if (value)
			value->release ();
		return confirmed;
	}

	cdlg::Metrics m (dialog);
	UFrame* frame = cdlg::addContentFrame (dialog, m);
	if (!frame)
	{
		cdlg::finish (dialog);
		return false;
	}
	// Frame and edit are attached on all sides, so the field follows when the user changes the
	// width of the dialog.
	frame->setAttachment (UView::kAttachAll);
	String name (prompt ? prompt : u"");
	// Both kinds of field are held as a UTextEdit, so the set-up below and the collecting of the
	// answer are the same for a password.
	UTextEdit* edit = password ? new (std::nothrow) UPasswordDisplay (cdlg::answerRect (frame, m), 0x200011, u"",
	                                                                  name.text8 (), cdlg::kTextInset)
	                           : new (std::nothrow) UTextEdit (cdlg::answerRect (frame, m), 0x200011, u"", name.text8 (),
	                                                           cdlg::kTextInset);
	if (edit)
	{
		edit->setAlignment (1);
		if (initialText)
			edit->setText (initialText);
		edit->setAttachment (UView::kAttachAll);
		frame->addView (edit);
	}
	dialog->setAnswerEdits (edit, nullptr);
	dialog->addButtonRow (1, -1, nullptr);
	dialog->setFocusView (edit);
	// The lower limit is the present size and the upper one is 1000 wide with the same height, so
	// the dialog can be made wider but never higher.
	dialog->setSizeLimits (URect (dialog->getWidth (), dialog->getHeight (), cdlg::kMaximumTextWidth, dialog->getHeight ()));
	confirmed = cdlg::run (dialog);
	// On cancel the caller's string stays as it was.
	if (confirmed && edit)
		result = dialog->answers[0];
	cdlg::finish (dialog);
	return confirmed;
}

bool UCommonDialog::askPassword (const char16* title, const char16* prompt, const char16* initialText, String& result)
{
	// The final 1 selects the password field; everything else is askText.
	return askText (title, prompt, initialText, result, 1);
}

bool UCommonDialog::askTextWithChoices (const char16* title, const char16* prompt, const char16* initialText,
                                        String& result, UMenu* choices)
{
	auto* dialog = new (std::nothrow) UCommonDialog (URect (cdlg::kLeft, cdlg::kTop, cdlg::kLeft + 350, cdlg::kTop + 90), title, 0,
	                                                 kPlainQuestion, prompt);
	if (!dialog)
		return false;
	cdlg::Metrics m (dialog);
	auto* value = new (std::nothrow) UStringValue (initialText);
	// The menu value keeps a reference of its own on the caller's menu.
	auto* menuValue = new (std::nothrow) UMenuValue (choices, 0);
	// The combo box is centred in the space above the button row: height 90, button row 30 and
	// control height 20 give top 20.
	int32 top = (dialog->getHeight () - m.buttonRow - m.control) / 2;
	URect rect (m.margin, top, dialog->getWidth () - m.margin, top + m.control);
	// Without a value no combo box is made. The dialog then runs with its buttons alone, and the
	// result is left unchanged.
	UComboBox* combo = value ? new (std::nothrow) UComboBox (rect, 1, value, menuValue, 0, 0) : nullptr;
	if (combo)
	{
		if (UTextDisplay* edit = combo->getEdit ())
		{
			String name (prompt ? prompt : u"");
			edit->setName (name.text8 ());
			edit->setAlignment (1);
		}
		dialog->addView (combo);
		// What is typed stays in the edit until it commits.
		if (UTextDisplay* edit = combo->getEdit (); edit && edit->isKindOf ("UTextEdit"))
			dialog->setAnswerEdits (static_cast<UTextEdit*> (edit), nullptr);
	}
	dialog->addButtonRow (1, -1, nullptr);
	dialog->setFocusView (combo);
	bool confirmed = cdlg::run (dialog);
	// The edit's text comes first, because it holds typed input that has not reached the value;
	// the value serves only when the combo box has no such edit.
	if (confirmed && dialog->answerEdits[0])
		result = dialog->answers[0];
	else if (confirmed && value)
		result = value->getString ();
	cdlg::finish (dialog);
	// The dialog is finished before the two values are released, so they outlive the views that
	// use them.
	if (menuValue)
		menuValue->release ();
	if (value)
		value->release ();
	return confirmed;
}

bool UCommonDialog::askLogin (const char16* title, const char16* message, const char16* initialName,
                              const char16* initialPassword, String& name, String& password)
{
	// The height is what the layout of three rows needs; the width is fixed.
	UScheme* scheme = UScheme::getDialogScheme () ? UScheme::getDialogScheme () : UScheme::currentOrDefault ();
	// The metrics are read from a scheme before the dialog exists, since its constructor needs the
	// height.
	int32 margin = scheme ? scheme->getMetric (0) : 0;
	int32 control = scheme ? scheme->getMetric (3) : 0;
	int32 buttonRow = scheme ? scheme->getMetric (1) : 0;
	// With margin 10, control height 20 and button row 30 this is 30 + 60 + 70 = 160. The content
	// frame is then 100 high, and the three rows end at 80.
	int32 height = buttonRow + 3 * control + 7 * margin;
	auto* dialog = new (std::nothrow) UCommonDialog (URect (cdlg::kLeft, cdlg::kTop, cdlg::kLeft + 350, cdlg::kTop + height), title, 0,
	                                                 kPlainQuestion, nullptr);
	if (!dialog)
		return false;
	// From here on the layout uses the metrics of the dialog's own scheme.
	cdlg::Metrics m (dialog);
	UFrame* frame = cdlg::addContentFrame (dialog, m);
	if (!frame)
	{
		cdlg::finish (dialog);
		return false;
	}
	// Row 1 stays reserved for the message, given or not.
	int32 right = frame->getWidth () - 2 * m.margin;
	auto rowRect = [&] (int32 index) {
		// The rows are one control and one margin apart: with 20 and 10 they start at 0, 30 and
		// 60.
		int32 top = index * (m.margin + m.control);
		return URect (m.margin, top, right, top + m.control);
	};
	if (message && *message)
	{
		String text (message);
		if (auto* label = new (std::nothrow) ULabel (rowRect (0), text.text8 (), 0, ULabel::kAutoWidth))
		{
			// The constructor takes an 8-bit text; the message is set again in UTF-16, so that no
			// character is lost.
			label->setName16 (message);
			frame->addView (label);
		}
	}
	String nameLabel (cdlg::nameText.get ());
	String passwordLabel (cdlg::passwordText.get ());
	auto* nameEdit = new (std::nothrow) UTextEdit (rowRect (1), 1, u"", nameLabel.text8 (), cdlg::kTextInset);
	auto* passwordEdit = new (std::nothrow) UPasswordDisplay (rowRect (2), 1, u"", passwordLabel.text8 (), cdlg::kTextInset);
	// The pair type is spelled out because the two edits have different classes and are treated
	// alike as UTextEdit here.
	for (auto [edit, initial] : {std::pair<UTextEdit*, const char16*> {nameEdit, initialName},
	                             std::pair<UTextEdit*, const char16*> {passwordEdit, initialPassword}})
	{
		if (!edit)
			continue;
		edit->setAlignment (1);
		if (initial)
			edit->setText (initial);
		frame->addView (edit);
	}
	dialog->setAnswerEdits (nameEdit, passwordEdit);
	dialog->addButtonRow (1, -1, nullptr);
	// The name gets the focus even if a name was already filled in.
	dialog->setFocusView (nameEdit);
	bool confirmed = cdlg::run (dialog);
	if (confirmed)
	{
		// Each string is written only if its edit could be made; after a cancel both keep their
		// old contents.
		if (nameEdit)
			name = dialog->answers[0];
		if (passwordEdit)
			password = dialog->answers[1];
	}
	cdlg::finish (dialog);
	return confirmed;
}
