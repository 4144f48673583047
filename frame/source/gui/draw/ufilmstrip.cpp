/*
 * Treats one strip bitmap as a row or column of equal frames and turns frame numbers or 0..1
 * positions into rectangles within it. Bitmap calls such as createSection and drawBitmapInto act
 * on the current frame through an offset that setCurrentFrame stores, while the frame drawing
 * methods compute their own source rectangle and leave the current frame alone. The pixels stay in
 * the shared, reference-counted strip, so a change to them shows in copies that use the same
 * strip.
 */
#include "gui/draw/ufilmstrip.h"

#include "base/fclassregistry.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uoffscreen.h"

#include <cmath>
#include <new>

MetaClass UFilmStrip::metaClass ("UFilmStrip", &createFObject<UFilmStrip>, nullptr, &UBitmap::metaClass);

UFilmStrip::UFilmStrip () = default;

UFilmStrip::UFilmStrip (UBitmap* newStrip, int32 count, int32 newOrientation, int32 newInterval, int32 frame)
: strip (newStrip), frameCount (count == 0 ? 1 : count), orientation (newOrientation), interval (newInterval)
{
	if (strip)
		strip->addRef ();
	// Needs strip, frameCount and orientation set, since the offset is derived from all three; a
	// count of 0 was replaced because it is a divisor.
	setCurrentFrame (frame);
}

UFilmStrip::UFilmStrip (const UFilmStrip& other)
: UBitmap (), strip (other.strip), frameCount (other.frameCount), orientation (other.orientation),
  currentFrame (other.currentFrame), interval (other.interval), frameOffset (other.frameOffset)
{
	// The base part starts empty, so its opacity has to be carried over by hand.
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
	// Whole-number division: a strip 100 wide with 3 frames gives 33, and the last column belongs
	// to no frame.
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
	// With frame 2 of a vertical strip of 20-pixel frames the offset is (0, 40), so a top of 5
	// becomes 45 in the strip.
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

UBitmap* UFilmStrip::createScaledCopy (const Point& frameSize, int32 quality)
{
	if (!strip || frameSize.x <= 0 || frameSize.y <= 0)
		return nullptr;
	const bool horizontal = orientation == kHorizontal;
	// Computed in 64 bits so that an oversized strip is refused instead of wrapping: 40000 wide
	// times 60000 frames is 2400000000, above INT32_MAX.
	const int64 length = int64 (horizontal ? frameSize.x : frameSize.y) * frameCount;
	if (frameCount <= 0 || length > INT32_MAX)
		return nullptr;
	UBitmap* pixels = new (std::nothrow)
	    UBitmap (horizontal ? UPoint (int32 (length), frameSize.y) : UPoint (frameSize.x, int32 (length)), 0);
	if (!pixels)
		return nullptr;
	UOffscreen* device = pixels->isValid () ? new (std::nothrow) UOffscreen (pixels) : nullptr;
	bool complete = device && device->getEngineDevice ();
	for (int32 i = frameCount - 1; complete && i >= 0; i--)
	{
		URect frame;
		getFrameRect (frame, i);
		UBitmap* section = strip->createSection (frame);
		UBitmap* scaled = section ? section->createScaledCopy (frameSize, quality) : nullptr;
		if (scaled)
		{
			const Point at = horizontal ? Point (i * frameSize.x, 0) : Point (0, i * frameSize.y);
			scaled->draw (device, URect (0, 0, frameSize.x, frameSize.y),
			              URect (at.x, at.y, at.x + frameSize.x, at.y + frameSize.y), kPlain);
			scaled->release ();
		}
		else
			complete = false;  // a strip with a blank frame would show the wrong picture
		if (section)
			section->release ();
	}
	if (device)
		device->release ();  // the frames land in the bitmap here
	UFilmStrip* result =
	    complete ? new (std::nothrow) UFilmStrip (pixels, frameCount, orientation, interval, currentFrame) : nullptr;
	// On success the new strip holds its own reference and the bitmap lives on; on failure this
	// frees it.
	pixels->release ();
	return result;
}

void UFilmStrip::setCurrentFrame (int32 index)
{
	// The index is stored unchecked, and one outside the frame count gives an offset outside the
	// strip. Without a strip the offset is zero.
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
	// Not a number fails both range tests, so it needs its own check before the conversion to an
	// integer.
	if (std::isnan (position) || position < 0.0f)
		position = 0.0f;
	if (position > 1.0f)
		position = 1.0f;
	// Rounds to the nearest frame: with 5 frames, 0.6 gives 2.9 and so frame 2, and 1.0 gives 4.5
	// and so frame 4, the last.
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

void UFilmStrip::getLeadingFramesRect (URect& result, float fraction)
{
	if (std::isnan (fraction) || fraction < 0.0f)
		fraction = 0.0f;
	if (fraction > 1.0f)
		fraction = 1.0f;
	// Counts only finished frames, without rounding up: 5 frames at 0.7 give 3.5 and so 3; a
	// fraction too small for one frame gives an empty rectangle.
	const int32 leading = static_cast<int32> (static_cast<float> (frameCount) * fraction);
	if (orientation == kHorizontal)
		result.rect = Rect (0, 0, (stripWidth () / frameCount) * leading, stripHeight ());
	else
		result.rect = Rect (0, 0, stripWidth (), (stripHeight () / frameCount) * leading);
}

void UFilmStrip::drawFrameScaled (UDrawDevice& port, const UPoint& position, const UPoint& size, float framePosition,
                                  int16 mode)
{
	if (!strip)
		return;
	URect source;
	getFrameRectAt (source, framePosition);
	URect dest (position.point.x, position.point.y, position.point.x + size.point.x, position.point.y + size.point.y);
	port.drawBitmapRect (strip, source, dest, mode);
}

void UFilmStrip::drawLeadingFrames (UDrawDevice& port, const UPoint* offset, float fraction)
{
	if (!strip)
		return;
	URect source;
	getLeadingFramesRect (source, fraction);
	// Without an offset the frames are drawn at the same coordinates they have in the strip.
	URect dest (source);
	if (offset)
		dest.rect.moveTo (Point (dest.rect.left + offset->point.x, dest.rect.top + offset->point.y));
	port.drawBitmapRect (strip, source, dest, kPlain);
}
