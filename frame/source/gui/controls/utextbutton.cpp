#include "gui/controls/utextbutton.h"

#include "base/fclassregistry.h"
#include "gui/app/iplatformcontrol.h"

#include <new>

MetaClass UTextButton::metaClass ("UTextButton", &createFObject<UTextButton>, nullptr, &UPlatformControl::metaClass);

UTextButton::UTextButton (const URect& frame, UValue* value, const char8* title, int32 style)
: UPlatformControl (frame, title, value, style)
{
	setFocusable (true);
}

UTextButton::UTextButton ()
{
	setFocusable (true);
}

UTextButton::UTextButton (const UTextButton& other) : UPlatformControl (other), defaultButton (other.defaultButton) {}

UTextButton::~UTextButton () = default;

CmObject* UTextButton::clone ()
{
	return new (std::nothrow) UTextButton (*this);
}

void UTextButton::setDefault (bool state)
{
	defaultButton = state;
	if (IPlatformControl* native = getNativeControl ())
		native->updateStyle ();
}
