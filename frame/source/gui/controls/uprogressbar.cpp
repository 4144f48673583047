/*
 * Draws a progress bar from a value or, while busy, from an animation. Setting a UProgressIntValue
 * stores the number and then gives the application controller a chance to work, so a bar bound to
 * it can repaint during a long task. The busy animation moves a position back and forth and
 * invalidates its bar; the bar's draw then hands the painting to it. updateAnimation ties the
 * animation's life to the style bit and must run after each change of style.
 */
#include "gui/controls/uprogressbar.h"

#include "base/fclassregistry.h"
#include "gui/app/uctrler.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <cmath>
#include <cstdio>
#include <new>

MetaClass UProgressIntValue::metaClass ("UProgressIntValue", &createFObject<UProgressIntValue>, nullptr,
                                        &UIntValue::metaClass);
MetaClass UCustomProgressBar::metaClass ("UCustomProgressBar", &createFObject<UCustomProgressBar>, nullptr,
                                         &UControl::metaClass);

//------------------------------------------------------------------------------
// UProgressIntValue
//------------------------------------------------------------------------------

UProgressIntValue::UProgressIntValue () : UIntValue (0, 1) {}

UProgressIntValue::UProgressIntValue (const UProgressIntValue& other) : UIntValue (other) {}

CmObject* UProgressIntValue::clone ()
{
	return new (std::nothrow) UProgressIntValue (*this);
}

void UProgressIntValue::setIntValue (int32 newValue)
{
	// The number is stored first, so that paints and handlers run by keepResponsive already see
	// it.
	UIntValue::setIntValue (newValue);
	if (gController)
		gController->keepResponsive ();
}

//------------------------------------------------------------------------------
// ProgressBusyAnimation
//------------------------------------------------------------------------------

ProgressBusyAnimation::ProgressBusyAnimation (UView* bar)
: UAnimation (bar, 40), position (0.f), stepSize (0.03f), forward (true)
{
}

// One sweep takes 34 steps, about 1.4 seconds at 40 ms: 33 steps reach 0.99, and the next would
// give 1.02, so it is cut to 1 and the direction turns. The way down mirrors this and ends at
// exactly 0.
bool ProgressBusyAnimation::step ()
{
	if (forward)
	{
		position += stepSize;
		if (position >= 1.f)
		{
			position = 1.f;
			forward = false;
		}
	}
	else
	{
		position -= stepSize;
		if (position <= 0.f)
		{
			position = 0.f;
			forward = true;
		}
	}
	invalidateTarget (false);
	return true;
}

void ProgressBusyAnimation::drawBar (UDrawDevice* port, const URect& area)
{
	if (UScheme* scheme = UScheme::getMainScheme ())
		scheme->drawProgressBar (port, area, position, true, nullptr);
}

//------------------------------------------------------------------------------
// UCustomProgressBar
//------------------------------------------------------------------------------

UCustomProgressBar::UCustomProgressBar (const URect& frame, UValue* value, int32 style)
: UControl (frame, "", value, style), animation (nullptr)
{
	updateAnimation ();
}

UCustomProgressBar::UCustomProgressBar (const URect& frame, int32 style)
: UControl (frame, "", nullptr, style), animation (nullptr)
{
	if (UProgressIntValue* own = new (std::nothrow) UProgressIntValue)
	{
		// The value keeps the reference taken by setValue; the one from new is given back.
		setValue (own);
		own->release ();
	}
	updateAnimation ();
}

UCustomProgressBar::UCustomProgressBar () : animation (nullptr) {}

UCustomProgressBar::UCustomProgressBar (const UCustomProgressBar& other) : UControl (other), animation (nullptr)
{
	// An animation is bound to the bar it was made for, so the copy starts with none and makes its
	// own if the copied style asks for it.
	updateAnimation ();
}

UCustomProgressBar::~UCustomProgressBar ()
{
	if (animation)
	{
		// Stopped before it is released: another holder could keep the animation alive, and it
		// must not step on a bar that is gone.
		animation->stop ();
		animation->release ();
	}
}

CmObject* UCustomProgressBar::clone ()
{
	return new (std::nothrow) UCustomProgressBar (*this);
}

URect UCustomProgressBar::getBarArea ()
{
	// A framed bar of 200 x 20 gives (2, 2, 198, 18).
	URect area (0, 0, getWidth (), getHeight ());
	if (style & kProgressFramed)
		area.rect.inset (2, 2);
	return area;
}

bool UCustomProgressBar::draw (const URect& /*rect*/)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	URect area = getBarArea ();
	UScheme* scheme = getScheme ();
	if ((style & kProgressFramed) && scheme)
	{
		// Undoes the inset of getBarArea, so the frame runs round the whole view.
		URect around (area);
		around.rect.inset (-2, -2);
		scheme->drawFrame (&port, around);
	}
	// A running animation wins over the value. If none could be made, the busy style falls through
	// to the value display.
	if (animation && !animation->isStopped ())
	{
		animation->drawBar (&port, area);
		return true;
	}
	if (!scheme)
		return true;
	// An empty range has no position to show, and a disabled value shows none either; both go to
	// the scheme as -1 without text.
	if (value->getMaxValue () != value->getMinValue () && value->isEnabled ())
	{
		float fraction = value->getNormalized ();
		char16 text[16] = {};
		if (!(style & kProgressNoText))
		{
			char narrow[16];
			// Cut off, not rounded: 0.756 shows "75 %", and 0.999 still shows "99 %", so "100 %"
			// waits for the end.
			std::snprintf (narrow, sizeof narrow, "%d %%", static_cast<int32> (std::trunc (fraction * 100.f)));
			// The text is plain ASCII, so each character widens as it is; the zeros set above
			// supply the terminator.
			for (int32 i = 0; narrow[i]; i++)
				text[i] = static_cast<char16> (narrow[i]);
		}
		scheme->drawProgressBar (&port, area, fraction, false, text[0] ? text : nullptr);
	}
	else
		scheme->drawProgressBar (&port, area, -1.f, false, nullptr);
	return true;
}

void UCustomProgressBar::setStyle (int32 newStyle)
{
	// The base class goes first, because updateAnimation decides by the stored style.
	UControl::setStyle (newStyle);
	updateAnimation ();
	invalid ();
}

void UCustomProgressBar::updateAnimation ()
{
	if ((style & kProgressBusy) && !animation)
	{
		// A failed allocation leaves the pointer null, so a later call tries again.
		animation = new (std::nothrow) ProgressBusyAnimation (this);
		if (animation)
			animation->start ();
	}
	else if (!(style & kProgressBusy) && animation)
	{
		animation->stop ();
		animation->release ();
		// Cleared so that setting the busy style again makes a new animation and the destructor
		// does not release this one twice.
		animation = nullptr;
	}
}
