// UWindow at run time: the messages it handles, keys and mouse from the
// platform, hover views, the modal loop, activation, minimize and maximize,
// and the close protocol.

#include "gui/app/uwindow.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/icontroller.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uievents.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/dialogs/uwindowmenu.h"

#include <new>
#include <vector>

namespace {

// Window position minus the grab point, in screen coordinates, of the one
// window drag in progress.
Point grabOffset;

// Compared with UKeyCode::virtualKey in onKeyDown. interpretFocusAction also builds keys from
// kKeyReturn and kKeyEscape, so one number serves both ways.
enum : uint8
{
	kKeyReturn = 4,
	kKeyEscape = 6,
	kKeyEnter = 19,
	kKeyF1 = 40,
	kKeyContextMenu = 58
};

// Holds one reference for its scope.
class WindowHold
{
public:
	explicit WindowHold (UWindow* w) : window (w) { window->addRef (); }
	~WindowHold () { window->release (); }
	// A copy would release a second time the one reference taken here.
	WindowHold (const WindowHold&) = delete;
	WindowHold& operator= (const WindowHold&) = delete;

private:
	UWindow* window;
};

// The views under a window point, outermost first (the window not included);
// front-most subviews are tried first.
void collectViewsAt (UView* parent, const UPoint& windowPoint, std::vector<UView*>& chain)
{
	const std::vector<UView*>& subviews = parent->getSubviews ();
	// Counts down because the front-most subview is last in the list. With three subviews i is 2,
	// 1, 0; an empty list ends at once.
	for (size_t i = subviews.size (); i-- > 0;)
	{
		UView* view = subviews[i];
		if (!(view->getViewFlags () & UView::kShown))
			continue;
		// windowToLocal changes the point in place, so each view starts from a fresh copy of the
		// window point.
		UPoint local (windowPoint);
		view->windowToLocal (local);
		if (!view->isInside (local))
			continue;
		chain.push_back (view);
		collectViewsAt (view, windowPoint, chain);
		// The first subview hit ends the search on this level; siblings behind it are not tried,
		// even if nothing in the front one takes the event.
		return;
	}
}

UPoint toView (UView* view, const UPoint& windowPoint)
{
	UPoint local (windowPoint);
	view->windowToLocal (local);
	return local;
}

} // namespace

//------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------
int32 UWindow::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("MenuSelect"))
	{
		// An entry of a window menu brings its window to the front.
		UMenuItem* item = castToMenuItem (message->getObject ("MenuItem"));
		// Only entries with a negative tag and this window as handler count. Others are answered
		// with -1 here and do not travel on to the controller.
		if (!item || item->getTag () >= 0 || item->getHandler () != this)
			return -1;
		activate ();
		return 1;
	}
	if (message->isMessage ("Activate"))
	{
		activate ();
		return 1;
	}
	// Posted by close (), so the real closing starts from the messenger and not inside the caller
	// of close ().
	if (message->isMessage ("closeWindow"))
	{
		requestClose ();
		return 1;
	}
	if (message->isMessage ("redrawWindow"))
	{
		update ();
		return 1;
	}
	if (message->isMessage ("handleMouseMove"))
	{
		// postMouseMove leaves mouseLoc out when no position is known; the message is then used up
		// without effect.
		if (CmObject* where = message->getObject ("mouseLoc"))
			if (where->isKindOf ("UPoint"))
				mouseMoved (*static_cast<UPoint*> (where));
		return 1;
	}
	// Any nonzero answer ends the chain, -1 included; only 0 lets the message go on.
	if (controllerFocus)
		if (int32 result = controllerFocus->notify (message))
			return result;
	if (message->isMessage ("Interpret"))
	{
		CmObject* object = message->getObject ("Action");
		if (object && object->isKindOf ("GAction"))
		{
			auto* action = static_cast<GAction*> (object);
			// Focus actions end here even when the answer is 0. The controller is not skipped:
			// interpretFocusAction asks it first.
			if (action->getCategory () == "Focus")
				return interpretFocusAction (action->getName (), message);
			if (action->getCategory () == "Windows" && action->getName ().findNext (0, ConstString ("Inline")) >= 0)
				if (GCommandManager* manager = GCommandManager::instance ())
				{
					// Only 1 and -1 settle the action; with any other answer it still reaches the
					// controller below.
					int32 answer = manager->dispatchToHandlers (message);
					if (answer == 1 || answer == -1)
						return answer;
				}
		}
	}
	// With a controller its answer is final: the base view is not asked, even after a 0.
	if (controller)
		return controller->notify (message);
	if (!message->isMessage ("ContextMenu"))
		if (UView* base = getOnlyBaseView ())
			return base->handleMessage (message);
	return 0;
}

// Asks the controller, then the focused view, and at last treats the action as a key press or a
// focus move. Returns 0 for names it does not know.
int32 UWindow::interpretFocusAction (const String& name, FMessage* message)
{
	if (controller)
		if (int32 answer = controller->notify (message))
			return answer;
	bool hit = name == "Hit";
	if (hit || name == "Escape")
	{
		// The focused view acts as for its key; without one the window
		// gets the key itself.
		if (UView* focus = gDesktop ? gDesktop->getFocusView () : nullptr)
		{
			// If the allocation fails the answer stays 0 and the key path below takes over.
			FMessage* asked = new (std::nothrow) FMessage (hit ? "FocusHit" : "FocusEscape");
			int32 answer = asked ? focus->handleMessage (asked) : 0;
			if (asked)
				asked->release ();
			if (answer)
				return answer;
		}
		// Going through onKeyDown lets the close styles apply: with no modifiers set, "Escape"
		// closes a window with kEscapeCloses, and "Hit" one with kReturnCloses.
		return onKeyDown (UKeyCode (0, hit ? kKeyReturn : kKeyEscape, 0)) ? 1 : 0;
	}
	bool fore = name == "Fore";
	if (fore || name == "Back")
		return gDesktop && gDesktop->moveFocus (fore, false, 0, 1) ? 1 : 0;
	return 0;
}

// Needs exactly one subview, and that one a UBaseView. With none or two the result is null and
// callers fall back to the window's own handling.
UView* UWindow::getOnlyBaseView () const
{
	if (subviews.size () == 1 && subviews.front ()->isKindOf ("UBaseView"))
		return subviews.front ();
	return nullptr;
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
bool UWindow::escapeOrEnterCloses (const char8* messageID)
{
	if (controller && notifyController (messageID) == 1)
		return true;
	close ();
	return true;
}

bool UWindow::onKeyDown (const UKeyCode& key)
{
	// Escape closes only without modifiers, while Return and Enter below close with any. Both
	// tests run before the base view, so no subview sees a key that closes the window.
	if ((style & kEscapeCloses) && key.virtualKey == kKeyEscape && key.modifiers == 0)
		return escapeOrEnterCloses ("MsgCloseEscape");
	if ((style & kReturnCloses) && (key.virtualKey == kKeyReturn || key.virtualKey == kKeyEnter))
		return escapeOrEnterCloses ("MsgCloseEnter");
	// F1 alone, or with Shift, Alt and Control (which shows the help author
	// the locator), shows the window's topic.
	if (key.virtualKey == kKeyF1 && (key.modifiers == 0 || key.modifiers == 7) && !helpId.isEmpty ())
		if (UOnlineHelp* help = UOnlineHelp::getInstance ())
		{
			help->showHelp (helpId.text8 ());
			return true;
		}
	// When no menu comes up the key is not used and goes on to the base view.
	if (key.virtualKey == kKeyContextMenu)
		if (showContextMenu (focusView ? focusView : static_cast<UView*> (this), false))
			return true;
	// The base view's answer is final; UView::onKeyDown runs only for windows without a sole base
	// view.
	if (UView* base = getOnlyBaseView ())
		return base->onKeyDown (key);
	return UView::onKeyDown (key);
}

bool UWindow::onKeyUp (const UKeyCode& key)
{
	if (UView* base = getOnlyBaseView ())
		return base->onKeyUp (key);
	return UView::onKeyUp (key);
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
void UWindow::onMouse (int32 kind, const Point& where, uint32 buttons, uint32 modifiers)
{
	onMouseEvent (kind, UPoint (where), static_cast<int32> (buttons), static_cast<int32> (modifiers));
}

// Makes the window that had the mouse before drop its hover view and its claim. On false this
// window may be gone, so a caller must return at once and touch no member.
bool UWindow::leavePreviousMouseWindow ()
{
	UWindow* previous = gDesktop ? gDesktop->getMouseWindow () : nullptr;
	if (!previous || previous == this)
		return true;
	// Leave handlers of the other window can run foreign code that lets go of this one. The extra
	// reference keeps it alive across the call, and a count of 0 shows it was the last.
	addRef ();
	previous->onMouseEvent (kMouseLeft, UPoint (0, 0), 0, 0);
	// Released by others meanwhile: the event is dropped.
	return release () > 0;
}

bool UWindow::onMouseEvent (int32 kind, const UPoint& where, int32 buttons, int32 modifiers)
{
	bool render = getWindowType () == kRender;
	// The last position is kept as an attribute, overwritten in place if it exists.
	// getMousePosition reads it; kMouseLeft and kCaptureLost remove it again.
	if (UPoint* stored = attributes ? static_cast<UPoint*> (attributes->getObjectOfClass ("mouseLoc", "UPoint")) : nullptr)
		*stored = where;
	else
		useAttributes ().setObject ("mouseLoc", new UPoint (where), 1);

	switch (kind)
	{
		case kMouseMoved:
		{
			// Render windows take no part in mouse window, drag or tracking handling here.
			if (render)
				return mouseMoved (where);
			if (!leavePreviousMouseWindow ())
				return false;
			if (gDesktop)
				gDesktop->setMouseWindow (this);
			if (windowFlags & kDragging)
			{
				// The point is relative to a window that is itself moving, so it is turned into
				// screen coordinates before the offset is added. With an offset of (-30, -10), a
				// pointer at screen (200, 90) puts the window at (170, 80).
				UPoint screen (where);
				clientToScreen (screen);
				setPosition (UPoint (screen.point.x + grabOffset.x, screen.point.y + grabOffset.y));
				return true;
			}
			// mouseDown and mouseUp turn tracking on while they run; moves arriving then must not
			// change the hover view.
			if (gController && gController->isMouseTracking ())
				return false;
			return mouseMoved (where);
		}
		case kMouseLeft:
		{
			removeAttribute ("mouseLoc");
			// A leave that comes after another window took the mouse only clears the position;
			// hover view and cursor are left alone.
			if (!gDesktop || gDesktop->getMouseWindow () != this)
				return false;
			if (hoverView)
			{
				UView* view = hoverView;
				// Cleared before the call, so code run by onMouseLeave finds no hover view. The
				// reference is given back only afterwards, which keeps the view valid during the
				// call.
				hoverView = nullptr;
				view->onMouseLeave (toView (view, where));
				releaseHover (view);
			}
			gDesktop->setMouseWindow (nullptr);
			gDesktop->setCursor (nullptr, nullptr);
			if (!render && UEventHandlerRegistry::dispatcher)
				UEventHandlerRegistry::dispatcher->onMouseExit (this);
			return true;
		}
		case kMouseDown:
		{
			// A press can arrive without a move before it, so the mouse window is switched here
			// too.
			if (!render && gDesktop && gDesktop->getMouseWindow () != this)
			{
				if (!leavePreviousMouseWindow ())
					return false;
				gDesktop->setMouseWindow (this);
			}
			// Must come before mouseDown, which reads the buttons back from gController.
			if (gController)
			{
				UPoint screen (where);
				clientToScreen (screen);
				gController->setMouseEvent (screen.point, static_cast<uint16> (buttons));
				gController->setModifiers (static_cast<uint32> (modifiers));
			}
			// A handler may close the window during the press; the hold keeps it valid until
			// mouseDown has returned.
			WindowHold hold (this);
			return mouseDown (where);
		}
		case kMouseUp:
		{
			// A release counts only in the window that has the mouse, render windows excepted.
			if (!render && (!gDesktop || gDesktop->getMouseWindow () != this))
				return false;
			WindowHold hold (this);
			if (!render && gController)
				gController->setModifiers (static_cast<uint32> (modifiers));
			bool taken = false;
			if (hoverView)
			{
				UView* view = hoverView;
				// mouseUp may replace the hover view and so drop the hover reference; this one
				// keeps the view valid until the call returns.
				view->addRef ();
				taken = view->mouseUp (toView (view, where));
				view->release ();
			}
			if (!taken)
				taken = mouseUp (where);
			// Cleared only now because mouseUp reads the button state.
			if (!render && gController)
				gController->setMouseEvent (Point (0, 0), 0);
			// The release may have changed what lies under the pointer, so the hover view is
			// worked out again at the same place. A handler may also have hidden the window, hence
			// the test.
			if (isVisible ())
				mouseMoved (where);
			return taken;
		}
		case kCaptureLost:
			if (gDesktop && gDesktop->getMouseWindow () == this)
				gDesktop->setMouseWindow (nullptr);
			removeAttribute ("mouseLoc");
			return false;
	}
	return false;
}

// Offers the press to the dispatcher, then settles the focus capture, then tries the views, and
// last starts a background drag if the style allows it. Returns true once somebody took it.
bool UWindow::mouseDown (const UPoint& where)
{
	uint16 buttons = gController ? gController->getMouseButtons () : 0;
	if (UEventHandlerRegistry::dispatcher && UEventHandlerRegistry::dispatcher->onMouseDown (this, buttons))
		return true;
	// setMouseTracking returns the former state. If it was already on, a press or release is still
	// being handled further up the call stack; this one is dropped and the outer call switches
	// tracking off.
	bool wasTracking = gController ? gController->setMouseTracking (true) : false;
	if (wasTracking)
		return false;

	if (gDesktop)
		if (UView* capture = gDesktop->getCaptureView ())
		{
			std::vector<UView*> chain;
			::collectViewsAt (this, where, chain);
			UView* hit = chain.empty () ? nullptr : chain.back ();
			bool inHere = capture->getWindow () == this;
			// A press outside the capture view ends the capture. In this window only the innermost
			// view is compared, so a press on a subview of the capture view also counts as
			// outside. From another window it counts unless this window has kNoActivate.
			if ((!inHere && !(style & kNoActivate)) || (inHere && hit != capture))
			{
				gDesktop->releaseFocusOf (nullptr);
				if (gController)
					gController->flushEvents ();
			}
		}

	if (UIEventCollection::instance && UIEventCollection::instance->isUsed ())
		UIEventCollection::instance->onMouseDown (this, where);

	bool taken = false;
	if (buttons == 4)
	{
		std::vector<UView*> chain;
		::collectViewsAt (this, where, chain);
		// Searches from the innermost view outward. The first view with kTakesRightClicks is the
		// only one asked; if it refuses, its parents are not tried.
		for (size_t i = chain.size (); i-- > 0 && !taken;)
			if (chain[i]->getViewFlags () & kTakesRightClicks)
			{
				taken = chain[i]->mouseDown (toView (chain[i], where));
				break;
			}
		// Next in line is the controller; its answer 1 suppresses the context menu below.
		if (!taken && controller)
		{
			FMessage* message = new FMessage ("RightMouseClick");
			message->setObject ("MouseView", chain.empty () ? static_cast<UView*> (this) : chain.back (), false);
			message->setObject ("Position", new UPoint (where), true);
			taken = notifyController ("RightMouseClick", message) == 1;
			message->release ();
		}
		if (!taken)
			taken = showContextMenu (chain.empty () ? static_cast<UView*> (this) : chain.back (), true);
	}
	else
		taken = UView::mouseDown (where);

	// Reached by both branches, so a right click that nobody took can start a drag as well.
	if (!taken && (style & kBackgroundDrag))
	{
		beginWindowDrag (where);
		taken = true;
	}
	// wasTracking is false at this point, so this ends the tracking begun above.
	if (gController)
		gController->setMouseTracking (wasTracking);
	return taken;
}

bool UWindow::mouseUp (const UPoint& where)
{
	uint16 buttons = gController ? gController->getMouseButtons () : 0;
	if (UEventHandlerRegistry::dispatcher && UEventHandlerRegistry::dispatcher->onMouseUp (this, buttons))
		return true;
	// Tested before tracking is touched; the release that ends a drag is not passed to
	// UView::mouseUp.
	if (windowFlags & kDragging)
	{
		endWindowDrag ();
		return true;
	}
	bool wasTracking = gController ? gController->setMouseTracking (true) : false;
	if (wasTracking)
		return false;
	if (UIEventCollection::instance && UIEventCollection::instance->isUsed ())
		UIEventCollection::instance->onMouseUp (this, where);
	bool taken = UView::mouseUp (where);
	if (gController)
		gController->setMouseTracking (wasTracking);
	return taken;
}

// Stores the distance from pointer to window position, which kMouseMoved adds to each new pointer
// position. A window at (100, 50) grabbed at screen (130, 60) gives (-30, -10).
void UWindow::beginWindowDrag (const UPoint& where)
{
	UPoint position;
	getPosition (position);
	UPoint screen (where);
	clientToScreen (screen);
	grabOffset = Point (position.point.x - screen.point.x, position.point.y - screen.point.y);
	setWindowFlag (kDragging, true);
	if (gDesktop)
		gDesktop->setCaptureWindow (this);
}

void UWindow::endWindowDrag ()
{
	if (gDesktop)
		gDesktop->setCaptureWindow (nullptr);
	setWindowFlag (kDragging, false);
}

// Serves live moves, the repeat after a button release and the posted "handleMouseMove". The
// present hover view is served first; only if it lets go is a new one looked for. True means that
// some view, or the window itself, took the move.
bool UWindow::mouseMoved (const UPoint& where)
{
	bool render = getWindowType () == kRender;
	if (!render && UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onMouseMove (this);
	if (UIEventCollection::instance && UIEventCollection::instance->isUsed ())
		UIEventCollection::instance->onMouseMove (this, where);
	bool enabled = !(viewFlags & kDisabled);

	if (hoverView && hoverView->isVisible ())
	{
		UView* view = hoverView;
		UPoint local (where);
		// The point is already in window coordinates, so it is right as it stands when the window
		// is its own hover view.
		if (view != this)
			view->windowToLocal (local);
		URect visible;
		bool inside = view->getVisibleRect (visible) && visible.rect.pointInside (local.point);
		if (!inside || !enabled)
		{
			// A view may refuse to leave by returning false; it then stays hover view and gets
			// moves from outside its rect. A disabled window overrides the refusal.
			if (view->onMouseLeave (local) || !enabled)
			{
				hoverView = nullptr;
				// Asked before releaseHover, which may give back the last reference to the view.
				bool ownedCursor = gDesktop && gDesktop->getCursorOwner () == view;
				releaseHover (view);
				if (ownedCursor)
					gDesktop->setCursor (nullptr, nullptr);
			}
		}
		// Still set when the pointer is inside or the view refused to leave. If it does not want
		// the move, it is dropped and the search below runs within the same call.
		if (hoverView)
		{
			if (view->onMouseMove (local))
				return true;
			view->onMouseLeave (local);
			hoverView = nullptr;
			releaseHover (view);
		}
	}

	if (enabled)
	{
		// The window is asked before its views; if it accepts, no subview gets onMouseEnter.
		if (onMouseEnter (where))
		{
			setHoverView (this);
			return true;
		}
		std::vector<UView*> chain;
		::collectViewsAt (this, where, chain);
		// Innermost first, then outward. A disabled view is passed over, but its parents still get
		// their chance.
		for (size_t i = chain.size (); i-- > 0;)
		{
			UView* view = chain[i];
			if (!view->isEnabled ())
				continue;
			if (view->onMouseEnter (toView (view, where)))
			{
				setHoverView (view);
				return true;
			}
		}
		URect visible;
		if (!render && gDesktop && getVisibleRect (visible))
		{
			// Takes the right and bottom edges out of the test: a rect from 0 to 100 is tested as
			// 0 to 99, so a pointer at 100 resets the cursor. Inside, the cursor is left as it is.
			visible.rect.right--;
			visible.rect.bottom--;
			if (!visible.rect.pointInside (where.point))
				gDesktop->setCursor (nullptr, nullptr);
		}
		else if (!render && gDesktop)
			gDesktop->setCursor (nullptr, nullptr);
	}
	return false;
}

// Prefers the stored position and otherwise converts the desktop's, but only while another window
// has the mouse. On false the caller's point is unchanged.
bool UWindow::getMousePosition (UPoint& where)
{
	if (attributes)
		if (CmObject* stored = attributes->getObjectOfClass ("mouseLoc", "UPoint"))
		{
			where = *static_cast<UPoint*> (stored);
			return true;
		}
	if (gDesktop && gDesktop->getMouseWindow () && gDesktop->getMouseWindow () != this)
	{
		UPoint screen;
		if (!gDesktop->getMousePosition (screen))
			return false;
		// The client origin in screen coordinates is subtracted: with the origin at (300, 200), a
		// pointer at (340, 215) gives (40, 15).
		UPoint origin (0, 0);
		clientToScreen (origin);
		where = UPoint (screen.point.x - origin.point.x, screen.point.y - origin.point.y);
		return true;
	}
	return false;
}

// Unlike setHoverView, this tells the old view that the mouse left it.
void UWindow::setHoverViewNotify (UView* view)
{
	if (view == hoverView)
		return;
	if (hoverView)
	{
		UView* old = hoverView;
		hoverView = nullptr;
		UPoint where;
		getMousePosition (where);
		if (old != this)
			old->windowToLocal (where);
		old->onMouseLeave (where);
		releaseHover (old);
	}
	setHoverView (view);
}

void UWindow::setHoverView (UView* view)
{
	if (view == hoverView)
		return;
	// The window as its own hover view holds no reference to itself.
	if (view && view != this)
		view->addRef ();
	releaseHover (hoverView);
	hoverView = view;
}

// Lets the hover view ask for another look at the pointer through the messenger. Ignored for any
// other view and while tracking is on.
void UWindow::postMouseMove (UView* view)
{
	if (!view || view != hoverView || !gMessenger || (gController && gController->isMouseTracking ()))
		return;
	FMessage* message = new FMessage ("handleMouseMove");
	UPoint where;
	if (getMousePosition (where))
		message->setObject ("mouseLoc", new UPoint (where), true);
	gMessenger->post (this, message, true);
}

// Drops the pointers to a view that is going away. It must run while the view is still valid,
// because releaseHover uses it.
void UWindow::viewRemoved (UView* view)
{
	if (hoverView == view)
	{
		releaseHover (hoverView);
		hoverView = nullptr;
	}
	if (focusView == view)
		focusView = nullptr;
	if (gDesktop)
		gDesktop->forgetView (view);
}

//------------------------------------------------------------------------------
// Modal loop
//------------------------------------------------------------------------------
void UWindow::runModal ()
{
	bool onGuiThread = gController && gController->isGuiThread ();
	bool hidWaitCursor = false;
	if (onGuiThread && gController->isWaitCursorShown ())
	{
		gController->setWaitCursor (false);
		hidWaitCursor = true;
	}
	bool runs = getWindowType () != kDocument && !(gController && gController->isIdleSuspended ());
	if (runs)
	{
		if (!(windowFlags & kPlacementDone))
			center ();
		if (!isVisible ())
			show ();
		if (controller)
		{
			FMessage* message = new FMessage ("Window beginModal");
			message->setObject ("UWindow", this, false);
			controller->notify (message);
			message->release ();
		}
		if (gDesktop)
			gDesktop->setCaptureWindow (nullptr);
		// closeWindow can clear platformWindow before setModalState returns. The local pointer
		// with its own reference keeps the platform window valid until the release below.
		if (IPlatformWindow* native = platformWindow)
		{
			if (gController)
				gController->setMouseTracking (false);
			// Released by closeWindow.
			addRef ();
			native->addRef ();
			native->setModalState (kModalLoop);
			native->release ();
		}
	}
	if (hidWaitCursor)
		gController->setWaitCursor (true);
}

// Makes the window modal without a loop, so the call returns at once; runModal is the variant with
// the loop.
void UWindow::setModal (bool on)
{
	if (!isVisible ())
		show ();
	if (!platformWindow)
		return;
	if (gController)
		gController->setMouseTracking (false);
	platformWindow->setModalState (on ? kModalNoLoop : kNotModal);
}

bool UWindow::isInModalLoop () const
{
	return platformWindow && platformWindow->getModalState () == kModalLoop;
}

// True only for setModal; a window run by runModal answers through isInModalLoop instead.
bool UWindow::isModal () const
{
	return platformWindow && platformWindow->getModalState () == kModalNoLoop;
}

//------------------------------------------------------------------------------
// Activation
//------------------------------------------------------------------------------
void UWindow::activate ()
{
	if (platformWindow)
		platformWindow->bringToFront ();
	else if (nativeHandle)
		SetActiveWindow (nativeHandle);
	if (gDesktop && !(style & (kNoActivate | kNoFocusOnActivate)))
		gDesktop->restoreWindowFocus (this);
}

bool UWindow::activated (bool active)
{
	// A repeated activation is ignored; a deactivation is always processed.
	if (active && gDesktop && gDesktop->getActiveWindow () == this)
		return true;
	if (gDesktop)
		gDesktop->onWindowActivated (this, active);
	if (controller)
	{
		// The command context of the editor framework follows with it.
		FMessage* message = new FMessage ("MsgWindowOnActivate");
		message->setInt64 ("State", active ? 1 : 0);
		notifyController ("MsgWindowOnActivate", message);
		message->release ();
	}
	// Owned floating windows are visible only while their owner is active. The loop runs over a
	// copy because showing or hiding may change the list.
	for (UWindow* owned : std::vector<UWindow*> (ownedWindows))
		if (owned->hasStyle (kOwnedFloating))
		{
			if (active)
				owned->show ();
			else
				owned->hide ();
		}
	return UView::activated (active);
}

//------------------------------------------------------------------------------
// Minimize and maximize
//------------------------------------------------------------------------------
namespace {

// The editor framework's window browser lets owned windows follow always.
bool ownedWindowsFollow = false;

} // namespace

// showState is 0 for normal, 1 for minimized and 2 for maximized.
void UWindow::setMinimized (bool state)
{
	if (isMinimized () == state)
		return;
	int32 newState = state ? 1 : 0;
	if (platformWindow && showState != newState)
		platformWindow->setShowState (newState);
	// Tested again because the platform call may already have led to showStateChanged; the
	// controller must not be told twice.
	if (showState != newState)
		showStateChanged (newState);
}

void UWindow::setMaximized (bool state)
{
	if (isMaximized () == state)
		return;
	int32 newState = state ? 2 : 0;
	if (platformWindow && showState != newState)
		platformWindow->setShowState (newState);
	if (showState != newState)
		showStateChanged (newState);
}

void UWindow::setShowState (int32 state)
{
	if (platformWindow)
	{
		if (state == showState)
			return;
		platformWindow->setShowState (state);
	}
	if (showState != state)
		showStateChanged (state);
}

// Leaves the old state before entering the new one. From 1 to 2, showState passes through 0 and
// the controller gets "MsgWindowMinimized" with state 0, then "MsgWindowMaximized" with state 1.
// Values other than 0, 1 and 2 are ignored.
void UWindow::showStateChanged (int32 newState)
{
	if (newState == showState)
		return;
	if (newState == 2)
	{
		if (showState == 1)
			minimizedChanged (false);
		maximizedChanged (true);
	}
	else if (newState == 1)
	{
		if (showState == 2)
			maximizedChanged (false);
		minimizedChanged (true);
	}
	else if (newState == 0)
	{
		if (showState == 2)
			maximizedChanged (false);
		else if (showState == 1)
			minimizedChanged (false);
	}
}

void UWindow::maximizedChanged (bool state)
{
	showState = state ? 2 : 0;
	FMessage* message = new FMessage ("MsgWindowMaximized");
	message->setInt64 ("state", state ? 1 : 0);
	notifyController ("MsgWindowMaximized", message);
	message->release ();
}

void UWindow::minimizedChanged (bool state)
{
	// Set first, so that calls coming back from the owned windows or the controller already see
	// the new state.
	showState = state ? 1 : 0;
	if (!state)
		sizeToFit ();
	else if (gDesktop && gDesktop->findWindowByType (kDocument) == this)
		gDesktop->moveWindowToBack (this);
	if (isVisible ())
		for (UWindow* owned : std::vector<UWindow*> (ownedWindows))
		{
			if (owned->isMinimized () == state)
				continue;
			// Without ownedWindowsFollow, minimizing is not passed on at all, and restoring
			// reaches only owned windows that have no minimize box.
			if (!ownedWindowsFollow && (state || owned->hasStyle (kMinimizeBox)))
				continue;
			if (IPlatformWindow* native = owned->getPlatformWindow ())
				native->setShowState (state ? 1 : 0);
			// Returns at once if the platform call above has already brought the state up to date.
			owned->showStateChanged (state ? 1 : 0);
		}
	FMessage* message = new FMessage ("MsgWindowMinimized");
	message->setInt64 ("state", state ? 1 : 0);
	notifyController ("MsgWindowMinimized", message);
	message->release ();
}

//------------------------------------------------------------------------------
// Closing
//------------------------------------------------------------------------------
bool UWindow::close ()
{
	if (gMessenger)
	{
		// A modal run must not keep the close waiting.
		if (gDesktop && gDesktop->isInModalState ())
			gMessenger->setDispatchFlag (false);
		gMessenger->post (this, new FMessage ("closeWindow"));
	}
	return true;
}

// Can be stopped by canClose, by a controller answer of -1 or by any owned window. Owned windows
// close first, and those already closed stay closed when a later one refuses.
bool UWindow::requestClose ()
{
	if (!canClose ())
		return false;
	if (controller && notifyController ("MsgCloseRequest") == -1)
		return false;
	UWindow* previous = nullptr;
	while (!ownedWindows.empty ())
	{
		UWindow* first = ownedWindows.front ();
		if (first->hasWindowFlag (kClosing))
		{
			removeOwnedWindow (first);
			continue;
		}
		// It accepted last round but is still listed: its close is deferred.
		if (first == previous)
			return false;
		previous = first;
		if (!first->requestClose ())
			return false;
	}
	// A base view closes its window the same way.
	closeWindow ();
	return true;
}

// Asks the whole tree of owned windows and closes none. "MsgCloseRequest" is not sent here, so a
// controller can still refuse in requestClose.
bool UWindow::canCloseAll ()
{
	if (!canClose ())
		return false;
	for (UWindow* owned : std::vector<UWindow*> (ownedWindows))
		if (!owned->canCloseAll ())
			return false;
	return true;
}

// Closes without asking. The order matters: listeners and controller hear of it while the platform
// window still exists, then the ties to owner and owned windows are cut, and the reference is
// given up last.
void UWindow::closeWindow ()
{
	if (windowFlags & (kOpening | kClosing))
		return;
	// Set before anything is called, so a closeWindow coming back from a listener or a controller
	// returns at the top.
	setWindowFlag (kClosing, true);
	if (platformWindow && platformWindow->getModalState () != kNotModal)
		platformWindow->setModalState (kNotModal);
	bool opened = (windowFlags & kOpened) != 0;
	collectUpdates (1);

	// Swapped out so that a listener removing itself during the call, as UWindowResizeAnimation
	// does, cannot disturb the loop.
	std::vector<IWindowListener*> told;
	told.swap (listeners);
	for (IWindowListener* listener : told)
		listener->windowClosed (getIWindow ());

	// A window that never opened has no placement to store; its controller gets "Window Canceled"
	// in place of "Before Close".
	if (opened)
		saveStateOnClose ();
	else if (controller)
	{
		FMessage* message = new FMessage ("Window Canceled");
		controller->notify (message);
		message->release ();
	}
	if (owner)
		owner->removeOwnedWindow (this);
	while (!ownedWindows.empty ())
	{
		// closeWindow does nothing for a window that is opening or already closing, so the removal
		// below keeps this loop finite. Afterwards the pointer is only compared, since the window
		// may be freed.
		UWindow* first = ownedWindows.front ();
		first->closeWindow ();
		// A window that would not leave is taken out here.
		if (!ownedWindows.empty () && ownedWindows.front () == first)
			removeOwnedWindow (first);
	}
	removedFromWindow (parent);
	viewFlags &= ~kShown;
	// Messages still waiting would otherwise be delivered to a window that may no longer exist.
	if (gMessenger)
		gMessenger->removePosted (this);
	if (platformWindow)
	{
		platformWindow->show (false);
		setPlatformWindow (nullptr);
	}
	// May delete the window, so nothing may follow that touches a member.
	release ();
}

// Runs while the platform window and the owned windows are still in place. The base view gets
// "Before Close" only if the controller answered 0.
void UWindow::saveStateOnClose ()
{
	FMessage* message = new FMessage ("Before Close");
	int32 handled = notifyController ("Before Close", message);
	if (!handled)
		if (UView* base = getOnlyBaseView ())
			base->handleMessage (message);
	message->release ();
	storePlacement ();
	if (gDesktop)
		gDesktop->removeWindow (this);
	if (UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onWindowOpened (this, false);
}
