// UDesktop's focus navigation: Tab and Shift+Tab through the focus order,
// Left and Right between sibling controls, and the nearest view on a side.

#include "gui/app/udesktop.h"

#include "collect/cmarray.h"
#include "gui/app/uviewinput.h"
#include "gui/dialogs/ukeycode.h"

#include <cstdint>

namespace {

enum : uint8
{
	kKeyTab = 2,
	kKeyLeft = 11,
	kKeyUp = 12,
	kKeyRight = 13,
	kKeyDown = 14,
	kKeyPageUp = 15,
	kKeyPageDown = 16
};

enum : int32
{
	kTabOrder = 0,
	kHorizontal = 1,
	kVertical = 2
};

// The visible rect of a view in screen coordinates.
Rect screenRect (UView* view)
{
	URect visible;
	view->getVisibleRect (visible);
	UPoint topLeft (visible.rect.left, visible.rect.top);
	UPoint bottomRight (visible.rect.right, visible.rect.bottom);
	view->localToScreen (topLeft);
	view->localToScreen (bottomRight);
	return Rect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y);
}

// True when the candidate lies wholly beyond the focus rect on the side asked
// for; a view that overlaps the focus on that axis never qualifies.
bool liesBeyond (const Rect& focus, const Rect& candidate, int32 direction, bool forward)
{
	if (direction == kHorizontal)
		return forward ? candidate.left >= focus.right : candidate.right <= focus.left;
	return forward ? candidate.top >= focus.bottom : candidate.bottom <= focus.top;
}

// The deepest candidate nearest to the focus view's top-left corner, on the
// side asked for; the first in collection order among equally near ones.
UView* findSpatial (UView* focus, FocusNavigationFilter& filter, int32 direction, bool forward)
{
	if (direction != kHorizontal && direction != kVertical)
		return nullptr;
	UView* top = focus;
	while (top->getParent ())
		top = top->getParent ();
	CmArray candidates;
	top->collectDeepestViews (filter, candidates);

	Rect from = screenRect (focus);
	UView* best = nullptr;
	int64_t bestDistance = 0;
	for (int32 i = 0; i < candidates.getCount (); i++)
	{
		UView* view = static_cast<UView*> (candidates.at (i));
		if (view == focus)
			continue;
		Rect to = screenRect (view);
		if (!liesBeyond (from, to, direction, forward))
			continue;
		int64_t dx = to.left - from.left;
		int64_t dy = to.top - from.top;
		int64_t distance = dx * dx + dy * dy;
		if (!best || distance < bestDistance)
		{
			best = view;
			bestDistance = distance;
		}
	}
	return best;
}

} // namespace

bool UDesktop::moveFocus (bool forward, bool arrow, int32 direction, int32 filterMode)
{
	FocusNavigationFilter filter (filterMode);
	UView* focus = focusView;
	if (!focus)
	{
		if (arrow)
			return false;
		UWindow* window = findWindowByType (kModal);
		if (!window)
			window = findWindowByType (kDocument);
		// The first candidate also when moving backward.
		UView* first = window ? window->findFirstDeepest (filter) : nullptr;
		if (!first)
			return false;
		giveFocusTo (first);
		return true;
	}

	if (arrow && !focus->isKindOf ("UControl", true) && !focus->isKindOf ("UMatrixClient", true))
		return false;

	// An ancestor may decide the order among its descendants itself.
	for (UView* ancestor = focus->getParent (); ancestor; ancestor = ancestor->getParent ())
	{
		IFocusNavigator* navigator = nullptr;
		if (ancestor->queryInterface (IFocusNavigator::iid.bytes (), reinterpret_cast<void**> (&navigator)) != kResultOk ||
		    !navigator)
			continue;
		UView* next = navigator->nextView (focus, forward, arrow, direction);
		navigator->release ();
		if (next)
		{
			URect whole;
			next->makeRectVisible (next->getSize (whole), 0);
			giveFocusTo (next);
			return true;
		}
	}

	UWindow* window = focus->getWindow ();
	if (!window)
		return false;

	UView* found = nullptr;
	if (direction == kTabOrder)
	{
		// Search after the reference in ever wider containers; the arrow keys
		// stay inside the focus view's parent.
		UView* reference = focus;
		for (UView* container = focus->getParent (); container; container = container->getParent ())
		{
			found = forward ? container->findNextView (filter, reference) : container->findPreviousView (filter, reference);
			if (found || arrow)
				break;
			reference = container;
		}
		if (!found)
		{
			UView* scope = arrow && focus->getParent () ? focus->getParent () : window;
			found = forward ? scope->findFirstDeepest (filter) : scope->findLastDeepest (filter);
		}
	}
	else
		found = findSpatial (focus, filter, direction, forward);

	if (!found || found == focus)
		return false;
	giveFocusTo (found);
	return true;
}

bool UDesktop::handleNavigationKey (const UKeyCode& key)
{
	if (key.modifiers & (UKeyCode::kAlt | UKeyCode::kControl | UKeyCode::kMeta))
		return false;
	uint8 code = key.virtualKey;
	// A view holding the capture lets its parent see the keys that move
	// inside it first.
	if (focusView && focusView == captureView && focusView->getParent ())
		if (code == kKeyTab || code == kKeyUp || code == kKeyDown || code == kKeyPageUp || code == kKeyPageDown)
			if (focusView->getParent ()->onKeyDown (key))
				return true;
	switch (code)
	{
		case kKeyTab:
			return moveFocus (!(key.modifiers & UKeyCode::kShift), false, kTabOrder, 0);
		case kKeyLeft:
			return moveFocus (false, true, kTabOrder, 0);
		case kKeyRight:
			return moveFocus (true, true, kTabOrder, 0);
		default:
			return false;
	}
}
