/*
 * Implements the check box and the radio button that are backed by native controls. Both hand a
 * value to the platform control base, making one when the caller gives none, and fit their width
 * to the title during construction. A key press goes to handleScrollKey first and reaches the base
 * class only if that declines it. The two differ in what Space does to the value and in which edge
 * stays put when the width changes.
 */
#include "gui/controls/uplatformcheckbox.h"

#include "base/fclassregistry.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/ukeycode.h"

#include <new>

MetaClass UPlatformCheckBox::metaClass ("UPlatformCheckBox", &createFObject<UPlatformCheckBox>, nullptr,
                                        &UPlatformControl::metaClass);
MetaClass UPlatformRadioButton::metaClass ("UPlatformRadioButton", &createFObject<UPlatformRadioButton>, nullptr,
                                           &UPlatformControl::metaClass);

namespace {

// The given value, else a new 0/1 value whose only reference the control
// keeps (the control adds its own; the constructor drops this one).
class OwnValue
{
public:
	// The temporary lives until the base class constructor call it is an argument of has returned.
	// The control has taken its own reference by then, so the release in the destructor leaves a
	// made value with the control alone. A given value is not touched.
	explicit OwnValue (UValue* given) : made (given ? nullptr : new UValue) {}
	~OwnValue ()
	{
		if (made)
			made->release ();
	}
	UValue* get (UValue* given) const { return given ? given : made; }

private:
	UValue* made;
};

constexpr uint8 kKeySpace = 7;

// The native button's width for the control's title; false for none.
bool preferredWidth (UControl* control, int32& width)
{
	if (control->getName ().isEmpty ())
		return false;
	// The current frame is the starting point; only the width of the answer is used, so the caller
	// decides where the button sits.
	URect preferred (control->getFrame ());
	if (!getPlatformButtonSize (control, preferred))
		return false;
	width = preferred.rect.getWidth ();
	return true;
}

} // namespace

UPlatformCheckBox::UPlatformCheckBox (const URect& frame, UValue* value, const char8* title)
: UPlatformControl (frame, title, OwnValue (value).get (value), 0)
{
	setFocusable (true);
	// During construction this call runs the class's own version, even for a derived object.
	sizeToSubviews (0, 0);
}

UPlatformCheckBox::UPlatformCheckBox ()
{
	setFocusable (true);
}

UPlatformCheckBox::UPlatformCheckBox (const UPlatformCheckBox& other) : UPlatformControl (other) {}

UPlatformCheckBox::~UPlatformCheckBox () = default;

CmObject* UPlatformCheckBox::clone ()
{
	return new (std::nothrow) UPlatformCheckBox (*this);
}

bool UPlatformCheckBox::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UPlatformControl::onKeyDown (key);
}

bool UPlatformCheckBox::handleScrollKey (const UKeyCode& key)
{
	if (!value || key.virtualKey != kKeySpace)
		return false;
	UWindow* window = getWindow ();
	// Outside a modal dialog the key is declined, and onKeyDown passes it on to the base class.
	if (!window || !window->isKindOf ("UModalDialog"))
		return false;
	// A value at its minimum goes to its maximum, and one anywhere else goes to its minimum. In a
	// 0/1 range, 0 becomes 1 and 1 becomes 0.
	value->setIntAndEdit (value->getIntValue () == value->getMinValue () ? value->getMaxValue ()
	                                                                      : value->getMinValue ());
	return true;
}

void UPlatformCheckBox::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	int32 width = 0;
	// A title without a native width, or a width that already fits, leaves the frame untouched.
	if (!preferredWidth (this, width) || width == frame.rect.getWidth ())
		return;
	URect r (frame);
	r.rect.right = r.rect.left + width;
	applyFittedFrame (this, r);
}

UPlatformRadioButton::UPlatformRadioButton (const URect& frame, UValue* value, const char8* title)
: UPlatformControl (frame, title, OwnValue (value).get (value), kRadioStyle)
{
	setFocusable (true);
	sizeToSubviews (0, 0);
}

UPlatformRadioButton::UPlatformRadioButton ()
{
	// The default constructor passes no style to the base class, so the radio bit is set here.
	style = kRadioStyle;
	setFocusable (true);
}

UPlatformRadioButton::UPlatformRadioButton (const UPlatformRadioButton& other) : UPlatformControl (other) {}

UPlatformRadioButton::~UPlatformRadioButton () = default;

CmObject* UPlatformRadioButton::clone ()
{
	return new (std::nothrow) UPlatformRadioButton (*this);
}

bool UPlatformRadioButton::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UPlatformControl::onKeyDown (key);
}

bool UPlatformRadioButton::handleScrollKey (const UKeyCode& key)
{
	if (!value || key.virtualKey != kKeySpace)
		return false;
	// Space sets the maximum whatever the value was, so a second press leaves the button on.
	value->setIntAndEdit (value->getMaxValue ());
	return true;
}

void UPlatformRadioButton::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	int32 width = 0;
	if (!preferredWidth (this, width) || width == frame.rect.getWidth ())
		return;
	URect r (frame);
	// The style word decides which edge is kept, unlike the check box, which keeps its left edge.
	r.rect = placeButtonWidth (frame.rect, width, uint32 (style));
	applyFittedFrame (this, r);
}
