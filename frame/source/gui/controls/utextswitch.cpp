#include "gui/controls/utextswitch.h"

#include "base/fclassregistry.h"

#include <new>

MetaClass UTextSwitch::metaClass ("UTextSwitch", &createFObject<UTextSwitch>, nullptr, &USwitch::metaClass);

UTextSwitch::UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style)
: USwitch (frame, bitmap, style)
{
	setName (text);
}

UTextSwitch::UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style, UValue* value)
: USwitch (frame, value, bitmap, style)
{
	setName (text);
}

UTextSwitch::UTextSwitch () = default;

UTextSwitch::UTextSwitch (const UTextSwitch& other) : USwitch (other) {}

UTextSwitch::~UTextSwitch () = default;

CmObject* UTextSwitch::clone ()
{
	return new (std::nothrow) UTextSwitch (*this);
}
