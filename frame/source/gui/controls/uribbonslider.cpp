/*
 * Draws slider tracks from pictures: the value picks a position in a film strip, whose frame there
 * serves as the track, and a bitmap goes to the top left corner of the handle rectangle it is
 * given. Strip and handle bitmap are reference counted, so a slider and its clones share them. The
 * volume slider adds only a fixed style to its base.
 */
#include "gui/controls/uribbonslider.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufilmstrip.h"

#include <cmath>
#include <new>

MetaClass URibbonSlider::metaClass ("URibbonSlider", &createFObject<URibbonSlider>, nullptr, &USlider::metaClass);
MetaClass UVolumeSlider::metaClass ("UVolumeSlider", &createFObject<UVolumeSlider>, nullptr, &USlider::metaClass);

URibbonSlider::URibbonSlider (const URect& frameRect, int32 newStyle, UValue* newValue, UFilmStrip* strip,
                              int32 multiplier, UBitmap* handle)
: USlider (frameRect, newStyle, newValue), filmStrip (strip), handleBitmap (handle), rotaryMultiplier (multiplier)
{
	// Both bitmaps are optional; the references taken here are the ones the destructor gives back.
	if (filmStrip)
		filmStrip->addRef ();
	if (handleBitmap)
		handleBitmap->addRef ();
}

URibbonSlider::URibbonSlider () {}

URibbonSlider::URibbonSlider (const URibbonSlider& other)
: USlider (other), filmStrip (other.filmStrip), handleBitmap (other.handleBitmap),
  rotaryMultiplier (other.rotaryMultiplier)
{
	if (filmStrip)
		filmStrip->addRef ();
	if (handleBitmap)
		handleBitmap->addRef ();
}

URibbonSlider::~URibbonSlider ()
{
	if (filmStrip)
		filmStrip->release ();
	if (handleBitmap)
		handleBitmap->release ();
}

CmObject* URibbonSlider::clone ()
{
	return new (std::nothrow) URibbonSlider (*this);
}

float URibbonSlider::getFramePosition ()
{
	float p = value->getNormalized ();
	// With a multiplier of 3, a value of 0.5 gives 1.5 and so position 0.5. At value 1 the product
	// is whole, so the position falls back to 0. A multiplier of 0 or less uses the value as it
	// is.
	if (rotaryMultiplier > 0)
	{
		float m = p * static_cast<float> (rotaryMultiplier);
		p = m - std::floor (m);
	}
	return p;
}

void URibbonSlider::drawBackground (UDrawPort& port, const URect&, int32)
{
	if (filmStrip)
		filmStrip->drawFrameAt (port, UPoint (0, 0), getFramePosition (), 0);
}

void URibbonSlider::drawHandle (UDrawPort& port, const URect& handleRect, int32)
{
	if (handleBitmap)
		port.drawBitmap (handleBitmap, UPoint (handleRect.rect.left, handleRect.rect.top), 0);
}

//------------------------------------------------------------------------------
UVolumeSlider::UVolumeSlider (const URect& frameRect, UValue* newValue) : USlider (frameRect, kVolumeStyle, newValue) {}

UVolumeSlider::UVolumeSlider () : USlider (URect (), kVolumeStyle, nullptr) {}

UVolumeSlider::UVolumeSlider (const UVolumeSlider& other) : USlider (other) {}

CmObject* UVolumeSlider::clone ()
{
	return new (std::nothrow) UVolumeSlider (*this);
}
