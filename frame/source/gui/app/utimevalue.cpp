/*
 * Presents stored integers as text, seconds through CmTime and Julian days through CmDate. Typed
 * text takes the way back: the formatter may claim it, otherwise it is parsed by a time or date
 * object built from the current value and stored with setIntAndEdit. The range, the change and the
 * edit therefore come from the integer base class.
 */
#include "gui/app/utimevalue.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmtime.h"

#include <new>

namespace {

FUnknown* createSecondsValue ()
{
	USecondsValue* value = new (std::nothrow) USecondsValue (0);
	return value ? static_cast<IValue*> (value) : nullptr;
}

FUnknown* createDateValue ()
{
	UDateValue* value = new (std::nothrow) UDateValue (0);
	return value ? static_cast<IValue*> (value) : nullptr;
}

} // namespace

MetaClass USecondsValue::metaClass ("USecondsValue", &createSecondsValue, nullptr, &UIntValue::metaClass);
MetaClass UDateValue::metaClass ("UDateValue", &createDateValue, nullptr, &UIntValue::metaClass);

//------------------------------------------------------------------------
// USecondsValue
//------------------------------------------------------------------------

USecondsValue::USecondsValue (int32 displayMode) : UIntValue (0, 0x7FFFFFFF), displayMode (displayMode) {}

USecondsValue::USecondsValue (const USecondsValue& other) : UIntValue (other), displayMode (other.displayMode) {}

CmObject* USecondsValue::clone ()
{
	return new (std::nothrow) USecondsValue (*this);
}

void USecondsValue::toString (String& text)
{
	if (formatterText (text))
		return;
	CmTime (static_cast<uint32> (value)).toString (text, true);
}

tresult USecondsValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	CmTime time (static_cast<uint32> (value));
	// Unreadable text skips the store, so no edit is reported either, yet the answer stays
	// kResultOk.
	if (time.fromString (ConstString (text)))
		setIntAndEdit (static_cast<int32> (time.getSeconds ()));
	return kResultOk;
}

void USecondsValue::setDisplayMode (int32 mode)
{
	if (mode == displayMode)
		return;
	displayMode = mode;
	notifyChange (kChanged);
}

//------------------------------------------------------------------------
// UDateValue
//------------------------------------------------------------------------

UDateValue::UDateValue (int32 displayMode) : UIntValue (kFirstDay, kLastDay), displayMode (displayMode)
{
	// Added after the UIntValue constructor has run, because that one overwrites the whole options
	// word.
	options |= kDiscrete;
	CmDate today;
	today.setToday ();
	// Written directly, so construction sends no notification; a system date outside the range is
	// still clamped to it.
	value = constrainValue (static_cast<int32> (today.getJulianDay ()));
}

UDateValue::UDateValue (const UDateValue& other) : UIntValue (other), displayMode (other.displayMode) {}

CmObject* UDateValue::clone ()
{
	return new (std::nothrow) UDateValue (*this);
}

void UDateValue::toString (String& text)
{
	if (formatterText (text))
		return;
	CmDate (static_cast<uint32> (value)).format (text, displayMode);
}

tresult UDateValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	CmDate date (static_cast<uint32> (value));
	if (!date.parse (text))
		return kResultOk;
	uint32 day = date.getJulianDay ();
	// Saturating first keeps a huge day positive, so clamping ends at kLastDay. A plain cast of
	// 0x80000000 would turn negative and give kFirstDay.
	setIntAndEdit (day > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32> (day));
	return kResultOk;
}

void UDateValue::setDisplayMode (int32 mode)
{
	if (mode == displayMode)
		return;
	displayMode = mode;
	// The day number stays the same, but its text depends on the mode, so dependents must fetch it
	// again.
	notifyChange (kChanged);
}
