#pragma once
// UBitmapFill: a bitmap of one colour at an opacity, tiled over an area where a
// control fills with a bitmap. USkinBitmapFill takes its colour from a named
// colour of the view description and follows it when the description changes.

#include "base/fstring.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/skin/uiwizard.h"

class UBitmapFill: public UBitmap
{
public:
	DECLARE_CMCLASS (UBitmapFill, UBitmap)

	UBitmapFill ();
	// Every pixel the colour; the opacity limited to 0..1.
	UBitmapFill (int32 width, int32 height, const UColor& color, double opacity);
	// A deep copy of the pixels, and the colour.
	UBitmapFill (const UBitmapFill& other);
	~UBitmapFill () override;

	CmObject* clone () override;

	const UColor& getColor () const { return color; }
	// Refills every pixel unless the colour is the current one.
	void setColor (const UColor& newColor);
	// Limited to 0..1.
	void setOpacity (double value);
	// Tiles the bitmap over the rectangle.
	using UBitmap::draw;
	void draw (UDrawDevice& port, const URect& rect);

protected:
	UColor color;
};

// Registered with the view builder for its whole life.
class USkinBitmapFill: public UBitmapFill, public UIWizardClient
{
public:
	DECLARE_CMCLASS (USkinBitmapFill, UBitmapFill)

	USkinBitmapFill ();
	// The colour's packed value is the default, used when the name is neither
	// a colour of the description nor a colour text.
	USkinBitmapFill (int32 width, int32 height, const char8* colorName, const UColor& color, double opacity);
	USkinBitmapFill (const USkinBitmapFill& other);
	~USkinBitmapFill () override;

	CmObject* clone () override;

	// UIWizardClient: takes the colour again and refills every pixel.
	void descriptionChanged () override { refresh (); }
	void refresh ();

	const String& getColorName () const { return colorName; }

private:
	String colorName;
	uint32 defaultColor = 0;
};
