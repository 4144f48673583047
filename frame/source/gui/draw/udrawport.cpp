/*
 * Turns drawing calls in a view's coordinates into calls in device coordinates and passes them to
 * the device it holds. Construction obtains the device, sets the offset and, when drawing on the
 * view's own device, saves and narrows the clip; destruction puts the saved clip back and releases
 * the device. Two clips are kept in different coordinates: savedDeviceClip in the device's,
 * portClip in the port's, where it is the outer limit for later clip requests. attachView and
 * updateViewMapping are a pair that enters and leaves content coordinates, guarded by one state
 * flag.
 */
#include "gui/draw/udrawport.h"

#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "gui/app/uscreen.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/uphysicaldrawdevice.h"

// Text goes through UFont; a build without it draws and measures no text.
#include "gui/draw/ufont.h"

MetaClass UDrawPort::metaClass ("UDrawPort", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Takes over the caller's reference: it passes on with a draw device, and is released here for an
// object of another kind, so the caller has nothing to clean up on null.
UDrawDevice* asDrawDevice (CmObject* object)
{
	if (object && object->isKindOf ("UDrawDevice"))
		return static_cast<UDrawDevice*> (object);
	if (object)
		object->release ();
	return nullptr;
}

void offsetRect (Rect& r, int32 dx, int32 dy)
{
	r.left += dx;
	r.right += dx;
	r.top += dy;
	r.bottom += dy;
}

} // namespace

UDrawPort::UDrawPort (UView* view)
: view (view)
{
	// Without a view the device stays null, and the drawing calls then do nothing.
	if (!view)
		return;
	UPoint offset;
	device = asDrawDevice (view->getDrawDevice (offset));
	if (!device)
		return;
	// A view of another window drawn into an overlay's device lands over the
	// view the overlay lies on.
	if (device->isKindOf ("UPhysicalDrawDevice", true))
	{
		UView* owner = static_cast<UPhysicalDrawDevice*> (device)->getOwner ();
		if (owner && owner != view->getWindow () && owner->isKindOf ("UOverlayWindow", true))
		{
			// The offset becomes the view's place in its own window, less the window position of
			// the parent of the view the overlay lies on. With the view at (30, 40) and that
			// parent at (10, 15), drawing starts at (20, 25) on the overlay's device. Without such
			// a parent the base stays (0, 0).
			UPoint windowOffset;
			view->getWindowOffset (windowOffset);
			UPoint base (0, 0);
			if (UView* attached = static_cast<UOverlayWindow*> (owner)->getOwnerView ())
				if (UView* attachedParent = attached->getParent ())
					attachedParent->localToWindow (base);
			offset = UPoint (windowOffset.point.x - base.point.x, windowOffset.point.y - base.point.y);
		}
	}
	transform.translate (offset);

	// Saved before the first change, because the destructor restores exactly this rectangle.
	device->getClipRect (savedDeviceClip);
	// The device clip is moved back into view coordinates so that it can be compared with the
	// visible rectangle. With an offset of 20 across, a device clip from 0 to 100 becomes -20 to
	// 80; a view visible from 0 to 200 then gets a port clip from 0 to 80.
	URect deviceClip (savedDeviceClip);
	offsetRect (deviceClip.rect, -offset.point.x, -offset.point.y);
	view->getVisibleRect (portClip);
	portClip.rect.bound (deviceClip.rect);
	setClipRect (portClip);
}

// Makes a screen device of its own instead of asking the view for one. The rectangle comes in view
// coordinates and is moved by the view's window offset, since the screen is made for the window.
// The reference from new is the one the destructor releases.
UDrawPort::UDrawPort (UView* view, const URect& rect)
: view (view)
{
	if (!view)
		return;
	UPoint offset;
	view->getWindowOffset (offset);
	transform.translate (offset);
	URect area (rect);
	offsetRect (area.rect, offset.point.x, offset.point.y);
	device = new UScreen (view->getWindow (), nullptr, &area);
}

// Both ports draw on the same device, so the copy adds a reference to balance the release in its
// own destructor. The base is constructed afresh, not copied from the other port.
UDrawPort::UDrawPort (const UDrawPort& other)
: UDrawDevice ()
, view (other.view)
, state (other.state)
, savedDeviceClip (other.savedDeviceClip)
, portClip (other.portClip)
, transform (other.transform)
, device (other.device)
{
	if (device)
		device->addRef ();
}

// The clip is restored before the release, which may give up the last reference to the device.
UDrawPort::~UDrawPort ()
{
	if (!device)
		return;
	// Device coordinates: the clip goes back unmapped.
	device->setClipRect (savedDeviceClip);
	device->release ();
}

void UDrawPort::redirect (const UPoint& offset, const URect& visible)
{
	// The offset adds to the one already in place, and visible is read in the coordinates that
	// result. portClip has to change before setClipRect, which limits its argument to it. The
	// saved device clip is left alone, so destruction still restores the original one.
	transform.translate (offset);
	portClip = visible;
	setClipRect (portClip);
}

//------------------------------------------------------------------------------
// Content mapping
//------------------------------------------------------------------------------
void UDrawPort::updateViewMapping ()
{
	// Leaves content coordinates, undoing attachView. The flag makes a second call do nothing;
	// otherwise the translation would be added twice.
	if (!(state & kContentMapping) || !view)
		return;
	state &= ~kContentMapping;
	// Adds back what attachView subtracted. The two cancel only if the view's left and top are the
	// same at both calls.
	const Rect& size = view->getSizeRect ().rect;
	transform.translate (UPoint (size.left, size.top));

	UPoint topLeft (savedDeviceClip.rect.left, savedDeviceClip.rect.top);
	UPoint bottomRight (savedDeviceClip.rect.right, savedDeviceClip.rect.bottom);
	view->windowToLocal (topLeft);
	view->windowToLocal (bottomRight);
	Rect deviceClip (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	view->getVisibleRect (portClip);
	portClip.rect.bound (deviceClip);
	setClipRect (portClip);
}

// Enters content coordinates, in which the view's top left corner is its size rectangle's left and
// top instead of (0, 0). A repeated call has no effect until updateViewMapping clears the flag.
void UDrawPort::attachView ()
{
	if ((state & kContentMapping) || !view)
		return;
	state |= kContentMapping;
	// With a left of 50 and a former offset of 20, the offset becomes -30, so content position 50
	// still lands on device position 20.
	const Rect& size = view->getSizeRect ().rect;
	transform.translate (UPoint (-size.left, -size.top));

	// The visible rectangle and the device clip, both in content coordinates.
	Rect deviceClip (savedDeviceClip.rect);
	// Uses the offset just changed, so the translation must come first. At an offset of -30, a
	// device clip from 0 to 100 becomes 30 to 130; a visible range from 0 to 60 moved by a left of
	// 50 becomes 50 to 110, which lies inside it.
	offsetRect (deviceClip, -transform.getOffsetX (), -transform.getOffsetY ());
	view->getVisibleRect (portClip);
	offsetRect (portClip.rect, size.left, size.top);
	portClip.rect.bound (deviceClip);
	setClipRect (portClip);
}

//------------------------------------------------------------------------------
// Points and lines
//------------------------------------------------------------------------------
void UDrawPort::lineTo (const UPoint& p)
{
	// Mapping rewrites its argument, so a copy is mapped and the caller's point stays as it was.
	// The other calls with const points and rectangles work the same way.
	UPoint mapped (p);
	mapPoint (mapped);
	if (device)
		device->lineTo (mapped);
}

void UDrawPort::moveTo (const UPoint& p)
{
	UPoint mapped (p);
	mapPoint (mapped);
	if (device)
		device->moveTo (mapped);
}

void UDrawPort::moveBy (const UPoint& delta)
{
	// A distance is scaled but not offset: at an offset of 20 and a scale of 2, a delta of 5
	// becomes 10, not 30.
	UPoint scaled (delta.point.x * transform.getScaleX (), delta.point.y * transform.getScaleY ());
	if (device)
		device->moveBy (scaled);
}

void UDrawPort::drawLines (int32* coordinates, int32 count)
{
	// Each step maps one x, y pair, so a count of 8 gives four points. The caller's array is
	// changed even without a device, and passing it in again would map it a second time.
	for (int32 i = 0; i + 1 < count; i += 2)
		transform.mapPoint (coordinates[i], coordinates[i + 1]);
	if (device)
		device->drawLines (coordinates, count);
}

//------------------------------------------------------------------------------
// Rectangles
//------------------------------------------------------------------------------
void UDrawPort::clearRect (const URect& rect)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->clearRect (mapped);
}

void UDrawPort::frameRect (const URect& rect)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->frameRect (mapped);
}

void UDrawPort::fillRect (const URect& rect)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->fillRect (mapped);
}

void UDrawPort::fillRoundRect (const URect& rect, int32 radius)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->fillRoundRect (mapped, radius);
}

void UDrawPort::drawRects (CmContainer& rects, bool fill)
{
	// The rectangles in the collection are themselves mapped, so it must be filled anew before
	// another call. Elements are cast without a check and have to be URect objects; null ones are
	// skipped. The iterator belongs to this method and is deleted here.
	if (CmIterator* it = rects.newIterator ())
	{
		while (!it->done ())
			if (auto* rect = static_cast<URect*> (it->next ()))
				mapRect (*rect);
		delete it;
	}
	if (device)
		device->drawRects (rects, fill);
}

void UDrawPort::frameArc (const URect& rect, float startAngle, float sweep)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->frameArc (mapped, startAngle, sweep);
}

void UDrawPort::fillArc (const URect& rect, float startAngle, float sweep)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->fillArc (mapped, startAngle, sweep);
}

//------------------------------------------------------------------------------
// Polygons
//------------------------------------------------------------------------------
void UDrawPort::offsetPolygon (const UPolygon& polygon, void (UDrawDevice::*draw) (const UPolygon&))
{
	// Shared by the three polygon calls. The polygon is copied before it is moved, and the call
	// through the member pointer still reaches the device's own override.
	UPolygon moved (polygon);
	moved.offset (transform.getOffsetX (), transform.getOffsetY ());
	if (device)
		(device->*draw) (moved);
}

void UDrawPort::framePolygon (const UPolygon& polygon)
{
	offsetPolygon (polygon, &UDrawDevice::framePolygon);
}

void UDrawPort::fillPolygon (const UPolygon& polygon)
{
	offsetPolygon (polygon, &UDrawDevice::fillPolygon);
}

void UDrawPort::drawPolyline (const UPolygon& polygon)
{
	offsetPolygon (polygon, &UDrawDevice::drawPolyline);
}

//------------------------------------------------------------------------------
// State, forwarded as it is
//------------------------------------------------------------------------------
void UDrawPort::setPenColor (int32 predefinedColor)
{
	if (device)
		device->setPenColor (predefinedColor);
}

void UDrawPort::setPen (const UPen& pen)
{
	if (device)
		device->setPen (pen);
}

UPen& UDrawPort::getPen ()
{
	return device->getPen ();
}

void UDrawPort::setBrushColor (int32 predefinedColor)
{
	if (device)
		device->setBrushColor (predefinedColor);
}

void UDrawPort::setBrush (const UBrush& brush)
{
	if (device)
		device->setBrush (brush);
}

UBrush& UDrawPort::getBrush ()
{
	return device->getBrush ();
}

void UDrawPort::setFont (const UFont& font)
{
	// The size follows the vertical scale alone: size 12 at a scale of 2 reaches the device as 24.
	// The copy keeps the caller's font unchanged.
	UFont scaled (font);
	if (transform.getScaleY () != 1)
		scaled.setSize (scaled.getSize () * transform.getScaleY ());
	if (device)
		device->setFont (scaled);
}

UFont& UDrawPort::getFont ()
{
	return device->getFont ();
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
void UDrawPort::drawString (const char16* text, const UPoint& baselineStart)
{
	UPoint mapped (baselineStart);
	mapPoint (mapped);
	if (device)
		device->drawString (text, mapped);
}

void UDrawPort::drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset)
{
	URect mapped (rect);
	mapRect (mapped);
	if (device)
		device->drawStringInRect (text, mapped, alignment, inset);
}

void UDrawPort::drawChar (char16 c, const UPoint& p)
{
	UPoint mapped (p);
	mapPoint (mapped);
	if (device)
		device->drawChar (c, mapped);
}

int32 UDrawPort::getStringWidth (const char16* text)
{
	// The width is the device's answer, not mapped back; it is 0 without a device.
	return device ? device->getStringWidth (text) : 0;
}

void UDrawPort::getStringBounds (const char16* text, URect& bounds)
{
	// Without a device the caller's bounds are left as they were.
	if (device)
		device->getStringBounds (text, bounds);
}

void UDrawPort::getFontMetrics (UFontMetrics& metrics)
{
	if (device)
		device->getFontMetrics (metrics);
}

//------------------------------------------------------------------------------
// Bitmaps: the source rectangle is the bitmap's own and is passed unchanged.
//------------------------------------------------------------------------------
void UDrawPort::drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode)
{
	URect mapped (destination);
	mapRect (mapped);
	if (device)
		device->drawBitmapRect (bitmap, source, mapped, mode);
}

void UDrawPort::drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode)
{
	// Only the position is mapped; the bitmap's size plays no part here.
	UPoint mapped (p);
	mapPoint (mapped);
	if (device)
		device->drawBitmap (bitmap, mapped, mode);
}

void UDrawPort::drawBitmapAlpha (UBitmap* bitmap, const URect& source, const URect& destination, int32 alpha)
{
	URect mapped (destination);
	mapRect (mapped);
	if (device)
		device->drawBitmapAlpha (bitmap, source, mapped, alpha);
}

//------------------------------------------------------------------------------
// Clipping
//------------------------------------------------------------------------------
void UDrawPort::setClipRect (const URect& rect)
{
	// Limiting comes before mapping because portClip is in port coordinates. A caller can
	// therefore narrow the clip but not widen it past portClip: with a port clip from 0 to 80 and
	// an offset of 20, a request from -10 to 200 is cut to 0 to 80 and set on the device as 20 to
	// 100.
	URect limited (rect);
	limited.rect.bound (portClip.rect);
	mapRect (limited);
	if (device)
		device->setClipRect (limited);
}

void UDrawPort::getClipRect (URect& rect)
{
	if (!device)
		return;
	// The reverse of setClipRect's mapping: a device clip from 20 to 100 at an offset of 20 is
	// answered as 0 to 80. Without a device rect is not written.
	device->getClipRect (rect);
	transform.unmapRect (rect.rect);
}
