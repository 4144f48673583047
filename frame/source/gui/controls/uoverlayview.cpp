/*
 * Keeps a native window laid over the visible part of a view, while the view itself stays an
 * ordinary child in its parent's tree. Attaching creates that window from the parent's one, frame
 * changes and moves reposition it, and removal releases it. Input and layout calls go straight to
 * UView, bypassing the UWindow overrides, whereas drawing goes through UWindow. Three coordinate
 * systems meet here: the view's own, the parent window's and the native window's, whose origin is
 * the top left of the visible part. The clipping is asked for afresh on each use, so no stored
 * offset can go stale.
 */
#include "gui/controls/uoverlayview.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/iplatformwindow.h"
#include "gui/os/win/mswindow.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"

#include <new>

MetaClass UOverlayView::metaClass ("UOverlayView", nullptr, nullptr, &UView::metaClass);

namespace overlayview {

// Shown, plus the native-window bits.
constexpr uint32 kOverlayFlags = 0xA0001;

void moveBy (Rect& r, int32 dx, int32 dy)
{
	r.moveTo (Point (r.left + dx, r.top + dy));
}

} // namespace overlayview

UOverlayView::UOverlayView (const URect& frame) : UWindow (frame, 0, nullptr)
{
	viewFlags |= overlayview::kOverlayFlags;
}

UOverlayView::UOverlayView (const UOverlayView& other) : UWindow (other)
{
}

CmObject* UOverlayView::clone ()
{
	return new (std::nothrow) UOverlayView (*this);
}

bool UOverlayView::updateRect (const URect&)
{
	return true;
}

bool UOverlayView::passToSubviews (bool state)
{
	return UView::passToSubviews (state);
}

bool UOverlayView::invalidRect (const URect& rect)
{
	if (!platformWindow)
		return false;
	URect visible;
	getVisibleFrame (visible);
	URect part (rect);
	// Clip while still in view coordinates, then shift. With the visible part starting at x = 30,
	// a rectangle from 20 to 60 is cut to 30..60 and reaches the native window as 0..30.
	part.rect.intersect (visible.rect, part.rect);
	// Nothing visible to repaint counts as success.
	if (part.rect.isEmpty ())
		return true;
	UPoint offset = getViewOffset ();
	overlayview::moveBy (part.rect, offset.point.x, offset.point.y);
	platformWindow->invalidate (&part);
	return true;
}

bool UOverlayView::show ()
{
	return true;
}

bool UOverlayView::hide ()
{
	return true;
}

bool UOverlayView::mouseDown (const UPoint& where)
{
	return UView::mouseDown (where);
}

bool UOverlayView::mouseUp (const UPoint& where)
{
	return UView::mouseUp (where);
}

bool UOverlayView::onKeyDown (const UKeyCode& key)
{
	return UView::onKeyDown (key);
}

bool UOverlayView::setFrame (const URect& rect, bool redraw)
{
	if (rect.rect == frame.rect)
		return true;
	if (!UView::setFrame (rect, redraw))
		return false;
	updateNativeFrame ();
	return true;
}

bool UOverlayView::moved ()
{
	updateNativeFrame ();
	return UView::moved ();
}

bool UOverlayView::sizeChanged (const URect& oldSize)
{
	UView::sizeToFit ();
	return UView::sizeChanged (oldSize);
}

// The caller's offset is added to, not replaced, before UWindow supplies the device.
CmObject* UOverlayView::getDrawDevice (UPoint& offset)
{
	UPoint own = getViewOffset ();
	offset.point.x += own.point.x;
	offset.point.y += own.point.y;
	return UWindow::getDrawDevice (offset);
}

// Stops here instead of asking the parent, because window coordinates end at this view's own
// native window.
bool UOverlayView::getWindowOffset (UPoint& offset)
{
	UPoint own = getViewOffset ();
	offset.point.x += own.point.x;
	offset.point.y += own.point.y;
	return true;
}

bool UOverlayView::removedFromWindow (UView* parentView)
{
	if (platformWindow)
	{
		// Kept in a local because the member is cleared before the reference is released.
		IPlatformWindow* old = platformWindow;
		setPlatformWindow (nullptr);
		old->release ();
	}
	return UView::removedFromWindow (parentView);
}

bool UOverlayView::attachedToWindow (UView* parentView)
{
	// A repeated call succeeds only for the parent the view already has.
	if (isAttached ())
		return parentView == parent;
	UWindow* host = parent ? parent->getWindow () : nullptr;
	IPlatformWindow* hostWindow = host ? host->getPlatformWindow () : nullptr;
	// Without a host window, or if creation fails, the view is still attached, just with no native
	// window.
	if (hostWindow && !platformWindow)
	{
		URect place;
		getVisibleWindowRect (place);
		UPoint topLeft (place.rect.left, place.rect.top);
		host->clientToScreen (topLeft);
		// Creation gets screen coordinates: a left edge of 50 that maps to 250 on screen shifts
		// the rectangle by 200, keeping its size.
		overlayview::moveBy (place.rect, topLeft.point.x - place.rect.left, topLeft.point.y - place.rect.top);
		// The native window makes itself this view's platform window; handing
		// the returned reference over drops the window's extra one.
		if (IPlatformWindow* made = MsWindow::createOverlayNativeWindow (this, place, hostWindow))
		{
			setPlatformWindow (made);
			made->show (true);
		}
	}
	return UView::attachedToWindow (parentView);
}

void UOverlayView::updateNativeFrame ()
{
	if (!platformWindow)
		return;
	URect visible;
	getVisibleWindowRect (visible);
	platformWindow->setFrame (UPoint (visible.rect.left, visible.rect.top),
	                          UPoint (visible.rect.getWidth (), visible.rect.getHeight ()));
}

// Adds the frame's position and the parent's origin to the local visible part: 30 + 100 + 20 gives
// a left edge of 150. The rectangle is filled in even when the result is false for an empty one.
bool UOverlayView::getVisibleWindowRect (URect& rect) const
{
	URect visible;
	getVisibleFrame (visible);
	UPoint origin (0, 0);
	if (parent)
		parent->localToWindow (origin);
	rect = visible;
	overlayview::moveBy (rect.rect, frame.rect.left + origin.point.x, frame.rect.top + origin.point.y);
	return !rect.rect.isEmpty ();
}

UPoint UOverlayView::getViewOffset () const
{
	URect visible;
	getVisibleFrame (visible);
	return UPoint (-visible.rect.left, -visible.rect.top);
}

//------------------------------------------------------------------------------
// Creation from a view description
//------------------------------------------------------------------------------
namespace overlayview {

UView* createOverlayView (UIViewElement* element, IController*)
{
	if (!element)
		return nullptr;
	URect frame;
	element->getSizeRect (frame);
	return new (std::nothrow) UOverlayView (frame);
}

} // namespace overlayview

bool UOverlayView::registerViewClass ()
{
	// The check first makes repeated calls harmless: a name already registered reports true.
	return UViewClass::isRegistered ("overlayview") || UViewClass::registerClass ("overlayview", &overlayview::createOverlayView);
}

OneTimeProcedure overlayViewStartup (true, &UOverlayView::registerViewClass, "UOverlayView", 25);
