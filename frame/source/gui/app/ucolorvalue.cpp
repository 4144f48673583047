/*
 * Keeps a colour as one packed integer and converts it to and from numbers, colour objects and
 * text. The setters all meet in setPackedColor, which stores the colour, tells dependents and
 * reports the edit. Text goes to the value's formatter first; the colour syntax here applies only
 * when the formatter declines.
 */
#include "gui/app/ucolorvalue.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/draw/ucolor.h"

#include <new>

namespace {

FUnknown* createColorValue ()
{
	UColorValue* value = new (std::nothrow) UColorValue;
	return value ? static_cast<IValue*> (value) : nullptr;
}

void colorText (const UColor& color, String& text)
{
	uint32 argb = color.getARGB ();
	// The comparison includes alpha, so a half-transparent version of an opaque predefined colour
	// gets the hex form.
	for (int32 i = 0; i < UColor::kNumPredefined; i++)
		if (UColor (i).getARGB () == argb)
		{
			text.assign (UColor::getPredefinedKeyword (i));
			return;
		}
	// Alpha is the top byte when packed but comes last in the text: 0x80FF0000 gives #FF000080.
	uint32 alpha = argb >> 24;
	if (alpha == 0xFF)
		text.printf ("#%02X%02X%02X", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
	else
		text.printf ("#%02X%02X%02X%02X", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha);
}

} // namespace

// The registry names the integer value as its base; the class itself derives
// from the plain value.
MetaClass UColorValue::metaClass ("UColorValue", &createColorValue, nullptr, &UIntValue::metaClass);

UColorValue::UColorValue () : color (0xFF000000)
{
	options = kEnabled | 2;
}

UColorValue::UColorValue (const UColor& initial) : color (0xFF000000)
{
	setPackedColor (initial.getARGB (), false);
}

UColorValue::UColorValue (const UColorValue& other) : UValue (other), color (other.color) {}

CmObject* UColorValue::clone ()
{
	return new (std::nothrow) UColorValue (*this);
}

void UColorValue::setIntValue (int32 v)
{
	// The cast keeps the bits, so -1 becomes 0xFFFFFFFF.
	setPackedColor (static_cast<uint32> (v), false);
}

void UColorValue::toString (String& text)
{
	if (formatterText (text))
		return;
	colorText (UColor (color), text);
}

tresult UColorValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	String narrow (text);
	if (!narrow.makeNarrow ())
		return kResultOk;
	UColor parsed;
	if (parsed.parseString (narrow.text8 ()))
		setPackedColor (parsed.getARGB (), true);
	return kResultOk;
}

void UColorValue::setIntAndEdit (int32 v)
{
	setPackedColor (static_cast<uint32> (v), true);
}

void UColorValue::setColor (const UColor& newColor, bool edit)
{
	setPackedColor (newColor.getARGB (), edit);
}

void UColorValue::setPackedColor (uint32 argb, bool edit)
{
	if (argb != color)
	{
		color = argb;
		notifyChange (kChanged);
	}
	// Runs even when the colour is unchanged, so confirming the current colour still reports an
	// edit.
	if (edit)
		performEdit ();
}

void UColorValue::getColor (UColor& out) const
{
	out.setARGB (color);
}
