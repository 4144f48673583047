#include "gui/controls/uplatformcheckbox.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"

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

} // namespace

UPlatformCheckBox::UPlatformCheckBox (const URect& frame, UValue* value, const char8* title)
: UPlatformControl (frame, title, OwnValue (value).get (value), 0)
{
	setFocusable (true);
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

UPlatformRadioButton::UPlatformRadioButton (const URect& frame, UValue* value, const char8* title)
: UPlatformControl (frame, title, OwnValue (value).get (value), kRadioStyle)
{
	setFocusable (true);
}

UPlatformRadioButton::UPlatformRadioButton ()
{
	style = kRadioStyle;
	setFocusable (true);
}

UPlatformRadioButton::UPlatformRadioButton (const UPlatformRadioButton& other) : UPlatformControl (other) {}

UPlatformRadioButton::~UPlatformRadioButton () = default;

CmObject* UPlatformRadioButton::clone ()
{
	return new (std::nothrow) UPlatformRadioButton (*this);
}
