#include "gui/draw/ufilmstrip.h"

#include "base/fclassregistry.h"
#include "gui/draw/udrawdevice.h"

#include <cmath>
#include <new>

MetaClass UFilmStrip::metaClass ("UFilmStrip", &createFObject<UFilmStrip>, nullptr, &UBitmap::metaClass);

UFilmStrip::UFilmStrip () = default;

UFilmStrip::UFilmStrip (UBitmap* newStrip, int32 count, int32 newOrientation, int32 newInterval, int32 frame)
: strip (newStrip), frameCount (count == 0 ? 1 : count), orientation (newOrientation), interval (newInterval)
{
	if (strip)
		strip->addRef ();
	setCurrentFrame (frame);
}

UFilmStrip::UFilmStrip (const UFilmStrip& other)
: UBitmap (), strip (other.strip), frameCount (other.frameCount), orientation (other.orientation),
  currentFrame (other.currentFrame), interval (other.interval), frameOffset (other.frameOffset)
{
	opacity = other.opacity;
	if (strip)
		strip->addRef ();
}

UFilmStrip::~UFilmStrip ()
{
	if (strip)
		strip->release ();
}

CmObject* UFilmStrip::clone ()
{
	return new (std::nothrow) UFilmStrip (*this);
}

int32 UFilmStrip::stripWidth ()
{
	return strip ? strip->getWidth () : 0;
}

int32 UFilmStrip::stripHeight ()
{
	return strip ? strip->getHeight () : 0;
}

int32 UFilmStrip::getWidth ()
{
	return orientation == kHorizontal ? stripWidth () / frameCount : stripWidth ();
}

int32 UFilmStrip::getHeight ()
{
	return orientation != kVertical ? stripHeight () : stripHeight () / frameCount;
}

void UFilmStrip::makeColorTransparent (const UColor& key)
{
	if (strip)
		strip->makeColorTransparent (key);
}

bool UFilmStrip::drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	if (!strip)
		return false;
	URect moved (destRect);
	moved.rect.moveTo (Point (moved.rect.left + frameOffset.x, moved.rect.top + frameOffset.y));
	return strip->drawBitmapInto (source, sourceRect, moved, mode);
}

UBitmap* UFilmStrip::createSection (const URect& rect)
{
	if (!strip)
		return nullptr;
	URect moved (rect);
	moved.rect.moveTo (Point (moved.rect.left + frameOffset.x, moved.rect.top + frameOffset.y));
	return strip->createSection (moved);
}

void UFilmStrip::setCurrentFrame (int32 index)
{
	currentFrame = index;
	if (orientation == kHorizontal)
		frameOffset = Point (index * (stripWidth () / frameCount), 0);
	else
		frameOffset = Point (0, index * (stripHeight () / frameCount));
}

void UFilmStrip::getFrameRect (URect& result, int32 index)
{
	if (orientation == kHorizontal)
	{
		const int32 w = stripWidth () / frameCount;
		result.rect = Rect (index * w, 0, index * w + w, stripHeight ());
	}
	else
	{
		const int32 h = stripHeight () / frameCount;
		result.rect = Rect (0, index * h, stripWidth (), index * h + h);
	}
}

void UFilmStrip::getFrameRectAt (URect& result, float position)
{
	if (std::isnan (position) || position < 0.0f)
		position = 0.0f;
	if (position > 1.0f)
		position = 1.0f;
	getFrameRect (result, static_cast<int32> (static_cast<float> (frameCount - 1) * position + 0.5f));
}

void UFilmStrip::drawFrame (UDrawDevice& port, const UPoint& position, int32 index, int16 mode)
{
	if (!strip)
		return;
	URect source;
	getFrameRect (source, index);
	URect dest (position.point.x, position.point.y, position.point.x + source.rect.getWidth (),
	            position.point.y + source.rect.getHeight ());
	port.drawBitmapRect (strip, source, dest, mode);
}

void UFilmStrip::drawFrameAt (UDrawDevice& port, const UPoint& position, float framePosition, int16 mode)
{
	if (!strip)
		return;
	URect source;
	getFrameRectAt (source, framePosition);
	URect dest (position.point.x, position.point.y, position.point.x + source.rect.getWidth (),
	            position.point.y + source.rect.getHeight ());
	port.drawBitmapRect (strip, source, dest, mode);
}
