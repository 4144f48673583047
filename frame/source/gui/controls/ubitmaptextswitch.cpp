/*
 * Draws a switch's caption with one of four bitmap fonts, so the state shows in the font and not
 * in a text colour. setFontSet fills every slot it can, getCurrentFont picks one from the value
 * and the sub-frame, and drawText draws with it.
 */
#include "gui/controls/ubitmaptextswitch.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/udrawport.h"

#include <new>

MetaClass UBitmapTextSwitch::metaClass ("UBitmapTextSwitch", &createFObject<UBitmapTextSwitch>, nullptr,
                                        &UTextSwitch::metaClass);

UBitmapTextSwitch::UBitmapTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* text, int32 newStyle)
: UTextSwitch (frameRect, newBitmap, text, newStyle)
{
}

UBitmapTextSwitch::UBitmapTextSwitch (const URect& frameRect, UBitmap* newBitmap, const char8* text, int32 newStyle,
                                      UValue* newValue)
: UTextSwitch (frameRect, newBitmap, text, newStyle, newValue)
{
}

UBitmapTextSwitch::UBitmapTextSwitch (const URect& frameRect, UBitmap* newBitmap, int32 newStyle, UValue* newValue,
                                      UStringValue* text)
: UTextSwitch (frameRect, newBitmap, newStyle, newValue, text)
{
}

UBitmapTextSwitch::UBitmapTextSwitch () = default;

UBitmapTextSwitch::UBitmapTextSwitch (const UBitmapTextSwitch& other) : UTextSwitch (other), margin (other.margin)
{
	for (int32 i = 0; i < kFontStates; i++)
		fonts[i] = other.fonts[i];
}

CmObject* UBitmapTextSwitch::clone ()
{
	return new (std::nothrow) UBitmapTextSwitch (*this);
}

void UBitmapTextSwitch::setFontSet (UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover,
                                    UBitmapFont* disabled)
{
	// The order matters, as each gap takes the slot resolved just before it. With only a normal
	// font A and a rollover font C, pressed becomes A and disabled becomes C.
	fonts[kNormalFont] = normal;
	fonts[kPressedFont] = pressed ? pressed : fonts[kNormalFont];
	fonts[kRolloverFont] = rollover ? rollover : fonts[kPressedFont];
	fonts[kDisabledFont] = disabled ? disabled : fonts[kRolloverFont];
}

int32 UBitmapTextSwitch::getTextWidth ()
{
	UBitmapFont* normal = fonts[kNormalFont];
	if (!normal)
		return 0;
	// Measures the name in the normal font whatever the state, so the width does not change with
	// it.
	String text (name);
	text.makeWide ();
	return normal->getStringWidth (text.text16 ()) + margin;
}

UBitmapFont* UBitmapTextSwitch::getCurrentFont ()
{
	if (!value->isEnabled ())
		return fonts[kDisabledFont];
	// A value at its minimum is off. With minimum 0, value 0 in sub-frame 2 gets the rollover
	// font, while value 1 gets the pressed font in every sub-frame.
	bool off = value->getIntValue () <= value->getMinValue ();
	if (getSubFrameIndex () == 2)
		return off ? fonts[kRolloverFont] : fonts[kPressedFont];
	return off ? fonts[kNormalFont] : fonts[kPressedFont];
}

void UBitmapTextSwitch::drawText (UDrawPort& port, const URect& rect, const UColor& /*color*/)
{
	UBitmapFont* current = getCurrentFont ();
	if (!current)
		return;
	String caption = getCaption ();
	current->drawStringInRect (caption.text16 (), port, rect, textFlags, margin, 0);
}
