#pragma once
// UCustomSwitch: a bitmap switch whose look comes from a plain drawing
// function that its creator supplies, drawn over the bitmap when there is one.

#include "gui/controls/ubitmapswitch.h"

class UCustomSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UCustomSwitch, USwitch)

	// The port, the size rectangle, whether the switch is pressed, the value.
	using DrawFunction = void (*) (UDrawPort& port, const URect& size, bool pressed, UValue* value);

	// A null function draws nothing but the bitmap.
	UCustomSwitch (const URect& frame, DrawFunction function, int32 style, UBitmap* bitmap);
	UCustomSwitch (const URect& frame, UValue* value, DrawFunction function, int32 style, UBitmap* bitmap);
	UCustomSwitch ();
	UCustomSwitch (const UCustomSwitch& other);

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	void setDrawFunction (DrawFunction function) { drawFunction = function; }
	DrawFunction getDrawFunction () const { return drawFunction; }

protected:
	DrawFunction drawFunction = nullptr;
};
