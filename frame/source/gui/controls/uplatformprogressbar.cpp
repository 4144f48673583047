/*
 * Shows progress through a native control, either as the value's position or as a marquee. The
 * marquee bit in the style decides whether a timer exists: the constructors that take a style, the
 * copy constructor and setStyle all end in updateTimer, which brings the timer into line. Timer
 * messages then drive the native control, and changes of the value are held back meanwhile.
 */
#include "gui/controls/uplatformprogressbar.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/utimer.h"
#include "gui/controls/uprogressbar.h"

#include <new>

MetaClass UPlatformProgressBar::metaClass ("UPlatformProgressBar", &createFObject<UPlatformProgressBar>, nullptr,
                                           &UPlatformControl::metaClass);

namespace {

constexpr int32 kMarqueeInterval = 50;

} // namespace

UPlatformProgressBar::UPlatformProgressBar (const URect& frame, UValue* value, int32 style)
: UPlatformControl (frame, "", value, style)
{
	updateTimer ();
}

UPlatformProgressBar::UPlatformProgressBar (const URect& frame, int32 style)
: UPlatformControl (frame, "", nullptr, style)
{
	if (UProgressIntValue* own = new (std::nothrow) UProgressIntValue)
	{
		// setValue comes before the release, so the control's reference keeps the new value alive.
		setValue (own);
		own->release ();
	}
	updateTimer ();
}

UPlatformProgressBar::UPlatformProgressBar () = default;

UPlatformProgressBar::UPlatformProgressBar (const UPlatformProgressBar& other) : UPlatformControl (other)
{
	// The timer pointer is not copied and starts as null, so a copy of a marquee bar gets a timer
	// of its own.
	updateTimer ();
}

UPlatformProgressBar::~UPlatformProgressBar ()
{
	if (timer)
	{
		timer->stop ();
		timer = nullptr;
	}
}

CmObject* UPlatformProgressBar::clone ()
{
	return new (std::nothrow) UPlatformProgressBar (*this);
}

int32 UPlatformProgressBar::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Timer"))
	{
		if (nativeControl)
			nativeControl->valueChanged (value);
		return 1;
	}
	return UPlatformControl::handleMessage (message);
}

void UPlatformProgressBar::objectChanged (CmObject* object, int32 message)
{
	// The marquee runs on its timer, not on the value.
	if (isMarquee () && message == UValue::kChanged && value && object == static_cast<CmObject*> (value))
		return;
	UPlatformControl::objectChanged (object, message);
}

void UPlatformProgressBar::setStyle (int32 newStyle)
{
	UPlatformControl::setStyle (newStyle);
	// This runs after the base class call so that isMarquee sees the new style.
	updateTimer ();
}

void UPlatformProgressBar::updateTimer ()
{
	if (isMarquee ())
	{
		// A running timer is kept, so repeated calls do not add a second one.
		if (!timer)
			timer = new (std::nothrow) UTimer (this, 0, kMarqueeInterval);
	}
	else if (timer)
	{
		timer->stop ();
		timer = nullptr;
	}
}
