#pragma once
// UBitmapTextSwitch: a text switch whose caption is drawn with bitmap fonts,
// one for each interaction state: normal, pressed, rollover and disabled.

#include "gui/controls/utextswitch.h"

class UBitmapFont;

// The fonts are borrowed: the view description that made them keeps them.
class UBitmapTextSwitch: public UTextSwitch
{
public:
	DECLARE_CMCLASS (UBitmapTextSwitch, UTextSwitch)

	enum FontState
	{
		kNormalFont = 0,
		kPressedFont,
		kRolloverFont,
		kDisabledFont,
		kFontStates
	};

	// As the three text switches; no fonts, margin 0.
	UBitmapTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style);
	UBitmapTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style, UValue* value);
	UBitmapTextSwitch (const URect& frame, UBitmap* bitmap, int32 style, UValue* value, UStringValue* text);
	UBitmapTextSwitch ();
	UBitmapTextSwitch (const UBitmapTextSwitch& other);

	CmObject* clone () override;
	// The normal font's width of the caption plus the margin; 0 without it.
	int32 getTextWidth () override;
	// The colour is not used: each state has its font. Nothing without one.
	void drawText (UDrawPort& port, const URect& rect, const UColor& color) override;

	// As a view description fills the set: a missing pressed font is the
	// normal one, a missing rollover font the pressed one, a missing disabled
	// font the rollover one.
	void setFontSet (UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover, UBitmapFont* disabled);
	// The font the caption is drawn with now.
	UBitmapFont* getCurrentFont ();
	UBitmapFont* getFont (int32 state) const { return state >= 0 && state < kFontStates ? fonts[state] : nullptr; }
	void setMargin (int32 newMargin) { margin = newMargin; }
	int32 getMargin () const { return margin; }

protected:
	UBitmapFont* fonts[kFontStates] = {};
	int32 margin = 0;
};
