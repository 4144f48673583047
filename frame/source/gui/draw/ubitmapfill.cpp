/*
 * Makes bitmaps of a single colour and keeps the stored colour and the pixels in step by setting
 * the field and refilling together. The skin variant works out its colour from a name in refresh,
 * which runs when it is constructed with a name and on each description change, and so replaces a
 * colour given through setColor.
 */
#include "gui/draw/ubitmapfill.h"

#include "base/fclassregistry.h"
#include "gui/skin/uidescription.h"

#include <algorithm>
#include <new>

MetaClass UBitmapFill::metaClass ("UBitmapFill", &createFObject<UBitmapFill>, nullptr, &UBitmap::metaClass);
MetaClass USkinBitmapFill::metaClass ("USkinBitmapFill", &createFObject<USkinBitmapFill>, nullptr,
                                      &UBitmapFill::metaClass);

//------------------------------------------------------------------------------
// UBitmapFill

UBitmapFill::UBitmapFill () = default;

UBitmapFill::UBitmapFill (int32 width, int32 height, const UColor& fillColor, double opacity)
: UBitmap (UPoint (width, height), 0), color (fillColor)
{
	// The qualified name is needed because the parameter fillColor hides the method of the same
	// name.
	UBitmap::fillColor (color, 0);
	setOpacity (opacity);
}

UBitmapFill::UBitmapFill (const UBitmapFill& other) : UBitmap (other), color (other.color) {}

UBitmapFill::~UBitmapFill () = default;

CmObject* UBitmapFill::clone ()
{
	return new (std::nothrow) UBitmapFill (*this);
}

void UBitmapFill::setColor (const UColor& newColor)
{
	if (newColor == color)
		return;
	color = newColor;
	fillColor (color, 0);
}

void UBitmapFill::setOpacity (double value)
{
	// For example, 1.5 is stored as 1.0 and -0.2 as 0.0.
	UBitmap::setOpacity (std::clamp (value, 0.0, 1.0));
}

void UBitmapFill::draw (UDrawDevice& port, const URect& rect)
{
	drawTiled (port, this, rect, rect);
}

//------------------------------------------------------------------------------
// USkinBitmapFill

USkinBitmapFill::USkinBitmapFill () = default;

USkinBitmapFill::USkinBitmapFill (int32 width, int32 height, const char8* name, const UColor& fillColor,
                                  double opacity)
: UBitmapFill (width, height, fillColor, opacity), colorName (name ? name : ""), defaultColor (fillColor.getARGB ())
{
	refresh ();
}

// No refresh is needed here: the base copy brings the colour and the pixels, and the next
// description change resolves the copied name.
USkinBitmapFill::USkinBitmapFill (const USkinBitmapFill& other)
: UBitmapFill (other), UIWizardClient (), colorName (other.colorName), defaultColor (other.defaultColor)
{}

USkinBitmapFill::~USkinBitmapFill () = default;

CmObject* USkinBitmapFill::clone ()
{
	return new (std::nothrow) USkinBitmapFill (*this);
}

void USkinBitmapFill::refresh ()
{
	UColor found;
	UIDescription* description = UIWizard::getInstance ()->getDescription ();
	if (!description || !description->getColor (colorName.text8 (), found))
		found = UColor (colorName.text8 (), UColor (defaultColor));
	// Set directly and refilled even when the colour is unchanged, unlike in setColor.
	color = found;
	fillColor (color, 0);
}
