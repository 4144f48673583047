/*
 * Draws and moves the box or line that follows the mouse during a drag. A constructor obtains the
 * overlay, and track works out the new rect from the mouse point and the mode, between an erase
 * and a draw. Both of these end in paint, where the drawn flag decides: when set, the band's area
 * is only refreshed; when clear, the band is painted as well. Bands over one window find their
 * common overlay through the connection list. Changes of the owner's scroll values arrive in
 * objectChanged and widen the next refresh to the whole overlay.
 */
#include "gui/app/urubberband.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uviewinput.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <utility>

// No creating function is passed, as the class has no default constructor.
MetaClass URubberBand::metaClass ("URubberBand", nullptr, nullptr, &CmObject::metaClass);
MetaClass TransWindowConnection::metaClass ("TransWindowConnection", &createFObject<TransWindowConnection>, nullptr,
                                            &CmObject::metaClass);

namespace rubberband_local {

// The largest int32. Its negative fits too, so bounds from minus to plus this value hold back
// practically nothing, but a sum with it needs 64 bits.
constexpr int32 kUnbounded = 2147483647;
constexpr int32 kBandFillColor = 30;
constexpr int32 kValueChanged = 1;
constexpr int32 kObjectDestroyed = 2;
// Colour channels run up to 0xFFFF, so the outlines are about 80 percent opaque (52428 of 65535)
// and the fill about 15 percent (9830 of 65535).
constexpr uint16 kOutlineAlpha = 0xCCCC;
constexpr uint16 kFillAlpha = 0x2666;

int32 clampTo (int32 v, int32 low, int32 high)
{
	return v < low ? low : (v > high ? high : v);
}

// A line's rect may run backwards; the area it covers runs forwards.
Rect normalized (const Rect& r)
{
	return Rect (std::min (r.left, r.right), std::min (r.top, r.bottom), std::max (r.left, r.right),
	             std::max (r.top, r.bottom));
}

void shift (Rect& r, const Point& by)
{
	r.left += by.x;
	r.right += by.x;
	r.top += by.y;
	r.bottom += by.y;
}

} // namespace rubberband_local

using namespace rubberband_local;

//------------------------------------------------------------------------------
// TransWindowConnection
//------------------------------------------------------------------------------
CmLinkedList& TransWindowConnection::list ()
{
	static CmLinkedList connections;
	// Runs once, at the first call and after the list is built, so ownership is set before the
	// first entry is appended.
	static bool owning = (connections.ownership = 1, true);
	(void)owning;
	return connections;
}

TransWindowConnection* TransWindowConnection::find (UWindow* window)
{
	CmLinkedList& connections = list ();
	for (int32 i = 0; i < connections.getCount (); i++)
		if (auto* connection = static_cast<TransWindowConnection*> (connections.at (i)))
			// An overlay whose window went has forgotten it: another window
			// made at the same address is not that one.
			if (connection->window == window && connection->overlay &&
			    connection->overlay->getOwnerView () == window)
				return connection;
	return nullptr;
}

//------------------------------------------------------------------------------
// URubberBand
//------------------------------------------------------------------------------
URubberBand::URubberBand (UView* owner, const URect& r, const URect& grab, uint16 bandMode)
: ownerView (owner)
, rect (r)
, bounds (-kUnbounded, -kUnbounded, kUnbounded, kUnbounded)
, grabOffset (grab.rect.left - r.rect.left, grab.rect.top - r.rect.top)
, mousePoint (grab.rect.left, grab.rect.top)
, mode (bandMode)
{
	// Without an owner or its window there is no overlay: paint then returns at once, while track
	// still keeps the rect up to date.
	UWindow* window = owner ? owner->getWindow () : nullptr;
	if (window)
	{
		if (TransWindowConnection* connection = TransWindowConnection::find (window))
		{
			overlay = connection->overlay;
			overlay->addRef ();
		}
		else
		{
			overlay = new UOverlayWindow (window, 0);
			// Listed at once, so that the next band over this window adds a reference instead of
			// making a second overlay.
			TransWindowConnection::list ().append (new TransWindowConnection (window, overlay));
		}
	}
	watchScrollValues ();
}

URubberBand::URubberBand (const URect& r, const UPoint& grab, int32 bandMode)
: rect (r)
, bounds (-kUnbounded, -kUnbounded, kUnbounded, kUnbounded)
, mousePoint (grab)
, mode (static_cast<uint16> (bandMode))
{
	// Only a move reads the offset. With the rect's left at 10 and the grab at 14 it is 4, so a
	// mouse at 50 later asks for a left edge at 46.
	if (mode & kMove)
		grabOffset = UPoint (grab.point.x - r.rect.left, grab.point.y - r.rect.top);
	URect desktop;
	if (gDesktop)
		desktop = gDesktop->getRect ();
	overlay = new UOverlayWindow (desktop, 0);
}

URubberBand::URubberBand (const URubberBand& other)
: CmObject ()
, ownerView (other.ownerView)
, rect (other.rect)
, bounds (other.bounds)
, grabOffset (other.grabOffset)
, mousePoint (other.mousePoint)
, mode (other.mode)
, overlay (other.overlay)
, refreshAll (other.refreshAll)
{
	// The copy takes a reference and registers with the scroll values itself, because its
	// destructor gives up both.
	if (overlay)
		overlay->addRef ();
	watchScrollValues ();
}

URubberBand::~URubberBand ()
{
	if (overlay)
	{
		CmLinkedList& connections = TransWindowConnection::list ();
		TransWindowConnection* shared = nullptr;
		for (int32 i = 0; i < connections.getCount () && !shared; i++)
		{
			auto* connection = static_cast<TransWindowConnection*> (connections.at (i));
			if (connection && connection->overlay == overlay)
				shared = connection;
		}
		if (!shared || overlay->getRefCount () == 1)
		{
			// The last user: closing takes the overlay's last reference.
			if (shared)
				connections.removeIdentical (shared);
			// The entry is dropped before this call, so a band made later cannot find an overlay
			// that is closing.
			overlay->closeWindow ();
		}
		else
			overlay->release ();
		overlay = nullptr;
	}
	unwatchScrollValues ();
}

CmObject* URubberBand::clone ()
{
	return new URubberBand (*this);
}

void URubberBand::watchScrollValues ()
{
	UView* scrollView = ownerView ? ownerView->getScrollView () : nullptr;
	if (!scrollView)
		return;
	IScrollViewControl* control = nullptr;
	if (scrollView->queryInterface (IScrollViewControl::iid, reinterpret_cast<void**> (&control)) != kResultOk ||
	    !control)
		return;
	// The two values may be one and the same object, which is then registered, and later removed,
	// just once.
	hScrollValue = castToCmObject (control->getHScrollValue ());
	vScrollValue = castToCmObject (control->getVScrollValue ());
	control->release ();
	if (hScrollValue)
		hScrollValue->addDependent (this);
	if (vScrollValue && vScrollValue != hScrollValue)
		vScrollValue->addDependent (this);
}

void URubberBand::unwatchScrollValues ()
{
	if (hScrollValue)
		hScrollValue->removeDependent (this);
	if (vScrollValue && vScrollValue != hScrollValue)
		vScrollValue->removeDependent (this);
	hScrollValue = vScrollValue = nullptr;
}

void URubberBand::objectChanged (CmObject* object, int32 message)
{
	if (!object || (object != hScrollValue && object != vScrollValue))
		return CmObject::objectChanged (object, message);
	if (message == kValueChanged)
		refreshAll = 1;
	else if (message == kObjectDestroyed)
	{
		// Forget the value that goes, keep depending on the other.
		if (object == hScrollValue)
			hScrollValue = nullptr;
		// Not an else branch: when one object serves both directions, both pointers must be
		// cleared.
		if (object == vScrollValue)
			vScrollValue = nullptr;
	}
}

void URubberBand::setBoundsRect (const URect& r)
{
	bounds = r;
}

// The last mouse point is left alone, so a following track to that same point does not move the
// new rect.
void URubberBand::setRect (const URect& r, const UPoint& grab, bool redraw)
{
	if (redraw)
		erase ();
	rect = r;
	if (mode & kMove)
		grabOffset = UPoint (grab.point.x - r.rect.left, grab.point.y - r.rect.top);
	if (redraw)
		draw ();
}

void URubberBand::getRect (URect& result) const
{
	result = rect;
}

void URubberBand::track (const UPoint& point)
{
	if (overlay && !overlay->isVisible ())
		overlay->show ();
	if (point == mousePoint)
	{
		// The constructors start mousePoint at the grab point, so a first call without any
		// movement shows the rect unchanged.
		if (!drawn)
			draw ();
		return;
	}
	mousePoint = point;
	// Must come before the rect changes: paint derives the area to refresh from it, and the old
	// picture would otherwise stay on the overlay.
	erase ();

	Rect& r = rect.rect;
	const Rect& b = bounds.rect;
	const Point& p = point.point;
	if (mode & kLine)
	{
		// Left and top stay as the line's start. The end may lie on either side of it, and the
		// bounds are not applied.
		r.right = p.x;
		r.bottom = p.y;
	}
	else if (mode & kMove)
	{
		int32 width = r.getWidth ();
		int32 height = r.getHeight ();
		int32 x = p.x - grabOffset.point.x;
		int32 y = p.y - grabOffset.point.y;
		x = std::max (x, b.left);
		// Added in 64 bits, since the sum could overflow near the unbounded limit. With bounds 0
		// to 100, width 30 and x at 90, 120 is too far and x becomes 70. A rect wider than the
		// bounds keeps its right side in and sticks out on the left.
		if (static_cast<int64> (x) + width > b.right)
			x = b.right - width;
		y = std::max (y, b.top);
		if (static_cast<int64> (y) + height > b.bottom)
			y = b.bottom - height;
		r = Rect (x, y, x + width, y + height);
	}
	else
	{
		bool flips = (mode & kFlip) != 0;
		bool crossedH = false;
		bool crossedV = false;
		// An edge that passes the opposite one stops there, or with kFlip
		// turns the rect over.
		if (mode & kLeftEdge)
		{
			r.left = p.x;
			if (r.left > r.right)
			{
				if (flips)
					crossedH = true;
				else
					r.left = r.right;
			}
		}
		if (mode & kRightEdge)
		{
			r.right = p.x;
			if (r.right < r.left)
			{
				if (flips)
					crossedH = true;
				else
					r.right = r.left;
			}
		}
		if (mode & kTopEdge)
		{
			r.top = p.y;
			if (r.top > r.bottom)
			{
				if (flips)
					crossedV = true;
				else
					r.top = r.bottom;
			}
		}
		if (mode & kBottomEdge)
		{
			r.bottom = p.y;
			if (r.bottom < r.top)
			{
				if (flips)
					crossedV = true;
				else
					r.bottom = r.top;
			}
		}
		if (crossedH)
		{
			// Example: the left edge of 10 to 50 is dragged to 60. The swap gives 50 to 60, and
			// the mode changes from left to right edge, so the next move continues with the edge
			// under the mouse and 50 stays fixed.
			std::swap (r.left, r.right);
			uint16 horizontal = mode & (kLeftEdge | kRightEdge);
			uint16 exchanged = ((horizontal & kLeftEdge) ? kRightEdge : 0) | ((horizontal & kRightEdge) ? kLeftEdge : 0);
			mode = static_cast<uint16> ((mode & ~(kLeftEdge | kRightEdge)) | exchanged);
		}
		if (crossedV)
		{
			std::swap (r.top, r.bottom);
			uint16 vertical = mode & (kTopEdge | kBottomEdge);
			uint16 exchanged = ((vertical & kTopEdge) ? kBottomEdge : 0) | ((vertical & kBottomEdge) ? kTopEdge : 0);
			mode = static_cast<uint16> ((mode & ~(kTopEdge | kBottomEdge)) | exchanged);
		}
		// Each side stays in the bounds; an empty rect stays as it is.
		r.left = clampTo (r.left, b.left, b.right);
		r.right = clampTo (r.right, b.left, b.right);
		r.top = clampTo (r.top, b.top, b.bottom);
		r.bottom = clampTo (r.bottom, b.top, b.bottom);
	}
	draw ();
}

void URubberBand::draw ()
{
	const Rect& r = rect.rect;
	// Both directions must be empty to skip the painting: a horizontal line has equal top and
	// bottom, yet has to show.
	if (drawn || r.left != r.right || r.top != r.bottom)
	{
		paint ();
		drawn = 1;
	}
}

void URubberBand::erase ()
{
	if (!drawn)
		return;
	// The flag is still set here, which makes paint stop after the refresh; it may be cleared only
	// afterwards.
	paint ();
	drawn = 0;
}

// For a screen band whose overlay frame starts at -1920, the offset is 1920, so screen position
// -100 becomes 1820 in the overlay.
UPoint URubberBand::overlayOffset ()
{
	UPoint offset (0, 0);
	if (ownerView)
		ownerView->localToWindow (offset);
	else if (overlay)
		// A screen band: screen to the overlay over the desktop.
		offset = UPoint (-overlay->getFrame ().rect.left, -overlay->getFrame ().rect.top);
	return offset;
}

void URubberBand::paint ()
{
	if (!overlay)
		return;
	if (!overlay->isVisible ())
		overlay->show ();
	UDrawPort port (overlay);
	UPoint offset = overlayOffset ();
	Rect band = rect.rect;
	shift (band, offset.point);
	URect area (normalized (band));
	// One unit larger on each side, to take in the outline at the edges.
	area.rect.inset (-1);
	port.getTransform ().applyOffsetAndScale (area.rect);
	// The rect is in the owner's coordinates, so after scrolling it no longer leads to the place
	// where the band was painted. Refreshing everything removes the old picture wherever it is.
	if (refreshAll)
	{
		URect whole;
		overlay->getSize (whole);
		overlay->updateRect (whole);
		refreshAll = 0;
	}
	else
		overlay->updateRect (area);
	if (drawn)
		return;

	URect clip;
	UScheme* scheme = nullptr;
	if (ownerView)
	{
		// The visible part is moved by the view's origin into window coordinates, like the band,
		// so that nothing is painted outside the owner view.
		ownerView->getVisibleRect (clip);
		UPoint origin (0, 0);
		ownerView->localToWindow (origin);
		shift (clip.rect, origin.point);
		scheme = ownerView->getScheme ();
	}
	else
	{
		overlay->getSize (clip);
		scheme = UScheme::getMainScheme ();
	}
	URect portClip;
	port.getClipRect (portClip);
	// A band that is clipped away entirely still counts as drawn in draw; a later erase then
	// merely refreshes its area.
	if (!clip.rect.intersect (portClip.rect, clip.rect) || clip.rect.isEmpty ())
		return;
	port.setClipRect (clip);

	UColor black (0, 0, 0, kOutlineAlpha);
	port.setPen (UPen (black));
	URect shape (band);
	if (mode & kLine)
	{
		port.moveTo (UPoint (band.left, band.top));
		port.lineTo (UPoint (band.right, band.bottom));
		return;
	}
	// The colour's own alpha is replaced, so without a scheme the fill is a faint black, not fully
	// transparent.
	UColor fill = scheme ? scheme->getStandardColor (kBandFillColor) : UColor (0, 0, 0, 0);
	fill.set (fill.red, fill.green, fill.blue, kFillAlpha);
	port.setBrush (UBrush (fill));
	port.fillRect (shape);
	port.frameRect (shape);
	// A white frame just inside the black one keeps the outline visible on dark and light content
	// alike.
	URect inner (shape);
	inner.rect.inset (1);
	port.setPen (UPen (UColor (0xFFFF, 0xFFFF, 0xFFFF, kOutlineAlpha)));
	port.frameRect (inner);
}
