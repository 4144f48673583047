/*
 * Paints two kinds of knob from bitmaps kept in scaled holders. UAnimatedKnob maps the value to a
 * film strip frame and tests clicks on a shaped knob against the strip's current frame.
 * UBitmapKnob restores the background under its handle and draws the handle again, either moved
 * along the circle or turned. The turned handle is cached: a value change or a new handle size
 * drops it, and the next drawHandle makes it again. drawHandle also stores lastHandlePoint, from
 * which eraseHandle works out what to restore.
 */
#include "gui/controls/ubitmapknob.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscaledbitmapholder.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass UAnimatedKnob::metaClass ("UAnimatedKnob", nullptr, nullptr, &UKnob::metaClass);
MetaClass UBitmapKnob::metaClass ("UBitmapKnob", nullptr, nullptr, &UKnob::metaClass);

namespace bitmapknob {

constexpr int32 kQuality = 1;
constexpr int32 kValueFont = 6;
constexpr int32 kWhite = 1;
// Pixels less opaque than this let a click on a shaped knob through.
constexpr uint32 kClickAlpha = 50;

URect shifted (const URect& r, const UPoint& by)
{
	return URect (r.rect.left + by.point.x, r.rect.top + by.point.y, r.rect.right + by.point.x,
	              r.rect.bottom + by.point.y);
}

UBitmap* bitmapOf (UScaledBitmapHolder* holder)
{
	return holder ? holder->getBitmap () : nullptr;
}

// The class name is tested before the cast, so a plain bitmap answers null and the callers treat
// it like a missing strip.
UFilmStrip* filmStripOf (UScaledBitmapHolder* holder)
{
	UBitmap* bitmap = bitmapOf (holder);
	return bitmap && bitmap->isKindOf ("UFilmStrip") ? static_cast<UFilmStrip*> (bitmap) : nullptr;
}

} // namespace bitmapknob

UScaledBitmapHolder* UBitmapKnob::newHolder (UBitmap* source)
{
	return new (std::nothrow) UScaledBitmapHolder (source, bitmapknob::kQuality);
}

// Builds on the other holder's source and not on its current bitmap, then asks for the same size.
// Each knob deletes its holders, so two knobs must never share one.
UScaledBitmapHolder* UBitmapKnob::copyHolder (const UScaledBitmapHolder* other)
{
	if (!other)
		return nullptr;
	UScaledBitmapHolder* holder = newHolder (other->getSource ());
	if (holder)
		holder->setWantedSize (other->getWantedWidth (), other->getWantedHeight ());
	return holder;
}

//------------------------------------------------------------------------------
// UAnimatedKnob
//------------------------------------------------------------------------------
UAnimatedKnob::UAnimatedKnob (const URect& rect, int32 newStyle, UValue* newValue, UBitmap* stripBitmap)
: UKnob (rect, newStyle, newValue), strip (UBitmapKnob::newHolder (stripBitmap))
{}

UAnimatedKnob::UAnimatedKnob (const UAnimatedKnob& other) : UKnob (other), strip (UBitmapKnob::copyHolder (other.strip))
{}

UAnimatedKnob::~UAnimatedKnob ()
{
	delete strip;
}

CmObject* UAnimatedKnob::clone ()
{
	return new (std::nothrow) UAnimatedKnob (*this);
}

UBitmap* UAnimatedKnob::getStrip () const
{
	return bitmapknob::bitmapOf (strip);
}

void UAnimatedKnob::setBitmapSize (const UPoint& wanted)
{
	if (strip)
		strip->setWantedSize (wanted.point.x, wanted.point.y);
}

bool UAnimatedKnob::sizeChanged (const URect& oldSize)
{
	if (style & kSizable)
		setBitmapSize (UPoint (size.rect.right, size.rect.right));
	return UKnob::sizeChanged (oldSize);
}

int32 UAnimatedKnob::frameForValue (int32 count, float v)
{
	// Written as a negated test because comparisons with NaN are false; v <= 0 would let NaN
	// through to the integer cast.
	if (!(v > 0.f))
		v = 0.f;
	else if (v > 1.f)
		v = 1.f;
	// Adding 0.5 before the cast rounds to the nearest frame: 31 frames and v 0.72 give 21.6 + 0.5
	// = 22.1, so frame 22, and v 1 gives the last frame, 30.
	return static_cast<int32> ((count - 1) * v + 0.5f);
}

bool UAnimatedKnob::drawStripFrame (UDrawPort& port, UScaledBitmapHolder* holder, float v)
{
	UFilmStrip* frames = bitmapknob::filmStripOf (holder);
	if (!frames)
		return false;
	// The frame shown becomes the strip's current one: a shaped knob tests
	// clicks against it.
	int32 index = frameForValue (frames->getFrameCount (), v);
	frames->setCurrentFrame (index);
	frames->drawFrame (port, UPoint (0, 0), index, 0);
	return true;
}

void UAnimatedKnob::drawHandle (UDrawPort& port, const UPoint& point, bool)
{
	if (drawStripFrame (port, strip, getKnobValue ()))
		lastHandlePoint = point;
}

bool UAnimatedKnob::mouseDown (const UPoint& where)
{
	if (style & kShaped)
		if (UFilmStrip* frames = bitmapknob::filmStripOf (strip))
		{
			// The press is moved from the view into the strip: with a frame that starts at y 120,
			// a press at (5, 8) tests the pixel (5, 128). The top byte of the pixel is its alpha,
			// so 49 lets the press through and 50 takes it. If the pixels can't be opened or the
			// point lies outside them, the knob takes the press as if it were not shaped.
			URect frame;
			frames->getFrameRect (frame, frames->getCurrentFrame ());
			UBitmap* pixels = frames->getStrip ();
			UBitmapAccess access (pixels ? pixels->getPlatformBitmap () : nullptr, 0);
			int32 x = where.point.x + frame.rect.left, y = where.point.y + frame.rect.top;
			if (access.isOpen () && x >= 0 && y >= 0 &&
			    access.moveTo (static_cast<uint32> (x), static_cast<uint32> (y)) &&
			    (access.getPixel () >> 24) < bitmapknob::kClickAlpha)
				return false;
		}
	return UKnob::mouseDown (where);
}

//------------------------------------------------------------------------------
// UBitmapKnob
//------------------------------------------------------------------------------
UBitmapKnob::UBitmapKnob (const URect& rect, int32 newStyle, UValue* newValue, UBitmap* handleBitmap,
                          UBitmap* backgroundBitmap, const UPoint& origin)
: UKnob (rect, newStyle, newValue),
  handle (newHolder (handleBitmap)),
  background (newHolder (backgroundBitmap)),
  offset (origin)
{
	// Without a handle bitmap the half size stays 0 and the radius stays as UKnob left it.
	if (handleBitmap)
	{
		handleHalfSize = handleBitmap->getHeight () / 2;
		int32 width = rect.rect.right - rect.rect.left;
		// For a knob 60 wide and a handle 10 high the radius is 30 without an offset and 25 with
		// one. Without an offset placeHandle makes the room for the handle instead.
		radius = offset == UPoint (0, 0) ? width / 2 : (width - handleBitmap->getHeight ()) / 2;
		sameSize = backgroundBitmap && handleBitmap->getWidth () == backgroundBitmap->getWidth () &&
		           handleBitmap->getHeight () == backgroundBitmap->getHeight ();
		if (style & kRotateHandle)
			makeTurnedHandle ();
	}
}

// The turned handle is shared by reference, as it is replaced and not altered when the value
// changes; the two holders are new ones.
UBitmapKnob::UBitmapKnob (const UBitmapKnob& other)
: UKnob (other),
  turnedHandle (other.turnedHandle),
  handle (copyHolder (other.handle)),
  background (copyHolder (other.background)),
  offset (other.offset),
  handleHalfSize (other.handleHalfSize),
  sameSize (other.sameSize)
{}

UBitmapKnob::~UBitmapKnob ()
{
	delete handle;
	delete background;
}

CmObject* UBitmapKnob::clone ()
{
	return new (std::nothrow) UBitmapKnob (*this);
}

UBitmap* UBitmapKnob::getHandle () const
{
	return bitmapknob::bitmapOf (handle);
}

UBitmap* UBitmapKnob::getBackground () const
{
	return bitmapknob::bitmapOf (background);
}

float UBitmapKnob::turnDegrees (float v)
{
	// In radians 4.712 is 270 degrees and 2.356 is 135; the negative factor converts to degrees
	// and reverses the direction. So v 0 gives 135, v 0.5 gives 0, and v 1 gives -135, which
	// becomes 225 by adding a full turn. The limits below matter for values outside 0 to 1.
	double d = (v * 4.71238898038469 + 2.356194490192345 - 4.71238898038469) * -57.29577951308232;
	if (d < 0)
		d += 360.0;
	if (d < 0)
		d = 0.0;
	else if (d > 360.0)
		d = 360.0;
	return static_cast<float> (d);
}

void UBitmapKnob::dropTurnedHandle ()
{
	turnedHandle = nullptr;
}

// Turns the handle at its present scaled size, so the result is out of date once the value or that
// size changes. It stays null without a handle bitmap.
void UBitmapKnob::makeTurnedHandle ()
{
	dropTurnedHandle ();
	if (UBitmap* bitmap = getHandle ())
		turnedHandle.adopt (bitmap->createRotatedCopy (turnDegrees (getKnobValue ()), false));
}

void UBitmapKnob::objectChanged (CmObject* object, int32 message)
{
	// The cached handle is dropped before the base class gets the message, so that a redraw
	// started from there can't show the old angle.
	if (message == UValue::kChanged && object == static_cast<CmObject*> (value) && getHandle () &&
	    (style & kRotateHandle))
		dropTurnedHandle ();
	UKnob::objectChanged (object, message);
}

void UBitmapKnob::setBitmapSize (const UPoint& wanted)
{
	// A handle that moves round the circle, or differs in size from the background, keeps its own
	// size. One that turns is scaled along with the background, and the cache made from the old
	// size has to go first.
	if (sameSize && (style & kRotateHandle))
	{
		dropTurnedHandle ();
		if (handle)
			handle->setWantedSize (wanted.point.x, wanted.point.y);
	}
	if (background)
		background->setWantedSize (wanted.point.x, wanted.point.y);
}

bool UBitmapKnob::sizeChanged (const URect& oldSize)
{
	if (style & kSizable)
		setBitmapSize (UPoint (size.rect.right, size.rect.right));
	return UKnob::sizeChanged (oldSize);
}

void UBitmapKnob::drawBackground (UDrawPort& port, bool force)
{
	UBitmap* bitmap = getBackground ();
	if (!bitmap || (isShaped () && !force))
		return;
	// The offset selects the part of the background bitmap that lies behind this knob, so one
	// large picture can serve knobs at several places.
	URect all (0, 0, getWidth (), getHeight ());
	port.drawBitmapRect (bitmap, all, bitmapknob::shifted (all, offset), 0);
}

void UBitmapKnob::eraseHandle (UDrawPort& port, bool force)
{
	UBitmap* bitmap = getBackground ();
	if (!bitmap || (isShaped () && !force))
		return;
	UBitmap* handleBitmap = getHandle ();
	// An x of -1 stands for no known handle position, so the whole background is painted. The
	// shaped case was settled above, hence the forced call.
	if (!handleBitmap || lastHandlePoint.point.x == -1)
	{
		drawBackground (port, true);
		return;
	}
	const Point& last = lastHandlePoint.point;
	// Source and target are the same area of the knob, with the source moved by the offset as in
	// drawBackground, so the restored patch joins the picture around it.
	URect source (last.x, last.y, last.x + handleBitmap->getWidth () + 1, last.y + handleBitmap->getHeight () + 1);
	port.drawBitmapRect (bitmap, source, bitmapknob::shifted (source, offset), 0);
}

void UBitmapKnob::placeHandle (UDrawPort& port, UBitmap* bitmap, const UPoint& point)
{
	if (offset != UPoint (0, 0))
	{
		port.drawBitmap (bitmap, point, 0);
		return;
	}
	const Rect& s = size.rect;
	Point c (s.left + s.getWidth () / 2, s.top + s.getHeight () / 2);
	Point p (c);
	// A knob without radius keeps the handle in the middle.
	if (radius != 0)
	{
		// Pulls the point inward by the handle's half size so that the handle stays inside the
		// circle. With centre 30, radius 30, half size 5 and a point at x 60, the result is 30 +
		// 30 * 25 / 30 = 55, and a handle 10 wide covers 50 to 60. Multiplying before dividing
		// keeps the integer result exact enough.
		p.x = c.x + (point.point.x - c.x) * (radius - handleHalfSize) / radius;
		p.y = c.y + (point.point.y - c.y) * (radius - handleHalfSize) / radius;
	}
	port.drawBitmap (bitmap, UPoint (p.x - bitmap->getWidth () / 2, p.y - bitmap->getHeight () / 2), 0);
}

void UBitmapKnob::drawHandle (UDrawPort& port, const UPoint& point, bool force)
{
	UBitmap* handleBitmap = getHandle ();
	if (!handleBitmap)
	{
		UKnob::drawHandle (port, point, force);
		return;
	}
	if (!(style & kRotateHandle))
		placeHandle (port, handleBitmap, point);
	else
	{
		// Made on demand, since a value change or resize only drops the old one; if it can't be
		// made, no handle is drawn.
		if (!turnedHandle)
			makeTurnedHandle ();
		if (turnedHandle)
		{
			// A turned handle as large as the background is placed like a fixed one; any other is
			// stretched over the knob's whole area.
			if (sameSize)
				placeHandle (port, turnedHandle, point);
			else
				port.drawBitmapRect (turnedHandle, URect (0, 0, turnedHandle->getWidth (), turnedHandle->getHeight ()),
				                     size, 0);
		}
	}
	lastHandlePoint = point;
	if (style & kShowValue)
	{
		// The text comes last so that it lies over the handle. Without a scheme a default font is
		// used, and the colour is set to white in both cases.
		String text;
		value->toString (text);
		UScheme* scheme = UScheme::currentOrDefault (getScheme ());
		UFont font (scheme ? scheme->getFont (bitmapknob::kValueFont) : UFont ());
		UColor white;
		white.setPredefined (bitmapknob::kWhite);
		font.setColor (white);
		port.setFont (font);
		port.drawStringInRect (text.text16 (), URect (2, 1, getWidth (), getHeight ()), 0, 0);
	}
}
