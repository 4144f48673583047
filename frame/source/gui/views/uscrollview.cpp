/*
 * Shows a target view through a client area and moves it by two scroll values, one per axis.
 * Wheel, middle-button panning, page and line steps and animation only change a value; its
 * notification reaches objectChanged, which works out the pixel distance and has moveTarget shift
 * the target. In the other direction, changes of size, target or title height go through
 * updateScrollBars, which adds or removes automatic bars and recomputes the ranges. The layout
 * rects depend on the style bits, so a bit must be set or cleared before a rect is computed.
 * UScroller scrolls while the mouse is near an edge of the visible area.
 */
#include "gui/views/uscrollview.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucursor.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uscrollbar.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <new>

MetaClass UScrollClient::metaClass ("UScrollClient", &createFObject<UScrollClient>, nullptr, &UView::metaClass);
MetaClass UScrollView::metaClass ("UScrollView", &createFObject<UScrollView>, nullptr, &UView::metaClass);
MetaClass UScroller::metaClass ("UScroller", &createFObject<UScroller>, nullptr, &CmObject::metaClass);

namespace {

constexpr int32 kColumnHeaderHeightMetric = 15;
constexpr int32 kDefaultColumnHeaderHeight = 16;
constexpr int32 kWorkAreaBrush = 22;
constexpr int32 kFrameColor = 6;
constexpr int32 kAxisHorizontal = 2;
constexpr uint32 kShiftKey = 1;
constexpr uint32 kControlKey = 4;
constexpr uint16 kMiddleButton = 2;
constexpr const char8* kLastScrollKey = "lastScroll";

// Gives null for a null value and for a plain UValue. Callers then leave out what only a
// UScrollValue has: line, step and page sizes and the step converter.
UScrollValue* asScrollValue (UValue* value)
{
	if (value && value->isKindOf ("UScrollValue", true))
		return static_cast<UScrollValue*> (value);
	return nullptr;
}

uint32 currentModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

// Pixels of a position in units.
int32 toPixels (int32 position, int32 unit)
{
	// A unit of 0 or less means that positions already are pixels; with a unit of 20, position 3
	// is pixel 60.
	return unit > 0 ? position * unit : position;
}

// The position that brings [wantedStart, wantedEnd) into [visibleStart,
// visibleEnd) along one axis.
int32 computePosition (UValue* value, int32 unit, int32 visibleStart, int32 visibleEnd, int32 wantedStart,
                       int32 wantedEnd)
{
	if (!value)
		return 0;
	// The value counts in units but the rects are in pixels, so the sum is done in pixels and
	// divided back at the end.
	int32 current = value->getIntValue ();
	int32 p = toPixels (current, unit);
	// Only a wanted range that sticks out on one side causes a move. With unit 0, position 10,
	// visible 100 to 200 and wanted 230 to 250, the second case adds 250 - 200 and gives 60. A
	// wanted range that lies inside the visible one, covers it, or shares an edge with it returns
	// the current position unchanged.
	if (visibleStart > wantedStart && visibleEnd > wantedEnd)
		p += wantedStart - visibleStart;
	else if (visibleStart < wantedStart && visibleEnd < wantedEnd)
	{
		// A rect longer than the visible range shows its start.
		if (visibleEnd - visibleStart < wantedEnd - wantedStart)
			p += wantedStart - visibleStart;
		else
			p += wantedEnd - visibleEnd;
	}
	else
		return current;
	if (unit > 0)
		p /= unit;
	// The converter gets the travel direction, so that it can settle on the end of a step when
	// moving forward and on the start when moving back. It runs before constrainValue, so the
	// result still ends up within the value's limits.
	if (UScrollValue* scrollValue = asScrollValue (value))
		if (UScrollStepConverter* converter = scrollValue->getStepConverter ())
			p = converter->convertPosition (
			    p, p > current ? UScrollStepConverter::kStepEnd : UScrollStepConverter::kStepStart);
	return value->constrainValue (p);
}

} // namespace

//------------------------------------------------------------------------
// UScrollClient
//------------------------------------------------------------------------

UScrollClient::UScrollClient (const URect& frameRect) : UView (frameRect, nullptr)
{
	if (UScheme* scheme = getScheme ())
		background = scheme->getBrush (kWorkAreaBrush);
}

UScrollClient::UScrollClient () {}

UScrollClient::UScrollClient (const UScrollClient& other) : UView (other), background (other.background) {}

UScrollClient::~UScrollClient () {}

CmObject* UScrollClient::clone ()
{
	return new (std::nothrow) UScrollClient (*this);
}

// Null unless the direct parent is a scroll view. The methods below then work with a style of 0,
// which means an opaque background and no adjusting of the target.
UScrollView* UScrollClient::getScrollView () const
{
	if (parent && parent->isKindOf ("UScrollView", true))
		return static_cast<UScrollView*> (parent);
	return nullptr;
}

// Passes a context menu on only when it was opened on the client itself, that is, on the area the
// target leaves free. UScrollView::handleMessage does not pass this message to its target.
int32 UScrollClient::handleMessage (FMessage* message)
{
	if (message->isMessage ("ContextMenu") && message->getObject ("BaseView") == this)
		if (UView* first = getFirstSubview ())
			return first->handleMessage (message);
	return 0;
}

// Paints the background first and the subviews after it; in the other order the fill would cover
// the target.
bool UScrollClient::passRectToSubviews (const URect& rect)
{
	UScrollView* scrollView = getScrollView ();
	uint64 scrollStyle = scrollView ? scrollView->getStyle () : 0;
	if (!(scrollStyle & UScrollView::kTransparent))
	{
		UDrawPort port (this);
		port.setBrush (background);
		UView* target = getFirstSubview ();
		if ((scrollStyle & UScrollView::kTransparentContent) && target)
		{
			// Only the strips around the target's extent.
			const Rect& t = target->getFrame ().rect;
			Rect extent (t.left, t.top, t.left + target->getWidth (), t.top + target->getHeight ());
			int32 w = frame.rect.getWidth ();
			int32 h = frame.rect.getHeight ();
			// Left, top, right and bottom of the target; they may overlap at the corners. For a
			// client of 200 x 100 and a target of 150 x 300 at top -40, the extent is 0, -40, 150,
			// 260: only the right strip, 150 to 200, has an area, and the other three are skipped
			// as empty.
			const Rect strips[] = {Rect (0, 0, extent.left, h), Rect (0, 0, w, extent.top), Rect (extent.right, 0, w, h),
			                       Rect (0, extent.bottom, w, h)};
			for (const Rect& strip : strips)
				if (!strip.isEmpty ())
					port.fillRect (URect (strip));
		}
		else
			port.fillRect (rect);
	}
	return UView::passRectToSubviews (rect);
}

bool UScrollClient::sizeChanged (const URect& oldSize)
{
	if (UView* target = getFirstSubview ())
	{
		// The target hears of the new size before its frame is read below, because its handler may
		// change that frame itself.
		FMessage message ("UpdateSize");
		message.setObject ("OldSize", new URect (oldSize), true);
		message.setObject ("NewSize", new URect (size), true);
		target->handleMessage (&message);
		UScrollView* scrollView = getScrollView ();
		uint64 scrollStyle = scrollView ? scrollView->getStyle () : 0;
		URect f (target->getFrame ());
		// The height flag wins when both flags are set, as only one branch runs. Top and left stay
		// as they are, so the scroll position is kept.
		if (scrollStyle & UScrollView::kAdjustTargetHeight)
		{
			f.rect.bottom = f.rect.top + frame.rect.getHeight ();
			target->setFrame (f);
		}
		else if (scrollStyle & UScrollView::kAdjustTargetWidth)
		{
			f.rect.right = f.rect.left + frame.rect.getWidth ();
			target->setFrame (f);
		}
	}
	return UView::sizeChanged (oldSize);
}

// Frame changes of the first subview, the scrolled target, also change what can be scrolled, so
// the bars and ranges are brought up to date here. Other subviews just get their frame, and a null
// view is accepted without effect.
bool UScrollClient::setSubviewFrame (UView* view, const URect& rect, bool redraw)
{
	if (!view)
		return true;
	view->setFrame (rect, redraw);
	if (view == getFirstSubview ())
		if (UScrollView* scrollView = getScrollView ())
			scrollView->updateScrollBars ();
	return true;
}

//------------------------------------------------------------------------
// UScrollView: construction
//------------------------------------------------------------------------

UScrollView::UScrollView (const URect& frameRect, uint64 newStyle, UView* newTarget, int32 newTitleHeight)
: UView (frameRect, nullptr)
, style (newStyle)
, target (newTarget)
, titleHeight (newTitleHeight)
, barMargins (-1, -1, -1, -1)
{
	// A title height of -1 asks for the scheme's value, or the default when there is no scheme.
	// This must be settled before getClientRect, which places the client below the title.
	if (titleHeight == -1)
	{
		UScheme* scheme = UScheme::getMainScheme ();
		titleHeight = scheme ? scheme->getMetric (kColumnHeaderHeightMetric) : kDefaultColumnHeaderHeight;
	}
	// Has to come before getClientRect: it replaces a frame width or height of -1 and sets the
	// inner size that the layout rects are computed from.
	adjustAutoSize ();
	URect clientRect;
	getClientRect (clientRect);
	client = new UScrollClient (clientRect);
	client->setAttachment (kAttachAll);
	if (target)
		client->addView (target);
	addView (client);
	// Does by hand what bindValue does, but without addRef: the reference from new is the one this
	// view gives back when the value is replaced or the view destroyed.
	hValue = new UScrollValue;
	hValue->addDependent (this);
	vValue = new UScrollValue;
	vValue->addDependent (this);
	if (style & kHScroll)
		createHScrollBar ();
	if (style & kVScroll)
		createVScrollBar ();
	// Runs last because it needs the target, the client and both values in place. It may also add
	// or remove bars when the auto-hide flags are set.
	updateScrollBars ();
}

UScrollView::UScrollView () {}

UScrollView::UScrollView (const UScrollView& other)
: UView (other)
, style (other.style)
, cornerReserved (other.cornerReserved)
, target (other.target)
, client (other.client)
, titleView (other.titleView)
, titleHeight (other.titleHeight)
, barMargins (other.barMargins)
, hBar (other.hBar)
, vBar (other.vBar)
, lastH (other.lastH)
, lastV (other.lastV)
, hUnit (other.hUnit)
, vUnit (other.vUnit)
, hWheelStep (other.hWheelStep)
, vWheelStep (other.vWheelStep)
{
	bindValue (hValue, other.hValue);
	bindValue (vValue, other.vValue);
}

UScrollView::~UScrollView ()
{
	// A running scroll animation points at this view.
	UAnimationList::removeByKey (this);
	// Besides dropping the reference, this takes the view off the value's dependents. A value
	// shared with others can outlive the view and would otherwise notify a destroyed object.
	bindValue (hValue, nullptr);
	bindValue (vValue, nullptr);
}

CmObject* UScrollView::clone ()
{
	return new (std::nothrow) UScrollView (*this);
}

tresult UScrollView::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IScrollContainer::iid == iid)
	{
		addRef ();
		*obj = static_cast<IScrollContainer*> (this);
		return kResultOk;
	}
	if (iid && IScrollViewControl::iid == iid)
	{
		addRef ();
		*obj = static_cast<IScrollViewControl*> (this);
		return kResultOk;
	}
	return UView::queryInterface (iid, obj);
}

// Keeps one reference and one dependent entry for each bound value. Binding the same value again
// returns early, since releasing it first could destroy it.
void UScrollView::bindValue (UValue*& slot, UValue* value)
{
	if (slot == value)
		return;
	if (UValue* old = slot)
	{
		// Cleared before the old value is let go, so that a notification arriving meanwhile no
		// longer matches the slot in objectChanged.
		slot = nullptr;
		old->removeDependent (this);
		old->release ();
	}
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
		slot = value;
	}
}

int32 UScrollView::barThickness ()
{
	return UScrollBar::getThickness (this);
}

// A width or height of -1 means "as large as the target needs". With a target 400 wide, a vertical
// bar 16 thick and no border, the frame becomes 416 wide. Without a target the frame is left
// alone, and only the inner size is computed.
void UScrollView::adjustAutoSize ()
{
	if (target)
	{
		if (frame.rect.getWidth () == -1)
			frame.rect.right = frame.rect.left + target->getFrame ().rect.getWidth () +
			                   ((style & kVScroll) ? barThickness () : 0);
		if (frame.rect.getHeight () == -1)
			frame.rect.bottom = frame.rect.top + target->getFrame ().rect.getHeight () +
			                    ((style & kHScroll) ? barThickness () : 0);
	}
	sizeToFit ();
}

void UScrollView::sizeToFit ()
{
	// A border takes 2 pixels on each side, an outline 1, and the border wins when both are set. A
	// bordered frame of 200 x 100 gives a size rect of 2, 2, 198, 98.
	int32 b = (style & kBorder) ? 2 : ((style & kOutline) ? 1 : 0);
	size.rect = Rect (b, b, frame.rect.getWidth () - b, frame.rect.getHeight () - b);
}

//------------------------------------------------------------------------
// Style and parts
//------------------------------------------------------------------------

bool UScrollView::addStyle (uint32 low, uint32 high)
{
	// Set first, because the rects computed for the new bar and the client leave room for a bar
	// only when its style bit is set.
	style |= uint64 (low) | (uint64 (high) << 32);
	bool created = false;
	if ((low & kHScroll) && !hBar)
	{
		createHScrollBar ();
		created = hBar != nullptr;
		// The other bar has to be laid out again, since it gives up its last stretch to the corner
		// once both bars are there.
		layoutVScrollBar ();
	}
	if ((low & kVScroll) && !vBar)
	{
		createVScrollBar ();
		created = created || vBar != nullptr;
		layoutHScrollBar ();
	}
	// The client shrinks by the thickness of the new bar, so the ranges must be computed after its
	// frame is set, not before.
	if (created && client)
	{
		client->hide ();
		URect clientRect;
		getClientRect (clientRect);
		client->setFrame (clientRect);
		client->show ();
		updateScrollRanges ();
	}
	// Holds only when this flag is added by itself. Existing bars are then laid out again, because
	// the flag changes how they treat the views in their margins.
	if (low == kDisplaceNeighbours && high == 0)
	{
		layoutHScrollBar ();
		layoutVScrollBar ();
	}
	return created;
}

// The style bits are cleared in any case; the result tells only whether a bar was really taken
// away.
bool UScrollView::removeStyle (uint32 low, uint32 high)
{
	style &= ~(uint64 (low) | (uint64 (high) << 32));
	URect targetFrame;
	// Copied before the values go back to 0, since that change can move the target through
	// objectChanged. The new frame is worked out from this copy.
	if (target)
		targetFrame = target->getFrame ();
	int32 oldLeft = targetFrame.rect.left;
	bool removedH = false;
	bool removedV = false;
	if ((low & kHScroll) && hBar)
	{
		if (hValue)
			hValue->setIntValue (0);
		// Moves the frame to 0 and keeps its width: left -30 and right 270 become 0 and 300.
		targetFrame.rect.right -= targetFrame.rect.left;
		targetFrame.rect.left = 0;
		UControl* bar = hBar;
		// The member is cleared before the view is removed, so code that runs during removal sees
		// no bar. The local pointer is still needed to release it.
		hBar = nullptr;
		removeView (bar);
		bar->release ();
		layoutVScrollBar ();
		removedH = true;
	}
	if ((low & kVScroll) && vBar)
	{
		if (vValue)
			vValue->setIntValue (0);
		targetFrame.rect.bottom -= targetFrame.rect.top;
		targetFrame.rect.top = 0;
		UControl* bar = vBar;
		vBar = nullptr;
		removeView (bar);
		bar->release ();
		layoutHScrollBar ();
		removedV = true;
	}
	if (!removedH && !removedV)
		return false;
	if (client)
	{
		client->hide ();
		URect clientRect;
		getClientRect (clientRect);
		client->setFrame (clientRect);
		client->show ();
	}
	if (target)
	{
		// Without the vertical bar the client is wider, and the target is stretched to fill it but
		// never narrowed. A target 284 wide in a client that is now 300 wide becomes 300; one that
		// is 500 wide stays so.
		if (removedV && client)
			targetFrame.rect.right = std::max (targetFrame.rect.right, targetFrame.rect.left + client->getWidth ());
		if (removedH && client)
			targetFrame.rect.bottom = std::max (targetFrame.rect.bottom, targetFrame.rect.top + client->getHeight ());
		target->setFrame (targetFrame);
		int32 moved = targetFrame.rect.left - oldLeft;
		if ((style & kMoveTitle) && titleView && moved != 0)
		{
			URect titleFrame (titleView->getFrame ());
			titleFrame.rect.left += moved;
			titleView->setFrame (titleFrame);
		}
	}
	updateScrollRanges ();
	return true;
}

// Releases the old target and takes over the reference to the new one, as there is no addRef here.
// A null target is allowed and leaves the client empty.
bool UScrollView::setClient (UView* newTarget)
{
	if (client && target)
	{
		UView* old = target;
		target = nullptr;
		client->removeView (old);
		old->release ();
	}
	// No longer the offsets of the old target, so the next notification is not dismissed as
	// "nothing changed" when the new target starts at the same offset.
	lastH = -1;
	lastV = -1;
	target = newTarget;
	// Index 0 matters: UScrollClient treats its first subview as the scrolled target.
	if (client && target)
		client->insertView (0, target);
	updateScrollBars ();
	return true;
}

// Without the title style the view is refused and stays with the caller. Otherwise it is taken
// over without addRef, and the previous title view is removed and released.
bool UScrollView::setTitleView (UView* view)
{
	if (!(style & kTitle))
		return false;
	if (UView* old = titleView)
	{
		titleView = nullptr;
		removeView (old);
		old->release ();
	}
	titleView = view;
	if (view)
		addView (view);
	return true;
}

void UScrollView::setTitleHeight (int32 height)
{
	titleHeight = height;
	if (client)
	{
		URect clientRect;
		getClientRect (clientRect);
		client->setFrame (clientRect);
	}
	updateScrollBars ();
	// Tested only after updateScrollBars, which may just have added or removed this bar. Its top
	// edge follows the client's, so it moves with the title height.
	if (vBar)
	{
		URect barRect;
		getVScrollBarRect (barRect);
		vBar->setFrame (barRect);
	}
}

void UScrollView::setHScrollValue (UValue* value)
{
	if (value == hValue)
		return;
	// The view and its bar must share one value, so both are switched before the ranges are
	// computed for the new one.
	bindValue (hValue, value);
	if (hBar)
		hBar->setValue (value);
	updateScrollBars ();
}

void UScrollView::setVScrollValue (UValue* value)
{
	if (value == vValue)
		return;
	bindValue (vValue, value);
	if (vBar)
		vBar->setValue (value);
	updateScrollBars ();
}

IValue* UScrollView::getHScrollValue ()
{
	return hValue ? static_cast<IValue*> (hValue) : nullptr;
}

IValue* UScrollView::getVScrollValue ()
{
	return vValue ? static_cast<IValue*> (vValue) : nullptr;
}

int32 UScrollView::getHScrollPosition ()
{
	return hValue ? hValue->getIntValue () : 0;
}

int32 UScrollView::getVScrollPosition ()
{
	return vValue ? vValue->getIntValue () : 0;
}

void UScrollView::setHScrollPosition (int32 position)
{
	if (hValue)
		hValue->setIntValue (position);
}

void UScrollView::setVScrollPosition (int32 position)
{
	if (vValue)
		vValue->setIntValue (position);
}

// Sets the pixels per position for each axis. The ranges are counted in these units, so they have
// to be computed again at once; 0 makes positions plain pixels.
bool UScrollView::setStepSizes (int32 h, int32 v)
{
	hUnit = h;
	vUnit = v;
	updateScrollBars ();
	return true;
}

void UScrollView::setWheelSteps (int32 h, int32 v)
{
	hWheelStep = h;
	vWheelStep = v;
}

void UScrollView::setHScrollBarMargins (int32 left, int32 right)
{
	// Passing -2 or less keeps the current margin, so one end can be changed alone. Both -1 and 0
	// mean no margin, because the layout only looks at values above 0.
	if (left > -2)
		barMargins.rect.left = left;
	if (right > -2)
		barMargins.rect.right = right;
	layoutHScrollBar ();
	updateScrollBars ();
}

void UScrollView::setVScrollBarMargins (int32 top, int32 bottom)
{
	if (top > -2)
		barMargins.rect.top = top;
	if (bottom > -2)
		barMargins.rect.bottom = bottom;
	layoutVScrollBar ();
	updateScrollBars ();
}

void UScrollView::setBackground (const UBrush& brush)
{
	if (client)
		client->setBackground (brush);
}

const UBrush& UScrollView::getBackground () const
{
	// A reference has to be returned even without a client, so an empty brush that lives as long
	// as the program stands in.
	static UBrush none;
	return client ? client->getBackground () : none;
}

int32 UScrollView::getTargetWidth () const
{
	return target ? target->getFrame ().rect.getWidth () : 0;
}

int32 UScrollView::getTargetHeight () const
{
	return target ? target->getFrame ().rect.getHeight () : 0;
}

//------------------------------------------------------------------------
// Layout rects
//------------------------------------------------------------------------

void UScrollView::getClientRect (URect& rect)
{
	// Goes by the style bits, not by whether the bars exist. With a title of 16 plus the gap of 2,
	// a height of 300 and a horizontal bar 16 thick, the client runs from 18 to 284.
	int32 top = ((style & kTitle) ? titleHeight : 0) + ((style & kTitleGap) ? 2 : 0);
	int32 right = getWidth () - ((style & kVScroll) ? barThickness () : 0);
	int32 bottom = getHeight () - ((style & kHScroll) ? barThickness () : 0);
	rect.rect = Rect (0, top, right, bottom);
}

// Tells whether the view's bottom right corner falls on the window's size grip, which the bars
// must then leave free. In a window of 800 x 600 with bars 16 thick, the corner has to lie beyond
// 784 and 584. The window needs both the resizable and the size grip style.
void UScrollView::updateCornerReserved ()
{
	cornerReserved = false;
	UWindow* window = getWindow ();
	if (!window || (window->getStyle () & (UWindow::kResizable | UWindow::kSizeGrip)) !=
	                   (UWindow::kResizable | UWindow::kSizeGrip))
		return;
	int32 t = barThickness ();
	UPoint corner (getWidth (), getHeight ());
	localToWindow (corner);
	cornerReserved = corner.point.x > window->getWidth () - t && corner.point.y > window->getHeight () - t;
}

void UScrollView::getHScrollBarRect (URect& rect)
{
	// Refreshed on every call, since the answer changes with the view's place in the window.
	updateCornerReserved ();
	int32 t = barThickness ();
	int32 w = getWidth ();
	int32 h = getHeight ();
	// Without the style bit, top equals bottom and the rect is empty, at the lower edge of the
	// view.
	rect.rect = Rect (0, (style & kHScroll) ? h - t : h, w, h);
	if ((style & kVScroll) || cornerReserved)
		rect.rect.right -= t;
	if (barMargins.rect.right > 0)
		rect.rect.right -= barMargins.rect.right;
	if (barMargins.rect.left > 0)
		rect.rect.left += barMargins.rect.left;
}

void UScrollView::getVScrollBarRect (URect& rect)
{
	updateCornerReserved ();
	int32 t = barThickness ();
	int32 w = getWidth ();
	int32 h = getHeight ();
	URect clientRect;
	// The bar starts where the client starts, below the title, and not at the top of the view.
	getClientRect (clientRect);
	rect.rect = Rect ((style & kVScroll) ? w - t : w, clientRect.rect.top, w, h);
	if ((style & kHScroll) || cornerReserved)
		rect.rect.bottom -= t;
	if (barMargins.rect.bottom > 0)
		rect.rect.bottom -= barMargins.rect.bottom;
	if (barMargins.rect.top > 0)
		rect.rect.top += barMargins.rect.top;
}

bool UScrollView::getClientArea (URect& rect)
{
	if (client)
		rect = client->getFrame ();
	else
		getClientRect (rect);
	return true;
}

// Converts the rect from this view's coordinates to the target's, in place. The result tells
// whether it meets the target's area; the rect is converted even when it does not. Without a
// target it is left untouched.
bool UScrollView::convertToTarget (URect& rect)
{
	if (!target)
		return false;
	// The chain from the target up to this view, converted top down.
	std::vector<UView*> chain;
	for (UView* v = target; v && v != this; v = v->getParent ())
		chain.push_back (v);
	UPoint topLeft (rect.rect.left, rect.rect.top);
	UPoint bottomRight (rect.rect.right, rect.rect.bottom);
	for (auto at = chain.rbegin (); at != chain.rend (); ++at)
	{
		(*at)->parentToLocal (topLeft);
		(*at)->parentToLocal (bottomRight);
	}
	rect.rect = Rect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	Rect area (0, 0, target->getWidth (), target->getHeight ());
	Rect common;
	return common.intersect (rect.rect, area);
}

void UScrollView::showNeighbours (const URect& bar, bool vertical, int32 from, int32 to, bool state)
{
	// Walks over a copy, because showing or hiding a view can run code that changes the list of
	// subviews.
	for (UView* view : std::vector<UView*> (subviews))
	{
		if (view == client || view == hBar || view == vBar)
			continue;
		const Rect& f = view->getFrame ().rect;
		int32 start = vertical ? f.top : f.left;
		// The start edge decides, with "to" excluded, so a view that begins exactly where the
		// margin ends is not touched.
		if (start < from || start >= to)
			continue;
		// Only views beside the bar, not the title or the content above it.
		bool beside = vertical ? (f.right > bar.rect.left && f.left < bar.rect.right)
		                       : (f.bottom > bar.rect.top && f.top < bar.rect.bottom);
		if (!beside)
			continue;
		if (state)
			view->show ();
		else
			view->hide ();
	}
}

void UScrollView::layoutHScrollBar ()
{
	if (!hBar)
		return;
	URect r;
	getHScrollBarRect (r);
	if (style & kDisplaceNeighbours)
	{
		// Views in the margins are shown only while the bar between them is long enough; otherwise
		// they are hidden and the bar takes their space. In a view 100 wide with margins of 20 and
		// 30, the bar spans 20 to 70. If 50 is below the minimum, it becomes 0 to 100.
		bool longEnough = r.rect.getWidth () >= kMinNeighbourBarLength;
		int32 left = barMargins.rect.left;
		int32 right = barMargins.rect.right;
		if (left > 0)
		{
			showNeighbours (r, false, 0, left, longEnough);
			if (!longEnough)
				r.rect.left = 0;
		}
		if (right > 0)
		{
			// Must be called before the right edge is moved, because the margin is found from the
			// shortened bar's end.
			showNeighbours (r, false, r.rect.right, r.rect.right + right, longEnough);
			if (!longEnough)
				r.rect.right += right;
		}
	}
	hBar->setFrame (r);
}

void UScrollView::layoutVScrollBar ()
{
	if (!vBar)
		return;
	URect r;
	getVScrollBarRect (r);
	if (style & kDisplaceNeighbours)
	{
		bool longEnough = r.rect.getHeight () >= kMinNeighbourBarLength;
		int32 top = barMargins.rect.top;
		int32 bottom = barMargins.rect.bottom;
		if (top > 0)
		{
			// The margin lies between the start of the client area and the bar, so its start is
			// found by going back from the bar's top.
			int32 start = r.rect.top - top;
			showNeighbours (r, true, start, r.rect.top, longEnough);
			if (!longEnough)
				r.rect.top = start;
		}
		if (bottom > 0)
		{
			showNeighbours (r, true, r.rect.bottom, r.rect.bottom + bottom, longEnough);
			if (!longEnough)
				r.rect.bottom += bottom;
		}
	}
	vBar->setFrame (r);
}

namespace {

// The scheme's scroll bar (without any scheme the plain one); a value that is
// no scroll value is bound afterwards.
UControl* makeBar (UScheme* scheme, const URect& rect, int32 orientation, UValue* value)
{
	UControl* bar = scheme ? scheme->createStandardControl (UScheme::kScrollBar, rect, orientation, value, nullptr)
	                       : new (std::nothrow) UScrollBar (rect, orientation, asScrollValue (value));
	// asScrollValue gave the plain bar a null for such a value, so without this step the bar would
	// not be tied to the view's value.
	if (bar && value && !asScrollValue (value))
		bar->setValue (value);
	return bar;
}

} // namespace

void UScrollView::createHScrollBar ()
{
	// Only a provisional range for the new bar; updateScrollRanges sets the real maximum from the
	// client and target sizes.
	if (hValue)
		hValue->setMaxValue (10);
	URect r;
	getHScrollBarRect (r);
	hBar = makeBar (getScheme (), r, UScrollBar::kHorizontal, hValue);
	if (!hBar)
		return;
	// A new bar starts where the target stands.
	if (hValue && target)
		hValue->setIntValue (target->getFrame ().rect.left < 0 ? -target->getFrame ().rect.left / std::max (hUnit, 1) : 0);
	// The bar stretches with the view's width and stays at its lower edge.
	hBar->setAttachment (kAttachLeft | kAttachRight | kAttachBottom);
	addView (hBar);
}

void UScrollView::createVScrollBar ()
{
	if (vValue)
		vValue->setMaxValue (10);
	URect r;
	getVScrollBarRect (r);
	vBar = makeBar (getScheme (), r, UScrollBar::kVertical, vValue);
	if (!vBar)
		return;
	if (vValue && target)
		vValue->setIntValue (target->getFrame ().rect.top < 0 ? -target->getFrame ().rect.top / std::max (vUnit, 1) : 0);
	vBar->setAttachment (kAttachTop | kAttachRight | kAttachBottom);
	addView (vBar);
}

//------------------------------------------------------------------------
// Ranges and bars
//------------------------------------------------------------------------

void UScrollView::updateScrollBars ()
{
	if (target && client)
	{
		const Rect& t = target->getFrame ().rect;
		uint32 wanted = 0;
		uint32 unwanted = 0;
		if (style & kAutoHideHorizontal)
		{
			// Compares with the client as it is now, already reduced by the existing bars. A
			// target 290 wide fits a client of 300; once a vertical bar narrows the client to 284,
			// a later call asks for the horizontal bar as well.
			bool want = t.getWidth () > client->getFrame ().rect.getWidth ();
			if (want && !hBar)
				wanted |= kHScroll;
			else if (!want && hBar)
				unwanted |= kHScroll;
		}
		if (style & kAutoHideVertical)
		{
			bool want = t.getHeight () > client->getFrame ().rect.getHeight ();
			if (want && !vBar)
				wanted |= kVScroll;
			else if (!want && vBar)
				unwanted |= kVScroll;
		}
		// One direction per call: a bar gained may change what the other
		// axis needs.
		if (wanted && addStyle (wanted, 0))
			return;
		// When a style call reports a change it has already updated the ranges, so the method ends
		// there. If no bar could be made, the ranges are still updated below.
		if (unwanted && removeStyle (unwanted, 0))
			return;
	}
	updateScrollRanges ();
}

void UScrollView::updateScrollRanges ()
{
	if (!client)
		return;
	auto update = [&] (UValue* value, int32 visible, int32 total, int32 unit) {
		if (unit > 0)
		{
			// Visible units are rounded down and total units up, so the last partly filled unit
			// can still be reached. With unit 20, a client of 110 and a target of 205, that is 5
			// and 11, which makes the maximum 6.
			visible = visible / unit;
			total = (total + unit - 1) / unit;
		}
		visible = std::max (visible, 1);
		// A floor of 1 keeps an empty target or client from giving a zero page or a negative
		// maximum. Without a target, total and page are both 1 and the maximum is 0: nothing to
		// scroll.
		total = std::max (total, 1);
		// Ranges and position move together: the target must follow at once.
		bool wasImmediate = value->hasOptionBits (UValue::kImmediateNotification);
		value->setImmediateNotification (true);
		int32 page = std::min (visible, total);
		if (UScrollValue* scrollValue = asScrollValue (value))
		{
			// Without units a line is a fifth of the visible length and a page step leaves a tenth
			// in sight: for 200 visible pixels, 40 and 180.
			scrollValue->setLineSize (unit > 0 ? 1 : visible / 5);
			scrollValue->setScrollStep (visible - visible / 10);
			scrollValue->setPageSize (page);
		}
		value->setMaxValue (total - page);
		value->setImmediateNotification (wasImmediate);
	};
	// With a slave flag set, the range of that axis is left to whoever else controls the value.
	if (!(style & kSlaveTargetHorizontal) && hValue)
		update (hValue, client->getFrame ().rect.getWidth (), getTargetWidth (), hUnit);
	if (!(style & kSlaveTargetVertical) && vValue)
		update (vValue, client->getFrame ().rect.getHeight (), getTargetHeight (), vUnit);
}

//------------------------------------------------------------------------
// Following the values
//------------------------------------------------------------------------

void UScrollView::objectChanged (CmObject* object, int32 message)
{
	// Without a target nothing can move, and other messages carry no new position. The sender is
	// then checked against both values, since the view could be registered with other objects.
	if (!target || message != UValue::kChanged)
		return;
	if (object != static_cast<CmObject*> (hValue) && object != static_cast<CmObject*> (vValue))
		return;
	int32 dx = 0;
	int32 dy = 0;
	if (hValue)
	{
		int32 offset = toPixels (hValue->getIntValue (), hUnit);
		if (offset != lastH)
		{
			lastH = offset;
			// The target stands at minus its old offset, so this sum is the way still to go. With
			// the left edge at -20 and a new offset of 50, dx is 30 and the target moves 30 pixels
			// to the left.
			dx = offset + target->getFrame ().rect.left;
		}
	}
	if (vValue)
	{
		int32 offset = toPixels (vValue->getIntValue (), vUnit);
		if (offset != lastV)
		{
			lastV = offset;
			dy = offset + target->getFrame ().rect.top;
		}
	}
	if (dx == 0 && dy == 0)
		return;
	moveTarget (dx, dy);
}

// Takes the distance only for the title and the screen copy; the target itself is placed from
// lastH and lastV, which objectChanged must have set before. A view that is not visible gets its
// new frames but no drawing.
void UScrollView::moveTarget (int32 dx, int32 dy)
{
	UWindow* window = isVisible () ? getWindow () : nullptr;
	if (dx != 0 && titleView && (style & kMoveTitle))
	{
		// Pending drawing is carried out while the title still stands at its old place.
		if (window)
			window->update ();
		URect titleFrame (titleView->getFrame ());
		titleFrame.rect.left -= dx;
		titleView->setFrame (titleFrame, false);
		titleView->invalid ();
	}
	if (gDesktop && !(style & kKeepEditControl))
	{
		// An open edit control would stay where the field was.
		UView* edit = gDesktop->getFocusedEditView ();
		if (edit && edit->hasAncestor (this))
		{
			gDesktop->releaseEditFocus ();
			if (UWindow* holder = getWindow ())
				holder->update ();
		}
	}
	bool redrawNow = false;
	if (window && client)
	{
		// While the window collects updates, nothing is copied on the screen; the client is only
		// marked for redrawing.
		if (window->isCollectingUpdates ())
			client->invalid ();
		else
		{
			redrawNow = true;
			const Rect& area = client->getFrame ().rect;
			// The area that overlaps itself after the move. With a client 200 wide and dx 250
			// nothing is left over, so copying would be pointless and the whole client is redrawn.
			Rect kept (area.left + dx, area.top + dy, area.right + dx, area.bottom + dy);
			kept.bound (area);
			IPlatformWindow* platform = window->getPlatformWindow ();
			if ((style & kNoScreenCopy) || kept.isEmpty ())
				client->invalid ();
			else if (platform)
			{
				// The pixels that stay in sight move on the screen; the
				// platform window invalidates what is uncovered.
				URect visible;
				if (client->getVisibleRect (visible))
				{
					// The platform window scrolls in window coordinates, while the visible rect is
					// relative to the client.
					UPoint origin (0, 0);
					client->localToWindow (origin);
					visible.rect = Rect (visible.rect.left + origin.point.x, visible.rect.top + origin.point.y,
					                     visible.rect.right + origin.point.x, visible.rect.bottom + origin.point.y);
					platform->scroll (visible, UPoint (-dx, -dy));
				}
			}
			else
				redrawNow = false;
		}
	}
	URect targetFrame (target->getFrame ());
	int32 w = targetFrame.rect.getWidth ();
	int32 h = targetFrame.rect.getHeight ();
	targetFrame.rect = Rect (-lastH, -lastV, -lastH + w, -lastV + h);
	// Set without redrawing, since the copied pixels already show the new place. The update that
	// follows must come after this line, or the uncovered strip would be painted with the target
	// at its old position.
	target->setFrame (targetFrame, false);
	if (redrawNow)
		window->update ();
}

//------------------------------------------------------------------------
// Input
//------------------------------------------------------------------------

int32 UScrollView::handleMessage (FMessage* message)
{
	if (message->isMessage ("Wheel"))
	{
		uint32 modifiers = currentModifiers ();
		int32 axis = static_cast<int32> (message->getInt64 ("Axis"));
		double distance = message->getFloat ("Distance");
		// Shift, control, the style flag or a horizontal wheel axis each switch to the horizontal
		// value, and so does a missing vertical value.
		bool vertical = !(modifiers & (kShiftKey | kControlKey)) && !(style & kScrollWheelHorizontal) &&
		                axis != kAxisHorizontal && vValue;
		UValue* value = vertical ? vValue : hValue;
		if (!value)
			return 1;
		int32 step;
		if (vertical)
		{
			int32 clientHeight = client ? client->getHeight () : getHeight ();
			if (vWheelStep > 0)
				step = vUnit > 0 ? vWheelStep / vUnit : vWheelStep;
			else
				step = (vUnit > 0 ? clientHeight / vUnit : clientHeight) / 5;
		}
		else
		{
			int32 clientWidth = client ? client->getWidth () : getWidth ();
			if (hWheelStep > 0)
				step = hUnit > 0 ? hWheelStep / hUnit : hWheelStep;
			else
				// Negative on purpose: the horizontal wheel runs the other way.
				step = (hUnit > 0 ? clientWidth / hUnit : clientWidth) / -10;
		}
		// With nothing to scroll the message is reported as not handled, unlike the case of a
		// missing value above.
		if (value->getMaxValue () == value->getMinValue ())
			return 0;
		value->setIntAndEdit (static_cast<int32> (std::trunc (value->getIntValue () - step * distance)));
		return 1;
	}
	if (message->isMessage ("ContextMenu") || !target)
		return 0;
	return target->handleMessage (message);
}

// The number picks the axis, 1 for horizontal and 2 for vertical, and its sign the way. Anything
// else gives null, which makes the two methods below return false.
UValue* UScrollView::valueForDirection (int32 direction) const
{
	if (direction == -1 || direction == 1)
		return hValue;
	if (direction == -2 || direction == 2)
		return vValue;
	return nullptr;
}

bool UScrollView::scrollByPage (int32 direction)
{
	UScrollValue* scrollValue = asScrollValue (valueForDirection (direction));
	if (!scrollValue)
		return false;
	// The step set by updateScrollRanges, slightly less than a page, so part of the old content
	// stays in sight.
	int32 step = scrollValue->getScrollStep ();
	scrollValue->setIntValue (scrollValue->getIntValue () + (direction > 0 ? step : -step));
	return true;
}

bool UScrollView::scrollByLine (int32 direction)
{
	UScrollValue* scrollValue = asScrollValue (valueForDirection (direction));
	if (!scrollValue)
		return false;
	int32 step = scrollValue->getLineSize ();
	scrollValue->setIntValue (scrollValue->getIntValue () + (direction > 0 ? step : -step));
	return true;
}

uint16 UScrollView::liveMouseButtons ()
{
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool UScrollView::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UScrollView::trackMouse ()
{
	// Without a controller this returns false, which ends the loop in panWithMouse.
	return gController && gController->processEvents ();
}

// Only the middle button starts panning, and only inside a window, because panWithMouse uses the
// window without checking it. The call returns once panning has ended.
bool UScrollView::mouseDown (const UPoint& where)
{
	uint16 buttons = gController ? gController->getMouseButtons () : 0;
	if (!(buttons & kMiddleButton) || !getWindow ())
		return UView::mouseDown (where);
	panWithMouse (where);
	return true;
}

void UScrollView::panWithMouse (const UPoint& where)
{
	// The loop below processes events, and one of them may release this view; the holder keeps it
	// alive until the method is done.
	TRefHolder<UScrollView> hold (this);
	UWindow* window = getWindow ();
	FMessage willScroll ("WillScroll");
	window->handleMessage (&willScroll);
	int32 startH = getHScrollPosition ();
	int32 startV = getVScrollPosition ();
	UPoint last (where);
	if (gDesktop)
		gDesktop->pushCursor (UCursor::getCursor ("movehand"), this);
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		UPoint mouse;
		// An unmoved mouse is skipped, but the loop condition still runs trackMouse, so events go
		// on being processed.
		if (!readMousePosition (mouse) || mouse == last)
			continue;
		last = mouse;
		// Measured from the starting point and not from the last one, so limits hit on the way do
		// not add up to a drift. A press at y 100 dragged to y 70 gives startV + 30.
		setPositionOf (vValue, where.point.y - mouse.point.y + startV);
		setPositionOf (hValue, where.point.x - mouse.point.x + startH);
	}
	if (gDesktop)
		gDesktop->popCursor ();
	FMessage done ("ScrollDone");
	window->handleMessage (&done);
}

//------------------------------------------------------------------------
// Bringing into view
//------------------------------------------------------------------------

int32 UScrollView::computeVScrollPosition (const URect& visible, const URect& wanted)
{
	return computePosition (vValue, vUnit, visible.rect.top, visible.rect.bottom, wanted.rect.top, wanted.rect.bottom);
}

int32 UScrollView::computeHScrollPosition (const URect& visible, const URect& wanted)
{
	return computePosition (hValue, hUnit, visible.rect.left, visible.rect.right, wanted.rect.left, wanted.rect.right);
}

bool UScrollView::makeRectVisible (const URect& rect, int32 flags)
{
	if (!target)
		return false;
	URect visible;
	target->getVisibleRect (visible);
	// Both positions are computed before either value changes, because the visible rect only holds
	// for the current position.
	int32 v = computeVScrollPosition (visible, rect);
	int32 h = computeHScrollPosition (visible, rect);
	if ((flags & 0x2) && gController && gController->isAnimationEnabled ())
	{
		// The view is also the key of its animations, so a new request replaces a running one
		// instead of competing with it.
		UAnimationList::removeByKey (this);
		auto animate = [this] (UValue* value, int32 parameter, int32 position) {
			// An axis already in place gets no animation, though the method still returns true in
			// this branch.
			if (!value || value->getIntValue () == position)
				return;
			auto* mover = new (std::nothrow) UScrollAnimationTarget (this);
			if (!mover)
				return;
			animateValue (mover, parameter, value->getIntValue (), position, 350, this);
			// Gives up the reference from new, so the mover does not stay alive on this method's
			// account.
			mover->release ();
		};
		// Parameter 0 is the vertical value and 1 the horizontal one; setAnimationValue relies on
		// the same numbers.
		animate (vValue, 0, v);
		animate (hValue, 1, h);
		return true;
	}
	bool changed = setPositionOf (vValue, v);
	// The call stands first on purpose: with "changed" in front, a vertical move would keep the
	// horizontal one from being made.
	changed = setPositionOf (hValue, h) || changed;
	if (changed && (flags & 0x1))
		throttleScroll (target, -1);
	return changed;
}

bool UScrollView::setPositionOf (UValue* value, int32 position)
{
	if (!value)
		return false;
	int32 old = value->getIntValue ();
	value->setIntAndEdit (position);
	// Reads the value back instead of comparing with the requested position, so a request the
	// value did not follow counts as no change.
	return value->getIntValue () != old;
}

bool UScrollView::rectToClient (UView* view, URect& rect)
{
	// Climbs one parent at a time and stops below the scroll client or window. The rect ends up in
	// the coordinates of the view directly inside it, which for a scroll client is normally the
	// target.
	for (UView* p = view ? view->getParent () : nullptr; p; view = p, p = p->getParent ())
	{
		if (p->isKindOf ("UScrollClient", true) || p->isKindOf ("UWindow", true))
			break;
		UPoint topLeft (rect.rect.left, rect.rect.top);
		UPoint bottomRight (rect.rect.right, rect.rect.bottom);
		view->localToParent (topLeft);
		view->localToParent (bottomRight);
		rect.rect = Rect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	}
	return true;
}

// Keeps successive scroll steps on one view at least "interval" milliseconds apart by sleeping in
// the calling thread. The time of the last step is kept as an attribute on the view itself, so
// each view has its own pace, and the first call does not wait.
void UScrollView::throttleScroll (UView* view, int32 interval)
{
	if (!view)
		return;
	if (interval < 1)
		interval = kDefaultThrottle;
	FSortedAttributeTable& attributes = view->useAttributes ();
	int64 now = GetTickCount ();
	if (attributes.contains (kLastScrollKey))
	{
		// With the last step at 1000, an interval of 50 and the time now 1020, the wait is 30 and
		// 1050 is stored as the time of this step.
		int64 wait = attributes.getInt64 (kLastScrollKey) + interval - now;
		if (wait >= 1)
		{
			Sleep (static_cast<DWORD> (wait));
			attributes.setInt (kLastScrollKey, now + wait);
			return;
		}
	}
	attributes.setInt (kLastScrollKey, now);
}

//------------------------------------------------------------------------
// Window and size
//------------------------------------------------------------------------

bool UScrollView::sizeChanged (const URect& previousSize)
{
	UView::sizeChanged (previousSize);
	UWindow* window = getWindow ();
	if (!window)
	{
		updateScrollBars ();
		return true;
	}
	// The changes below are gathered into one update. If a caller is already collecting, that
	// state is left on, since ending it is up to the caller.
	bool wasCollecting = window->isCollectingUpdates ();
	if (!wasCollecting)
		window->collectUpdates (1);
	// Comes before the layout calls because it may create or remove the bars they place.
	updateScrollBars ();
	layoutHScrollBar ();
	layoutVScrollBar ();
	if (hBar && vBar)
	{
		// The square between the bars.
		int32 t = barThickness ();
		int32 edge = (style & kBorder) ? 2 : 0;
		Rect corner (getWidth () - t, getHeight () - t, getWidth () + edge, getHeight () + edge);
		// Extends the square by the growth so that its old place is redrawn too. If the view grows
		// from 300 to 340 and bars are 16 thick, left goes from 324 back to 284, where the old
		// square began. Shrinking adds nothing.
		corner.left -= std::max (0, getWidth () - previousSize.rect.getWidth ());
		corner.top -= std::max (0, getHeight () - previousSize.rect.getHeight ());
		UPoint topLeft (corner.left, corner.top);
		UPoint bottomRight (corner.right, corner.bottom);
		localToWindow (topLeft);
		localToWindow (bottomRight);
		window->invalidRect (URect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y));
	}
	if (!wasCollecting)
		window->collectUpdates (0);
	return true;
}

bool UScrollView::attachedToWindow (UView* parentView)
{
	bool result = UView::attachedToWindow (parentView);
	// Repeated here because the corner check in the bar rects needs a window and reserves nothing
	// without one.
	updateScrollBars ();
	layoutHScrollBar ();
	layoutVScrollBar ();
	return result;
}

bool UScrollView::removedFromWindow (UView* parentView)
{
	// A view outside any window should not go on being scrolled by an animation started earlier.
	UAnimationList::removeByKey (this);
	return UView::removedFromWindow (parentView);
}

bool UScrollView::draw (const URect& /*rect*/)
{
	if (!(style & (kBorder | kOutline)))
		return true;
	// The frame lies outside the size rect, around the whole frame.
	int32 b = (style & kBorder) ? 2 : 1;
	UDrawPort port (this);
	if (UScheme* scheme = getScheme ())
		port.setPen (UPen (scheme->getStandardColor (kFrameColor)));
	// Draws one-pixel frames from the outside in: for a border, first 2 pixels outside the size
	// rect and then 1.
	for (int32 i = 0; i < b; i++)
		port.frameRect (URect (-b + i, -b + i, getWidth () + b - i, getHeight () + b - i));
	return true;
}

//------------------------------------------------------------------------
// UScroller
//------------------------------------------------------------------------

UScroller::UScroller (int32 distance) : distance (distance) {}

UScroller::UScroller (const UScroller& other)
: CmObject (), scrollView (other.scrollView), distance (other.distance), hDelta (other.hDelta), vDelta (other.vDelta)
{}

CmObject* UScroller::clone ()
{
	return new (std::nothrow) UScroller (*this);
}

// Finds the nearest scroll view above the given view and the steps needed when the mouse is close
// to an edge of the visible part. Returns false with both deltas 0 when the mouse is far enough
// inside; the scroll view found is kept even then.
bool UScroller::findScrollView (UView* view)
{
	hDelta = 0;
	vDelta = 0;
	scrollView = nullptr;
	for (UView* v = view; v && !scrollView;)
	{
		UView* p = v->getParent ();
		if (!p)
			break;
		if (p->isKindOf ("UScrollView", true))
		{
			scrollView = static_cast<UScrollView*> (p);
			break;
		}
		UView* g = p->getParent ();
		if (g && g->isKindOf ("UScrollView", true))
		{
			scrollView = static_cast<UScrollView*> (g);
			break;
		}
		// Parent and grandparent have both been tested, so the climb goes on from the grandparent
		// without leaving out an ancestor.
		v = g;
	}
	if (!scrollView)
		return false;
	URect visible;
	view->getVisibleRect (visible);
	UPoint mouse;
	view->getMousePosition (mouse);
	// A square around the mouse that should be in sight. With visible 0 to 200, distance 10, unit
	// 0 and the mouse at 195, it reaches 205, so hDelta becomes 5 if the value still has room.
	URect wanted (mouse.point.x - distance, mouse.point.y - distance, mouse.point.x + distance,
	              mouse.point.y + distance);
	hDelta = scrollView->computeHScrollPosition (visible, wanted) - scrollView->getHScrollPosition ();
	vDelta = scrollView->computeVScrollPosition (visible, wanted) - scrollView->getVScrollPosition ();
	return hDelta != 0 || vDelta != 0;
}

void UScroller::reset ()
{
	scrollView = nullptr;
	hDelta = 0;
	vDelta = 0;
}

// Applies the deltas to the current position, so each further call moves by the same amount until
// findScrollView or reset changes them. Without a scroll view it does nothing.
void UScroller::scroll ()
{
	if (!scrollView)
		return;
	if (hDelta)
		UScrollView::setPositionOf (scrollView->getHValue (), scrollView->getHScrollPosition () + hDelta);
	if (vDelta)
		UScrollView::setPositionOf (scrollView->getVValue (), scrollView->getVScrollPosition () + vDelta);
	// Delivers waiting change notifications now, so the target has moved before the throttle puts
	// the thread to sleep.
	if (UpdateHandler* handler = UpdateHandler::instance ())
		handler->flushDeferredChanges (nullptr);
	UScrollView::throttleScroll (scrollView, distance);
}

//------------------------------------------------------------------------
// UScrollAnimationTarget
//------------------------------------------------------------------------

tresult UScrollAnimationTarget::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IAnimationTarget::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAnimationTarget*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Receives one animation step. The fraction is cut off, parameters other than 0 and 1 are ignored,
// and the position takes the same path as the other scrolling, through the value and
// objectChanged.
bool UScrollAnimationTarget::setAnimationValue (int32 parameter, double value)
{
	if (scrollView)
	{
		int32 position = static_cast<int32> (value);
		if (parameter == 0)
			UScrollView::setPositionOf (scrollView->getVValue (), position);
		else if (parameter == 1)
			UScrollView::setPositionOf (scrollView->getHValue (), position);
	}
	return true;
}
