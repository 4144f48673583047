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

	bool prepare () override;
	bool step () override;
	bool draw (UDrawDevice& port, const URect& source, const URect& dest) override;

	UFilmStrip* getFilmStrip () const { return filmStrip; }
	int32 getCurrentFrame () const { return currentFrame; }
	bool isBackward () const { return direction == kBackward; }

private:
	static constexpr uint8 kForwardDirection = 0x10;
	static constexpr uint8 kBackward = 0x20;

	UFilmStrip* filmStrip = nullptr;
	int32 currentFrame = 0;
	uint8 direction = kForwardDirection;
};

class URotateAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (URotateAnimation, UAnimation)

	// Interval 10 ms; the animated bitmap is not retained.
	URotateAnimation (CmObject* target = nullptr, UAnimatedBitmap* bitmap = nullptr);
	URotateAnimation (const URotateAnimation& other);
	~URotateAnimation () override;
	URotateAnimation& operator= (const URotateAnimation&) = delete;

	CmObject* clone () override;
	bool prepare () override;
	// One degree a step, once round.
	bool step () override;
	bool draw (UDrawDevice& port, const URect& source, const URect& dest) override;

	UAnimatedBitmap* getBitmap () const { return bitmap; }
	float getAngle () const { return angle; }

private:
	UAnimatedBitmap* bitmap = nullptr;
	UBitmap* section = nullptr;  // cut out on the first draw
	UBitmap* rotated = nullptr;
	float angle = 0.0f;
};

class UBlendAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (UBlendAnimation, UAnimation)

	// Interval 20 ms, alpha 255; the bitmap is not retained.
	UBlendAnimation (CmObject* target = nullptr, UAnimatedBitmap* bitmap = nullptr);

	enum Phase : int32
	{
		kFadingOut = 0,
		kHoldingOut = 1,
		kFadingIn = 2,
		kHoldingIn = 3
	};

	CmObject* clone () override;
	bool prepare () override;
	bool step () override;
	bool draw (UDrawDevice& port, const URect& source, const URect& dest) override;

	UAnimatedBitmap* getBitmap () const { return bitmap; }
	int32 getAlpha () const { return alpha; }
	int32 getPhase () const { return phase; }
	void setHoldTime (int32 milliseconds) { holdTime = milliseconds; }

private:
	// Invalidates the target; false after the last step.
	bool show (bool last);

	UAnimatedBitmap* bitmap = nullptr;
	int32 alpha = 255;
	int32 targetAlpha = 255;
	int32 holdTime = 0;
	uint32 holdEnd = 0;  // a tick count
	int32 phase = kFadingOut;
};

// New, or null when the bitmap is null or not a UAnimatedBitmap, and for a
// kind other than "blend" and "rotate" (exact). A blend plays forward and
// backward, without the interrupt bit.
UAnimation* createBitmapAnimation (const char8* kind, CmObject* target, CmObject* bitmap);
