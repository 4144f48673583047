#include "gui/controls/uplatformprogressbar.h"

#include "base/fclassregistry.h"

#include <new>

MetaClass UPlatformProgressBar::metaClass ("UPlatformProgressBar", &createFObject<UPlatformProgressBar>, nullptr,
                                           &UPlatformControl::metaClass);

UPlatformProgressBar::UPlatformProgressBar (const URect& frame, UValue* value, int32 style)
: UPlatformControl (frame, "", value, style)
{}

UPlatformProgressBar::UPlatformProgressBar () = default;

UPlatformProgressBar::UPlatformProgressBar (const UPlatformProgressBar& other) : UPlatformControl (other) {}

UPlatformProgressBar::~UPlatformProgressBar () = default;

CmObject* UPlatformProgressBar::clone ()
{
	return new (std::nothrow) UPlatformProgressBar (*this);
}
