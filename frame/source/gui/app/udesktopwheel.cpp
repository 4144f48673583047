/*
 * Routes a wheel turn to the view that should take it, and finds the value under the mouse by the
 * same walk over nested views. A captured view gets the turn exclusively; otherwise the registered
 * dispatcher is asked first, then the view that took the last turn, then the views under the
 * point, starting from the end of the collected list. A view that answers 1 ends the search and is
 * remembered with the time and point. The guard holding it registers as its dependent, so the
 * memory is cleared when the view is destroyed.
 */
#include "gui/app/udesktop.h"

#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "collect/cmobject.h"

#include <cmath>
#include <windows.h>

namespace {

// A previous wheel target is asked again only this soon and this near.
constexpr uint32 kWheelReuseMilliseconds = 1000;
constexpr double kWheelReuseDistance = 5.0;

constexpr int32 kAxisHorizontal = 2;
constexpr int32 kAxisVertical = 1;
constexpr int32 kObjectDestroyed = 2;

FMessage* newWheelMessage (double distance, int32 axis)
{
	auto* message = new FMessage ("Wheel");
	message->setFloat ("Distance", distance);
	message->setInt64 ("Axis", axis);
	return message;
}

// Both wheel messages for one event, released with the scope.
class WheelMessages
{
public:
	// Built once per event and reused for each view asked, so a handler sees the same message
	// objects as the views before it.
	WheelMessages (double dx, double dy)
	: dx (dx)
	, dy (dy)
	, horizontal (newWheelMessage (dx, kAxisHorizontal))
	, vertical (newWheelMessage (dy, kAxisVertical))
	{}
	~WheelMessages ()
	{
		horizontal->release ();
		vertical->release ();
	}
	// Only the axes that turned; true when either answer was 1.
	bool sendTo (UView* view) const
	{
		// Held across both calls, since a handler may drop the last other reference to the view.
		// The second axis is sent even when the first was used.
		view->addRef ();
		bool used = false;
		if (dx != 0.0 && view->handleMessage (horizontal) == 1)
			used = true;
		if (dy != 0.0 && view->handleMessage (vertical) == 1)
			used = true;
		view->release ();
		return used;
	}
	// A copy would release the same two messages a second time.
	WheelMessages (const WheelMessages&) = delete;
	WheelMessages& operator= (const WheelMessages&) = delete;

private:
	double dx;
	double dy;
	FMessage* horizontal;
	FMessage* vertical;
};

bool isWindowEnabled (UWindow* window)
{
	return (window->getViewFlags () & UView::kDisabled) == 0;
}

// The view itself, then every visible subview under p (local coordinates of
// view) and, recursively, theirs: outermost first.
void collectViewsAtPoint (UView* view, const UPoint& p, std::vector<UView*>& list)
{
	// The starting view is added without a visibility or hit test. If A, holding button a, and its
	// later sibling B overlap under the point, the list is view, A, a, B; callers read it
	// backwards and so ask B first.
	list.push_back (view);
	for (UView* subview : view->getSubviews ())
	{
		if (!subview->isVisible () || !subview->getFrame ().rect.pointInside (p.point))
			continue;
		// The hit test above uses the parent's coordinates, in which the frame is given; only the
		// recursion needs local ones.
		UPoint local (p);
		subview->parentToLocal (local);
		collectViewsAtPoint (subview, local, list);
	}
}

bool isNear (const UPoint& a, const UPoint& b)
{
	// Widened before subtracting, so distant points can't overflow. An offset of 3 and 4 gives
	// exactly 5.0, which no longer counts as near.
	double x = static_cast<double> (a.point.x) - b.point.x;
	double y = static_cast<double> (a.point.y) - b.point.y;
	return std::sqrt (x * x + y * y) < kWheelReuseDistance;
}

} // namespace

//------------------------------------------------------------------------------
// The wheel guard
//------------------------------------------------------------------------------
UDesktop::WheelGuard::~WheelGuard ()
{
	set (nullptr);
}

void UDesktop::WheelGuard::set (UView* newView)
{
	// Setting the same view again must not register the guard twice.
	if (newView == view)
		return;
	if (view)
		view->removeDependent (this);
	view = newView;
	if (view)
		view->addDependent (this);
}

void UDesktop::WheelGuard::update (FUnknown* changedObject, int32 message)
{
	if (message != kObjectDestroyed || !view)
		return;
	// The view is in its destructor: only the update handler is told.
	if (IUpdateHandler* handler = FObject::getUpdateHandler ())
		handler->removeDependent (changedObject, this);
	// Cleared directly, because set would call removeDependent on the dying view.
	view = nullptr;
}

tresult UDesktop::WheelGuard::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (FUnknown::iid == iid || IDependent::iid == iid))
	{
		*obj = static_cast<IDependent*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

//------------------------------------------------------------------------------
// Routing
//------------------------------------------------------------------------------
bool UWindow::onWheel (double horizontal, double vertical, const Point& where)
{
	return gDesktop && gDesktop->onMouseWheel (horizontal, vertical, UPoint (where), this);
}

bool UDesktop::onMouseWheel (double dx, double dy, const UPoint& where, UView* view)
{
	WheelMessages messages (dx, dy);

	if (captureView)
	{
		// Capture ends any running turn, so the first one after it looks for its view afresh.
		wheelTarget.set (nullptr);
		UWindow* window = captureView->getWindow ();
		if (window && !isWindowEnabled (window))
			return false;
		return messages.sendTo (captureView);
	}

	UWindow* window = view ? view->getWindow () : nullptr;
	if (!window || !isWindowEnabled (window) || (captureWindow && captureWindow != window))
		return false;

	if (UEventHandlerRegistry::dispatcher
	    && UEventHandlerRegistry::dispatcher->onMouseWheel (window, where.point.x, where.point.y,
	                                                        UEventHandlerRegistry::wheelDistance (dx),
	                                                        UEventHandlerRegistry::wheelDistance (dy)))
		return true;

	// The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
	// it is 512 milliseconds.
	uint32 now = GetTickCount ();
	// A turn that continues the last one stays with its view even when
	// another view has come under the mouse meanwhile.
	if (UView* target = wheelTarget.get ())
		if (now - lastWheelTime <= kWheelReuseMilliseconds && isNear (where, lastWheelPoint)
		    && messages.sendTo (target))
		{
			lastWheelTime = now;
			// Moves along with each turn, so nearness is measured from the last turn and not from
			// the first.
			lastWheelPoint = where;
			return true;
		}

	// A target that is too old, too far away or unwilling is forgotten before the search.
	wheelTarget.set (nullptr);
	std::vector<UView*> views;
	collectViewsAtPoint (view, where, views);
	// A disabled view takes nothing, and nor does anything inside it.
	for (size_t i = 0; i < views.size (); i++)
		if (!views[i]->isEnabled ())
		{
			views.resize (i);
			break;
		}
	for (auto it = views.rbegin (); it != views.rend (); ++it)
		if (messages.sendTo (*it))
		{
			wheelTarget.set (*it);
			lastWheelTime = now;
			lastWheelPoint = where;
			return true;
		}
	return false;
}

bool UDesktop::findValueUnderMouse (UValue*& value, FString& name, int32 mode)
{
	UPoint where;
	if (!mouseWindow || !mouseWindow->getMousePosition (where))
		return false;
	std::vector<UView*> views;
	collectViewsAtPoint (mouseWindow, where, views);
	for (auto it = views.rbegin (); it != views.rend (); ++it)
	{
		// Converted afresh from window coordinates for each view, since the list mixes nesting
		// levels.
		UPoint local (where);
		(*it)->windowToLocal (local);
		if ((*it)->getPlugValue (local, mode != 0, value, name))
			return true;
	}
	return false;
}
