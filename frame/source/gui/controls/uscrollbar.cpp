/*
 * Couples an integer scroll position to the platform's native scroll bar. The position object
 * carries page, line and step sizes and can run a new position through a step converter before
 * storing it. The bar reads those sizes through a class check, so a plain value gets fixed
 * substitutes. Value changes reach the native bar through objectChanged, which attachedToWindow
 * calls once more because changes before that are dropped. Wheel messages travel the other way and
 * edit the value.
 */
#include "gui/controls/uscrollbar.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <new>

MetaClass UScrollValue::metaClass ("UScrollValue", &createFObject<UScrollValue>, nullptr, &UIntValue::metaClass);
MetaClass UScrollBar::metaClass ("UScrollBar", &createFObject<UScrollBar>, nullptr, &UPlatformControl::metaClass);

namespace {

constexpr int32 kScrollBarWidthMetric = 6;
constexpr int32 kDefaultThickness = 18;
constexpr int32 kAxisVertical = 1;
constexpr int32 kAxisHorizontal = 2;
constexpr int32 kKindNoWheel = 1;
constexpr int32 kKindReversed = 4;
constexpr int32 kSteppedRange = 150;

// Keeps the left or top edge and replaces only the cross size: a vertical frame starting at 10
// with a thickness of 18 ends at 28, whatever width the caller gave.
URect withThickness (const URect& frame, int32 style)
{
	URect result (frame);
	int32 thickness = UScrollBar::getThickness (nullptr);
	if (style == UScrollBar::kVertical)
		result.rect.right = result.rect.left + thickness;
	else
		result.rect.bottom = result.rect.top + thickness;
	return result;
}

} // namespace

//------------------------------------------------------------------------
// UScrollValue
//------------------------------------------------------------------------

UScrollValue::UScrollValue () : UIntValue (0, 0) {}

UScrollValue::UScrollValue (const UScrollValue& other)
: UIntValue (other), pageSize (other.pageSize), lineSize (other.lineSize), scrollStep (other.scrollStep),
  stepConverter (other.stepConverter)
{}

CmObject* UScrollValue::clone ()
{
	return new (std::nothrow) UScrollValue (*this);
}

void UScrollValue::setIntValue (int32 v)
{
	// A repeat of the current position skips the converter. The base class then receives the
	// snapped position, not the requested one.
	if (stepConverter && v != value)
		v = stepConverter->convertPosition (v, UScrollStepConverter::kSnap);
	UIntValue::setIntValue (v);
}

void UScrollValue::setPageSize (int32 n)
{
	if (n == pageSize)
		return;
	pageSize = n;
	notifyChange (kChanged);
}

void UScrollValue::setLineSize (int32 n)
{
	lineSize = std::max (n, 1);
}

int32 UScrollValue::getLineSize ()
{
	if (!stepConverter)
		return lineSize;
	// Uneven steps make this depend on the position: inside a step from 40 to 65 the line size is
	// 25.
	return stepConverter->convertPosition (value, UScrollStepConverter::kStepEnd) -
	       stepConverter->convertPosition (value, UScrollStepConverter::kStepStart);
}

void UScrollValue::setScrollStep (int32 n)
{
	scrollStep = std::max (n, 1);
}

//------------------------------------------------------------------------
// UScrollBar
//------------------------------------------------------------------------

UScrollBar::UScrollBar (const URect& frameRect, int32 newStyle, UScrollValue* newValue)
: UPlatformControl (withThickness (frameRect, newStyle), nullptr, newValue, newStyle)
{
	if (!newValue)
	{
		// The control's private integer value gives way to a scroll value that
		// only the bar holds.
		UScrollValue* own = new UScrollValue;
		setValue (own);
		// Gives back the creator's reference; the one taken by the control keeps the value alive.
		own->release ();
	}
}

UScrollBar::UScrollBar () {}

UScrollBar::UScrollBar (const UScrollBar& other) : UPlatformControl (other) {}

CmObject* UScrollBar::clone ()
{
	return new (std::nothrow) UScrollBar (*this);
}

int32 UScrollBar::getThickness (UView* view)
{
	UScheme* scheme = view ? view->getScheme () : UScheme::getMainScheme ();
	return scheme ? scheme->getMetric (kScrollBarWidthMetric) : kDefaultThickness;
}

UScrollValue* UScrollBar::getScrollValue () const
{
	if (value && value->isKindOf ("UScrollValue", true))
		return static_cast<UScrollValue*> (value);
	return nullptr;
}

int32 UScrollBar::getLineSize ()
{
	UScrollValue* scrollValue = getScrollValue ();
	return scrollValue ? scrollValue->getLineSize () : 1;
}

int32 UScrollBar::getScrollStep ()
{
	UScrollValue* scrollValue = getScrollValue ();
	return scrollValue ? scrollValue->getScrollStep () : 5;
}

int32 UScrollBar::getPageSize ()
{
	UScrollValue* scrollValue = getScrollValue ();
	return scrollValue ? scrollValue->getPageSize () : 1;
}

void UScrollBar::objectChanged (CmObject* object, int32 message)
{
	// Has to come before the test for a native control, or the end of the value would go unnoticed
	// while the bar is detached.
	if (message == UValue::kDestroyed)
	{
		UControl::objectChanged (object, message);
		return;
	}
	if (!getNativeControl ())
		return;
	UPlatformControl::objectChanged (object, message);
	invalid ();
}

bool UScrollBar::attachedToWindow (UView* parentView)
{
	bool result = UPlatformControl::attachedToWindow (parentView);
	// Catches up on the changes that objectChanged dropped while there was no native control.
	if (getNativeControl ())
		objectChanged (value, UValue::kChanged);
	return result;
}

int32 UScrollBar::handleMessage (FMessage* message)
{
	if (!message->isMessage ("Wheel"))
		return UPlatformControl::handleMessage (message);
	int32 axis = static_cast<int32> (message->getInt64 ("Axis"));
	// A wheel on the other axis is answered with 1 as well and does not reach the base class.
	if ((isVertical () && axis == kAxisHorizontal) || (!isVertical () && axis == kAxisVertical))
		return 1;
	if (!value->isEnabled () || value->getKind () == kKindNoWheel)
		return 1;
	double distance = message->getFloat ("Distance");
	// On a vertical bar this and the next reversal cancel each other out.
	if (value->getKind () == kKindReversed)
		distance = -distance;
	// A wheel turned away from the user scrolls up.
	if (isVertical ())
		distance = -distance;
	TRefHolder<UValue> edited (value);
	// Widened to 64 bits so that the difference of extreme limits cannot overflow. A range of
	// 0..149 moves by single steps, where only the sign of the distance counts; 0..150 is scaled.
	if (int64 (edited->getMaxValue ()) - edited->getMinValue () < kSteppedRange)
	{
		if (distance < 0)
			edited->decrement ();
		else if (distance > 0)
			edited->increment ();
	}
	else
	{
		// One unit of distance is a hundredth of the range: 3 units at 0.50 lead to 0.53.
		float n = static_cast<float> (distance * 0.01 + edited->getNormalized ());
		n = std::clamp (n, 0.f, 1.f);
		edited->setNormalized (n);
		edited->setIntAndEdit (edited->getIntValue ());
	}
	return 1;
}
