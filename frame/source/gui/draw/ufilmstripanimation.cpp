/*
 * Drives three kinds of bitmap animation through the same cycle: prepare sets the starting state,
 * step advances it, asks the target to repaint and returns false at the end, and draw paints the
 * present state. The film strip picks a frame, the rotation turns a cached section, and the blend
 * moves an alpha value through fade and hold phases. Rotation and blend keep plain pointers to
 * their animated bitmap, which must outlive them; the film strip is reference-counted.
 */
#include "gui/draw/ufilmstripanimation.h"

#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufilmstrip.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <new>

UFilmStripAnimation::UFilmStripAnimation ()
{
	interval = 1000;
}

UFilmStripAnimation::UFilmStripAnimation (CmObject* newTarget, UFilmStrip* strip) : UAnimation (newTarget), filmStrip (strip)
{
	if (filmStrip)
	{
		filmStrip->addRef ();
		interval = uint32 (filmStrip->getInterval ());
		currentFrame = filmStrip->getCurrentFrame ();
	}
}

UFilmStripAnimation::UFilmStripAnimation (const UFilmStripAnimation& other)
: UAnimation (other.target), filmStrip (other.filmStrip), currentFrame (other.currentFrame), direction (other.direction)
{
	flags = other.flags;
	interval = other.interval;
	if (filmStrip)
		filmStrip->addRef ();
}

UFilmStripAnimation::~UFilmStripAnimation ()
{
	if (filmStrip)
		filmStrip->release ();
}

CmObject* UFilmStripAnimation::clone ()
{
	return new (std::nothrow) UFilmStripAnimation (*this);
}

bool UFilmStripAnimation::prepare ()
{
	int32 count = filmStrip ? filmStrip->getFrameCount () : 0;
	direction = getMode () == kBackward ? kBackward : kForwardDirection;
	// Only a purely backward mode begins at the last frame; both ways begins forward at 0.
	currentFrame = direction == kBackward ? count - 1 : 0;
	return true;
}

bool UFilmStripAnimation::step ()
{
	// Without the interrupt flag a stop request waits until the run reaches its end.
	if ((flags & kInterrupt) && isStopped ())
		return false;
	int32 count = filmStrip ? filmStrip->getFrameCount () : 0;
	bool bothWays = getMode () == (kForward | kBackward);
	bool restart = false;
	if (direction == kForwardDirection && currentFrame >= count)
	{
		if (bothWays)
		{
			direction = kBackward;
			// The last frame has just been shown, so the way back begins one before it: 4 frames
			// play 0, 1, 2, 3, 2, 1, 0.
			currentFrame = count - 2;
		}
		else
			restart = true;
	}
	else if (direction == kBackward && currentFrame < 0)
	{
		if (bothWays)
			direction = kForwardDirection;
		restart = true;
	}
	if (restart)
	{
		currentFrame = direction == kBackward ? count - 1 : 0;
		if (getRepeat () == 0 || isStopped ())
			return false;
	}
	invalidateTarget (true);
	// Moves on after the repaint request, so the counter can rest at count or -1 until the next
	// step sorts it out; draw refuses those values.
	currentFrame += direction == kBackward ? -1 : 1;
	return true;
}

bool UFilmStripAnimation::draw (UDrawDevice& port, const URect& /*source*/, const URect& dest)
{
	int32 count = filmStrip ? filmStrip->getFrameCount () : 0;
	// A missing strip counts 0 frames and fails here too, so the call below has a strip.
	if (currentFrame < 0 || currentFrame >= count)
		return false;
	if (isStopped () || (flags & kDoneDrawNothing))
		return true;
	UPoint position;
	dest.getTopLeft (position);
	filmStrip->drawFrame (port, position, currentFrame, int16 ((flags & kDoneDrawDisable) ? kDoneDrawDisable : 0));
	return true;
}

// ---- URotateAnimation -----------------------------------------------------------------------------------------

URotateAnimation::URotateAnimation (CmObject* newTarget, UAnimatedBitmap* newBitmap)
: UAnimation (newTarget, 10)
, bitmap (newBitmap)
{
}

URotateAnimation::URotateAnimation (const URotateAnimation& other)
: UAnimation (other)
, bitmap (other.bitmap)
, section (other.section)
, rotated (other.rotated)
, angle (other.angle)
{
	if (section)
		section->addRef ();
	if (rotated)
		rotated->addRef ();
}

URotateAnimation::~URotateAnimation ()
{
	if (rotated)
		rotated->release ();
	if (section)
		section->release ();
}

CmObject* URotateAnimation::clone ()
{
	return new (std::nothrow) URotateAnimation (*this);
}

bool URotateAnimation::prepare ()
{
	angle = 0.0f;
	return true;
}

bool URotateAnimation::step ()
{
	// Tested before the increment, so 360 degrees is still shown: steps 1 to 360 return true and
	// step 361 ends the turn.
	bool last = angle >= 360.0f;
	angle += 1.0f;
	if (last)
		return false;
	invalidateTarget (true);
	return true;
}

bool URotateAnimation::draw (UDrawDevice& port, const URect& source, const URect& dest)
{
	// Cut once and kept: later source rectangles are not looked at, and each turn starts from the
	// unrotated section, so rounding losses do not add up.
	if (!section && bitmap && bitmap->getTarget ())
		section = bitmap->getTarget ()->createSection (source);
	if (!section)
		return false;
	UBitmap* copy = section->createRotatedCopy (angle, false);
	if (rotated)
		rotated->release ();
	rotated = copy;
	if (!rotated)
		return false;
	port.drawBitmapRect (rotated, URect (0, 0, rotated->getWidth (), rotated->getHeight ()), dest, 0);
	return true;
}

// ---- UBlendAnimation ------------------------------------------------------------------------------------------

UBlendAnimation::UBlendAnimation (CmObject* newTarget, UAnimatedBitmap* newBitmap)
: UAnimation (newTarget, 20)
, bitmap (newBitmap)
{
}

CmObject* UBlendAnimation::clone ()
{
	auto* copy = new (std::nothrow) UBlendAnimation (target, bitmap);
	if (copy)
	{
		copy->flags = flags;
		copy->interval = interval;
		copy->alpha = alpha;
		copy->targetAlpha = targetAlpha;
		copy->holdTime = holdTime;
		copy->holdEnd = holdEnd;
		copy->phase = phase;
	}
	return copy;
}

bool UBlendAnimation::prepare ()
{
	UBitmap* image = bitmap ? bitmap->getTarget () : nullptr;
	// Ties go to the even neighbour, as the system rounds.
	alpha = image ? int32 (std::nearbyint (image->getOpacity () * 255.0)) & 0xFF : 255;
	// Remembered as the level at which a stopped blend may come to rest.
	targetAlpha = alpha;
	phase = alpha < 255 ? kFadingIn : kFadingOut;
	return true;
}

bool UBlendAnimation::show (bool last)
{
	if (target && target->isKindOf ("UView"))
		invalidateTarget (false);
	return !last;
}

namespace {

// now at or past end, for tick counts that wrap: the unsigned difference lies
// in the lower half of the range once end is reached.
bool tickReached (uint32 now, uint32 end)
{
	// For end 0xFFFFFFF0 and now 5 the difference is 21, so it is reached; the other way round it
	// is 0xFFFFFFEB, so it is not.
	return now - end < 0x80000000u;
}

} // namespace

bool UBlendAnimation::step ()
{
	if ((flags & kInterrupt) && isStopped ())
		return false;
	const uint32 now = static_cast<uint32> (GetTickCount ());
	auto endTest = [this] () { return getRepeat () == 0 || isStopped () ? false : show (false); };
	switch (phase)
	{
		case kFadingOut:
			// From 255 it takes 32 steps to get to the bottom: 31 leave 7, and the next goes below
			// 0 and is set to 0.
			alpha -= 8;
			if (alpha > 0)
				return show (false);
			alpha = 0;
			if (holdTime > 0)
			{
				phase = kHoldingOut;
				holdEnd = now + uint32 (holdTime);
			}
			else
				phase = kFadingIn;
			if (getMode () == (kForward | kBackward))
				return show (false);
			return endTest ();
		case kHoldingOut:
		case kHoldingIn:
			if (tickReached (now, holdEnd))
				phase = phase == kHoldingOut ? kFadingIn : kFadingOut;
			return endTest ();
		default:
		{
			bool last = false;
			alpha += 8;
			if (alpha >= 255)
			{
				alpha = 255;
				if (holdTime > 0)
				{
					phase = kHoldingIn;
					holdEnd = now + uint32 (holdTime);
				}
				else
					phase = kFadingOut;
			}
			// A stopped blend can end here once the fade-in is within one step of its starting
			// level: at 196 with a target of 200 it is set to exactly 200.
			if (isStopped () && alpha - 8 <= targetAlpha && targetAlpha <= alpha + 8)
			{
				alpha = targetAlpha;
				last = true;
			}
			return show (last);
		}
	}
}

bool UBlendAnimation::draw (UDrawDevice& port, const URect& source, const URect& dest)
{
	UBitmap* image = bitmap ? bitmap->getTarget () : nullptr;
	if (image)
		port.drawBitmapAlpha (image, source, dest, alpha);
	return true;
}

UAnimation* createBitmapAnimation (const char8* kind, CmObject* target, CmObject* bitmap)
{
	if (!bitmap || !kind || !bitmap->isKindOf (UAnimatedBitmap::classID ()))
		return nullptr;
	// The cast is unchecked; the class test above makes it valid.
	auto* animated = static_cast<UAnimatedBitmap*> (bitmap);
	if (std::strcmp (kind, "blend") == 0)
	{
		auto* blend = new UBlendAnimation (target, animated);
		blend->setMode (0x30);
		return blend;
	}
	if (std::strcmp (kind, "rotate") == 0)
		return new URotateAnimation (target, animated);
	return nullptr;
}
