/*
 * Implements two numeric values. The float value passes its normalized position through a counted
 * transform, which also supplies the range, and falls back on its base class without one. The
 * rational value funnels its changes through setRational, which first normalizes the pair and then
 * notifies only if it differs from the stored one; the edit variants add performEdit. Its integer
 * form packs both parts into 32 bits, which is how it exchanges values with other kinds.
 */
#include "gui/app/unumericvalue.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"

#include <new>

constinit const FUID IValueTransformHolder::iid (0xACA107D0, 0xC45E49F8, 0xA7D3B51B, 0xAB303194);

namespace {

constexpr uint8 kTransformValueClassID[16] = {0x5A, 0x20, 0x64, 0x84, 0x3F, 0x8C, 0xAD, 0x40,
                                              0xB1, 0x27, 0x3E, 0x73, 0xE5, 0xE4, 0x85, 0xB7};

FUnknown* createTransformValue ()
{
	UFloatTransformValue* value = new (std::nothrow) UFloatTransformValue (nullptr);
	return value ? static_cast<IValue*> (value) : nullptr;
}

FUnknown* createRationalValue ()
{
	URationalValue* value = new (std::nothrow) URationalValue;
	return value ? static_cast<IValue*> (value) : nullptr;
}

// The number in a part of a rational text, with its last comma as the point;
// the fallback when nothing reads.
double partValue (const String& part, double fallback)
{
	// Works on a copy because the part is read-only here. "2,5" becomes "2.5" and reads as 2.5.
	String copy (part);
	int32 comma = copy.findPrev (-1, u',');
	if (comma >= 0)
		copy.setCharAt (static_cast<uint32> (comma), u'.');
	double value = 0.0;
	return copy.parseFloat (value, 0, false) ? value : fallback;
}

int32 toInt32 (double v)
{
	// NaN is the one number unequal to itself. It and the out-of-range cases must be caught before
	// the cast, whose result would be undefined for them. The rest is cut towards zero: 2.9 gives
	// 2 and -2.9 gives -2.
	if (!(v == v))
		return 0;
	if (v >= 2147483647.0)
		return INT32_MAX;
	if (v <= -2147483648.0)
		return INT32_MIN;
	return static_cast<int32> (v);
}

} // namespace

// Known by class ID only.
MetaClass UFloatTransformValue::metaClass (nullptr, &createTransformValue, kTransformValueClassID,
                                           &UFloatDefValue::metaClass);
MetaClass URationalValue::metaClass ("URationalValue", &createRationalValue, nullptr, &UValue::metaClass);

//------------------------------------------------------------------------
// UFloatTransformValue
//------------------------------------------------------------------------

UFloatTransformValue::UFloatTransformValue (IValueTransform* transform)
: UFloatDefValue (0.f, 1.f, 0.f), transform (nullptr)
{
	// The member starts as null because setTransform releases whatever it finds there. The name
	// here means the parameter, not the member.
	setTransform (transform);
}

UFloatTransformValue::UFloatTransformValue (const UFloatTransformValue& other)
: UFloatDefValue (other), IValueTransformHolder (), transform (other.transform)
{
	// The transform is shared and each holder releases it once. The range arrives with the base
	// class copy, so the transform is not asked again.
	if (transform)
		transform->addRef ();
}

UFloatTransformValue::~UFloatTransformValue ()
{
	if (transform)
		transform->release ();
}

tresult UFloatTransformValue::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IValueTransformHolder::iid == iid)
	{
		addRef ();
		*obj = static_cast<IValueTransformHolder*> (this);
		return kResultOk;
	}
	return UFloatDefValue::queryInterface (iid, obj);
}

CmObject* UFloatTransformValue::clone ()
{
	return new (std::nothrow) UFloatTransformValue (*this);
}

void UFloatTransformValue::setNormalized (float f)
{
	// The transform turns the position into a plain number, and that is what gets stored;
	// getNormalized goes the other way from the stored number.
	if (transform)
		setFloatValue (transform->toPlain (f));
	else
		UFloatDefValue::setNormalized (f);
}

float UFloatTransformValue::getNormalized ()
{
	return transform ? transform->toNormalized (value) : UFloatDefValue::getNormalized ();
}

void UFloatTransformValue::setTransform (IValueTransform* newTransform)
{
	// Taking the new reference first keeps the transform alive when the same one is set again.
	if (newTransform)
		newTransform->addRef ();
	if (transform)
		transform->release ();
	transform = newTransform;
	if (transform)
	{
		// The range is read once, here. A transform that later changes its mapping has to be set
		// again for the range to follow. Setting null keeps the last range.
		setMinFloat (transform->toPlain (0.f));
		setMaxFloat (transform->toPlain (1.f));
	}
}

//------------------------------------------------------------------------
// URationalValue
//------------------------------------------------------------------------

URationalValue::URationalValue () : numerator (1), denominator (1), flags (0)
{
	options = kEnabled | 2;
}

URationalValue::URationalValue (const URationalValue& other)
: UValue (other), numerator (other.numerator), denominator (other.denominator), flags (other.flags)
{}

CmObject* URationalValue::clone ()
{
	return new (std::nothrow) URationalValue (*this);
}

// Unpacks what getIntValue packs: 0xFFFD0004 gives -3/4. Low bits of 0 are a denominator of 0,
// which setRational turns into 1.
void URationalValue::setIntValue (int32 v)
{
	// Arithmetic shift keeps the numerator's sign; the denominator is the full
	// low 16 bits, as getIntValue writes it.
	setRational (v >> 16, static_cast<int32> (static_cast<uint32> (v) & 0xFFFF));
}

int32 URationalValue::getIntValue ()
{
	// Unsigned arithmetic keeps the negation and the left shift defined for negative numbers,
	// INT32_MIN included.
	uint32 n = static_cast<uint32> (numerator);
	uint32 d = static_cast<uint32> (denominator);
	if (denominator < 0)
	{
		// 3/-4 is packed as -3/4: the low bits hold no sign.
		n = 0u - n;
		d = 0u - d;
	}
	// Each part gets 16 bits, so a pair survives the round trip with a numerator from -32768 to
	// 32767 and a denominator from 1 to 65535.
	return static_cast<int32> ((n << 16) | (d & 0xFFFF));
}

void URationalValue::decrement ()
{
	setRationalAndEdit (numerator == INT32_MIN ? numerator : numerator - 1, denominator);
}

// The limit test avoids signed overflow. Since setRational replaces a numerator of 0 by 1, -1/4
// steps straight to 1/4.
void URationalValue::increment ()
{
	setRationalAndEdit (numerator == INT32_MAX ? numerator : numerator + 1, denominator);
}

void URationalValue::takeValueFrom (UValue* other)
{
	if (!other)
		return;
	// Another rational hands over both parts at full width; for other values the integer is read
	// as the packed form.
	if (URationalValue* rational = castToRationalValue (other))
		setRationalAndEdit (rational->getNumerator (), rational->getDenominator ());
	else
		setIntAndEdit (other->getIntValue ());
}

void URationalValue::toString (String& text)
{
	if (formatterText (text))
		return;
	// Negating as unsigned gives INT32_MIN its true magnitude, 2147483648. The sign is worked out
	// separately, so -3/-4 prints as "3/4".
	auto magnitude = [] (int32 v) { return v < 0 ? 0u - static_cast<uint32> (v) : static_cast<uint32> (v); };
	bool negative = (numerator < 0) != (denominator < 0);
	text.printf (negative ? "-%lu/%lu" : "%lu/%lu", magnitude (numerator), magnitude (denominator));
}

void URationalValue::setNumerator (int32 n)
{
	setRational (n, denominator);
}

void URationalValue::setDenominator (int32 d)
{
	setRational (numerator, d);
}

void URationalValue::setRational (int32 n, int32 d)
{
	// Normalizing comes before the comparison, so setting 0/0 on a value of 1/1 counts as no
	// change and sends no message.
	normalizeRational (n, d);
	if (n == numerator && d == denominator)
		return;
	numerator = n;
	denominator = d;
	notifyChange (kChanged);
}

void URationalValue::getRational (int32& n, int32& d)
{
	n = numerator;
	d = denominator;
}

void URationalValue::setRationalAndEdit (int32 n, int32 d)
{
	// The edit is performed even when the pair stays the same.
	setRational (n, d);
	performEdit ();
}

void URationalValue::normalizeRational (int32& n, int32& d)
{
	if (d == 0)
		d = 1;
	if (n == 0)
		n = 1;
	if (isPositiveOnly ())
	{
		if (d < 0)
			d = 1;
		else if (n < 0)
			n = 1;
	}
}

tresult URationalValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	String whole (text);
	whole.makeWide ();
	// Splits at the last slash: "3/4" gives "3" and "4". Without a slash the whole text is the
	// numerator, so "7" becomes 7/1.
	int32 slash = whole.findPrev (-1, u'/');
	String numeratorText (whole);
	String denominatorText;
	if (slash >= 0)
	{
		whole.extract (numeratorText, 0, slash);
		// The numerator text started as a copy of the whole, so a leading slash has to empty it
		// explicitly.
		if (slash == 0)
			numeratorText = u"";
		whole.extract (denominatorText, static_cast<uint32> (slash + 1));
	}
	double n = partValue (numeratorText, 0.0);
	double d = slash >= 0 ? partValue (denominatorText, 1.0) : 1.0;
	// Fractions are cut off, so "1,5/2" becomes 1/2. Unreadable parts fall back to 0 and 1, and
	// normalizing makes that 1/1; text is therefore not rejected here.
	setRationalAndEdit (toInt32 (n), toInt32 (d));
	return kResultOk;
}

UFloatValue* URationalValue::castToFloatValue (CmObject* object)
{
	return object && object->isKindOf (UFloatValue::classID ()) ? static_cast<UFloatValue*> (object) : nullptr;
}

URationalValue* URationalValue::castToRationalValue (CmObject* object)
{
	return object && object->isKindOf (URationalValue::classID ()) ? static_cast<URationalValue*> (object) : nullptr;
}
