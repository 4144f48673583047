/*
 * Runs a pop-up that follows the mouse over the cells of a list and reports the cell chosen.
 * popupView places the content in a UTrackingPopupWindow and dispatches events until that window
 * is closing. The window turns mouse and key input into cells by asking its client, and writes the
 * current cell straight into the caller's row and column. Each decision passes through
 * closeWithChoice, which fills the chosen flag that popupView returns. One module-wide pointer
 * holds the open pop-up, so a second one is refused while it is set.
 */
#include "gui/dialogs/utrackingpopup.h"

#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"
#include "gui/views/umatrixview.h"
#include "gui/views/uscrollview.h"

#include <windows.h>

#include <algorithm>
#include <new>

namespace trackingpopup {

constexpr uint8 kKeyReturn = 4;
constexpr uint8 kKeyEscape = 6;
constexpr uint8 kKeyEnter = 19;
constexpr int32 kMonitorInset = 8;
constexpr int32 kScrollMetric = 7;
// Lower bound in milliseconds, needed because the formula in getScrollDelay reaches zero and goes
// negative at larger distances.
constexpr int32 kShortestDelay = 5;

// The one scroll view among the content's views, else the content itself
// when it scrolls.
UScrollView* findScrollView (UView* content)
{
	if (!content)
		return nullptr;
	CmArray found (4);
	// The array only borrows the views it collects and must not release them.
	found.ownership = 0;
	content->collectViewsOfClass ("UScrollView", found, true);
	// With two or more scroll views it is unclear which one to drive, so none of them is taken.
	if (found.getCount () == 1)
		return static_cast<UScrollView*> (found.at (0));
	return content->isKindOf ("UScrollView") ? static_cast<UScrollView*> (content) : nullptr;
}

// The one tracked pop-up that is open, with a reference.
UTrackingPopupWindow* openPopup = nullptr;

void tellListener (UPopupTrackingClient* client, const char8* id, UWindow* window)
{
	CmObject* listener = client->getListener ();
	if (!listener)
		return;
	// If the allocation fails, the listener misses the message and the pop-up carries on.
	FMessage* message = new (std::nothrow) FMessage (id);
	if (!message)
		return;
	message->setObject ("Window", static_cast<CmObject*> (window), false);
	if (message->isMessage ("Before Open"))
		message->setObject ("Owner", static_cast<CmObject*> (client->getOwner ()), false);
	listener->handleMessage (message);
	message->release ();
}

} // namespace trackingpopup


//------------------------------------------------------------------------------
// Clients
//------------------------------------------------------------------------------
UPopupTrackingClient::UPopupTrackingClient (UView* content, UView* owner, CmObject* listener)
: content (content), owner (owner), listener (listener)
{
	// Only the owner is counted. The content is not, so the caller must keep it alive as long as
	// the client.
	if (owner)
		owner->addRef ();
}

UPopupTrackingClient::~UPopupTrackingClient ()
{
	if (owner)
		owner->release ();
}

UMatrixPopupTrackingClient::UMatrixPopupTrackingClient (UMatrixView* content, UView* owner)
: UPopupTrackingClient (content, owner, nullptr), matrix (content)
{
}

bool UMatrixPopupTrackingClient::hitTest (const UPoint& where, int32& row, int32& column)
{
	// The matrix takes the column before the row, the reverse of this method's own order.
	URect cell;
	return matrix && matrix->hitTest (where, column, row, cell);
}

void UMatrixPopupTrackingClient::setHighlight (int32 row, int32 /*column*/, bool on)
{
	if (!matrix)
		return;
	// Highlighting is done through the matrix's selection, so getSelection later finds the row
	// under the mouse and Return can choose it.
	if (on)
		matrix->selectRow (row);
	else
		matrix->deselectRow (row);
}

bool UMatrixPopupTrackingClient::getSelection (int32& row, int32& column)
{
	row = matrix ? matrix->getFirstSelectedRow () : -1;
	column = 0;
	return row >= 0;
}

UTreePopupTrackingClient::UTreePopupTrackingClient (GTreeView* content, UView* owner)
: UPopupTrackingClient (content, owner, nullptr), tree (content)
{
}

GTreeViewer* UTreePopupTrackingClient::getViewer () const
{
	return tree ? tree->getViewer () : nullptr;
}

bool UTreePopupTrackingClient::hitTest (const UPoint& where, int32& row, int32& column)
{
	GTreeViewer* viewer = getViewer ();
	if (!viewer)
		return false;
	// The row test belongs to the viewer inside the tree view, which has its own coordinates; the
	// point gets there by way of the screen. A point above the viewer's top edge is no row.
	UPoint p (where);
	tree->localToScreen (p);
	viewer->screenToLocal (p);
	GTreeEntry* entry = nullptr;
	if (p.point.y < 0 || !viewer->rowAt (p, &entry, &row))
		return false;
	column = 0;
	return true;
}

void UTreePopupTrackingClient::setHighlight (int32 row, int32 /*column*/, bool on)
{
	GTreeViewer* viewer = getViewer ();
	if (!viewer)
		return;
	viewer->selectRowAt (row, on);
	// The selection is the focus row: a row the pointer left is no choice.
	GTreeEntry* focus = on ? nullptr : viewer->getFocusEntry ();
	// Focus is dropped just when it still lies on the row being left. When row 3 is turned off
	// while the focus is on row 5, the focus stays.
	if (focus && viewer->rowOfEntry (focus) == row)
		viewer->setFocusEntry (nullptr, false, false, false);
}

bool UTreePopupTrackingClient::getSelection (int32& row, int32& column)
{
	GTreeViewer* viewer = getViewer ();
	GTreeEntry* focus = viewer ? viewer->getFocusEntry () : nullptr;
	row = -1;
	column = 0;
	if (focus)
		row = viewer->rowOfEntry (focus);
	return row >= 0;
}

bool UTreePopupTrackingClient::handleMouseDown (const UPoint& where)
{
	return tree && tree->mouseDown (where);
}

//------------------------------------------------------------------------------
// UTrackingPopupWindow
//------------------------------------------------------------------------------
UTrackingPopupWindow::UTrackingPopupWindow (const URect& rect, int32 style, UPopupTrackingClient* client, int32& row,
                                            int32& column, bool& chosen)
: UPopupWindow (rect, style, nullptr), client (client), row (&row), column (&column), chosen (&chosen)
{
	setWindowFlag (kRunningPopup, true);
	setFocusable (true);
	scrollView = trackingpopup::findScrollView (client->getContent ());
	// Inside this body row, column and chosen are the caller's references, not the pointer members
	// of the same names. Starting from the client's present selection lets the first move take
	// that highlight away.
	client->getSelection (row, column);
	chosen = false;
}

UTrackingPopupWindow* UTrackingPopupWindow::getOpenPopup ()
{
	return trackingpopup::openPopup;
}

void UTrackingPopupWindow::closeWithChoice (bool choice)
{
	// The first decision holds until the close arrives.
	if (closeRequested)
		return;
	// The flag and the result are written before close, because the event loop in popupView may
	// end as soon as the window is closing.
	closeRequested = true;
	*chosen = choice && (*row >= 0 || *column >= 0);
	setWindowFlag (kRunningPopup, false);
	close ();
}

void UTrackingPopupWindow::track (const UPoint& where)
{
	UView* content = client->getContent ();
	int32 r = -1;
	int32 c = -1;
	if (content)
	{
		// The point comes in window terms and is moved into the content's own, so the bounds to
		// test against start at 0, 0.
		UPoint p (where);
		content->parentToFrame (p);
		URect bounds (0, 0, content->getFrame ().rect.getWidth (), content->getFrame ().rect.getHeight ());
		if (!bounds.rect.pointInside (p.point) || !client->hitTest (p, r, c))
			r = c = -1;
	}
	// Most moves stay within one cell; leaving here spares the client needless highlighting.
	if (r == *row && c == *column)
		return;
	// The old cell is turned off before the new one is turned on. From row 3 to row 4 the client
	// hears (3, off) and then (4, on).
	if (*row != -1 || *column != -1)
		client->setHighlight (*row, *column, false);
	*row = r;
	*column = c;
	if (r != -1 || c != -1)
		client->setHighlight (r, c, true);
}

bool UTrackingPopupWindow::onMouseMove (const UPoint& where)
{
	track (where);
	return true;
}

bool UTrackingPopupWindow::onMouseEnter (const UPoint& where)
{
	track (where);
	return true;
}

int32 UTrackingPopupWindow::getScrollDelay (int32 distance)
{
	// The further out the mouse is, the faster it scrolls: 0 pixels give 105 ms, 35 give (7 - 3) *
	// 15 = 60 ms, 60 give 15 ms, and from 70 on the lower bound of 5 ms applies.
	return std::max ((7 - distance / 10) * 15, trackingpopup::kShortestDelay);
}

void UTrackingPopupWindow::scrollToward (const UPoint& where)
{
	bool up = where.point.y < 0;
	int32 step = 1;
	// A view whose own step is below 2 would creep, so the scheme's metric sets the step instead.
	if (scrollView->getVerticalStepSize () < 2)
		if (UScheme* scheme = UScheme::getMainScheme () ? UScheme::getMainScheme () : UScheme::currentOrDefault ())
			step = scheme->getMetric (trackingpopup::kScrollMetric);
	scrollView->setVScrollPosition (scrollView->getVScrollPosition () + (up ? -step : step));
}

bool UTrackingPopupWindow::readMouse (UPoint& where)
{
	POINT cursor {0, 0};
	if (!GetCursorPos (&cursor))
		return false;
	// The window's origin on the screen is taken from the cursor: an origin of (200, 100) and a
	// cursor at (230, 150) give (30, 50).
	UPoint origin (0, 0);
	localToScreen (origin);
	where = UPoint (cursor.x - origin.point.x, cursor.y - origin.point.y);
	return true;
}

void UTrackingPopupWindow::trackButton (UPoint where)
{
	// A press that arrives while the loop runs belongs to it.
	if (tracking)
		return;
	// Events are dispatched inside the loop and can lead back into mouseDown, so each way out has
	// to clear this flag again.
	tracking = true;
	UView* content = client->getContent ();
	// Events handled in the loop may close the window; this reference keeps the object valid until
	// the method returns.
	TRefHolder<UWindow> keep (this, true);
	bool scrolled = false;
	uint32 lastScroll = 0;
	for (;;)
	{
		track (where);
		UPoint local (where);
		content->parentToFrame (local);
		int32 height = content->getFrame ().rect.getHeight ();
		if (scrollView && (local.point.y < 0 || local.point.y > height))
		{
			// Pixels beyond the nearer edge: with a height of 200, y = 235 gives 35, and y = -12
			// gives 12.
			int32 distance = local.point.y < 0 ? -local.point.y : local.point.y - height;
			uint32 delay = static_cast<uint32> (getScrollDelay (distance));
			uint32 now = GetTickCount ();
			// The first step is taken at once and later ones wait for the delay. The unsigned
			// difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is 32.
			if (!scrolled || now - lastScroll >= delay)
			{
				scrollToward (local);
				scrolled = true;
				lastScroll = now;
			}
			else
				Sleep (delay - (now - lastScroll));
		}
		// The button as it is now, not as the last message taken saw it.
		bool held = gController ? (gController->getPhysicalMouseButtons () & 1) != 0 : isMouseButtonHeld ();
		if (hasWindowFlag (kClosing) || closeRequested || !held)
			break;
		// Pending events are handled here because the pop-up's normal event loop is held up while
		// this one runs.
		if (gController)
			gController->flushAllEvents ();
		if (gController && gController->isEscapePressed ())
		{
			tracking = false;
			closeWithChoice (false);
			return;
		}
		if (!readMouse (where))
			break;
	}
	tracking = false;
	if (hasWindowFlag (kClosing) || closeRequested)
		return;
	// The cell is taken once more at the point of release. A release inside the content closes the
	// pop-up; one outside leaves it open for another try.
	track (where);
	if (content->getFrame ().rect.pointInside (where.point))
		closeWithChoice (true);
}

bool UTrackingPopupWindow::mouseDown (const UPoint& where)
{
	UView* content = client->getContent ();
	URect whole (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
	// A press between the content and the window's edge is swallowed and changes nothing.
	bool inContent = content && content->getFrame ().rect.pointInside (where.point);
	if (!inContent)
	{
		if (!whole.rect.pointInside (where.point))
			closeWithChoice (false);
		return true;
	}
	UPoint local (where);
	content->parentToFrame (local);
	if (client->handleMouseDown (local))
		return true;
	// A control nested in the content gets its click by way of the content's mouseDown, and the
	// pop-up stays open without tracking.
	UView* hit = content->findViewAt (local, true);
	if (hit && hit != content && hit->isKindOf ("UControl"))
		return content->mouseDown (local);
	trackButton (where);
	return true;
}

bool UTrackingPopupWindow::offerKey (UView* view, const UKeyCode& key)
{
	if (!view)
		return false;
	// Depth first: the view itself, then its subviews in order, stopping at the first that takes
	// the key.
	if (view->onKeyDown (key))
		return true;
	for (UView* sub : view->getSubviews ())
		if (offerKey (sub, key))
			return true;
	return false;
}

bool UTrackingPopupWindow::onKeyDown (const UKeyCode& key)
{
	if (key.virtualKey == trackingpopup::kKeyEscape)
		closeWithChoice (false);
	else if (key.virtualKey == trackingpopup::kKeyReturn || key.virtualKey == trackingpopup::kKeyEnter)
	{
		int32 r = -1;
		int32 c = -1;
		// The client's selection counts here, not the cell last tracked, since keys may have moved
		// it. Without a selection the pop-up stays open.
		if (client->getSelection (r, c))
		{
			*row = r;
			*column = c;
			closeWithChoice (true);
		}
	}
	else
		offerKey (getFirstSubview (), key);
	return true;
}

//------------------------------------------------------------------------------
// UPopupWindow::popupView
//------------------------------------------------------------------------------
bool UPopupWindow::popupView (UPopupTrackingClient* client, const UPoint& position, int32& row, int32& column,
                              int32 windowStyle)
{
	if (trackingpopup::openPopup || !client || !client->getContent ())
		return false;
	UView* content = client->getContent ();
	URect rect (0, 0, content->getFrame ().rect.getWidth (), content->getFrame ().rect.getHeight ());
	// The content becomes a subview of the pop-up and so moves to its origin; the window takes
	// over the wanted position.
	content->setFrame (rect, false);
	rect.rect.moveTo (position.point);
	if (gDesktop)
	{
		gDesktop->moveRectOntoMonitor (position, rect, trackingpopup::kMonitorInset);
		gDesktop->setFocusView (nullptr);
	}
	// The window writes to this local variable through a pointer, so its decision has to fall
	// before this call returns.
	bool chosen = false;
	auto* popup = new (std::nothrow) UTrackingPopupWindow (rect, windowStyle, client, row, column, chosen);
	if (!popup)
		return false;
	// Closing gives up the reference the window was made with; this one
	// keeps it until the call ends.
	popup->addRef ();
	trackingpopup::openPopup = popup;
	// The window's subviews are released with it; the caller keeps its own.
	content->addRef ();
	popup->addView (content);
	UWindow* ownerWindow = client->getOwner () ? client->getOwner ()->getWindow () : nullptr;
	if (ownerWindow)
		popup->setOwner (ownerWindow);
	trackingpopup::tellListener (client, "Before Open", popup);
	popup->show ();
	if (gDesktop)
		gDesktop->setActiveWindow (popup);
	trackingpopup::tellListener (client, "Before Close", popup);
	// Mouse tracking is switched off for the loop, and switched on again afterwards only if this
	// call answered true.
	bool tracking = gController ? gController->setMouseTracking (false) : false;
	// The loop also ends when there is no controller or no event could be dispatched, which is why
	// the window may still be open below.
	while (!popup->hasWindowFlag (kClosing) && gController)
		if (!gController->dispatchOneEvent ())
			break;
	if (gDesktop)
		gDesktop->setActiveWindow (nullptr);
	if (tracking && gController)
		gController->setMouseTracking (true);
	// The content is taken out before the window goes, so that it is not released along with it.
	// The release then balances the addRef made before addView.
	popup->removeView (content);
	content->release ();
	if (!popup->hasWindowFlag (kClosing))
		popup->closeWindow ();
	// Cleared before the last release, so that getOpenPopup does not hand out a window that is
	// gone.
	trackingpopup::openPopup = nullptr;
	popup->release ();
	return chosen;
}
