/*
 * Paints the part of one bitmap that falls on a view inside a larger reference area. getOrigin
 * moves the view's corner into that area's coordinates and getReferenceSize measures the area; the
 * tiled view needs only the first, the scaled view needs both, and the image view uses neither.
 * Each passRectToSubviews works out a source and a destination rectangle, opens a port on the view
 * and passes them to drawTexture, where the view's opacity is applied. Having nothing to paint is
 * not a failure: the result is still true.
 */
#include "gui/controls/utextureview.h"

#include "base/fclassregistry.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <new>

MetaClass UTextureViewBase::metaClass ("UTextureViewBase", nullptr, nullptr, &UView::metaClass);
MetaClass UTextureTiledView::metaClass ("UTextureTiledView", nullptr, nullptr, &UTextureViewBase::metaClass);
MetaClass UTextureScaleView::metaClass ("UTextureScaleView", nullptr, nullptr, &UTextureViewBase::metaClass);
MetaClass UTextureImageView::metaClass ("UTextureImageView", nullptr, nullptr, &UTextureViewBase::metaClass);

namespace textureview {

// The monitor's rectangle under a screen point; false when there is none.
bool monitorAt (const UPoint& screenPoint, URect& rect)
{
	if (!gDesktop)
		return false;
	int32 index = gDesktop->getMonitorIndex (screenPoint);
	return index >= 0 && gDesktop->getMonitorRect (index, rect, false);
}

// A remainder from 0 to m - 1, also for negative n.
int32 positiveRemainder (int32 n, int32 m)
{
	// The C++ remainder takes the sign of n: -3 % 10 is -3, and adding 10 gives 7. m must be above
	// zero.
	int32 r = n % m;
	return r < 0 ? r + m : r;
}

} // namespace textureview

//------------------------------------------------------------------------------
// UTextureViewBase
//------------------------------------------------------------------------------
UTextureViewBase::UTextureViewBase (const URect& frameRect, UBitmap* bitmap, int32 newAlign, uint16 newOpacity)
: UView (frameRect, nullptr), texture (bitmap), align (newAlign), opacity (newOpacity)
{}

UTextureViewBase::UTextureViewBase (const UTextureViewBase& other)
: UView (other), texture (other.texture), align (other.align), opacity (other.opacity)
{}

UTextureViewBase::~UTextureViewBase () = default;

bool UTextureViewBase::getOrigin (UPoint& p)
{
	if (!knownAlign ())
		return false;
	// p is converted in place, step by step. Cases 0 and 9 to 11 are named, so the default branch
	// sees only 1 to 8.
	switch (align)
	{
	case kClient: break;
	case kWindow: localToWindow (p); break;
	case kGlobal: localToScreen (p); break;
	case kMonitor:
	{
		// The monitor is looked up by screen point, so this conversion comes first. At x 2000 on a
		// monitor whose left edge is 1920, p.x becomes 80; with no monitor there, p stays in
		// screen coordinates.
		localToScreen (p);
		URect monitor;
		if (textureview::monitorAt (p, monitor))
		{
			p.point.x -= monitor.rect.left;
			p.point.y -= monitor.rect.top;
		}
		break;
	}
	default:
	{
		// One level up for "parent", up to eight for the ancestors; a chain
		// that ends earlier stops at its top view.
		const UView* v = this;
		// The parent is tested before the conversion, so the top view's own offset is not added.
		// With align 3 and only two ancestors, p ends in the second one's coordinates.
		for (int32 level = 0; level < align && v->getParent (); level++)
		{
			v->localToParent (p);
			v = v->getParent ();
		}
		break;
	}
	}
	return true;
}

bool UTextureViewBase::getReferenceSize (UPoint& result)
{
	if (!knownAlign ())
		return false;
	switch (align)
	{
	case kClient: result = UPoint (getWidth (), getHeight ()); break;
	case kWindow:
		// Without a window the result keeps the caller's value and the method still returns true,
		// so true alone does not prove that a size was found.
		if (UWindow* window = getWindow ())
			result = UPoint (window->getWidth (), window->getHeight ());
		break;
	case kMonitor:
	{
		UPoint origin (0, 0);
		localToScreen (origin);
		URect monitor;
		if (textureview::monitorAt (origin, monitor))
			result = UPoint (monitor.rect.getWidth (), monitor.rect.getHeight ());
		break;
	}
	case kGlobal:
		if (gDesktop)
			result = UPoint (gDesktop->getRect ().rect.getWidth (), gDesktop->getRect ().rect.getHeight ());
		break;
	default:
	{
		// The last ancestor found when the chain ends early.
		const UView* found = nullptr;
		const UView* v = getParent ();
		// Must stop at the same view as the loop in getOrigin, or origin and size would describe
		// different areas. With no parent at all the result is left alone.
		for (int32 level = 1; level <= align && v; level++, v = v->getParent ())
			found = v;
		if (found)
			result = UPoint (found->getWidth (), found->getHeight ());
		break;
	}
	}
	return true;
}

void UTextureViewBase::drawTexture (UDrawPort& port, const URect& source, const URect& destination)
{
	// The view's opacity replaces the bitmap's own for this one call instead of being multiplied
	// with it. Other users of the bitmap would see the changed value if it were not put back.
	const double own = texture->getOpacity ();
	// Only the low byte counts: 255 gives 1.0 and 51 gives 0.2.
	texture->setOpacity ((opacity & 0xFF) / 255.0);
	port.drawBitmapRect (texture, source, destination, 0);
	texture->setOpacity (own);
}

//------------------------------------------------------------------------------
// UTextureTiledView
//------------------------------------------------------------------------------
UTextureTiledView::UTextureTiledView (const URect& frameRect, UBitmap* bitmap, int32 newAlign, uint16 newOpacity)
: UTextureViewBase (frameRect, bitmap, newAlign, newOpacity)
{}

UTextureTiledView::UTextureTiledView (const UTextureTiledView& other) : UTextureViewBase (other) {}

UTextureTiledView::~UTextureTiledView () = default;

CmObject* UTextureTiledView::clone ()
{
	return new (std::nothrow) UTextureTiledView (*this);
}

URect UTextureTiledView::firstTile (const UPoint& origin, int32 width, int32 height)
{
	// With origin (130, -20) and a tile of 100 by 50, ox and oy are both 30, so the tile spans
	// (-30, -30) to (70, 20) and covers the view's point (0, 0).
	int32 ox = textureview::positiveRemainder (origin.point.x, width);
	int32 oy = textureview::positiveRemainder (origin.point.y, height);
	return URect (-ox, -oy, width - ox, height - oy);
}

bool UTextureTiledView::passRectToSubviews (const URect&)
{
	UPoint origin (0, 0);
	if (!texture || !getOrigin (origin))
		return true;
	// A zero size would divide by zero in firstTile, and the loops below would not advance.
	const int32 W = texture->getWidth (), H = texture->getHeight ();
	if (W <= 0 || H <= 0)
		return true;
	UDrawPort port (this);
	// The update rectangle is ignored; the tiles cover the view's whole size.
	const Rect& area = size.rect;
	const Rect first = firstTile (origin, W, H).rect;
	// Both loops step by one full tile until they pass the far edge: from -30 with W 100 and a
	// right edge of 200, columns start at -30, 70 and 170.
	for (int32 top = first.top; top < area.bottom; top += H)
		for (int32 left = first.left; left < area.right; left += W)
		{
			Rect part;
			Rect tile (left, top, left + W, top + H);
			if (!tile.intersect (area, part) || part.isEmpty ())
				continue;
			// Subtracting the tile's corner turns view coordinates into texture coordinates. For a
			// tile at left -30 clipped to 0, the source starts at 30. Source and destination have
			// equal sizes, so nothing is stretched.
			URect source (part.left - left, part.top - top, part.right - left, part.bottom - top);
			drawTexture (port, source, URect (part));
		}
	return true;
}

//------------------------------------------------------------------------------
// UTextureScaleView
//------------------------------------------------------------------------------
UTextureScaleView::UTextureScaleView (const URect& frameRect, UBitmap* bitmap, int32 newAlign, uint16 newOpacity)
: UTextureViewBase (frameRect, bitmap, newAlign, newOpacity)
{}

UTextureScaleView::UTextureScaleView (const UTextureScaleView& other) : UTextureViewBase (other) {}

UTextureScaleView::~UTextureScaleView () = default;

CmObject* UTextureScaleView::clone ()
{
	return new (std::nothrow) UTextureScaleView (*this);
}

bool UTextureScaleView::getSourceRect (URect& source)
{
	UPoint origin (0, 0), reference;
	if (!texture || !getOrigin (origin) || !getReferenceSize (reference))
		return false;
	const int32 W = texture->getWidth (), H = texture->getHeight ();
	// An empty texture or reference area has no scale.
	if (W <= 0 || H <= 0 || reference.point.x <= 0 || reference.point.y <= 0)
		return false;
	// Reference pixels per texture pixel. A reference 800 wide over a texture 200 wide gives 4, so
	// a view 200 wide at origin 400 shows texture columns 100 to 150.
	const float fx = static_cast<float> (reference.point.x) / static_cast<float> (W);
	const float fy = static_cast<float> (reference.point.y) / static_cast<float> (H);
	Rect src (size.rect);
	src.left = static_cast<int32> ((src.left + origin.point.x) / fx);
	src.right = static_cast<int32> ((src.right + origin.point.x) / fx);
	src.top = static_cast<int32> ((src.top + origin.point.y) / fy);
	src.bottom = static_cast<int32> ((src.bottom + origin.point.y) / fy);
	// Parts of the view outside the reference area would map outside the texture; the source is
	// held to its bounds.
	src.bound (Rect (0, 0, W, H));
	source = URect (src);
	return true;
}

bool UTextureScaleView::passRectToSubviews (const URect&)
{
	URect source;
	if (!getSourceRect (source))
		return true;
	UDrawPort port (this);
	// The destination is the full view, so the source part is stretched to fill it.
	drawTexture (port, source, size);
	return true;
}

//------------------------------------------------------------------------------
// UTextureImageView
//------------------------------------------------------------------------------
UTextureImageView::UTextureImageView (const URect& frameRect, UBitmap* bitmap, uint16 newOpacity)
: UTextureViewBase (frameRect, bitmap, kClient, newOpacity)
{}

UTextureImageView::UTextureImageView (const UTextureImageView& other) : UTextureViewBase (other) {}

UTextureImageView::~UTextureImageView () = default;

CmObject* UTextureImageView::clone ()
{
	return new (std::nothrow) UTextureImageView (*this);
}

bool UTextureImageView::passRectToSubviews (const URect& rect)
{
	if (!texture)
		return true;
	Rect part;
	// Unlike the other two views, this one draws only what the update rectangle touches. One
	// rectangle serves as source and destination, which keeps the bitmap unscaled at the view's
	// corner: a 64 by 64 texture and an update from 32 to 100 draw 32 to 64.
	if (!Rect (0, 0, texture->getWidth (), texture->getHeight ()).intersect (rect.rect, part) || part.isEmpty ())
		return true;
	UDrawPort port (this);
	drawTexture (port, URect (part), URect (part));
	return true;
}
