/*
 * Receives the native messages of the framework's windows and turns them into calls on the UWindow
 * behind each handle. The two window procedures share handleFrameworkWindowMessage, which deals
 * with destruction, background, MDI activation and keys, then passes the rest to
 * MsWindow::handleMessage. There the native controls get the first look, followed by a switch over
 * the window's own messages. The value kNotHandled travels back up to the procedure, which then
 * calls the default handling that fits its kind of window.
 */
#include "gui/os/win/mswindow.h"

#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uscreen.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/modalscope.h"
#include "gui/os/win/mscontrol.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mstextedit.h"

#include <windows.h>

#include <commctrl.h>

namespace {

// Holds back the delivery of posted messages for its scope, then restores the
// hold flag it found.
class DeliveryHold
{
public:
	DeliveryHold () : held (gMessenger && gMessenger->setDispatchFlag (true)) {}
	~DeliveryHold ()
	{
		// Puts back the flag found at the start, so an inner scope inside another hold leaves the
		// hold in force and the outer one ends it.
		if (gMessenger)
			gMessenger->setDispatchFlag (held);
	}

	DeliveryHold (const DeliveryHold&) = delete;
	DeliveryHold& operator= (const DeliveryHold&) = delete;

private:
	bool held;
};

} // namespace

LRESULT CALLBACK frameworkWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	LRESULT result = handleFrameworkWindowMessage (window, message, wParam, lParam);
	return result == kNotHandled ? DefWindowProcW (window, message, wParam, lParam) : result;
}

LRESULT CALLBACK frameworkMdiChildProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	LRESULT result = handleFrameworkWindowMessage (window, message, wParam, lParam);
	// An MDI child needs this default procedure instead of DefWindowProcW, because the MDI
	// handling of sizing, activation and menus depends on it.
	return result == kNotHandled ? DefMDIChildProcW (window, message, wParam, lParam) : result;
}

LRESULT handleFrameworkWindowMessage (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_DESTROY)
	{
		RevokeDragDrop (window);
		if (MsWindow* object = MsWindow::fromHandle (window))
			object->nativeGone ();
		// WM_NCDESTROY still follows WM_DESTROY and then finds the user data empty.
		SetWindowLongPtrW (window, GWLP_USERDATA, 0);
		return 0;
	}
	if (message == WM_ERASEBKGND)
		return 1;  // the paint fills the background itself
	// Both children receive this message, with the losing window in wParam and the gaining one in
	// lParam. The losing child's copy does nothing and returns 0, so the switch happens once.
	if (message == WM_MDIACTIVATE)
	{
		// The child gaining activation switches the framework windows over.
		if (reinterpret_cast<HWND> (lParam) == window)
		{
			// No posted message may be handled while one window has been
			// deactivated and the other is not active yet.
			DeliveryHold hold;
			MsWindow* object = MsWindow::fromHandle (window);
			UWindow* gaining = object ? object->getWindow () : nullptr;
			if (gaining && !gaining->hasWindowFlag (UWindow::kClosing))
			{
				if (MsWindow* losing = MsWindow::fromHandle (reinterpret_cast<HWND> (wParam)))
					if (losing->getWindow ())
						losing->getWindow ()->activated (false);
				if (gDesktop)
					gDesktop->moveWindowToFront (gaining);
				gaining->activated (true);
			}
		}
		return 0;
	}
	// Keys are handled before the object lookup, so they do not depend on this window having a
	// framework object.
	if (handleKeyMessage (window, message, wParam, lParam))
		return 0;
	MsWindow* object = MsWindow::fromHandle (window);
	if (!object || !object->getWindow ())
		return kNotHandled;
	return object->handleMessage (message, wParam, lParam);
}

namespace {

#ifndef PRF_CLIENT
constexpr LPARAM PRF_CLIENT = 0x4;
#endif

uint32 currentModifiers ()
{
	if (MsEventHandler* handler = MsEventHandler::object ())
		return handler->getModifiers ();
	return 0;
}

bool windowsKeyDown ()
{
	// The high bit of a key state means the key is down; combining the three states tests for any
	// of them.
	return (GetKeyState (VK_APPS) | GetKeyState (VK_LWIN) | GetKeyState (VK_RWIN)) & 0x8000;
}

Point pointOf (LPARAM lParam)
{
	// The halves are signed because a captured mouse can lie left of or above the client area:
	// 0xFFFB means -5, not 65531.
	return Point (static_cast<int16> (LOWORD (lParam)), static_cast<int16> (HIWORD (lParam)));
}

} // namespace

LRESULT MsWindow::handleMessage (UINT message, WPARAM wParam, LPARAM lParam)
{
	auto relay = [&] () {
		if (!tooltip)
			return;
		// The tooltip control expects a whole MSG, so one is rebuilt from the current message with
		// its time and screen position.
		MSG relayed {};
		relayed.hwnd = handle;
		relayed.message = message;
		relayed.wParam = wParam;
		relayed.lParam = lParam;
		relayed.time = GetMessageTime ();
		DWORD position = GetMessagePos ();
		relayed.pt = {static_cast<int16> (LOWORD (position)), static_cast<int16> (HIWORD (position))};
		SendMessageW (tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM> (&relayed));
	};
	// ---- Native controls ----
	LRESULT controlResult = 0;
	if (MsControl::handleParentMessage (message, wParam, lParam, controlResult))
		return controlResult;
	// ---- End of native controls ----
	switch (message)
	{
		case WM_MOVE:
			syncFrameFromNative (false);
			return kNotHandled;

		case WM_SIZE:
		{
			int32 state = wParam == SIZE_MINIMIZED ? 1 : wParam == SIZE_MAXIMIZED ? 2 : 0;
			// The other size codes report that some other window was maximized or restored and say
			// nothing about this one.
			if (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
				if (window->getShowState () != state)
					window->setShowState (state);
			// A minimized window has no usable client size, so its frame is not taken over.
			if (wParam == SIZE_MINIMIZED)
				return kNotHandled;
			syncFrameFromNative (true);
			if (sizeGrip)
			{
				if (wParam == SIZE_MAXIMIZED)
					ShowWindow (sizeGrip, SW_HIDE);
				else
				{
					RECT grip {};
					GetWindowRect (sizeGrip, &grip);
					// Moves the grip into the lower right corner: in a client area of 400 by 300,
					// a grip of 17 by 17 goes to 383, 283.
					SetWindowPos (sizeGrip, nullptr, LOWORD (lParam) - (grip.right - grip.left),
					              HIWORD (lParam) - (grip.bottom - grip.top), 0, 0,
					              SWP_NOSIZE | SWP_NOZORDER | SWP_NOCOPYBITS);
					ShowWindow (sizeGrip, SW_SHOW);
				}
			}
			return kNotHandled;
		}

		case WM_ACTIVATE:
			if (!window->isVisible () || window->hasWindowFlag (UWindow::kClosing))
				return kNotHandled;
			if (window->hasStyle (UWindow::kNoActivate))
				return 0;
			if (LOWORD (wParam) == WA_INACTIVE)
				window->activated (false);
			else
			{
				if (gDesktop)
					gDesktop->moveWindowToFront (window);
				window->activated (true);
			}
			return 0;

		case WM_SETFOCUS:
			if (window->hasWindowFlag (UWindow::kClosing))
				return kNotHandled;
			// A child window hands the keyboard focus on to its parent when that is a framework
			// window too.
			if (windowType == UWindow::kChild)
			{
				HWND parent = GetParent (handle);
				if (parent && fromHandle (parent))
				{
					SetFocus (parent);
					return kNotHandled;
				}
			}
			// wParam is the window losing the focus; coming back from one of its own native
			// controls needs no activation.
			if (wParam && IsChild (handle, reinterpret_cast<HWND> (wParam)))
				return kNotHandled;
			if (gDesktop && gDesktop->getActiveWindow () == window)
				gDesktop->restoreWindowFocus (window);
			else if (gDesktop && !window->hasStyle (UWindow::kNoActivate))
			{
				gDesktop->moveWindowToFront (window);
				window->activated (true);
			}
			return kNotHandled;

		case WM_KILLFOCUS:
			if (windowType != UWindow::kChild && gDesktop && !(gDesktop->getFlags () & UDesktop::kFocusSwitchSuspended))
			{
				UView* focus = gDesktop->getFocusView ();
				HWND next = reinterpret_cast<HWND> (wParam);
				// The focus view is kept when the focus moves to a native child of this window,
				// such as the field laid over a text edit.
				if (focus && focus->getWindow () == window && !(next && IsChild (handle, next)))
					gDesktop->clearFocus ();
			}
			return kNotHandled;

		case WM_ENABLE:
			if (!wParam && handle == getDialogParentOverride ())
			{
				// Enabling again sends a nested WM_ENABLE with a non-zero wParam, which takes the
				// path below and does not come back here.
				EnableWindow (handle, TRUE);
				return 0;
			}
			SendMessageW (handle, WM_NCACTIVATE, wParam, 0);
			return kNotHandled;

		case WM_PAINT:
			if (window->hasStyle (UWindow::kClipChildren) && windowType == UWindow::kChild)
			{
				URect whole;
				window->getSize (whole);
				window->updateRect (whole);
				// Left to the default handling, which validates the update region; otherwise
				// WM_PAINT would keep coming.
				return kNotHandled;
			}
			if (windowType == UWindow::kOverlay)
			{
				// Nothing is drawn here, but the region must be validated or Windows would repeat
				// the message.
				ValidateRect (handle, nullptr);
				return 0;
			}
			onPaint ();
			return 0;

		case WM_CLOSE:
			window->requestClose ();
			// Returning 0 keeps the default handling from destroying the window, so closing is
			// left to requestClose.
			return 0;

		case WM_ACTIVATEAPP:
			if (getStartupMode () != 0)
			{
				setApplicationActive (wParam != 0);
				if (IsWindowEnabled (handle))
					SendMessageW (handle, WM_NCACTIVATE, wParam, 0);
			}
			return kNotHandled;

		case WM_MOUSEACTIVATE:
			return onMouseActivate ();

		case WM_SETCURSOR:
			// Outside the client area Windows chooses the cursor, for example the sizing arrows on
			// the border.
			if (LOWORD (lParam) != HTCLIENT)
				return kNotHandled;
			if (gDesktop)
				gDesktop->refreshCursor ();
			return 1;

		case WM_COMMAND:
			if (lParam == 0 && HIWORD (wParam) == 0)
			{
				// The system menu's own commands stay with Windows.
				WORD id = LOWORD (wParam);
				if (windowType == UWindow::kDesktop && id >= 0xF000 && id <= 0xF120)
					return kNotHandled;
				UMenuBar* bar = window->getMenuBar ();
				if (!bar)
					return 1;
				window->activate ();
				bar->onCommand (0, id);
				return 0;
			}
			if (lParam != 0 && HIWORD (wParam) == 0)
				return 0;
			return 1;

		case WM_MENUSELECT:
			if (UMenuBar* bar = window->getMenuBar ())
				if (HMENU opening = GetSubMenu (reinterpret_cast<HMENU> (lParam), LOWORD (wParam)))
					bar->onMenuOpen (opening);
			return kNotHandled;

		case WM_GETMINMAXINFO:
		{
			auto* info = reinterpret_cast<MINMAXINFO*> (lParam);
			if (window->isMinimized ())
			{
				if (!window->hasStyle (UWindow::kFrame))
				{
					RECT work {};
					SystemParametersInfoW (SPI_GETWORKAREA, 0, &work, 0);
					info->ptMaxSize = {work.right, work.bottom};
				}
				return kNotHandled;
			}
			if (IsZoomed (handle))
				return kNotHandled;
			RECT outer {}, client {};
			GetWindowRect (handle, &outer);
			GetClientRect (handle, &client);
			// The client rectangle starts at 0, so its right and bottom are its size. An outer
			// width of 416 with a client width of 400 gives a border of 16.
			int32 borderWidth = (outer.right - outer.left) - client.right;
			int32 borderHeight = (outer.bottom - outer.top) - client.bottom;
			if (getStartupMode () == 0)
				info->ptMaxPosition = {-(borderWidth / 2), borderWidth / 2 - borderHeight};
			URect limits;
			window->getSizeLimits (limits);
			Rect l = limits.rect;  // left/top minimum, right/bottom maximum
			if (l.right > 0)
			{
				// Caps the maximum so that adding the border below cannot overflow int32. A right
				// limit of 0 or less leaves the system's limits in place.
				if (l.right > 0x7FFFFFFF - borderWidth)
					l.right = 0x7FFFFFFF - borderWidth;
				if (l.bottom > 0x7FFFFFFF - borderHeight)
					l.bottom = 0x7FFFFFFF - borderHeight;
				info->ptMinTrackSize = {l.left + borderWidth, l.top + borderHeight};
				info->ptMaxTrackSize = {l.right + borderWidth, l.bottom + borderHeight};
			}
			return kNotHandled;
		}

		case WM_NCHITTEST:
			// Lets the mouse pass through the child to the window beneath it.
			if (windowType == UWindow::kChild && window->getParent ())
				return HTTRANSPARENT;
			return kNotHandled;

		case WM_NCACTIVATE:
			if (!IsWindowEnabled (handle))
				return kNotHandled;
			if (windowType == UWindow::kFloating)
			{
				// The default handling is told the window is active, so a floating window keeps
				// its active caption when the activation goes elsewhere.
				DefWindowProcW (handle, WM_NCACTIVATE, 1, lParam);
				return 1;
			}
			return kNotHandled;

		case WM_CTLCOLOREDIT:
			// The in-place field of a text edit brings its own colours.
			if (HBRUSH brush = MsTextEdit::colorField (reinterpret_cast<HWND> (lParam), reinterpret_cast<HDC> (wParam)))
				return reinterpret_cast<LRESULT> (brush);
			return kNotHandled;

		case WM_CTLCOLORBTN:
		case WM_CTLCOLORSTATIC:
		{
			uint32 argb = window->getBackgroundColor ().getARGB ();
			COLORREF color = RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
			// The brush is reused until the background colour changes. Windows does not delete a
			// brush returned from this message, so the old one is deleted here.
			if (!controlBrush || color != controlBrushColor)
			{
				if (controlBrush)
					DeleteObject (controlBrush);
				controlBrush = CreateSolidBrush (color);
				controlBrushColor = color;
			}
			SetBkColor (reinterpret_cast<HDC> (wParam), color);
			return reinterpret_cast<LRESULT> (controlBrush);
		}

		case WM_LBUTTONDOWN:
		case WM_RBUTTONDOWN:
		case WM_MBUTTONDOWN:
		case WM_LBUTTONUP:
		case WM_RBUTTONUP:
		case WM_MBUTTONUP:
		{
			bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
			if (down && windowsKeyDown ())
				return kNotHandled;
			relay ();
			// The codes are bits: left 1, middle 2, right 4. WM_MOUSEMOVE combines them, so left
			// and right held together give 5.
			uint32 button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)   ? 1
			                : (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ? 4
			                                                                         : 2;
			window->onMouse (down ? UWindow::kMouseDown : UWindow::kMouseUp, pointOf (lParam), button,
			                 currentModifiers ());
			return 0;
		}

		case WM_MOUSEMOVE:
		{
			UWindow* capturing = gDesktop ? gDesktop->getCaptureWindow () : nullptr;
			if (capturing && capturing != window)
			{
				// Another framework window should have the mouse, so the native capture is handed
				// to it and this move is dropped.
				if (HWND other = capturing->getNativeHandle ())
					SetCapture (other);
				return 0;
			}
			uint32 buttons = ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 4 : 0) |
			                 ((wParam & MK_MBUTTON) ? 2 : 0);
			window->onMouse (UWindow::kMouseMoved, pointOf (lParam), buttons, 0);
			relay ();
			if (getStartupMode () == 3)
			{
				// A leave request is used up by one WM_MOUSELEAVE, so each move in this mode asks
				// again.
				TRACKMOUSEEVENT track {sizeof (TRACKMOUSEEVENT), TME_LEAVE, handle, 0};
				TrackMouseEvent (&track);
			}
			return 0;
		}

		case WM_MOUSELEAVE:
			window->onMouse (UWindow::kMouseLeft, Point (0, 0), 0, 0);
			return 0;

		case WM_MOUSEWHEEL:
			return dispatchMouseWheel (handle, wParam, lParam) ? 0 : kNotHandled;

		case WM_SIZING:
			return onSizing (wParam, reinterpret_cast<RECT*> (lParam));

		case WM_ENTERMENULOOP:
		case WM_EXITMENULOOP:
			if (gController)
				gController->setInMenu (message == WM_ENTERMENULOOP);
			return kNotHandled;

		case WM_ENTERSIZEMOVE:
			window->beginLiveResize ();
			return kNotHandled;
		case WM_EXITSIZEMOVE:
			window->endLiveResize ();
			return kNotHandled;

		case WM_PRINTCLIENT:
			if (lParam & PRF_CLIENT)
			{
				URect whole;
				window->getSize (whole);
				UScreen* screen = new UScreen (reinterpret_cast<HDC> (wParam), whole);
				// The window holds the device without counting it, so it must be taken away again
				// before the release below.
				window->setDrawDeviceUncounted (screen, true);
				window->updateRect (whole);
				window->setDrawDeviceUncounted (screen, false);
				screen->release ();
				return 0;
			}
			return kNotHandled;
	}
	return kNotHandled;
}

void MsWindow::onPaint ()
{
	PAINTSTRUCT paint {};
	// Must be paired with EndPaint even when the area is empty, as this pair validates the region.
	BeginPaint (handle, &paint);
	const RECT& r = paint.rcPaint;
	if (r.right > r.left && r.bottom > r.top)
	{
		URect area (r.left, r.top, r.right, r.bottom);
		addRef ();
		UScreen* screen = new UScreen (window, handle, &area);
		window->updateRect (area);
		screen->release ();
		release ();
	}
	EndPaint (handle, &paint);
}

LRESULT MsWindow::onMouseActivate ()
{
	if (window->hasStyle (UWindow::kNoActivate))
		return MA_NOACTIVATE;
	if (windowType == UWindow::kChild || windowType == UWindow::kPopup || !gDesktop)
		return kNotHandled;
	for (int32 i = 0; i < gDesktop->countWindows (); i++)
	{
		UWindow* other = gDesktop->getWindow (i);
		// Looks for a modal window. If this window is the one found it reacts normally; if it is
		// another, the click is swallowed and activates nothing.
		if (!other || other->getWindowType () != UWindow::kModal)
			continue;
		if (other == window)
			return kNotHandled;
		if (getStartupMode () != 0 && !GetActiveWindow ())
			SetActiveWindow (frameWindow);
		return MA_NOACTIVATEANDEAT;
	}
	return kNotHandled;
}

LRESULT MsWindow::onSizing (WPARAM edge, RECT* proposed)
{
	if (!proposed)
		return kNotHandled;
	RECT outer {}, client {};
	GetWindowRect (handle, &outer);
	GetClientRect (handle, &client);
	int32 borderWidth = (outer.right - outer.left) - client.right;
	int32 borderHeight = (outer.bottom - outer.top) - client.bottom;
	int32 width = proposed->right - proposed->left - borderWidth;
	int32 height = proposed->bottom - proposed->top - borderHeight;
	// The limits apply to the client size, so the border is taken off before the check. If 300 is
	// proposed and 320 comes back, dx is 20: a drag on the left edge moves left by -20, any other
	// drag moves right by 20.
	URect size (0, 0, width, height);
	if (!window->constrainSize (size))
		return kNotHandled;
	int32 dx = size.rect.getWidth () - width;
	int32 dy = size.rect.getHeight () - height;
	// The dragged edges move; the opposite corner stays where it is.
	if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
		proposed->top -= dy;
	else
		proposed->bottom += dy;
	if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
		proposed->left -= dx;
	else
		proposed->right += dx;
	// Tells Windows that the proposed rectangle was changed.
	return 1;
}
