/*
 * Provides bitmaps that own no pixels but draw through a target bitmap, on which they hold a
 * reference. The base class passes calls on and answers 0, null or false when there is no target.
 * The derived classes change what drawing means: a section shifts coordinates into a part of the
 * target, a dynamic bitmap cuts the target into nine parts and fits them to the destination, and
 * an animated one lets an animation draw first. Copies share the target instead of duplicating it.
 */
#include "gui/draw/udelegatedbitmap.h"

#include "base/fclassregistry.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/uphysicaldrawdevice.h"

#include <algorithm>
#include <new>
#include <vector>

// The creators pass no arguments, so an object made through the registry has no target at first
// and the methods have to cope with that.
MetaClass UDelegatedBitmap::metaClass ("UDelegatedBitmap", &createFObject<UDelegatedBitmap>, nullptr,
                                       &UBitmap::metaClass);
MetaClass UBitmapSection::metaClass ("UBitmapSection", &createFObject<UBitmapSection>, nullptr,
                                     &UDelegatedBitmap::metaClass);
MetaClass UDynamicBitmap::metaClass ("UDynamicBitmap", &createFObject<UDynamicBitmap>, nullptr,
                                     &UDelegatedBitmap::metaClass);
MetaClass UAnimatedBitmap::metaClass ("UAnimatedBitmap", &createFObject<UAnimatedBitmap>, nullptr,
                                      &UDelegatedBitmap::metaClass);

//------------------------------------------------------------------------------
// UDelegatedBitmap

UDelegatedBitmap::UDelegatedBitmap (UBitmap* newTarget) : target (newTarget)
{
	if (target)
		target->addRef ();
}

// The plain bitmap fields only: the pixels stay the target's.
UDelegatedBitmap::UDelegatedBitmap (const UDelegatedBitmap& other) : UBitmap (), target (other.target)
{
	// Set in the body because these fields belong to UBitmap, whose default constructor is used
	// here.
	opacity = other.opacity;
	size = other.size;
	colorKeyApplied = other.colorKeyApplied;
	if (target)
		target->addRef ();
}

UDelegatedBitmap::~UDelegatedBitmap ()
{
	if (target)
		target->release ();
}

CmObject* UDelegatedBitmap::clone ()
{
	return new (std::nothrow) UDelegatedBitmap (*this);
}

IPlatformBitmap* UDelegatedBitmap::getPlatformBitmap ()
{
	return target ? target->getPlatformBitmap () : nullptr;
}

// Without a target the sizes are 0 rather than a fault.
int32 UDelegatedBitmap::getWidth ()
{
	return target ? target->getWidth () : 0;
}

int32 UDelegatedBitmap::getHeight ()
{
	return target ? target->getHeight () : 0;
}

int32 UDelegatedBitmap::getBitsPerPixel ()
{
	return target ? target->getBitsPerPixel () : 0;
}

void UDelegatedBitmap::makeColorTransparent (const UColor& key)
{
	if (target)
		target->makeColorTransparent (key);
}

bool UDelegatedBitmap::drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	return target ? target->drawBitmapInto (source, sourceRect, destRect, mode) : false;
}

UBitmap* UDelegatedBitmap::createSection (const URect& rect)
{
	return target ? target->createSection (rect) : nullptr;
}

bool UDelegatedBitmap::draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	return target ? target->draw (device, sourceRect, destRect, mode) : false;
}

// Needs both a target and a size; without either the result is null.
UBitmap* UDelegatedBitmap::createScaledTargetCopy (const UPoint* scaledSize, int32 quality)
{
	return target && scaledSize ? target->createScaledCopy (scaledSize->point, quality) : nullptr;
}

UBitmap* UDelegatedBitmap::setTarget (UBitmap* newTarget)
{
	UBitmap* old = target;
	if (newTarget)
		newTarget->addRef ();
	if (old)
		old->release ();
	target = newTarget;
	return old;
}

//------------------------------------------------------------------------------
// UBitmapSection

UBitmapSection::UBitmapSection () = default;

UBitmapSection::UBitmapSection (UBitmap* target, const URect& section) : UDelegatedBitmap (target), section (section)
{}

UBitmapSection::UBitmapSection (const UBitmapSection& other) : UDelegatedBitmap (other), section (other.section) {}

UBitmapSection::~UBitmapSection () = default;

CmObject* UBitmapSection::clone ()
{
	return new (std::nothrow) UBitmapSection (*this);
}

// The size is the section's own, whatever the target's, and is known even without a target.
int32 UBitmapSection::getWidth ()
{
	return section.rect.getWidth ();
}

int32 UBitmapSection::getHeight ()
{
	return section.rect.getHeight ();
}

// Turns section coordinates into target coordinates. All four edges move by the section's left and
// top, so the size is kept: in a section starting at (10, 20), (0, 0, 5, 5) becomes (10, 20, 15,
// 25).
URect UBitmapSection::moved (const URect& rect) const
{
	const Rect& r = rect.rect;
	const Rect& s = section.rect;
	return URect (r.left + s.left, r.top + s.top, r.right + s.left, r.bottom + s.top);
}

bool UBitmapSection::drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	// Only the destination lies in this bitmap and is shifted; the source rectangle belongs to the
	// other bitmap.
	return target ? target->drawBitmapInto (source, sourceRect, moved (destRect), mode) : false;
}

UBitmap* UBitmapSection::createSection (const URect& rect)
{
	// Asks the target, in the target's coordinates, so the new section does not depend on this
	// one.
	return target ? target->createSection (moved (rect)) : nullptr;
}

bool UBitmapSection::draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	if (!target)
		return false;
	const URect source (moved (sourceRect));
	// At equal size no pixel outside the source rectangle is needed, so the target can draw
	// directly and the temporary bitmap is spared.
	if (source.rect.getWidth () == destRect.rect.getWidth () && source.rect.getHeight () == destRect.rect.getHeight ())
		return target->draw (device, source, destRect, mode);
	// Scaling the target's part directly would pull in pixels beyond the section.
	UBitmap* copy = target->createSection (source);
	if (!copy)
		return false;
	// The copy holds just the wanted part, so its coordinates start at 0 and no longer at the
	// section's origin.
	const bool result = copy->draw (device, URect (0, 0, copy->getWidth (), copy->getHeight ()), destRect, mode);
	copy->release ();
	return result;
}

void UBitmapSection::getOrigin (UPoint& origin)
{
	origin = UPoint (section.rect.left, section.rect.top);
}

//------------------------------------------------------------------------------
// UDynamicBitmap

UDynamicBitmap::UDynamicBitmap () = default;

UDynamicBitmap::UDynamicBitmap (UBitmap* target, int32 options, const URect& centerRect)
: UDelegatedBitmap (target), centerRect (centerRect), options (options),
  tileHorizontally ((options & kTileHorizontally) ? 1 : 0), tileVertically ((options & kTileVertically) ? 1 : 0)
{
	// Records the target's size at construction; drawing asks the target again.
	if (target)
		size = UPoint (target->getWidth (), target->getHeight ());
}

UDynamicBitmap::UDynamicBitmap (const UDynamicBitmap& other)
: UDelegatedBitmap (other), centerRect (other.centerRect), options (other.options),
  tileHorizontally (other.tileHorizontally), tileVertically (other.tileVertically)
{}

UDynamicBitmap::~UDynamicBitmap () = default;

CmObject* UDynamicBitmap::clone ()
{
	return new (std::nothrow) UDynamicBitmap (*this);
}

// Draws a corner unscaled at (x, y), limited to the requested source. The caller must have checked
// the target.
void UDynamicBitmap::drawCorner (UPhysicalDrawDevice* device, const Rect& part, const Rect& source, int32 x, int32 y,
                                 uint16 mode)
{
	Rect inside (part);
	if (!inside.bound (source))
		return;
	// Whatever is clipped at the left or top moves the destination by as much, so the rest keeps
	// its place: part (0, 0, 10, 10) with a source starting at (4, 2) and x, y of 50, 60 is drawn
	// at (54, 62, 60, 70).
	x += inside.left - part.left;
	y += inside.top - part.top;
	target->draw (device, URect (inside), URect (x, y, x + inside.getWidth (), y + inside.getHeight ()), mode);
}

// Fills dest with a part of the target, repeating or stretching it independently in each
// direction. The runs of both directions are combined, so three columns and two rows make six draw
// calls.
void UDynamicBitmap::drawPart (UPhysicalDrawDevice* device, const Rect& part, const Rect& dest, bool repeatAcross,
                               bool repeatDown, uint16 mode)
{
	// Also keeps the loop below finite: a part of length 0 would never advance the position.
	if (part.isEmpty () || dest.isEmpty ())
		return;
	// Runs along one direction: (destination start, length, source start,
	// length) per copy; one stretched run when not repeating.
	struct Run
	{
		int32 at, length, from, partLength;
	};
	auto runs = [] (int32 destStart, int32 destEnd, int32 partStart, int32 partLength, bool repeat) {
		std::vector<Run> list;
		if (!repeat)
			list.push_back ({destStart, destEnd - destStart, partStart, partLength});
		else
			for (int32 at = destStart; at < destEnd; at += partLength)
			{
				// The last copy is cut, not squeezed: a part of 10 over a length of 25 gives runs
				// of 10, 10 and 5, the last taking only 5 source pixels.
				const int32 length = std::min (partLength, destEnd - at);
				list.push_back ({at, length, partStart, length});
			}
		return list;
	};
	const auto across = runs (dest.left, dest.right, part.left, part.getWidth (), repeatAcross);
	const auto down = runs (dest.top, dest.bottom, part.top, part.getHeight (), repeatDown);
	for (const Run& row : down)
		for (const Run& column : across)
			target->draw (device,
			              URect (column.from, row.from, column.from + column.partLength, row.from + row.partLength),
			              URect (column.at, row.at, column.at + column.length, row.at + row.length), mode);
}

// Splits target and destination into three bands of three parts. Corners keep their size, edges
// grow in one direction and the centre in both. A 30 x 30 target with centre (10, 10, 20, 20),
// drawn whole into (0, 0, 100, 50), gets the inner area (10, 10, 90, 40).
bool UDynamicBitmap::draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	if (!target)
		return false;
	const int32 W = target->getWidth ();
	const int32 H = target->getHeight ();
	const Rect& c = centerRect.rect;
	const Rect& s = sourceRect.rect;
	const Rect& d = destRect.rect;
	// The centre's edges, limited by the requested source.
	const int32 cl = std::max (c.left, s.left);
	const int32 cr = std::min (c.right, s.right);
	const int32 ct = std::max (c.top, s.top);
	const int32 cb = std::min (c.bottom, s.bottom);
	const int32 left = cl;
	// Margins are measured from the target's outer edges, so a centre edge limited by the source
	// widens or narrows the margin with it.
	const int32 right = W - cr;
	int32 top = ct;
	const int32 bottom = H - cb;
	const Rect inner (d.left + left, d.top + top, d.right - right, d.bottom - bottom);
	const int32 innerHeight = inner.bottom - inner.top;
	// When the destination is too low for both bands, the top one gives way: with margins of 10
	// and a height of 12, innerHeight is 2 - 10 = -8 and the top band shrinks to 2, while the
	// bottom band keeps its 10.
	if (innerHeight < 0)
		top += innerHeight;

	// Top band.
	drawCorner (device, Rect (0, 0, left, top), s, d.left, d.top, mode);
	// Source and destination have the same height here, so passing false for the vertical
	// direction stretches nothing.
	drawPart (device, Rect (cl, 0, cr, top), Rect (inner.left, d.top, inner.right, d.top + top), tileHorizontally,
	          false, mode);
	drawCorner (device, Rect (cr, 0, W, top), s, inner.right, d.top, mode);

	// Middle band.
	if (innerHeight > 0)
	{
		// The side parts are as wide as their destination, so only the vertical direction tiles or
		// stretches.
		drawPart (device, Rect (0, ct, cl, cb), Rect (d.left, inner.top, inner.left, inner.bottom), false,
		          tileVertically, mode);
		drawPart (device, Rect (cl, ct, cr, cb), inner, tileHorizontally, tileVertically, mode);
		drawPart (device, Rect (cr, ct, W, cb), Rect (inner.right, inner.top, d.right, inner.bottom), false,
		          tileVertically, mode);
	}

	// Bottom band.
	const int32 bandTop = d.bottom - bottom;
	// Placed from the destination's lower edge, so the bottom band stays aligned there whatever
	// the height.
	drawCorner (device, Rect (0, cb, left, H), s, d.left, bandTop, mode);
	drawPart (device, Rect (cl, cb, cr, H), Rect (inner.left, bandTop, inner.right, d.bottom), tileHorizontally,
	          false, mode);
	drawCorner (device, Rect (cr, cb, W, H), s, inner.right, bandTop, mode);
	return true;
}

//------------------------------------------------------------------------------
// UAnimatedBitmap

UAnimatedBitmap::UAnimatedBitmap (UBitmap* target) : UDelegatedBitmap (target) {}

UAnimatedBitmap::UAnimatedBitmap (const UAnimatedBitmap& other) : UDelegatedBitmap (other)
{
	// Goes through the setter so that the copy takes its own reference, which its destructor gives
	// back; both bitmaps share one animation.
	setDrawOverride (other.drawOverride);
}

UAnimatedBitmap::~UAnimatedBitmap ()
{
	if (drawOverride)
		drawOverride->release ();
}

CmObject* UAnimatedBitmap::clone ()
{
	return new (std::nothrow) UAnimatedBitmap (*this);
}

void UAnimatedBitmap::setDrawOverride (UAnimation* animation)
{
	// Taking the new reference first keeps the animation alive when the one already set is passed
	// again.
	if (animation)
		animation->addRef ();
	if (drawOverride)
		drawOverride->release ();
	drawOverride = animation;
}

bool UAnimatedBitmap::draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode)
{
	// The animation replaces the target's drawing only if it reports success; when it returns
	// false, or there is no device, the target is drawn as usual. The mode is not passed to the
	// animation.
	if (drawOverride && device && drawOverride->draw (*device, sourceRect, destRect))
		return true;
	return UDelegatedBitmap::draw (device, sourceRect, destRect, mode);
}
