#pragma once
// The animations of bitmaps: UFilmStripAnimation steps through the frames of a
// film strip, URotateAnimation turns a bitmap once round, UBlendAnimation fades
// an animated bitmap out and in; createBitmapAnimation makes the last two by
// name.

#include "gui/draw/uanimation.h"

class UAnimatedBitmap;
class UBitmap;
class UFilmStrip;

class UFilmStripAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (UFilmStripAnimation, UAnimation)

	// Interval 1000 ms, no strip.
	UFilmStripAnimation ();
	// Retains the strip; interval and current frame are the strip's; forward.
	UFilmStripAnimation (CmObject* target, UFilmStrip* filmStrip);
	UFilmStripAnimation (const UFilmStripAnimation& other);
	~UFilmStripAnimation () override;

	UFilmStripAnimation& operator= (const UFilmStripAnimation&) = delete;

	CmObject* clone () override;

	UFilmStrip* getFilmStrip () const { return filmStrip; }
	int32 getCurrentFrame () const { return currentFrame; }

private:
	UFilmStrip* filmStrip = nullptr;
	int32 currentFrame = 0;
	uint8 direction = 0x10;
};

class URotateAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (URotateAnimation, UAnimation)

	// The bitmap is not retained.
	URotateAnimation (CmObject* target = nullptr, UBitmap* bitmap = nullptr);

	CmObject* clone () override;

	UBitmap* getBitmap () const { return bitmap; }

private:
	UBitmap* bitmap = nullptr;
};

class UBlendAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (UBlendAnimation, UAnimation)

	// Interval 20 ms, alpha 255; the bitmap is not retained.
	UBlendAnimation (CmObject* target = nullptr, UAnimatedBitmap* bitmap = nullptr);

	CmObject* clone () override;

	UAnimatedBitmap* getBitmap () const { return bitmap; }
	int32 getAlpha () const { return alpha; }

private:
	UAnimatedBitmap* bitmap = nullptr;
	int32 alpha = 255;
};

// New, or null when the bitmap is null or not a UAnimatedBitmap, and for a
// kind other than "blend" and "rotate" (exact). A blend plays forward and
// backward, without the interrupt bit.
UAnimation* createBitmapAnimation (const char8* kind, CmObject* target, CmObject* bitmap);
