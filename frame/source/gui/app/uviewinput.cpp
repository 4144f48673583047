// UView's input side: mouse clicks through the view tree, keys, the keyboard
// focus and the focus order, scrolling into sight, idle registration, hover
// claims and tooltips.

#include "gui/app/uviewinput.h"

#include "base/fattributetable.h"
#include "collect/cmcontainer.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"

#include <windows.h>

// 13A8D4A90905364B99B1F571E4E8769A in stored byte order.
const FUID IFocusNavigator::iid (0xA9D4A813, 0x05094B36, 0x99B1F571, 0xE4E8769A);
// Our own identifiers for the scroll view's two interfaces.
const FUID IScrollContainer::iid (0x6B1E3C52, 0x4D7A11F0, 0x8E2C5B9A, 0x31D04F17);
const FUID IScrollViewControl::iid (0x7C2F4D63, 0x5E8B22E1, 0x9F3D6CAB, 0x42E1502B);

namespace {

constexpr uint8 kKeyPageUp = 15;
constexpr uint8 kKeyPageDown = 16;
constexpr uint16 kLeftButton = 1;
constexpr uint16 kRightButton = 4;
constexpr const char8* kTooltipIdKey = "tipexID";

// Holds one reference to a view while calls into it may drop the tree's.
class ViewHold
{
public:
	explicit ViewHold (UView* v) : view (v) { view->addRef (); }
	~ViewHold () { view->release (); }
	ViewHold (const ViewHold&) = delete;
	ViewHold& operator= (const ViewHold&) = delete;

private:
	UView* view;
};

template <class Interface>
Interface* queryView (UView* view)
{
	Interface* result = nullptr;
	if (view && view->queryInterface (Interface::iid.bytes (), reinterpret_cast<void**> (&result)) != kResultOk)
		result = nullptr;
	return result;
}

bool disabledHere (const UView* view)
{
	return (view->getViewFlags () & UView::kDisabled) != 0;
}

// The post-order walk of the focus order: each subview's subtree, then the
// subview. With a start, nothing is accepted before start has been met, and
// start's own subtree is not entered.
UView* walkOrder (const UView* view, ViewFilter& filter, bool forward, UView* start, bool& passed)
{
	const std::vector<UView*>& subviews = view->getSubviews ();
	size_t count = subviews.size ();
	for (size_t n = 0; n < count; n++)
	{
		UView* sub = subviews[forward ? n : count - 1 - n];
		if (sub == start)
		{
			passed = true;
			continue;
		}
		if (UView* found = walkOrder (sub, filter, forward, start, passed))
			return found;
		if (passed && filter.accept (sub))
			return sub;
	}
	return nullptr;
}

} // namespace

//------------------------------------------------------------------------------
bool FocusNavigationFilter::acceptView (UView* view)
{
	if (!view->isFocusable () || !view->isVisible ())
		return false;
	for (const UView* v = view; v; v = v->getParent ())
		if (disabledHere (v))
			return false;
	if (view->isNavigationExcluded (option))
		return false;
	URect visible;
	return view->getVisibleRect (visible);
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
bool UView::mouseDown (const UPoint& where)
{
	if (viewFlags & kDisabled)
		return false;
	uint16 buttons = gController ? gController->getMouseButtons () : 0;
	bool rightClick = buttons == kRightButton;
	for (size_t i = subviews.size (); i-- > 0;)
	{
		// A handler may have removed subviews.
		if (i >= subviews.size ())
			continue;
		UView* sub = subviews[i];
		if (!sub->isVisible () || disabledHere (sub) || !sub->frame.rect.pointInside (where.point))
			continue;
		ViewHold hold (sub);
		UPoint local (where);
		sub->parentToLocal (local);

		if (sub->isFocusable () && buttons == kLeftButton && gDesktop)
		{
			UView* focus = gDesktop->getFocusView ();
			if (focus != sub)
			{
				// A click inside the current focus view keeps the focus there,
				// even when the focusable view around it is hit.
				bool keep = false;
				if (focus && focus->getWindow () == getWindow () && sub->containsView (focus))
				{
					UPoint p (local);
					sub->localToWindow (p);
					focus->windowToFrame (p);
					URect inner;
					keep = focus->getFrameSize (inner).rect.pointInside (p.point);
				}
				if (!keep)
					gDesktop->giveFocusTo (sub);
			}
		}

		// A right click goes only to views that take it themselves; the others
		// still pass it on to what lies inside them.
		bool passOn = !rightClick || (sub->viewFlags & kTakesRightClicks);
		if (!sub->isInside (local))
		{
			if (!passOn)
				continue;
			UPoint framePoint (where);
			sub->parentToFrame (framePoint);
			if (sub->mouseDownOutside (framePoint))
				return true;
			continue;
		}
		if (passOn ? sub->mouseDown (local) : sub->UView::mouseDown (local))
			return true;
	}
	return false;
}

bool UView::mouseUp (const UPoint& where)
{
	if (viewFlags & kDisabled)
		return false;
	for (size_t i = subviews.size (); i-- > 0;)
	{
		if (i >= subviews.size ())
			continue;
		UView* sub = subviews[i];
		UPoint local (where);
		sub->parentToLocal (local);
		// Unlike mouse down, the content extent decides, not the frame.
		if (!sub->isVisible () || disabledHere (sub) || !sub->isInside (local))
			continue;
		ViewHold hold (sub);
		if (sub->mouseUp (local))
			return true;
	}
	return false;
}

bool UView::getMousePosition (UPoint& where)
{
	UWindow* window = getWindow ();
	if (!window || !window->getMousePosition (where))
		return false;
	windowToLocal (where);
	return true;
}

UView* UView::findViewAt (const UPoint& where, bool recursive, ViewFilter* filter)
{
	for (size_t i = subviews.size (); i-- > 0;)
	{
		UView* sub = subviews[i];
		if (!sub->isVisible () || !sub->frame.rect.pointInside (where.point))
			continue;
		if (recursive)
		{
			UPoint local (where);
			sub->parentToLocal (local);
			if (UView* found = sub->findViewAt (local, true, filter))
				return found;
		}
		else if (!filter || filter->accept (sub))
			return sub;
	}
	return !filter || filter->accept (this) ? this : nullptr;
}

bool UView::collectViewsAt (const UPoint& where, CmContainer& collector, bool recursive, ViewFilter* filter)
{
	bool added = false;
	if (!filter || filter->accept (this))
		added = collector.add (this);
	for (UView* sub : subviews)
	{
		if (!sub->isVisible () || !sub->frame.rect.pointInside (where.point))
			continue;
		if (recursive)
		{
			UPoint local (where);
			sub->parentToLocal (local);
			if (sub->collectViewsAt (local, collector, true, filter))
				added = true;
		}
		else if ((!filter || filter->accept (sub)) && collector.add (sub))
			added = true;
	}
	return added;
}

void UView::claimMouseOver ()
{
	if (UWindow* window = getWindow ())
		window->setHoverViewNotify (this);
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
bool UView::onKeyDown (const UKeyCode& key)
{
	if (key.modifiers != 0)
		return false;
	if (key.virtualKey != kKeyPageUp && key.virtualKey != kKeyPageDown)
		return false;
	for (UView* p = parent; p; p = p->parent)
		if (p->isKindOf ("UScrollView", true))
		{
			IScrollViewControl* scrollView = queryView<IScrollViewControl> (p);
			if (!scrollView)
				return false;
			bool scrolled = scrollView->scroll (key.virtualKey == kKeyPageUp ? -2 : 2) != 0;
			scrollView->release ();
			return scrolled;
		}
	return false;
}

//------------------------------------------------------------------------------
// Focus
//------------------------------------------------------------------------------
void UView::takeFocus ()
{
	if (gDesktop)
		gDesktop->giveFocusTo (this);
}

bool UView::isFocused ()
{
	UWindow* window = getWindow ();
	// A render window keeps a focus of its own, apart from the desktop's.
	if (window && window->getWindowType () == UWindow::kRender)
		return window->getFocusView () == this;
	return gDesktop && gDesktop->getFocusView () == this;
}

UView* UView::findFirstDeepest (ViewFilter& filter) const
{
	bool passed = true;
	return walkOrder (this, filter, true, nullptr, passed);
}

UView* UView::findLastDeepest (ViewFilter& filter) const
{
	bool passed = true;
	return walkOrder (this, filter, false, nullptr, passed);
}

UView* UView::findNextView (ViewFilter& filter, UView* start) const
{
	bool passed = false;
	return walkOrder (this, filter, true, start, passed);
}

UView* UView::findPreviousView (ViewFilter& filter, UView* start) const
{
	bool passed = false;
	return walkOrder (this, filter, false, start, passed);
}

bool UView::collectDeepestViews (ViewFilter& filter, CmContainer& collector) const
{
	bool added = false;
	for (UView* sub : subviews)
	{
		bool inside = sub->collectDeepestViews (filter, collector);
		if (!inside && filter.accept (sub))
			inside = collector.add (sub);
		added = added || inside;
	}
	return added;
}

UView* UView::findFirstFocusCandidate (int32 option) const
{
	FocusNavigationFilter filter (option);
	return findFirstDeepest (filter);
}

UView* UView::findLastFocusCandidate (int32 option) const
{
	FocusNavigationFilter filter (option);
	return findLastDeepest (filter);
}

//------------------------------------------------------------------------------
// Scrolling into sight
//------------------------------------------------------------------------------
bool UView::makeRectVisible (const URect& rect, int32 option)
{
	int32 level = 0;
	IScrollContainer* container = nullptr;
	for (UView* p = parent; p && !container; p = p->parent, level++)
		container = queryView<IScrollContainer> (p);
	if (!container)
		return false;
	// level is one past the container's: 1 for the parent, 2 for the
	// grandparent. Further up, the parent repeats the walk with the rect in
	// its coordinates, so the container always gets the rect of a view at
	// most two levels below it.
	if (level <= 2)
	{
		bool result = container->makeRectVisible (rect, option);
		container->release ();
		return result;
	}
	container->release ();
	UPoint topLeft (rect.rect.left, rect.rect.top);
	UPoint bottomRight (rect.rect.right, rect.rect.bottom);
	localToParent (topLeft);
	localToParent (bottomRight);
	URect inParent (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
	return parent->makeRectVisible (inParent, option);
}

bool UView::makePointVisible (const UPoint& where, int32 option)
{
	return makeRectVisible (URect (where.point.x, where.point.y, where.point.x, where.point.y), option);
}

bool UView::setScrollPosition (const UPoint& where)
{
	IScrollViewControl* scrollView = queryView<IScrollViewControl> (getScrollView ());
	if (!scrollView)
		return false;
	UPoint offset;
	getWindowOffset (offset);
	bool set = false;
	auto scrollAxis = [&] (int32 wanted, int32 current, IValue* value, int32 step) {
		if (wanted < 0 || wanted == current || !value)
			return;
		if (step <= 0)
			step = 1;
		value->setIntAndEdit ((value->getInt () * step + (current - wanted)) / step);
		set = true;
	};
	scrollAxis (where.point.y, offset.point.y, scrollView->getVScrollValue (), scrollView->getVScrollStep ());
	scrollAxis (where.point.x, offset.point.x, scrollView->getHScrollValue (), scrollView->getHScrollStep ());
	scrollView->release ();
	return set;
}

//------------------------------------------------------------------------------
// Idle and tooltips
//------------------------------------------------------------------------------
void UView::registerDesktopView (bool state)
{
	if (gDesktop)
		gDesktop->registerView (this, state);
}

bool UView::hasTooltip () const
{
	return !tooltip.isEmpty () || getTooltipId () != nullptr;
}

bool UView::setTooltipId (const char8* text)
{
	return useAttributes ().setString8 (kTooltipIdKey, text ? text : "", false);
}

const char8* UView::getTooltipId () const
{
	return attributes ? attributes->getString8 (kTooltipIdKey) : nullptr;
}

//------------------------------------------------------------------------------
// Cursors
//------------------------------------------------------------------------------
bool UView::setCursor (UCursor* cursor)
{
	if (!gDesktop)
		return false;
	if (gDesktop->getCursor () == cursor)
		return true;
	return gDesktop->setCursor (cursor, this);
}

bool UView::setCursorByName (const char8* name)
{
	return setCursor (UCursor::getCursor (name));
}

// The device has the last word, whatever a view answers for its window: an
// up that went to another window (capture lost) never reaches the thread. Any
// button counts, as swapped buttons only rename them.
bool UView::isMouseButtonHeld ()
{
	if (getMouseButtons () == 0)
		return false;
	for (int key : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
		if (GetAsyncKeyState (key) & 0x8000)
			return true;
	return false;
}

bool UView::resetCursor ()
{
	return gDesktop && gDesktop->setCursor (nullptr, nullptr);
}
