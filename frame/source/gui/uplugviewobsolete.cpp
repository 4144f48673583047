/*
 * Hosts plug-in views of the older interface, for which the view creates and runs its own native
 * child window. Newer calls such as key release, focus and host frame go through an optional
 * extended interface that is queried on each use. Attaching registers the window class if needed,
 * creates the window, attaches the plug-in and signs up for idle calls; removal takes these back.
 * Sizes flow both ways: the host's size changes move the window and inform the plug-in, while
 * WM_SIZE and the plug-in's own wishes meet in requestResize, where the resizing flag stops them
 * from running in circles.
 */
#include "gui/uplugviewobsolete.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/uhostplugview.h"
#include "gui/uplugview.h"

#include <new>

MetaClass UPlugViewObsolete::metaClass ("UPlugViewObsolete", nullptr, nullptr, &UView::metaClass);

namespace plugviewobsolete {

const char16* const kWindowClassName = u"UPlugViewWindowClassOld";
bool classRegistered = false;

// Also on first use, for a view attached while no start-up pass registered
// the class (or after an exit pass took it away).
bool registerClassNow ()
{
	// Makes repeated calls harmless: a second RegisterClassW with the same name would fail and
	// wrongly clear the flag.
	if (classRegistered)
		return true;
	WNDCLASSW windowClass {};
	windowClass.style = 0;
	windowClass.lpfnWndProc = &UPlugViewObsolete::windowProc;
	windowClass.hInstance = instanceHandle;
	// A system colour brush belongs to Windows and must not be deleted, so nothing has to be kept
	// for clean-up.
	windowClass.hbrBackground = GetSysColorBrush (COLOR_BTNFACE);
	windowClass.lpszClassName = asWCHAR (kWindowClassName);
	classRegistered = RegisterClassW (&windowClass) != 0;
	return classRegistered;
}

// A class that cannot be registered does not stop the start-up pass.
bool registerWindowClass ()
{
	if (gController)
		registerClassNow ();
	return true;
}

bool unregisterWindowClass ()
{
	if (gController && classRegistered)
	{
		UnregisterClassW (asWCHAR (kWindowClassName), instanceHandle);
		// Lets a later attach register the class again.
		classRegistered = false;
	}
	return true;
}

OneTimeProcedure windowClassAtStartup (true, &registerWindowClass, "UPlugViewObsolete", 50);
OneTimeProcedure windowClassAtExit (false, &unregisterWindowClass, "UPlugViewObsolete", 50);

} // namespace plugviewobsolete

// Takes over the caller's reference to plugView, which is why there is no addRef here, unlike in
// the copy constructor.
UPlugViewObsolete::UPlugViewObsolete (const URect& frame, const char8* name, INativePlugViewOld* plugView)
: UView (frame, name), plugView (plugView)
{
	setFocusable (true);
}

// Only the base part and the plug view are copied; the native window stays with the original,
// whose window data points at that view.
UPlugViewObsolete::UPlugViewObsolete (const UPlugViewObsolete& other) : UView (other), plugView (other.plugView)
{
	if (plugView)
		plugView->addRef ();
}

UPlugViewObsolete::~UPlugViewObsolete ()
{
	if (plugView)
		plugView->release ();
}

tresult UPlugViewObsolete::queryInterface (const uint8* iid, void** obj)
{
	if (obj && isPlugId (iid, INativePlugFrameOld::iid))
	{
		addRef ();
		*obj = static_cast<INativePlugFrameOld*> (&plugFrame);
		return kResultOk;
	}
	return UView::queryInterface (iid, obj);
}

// The answered pointer is borrowed: callers must not release it, nor keep it beyond the life of
// this view. It is null without a plug view or when the plug view lacks the extended interface.
INativePlugViewOld2* UPlugViewObsolete::extension ()
{
	INativePlugViewOld2* extended = nullptr;
	if (!plugView || plugView->queryInterface (INativePlugViewOld2::iid, reinterpret_cast<void**> (&extended)) != kResultOk ||
	    !extended)
		return nullptr;
	// The plug view holds it as long as this view holds the plug view.
	extended->release ();
	return extended;
}

int32 UPlugViewObsolete::handleMessage (FMessage* message)
{
	if (!message || !plugView)
		return 0;
	if (message->isMessage ("Idle"))
	{
		// An idle call counts as handled whatever the plug view does with it, while the wheel
		// depends on its answer.
		plugView->idle ();
		return 1;
	}
	if (message->isMessage ("Wheel"))
		return plugView->wheel (static_cast<float> (message->getFloat ("Distance"))) == kResultOk ? 1 : 0;
	return 0;
}

CmObject* UPlugViewObsolete::clone ()
{
	return new (std::nothrow) UPlugViewObsolete (*this);
}

bool UPlugViewObsolete::onKeyDown (const UKeyCode& key)
{
	// The old interface carries the character's low byte, without sign.
	return plugView && plugView->keyDown (key.character & 0xFF, key.virtualKey, key.modifiers) == kResultOk;
}

bool UPlugViewObsolete::onKeyUp (const UKeyCode& key)
{
	// Key releases exist only in the extended interface, so without it they count as not handled.
	// As with onKeyDown only the low byte is passed: 0x20AC arrives as 0xAC.
	INativePlugViewOld2* extended = extension ();
	return extended && extended->keyUp (key.character & 0xFF, key.virtualKey, key.modifiers) == kResultOk;
}

void UPlugViewObsolete::focusGained ()
{
	if (INativePlugViewOld2* extended = extension ())
		extended->setFocused (true);
}

void UPlugViewObsolete::focusLost ()
{
	if (INativePlugViewOld2* extended = extension ())
		extended->setFocused (false);
}

bool UPlugViewObsolete::setFrame (const URect& rect, bool redraw)
{
	// While requestResize resizes the window, the view already has its wanted frame. Answering
	// true without a change keeps the window's layout from overwriting it.
	if (resizing)
		return true;
	return UView::setFrame (rect, redraw);
}

bool UPlugViewObsolete::sizeChanged (const URect& oldSize)
{
	UView::sizeChanged (oldSize);
	if (nativeWindow)
	{
		const Rect r = UPlugView::frameInWindow (this).rect;
		// MoveWindow sends WM_SIZE before it returns, and windowProc passes that on to
		// requestResize. A size equal to the view's frame ends there without another resize.
		MoveWindow (nativeWindow, r.left, r.top, r.getWidth (), r.getHeight (), TRUE);
	}
	if (plugView)
	{
		int32 rect[4] = {0, 0, getWidth (), getHeight ()};
		plugView->setExtent (rect);
	}
	return true;
}

bool UPlugViewObsolete::attachedToWindow (UView* parentView)
{
	if (INativePlugViewOld2* extended = extension ())
		extended->setHostFrame (&plugFrame);
	UWindow* window = getWindow ();
	if (window && !window->getFocusView ())
		window->setFocusView (this);
	HWND parentHandle = window ? window->getNativeHandle () : nullptr;
	if (parentHandle && !nativeWindow && plugviewobsolete::registerClassNow ())
	{
		const Rect r = UPlugView::frameInWindow (this).rect;
		nativeWindow = CreateWindowExW (0, asWCHAR (plugviewobsolete::kWindowClassName), asWCHAR (u"Plugin View"), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
		                                r.left, r.top, r.getWidth (), r.getHeight (), parentHandle, nullptr, instanceHandle,
		                                nullptr);
		// From here on windowProc can find the view. The value has to be cleared again before the
		// window is destroyed.
		if (nativeWindow)
			SetWindowLongPtrW (nativeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
	}
	if (plugView)
		plugView->attachToParent (nativeWindow);
	if (gController)
		gController->addIdleListener (this);
	return UView::attachedToWindow (parentView);
}

bool UPlugViewObsolete::removedFromWindow (UView* parentView)
{
	// Idle calls are stopped first, so that none reaches the plug view once it is detached.
	if (gController)
		gController->removeIdleListener (this);
	if (plugView)
		plugView->detach ();
	if (INativePlugViewOld2* extended = extension ())
		extended->setHostFrame (nullptr);
	if (nativeWindow)
	{
		// The member and the window's pointer to the view are cleared before DestroyWindow,
		// because destroying sends further messages to windowProc, which then find no view.
		HWND closing = nativeWindow;
		nativeWindow = nullptr;
		SetWindowLongPtrW (closing, GWLP_USERDATA, 0);
		DestroyWindow (closing);
	}
	return UView::removedFromWindow (parentView);
}

tresult UPlugViewObsolete::PlugFrame::requestResize (INativePlugViewOld* view, int32* rect)
{
	// Refuses requests that arrive while the window is being resized below, including those caused
	// by WM_SIZE.
	if (!view || view != owner.plugView || !rect || owner.resizing)
		return kResultFalse;
	// Has to be a copy and not a reference: dx and dy are computed after setFrame has changed the
	// view's frame. Going from 200 by 100 to 260 by 130 gives dx = 60 and dy = 30.
	const Rect current = owner.frame.rect;
	URect wanted (current.left, current.top, current.left + rect[2] - rect[0], current.top + rect[3] - rect[1]);
	if (wanted.rect == current)
		return kResultOk;
	owner.setFrame (wanted, true);
	if (UWindow* window = owner.getWindow ())
	{
		// Set only after the view's own setFrame above, which would otherwise be ignored as well.
		owner.resizing = true;
		const Rect& outer = window->getFrame ().rect;
		int32 dx = wanted.rect.getWidth () - current.getWidth ();
		int32 dy = wanted.rect.getHeight () - current.getHeight ();
		window->setFrame (URect (outer.left, outer.top, outer.right + dx, outer.bottom + dy), true);
		owner.resizing = false;
	}
	return kResultOk;
}

LRESULT CALLBACK UPlugViewObsolete::windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Size and move messages come inside CreateWindowExW, before the view is
	// stored: they find no view and change nothing.
	auto* view = reinterpret_cast<UPlugViewObsolete*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	switch (message)
	{
		case WM_MOVE: return 0;
		case WM_SIZE:
			if (view && view->plugView)
			{
				// The low word of lParam is the client width and the high word the height:
				// 0x00C8012C gives {0, 0, 300, 200}. A plug-in that resizes the native window
				// itself thereby resizes the host view and its window.
				int32 rect[4] = {0, 0, LOWORD (lParam), HIWORD (lParam)};
				view->plugFrame.requestResize (view->plugView, rect);
			}
			return 0;
		case WM_PARENTNOTIFY:
		{
			// Windows sends this message to a parent when a child window is clicked, but also when
			// one is created or destroyed. Only the button presses matter here, since a click into
			// the plug-in's child window goes to that window and not to the host.
			UINT event = LOWORD (wParam);
			if (view && (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN))
			{
				if (gDesktop)
					if (UWindow* owner = view->getWindow ())
						gDesktop->releaseFocusOf (owner);
				view->takeFocus ();
			}
			return 0;
		}
		default: return DefWindowProcW (window, message, wParam, lParam);
	}
}

UView* UPlugViewObsolete::createViewForOldPlugView (INativePlugViewOld* plugView)
{
	if (!plugView)
		return nullptr;
	if (UHostPlugViewObsolete* host = UHostPlugViewObsolete::fromPlugView (plugView))
	{
		// The view is taken out before the release, which may end the host object.
		UView* view = host->takeView ();
		host->release ();
		return view;
	}
	// Without the extended interface there is no size to ask for, and the view starts out 0 by 0.
	int32 extent[4] = {0, 0, 0, 0};
	INativePlugViewOld2* extended = nullptr;
	if (plugView->queryInterface (INativePlugViewOld2::iid, reinterpret_cast<void**> (&extended)) == kResultOk && extended)
	{
		extended->getExtent (extent);
		extended->release ();
	}
	// The new view takes over the caller's reference to plugView. If the allocation fails, the
	// answer is null and the reference stays with the caller.
	return new (std::nothrow) UPlugViewObsolete (URect (0, 0, extent[2] - extent[0], extent[3] - extent[1]), "", plugView);
}
