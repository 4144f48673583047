/*
 * Keeps a bitmap ready at a wanted size for repeated drawing. The setters only record a change and
 * drop the old copy; scaling waits until getBitmap, which returns the source if it fits and
 * otherwise fetches a copy through the static getScaledBitmap. The holder owns one reference to
 * the source and one to the scaled copy.
 */
#include "gui/draw/uscaledbitmapholder.h"

#include "gui/draw/derivedbitmapcache.h"
#include "gui/draw/ubitmap.h"

#include <cstdio>

UScaledBitmapHolder::UScaledBitmapHolder (UBitmap* bitmap, int32 quality) : source (bitmap), quality (quality)
{
	if (source)
	{
		source->addRef ();
		wantedWidth = source->getWidth ();
		wantedHeight = source->getHeight ();
	}
}

UScaledBitmapHolder::~UScaledBitmapHolder ()
{
	dropScaled ();
	if (source)
		source->release ();
}

void UScaledBitmapHolder::setSource (UBitmap* bitmap)
{
	if (bitmap == source)
		return;
	// The wanted size is not adjusted: a new source is scaled to the size wanted before.
	dropScaled ();
	if (bitmap)
		bitmap->addRef ();
	if (source)
		source->release ();
	source = bitmap;
}

void UScaledBitmapHolder::setQuality (int32 value)
{
	if (value == quality)
		return;
	dropScaled ();
	quality = value;
}

void UScaledBitmapHolder::setWantedSize (int32 width, int32 height)
{
	if (width == wantedWidth && height == wantedHeight)
		return;
	dropScaled ();
	wantedWidth = width;
	wantedHeight = height;
}

UBitmap* UScaledBitmapHolder::getBitmap ()
{
	if (!source)
		return nullptr;
	if (source->getWidth () == wantedWidth && source->getHeight () == wantedHeight)
		return source;
	if (scaled && scaled->getWidth () == wantedWidth && scaled->getHeight () == wantedHeight)
		return scaled;
	dropScaled ();
	scaled = getScaledBitmap (source, wantedWidth, wantedHeight, quality);
	return scaled;
}

// The cache entry goes with the copy when only the holder and the cache held it.
void UScaledBitmapHolder::dropScaled ()
{
	if (!scaled)
		return;
	FUnknown* held = scaled;
	// Cleared before the release, so the holder does not keep a pointer to a copy that may be
	// gone.
	scaled = nullptr;
	releaseDerivedBitmap (held);
}

UBitmap* UScaledBitmapHolder::getScaledBitmap (UBitmap* source, int32 width, int32 height, int32 quality)
{
	if (!source)
		return nullptr;
	char8 key[64];
	std::snprintf (key, sizeof (key), "scale-%d-%d-%d", int (width), int (height), int (quality));
	if (FUnknown* hit = lookupDerivedBitmap (source, key))
	{
		if (auto* bitmap = dynamic_cast<UBitmap*> (hit))
		{
			bitmap->addRef ();
			return bitmap;
		}
		return nullptr;
	}
	UBitmap* copy = source->createScaledCopy (Point (width, height), quality);
	if (!copy)
		return nullptr;
	// A copy that cannot be stored is given up, so a bitmap returned here is also in the cache.
	if (!storeDerivedBitmap (source, key, copy))
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

void UScaledBitmapHolder::snapSize (int32 flags, const Point& natural, Point& size)
{
	int32 cell = 32;
	if (flags & kSnapCell16)
		cell = 16;
	else if ((flags & kSnapCell64) && !(flags & kSnapCell64Off))
		cell = 64;
	// With cell 32, 40 becomes 40 - 8 + 32 = 64, and 32 becomes 64 as well.
	auto raise = [cell] (int32 v) { return v - v % cell + cell; };
	const bool width = (flags & kSnapWidth) != 0;
	const bool height = (flags & kSnapHeight) != 0;
	if (width && height)
	{
		size.x = raise (size.x);
		size.y = raise (size.y);
	}
	else if (height)
	{
		size.x = natural.x;
		size.y = raise (size.y);
	}
	else if (width)
	{
		size.x = raise (size.x);
		size.y = natural.y;
	}
}
