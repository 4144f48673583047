/*
 * Lays a transparent window over a view and draws short-lived feedback either on it or straight
 * into the view. Showing the overlay creates its platform window and registers it as a dependent
 * of the owner and the owner's scroll view; their change messages then lead through objectChanged
 * to followOwner, until hide ends this. UOverlayDrawing hands out ports, joins the drawn areas
 * into one dirty rectangle and has flush remove them through update. In mode 0 that rectangle is
 * kept in window coordinates, otherwise in the view's, so the mode must not change between drawing
 * and flush.
 */
#include "gui/dialogs/uoverlaywindow.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/udesktop.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/utextlayout.h"
#include "gui/os/win/mswindow.h"


MetaClass UOverlayDrawing::metaClass ("UOverlayDrawing", &createFObject<UOverlayDrawing>, nullptr,
                                      &CmObject::metaClass);

namespace overlaywindow_local {

// Style bits an overlay takes over from the window it lies over.
constexpr uint32 kOwnerStyleBits = 0x100000 | 0x200000;
constexpr int32 kViewDestroyed = 2;
constexpr int32 kViewSized = 11;
constexpr int32 kViewMoved = 12;

// The overlay must match its owner exactly, however small.
const URect kOverlayLimits (0, 0, 100000, 100000);

void shiftRect (Rect& r, int32 dx, int32 dy)
{
	r.left += dx;
	r.right += dx;
	r.top += dy;
	r.bottom += dy;
}

} // namespace overlaywindow_local

using namespace overlaywindow_local;

//------------------------------------------------------------------------------
// UOverlayWindow
//------------------------------------------------------------------------------
UOverlayWindow::UOverlayWindow (const URect& rect, int32 style)
: UWindow (rect, style, nullptr)
{
	sizeLimits = kOverlayLimits;
}

// A null owner gives a window of size 0 by 0. The owner's place is not read here: the frame starts
// at (0, 0) until followOwner runs.
UOverlayWindow::UOverlayWindow (UView* owner, int32 style)
: UWindow (URect (0, 0, owner ? owner->getWidth () : 0, owner ? owner->getHeight () : 0), style, nullptr)
, ownerView (owner)
{
	sizeLimits = kOverlayLimits;
}

// The copy has the same owner but starts unwatched; it registers with the owner in its own show.
UOverlayWindow::UOverlayWindow (const UOverlayWindow& other)
: UWindow (other)
, ownerView (other.ownerView)
{
	sizeLimits = other.sizeLimits;
}

UOverlayWindow::~UOverlayWindow ()
{
	if (gMessenger)
		gMessenger->removePosted (this);
	if (gDesktop)
		gDesktop->removeWindow (this);
	// A dependent left registered would get the owner's next change after its own destruction.
	unwatchOwner ();
}

CmObject* UOverlayWindow::clone ()
{
	return new UOverlayWindow (*this);
}

void UOverlayWindow::followOwner ()
{
	if (!ownerView)
		return;
	// The visible part is in the owner's coordinates, so adding the screen position of the owner's
	// point (0, 0) gives the screen frame. A visible part of (0, 10, 200, 110) with that point at
	// (300, 400) gives (300, 410, 500, 510).
	URect target;
	ownerView->getVisibleRect (target);
	UPoint origin (0, 0);
	ownerView->localToScreen (origin);
	shiftRect (target.rect, origin.point.x, origin.point.y);
	// setFrame reports the change of size itself.
	if (target.rect != frame.rect)
		setFrame (target, true);
}

void UOverlayWindow::drawOverlay (UDrawPort& port, const URect& rect)
{
	port.clearRect (rect);
}

bool UOverlayWindow::show ()
{
	if (!platformWindow)
	{
		// The frame is set before the platform window exists, so that it is created in place. The
		// owner's style bits and the parent handle are taken here too, once per platform window.
		followOwner ();
		HWND parentHandle = nullptr;
		if (UWindow* ownerWindow = ownerView ? ownerView->getWindow () : nullptr)
		{
			setStyle ((style & ~kOwnerStyleBits) | (ownerWindow->getStyle () & kOwnerStyleBits));
			parentHandle = ownerWindow->getNativeHandle ();
		}
		if (IPlatformWindow* made = MsWindow::createNativeWindow (this, parentHandle))
			setPlatformWindow (made);
	}
	if (platformWindow)
		platformWindow->setOpacity (opacity);
	if (ownerView)
	{
		watchOwner ();
		// Changes of the owner went unseen while the overlay was hidden, so its place is read
		// again on each show.
		followOwner ();
	}
	return UWindow::show ();
}

bool UOverlayWindow::hide ()
{
	unwatchOwner ();
	return UWindow::hide ();
}

bool UOverlayWindow::updateRect (const URect& rect)
{
	UDrawPort port (this);
	URect whole;
	getSize (whole);
	port.setClipRect (whole);
	drawOverlay (port, rect);
	return true;
}

void UOverlayWindow::objectChanged (CmObject* object, int32 message)
{
	if (message == kViewDestroyed)
	{
		// The owner (or its scroll view) is going: keeping it would leave a
		// dangling pointer for the next show, follow or destruction.
		if (object && (object == ownerView || object == watchedScrollView))
		{
			// Both registrations end together, even when just one of the two views is going.
			unwatchOwner ();
			ownerView = nullptr;
		}
		return;
	}
	if (message == kViewSized || message == kViewMoved)
		followOwner ();
}

void UOverlayWindow::watchOwner ()
{
	if (watching || !ownerView)
		return;
	// Remembered so that unwatchOwner leaves the same scroll view it joined, even if the owner has
	// another by then.
	watchedScrollView = ownerView->getScrollView ();
	if (watchedScrollView)
		watchedScrollView->addDependent (this);
	ownerView->addDependent (this);
	watching = true;
}

void UOverlayWindow::unwatchOwner ()
{
	if (!watching)
		return;
	if (watchedScrollView)
		watchedScrollView->removeDependent (this);
	if (ownerView)
		ownerView->removeDependent (this);
	watchedScrollView = nullptr;
	watching = false;
}

//------------------------------------------------------------------------------
// UOverlayDrawing
//------------------------------------------------------------------------------
UOverlayDrawing::UOverlayDrawing () = default;

UOverlayDrawing::UOverlayDrawing (const UOverlayDrawing& other)
: CmObject ()
, mode (other.mode)
, overlayWindow (other.overlayWindow)
, dirty (other.dirty)
{
	if (overlayWindow)
	{
		overlayWindow->addRef ();
		addDependent (overlayWindow);
	}
}

UOverlayDrawing::~UOverlayDrawing ()
{
	dropWindow ();
}

CmObject* UOverlayDrawing::clone ()
{
	return new UOverlayDrawing (*this);
}

void UOverlayDrawing::dropWindow ()
{
	UOverlayWindow* window = overlayWindow;
	// Cleared first, so that code run by the closing window no longer finds it here.
	overlayWindow = nullptr;
	if (!window)
		return;
	removeDependent (window);
	// The last reference: the window closes, which releases it.
	if (window->getRefCount () == 1)
		window->closeWindow ();
	else
		window->release ();
}

void UOverlayDrawing::setWindow (UOverlayWindow* window)
{
	// Counted before the old window is dropped: if both are the same window with a single
	// reference, the drop would otherwise close it.
	if (window)
		window->addRef ();
	dropWindow ();
	overlayWindow = window;
	if (window)
		addDependent (window);
}

UDrawPort* UOverlayDrawing::getDrawPort (UView* view)
{
	if (!view)
		return nullptr;
	if (mode != kOverlayWindow)
		return new UDrawPort (view);
	if (!overlayWindow)
	{
		// The owner is the view's whole window, not the view, which is why makeOverlayPort has to
		// shift and clip to the view. The creation reference is the one this object holds.
		overlayWindow = new UOverlayWindow (view->getWindow (), 0);
		overlayWindow->setOpacity (0.8f);
		overlayWindow->show ();
		addDependent (overlayWindow);
	}
	return makeOverlayPort (view);
}

UDrawPort* UOverlayDrawing::makeOverlayPort (UView* view)
{
	// Callers make sure that overlayWindow exists.
	auto* port = new UDrawPort (overlayWindow);
	UPoint offset (0, 0);
	view->localToWindow (offset);
	URect visible;
	view->getVisibleRect (visible);
	port->redirect (offset, visible);
	return port;
}

void UOverlayDrawing::addDirtyRect (UDrawPort& port, const URect& rect)
{
	URect noted (rect);
	if (mode == kOverlayWindow)
		port.getTransform ().applyOffsetAndScale (noted.rect);
	// An empty area is replaced instead of joined, so that its coordinates take no part in the
	// result.
	if (dirty.rect.isEmpty ())
		dirty = noted;
	else
		dirty.rect.join (noted.rect);
}

int32 UOverlayDrawing::flush (UView* view, bool now)
{
	if (dirty.rect.isEmpty ())
		return 1;
	URect area (dirty);
	if (mode == kOverlayWindow && view)
	{
		// Undoes the offset from addDirtyRect. For an unscaled view at (30, 20) in its window, a
		// point (5, 5) was noted as (35, 25); window point (0, 0) is (-30, -20) in the view, which
		// leads back to (5, 5).
		UPoint back (0, 0);
		view->windowToLocal (back);
		shiftRect (area.rect, back.point.x, back.point.y);
	}
	int32 result = update (area, view, now);
	dirty = URect (0, 0, 0, 0);
	return result;
}

int32 UOverlayDrawing::update (const URect& rect, UView* view, bool now)
{
	if (!view)
		return 0;
	switch (mode)
	{
		case kOverlayWindow:
			// Drawn at once, whatever now says. Without an overlay window there is nothing to
			// remove.
			if (overlayWindow)
			{
				UDrawPort* port = makeOverlayPort (view);
				overlayWindow->drawOverlay (*port, rect);
				delete port;
			}
			break;
		case kInvalidateAndRepaint:
			view->invalidRect (rect);
			if (now)
				if (UWindow* window = view->getWindow ())
					window->update ();
			break;
		// Takes every mode other than 0 and 1; now redraws through the view instead of updating
		// its window.
		default:
			if (now)
				view->invalidAndRedraw (rect);
			else
				view->invalidRect (rect);
			break;
	}
	return 1;
}

void UOverlayDrawing::drawLabel (UDrawPort& port, const char16* text, const UPoint& point)
{
	UView* view = port.getView ();
	UScheme* scheme = view ? view->getScheme () : nullptr;
	UFont font (scheme ? scheme->getFont (5) : UFont ());
	font.setOptions (0);
	font.setColor (UColor (int32 (0)));
	port.setFont (font);

	URect box;
	port.getStringBounds (text, box);
	// Negative insets enlarge the box. Text of 40 by 12 gives a box of 50 by 16, and for the point
	// (100, 100) it moves to (105, 113), since 100 + 16 - 3 is 113.
	box.rect.inset (-5, -2);
	box.rect.moveTo (Point (point.point.x + 5, point.point.y + box.rect.getHeight () - 3));

	port.setBrushColor (1);
	port.setPenColor (31);
	port.fillRect (box);
	port.frameRect (box);
	port.drawStringInRect (text, box, 0, 0);

	URect noted (box);
	noted.rect.inset (-8, -8);
	addDirtyRect (port, noted);
}

void UOverlayDrawing::drawMultiLineLabel (UDrawPort& port, const char16* text, const UPoint& point)
{
	UView* view = port.getView ();
	UScheme* scheme = view ? view->getScheme () : nullptr;
	UFont font (scheme ? scheme->getFont (5) : UFont ());
	font.setOptions (0);
	font.setColor (UColor (int32 (0)));
	port.setFont (font);

	UPoint extent;
	UTextLayout::measureText (text, font, extent);
	URect box (0, 0, extent.point.x, extent.point.y);
	box.rect.inset (-5, -2);
	box.rect.moveTo (Point (point.point.x + 5, point.point.y + box.rect.getHeight () - 3));

	port.setBrushColor (1);
	port.setPenColor (31);
	port.fillRect (box);
	port.frameRect (box);
	// Moves the text 4 to the right inside the frame already drawn. The shifted box is also the
	// one noted below; its margin of 8 still covers the frame, with 4 to spare on the left.
	shiftRect (box.rect, 4, 0);
	UTextLayout::drawText (port, text, box, font, 1);

	URect noted (box);
	noted.rect.inset (-8, -8);
	addDirtyRect (port, noted);
}
