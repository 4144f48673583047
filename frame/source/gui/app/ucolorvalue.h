#pragma once
// UColorValue: a colour kept as one packed 0xAARRGGBB integer, so that it
// travels through the integer operations of a value.

#include "gui/app/uvalue.h"

class UColor;

class UColorValue: public UValue
{
public:
	DECLARE_CMCLASS (UColorValue, UValue)

	// Opaque black.
	UColorValue ();
	explicit UColorValue (const UColor& color);
	UColorValue (const UColorValue& other);
	CmObject* clone () override;

	// The packed colour; a change when it differs.
	void setIntValue (int32 value) override;
	int32 getIntValue () override { return static_cast<int32> (color); }
	int32 getMinValue () override { return INT32_MIN; }
	int32 getMaxValue () override { return INT32_MAX; }
	// A predefined colour's keyword, else "#RRGGBB" or "#RRGGBBAA".
	void toString (String& text) override;

	// IValue
	int32 getValueType () override { return 0; }
	// A text that is no colour changes nothing and reports no edit.
	tresult setText (const char16* text) override;
	void setIntAndEdit (int32 value) override;

	void setColor (const UColor& newColor, bool edit);
	void setPackedColor (uint32 argb, bool edit);
	void getColor (UColor& out) const;
	uint32 getPackedColor () const { return color; }

	static uint32 packOpaqueRgb (uint32 r, uint32 g, uint32 b) { return 0xFF000000 + r * 65536 + g * 256 + b; }

private:
	uint32 color;
};
