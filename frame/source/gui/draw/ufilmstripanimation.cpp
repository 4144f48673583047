#include "gui/draw/ufilmstripanimation.h"

#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ufilmstrip.h"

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

URotateAnimation::URotateAnimation (CmObject* newTarget, UBitmap* newBitmap) : UAnimation (newTarget), bitmap (newBitmap)
{
}

CmObject* URotateAnimation::clone ()
{
	auto* copy = new (std::nothrow) URotateAnimation (target, bitmap);
	if (copy)
	{
		copy->flags = flags;
		copy->interval = interval;
	}
	return copy;
}

UBlendAnimation::UBlendAnimation (CmObject* newTarget, UAnimatedBitmap* newBitmap)
: UAnimation (newTarget), bitmap (newBitmap)
{
	interval = 20;
}

CmObject* UBlendAnimation::clone ()
{
	auto* copy = new (std::nothrow) UBlendAnimation (target, bitmap);
	if (copy)
	{
		copy->flags = flags;
		copy->interval = interval;
		copy->alpha = alpha;
	}
	return copy;
}

UAnimation* createBitmapAnimation (const char8* kind, CmObject* target, CmObject* bitmap)
{
	if (!bitmap || !kind || !bitmap->isKindOf (UAnimatedBitmap::classID ()))
		return nullptr;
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
