/*
 * Implements the node from which the view tree is built: owned subviews, window attachment,
 * drawing, searching and coordinate conversion. Painting runs down from updateRect through draw
 * and passRectToSubviews, which clips and shifts the area for each shown subview. Invalidation,
 * the window, the scheme and the draw device are found by climbing the parent links. insertView
 * and removeView, like show and hide, lead to attachedToWindow and removedFromWindow, which keep
 * kAttached in step down the subtree. A plain view without a parent reports no window and is not
 * visible, so a tree shows only under a top view whose class answers otherwise.
 */
#include "gui/app/uview.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "gui/app/udesktop.h"
#include "gui/app/uievents.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uscheme.h"
#include "gui/views/utooltip.h"

#include <algorithm>
#include <new>

MetaClass UView::metaClass ("UView", &createFObject<UView>, nullptr, &CmObject::metaClass);

namespace {

// The tooltip handler must not keep a view that goes out of sight.
void forgetTooltip (UView* view)
{
	if (UToolTipHandler* tips = UToolTipHandler::instance)
		tips->viewHidden (view);
}

constexpr int32 kWindowBackColor = 17;

void offsetRect (Rect& r, int32 dx, int32 dy)
{
	r.left += dx;
	r.right += dx;
	r.top += dy;
	r.bottom += dy;
}

// Walks up from first, moving r by each ancestor's size origin, clipping it to
// the ancestor's size rect and moving it by the ancestor's frame origin; adds
// the moves to the total.
void clipToAncestors (const UView* first, Rect& r, int32& dx, int32& dy)
{
	for (const UView* a = first; a; a = a->getParent ())
	{
		// getSizeRect is not const, hence the cast; the rect is only read here.
		const Rect& s = const_cast<UView*> (a)->getSizeRect ().rect;
		const Rect& f = a->getFrame ().rect;
		// With r (0, 0, 50, 20), an ancestor size rect (-10, 0, 90, 100) and its frame at (5, 5),
		// r becomes (-10, 0, 40, 20), survives the clip whole and ends as (-5, 5, 45, 25); the
		// totals grow by -5 and 5. When nothing is left after a clip, r shrinks to an empty rect
		// and goes on moving, so callers still get a usable position.
		offsetRect (r, s.left, s.top);
		if (!r.intersect (s, r))
			r = Rect (r.left, r.top, r.left, r.top);
		offsetRect (r, f.left, f.top);
		dx += s.left + f.left;
		dy += s.top + f.top;
	}
}

}  // namespace

//------------------------------------------------------------------------------
bool ViewFilter::accept (CmObject* object)
{
	// The class check has to come before the cast, since a container or search may offer objects
	// that are not views.
	if (!object || !object->isKindOf ("UView"))
		return false;
	return acceptView (static_cast<UView*> (object));
}

bool ViewClassFilter::acceptView (UView* view)
{
	return view->isKindOf (className, true);
}

//------------------------------------------------------------------------------
UView::UView () = default;

UView::UView (const URect& frameRect, const char8* text)
: frame (frameRect)
, name (text ? text : "")
{
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
}

UView::UView (const UView& other)
: CmObject ()
, parent (nullptr)  // no list holds the copy yet
, subviews (other.subviews)
, viewFlags (other.viewFlags)
, size (other.size)
, frame (other.frame)
, name (other.name)
, tooltip (other.tooltip)
{
	// The copy shares the subview objects and holds its own reference to
	// each; the source's own draw device is not shared.
	for (UView* view : subviews)
		view->addRef ();
	// The table is copied, not shared, because each view deletes its own in the destructor.
	if (other.attributes)
		attributes = new FSortedAttributeTable (*other.attributes);
}

UView::~UView ()
{
	forgetTooltip (this);
	// The list is emptied before any release, so code that runs while a subview is destroyed finds
	// no half-released entries in this view.
	std::vector<UView*> old;
	old.swap (subviews);
	for (UView* view : old)
	{
		// A subview shared with a copy sits in two lists but has one parent pointer; it is cleared
		// only when it points here, so the other owner's link stays intact.
		if (view->parent == this)
			view->parent = nullptr;
		view->release ();
	}
	if (drawDevice && drawDeviceCounted)
		drawDevice->release ();
	drawDevice = nullptr;
	// The desktop's idle list, the tooltip handler and the UI event
	// collection are told when they exist.
	notifyChange (2);
	// The desktop is itself compared as a view: when it is the one being destroyed it must not be
	// asked to unregister itself.
	if (gDesktop && gDesktop != this)
		gDesktop->registerView (this, false);
	if (UIEventCollection::instance)
		UIEventCollection::instance->removeView (this);
	// Deleted last, so the attributes can still be read during the notifications above.
	delete attributes;
}

CmObject* UView::clone ()
{
	return new UView (*this);
}

FSortedAttributeTable& UView::useAttributes ()
{
	if (!attributes)
		attributes = new FSortedAttributeTable;
	return *attributes;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool UView::updateRect (const URect& rect)
{
	draw (rect);
	URect local (rect);
	local.rect.intersect (size.rect, local.rect);
	// From here on the rect is in the coordinates of the subviews' frames. With size (-10, 0, 90,
	// 50), an area (0, 0, 20, 20) becomes (10, 0, 30, 20): content scrolled by 10 shows the
	// subviews that start at 10.
	offsetRect (local.rect, -size.rect.left, -size.rect.top);
	passRectToSubviews (local);
	// The focus is drawn after the subviews so that they do not paint over it.
	if (isFocusable ())
		drawFocus (isFocused ());
	return true;
}

bool UView::passRectToSubviews (const URect& rect)
{
	// List order is back to front, so later subviews paint over earlier ones. The size is read
	// again on each turn, which keeps the index in bounds if drawing changes the list.
	for (size_t i = 0; i < subviews.size (); i++)
	{
		UView* view = subviews[i];
		if (!(view->viewFlags & kShown))
			continue;
		const Rect& f = view->frame.rect;
		// An area (0, 0, 60, 40) and a frame (50, 10, 90, 30) give the part (50, 10, 60, 30),
		// which reaches the subview as (0, 0, 10, 20), relative to its frame corner.
		Rect part (std::max (rect.rect.left, f.left), std::max (rect.rect.top, f.top), std::min (rect.rect.right, f.right),
		           std::min (rect.rect.bottom, f.bottom));
		if (part.bottom < part.top)
			part.bottom = part.top;
		if (part.getWidth () > 0 && part.getHeight () > 0)
		{
			offsetRect (part, -f.left, -f.top);
			view->updateRect (URect (part));
		}
	}
	return true;
}

bool UView::draw (const URect&)
{
	return true;
}

bool UView::setHighlighted (bool state)
{
	bool was = (viewFlags & kHighlighted) != 0;
	setFlag (kHighlighted, state);
	if (was != state)
		invalid ();
	return state;
}

bool UView::setMouseOver (bool state)
{
	// The old state is read before the flag changes, so repeated calls with the same state cause
	// no repaint. The return value is the new state, not whether it changed.
	bool was = (viewFlags & kMouseOver) != 0;
	setFlag (kMouseOver, state);
	if (was != state && parent)
		parent->invalidRect (frame);
	return state;
}

bool UView::activated (bool active)
{
	if (viewFlags & kDisabled)
		return false;
	// Goes from the front-most subview to the back. The test comes before the decrement, so the
	// unsigned index does not wrap inside the loop body.
	for (size_t i = subviews.size (); i-- > 0;)
		subviews[i]->activated (active);
	return true;
}

bool UView::invalidRect (const URect& rect)
{
	UWindow* window = getWindow ();
	if (!window || !isVisible ())
		return false;
	// The rect is clipped in local coordinates first and moved to window coordinates afterwards.
	// With rect (0, 0, 50, 20), a visible part (0, 0, 30, 20) and a window offset of (100, 40),
	// the window gets (100, 40, 130, 60).
	URect visible;
	getVisibleRect (visible);
	URect clipped (rect);
	// A rect wholly out of sight becomes an empty one and is still handed on, so the result is the
	// window's answer.
	if (!clipped.rect.intersect (visible.rect, clipped.rect))
		clipped.rect = Rect (clipped.rect.left, clipped.rect.top, clipped.rect.left, clipped.rect.top);
	UPoint offset;
	getWindowOffset (offset);
	offsetRect (clipped.rect, offset.point.x, offset.point.y);
	return window->invalidRect (clipped);
}

bool UView::invalidAndRedraw (const URect& rect)
{
	if (isVisible ())
	{
		invalidRect (rect);
		// The immediate update is left out while a view further up collects updates; the area then
		// stays marked until the window next paints.
		if (!isCollectingUpdates ())
			if (UWindow* window = getWindow ())
				window->update ();
	}
	return true;
}

bool UView::isCollectingUpdates () const
{
	// The question climbs to the top view. A plain view without a parent answers true, so nothing
	// forces a paint for a tree outside a window.
	return parent ? parent->isCollectingUpdates () : true;
}

bool UView::isVisible () const
{
	return (viewFlags & kShown) && parent && parent->isVisible ();
}

bool UView::show ()
{
	if (viewFlags & kShown)
		return true;
	// Must be set before attaching: attachedToWindow asks each subview isVisible, which climbs
	// back through this flag, and would skip the whole subtree.
	viewFlags |= kShown;
	if (isAttached ())
		return true;
	// Under a parent that is not attached the flag is enough; the view is attached later together
	// with its parent.
	if (parent && !parent->isAttached ())
		return true;
	// Without a parent only a view that is its own window goes on to attach itself.
	if (!parent && getWindow () != static_cast<UView*> (this))
		return true;
	attachedToWindow (parent);
	if (parent)
		parent->invalidRect (frame);
	return true;
}

bool UView::hide ()
{
	forgetTooltip (this);
	if (!(viewFlags & kShown))
		return true;
	if (isAttached ())
	{
		// The same two cases in which show does not attach are left alone here: only the shown
		// flag changes for them.
		bool detachedParent = parent && !parent->isAttached ();
		bool plainTop = !parent && getWindow () != static_cast<UView*> (this);
		if (!detachedParent && !plainTop)
		{
			removedFromWindow (parent);
			if (parent)
				parent->invalidRect (frame);
		}
	}
	// Cleared after detaching, so overrides called on the way still see the view as shown.
	viewFlags &= ~kShown;
	return true;
}

UScheme* UView::getScheme () const
{
	if (parent)
		return parent->getScheme ();
	return UScheme::getMainScheme ();
}

UColor UView::getBackgroundColor () const
{
	if (parent)
		return parent->getBackgroundColor ();
	// Only the topmost view gets here; views below it take their parent's answer, so an override
	// anywhere on the path sets the colour for its whole subtree.
	if (UScheme* scheme = getScheme ())
		return scheme->getStandardColor (kWindowBackColor);
	return UColor ();
}

namespace {

// A new bitmap of the size with pixels, or null.
UBitmap* newImage (int32 width, int32 height)
{
	if (width <= 0 || height <= 0)
		return nullptr;
	auto* bitmap = new (std::nothrow) UBitmap (UPoint (width, height), 0);
	// A bitmap object can exist without pixels. It is dropped here, so callers need to test only
	// the pointer.
	if (bitmap && !bitmap->getPlatformBitmap ())
	{
		bitmap->release ();
		return nullptr;
	}
	return bitmap;
}

} // namespace

UBitmap* UView::createImage (bool whole)
{
	UWindow* window = getWindow ();
	if (!window)
	{
		// A view that already belongs to a tree is not moved into a temporary window, as it can
		// have only one parent.
		if ((viewFlags & kAttached) || parent)
			return nullptr;
		// A view of no window is drawn in a render window for the moment.
		URenderWindow* render = new (std::nothrow) URenderWindow;
		if (!render)
			return nullptr;
		// addView takes over a reference; this extra one is for the render window to give up, and
		// the caller's own stays.
		addRef ();
		render->addView (this);
		render->sizeToSubviews (0, 0);
		UBitmap* image = render->createImage (true);
		render->release ();
		return image;
	}

	bool isWindow = window == static_cast<UView*> (this);
	bool attached = isWindow || (viewFlags & kAttached);
	URect rect;
	if (isWindow)
		rect = URect (0, 0, getWidth (), getHeight ());
	else if (whole)
		rect = URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	else
		rect = size;
	if (!attached)
	{
		// Drawn alone, the view starts at the bitmap's corner, so an origin other than zero in the
		// size rect is dropped.
		rect.rect.moveTo (Point (0, 0));
		UBitmap* bitmap = newImage (rect.rect.getWidth (), rect.rect.getHeight ());
		if (!bitmap)
			return nullptr;
		if (auto* device = new (std::nothrow) UOffscreen (bitmap, this))
		{
			if (device->getEngineDevice ())
				drawThrough (device, rect, whole);
			device->release ();
		}
		return bitmap;
	}

	// The window draws in its own coordinates: the bitmap reaches the view's
	// place in it, and the view's part is cut out afterwards.
	if (!isWindow)
	{
		UPoint at (whole ? 0 : size.rect.left, whole ? 0 : size.rect.top);
		if (whole)
			frameToWindow (at);
		else
			localToWindow (at);
		rect.rect.moveTo (at.point);
	}
	// A view at (100, 50) in the window, 40 wide and 20 high, needs a bitmap of 140 by 70, from
	// which (100, 50, 140, 70) is cut. The minimum of 1 keeps newImage from refusing a view that
	// lies left of or above the window's origin.
	UBitmap* bitmap = newImage (isWindow ? rect.rect.right : std::max (rect.rect.right, 1),
	                            isWindow ? rect.rect.bottom : std::max (rect.rect.bottom, 1));
	if (!bitmap)
		return nullptr;
	if (auto* device = new (std::nothrow) UOffscreen (bitmap, window))
	{
		if (device->getEngineDevice ())
		{
			// Only the part that is cut out later needs drawing, so the rest of the window is
			// clipped away.
			if (!isWindow)
				device->setClipRect (rect);
			static_cast<UView*> (window)->drawThrough (device, rect, true);
		}
		device->release ();
	}
	if (isWindow)
		return bitmap;
	UBitmap* part = bitmap->createSection (rect);
	bitmap->release ();
	return part;
}

void UView::drawThrough (CmObject* device, const URect& rect, bool drawOwn)
{
	// Subviews find this device because getDrawDevice climbs to the nearest view that has one. The
	// pointer and its counted flag are saved and restored together: a mismatch would later release
	// a device too often or not at all. The device is held without a reference, so the caller must
	// keep it alive during the call.
	CmObject* savedDevice = drawDevice;
	bool savedCounted = drawDeviceCounted;
	drawDevice = device;
	drawDeviceCounted = false;
	if (drawOwn)
		draw (rect);
	passRectToSubviews (rect);
	drawDevice = savedDevice;
	drawDeviceCounted = savedCounted;
}

// Unlike createImage, this does not go through the window: the view itself is the root of the
// drawing. Using updateRect also brings in drawFocus for a focusable view, which drawThrough does
// not call for the view it starts from.
UBitmap* UView::createSnapshot (bool /*flag*/)
{
	int32 width = size.rect.getWidth ();
	int32 height = size.rect.getHeight ();
	if (width <= 0 || height <= 0)
		return nullptr;
	auto* bitmap = new (std::nothrow) UBitmap (UPoint (width, height), 0);
	if (!bitmap)
		return nullptr;
	if (!bitmap->getPlatformBitmap ())
	{
		bitmap->release ();
		return nullptr;
	}
	if (auto* device = new (std::nothrow) UOffscreen (bitmap))
	{
		if (device->getEngineDevice ())
		{
			// The view and its subviews draw into the bitmap for the moment.
			CmObject* savedDevice = drawDevice;
			bool savedCounted = drawDeviceCounted;
			drawDevice = device;
			drawDeviceCounted = false;
			updateRect (frame);
			drawDevice = savedDevice;
			drawDeviceCounted = savedCounted;
		}
		device->release ();
	}
	return bitmap;
}

//------------------------------------------------------------------------------
// Input defaults
//------------------------------------------------------------------------------
bool UView::onMouseMove (const UPoint&)
{
	return true;
}

bool UView::onMouseEnter (const UPoint&)
{
	return false;
}

bool UView::onMouseLeave (const UPoint&)
{
	return true;
}

uint16 UView::getMouseButtons ()
{
	UWindow* window = getWindow ();
	// The view must not ask itself when it is the window, or this default would call itself
	// without end.
	return window && window != static_cast<UView*> (this) ? window->getMouseButtons () : 0;
}

bool UView::setEnabled (bool enable)
{
	bool enabled = !(viewFlags & kDisabled);
	if (enabled == enable)
		return true;
	if (parent)
		parent->invalidRect (frame);
	setFlag (kDisabled, !enable);
	return true;
}

bool UView::onKeyUp (const UKeyCode&)
{
	return false;
}

void UView::drawFocus (bool focused)
{
	// Without an override the call climbs from one scroll view to the next and ends quietly where
	// getScrollView finds none.
	if (UView* scrollView = getScrollView ())
		scrollView->drawFocus (focused);
}

//------------------------------------------------------------------------------
// Tree
//------------------------------------------------------------------------------
bool UView::addView (UView* view)
{
	return insertView (countSubviews (), view);
}

bool UView::insertView (int32 index, UView* view)
{
	if (!view)
		return false;
	// A view with a parent (this one or another) is held by that list
	// already: a second list would release the one reference twice. A view
	// inside itself or one of its own subviews would make every walk of the
	// tree go round for ever.
	if (view->parent)
		return false;
	for (UView* up = this; up; up = up->parent)
		if (up == view)
			return false;
	// An index out of range means the front: 9 with three subviews becomes 3, and so does -1.
	if (index < 0 || index > countSubviews ())
		index = countSubviews ();
	subviews.insert (subviews.begin () + index, view);
	view->parent = this;
	// The parent link is set before this call so the view can consult it, and the fitting comes
	// before attaching so that the area invalidated below is the fitted frame.
	view->sizeToFit ();
	if (isAttached ())
	{
		// A hidden view joins the list unattached; show attaches it later.
		if (view->viewFlags & kShown)
			view->attachedToWindow (this);
		invalidRect (view->frame);
	}
	return true;
}

// True is also returned for null and for a view that is not in the list, so the result does not
// tell whether a reference was handed back.
bool UView::removeView (UView* view)
{
	if (!view)
		return true;
	auto at = std::find (subviews.begin (), subviews.end (), view);
	if (at == subviews.end ())
		return true;
	if (isAttached ())
	{
		// Detaching happens while the parent link still stands, because removedFromWindow climbs
		// it to find the window.
		if (view->isAttached ())
			view->removedFromWindow (this);
		if (isVisible ())
			invalidRect (view->frame);
	}
	// Searched again because the calls above may have changed the list, which would leave the
	// first iterator invalid.
	at = std::find (subviews.begin (), subviews.end (), view);
	if (at != subviews.end ())
		subviews.erase (at);
	view->parent = nullptr;
	return true;
}

void UView::removeAllViews ()
{
	while (!subviews.empty ())
	{
		UView* view = subviews.back ();
		removeView (view);
		// removeView gives the list's reference back, and it is dropped here; the view may be
		// destroyed by this line.
		view->release ();
	}
}

bool UView::containsView (UView* view) const
{
	for (UView* sub : subviews)
		if (sub == view || sub->containsView (view))
			return true;
	return false;
}

// The last place in the list is the front. Only the order changes: nothing is invalidated, so a
// caller that wants the change on screen must ask for it.
bool UView::bringToFront (UView* view)
{
	auto at = std::find (subviews.begin (), subviews.end (), view);
	if (at != subviews.end ())
	{
		subviews.erase (at);
		subviews.push_back (view);
	}
	return true;
}

bool UView::sendToBack (UView* view)
{
	auto at = std::find (subviews.begin (), subviews.end (), view);
	if (at != subviews.end ())
	{
		subviews.erase (at);
		subviews.insert (subviews.begin (), view);
	}
	return true;
}

void UView::setName (const char8* text)
{
	name.assign (text ? text : "");
}

void UView::setName16 (const char16* text)
{
	name.assign (text ? text : u"");
}

void UView::getTooltip (FString& text, const UPoint&)
{
	// As stored: a wide tooltip narrowed here would lose what the code page lacks.
	text.assign (tooltip);
}

bool UView::getCommand (FString&, FString&)
{
	return false;
}

int32 UView::indexOf (UView* view) const
{
	if (!view)
		return -1;
	auto at = std::find (subviews.begin (), subviews.end (), view);
	return at == subviews.end () ? -1 : static_cast<int32> (at - subviews.begin ());
}

UView* UView::getNextSubview (UView* view) const
{
	int32 index = indexOf (view);
	// The test for a found view matters: -1 plus 1 would otherwise name the first subview.
	return index >= 0 && index + 1 < countSubviews () ? subviews[index + 1] : nullptr;
}

UView* UView::getPreviousSubview (UView* view) const
{
	int32 index = indexOf (view);
	return index > 0 ? subviews[index - 1] : nullptr;
}

bool UView::hasAncestor (UView* view) const
{
	for (UView* p = parent; p; p = p->parent)
		if (p == view)
			return true;
	return false;
}

int32 UView::getDepth () const
{
	int32 depth = 0;
	for (UView* p = parent; p; p = p->parent)
		depth++;
	return depth;
}

UView* UView::findAncestor (ViewFilter& filter, bool deepest) const
{
	// With deepest set the walk continues to the top and the last accepted view wins, which is the
	// match farthest from this view; otherwise the nearest one is returned.
	UView* found = nullptr;
	for (UView* p = parent; p; p = p->parent)
		if (filter.accept (p))
		{
			found = p;
			if (!deepest)
				break;
		}
	return found;
}

UView* UView::findAncestorOfClass (const char8* className) const
{
	for (UView* p = parent; p; p = p->parent)
		if (p->isA (className))
			return p;
	return nullptr;
}

UView* UView::getScrollView () const
{
	UView* p = parent;
	for (int32 level = 0; p && level < 3; level++, p = p->parent)
		if (p->isKindOf ("UScrollView", true))
			return p;
	return nullptr;
}

// Works in two modes. Without a collector the first match is stored in found, and true ends all
// levels of the recursion. With one, each match is added and the result stays false, so the walk
// covers everything, including what lies below a match.
bool UView::searchCore (UView* view, ViewFilter& filter, CmContainer* collector, bool recursive, UView*& found) const
{
	if (filter.accept (view))
	{
		if (!collector)
		{
			found = view;
			return true;
		}
		// The collector's ownership mode decides about references.
		collector->add (view);
	}
	if (recursive)
		for (UView* sub : view->subviews)
			if (searchCore (sub, filter, collector, true, found))
				return true;
	return false;
}

UView* UView::findView (ViewFilter& filter, bool recursive) const
{
	UView* found = nullptr;
	for (UView* view : subviews)
		if (searchCore (view, filter, nullptr, recursive, found))
			return found;
	return nullptr;
}

bool UView::collectViews (ViewFilter& filter, CmContainer& collector, bool recursive) const
{
	UView* found = nullptr;
	for (UView* view : subviews)
		searchCore (view, filter, &collector, recursive, found);
	// Tells whether the collector holds anything at all; one that was filled before the call gives
	// true even when no view matched.
	return !collector.isEmpty ();
}

bool UView::collectViewsOfClass (const char8* className, CmContainer& collector, bool recursive) const
{
	ViewClassFilter filter (className);
	return collectViews (filter, collector, recursive);
}

// Only sets or clears the flag; ending the suspension does not lay anything out here.
void UView::suspendLayout (bool suspend, bool recursive)
{
	setFlag (kLayoutSuspended, suspend);
	if (recursive)
		for (UView* view : subviews)
			view->suspendLayout (suspend, true);
}

//------------------------------------------------------------------------------
// Frame and size
//------------------------------------------------------------------------------
URect& UView::getSize (URect& result) const
{
	result.rect = Rect (0, 0, getWidth (), getHeight ());
	return result;
}

URect& UView::getFrameSize (URect& result) const
{
	result.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	return result;
}

// setFrame, moved, sizeChanged, setSubviewFrame, constrainSize,
// sizeToSubviews and sizeToFit: uviewlayout.cpp.

bool UView::isInside (const UPoint& where) const
{
	// The right and bottom edges are outside: a width of 100 takes x from 0 to 99. Clipping by
	// ancestors is not considered.
	return where.point.x >= 0 && where.point.y >= 0 && where.point.x < getWidth () && where.point.y < getHeight ();
}

UWindow* UView::getWindow ()
{
	return parent ? parent->getWindow () : nullptr;
}

bool UView::hasPlatformWindow () const
{
	return parent ? parent->hasPlatformWindow () : false;
}

void UView::setControlsEnabled (bool state)
{
	// Controls set their value's state; other views pass the call on.
	for (UView* view : subviews)
		view->setControlsEnabled (state);
}

bool UView::getPlugValue (const UPoint&, bool, UValue*&, FString&)
{
	return false;
}

void UView::setDrawDevice (CmObject* device)
{
	// The new reference is taken before the old one is released, so setting the same device again
	// cannot destroy it in between.
	if (device)
		device->addRef ();
	if (drawDevice && drawDeviceCounted)
		drawDevice->release ();
	drawDevice = device;
	drawDeviceCounted = true;
}

void UView::setDrawDeviceUncounted (CmObject* device, bool keep)
{
	if (!keep)
	{
		// Only the device that is registered may drop its registration.
		if (drawDevice == device && !drawDeviceCounted)
			drawDevice = nullptr;
		return;
	}
	if (drawDevice && drawDeviceCounted)
		drawDevice->release ();
	drawDevice = device;
	drawDeviceCounted = false;
}

// Returns a new reference that the caller must release. The offset is added to, not set: for a
// view at (10, 5) in a parent at (20, 30), with the device one level higher and unshifted content,
// it grows by (30, 35). It may have been changed even when the result is null.
CmObject* UView::getDrawDevice (UPoint& offset)
{
	if (drawDevice)
	{
		drawDevice->addRef ();
		return drawDevice;
	}
	if (!parent)
		return nullptr;
	UPoint origin (0, 0);
	localToParent (origin);
	offset += origin;
	return parent->getDrawDevice (offset);
}

// Adds the shift of each view from the top down to this one; the caller supplies the starting
// value.
bool UView::getWindowOffset (UPoint& offset)
{
	if (parent)
		parent->getWindowOffset (offset);
	offset.point.x += frame.rect.left + size.rect.left;
	offset.point.y += frame.rect.top + size.rect.top;
	return true;
}

bool UView::attachedToWindow (UView* parentView)
{
	viewFlags |= kAttached;
	for (size_t i = 0; i < subviews.size (); i++)
	{
		UView* view = subviews[i];
		// Hidden subviews are passed over together with all they contain, until show attaches
		// them.
		if (view->isVisible ())
			view->attachedToWindow (this);
	}
	if (parentView)
	{
		if (viewFlags & kAncestorSizeDependent)
			registerSizeDependent (this, parentView);
		if (viewFlags & kAncestorMoveDependent)
			registerMoveDependent (this, parentView);
	}
	return true;
}

bool UView::passToSubviews (bool state)
{
	if (viewFlags & kDisabled)
		return true;
	// A subview may leave the tree meanwhile: each is held for its turn.
	std::vector<UView*> held (subviews.begin (), subviews.end ());
	// All references are taken before the first call, since that call could already release a view
	// whose turn comes later.
	for (UView* view : held)
		view->addRef ();
	for (UView* view : held)
	{
		view->passToSubviews (state);
		view->release ();
	}
	return true;
}

bool UView::removedFromWindow (UView* parentView)
{
	viewFlags &= ~kAttached;
	forgetTooltip (this);
	// The window is told while it can still be reached through the parents. A window being
	// detached itself is not told about itself.
	if (UWindow* window = getWindow ())
		if (window != static_cast<UView*> (this))
			window->viewRemoved (this);
	for (size_t i = 0; i < subviews.size (); i++)
	{
		UView* view = subviews[i];
		// Goes by the attached flag, not by visibility, so a subview is detached whatever has
		// happened to its shown state meanwhile.
		if (view->isAttached ())
			view->removedFromWindow (this);
	}
	if (parentView)
	{
		// Done without looking at the dependent flags, as these may have been cleared since the
		// view was attached.
		unregisterSizeDependent (this, parentView);
		unregisterMoveDependent (this, parentView);
	}
	return true;
}

//------------------------------------------------------------------------------
// Coordinates
//------------------------------------------------------------------------------
UPoint& UView::localToParent (UPoint& p) const
{
	// Frame coordinates are local ones plus the size origin, and parent coordinates are frame ones
	// plus the frame origin. With the frame at 50 and a size origin of -10, local 10 lies at 50 in
	// the parent.
	p.point.x += frame.rect.left + size.rect.left;
	p.point.y += frame.rect.top + size.rect.top;
	return p;
}

UPoint& UView::parentToLocal (UPoint& p) const
{
	p.point.x -= frame.rect.left + size.rect.left;
	p.point.y -= frame.rect.top + size.rect.top;
	return p;
}

UPoint& UView::frameToParent (UPoint& p) const
{
	p.point.x += frame.rect.left;
	p.point.y += frame.rect.top;
	return p;
}

UPoint& UView::parentToFrame (UPoint& p) const
{
	p.point.x -= frame.rect.left;
	p.point.y -= frame.rect.top;
	return p;
}

UPoint UView::getOffset ()
{
	UPoint offset;
	getWindowOffset (offset);
	return offset;
}

UPoint& UView::localToWindow (UPoint& p)
{
	p += getOffset ();
	return p;
}

UPoint& UView::windowToLocal (UPoint& p)
{
	UPoint offset = getOffset ();
	p.point.x -= offset.point.x;
	p.point.y -= offset.point.y;
	return p;
}

UPoint& UView::frameToWindow (UPoint& p)
{
	// The offset of the local origin already contains the size origin, which does not apply to a
	// frame point, so it is taken off again.
	localToWindow (p);
	p.point.x -= size.rect.left;
	p.point.y -= size.rect.top;
	return p;
}

UPoint& UView::windowToFrame (UPoint& p)
{
	// The conversions are pure shifts, so the way back needs only the mapped origin subtracted;
	// the other inverse conversions below do the same.
	UPoint origin;
	frameToWindow (origin);
	p.point.x -= origin.point.x;
	p.point.y -= origin.point.y;
	return p;
}

void UView::windowToScreenPoint (UPoint& p)
{
	// Without a window the point stays as it is, so the screen conversions then yield coordinates
	// relative to the top view.
	if (UWindow* window = getWindow ())
		window->clientToScreen (p);
}

UPoint& UView::localToScreen (UPoint& p)
{
	p += getOffset ();
	windowToScreenPoint (p);
	return p;
}

UPoint& UView::screenToLocal (UPoint& p)
{
	UPoint origin;
	localToScreen (origin);
	p.point.x -= origin.point.x;
	p.point.y -= origin.point.y;
	return p;
}

UPoint& UView::frameToScreen (UPoint& p)
{
	localToScreen (p);
	p.point.x -= size.rect.left;
	p.point.y -= size.rect.top;
	return p;
}

UPoint& UView::screenToFrame (UPoint& p)
{
	UPoint origin;
	frameToScreen (origin);
	p.point.x -= origin.point.x;
	p.point.y -= origin.point.y;
	return p;
}

bool UView::getVisibleRect (URect& result) const
{
	Rect r = size.rect;
	offsetRect (r, frame.rect.left, frame.rect.top);
	int32 dx = frame.rect.left, dy = frame.rect.top;
	clipToAncestors (parent, r, dx, dy);
	// Undoes all the moves, so the result starts from zero again. A view 50 wide at 80 in an
	// unshifted parent 100 wide is clipped to 80 to 100 and comes back as 0 to 20.
	offsetRect (r, -dx - size.rect.left, -dy - size.rect.top);
	result.rect = r;
	return !r.isEmpty ();
}

bool UView::getVisibleFrame (URect& result) const
{
	// Starts from the frame, which is already in parent coordinates, so the totals begin at zero,
	// where getVisibleRect begins with its own frame origin.
	Rect r = frame.rect;
	int32 dx = 0, dy = 0;
	clipToAncestors (parent, r, dx, dy);
	offsetRect (r, -dx - frame.rect.left, -dy - frame.rect.top);
	result.rect = r;
	return !r.isEmpty ();
}

bool UView::invalid ()
{
	URect whole;
	return invalidRect (getSize (whole));
}

bool UView::invalidInParent ()
{
	// The frame is in the parent's local coordinates, just what its invalidRect expects. This
	// covers the whole frame even where the size rect differs from it.
	return parent ? parent->invalidRect (frame) : false;
}

bool UView::redraw ()
{
	URect visible;
	// A view wholly clipped away has nothing to paint, which counts as success.
	if (getVisibleRect (visible))
		return invalidAndRedraw (visible);
	return true;
}
