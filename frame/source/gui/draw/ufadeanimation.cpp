/*
 * Shows a timed fade by laying a temporary view over a host and moving its alpha from 0 to 1.
 * fadeBitmaps adds the overlay, wraps it in an animation target and hands that to the value
 * animation; the values then reach the overlay through setAnimationValue, which has it repainted.
 * fadeOutView feeds the same path with a snapshot of the view. The animation target also does the
 * tidying: its destructor takes the overlay off, whether the fade ran out or was replaced.
 */
#include "gui/draw/ufadeanimation.h"

#include "gui/app/uctrler.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <cmath>
#include <new>

// ---- UFadeOverlayView -----------------------------------------------------------------------------------------

UFadeOverlayView::UFadeOverlayView (const URect& frame, UBitmap* first, UBitmap* second)
: UView (frame, "")
, firstBitmap (first)
, secondBitmap (second)
{
	if (firstBitmap)
		firstBitmap->addRef ();
	if (secondBitmap)
		secondBitmap->addRef ();
}

UFadeOverlayView::~UFadeOverlayView ()
{
	if (firstBitmap)
		firstBitmap->release ();
	if (secondBitmap)
		secondBitmap->release ();
}

bool UFadeOverlayView::passRectToSubviews (const URect& /*rect*/)
{
	if (!firstBitmap && !secondBitmap)
		return true;
	UDrawPort port (this);
	const URect& bounds = getSizeRect ();
	auto drawOne = [&] (UBitmap* bitmap, double opacity) {
		if (!bitmap)
			return;
		URect source (0, 0, bitmap->getWidth (), bitmap->getHeight ());
		// Opacity becomes 0..255 with rounding: at alpha 0.25 the first bitmap gets 191 (from
		// 191.25) and the second 64 (from 63.75).
		port.drawBitmapAlpha (bitmap, source, bounds, static_cast<int32> (std::lround (opacity * 255.0)));
	};
	drawOne (firstBitmap, 1.0 - alpha);
	drawOne (secondBitmap, alpha);
	return true;
}

bool UFadeOverlayView::mouseDown (const UPoint& /*where*/)
{
	// Gone at once; released later, not while its own input is handled.
	if (UView* holder = getParent ())
	{
		holder->removeView (this);
		if (gController)
			gController->releaseLater (this);
		else
			release ();
	}
	return true;
}

// ---- UFadeAnimation -------------------------------------------------------------------------------------------

UFadeAnimation::UFadeAnimation (UView* newHost, UFadeOverlayView* newOverlay)
: host (newHost)
, overlay (newOverlay)
{
	if (host)
		host->addRef ();
	if (overlay)
		overlay->addRef ();
}

UFadeAnimation::~UFadeAnimation ()
{
	if (overlay)
	{
		if (UView* holder = overlay->getParent ())
			if (holder->removeView (overlay))
				overlay->release ();  // the reference the parent handed back
		overlay->release ();
	}
	// The host goes last because it may be the parent the overlay was just taken out of.
	if (host)
		host->release ();
}

tresult UFadeAnimation::queryInterface (const uint8* iid, void** obj)
{
	if (IAnimationValueTarget::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAnimationValueTarget*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool UFadeAnimation::setAnimationValue (int32 /*tag*/, double value)
{
	// After a press has removed the overlay, this object's reference still keeps it alive, so the
	// missing parent is what tells the animation to stop.
	if (!overlay || !overlay->getParent () || !overlay->isVisible ())
		return false;
	if (overlay->getAlpha () != value)
	{
		overlay->setAlpha (value);
		overlay->invalid ();
	}
	return true;
}

// ---- Fading ---------------------------------------------------------------------------------------------------

bool fadeBitmaps (UView* host, const URect& rect, UBitmap* first, UBitmap* second, uint32 duration, const void* key)
{
	UAnimationList::removeByKey (key);
	UFadeOverlayView* overlay = nullptr;
	if (host && (first || second))
	{
		overlay = new (std::nothrow) UFadeOverlayView (rect, first, second);
		if (overlay)
		{
			overlay->addRef ();  // the parent takes over this one
			if (!host->addView (overlay))
				overlay->release ();
		}
	}
	auto* fade = new (std::nothrow) UFadeAnimation (host, overlay);
	if (overlay)
		overlay->release ();
	if (!fade)
		return false;
	bool result = animateValueLinear (static_cast<IAnimationValueTarget*> (fade), 0, 0.0, 1.0, duration, key);
	// If nothing else has retained the fade, this destroys it and the overlay leaves the host
	// again at once.
	fade->release ();
	return result;
}

void fadeOutView (UView* view, uint32 duration)
{
	if (!view)
		return;
	// Comes before the checks, so a view that cannot be faded still loses its running animations.
	UAnimationList::removeByKey (view);
	URect visible;
	view->getVisibleRect (visible);
	const URect& size = view->getSizeRect ();
	if (visible.rect.getWidth () != size.rect.getWidth () || visible.rect.getHeight () != size.rect.getHeight ())
		return;
	UWindow* window = view->getWindow ();
	UPoint offset;
	if (!window || !view->getWindowOffset (offset))
		return;
	UBitmap* snapshot = view->createSnapshot ();
	if (!snapshot)
		return;
	// Moves the view's rectangle into window coordinates, as the window is the host: (0, 0, 100,
	// 40) at offset (30, 20) becomes (30, 20, 130, 60).
	URect rect (size.rect.left + offset.point.x, size.rect.top + offset.point.y, size.rect.right + offset.point.x,
	            size.rect.bottom + offset.point.y);
	fadeBitmaps (window, rect, snapshot, nullptr, duration, view);
	snapshot->release ();
}
