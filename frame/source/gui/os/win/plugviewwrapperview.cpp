/*
 * Makes the native child window for an embedded plug-in view and ties it to a reference-counted
 * holder. createPluginViewWindow registers the window class, creates the child and wraps it; the
 * holder puts itself into the window's user data, where the window procedure finds it and through
 * it the owning view. Size changes of the native window go back into the view's frame, while
 * setRect carries a rectangle the other way.
 */
#include "gui/os/win/plugviewwrapperview.h"

#include "base/fwidechar.h"
#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"
#include "gui/uplugview.h"

#include <new>

constinit const FUID IPlatformPlugView::iid (0x1E0C5A71, 0x4B1F4E6A, 0x9D3C72B0, 0x5E81A4C2);

namespace plugviewwrapper {

LRESULT CALLBACK pluginViewWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One object per native child; it is the window's user data while it lives.
class PlugViewWrapperView final: public FObject, public IPlatformPlugView
{
public:
	DECLARE_FCLASS (PlugViewWrapperView, FObject)

	PlugViewWrapperView (UView* owner, HWND child) : owner (owner), child (child)
	{
		// Messages sent while CreateWindowExW runs arrive before this link exists, so the window
		// procedure must cope with empty user data.
		SetWindowLongPtrW (child, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
	}
	~PlugViewWrapperView () override
	{
		// The link goes first: DestroyWindow sends messages to the window procedure before it
		// returns, and they must not reach a holder under destruction.
		SetWindowLongPtrW (child, GWLP_USERDATA, 0);
		DestroyWindow (child);
	}
	PlugViewWrapperView (const PlugViewWrapperView&) = delete;
	PlugViewWrapperView& operator= (const PlugViewWrapperView&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (obj && IPlatformPlugView::iid == iid)
		{
			addRef ();
			*obj = static_cast<IPlatformPlugView*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	HWND getNativeHandle () override { return child; }

	void setRect (const URect& rect) override
	{
		RECT current {};
		GetWindowRect (child, &current);
		// GetWindowRect answers in screen coordinates, but a child is placed in its parent's
		// client coordinates. With the parent's client area at (100, 50) on the screen, a child at
		// (110, 70) compares as (10, 20).
		POINT origin {current.left, current.top};
		ScreenToClient (GetParent (child), &origin);
		const Rect& r = rect.rect;
		if (origin.x == r.left && origin.y == r.top && current.right - current.left == r.getWidth () &&
		    current.bottom - current.top == r.getHeight ())
			return;
		SetWindowPos (child, nullptr, r.left, r.top, r.getWidth (), r.getHeight (), SWP_NOZORDER | SWP_NOACTIVATE);
	}

	const char8* getPlatformType () override { return "HWND"; }

	void reattach () override
	{
		INativePlugView* plugView =
		    owner && owner->isKindOf (UPlugView::classID ()) ? static_cast<UPlugView*> (owner)->getPlugView () : nullptr;
		if (!plugView)
			return;
		HWND parent = GetParent (child);
		// Under a message-only parent the child is not visible while the plug-in view attaches.
		// The real parent is read beforehand, since this call replaces it.
		SetParent (child, HWND_MESSAGE);
		plugView->attachToParent (child, "HWND");
		SetParent (child, parent);
	}

	void releaseFocus () override
	{
		HWND focus = GetFocus ();
		// IsChild holds for descendants at any depth but not for the window itself, hence both
		// tests.
		if (focus && (focus == child || IsChild (child, focus)))
			SetFocus (nullptr);
	}

	tresult attach (INativePlugView*) override { return kNotImplemented; }

	UView* getOwner () const { return owner; }

private:
	UView* owner;  // not counted: the view releases the holder before it goes
	HWND child;
};


bool registerWindowClass ()
{
	if (pluginWrapperClassRegistered)
		return true;
	WNDCLASSW windowClass {};
	windowClass.style = 0;
	windowClass.lpfnWndProc = &pluginViewWindowProc;
	windowClass.hInstance = instanceHandle;
	windowClass.hbrBackground = GetSysColorBrush (COLOR_BTNFACE);
	windowClass.lpszClassName = asWCHAR (kPluginWrapperClassName);
	if (!RegisterClassW (&windowClass))
		return false;
	pluginWrapperClassRegistered = true;
	return true;
}

LRESULT CALLBACK pluginViewWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (handleKeyMessage (window, message, wParam, lParam))
		return 0;
	auto* wrapper = reinterpret_cast<PlugViewWrapperView*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	UView* view = wrapper ? wrapper->getOwner () : nullptr;
	switch (message)
	{
		case WM_SIZE:
			if (view)
			{
				// Only the size is taken over; the view keeps its position. A frame at (10, 20)
				// and a new size of 300 by 200 give (10, 20, 310, 220).
				const Rect& frame = view->getFrame ().rect;
				view->setFrame (URect (frame.left, frame.top, frame.left + LOWORD (lParam), frame.top + HIWORD (lParam)));
			}
			return 0;
		case WM_PARENTNOTIFY:
		{
			// Clicks inside the plug-in's own child windows go to those windows; this notification
			// is how the wrapper learns of them and moves the framework's focus to the view.
			UINT event = LOWORD (wParam);
			if (view && (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN))
			{
				if (UWindow* owner = view->getWindow ())
				{
					if (gDesktop)
						gDesktop->releaseFocusOf (owner);
					view->takeFocus ();
				}
			}
			return 0;
		}
		default: return DefWindowProcW (window, message, wParam, lParam);
	}
}

} // namespace plugviewwrapper

IPlatformPlugView* createPluginViewWindow (UView* view)
{
	UWindow* window = view ? view->getWindow () : nullptr;
	HWND parent = window ? window->getNativeHandle () : nullptr;
	if (!parent || !plugviewwrapper::registerWindowClass ())
		return nullptr;
	// Created empty at the origin; setRect gives it its place later. WS_CLIPCHILDREN keeps the
	// background brush from painting over the plug-in's windows.
	HWND child = CreateWindowExW (0, asWCHAR (kPluginWrapperClassName), asWCHAR (u"Plugin View"), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
	                              0, 0, parent, nullptr, instanceHandle, nullptr);
	if (!child)
		return nullptr;
	auto* wrapper = new (std::nothrow) plugviewwrapper::PlugViewWrapperView (view, child);
	if (!wrapper)
	{
		// No holder took the window over, so it has to be destroyed by hand.
		DestroyWindow (child);
		return nullptr;
	}
	return wrapper;
}
