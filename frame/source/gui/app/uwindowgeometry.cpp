// UWindow: position and size within the limits, the traffic with the native
// window, collected updates, placing on the monitors and the stored placement.

#include "gui/app/uwindow.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uapp.h"
#include "gui/app/ubaseview.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/icontroller.h"
#include "gui/draw/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Yields -1 without an application, so the comparisons with mode 0 in this code fail and document
// windows get no special treatment.
int32 applicationMode ()
{
	return gApplication ? gApplication->getStartupMode () : -1;
}

// The class name is part of the lookup, which is what makes the cast valid. Null means no table or
// no such point.
UPoint* findPoint (FSortedAttributeTable* table, const char8* key)
{
	return table ? static_cast<UPoint*> (table->getObjectOfClass (key, "UPoint")) : nullptr;
}

// The point kept under key, made when missing.
UPoint& usePoint (UView& view, const char8* key)
{
	if (UPoint* p = findPoint (view.getAttributes (), key))
		return *p;
	UPoint* p = new UPoint;
	view.useAttributes ().setObject (key, p, 1);
	return *p;
}

// A common area, not only a touching edge.
bool overlaps (const Rect& a, const Rect& b)
{
	return a.overlapWidth (b) > 0 && a.overlapHeight (b) > 0;
}

// Compares doubled centres, so nothing is lost to halving, and sums in 64 bits so large
// coordinates do not overflow. The result is four times the squared distance and is good for
// comparison alone: spans 0 to 10 and 20 to 40 give 10 - 60 = -50, hence 2500, where the true
// distance 25 gives 625.
int64 centreDistance (const Rect& a, const Rect& b)
{
	int64 dx = (int64 (a.left) + a.right) - (int64 (b.left) + b.right);
	int64 dy = (int64 (a.top) + a.bottom) - (int64 (b.top) + b.bottom);
	return dx * dx + dy * dy;
}

} // namespace

//------------------------------------------------------------------------------
const FString& UWindow::getSettingsName ()
{
	if (!settingsName.isEmpty ())
		return settingsName;
	const char8* derived = className ();
	if (subviews.size () == 1 && subviews[0]->isKindOf ("UBaseView"))
	{
		UView* content = subviews[0];
		// A plain UBaseView says nothing about its content, so the controller's class names the
		// window instead. If the controller is no CmObject, the window's own class name stays.
		if (!content->isA ("UBaseView"))
			derived = content->className ();
		else if (CmObject* object = castToCmObject (controller))
			derived = object->className ();
	}
	// The derived name is kept, so a later change of content or controller does not move the
	// window to another settings group.
	settingsName.assign (derived);
	return settingsName;
}

// Null or empty text clears the name, and the next getSettingsName derives one again.
void UWindow::setSettingsName (const char8* text, int32 version)
{
	settingsName.assign (text ? text : "");
	settingsVersion = version;
}

void UWindow::getPosition (UPoint& p) const
{
	p.point = Point (frame.rect.left, frame.rect.top);
}

void UWindow::getSize (UPoint& s) const
{
	s.point = Point (getWidth (), getHeight ());
}

// Left and top hold the minimum, right and bottom the maximum. With a minimum of 200 and a maximum
// of 100, a width of 150 becomes 100 and then 200.
void UWindow::clampSize (int32& width, int32& height) const
{
	// The maximum first, so the minimum wins.
	width = std::max (std::min (width, sizeLimits.rect.right), sizeLimits.rect.left);
	height = std::max (std::min (height, sizeLimits.rect.bottom), sizeLimits.rect.top);
}

// The base class goes first, so the window's limits have the last word. The result is true when
// those limits changed the rectangle.
bool UWindow::constrainSize (URect& rect)
{
	UView::constrainSize (rect);
	int32 width = rect.rect.getWidth (), height = rect.rect.getHeight ();
	clampSize (width, height);
	if (width == rect.rect.getWidth () && height == rect.rect.getHeight ())
		return false;
	rect.setWidth (width);
	rect.setHeight (height);
	return true;
}

void UWindow::setPosition (const UPoint& p)
{
	// An explicit position given before the native window exists replaces a pending request to
	// centre it.
	if (!platformWindow)
		removeAttribute ("centerOnCreate");
	// While updates are collected, just the frame moves. Fitting to the monitors and the native
	// call wait for collectUpdates (0).
	if (isCollectingUpdates ())
	{
		frame.rect.moveTo (p.point);
		return;
	}
	UPoint corner (p);
	fitToMonitors (corner);
	if (platformWindow)
	{
		UPoint client;
		getSize (client);
		// The native window gets position and client size together, so the current size is passed
		// along. The frame member is not written on this path.
		platformWindow->setFrame (corner, client);
		notifyChange (11);
	}
	else
		frame.rect.moveTo (corner.point);
}

void UWindow::setSize (const UPoint& s)
{
	int32 width = s.point.x, height = s.point.y;
	clampSize (width, height);
	// Compared after clamping, so a request beyond the limits does nothing when the window already
	// has the limiting size.
	if (width == getWidth () && height == getHeight ())
		return;
	if (platformWindow && !isCollectingUpdates ())
	{
		UPoint corner, client (width, height);
		getPosition (corner);
		platformWindow->setFrame (corner, client);
		notifyChange (11);
		return;
	}
	// Frame and client area grow by the same difference, which preserves the decorations. With a
	// frame 110 wide and a client 100 wide, asking for 150 gives a difference of 50 and a frame of
	// 160.
	int32 dx = width - getWidth (), dy = height - getHeight ();
	URect newFrame (frame), newSize (size);
	newFrame.setRightBottom (newFrame.rect.right + dx, newFrame.rect.bottom + dy);
	newSize.setRightBottom (newSize.rect.right + dx, newSize.rect.bottom + dy);
	setRects (newFrame, newSize);
}

void UWindow::setRects (const URect& newFrame, const URect& newSize)
{
	if (newFrame.rect == frame.rect && newSize.rect == size.rect)
		return;
	URect oldSize (size);
	bool wasMoved = newFrame.rect.left != frame.rect.left || newFrame.rect.top != frame.rect.top;
	bool sized = !(newSize.rect == size.rect);
	// Both rectangles are in place before the callbacks run, so sizeChanged and moved see the new
	// geometry. The old size survives in a copy because sizeChanged needs it to resize the
	// subviews.
	frame = newFrame;
	size = newSize;
	if (sized)
		sizeChanged (oldSize);
	if (wasMoved)
		moved ();
	notifyChange (11);
}

bool UWindow::moved ()
{
	if (UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onWindowMoved (this);
	return UView::moved ();
}

bool UWindow::sizeChanged (const URect& oldSize)
{
	// Mouse or focus capture is dropped when the capturing view sits in this window, and left
	// alone when it belongs to another.
	if (gDesktop)
		if (UView* capture = gDesktop->getCaptureView ())
			if (capture->getWindow () == this)
				gDesktop->releaseFocusOf (nullptr);
	sizeToFit ();
	// Subviews may resize or move the window while they are laid out. Collecting turns that into
	// one native update, and it ends here only if it began here, so an outer collection stays
	// open.
	bool wasCollecting = isCollectingUpdates ();
	collectUpdates (1);
	resizeSubviews (oldSize, subviews);
	if (!wasCollecting)
		collectUpdates (0);
	if ((style & kResizable) && (style & kSizeGrip) && platformWindow && oldSize.rect.getWidth () != getWidth ())
	{
		// The grip square, widened by the width change.
		UScheme* scheme = getScheme ();
		const int32 grip = scheme ? scheme->getMetric (6) : 0;
		// Going from 300 to 340 with a grip of 16 gives a change of 40 and a left edge of 340 - 16
		// - 40 = 284. That is where the old grip began, so its remains are repainted too.
		int32 change = std::abs (getWidth () - oldSize.rect.getWidth ());
		invalidRect (URect (getWidth () - grip - change, getHeight () - grip, getWidth (), getHeight ()));
	}
	if (controller)
	{
		// The message is created with a reference of its own, which is released after the
		// controller has been notified.
		FMessage* message = new FMessage ("MsgWindowSized");
		message->setObject ("OldSize", new URect (oldSize), true);
		notifyController ("MsgWindowSized", message);
		message->release ();
	}
	if (UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onWindowSized (this);
	return true;
}

// Before a native window exists there are no decorations to allow for, so the client area equals
// the frame, moved to the origin. Afterwards the size is left alone.
void UWindow::sizeToFit ()
{
	if (!platformWindow)
		size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
}

bool UWindow::setFrame (const URect& r, bool)
{
	if (r.rect == frame.rect)
		return true;
	// The client size is the new frame size less the present decorations: a new width of 400 with
	// a frame of 310 and a client of 300 gives 400 + 300 - 310 = 390.
	UPoint position (r.rect.left, r.rect.top);
	// The decorations keep their size.
	UPoint client (r.rect.getWidth () + getWidth () - frame.rect.getWidth (),
	               r.rect.getHeight () + getHeight () - frame.rect.getHeight ());
	UWindow* host = getWindow ();
	// Position and size are changed in two steps, and collecting joins them into one native
	// update. If a collection was already running, its starter finishes it.
	bool wasCollecting = host->isCollectingUpdates ();
	host->collectUpdates (1);
	if (position.point.x != frame.rect.left || position.point.y != frame.rect.top)
		setPosition (position);
	if (client.point.x != getWidth () || client.point.y != getHeight ())
	{
		setSize (client);
		notifySizeDependents ();
	}
	if (!wasCollecting)
		host->collectUpdates (0);
	return true;
}

// Zero or negative entries keep the existing limit, so a caller can change one side alone. A
// window outside the new limits is resized at once.
void UWindow::setSizeLimits (const URect& limits)
{
	if (limits.rect.left > 0)
		sizeLimits.rect.left = limits.rect.left;
	if (limits.rect.top > 0)
		sizeLimits.rect.top = limits.rect.top;
	if (limits.rect.right > 0)
		sizeLimits.rect.right = limits.rect.right;
	if (limits.rect.bottom > 0)
		sizeLimits.rect.bottom = limits.rect.bottom;
	int32 width = getWidth (), height = getHeight ();
	clampSize (width, height);
	if (width != getWidth () || height != getHeight ())
		setSize (UPoint (width, height));
}

// Mode 0 ends collecting and sends the result, mode 1 starts it and records the geometry, and
// other modes start it without recording. Calls are not counted: a single 0 ends it, so nested
// users must check isCollectingUpdates first and leave an outer collection open.
void UWindow::collectUpdates (int32 mode)
{
	if (mode != 0)
	{
		bool was = isCollectingUpdates ();
		setWindowFlag (kCollecting, true);
		// Recorded at the first start alone. A nested start would overwrite the original geometry
		// with an intermediate one, and the comparison at the end would miss the change.
		if (mode == 1 && !was)
		{
			getPosition (usePoint (*this, "collectUpdatePosition"));
			getSize (usePoint (*this, "collectUpdateClientSize"));
		}
		return;
	}
	bool was = isCollectingUpdates ();
	// Cleared before the native call, so a setPosition or setSize reached from there is no longer
	// held back.
	setWindowFlag (kCollecting, false);
	if (!was || !platformWindow)
		return;
	UPoint position, client;
	getPosition (position);
	getSize (client);
	UPoint* recordedPosition = findPoint (attributes, "collectUpdatePosition");
	UPoint* recordedSize = findPoint (attributes, "collectUpdateClientSize");
	// If the geometry ended where it started, the native window is not touched and no change is
	// announced.
	if (recordedPosition && *recordedPosition == position && recordedSize && *recordedSize == client)
		return;
	fitToMonitors (position);
	platformWindow->setFrame (position, client);
	notifyChange (11);
}

//------------------------------------------------------------------------------
// Monitors
//------------------------------------------------------------------------------
int32 UWindow::getMonitorIndex ()
{
	if (!gDesktop)
		return -1;
	// The centre of the visible part decides, so a window spanning two monitors belongs to the one
	// holding that point. It must be converted to screen coordinates before the desktop is asked.
	URect visible;
	getVisibleRect (visible);
	UPoint centre;
	visible.getCenter (centre);
	localToScreen (centre);
	return gDesktop->getMonitorIndex (centre);
}

bool UWindow::moveToMonitor (int32 index)
{
	if (getWindowType () == kDocument && applicationMode () == 0)
		return false;
	URect target;
	if (!gDesktop || !gDesktop->getMonitorRect (index, target, false))
		return false;
	int32 current = getMonitorIndex ();
	if (current == index)
		return true;
	URect here;
	if (!gDesktop->getMonitorRect (current, here, false))
		return false;
	// The offset from the monitor's corner is kept: a window at 2020 on a monitor starting at 1920
	// lands at 100 on one starting at 0. setPosition then fits the result, since the target may be
	// smaller.
	UPoint p (frame.rect.left - here.rect.left + target.rect.left, frame.rect.top - here.rect.top + target.rect.top);
	setPosition (p);
	return true;
}

bool UWindow::fitToMonitors (UPoint& p)
{
	bool fullScreen = getWindowType () == kFullScreen;
	// False means that p stands as it was given. Document windows in mode 0 are not fitted, and
	// neither are windows that opt out through shouldFitToMonitors.
	if ((getWindowType () == kDocument && applicationMode () == 0) || !shouldFitToMonitors () || !gDesktop)
		return false;
	int32 count = gDesktop->getMonitorCount ();
	if (count <= 0)
		return false;

	// Tests the present frame size at the proposed position, so a size change must already be in
	// the frame to be taken into account.
	Rect w = frame.rect;
	w.moveTo (p.point);
	Rect visibleUnion;
	bool haveUnion = false, partlyVisible = false;
	bool haveCorner = false, haveBest = false, haveFallback = false;
	Rect corner, best, fallback;
	for (int32 i = 0; i < count; i++)
	{
		URect monitor;
		if (!gDesktop->getMonitorRect (i, monitor, !fullScreen))
			continue;
		const Rect& m = monitor.rect;
		if (fullScreen)
		{
			// A full-screen window must sit on a monitor's corner. A point already there is fine,
			// a point inside a monitor snaps to that monitor's corner, and a point on none goes to
			// monitor 0.
			if (p.point.x == m.left && p.point.y == m.top)
				return false;
			if (m.pointInside (p.point))
			{
				p.point = Point (m.left, m.top);
				return true;
			}
			if (i == 0)
			{
				fallback = m;
				haveFallback = true;
			}
			continue;
		}
		if (m.rectInside (w))
			return false;
		if (overlaps (m, w))
		{
			Rect overlap;
			m.intersect (w, overlap);
			if (haveUnion)
				visibleUnion.join (overlap);
			else
				visibleUnion = overlap;
			haveUnion = true;
			// The window may straddle monitors and still be fully visible. At 1800 to 2000 with a
			// border at 1920, the parts 1800 to 1920 and 1920 to 2000 join to the whole window, so
			// nothing moves.
			if (visibleUnion == w)
				return false;
			partlyVisible = true;
		}
		if (m.pointInside (p.point))
		{
			corner = m;
			haveCorner = true;
		}
		// The monitor holding the window's top left corner outranks the best match. The loop still
		// goes on, because a later monitor may complete the visible area.
		if (haveCorner)
			continue;
		if (!haveBest)
		{
			best = m;
			haveBest = true;
			continue;
		}
		// Candidates are ranked by a real common area first, then by horizontal overlap, then by
		// vertical overlap on a tie. The centre distance decides when neither overlaps
		// horizontally.
		bool overlapsNew = overlaps (m, w), overlapsBest = overlaps (best, w);
		if (overlapsNew != overlapsBest)
		{
			if (overlapsNew)
				best = m;
			continue;
		}
		int32 hNew = m.overlapWidth (w), hBest = best.overlapWidth (w);
		int32 vNew = m.overlapHeight (w), vBest = best.overlapHeight (w);
		if (hNew > 0 || hBest > 0)
		{
			if (hNew > hBest || (hNew == hBest && vNew > vBest))
				best = m;
		}
		else if (centreDistance (m, w) < centreDistance (best, w))
			best = m;
	}
	if (fullScreen)
	{
		if (!haveFallback)
			return false;
		p.point = Point (fallback.left, fallback.top);
		return true;
	}
	if (!haveCorner && !haveBest)
		return false;
	const Rect& m = haveCorner ? corner : best;
	int32 width = w.getWidth (), height = w.getHeight ();
	// At least 50 units must stay on the monitor in each direction, or the whole extent of a
	// smaller window.
	int32 mw = std::min (width, 50), mh = std::min (height, 50);
	Rect allowed;
	if (partlyVisible)
	{
		// On a monitor from 0 to 1920, a window 400 wide may have its left edge from 50 - 400 =
		// -350 to 1920 - 50 = 1870. The top may not go above the monitor, which keeps the upper
		// edge reachable.
		allowed = Rect (m.left + mw - width, m.top, m.right - mw, m.bottom - mh);
		// A window without frame, title bar or resizable border may not hang over the bottom edge.
		if (!(style & (kFrame | kTitleBar | kResizable)))
			allowed.bottom = m.bottom - height;
	}
	else
		allowed = Rect (m.left, m.top, m.right - width, m.bottom - height);
	Point q = p.point;
	if (q.x >= allowed.left && q.x < allowed.right && q.y >= allowed.top && q.y < allowed.bottom)
		return false;
	// The lower bound is applied last, so the top left corner wins when the window is too large.
	// For a height of 1200 on a monitor from 0 to 1000, the bottom limit is -200, and the final
	// maximum brings y back to 0.
	q.y = std::max (std::min (q.y, allowed.bottom), allowed.top);
	q.x = std::max (std::min (q.x, allowed.right), allowed.left);
	p.point = q;
	return true;
}

//------------------------------------------------------------------------------
// Stored placement
//------------------------------------------------------------------------------
bool UWindow::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	UPoint position, client;
	getPosition (position);
	getSize (client);
	URect restored;
	// A maximized document window in mode 0 stores the native window's normal rectangle, so a
	// later restore gets the unmaximized placement instead of the maximized one.
	if (isMaximized () && getWindowType () == kDocument && applicationMode () == 0 && platformWindow
	    && platformWindow->getNormalRect (restored))
	{
		position.point = Point (restored.rect.left, restored.rect.top);
		client.point = Point (restored.rect.getWidth (), restored.rect.getHeight ());
	}
	a->setObject ("Position", new UPoint (position), true);
	if (style & kResizable)
		a->setObject ("Size", new UPoint (client), true);
	// Both states are written when set and otherwise omitted. On restore a missing entry leaves
	// the window's state alone.
	if (isMinimized ())
		a->setInt64 ("Minimized", 1);
	if (isMaximized ())
		a->setInt64 ("Maximized", 1);
	if ((style & kOpacityAdjustable) && (style & kOpacityStyle))
		a->setFloat ("Opacity", opacity);
	if (style & kStoreSubviews)
		storeSubviewState (*a);
	// The controller's optional part; a controller without it adds nothing.
	TRefHolder<IControllerAttributes> part (controller, IControllerAttributes::iid);
	if (part)
		part->storeWindowAttributes (this, a);
	return true;
}

bool UWindow::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	int32 value = 0;
	if ((style & kMaximizeBox) && a->getInt32 ("Maximized", value))
	{
		// Maximizing is postponed only when both desktop flags are set. With one or none of them
		// it happens immediately.
		uint32 deferBoth = UDesktop::kFocusSwitchSuspended | UDesktop::kDesktopWindowReady;
		if (gDesktop && (gDesktop->getFlags () & deferBoth) == deferBoth)
			setWindowFlag (kMaximizeDeferred, value != 0);
		else
			setMaximized (value != 0);
	}
	if ((style & kMinimizeBox) && a->getInt32 ("Minimized", value))
		setMinimized (value != 0);
	// Position and size are skipped for a hidden window that already has a native window and a
	// non-zero show state. All three conditions must hold.
	if (!(!isVisible () && platformWindow && showState != 0))
	{
		// getObject hands over a reference of its own.
		if (auto* position = static_cast<UPoint*> (a->getObject ("Position", "UPoint")))
		{
			setPosition (*position);
			position->release ();
		}
		if (style & kResizable)
			if (auto* s = static_cast<UPoint*> (a->getObject ("Size", "UPoint")))
			{
				setSize (*s);
				s->release ();
			}
	}
	if ((style & kOpacityAdjustable) && (style & kOpacityStyle))
	{
		double level = 1.0;
		a->getFloat ("Opacity", level);
		setOpacity (static_cast<float> (level));
	}
	if (style & kStoreSubviews)
		restoreSubviewState (*a);
	// The controller's optional part; a controller without it adds nothing.
	TRefHolder<IControllerAttributes> part (controller, IControllerAttributes::iid);
	if (part)
		part->restoreWindowAttributes (this, a);
	return true;
}

void UWindow::storeSubviewState (FAttributes& a)
{
	// A base view that is the window's content stores through the window:
	// it must not be asked again while the window stores.
	if (inSubviewState)
		return;
	inSubviewState = true;
	storeState (a);
	inSubviewState = false;
}

void UWindow::restoreSubviewState (FAttributes& a)
{
	if (inSubviewState)
		return;
	// Storing and restoring share this flag, so a restore reached from within a store is ignored
	// as well, and the other way round.
	inSubviewState = true;
	// The same state may be read again by a later restore.
	a.rewindLists ();
	restoreState (a);
	inSubviewState = false;
}

void UWindow::storePlacement ()
{
	// A window that was not opened writes nothing, which leaves an earlier stored placement
	// intact.
	if (!(windowFlags & kOpened))
		return;
	FDefaults* group = FDefaultPool::instance ()->getDefaults (getSettingsName ().text8 (), settingsVersion, true);
	if (!group)
		return;
	if (style & (kStoreSize | kStoreLocation))
	{
		// A full-screen window is described by its monitor alone. An index of -1 is not written,
		// so the previous entry stays.
		if (getWindowType () == kFullScreen)
		{
			int32 index = getMonitorIndex ();
			if (index >= 0)
				group->setInt ("MonitorIndex", index);
		}
		else
		{
			UPoint position, client;
			getPosition (position);
			getSize (client);
			URect restored;
			if (isMaximized () && getWindowType () == kDocument && applicationMode () == 0 && platformWindow
			    && platformWindow->getNormalRect (restored))
			{
				position.point = Point (restored.rect.left, restored.rect.top);
				client.point = Point (restored.rect.getWidth (), restored.rect.getHeight ());
			}
			// Size and location have separate style flags, so a window may store one without the
			// other.
			if (style & kStoreSize)
				group->setObject ("Size", new UPoint (client));
			if (style & kStoreLocation)
				group->setObject ("Location", new UPoint (position));
		}
	}
	// Without subviews nothing is written, so an existing "Subviews" entry is not replaced by an
	// empty one.
	if ((style & kStoreSubviews) && !subviews.empty ())
	{
		FAttributes* state = new FAttributes;
		storeSubviewState (*state);
		group->setObject ("Subviews", state);
	}
	if ((style & kOpacityAdjustable) && (style & kOpacityStyle))
		group->setFloat ("Opacity", opacity);
}
