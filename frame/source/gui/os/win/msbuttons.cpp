/*
 * Maps framework buttons to native button windows and their clicks back to values. The MsControl
 * constructor creates the window, then subclassButton routes its messages through the shared
 * procedure. A click reported to the parent arrives at clicked, which edits the owner's value;
 * valueChanged carries the value the other way, into the check mark.
 */
#include "gui/os/win/msbuttons.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/utextbutton.h"

MetaClass MsTextButton::metaClass ("MsTextButton", nullptr, nullptr, &MsControl::metaClass);
MetaClass MsCheckBox::metaClass ("MsCheckBox", nullptr, nullptr, &MsControl::metaClass);
MetaClass MsRadioButton::metaClass ("MsRadioButton", nullptr, nullptr, &MsControl::metaClass);

namespace {

// A missing value shows as unchecked, and a negative one as checked.
WPARAM checkState (UValue* value)
{
	return value && value->getIntValue () != 0 ? BST_CHECKED : BST_UNCHECKED;
}

} // namespace

MsTextButton::MsTextButton (UTextButton* owner, const URect& frame, HWND parent)
: MsControl (owner, u"BUTTON", owner->isDefault () ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, frame, parent,
             WS_EX_NOPARENTNOTIFY)
{
	subclassButton ();
}

void MsTextButton::updateStyle ()
{
	bool isDefault = static_cast<UTextButton*> (owner)->isDefault ();
	// TRUE redraws the button at once with its new border.
	SendMessageW (window, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void MsTextButton::clicked ()
{
	setValueFromClick (1);
}

MsCheckBox::MsCheckBox (UPlatformCheckBox* owner, const URect& frame, HWND parent)
: MsControl (owner, u"BUTTON", BS_AUTOCHECKBOX, frame, parent, WS_EX_NOPARENTNOTIFY)
{
	subclassButton ();
}

void MsCheckBox::valueChanged (UValue* value)
{
	SendMessageW (window, BM_SETCHECK, checkState (value), 0);
}

void MsCheckBox::clicked ()
{
	// The reaction to the value may release the owner.
	TRefHolder<UControl> keep (owner);
	UValue* value = owner->getValue ();
	// With a range of 0 to 127, a value of 64 goes to 0, and 0 goes to 127.
	setValueFromClick (value->getIntValue () > value->getMinValue () ? value->getMinValue () : value->getMaxValue ());
	// The box checked itself on the click; it shows the value again at once.
	owner->objectChanged (owner->getValue (), UValue::kChanged);
}

MsRadioButton::MsRadioButton (UPlatformRadioButton* owner, const URect& frame, HWND parent)
: MsControl (owner, u"BUTTON", BS_RADIOBUTTON, frame, parent, WS_EX_NOPARENTNOTIFY)
{
	// BS_RADIOBUTTON does not check itself, so the mark changes when valueChanged sends
	// BM_SETCHECK.
	subclassButton ();
}

void MsRadioButton::valueChanged (UValue* value)
{
	SendMessageW (window, BM_SETCHECK, checkState (value), 0);
}

void MsRadioButton::clicked ()
{
	setValueFromClick (1);
}
