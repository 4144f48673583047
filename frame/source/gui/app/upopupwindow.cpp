/*
 * Implements popup windows that close when they lose activation, after a timeout or on a double
 * click, and the modal loop that runs them. runPopup allows one running popup at a time through
 * currentPopup; PopupScope lets a second one run on top of the first. The running flag decides
 * whether deactivation closes a window, and the armed flag whether time does.
 */
#include "gui/app/upopupwindow.h"

#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/draw/uscheme.h"

#include <windows.h>

UPopupWindow* UPopupWindow::currentPopup = nullptr;
bool UPopupWindow::schemeColours = true;
UColor UPopupWindow::popupTextColour;
UColor UPopupWindow::popupBackgroundColour;

//------------------------------------------------------------------------------
// UPopupWindow
//------------------------------------------------------------------------------
UPopupWindow::UPopupWindow (const URect& size, int32 style, const char8* name)
: UWindow (size, style, name)
{
	if (UScheme* own = getScheme ())
		setBackgroundColor (own->getBrush (19));
}

UPopupWindow::UPopupWindow () = default;

UPopupWindow::UPopupWindow (const UPopupWindow& other)
: UWindow (other)
, autoCloseTimeout (other.autoCloseTimeout)
, lastActivity (other.lastActivity)
{}

UPopupWindow::~UPopupWindow ()
{
	// The static pointer holds no reference, so it must not outlast the window.
	if (currentPopup == this)
		currentPopup = nullptr;
	if (isAutoCloseArmed ())
		registerDesktopView (false);
}

CmObject* UPopupWindow::clone ()
{
	return new UPopupWindow (*this);
}

void UPopupWindow::setAutoClose (int32 milliseconds)
{
	if (milliseconds < 1)
	{
		// A duration below 1 switches the timeout off and undoes the registration made when
		// arming.
		setWindowFlag (kAutoCloseArmed, false);
		registerDesktopView (false);
		return;
	}
	registerDesktopView (true);
	setWindowFlag (kAutoCloseArmed, true);
	autoCloseTimeout = milliseconds;
	lastActivity = GetTickCount ();
}

void UPopupWindow::restartAutoClose ()
{
	if (isAutoCloseArmed ())
		lastActivity = GetTickCount ();
}

bool UPopupWindow::activated (bool active)
{
	if (!active && isRunningPopup ())
	{
		// Cleared before closing, so a further deactivation during close goes to UWindow instead
		// of closing again.
		setWindowFlag (kRunningPopup, false);
		close ();
		return true;
	}
	return UWindow::activated (active);
}

bool UPopupWindow::mouseDown (const UPoint& where)
{
	// runLoop captures the mouse for an armed popup, which brings in clicks outside it. They are
	// handled as a loss of activation and go no further.
	if (isAutoCloseArmed () && !getSizeRect ().rect.pointInside (where.point))
	{
		activated (false);
		return true;
	}
	if (!closesOnDoubleClick ())
		return UWindow::mouseDown (where);
	bool result = UWindow::mouseDown (where);
	if (gController && gController->isDoubleClick ())
	{
		close ();
		return true;
	}
	return result;
}

void UPopupWindow::onIdle (uint32 ticks)
{
	// Unsigned, so a wrap of the tick count between arming and now is harmless.
	if (isAutoCloseArmed () && ticks - lastActivity >= static_cast<uint32> (autoCloseTimeout))
	{
		// The start time is not moved, so an overdue popup closes on the first idle call after the
		// mouse leaves it.
		if (staysWhileHovered () && gDesktop && gDesktop->getMouseWindow () == this)
			return;
		closeWindow ();
		return;
	}
	UWindow::onIdle (ticks);
}

bool UPopupWindow::dispatchLoopEvent ()
{
	return gController && gController->dispatchOneEvent ();
}

void UPopupWindow::runLoop ()
{
	// Closing may drop the other references while the loop still reads this window's flags.
	addRef ();
	bool tracking = gController ? gController->setMouseTracking (false) : false;
	// Noted once, so that the capture is given back even if the timeout is switched off meanwhile.
	bool captured = isAutoCloseArmed ();
	if (captured && gDesktop)
		gDesktop->setCaptureWindow (this);
	while (!hasWindowFlag (kClosing))
		if (!dispatchLoopEvent ())
			break;
	if (captured && gDesktop)
		gDesktop->setCaptureWindow (nullptr);
	if (tracking && gController)
		gController->setMouseTracking (true);
	release ();
}

bool UPopupWindow::runPopup (UPopupWindow* popup)
{
	if (!popup)
		return false;
	// Reached when a handler inside the running popup's loop asks for another: both are closed,
	// and the new one never runs.
	if (currentPopup)
	{
		currentPopup->closeWindow ();
		popup->closeWindow ();
		return false;
	}
	currentPopup = popup;
	popup->setWindowFlag (kRunningPopup, true);
	popup->setCloseOnEscape (true);
	if (!popup->isVisible ())
		popup->show ();
	// Keeps the popup valid for the comparison after the loop, when runLoop has dropped its own
	// reference.
	popup->addRef ();
	popup->runLoop ();
	if (currentPopup == popup)
		currentPopup = nullptr;
	popup->release ();
	return true;
}

void UPopupWindow::setPopupColours (const UColor& text, const UColor& background)
{
	popupTextColour = text;
	popupBackgroundColour = background;
	// From now on showPopupMessage uses these colours instead of the scheme's.
	schemeColours = false;
}

//------------------------------------------------------------------------------
// PopupScope
//------------------------------------------------------------------------------
UPopupWindow::PopupScope::PopupScope (CmObject* object)
{
	if (object && object->isKindOf ("UPopupWindow"))
	{
		outer = static_cast<UPopupWindow*> (object);
		outer->addRef ();
		outerWasRunning = outer->isRunningPopup ();
		// Opening an inner popup deactivates the outer one, which would close it if the flag
		// stayed set. The destructor restores the flag before activating it again.
		outer->setWindowFlag (kRunningPopup, false);
	}
}

UPopupWindow::PopupScope::~PopupScope ()
{
	if (!outer)
		return;
	outer->setWindowFlag (kRunningPopup, outerWasRunning);
	outer->activate ();
	outer->release ();
}

bool UPopupWindow::PopupScope::run (UPopupWindow* popup)
{
	if (!outer)
		return runPopup (popup);
	if (!popup)
		return false;
	// Bypasses runPopup, which would find the outer popup in currentPopup and close both. Showing
	// the popup and closing on Escape are not set up here.
	popup->setWindowFlag (kRunningPopup, true);
	popup->addRef ();
	popup->runLoop ();
	popup->release ();
	return true;
}

//------------------------------------------------------------------------------
// URenderWindow
//------------------------------------------------------------------------------
URenderWindow::URenderWindow ()
: UWindow (URect (0, 0, 1, 1), 0, nullptr)
{}

URenderWindow::URenderWindow (const URenderWindow& other) = default;

CmObject* URenderWindow::clone ()
{
	return new URenderWindow (*this);
}
