// MsWindow: the framework window classes, creation of the native windows and
// what the framework asks of them.

#include "gui/os/win/mswindow.h"

#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/oledragdrop.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uscreen.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/modalscope.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"
#include "gui/os/win/platforminfo.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <vector>

constinit const FUID ILayeredWindow::iid (0x3B7E91C4, 0x52A04F8D, 0x9E61D02B, 0x7C4A18E5);

namespace {

// When set through setMaker, this function replaces createNativeWindow completely: it is asked
// before the null check on the window and before the window classes are registered. Setting it
// back to null restores the normal creation.
MsWindow::Maker nativeWindowMaker = nullptr;

using SetLayeredAttributesProc = BOOL (WINAPI*) (HWND, COLORREF, BYTE, DWORD);
using UpdateLayeredProc = BOOL (WINAPI*) (HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
SetLayeredAttributesProc setLayeredAttributes = nullptr;
UpdateLayeredProc updateLayeredProc = nullptr;
// Records that the lookup was tried, not that it succeeded. layeredAvailable therefore searches
// USER32 once and keeps answering false afterwards if a function is missing.
bool layeredLoaded = false;

// Flags and duration in milliseconds for AnimateWindow. show uses them for windows with the
// kAnimated style, and setShowAnimation replaces both for later calls.
uint32 showAnimationFlags = AW_BLEND;
uint32 showAnimationTime = 800;

// The framework windows currently modal, the top one first, and the windows
// the outermost of them disabled.
std::vector<UWindow*> modalWindows;
std::vector<HWND> modalDisabledWindows;

bool layeredAvailable ()
{
	if (!layeredLoaded)
		loadLayeredWindowFunctions ();
	return setLayeredAttributes && updateLayeredProc;
}

void registerWindowClasses ()
{
	if (windowClassesRegistered)
		return;
	WNDCLASSW info {};
	info.hInstance = instanceHandle;
	info.hIcon = LoadIconW (instanceHandle, MAKEINTRESOURCEW (1));
	info.lpfnWndProc = &frameworkWindowProc;
	info.lpszClassName = asWCHAR (kWindowClassName);
	RegisterClassW (&info);
	info.lpfnWndProc = &frameworkMdiChildProc;
	info.lpszClassName = asWCHAR (kMdiWindowClassName);
	RegisterClassW (&info);
	info.lpfnWndProc = &frameworkWindowProc;
	// The same structure serves all three registrations, so the order matters. CS_OWNDC is set
	// last and reaches only the class that getNativeStyle picks for children with kClipChildren;
	// set earlier, it would give the other classes a private device context per window too.
	info.style = CS_OWNDC;
	info.lpszClassName = asWCHAR (kOdcWindowClassName);
	RegisterClassW (&info);
	windowClassesRegistered = true;
}

bool withMdiClient ()
{
	// Documents live inside an MDI client only in startup mode 0, and only once that client
	// exists. The answer can change while the program runs, so it is asked afresh at each use
	// instead of being stored in the window.
	return getStartupMode () == 0 && mdiClientWindow != nullptr;
}

HWND rootOf (HWND handle)
{
	// GetAncestor yields null for a handle that is no longer a window; the handle itself is then
	// returned. A null handle comes back as null.
	HWND root = handle ? GetAncestor (handle, GA_ROOT) : nullptr;
	return root ? root : handle;
}

BOOL CALLBACK findVisibleToolWindow (HWND handle, LPARAM found)
{
	if (!IsWindowVisible (handle) || !(GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
		return TRUE;
	*reinterpret_cast<HWND*> (found) = handle;
	// Returning FALSE ends the enumeration, so the caller gets the first visible tool window. If
	// none matches, the caller's variable keeps the null it started with.
	return FALSE;
}

// The full rectangle of the primary monitor, which starts at (0, 0).
bool getPrimaryMonitorRect (RECT& rect)
{
	MONITORINFO info {};
	info.cbSize = sizeof (info);
	if (!GetMonitorInfoW (MonitorFromPoint (POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
		return false;
	rect = info.rcMonitor;
	return true;
}

// The native owner of a top-level window without a named parent.
HWND findOwner (UWindow* window, int32 type)
{
	// A named owner wins over everything below. If it is a child window, its root is taken,
	// because Windows lets only top-level windows own others. An owner without a native window yet
	// falls through to the later choices.
	if (UWindow* owner = window->getOwner ())
		if (HWND native = owner->getNativeHandle ())
			return owner->getWindowType () == UWindow::kChild ? rootOf (native) : native;
	if (type == UWindow::kModal)
	{
		HWND dialogOwner = nullptr;
		getDialogOwner (dialogOwner);
		if (dialogOwner)
			return dialogOwner;
	}
	if (type == UWindow::kFloating && getStartupMode () == 1 && gDesktop)
		if (UWindow* floatingOwner = gDesktop->getOwnerWindow ())
			if (HWND native = floatingOwner->getNativeHandle ())
				return native;
	if (getStartupMode () == 3)
	{
		// A plug-in's windows belong to the host's tool window.
		HWND toolWindow = nullptr;
		EnumThreadWindows (GetCurrentThreadId (), &findVisibleToolWindow, reinterpret_cast<LPARAM> (&toolWindow));
		if (toolWindow)
			return rootOf (toolWindow);
	}
	// The last choice may be null when there is no frame; the new window then simply has no owner.
	return frameWindow;
}

void removeSystemMenuItems (HWND handle, int32 type, bool maximize)
{
	if (type == UWindow::kDesktop)
		return;
	HMENU menu = GetSystemMenu (handle, FALSE);
	if (!menu)
		return;
	// Non-document windows lose restore, maximize and minimize, leaving commands such as move and
	// close. A document keeps them all unless it was made without a maximize box.
	if (type != UWindow::kDocument)
	{
		DeleteMenu (menu, SC_RESTORE, MF_BYCOMMAND);
		DeleteMenu (menu, SC_MAXIMIZE, MF_BYCOMMAND);
		DeleteMenu (menu, SC_MINIMIZE, MF_BYCOMMAND);
	}
	else if (!maximize)
		DeleteMenu (menu, SC_MAXIMIZE, MF_BYCOMMAND);
}

// A new drop target for the native window; OLE keeps it alive from here until
// the window procedure revokes it when the native window goes.
void registerDropTarget (HWND handle, UWindow* window)
{
	auto* target = new (std::nothrow) OleDropTarget (window);
	if (!target)
		return;
	RegisterDragDrop (handle, target);
	// RegisterDragDrop takes its own reference, so the one from creation is given up here. If the
	// registration failed, this release is the last one and the target goes away at once.
	target->Release ();
}

} // namespace

bool loadLayeredWindowFunctions ()
{
	// Set before the lookup, so that a failed attempt also counts as done.
	layeredLoaded = true;
	HMODULE user = GetModuleHandleW (asWCHAR (u"USER32"));
	setLayeredAttributes =
	    user ? reinterpret_cast<SetLayeredAttributesProc> (GetProcAddress (user, "SetLayeredWindowAttributes")) : nullptr;
	updateLayeredProc = user ? reinterpret_cast<UpdateLayeredProc> (GetProcAddress (user, "UpdateLayeredWindow")) : nullptr;
	return setLayeredAttributes && updateLayeredProc;
}

void setShowAnimation (uint32 flags, uint32 milliseconds)
{
	showAnimationFlags = flags;
	showAnimationTime = milliseconds;
}

//------------------------------------------------------------------------------
// Creation
//------------------------------------------------------------------------------
NativeWindowStyle MsWindow::getNativeStyle (int32 type, uint32 bits, int32 mode, bool mdi)
{
	// Turns the framework's type and style bits into native ones without touching any window. For
	// example, a document with kFrame, kCloseBox, kResizable and kMaximizeBox in mode 0 with an
	// MDI client gets caption, system menu, sizing border and maximize box, plus WS_EX_WINDOWEDGE
	// and WS_EX_MDICHILD, and the MDI class.
	NativeWindowStyle result;
	result.className = kWindowClassName;
	if (type == UWindow::kChild)
	{
		result.style = WS_CHILD | WS_VISIBLE;
		if (bits & UWindow::kClipChildren)
		{
			result.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
			result.className = kOdcWindowClassName;
		}
		return result;
	}
	DWORD style = WS_CLIPCHILDREN;
	DWORD exStyle = 0;
	if (bits & UWindow::kFrame)
	{
		if (bits & UWindow::kTitleBar)
			style = WS_CLIPCHILDREN | WS_CAPTION;
		if (bits & UWindow::kCloseBox)
			style |= WS_CAPTION | WS_SYSMENU;
		if (bits & UWindow::kMinimizeBox)
			style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
		// WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must be
		// compared. A plain test for non-zero would also accept a window that has just one of
		// them. A frame without any caption gets the dialog border instead.
		if ((style & WS_CAPTION) == WS_CAPTION)
		{
			if (type != UWindow::kFloating && type != UWindow::kPopup)
				exStyle |= WS_EX_WINDOWEDGE;
		}
		else
			style |= WS_DLGFRAME;
	}
	if (bits & UWindow::kResizable)
	{
		style |= WS_THICKFRAME;
		// Windows shows a maximize box only together with a system menu, so both bits are set.
		// Other window types stay resizable but never get the box here.
		if ((type == UWindow::kDocument || type == UWindow::kDesktop) && (bits & UWindow::kMaximizeBox))
			style |= WS_SYSMENU | WS_MAXIMIZEBOX;
	}
	if (bits & UWindow::kOnTop)
		exStyle |= WS_EX_TOPMOST;
	if (bits & UWindow::kNoActivate)
		exStyle |= WS_EX_NOACTIVATE;
	switch (type)
	{
		case UWindow::kFloating:
		case UWindow::kPopup:
			exStyle |= WS_EX_TOOLWINDOW;
			style |= WS_POPUP;
			break;
		// A document becomes an MDI child in mode 0 with a client, a plain popup in mode 3, and
		// otherwise a window with its own taskbar button. In that last case it stays an overlapped
		// window if it has a frame; without one it needs WS_POPUP, since Windows gives overlapped
		// windows a caption.
		case UWindow::kDocument:
			if (mode == 0 && mdi)
			{
				exStyle |= WS_EX_MDICHILD;
				result.className = kMdiWindowClassName;
			}
			else if (mode != 3)
			{
				exStyle |= WS_EX_APPWINDOW;
				if (!(bits & UWindow::kFrame))
					style |= WS_POPUP;
			}
			else
				style |= WS_POPUP;
			break;
		case UWindow::kOverlay:
			// Layered windows are composed from a picture with alpha, and WS_EX_TRANSPARENT
			// together with it lets mouse input pass to whatever lies below.
			exStyle |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
			style |= WS_POPUP;
			break;
		default:
			style |= WS_POPUP;
			break;
	}
	// Such a full-screen window also gets no owner in createNativeWindow, and an unowned window
	// would normally appear in the taskbar. The tool window style keeps it out.
	if (type == UWindow::kFullScreen && (bits & UWindow::kNoActivate))
		exStyle |= WS_EX_TOOLWINDOW;
	result.style = style;
	result.exStyle = exStyle;
	return result;
}

IPlatformWindow* MsWindow::createNativeWindow (UWindow* window, HWND parent)
{
	if (nativeWindowMaker)
		return nativeWindowMaker (window, parent);
	if (!window)
		return nullptr;
	registerWindowClasses ();
	int32 type = window->getWindowType ();
	int32 mode = getStartupMode ();
	bool mdi = withMdiClient ();
	uint32 bits = window->getStyle ();
	if (type == UWindow::kDocument && mdi && (bits & UWindow::kResizable) && (bits & UWindow::kMaximizeBox))
	{
		URect limits;
		window->getSizeLimits (limits);
		const Rect& l = limits.rect;
		// Equal positive limits mean that the width or the height cannot change, so maximizing
		// makes no sense. With left and right both 400, for instance, the bit is cleared. The
		// changed bits are also used further down, where they remove the command from the system
		// menu.
		if ((l.left == l.right && l.left > 0) || (l.top == l.bottom && l.top > 0))
			bits &= ~UWindow::kMaximizeBox;
	}
	NativeWindowStyle native = getNativeStyle (type, bits, mode, mdi);
	const Rect& frame = window->getFrame ().rect;
	RECT r {frame.left, frame.top, frame.right, frame.bottom};
	HWND owner = parent;
	if (type != UWindow::kChild)
	{
		if (!parent && type != UWindow::kDesktop)
		{
			if (type == UWindow::kFullScreen && (bits & UWindow::kNoActivate))
				owner = nullptr;
			else if (type == UWindow::kDocument && mdi)
				owner = mdiClientWindow;
			else
				owner = findOwner (window, type);
		}
		// Grows the client size by borders, caption and menu bar, but also shifts the origin,
		// which the next step undoes. A frame of (100, 100, 500, 400) might grow to (92, 69, 508,
		// 408); the window is then created at (100, 100) with 416 by 339 pixels.
		AdjustWindowRectEx (&r, native.style, window->getMenuBar () != nullptr, native.exStyle);
		// The frame gives the window's position and the client area's size.
		r = {frame.left, frame.top, frame.left + (r.right - r.left), frame.top + (r.bottom - r.top)};
	}
	String title (window->getName ().text8 ());
	HWND handle = CreateWindowExW (native.exStyle, asWCHAR (native.className), asWCHAR (title.text16 ()), native.style, r.left, r.top,
	                               r.right - r.left, r.bottom - r.top, owner, nullptr, instanceHandle, window);
	if (!handle)
		return nullptr;
	auto* made = new MsWindow (window, handle, type);
	if (type != UWindow::kOverlay && type != UWindow::kChild)
	{
		if ((bits & UWindow::kResizable) && (bits & UWindow::kSizeGrip))
		{
			// The grip is a square as wide as a vertical scroll bar, in the bottom right corner of
			// the client area. eraseBackground computes the same square to paint behind it, so the
			// two must agree.
			int32 side = GetSystemMetrics (SM_CXVSCROLL);
			RECT client {};
			GetClientRect (handle, &client);
			made->sizeGrip = CreateWindowExW (0, asWCHAR (u"SCROLLBAR"), asWCHAR (u""), WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
			                                  client.right - side, client.bottom - side, side, side, handle, nullptr,
			                                  instanceHandle, nullptr);
		}
		// One tooltip control serves all views of the window; addTooltip registers each as a tool.
		// TTS_ALWAYSTIP shows tips in an inactive window too, and TTS_NOPREFIX keeps ampersands in
		// the text.
		made->tooltip = CreateWindowExW (0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
		                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle, nullptr, instanceHandle, nullptr);
		// The time a tip stays visible is a signed 16-bit number of milliseconds, so 32767, about
		// 33 seconds, is the longest possible.
		if (made->tooltip)
			SendMessageW (made->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
		removeSystemMenuItems (handle, type, (bits & UWindow::kMaximizeBox) != 0);
	}
	// Messages sent during CreateWindowExW arrive before this line, and fromHandle yields null for
	// them. A window procedure must therefore cope with a handle that has no MsWindow yet.
	SetWindowLongPtrW (handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (made));
	registerDropTarget (handle, window);
	// The window takes its client area from the native window only once it
	// knows it has one; the caller's setPlatformWindow with the returned
	// reference then drops this extra one.
	made->addRef ();
	window->setPlatformWindow (made);
	made->syncFrameFromNative (false);
	return made;
}

IPlatformWindow* MsWindow::createOverlayNativeWindow (UWindow* window, const URect& screenRect,
                                                     IPlatformWindow* parent)
{
	// An overlay made this way needs a parent that already has a native window; otherwise nothing
	// is created and the result is null. The frame window is not used as a substitute.
	HWND owner = parent ? parent->getNativeHandle () : nullptr;
	if (!window || !owner)
		return nullptr;
	registerWindowClasses ();
	// A popup is placed in screen coordinates: the rectangle stays as given.
	const Rect& r = screenRect.rect;
	HWND handle = CreateWindowExW (WS_EX_LAYERED | WS_EX_TRANSPARENT, asWCHAR (kWindowClassName), asWCHAR (u""), WS_POPUP, r.left, r.top,
	                               r.getWidth (), r.getHeight (), owner, nullptr, instanceHandle, window);
	if (!handle)
		return nullptr;
	auto* made = new MsWindow (window, handle, UWindow::kOverlay);
	SetWindowLongPtrW (handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (made));
	registerDropTarget (handle, window);
	made->addRef ();
	window->setPlatformWindow (made);
	made->syncFrameFromNative (false);
	return made;
}

void MsWindow::setMaker (Maker maker)
{
	nativeWindowMaker = maker;
}

MsWindow* MsWindow::fromPlatformWindow (IPlatformWindow* platformWindow)
{
	return dynamic_cast<MsWindow*> (platformWindow);
}

MsWindow* MsWindow::fromHandle (HWND handle)
{
	// The user data is cast without a check, so the handle must be one of the framework's own
	// windows. The result is null before creation has finished and after destruction has begun.
	return handle ? reinterpret_cast<MsWindow*> (GetWindowLongPtrW (handle, GWLP_USERDATA)) : nullptr;
}

MsWindow::MsWindow (UWindow* owner, HWND native, int32 type)
: window (owner), handle (native), windowType (type)
{
}

tresult MsWindow::queryInterface (const uint8* iid, void** obj)
{
	// The cast selects the matching base part of the object, whose address can differ from that of
	// the object itself. Each successful query adds a reference that the caller has to release.
	if (ILayeredWindow::iid == iid)
	{
		*obj = static_cast<ILayeredWindow*> (this);
		addRef ();
		return kResultOk;
	}
	if (IDCTransfer::iid == iid)
	{
		*obj = static_cast<IDCTransfer*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

MsWindow::~MsWindow ()
{
	// The bitmap is still selected into this device context, and GDI does not delete a selected
	// bitmap. The context therefore goes first and the bitmap is released at the end.
	if (offscreenDC)
		DeleteDC (offscreenDC);
	if (controlBrush)
		DeleteObject (controlBrush);
	if (handle)
	{
		// Destroying the window sends it more messages. With the link cleared first, fromHandle no
		// longer leads them to an object that is being taken apart. The comparison leaves the
		// entry alone if it belongs to another object.
		if (fromHandle (handle) == this)
			SetWindowLongPtrW (handle, GWLP_USERDATA, 0);
		// An MDI child has to be destroyed through its client, which keeps track of its children
		// and activates the next one. Any other window is destroyed directly. The size grip and
		// the tooltip go along with it as child and owned window.
		if (windowType == UWindow::kDocument && withMdiClient () && GetParent (handle) == mdiClientWindow)
			SendMessageW (mdiClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM> (handle), 0);
		else
			DestroyWindow (handle);
	}
	// A window can go while still listed as modal. Its pointer must not stay behind, because
	// setModalState enables and activates the entry at the front.
	modalWindows.erase (std::remove (modalWindows.begin (), modalWindows.end (), window), modalWindows.end ());
	if (offscreenBitmap)
		offscreenBitmap->release ();
}

bool MsWindow::inMdiClient () const
{
	return windowType == UWindow::kDocument && withMdiClient ();
}

bool MsWindow::isOverlayView () const
{
	return windowType == UWindow::kOverlay && window && window->isKindOf ("UOverlayView");
}

void MsWindow::syncFrameFromNative (bool resized)
{
	// A minimized window reports a small rectangle off the screen; skipping it keeps the last real
	// frame. An overlay view is skipped too, since its frame is in document coordinates and not in
	// those of the screen.
	if (!window || !handle || IsIconic (handle) || isOverlayView ())
		return;
	RECT outer {}, client {};
	GetWindowRect (handle, &outer);
	GetClientRect (handle, &client);
	POINT origin {0, 0};
	ClientToScreen (handle, &origin);
	(void)resized;  // the screen devices are made per paint; nothing kept to resize
	// How far the client area lies inside the window. With the window at (100, 100) and the client
	// origin at (108, 131) the offset is (8, 31), so a client area of 400 by 300 is stored as (8,
	// 31, 408, 331).
	POINT offset {origin.x - outer.left, origin.y - outer.top};
	if (inMdiClient ())
		MapWindowPoints (nullptr, mdiClientWindow, reinterpret_cast<POINT*> (&outer), 2);
	else if (windowType == UWindow::kChild)
	{
		HWND parent = GetParent (handle);
		if (!parent)
			return;
		MapWindowPoints (nullptr, parent, reinterpret_cast<POINT*> (&outer), 2);
		offset = {0, 0};
	}
	window->setRects (URect (outer.left, outer.top, outer.right, outer.bottom),
	                  URect (offset.x, offset.y, offset.x + client.right, offset.y + client.bottom));
}

//------------------------------------------------------------------------------
// What the framework asks
//------------------------------------------------------------------------------
void MsWindow::show (bool visible)
{
	if (!handle)
		return;
	uint32 bits = window ? window->getStyle () : 0;
	// A disabled window, such as one behind a modal window, must not take the activation when
	// shown. It then appears through SW_SHOWNOACTIVATE, just like one with kNoActivate, and its
	// maximized or minimized state is not applied.
	bool activate = IsWindowEnabled (handle) && !(bits & UWindow::kNoActivate);
	if (visible && (bits & UWindow::kAnimated))
		AnimateWindow (handle, showAnimationTime, showAnimationFlags);
	else if (!visible)
		ShowWindow (handle, SW_HIDE);
	else if (!activate)
		ShowWindow (handle, SW_SHOWNOACTIVATE);
	else if (window && window->isMaximized ())
		ShowWindow (handle, SW_SHOWMAXIMIZED);
	else if (window && window->isMinimized ())
		ShowWindow (handle, SW_SHOWMINIMIZED);
	else
		ShowWindow (handle, SW_SHOW);
	if (visible && activate && windowType != UWindow::kChild)
	{
		if (bits & UWindow::kOnTop)
			SetWindowPos (handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
		if (inMdiClient ())
			BringWindowToTop (handle);
		// Posted instead of sent, so the title bar is drawn active after the current call has
		// returned to the message loop.
		PostMessageW (handle, WM_NCACTIVATE, 1, 0);
	}
}

void MsWindow::setTitle (const char16* title)
{
	if (handle)
		SetWindowTextW (handle, asWCHAR (title ? title : u""));
}

void MsWindow::setFrame (const UPoint& position, const UPoint& clientSize)
{
	if (!handle)
		return;
	if (isOverlayView ())
	{
		// The position is in the coordinates of the document window under
		// the overlay view.
		UView* parentView = window->getParent ();
		UWindow* host = parentView ? parentView->getWindow () : nullptr;
		if (!host || host->getWindowType () != UWindow::kDocument)
			return;
		UPoint screen (position);
		host->clientToScreen (screen);
		RECT old {};
		GetWindowRect (handle, &old);
		SetWindowPos (handle, nullptr, screen.point.x, screen.point.y, clientSize.point.x, clientSize.point.y,
		              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOREDRAW);
		// A layered window keeps its picture when it is moved, so a new one is drawn only if the
		// size changed.
		if (old.right - old.left != clientSize.point.x || old.bottom - old.top != clientSize.point.y)
			invalidate (nullptr);
		return;
	}
	// A maximized document keeps its place in modes 0 and 1; a new frame would otherwise shrink it
	// while Windows still regards it as maximized.
	if (windowType == UWindow::kDocument && getStartupMode () <= 1 && IsZoomed (handle))
		return;
	RECT outer {}, client {};
	GetWindowRect (handle, &outer);
	GetClientRect (handle, &client);
	// The difference between the outer and the client size is what borders, caption and menu take
	// up. If the window is 416 wide with a client width of 400, a wanted client width of 500 gives
	// 516.
	int32 width = clientSize.point.x + (outer.right - outer.left) - client.right;
	int32 height = clientSize.point.y + (outer.bottom - outer.top) - client.bottom;
	SetWindowPos (handle, nullptr, position.point.x, position.point.y, width, height,
	              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void MsWindow::update ()
{
	if (handle)
		UpdateWindow (handle);
}

void MsWindow::center ()
{
	if (!handle || !window)
		return;
	int32 mode = getStartupMode ();
	if (windowType == UWindow::kDocument && mode == 0 && IsZoomed (handle))
		return;
	RECT outer {};
	GetWindowRect (handle, &outer);
	int32 width = outer.right - outer.left, height = outer.bottom - outer.top;
	RECT area {};
	bool inArea = true;
	if (inMdiClient ())
	{
		// The position of an MDI child counts from the client's corner, so the area is in client
		// coordinates. An empty client area offers no centre and the window stays where it is.
		GetClientRect (mdiClientWindow, &area);
		if (area.right <= area.left || area.bottom <= area.top)
			return;
	}
	else if (GetSystemMetrics (SM_CMONITORS) > 1 && mode == 0 && (!frameWindow || !IsWindowVisible (frameWindow)) &&
	         getPrimaryMonitorRect (area))
	{
		// Without a frame on screen there is no better place than the primary monitor.
	}
	else if (gDesktop)
		inArea = false;
	else
		SystemParametersInfoW (SPI_GETWORKAREA, 0, &area, 0);
	int32 left, top;
	if (inArea)
	{
		// A window of 800 in an area 1920 wide starts 560 from its left edge. One wider than the
		// area gets a negative distance and sticks out equally on both sides.
		left = area.left + (area.right - area.left - width) / 2;
		top = area.top + (area.bottom - area.top - height) / 2;
	}
	else
	{
		// The monitor under the mouse, or the application area with one monitor.
		UPoint centre;
		gDesktop->getMonitorCenterAtMouse (centre);
		left = centre.point.x - width / 2;
		top = centre.point.y - height / 2;
	}
	SetWindowPos (handle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void MsWindow::bringToFront ()
{
	if (!handle)
		return;
	// MDI children are activated by their client, so that it can deactivate the previous one. A
	// window with kNoActivate is still raised below, but does not become active.
	if (inMdiClient ())
		SendMessageW (mdiClientWindow, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (handle), 0);
	else if (!(window && window->hasStyle (UWindow::kNoActivate)))
		SetActiveWindow (handle);
	BringWindowToTop (handle);
}

void MsWindow::enable (bool state)
{
	if (handle)
		EnableWindow (handle, state ? TRUE : FALSE);
}

void MsWindow::invalidate (const URect* rect)
{
	if (!handle)
		return;
	RECT r {};
	if (rect)
		r = {rect->rect.left, rect->rect.top, rect->rect.right, rect->rect.bottom};
	InvalidateRect (handle, rect ? &r : nullptr, FALSE);
	if (windowType != UWindow::kOverlay || !window)
		return;
	// A layered window never gets WM_PAINT: its picture is made at once.
	URect area;
	if (rect)
		area = *rect;
	else
		window->getSize (area);
	// Drawing runs framework code that may drop the last outside reference. This one keeps the
	// object alive until the screen device has been released.
	addRef ();
	UScreen* screen = new UScreen (window, handle, &area);
	if (isOverlayView ())
	{
		// The view draws itself, in its own coordinates, over a clear area.
		screen->setBrush (UBrush (UColor (0u)));
		screen->clearRect (area);
		UPoint offset;
		window->getWindowOffset (offset);
		// Shifts the area from window to view coordinates. With a view offset of (30, 20), the
		// area (40, 30, 90, 80) becomes (10, 10, 60, 60).
		URect viewArea (area.rect.left - offset.point.x, area.rect.top - offset.point.y,
		                area.rect.right - offset.point.x, area.rect.bottom - offset.point.y);
		window->drawThrough (screen, viewArea, true);
	}
	else
		window->updateRect (area);
	screen->release ();
	release ();
	// The picture has just been made, so the region marked by InvalidateRect above is taken back
	// and no update stays pending.
	ValidateRect (handle, rect ? &r : nullptr);
}

void MsWindow::eraseBackground (const URect& rect)
{
	if (!window)
		return;
	UDrawPort port (window);
	port.setBrush (UBrush (window->getBackgroundColor ()));
	port.fillRect (rect);
	if (!sizeGrip || !IsWindowVisible (sizeGrip) || !handle)
		return;
	// The size grip's corner keeps the button face colour.
	RECT client {};
	GetClientRect (handle, &client);
	int32 side = GetSystemMetrics (SM_CXVSCROLL);
	URect corner (client.right - side, client.bottom - side, client.right, client.bottom);
	Rect both;
	if (!corner.rect.intersect (rect.rect, both) || both.isEmpty ())
		return;
	COLORREF face = GetSysColor (COLOR_BTNFACE);
	// COLORREF stores red in the lowest byte while UColor expects it above green and blue, so the
	// channels are taken apart and put together again with full alpha. The face colour (212, 208,
	// 200) becomes 0xFFD4D0C8.
	port.setBrush (UBrush (UColor (0xFF000000u | (GetRValue (face) << 16) | (GetGValue (face) << 8) | GetBValue (face))));
	port.fillRect (corner);
}

void MsWindow::setShowState (int32 bits)
{
	if (!handle)
		return;
	// Minimizing wins if both bits are set. A maximized window is restored first, so that it later
	// returns from the taskbar in its normal size.
	if (bits & 1)
	{
		if (IsZoomed (handle))
			ShowWindow (handle, SW_RESTORE);
		ShowWindow (handle, SW_MINIMIZE);
	}
	else if (bits & 2)
		ShowWindow (handle, SW_MAXIMIZE);
	else
		ShowWindow (handle, SW_RESTORE);
}

void MsWindow::clientToScreen (UPoint& p)
{
	POINT point {p.point.x, p.point.y};
	if (handle)
		ClientToScreen (handle, &point);
	p.point.x = point.x;
	p.point.y = point.y;
}

void MsWindow::setStyleFlag (int32 mask, bool on)
{
	if (!handle || mask != UWindow::kMaximizeBox)
		return;
	LONG style = GetWindowLongW (handle, GWL_STYLE);
	SetWindowLongW (handle, GWL_STYLE, on ? (style | WS_MAXIMIZEBOX) : (style & ~WS_MAXIMIZEBOX));
}

void MsWindow::setOpacity (float value)
{
	// Overlays get their opacity in presentLayered. Once SetLayeredWindowAttributes has been used
	// on a window, UpdateLayeredWindow fails for it until the layered style is cleared and set
	// again, so the two ways must not be mixed.
	if (!handle || windowType == UWindow::kOverlay || !layeredAvailable ())
		return;
	LONG exStyle = GetWindowLongW (handle, GWL_EXSTYLE);
	if (value >= 1.0f)
	{
		SetWindowLongW (handle, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
		return;
	}
	SetWindowLongW (handle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
	// The alpha value is cut off, not rounded: 0.5 gives 127. The layered style has to be set
	// before this call, or the call fails.
	setLayeredAttributes (handle, 0, static_cast<BYTE> (value * 255), LWA_ALPHA);
}

void MsWindow::setTransparentColor (const UColor& color)
{
	if (!handle || windowType == UWindow::kOverlay || !layeredAvailable ())
		return;
	LONG exStyle = GetWindowLongW (handle, GWL_EXSTYLE);
	if (color.getARGB () == UColor::getPredefinedARGB (1))
	{
		SetWindowLongW (handle, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
		setLayeredAttributes (handle, 0, 0, 0);
		return;
	}
	SetWindowLongW (handle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
	uint32 argb = color.getARGB ();
	setLayeredAttributes (handle, RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF), 0, LWA_COLORKEY);
}

void MsWindow::setMouseCapture (bool state)
{
	if (!handle)
		return;
	if (state)
		SetCapture (handle);
	else if (GetCapture () == handle)
		ReleaseCapture ();
}

bool MsWindow::getNormalRect (URect& frame)
{
	WINDOWPLACEMENT placement {};
	// Windows checks the length, so it must be set before the call. The rectangle is the restored
	// one, even while the window is maximized or minimized.
	placement.length = sizeof placement;
	if (!handle || !GetWindowPlacement (handle, &placement))
		return false;
	const RECT& r = placement.rcNormalPosition;
	frame = URect (r.left, r.top, r.right, r.bottom);
	return true;
}

HDC MsWindow::getOffscreenDC ()
{
	if (windowType != UWindow::kOverlay || !handle)
		return nullptr;
	RECT client {};
	GetClientRect (handle, &client);
	// Bitmap and device context exist together or not at all, and are kept until the client size
	// changes. The context stays the property of this object, so the caller must not delete it.
	if (offscreenBitmap && (offscreenBitmap->getWidth () != client.right || offscreenBitmap->getHeight () != client.bottom))
	{
		DeleteDC (offscreenDC);
		offscreenDC = nullptr;
		offscreenBitmap->release ();
		offscreenBitmap = nullptr;
	}
	if (client.right <= 0 || client.bottom <= 0)
		return nullptr;
	if (!offscreenBitmap)
	{
		auto* bitmap = new GdiBitmap (client.right, client.bottom);
		HDC windowDC = GetDC (handle);
		HDC memory = bitmap->getHandle () ? CreateCompatibleDC (windowDC) : nullptr;
		ReleaseDC (handle, windowDC);
		if (!memory)
		{
			bitmap->release ();
			return nullptr;
		}
		SelectObject (memory, bitmap->getHandle ());
		offscreenBitmap = bitmap;
		offscreenDC = memory;
	}
	return offscreenDC;
}

void MsWindow::updateLayered (HDC source)
{
	if (windowType != UWindow::kOverlay || !handle || !window || !layeredAvailable ())
		return;
	// Once an offscreen context exists, only its own contents are presented and other sources are
	// ignored. Before that any source is accepted. transfer presents without this check.
	if (offscreenDC && source != offscreenDC)
		return;
	presentLayered (source);
}

void MsWindow::transfer (HDC dc)
{
	if (!handle || !dc)
		return;
	if (windowType == UWindow::kOverlay)
	{
		if (window && layeredAvailable ())
			presentLayered (dc);
		return;
	}
	RECT client {};
	GetClientRect (handle, &client);
	if (HDC target = GetDC (handle))
	{
		BitBlt (target, 0, 0, client.right - client.left, client.bottom - client.top, dc, 0, 0, SRCCOPY);
		ReleaseDC (handle, target);
	}
}

void MsWindow::presentLayered (HDC source)
{
	RECT outer {};
	GetWindowRect (handle, &outer);
	POINT position {outer.left, outer.top};
	SIZE size {outer.right - outer.left, outer.bottom - outer.top};
	POINT origin {0, 0};
	// AC_SRC_ALPHA uses the alpha of each pixel and expects colours already multiplied by it. The
	// window's opacity comes on top for the whole picture. Position and size are passed too, so
	// picture and window rectangle are updated in one step.
	BLENDFUNCTION blend {AC_SRC_OVER, 0, static_cast<BYTE> (window->getOpacity () * 255), AC_SRC_ALPHA};
	updateLayeredProc (handle, nullptr, &position, &size, source, &origin, 0, &blend, ULW_ALPHA);
}

void MsWindow::convertPoint (uint8 targetType, UPoint& p)
{
	if (!withMdiClient ())
		return;
	bool fromDocument = windowType == UWindow::kDocument;
	bool toDocument = targetType == UWindow::kDocument;
	// Only a change between MDI client and screen coordinates needs work; two documents, or two
	// windows of other types, already share a system.
	if (fromDocument == toDocument)
		return;
	POINT point {p.point.x, p.point.y};
	if (fromDocument)
		ClientToScreen (mdiClientWindow, &point);
	else
	{
		ScreenToClient (mdiClientWindow, &point);
		// Keeps the point from lying left of or above the client area. With the client's corner at
		// (200, 100) on screen, the point (150, 300) becomes (-50, 200) and then (0, 200).
		point = {std::max<LONG> (point.x, 0), std::max<LONG> (point.y, 0)};
	}
	p.point.x = point.x;
	p.point.y = point.y;
}

//------------------------------------------------------------------------------
// Modality
//------------------------------------------------------------------------------
namespace {

struct DisableCollector
{
	HWND skipA;
	HWND skipB;
};

BOOL CALLBACK collectEnabled (HWND handle, LPARAM data)
{
	auto* collector = reinterpret_cast<DisableCollector*> (data);
	// Only windows that are enabled now are remembered, so one that was disabled for another
	// reason is not enabled when modality ends. The skipped two are the frame, which enableFrame
	// handles, and the modal window itself.
	if (handle != collector->skipA && handle != collector->skipB && IsWindowEnabled (handle) && IsWindowVisible (handle))
		modalDisabledWindows.push_back (handle);
	return TRUE;
}

bool focusInside (HWND handle)
{
	HWND focus = GetFocus ();
	return focus && (focus == handle || GetAncestor (focus, GA_ROOT) == handle);
}

} // namespace

void MsWindow::setModalState (int32 state)
{
	// Documents never become modal. Asking for the current state again does nothing, which keeps
	// the desktop's enter and leave calls paired.
	if (windowType == UWindow::kDocument || state == modalState || !handle)
		return;
	if (state != UWindow::kNotModal)
	{
		modalState = state;
		if (GetCapture () == handle)
			ReleaseCapture ();
		// Must be asked before enterModal, which would otherwise make every run look nested. When
		// nested, the outermost run has already disabled the other windows, so only the previous
		// modal window is left to disable.
		bool nested = gDesktop && gDesktop->isInModalState ();
		if (gDesktop)
			gDesktop->enterModal ();
		if (nested)
		{
			if (!modalWindows.empty ())
				modalWindows.front ()->setEnabled (false);
		}
		else
		{
			enableFrame (false);
			modalDisabledWindows.clear ();
			DisableCollector collector {frameWindow, handle};
			EnumThreadWindows (GetCurrentThreadId (), &collectEnabled, reinterpret_cast<LPARAM> (&collector));
			for (HWND other : modalDisabledWindows)
				EnableWindow (other, FALSE);
			setDialogParentOverride (handle);
		}
		if (state == UWindow::kModalLoop)
			SetForegroundWindow (handle);
		BringWindowToTop (handle);
		if (!focusInside (handle))
			SetFocus (handle);
		modalWindows.insert (modalWindows.begin (), window);
		if (state == UWindow::kModalNoLoop)
		{
			UpdateWindow (handle);
			return;
		}
		// An event handled in the loop may release the window, but the loop condition still reads
		// modalState. The loop ends when such an event calls setModalState with kNotModal, or when
		// dispatchOneEvent returns false.
		addRef ();
		while (modalState == UWindow::kModalLoop && gController && gController->dispatchOneEvent ())
			;
		release ();
		return;
	}
	// Left first, so that isInModalState below tells whether an outer modal window remains. If so,
	// the new front entry gets enabling, activation and focus back, and the other windows stay
	// disabled.
	if (gDesktop)
		gDesktop->leaveModal ();
	modalWindows.erase (std::remove (modalWindows.begin (), modalWindows.end (), window), modalWindows.end ());
	if (gDesktop && gDesktop->isInModalState ())
	{
		if (!modalWindows.empty ())
		{
			UWindow* top = modalWindows.front ();
			HWND topHandle = top->getNativeHandle ();
			setDialogParentOverride (topHandle);
			top->setEnabled (true);
			top->activate ();
			if (topHandle && !focusInside (topHandle))
				SetFocus (topHandle);
		}
	}
	else
	{
		setDialogParentOverride (nullptr);
		enableFrame (true);
		// Happens while this window still exists. If the others were still disabled when it goes,
		// Windows could pass the activation to a different program.
		for (HWND other : modalDisabledWindows)
			EnableWindow (other, TRUE);
		modalDisabledWindows.clear ();
	}
	modalState = UWindow::kNotModal;
}

//------------------------------------------------------------------------------
// Tooltips and scrolling
//------------------------------------------------------------------------------
namespace {

COLORREF colorRef (const UColor& color)
{
	uint32 argb = color.getARGB ();
	// COLORREF has its channels in reverse order: 0xFF3366CC becomes 0x00CC6633. The alpha part is
	// dropped.
	return RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

} // namespace

bool MsWindow::addTooltip (UView* view, const char16* text)
{
	if (!tooltip || !view || !window)
		return false;
	if (UScheme* scheme = window->getScheme ())
	{
		SendMessageW (tooltip, TTM_SETTIPBKCOLOR, colorRef (scheme->getBrush (32).getColor ()), 0);
		SendMessageW (tooltip, TTM_SETTIPTEXTCOLOR, colorRef (scheme->getBrush (33).getColor ()), 0);
	}
	URect visible;
	view->getVisibleRect (visible);
	UPoint corner (visible.rect.left, visible.rect.top);
	view->localToWindow (corner);
	TOOLINFOW info {};
	info.hwnd = handle;
	// The view's address serves as the tool's identity, together with the window handle.
	// removeTooltip must be given the same view to find it again.
	info.uId = reinterpret_cast<UINT_PTR> (view);
	info.rect = {corner.point.x, corner.point.y, corner.point.x + visible.rect.getWidth (),
	             corner.point.y + visible.rect.getHeight ()};
	info.lpszText = const_cast<LPWSTR> (asWCHAR (text ? text : u""));

	// Tips are at most half as wide as the monitor the view starts on.
	UPoint screen (corner);
	clientToScreen (screen);
	// Used when the corner lies on no monitor, for which MONITOR_DEFAULTTONULL yields null. On a
	// monitor 1920 wide the limit is 960. Setting a maximum width also allows a tip to have
	// several lines.
	int32 maxWidth = 1000;
	MONITORINFO monitor {};
	monitor.cbSize = sizeof monitor;
	if (HMONITOR found = PlatformInfo::monitorFromPoint (POINT {screen.point.x, screen.point.y}, MONITOR_DEFAULTTONULL))
		if (PlatformInfo::getMonitorInfo (found, monitor))
			maxWidth = (monitor.rcMonitor.right - monitor.rcMonitor.left) / 2;
	SendMessageW (tooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
	// Older common controls know only the shorter forms of the structure;
	// the sizes are those of this build's pointer size.
	for (UINT size : {TTTOOLINFOW_V3_SIZE, TTTOOLINFOW_V2_SIZE, TTTOOLINFOW_V1_SIZE})
	{
		info.cbSize = size;
		if (SendMessageW (tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM> (&info)))
			break;
	}
	SendMessageW (tooltip, TTM_ACTIVATE, TRUE, 0);
	return true;
}

bool MsWindow::removeTooltip (UView* view)
{
	if (!tooltip || !view)
		return false;
	TOOLINFOW info {};
	info.cbSize = TTTOOLINFOW_V1_SIZE;  // every common controls version takes it
	info.hwnd = handle;
	info.uId = reinterpret_cast<UINT_PTR> (view);
	// The tool is found by window and view alone, so its rectangle and text are not needed. The
	// result true means that the request was sent, not that the view had a tip.
	SendMessageW (tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM> (&info));
	return true;
}

void MsWindow::scroll (const URect& area, const UPoint& delta)
{
	if (!handle)
		return;
	RECT r {area.rect.left, area.rect.top, area.rect.right, area.rect.bottom};
	// The rectangle is both the part that moves and the clip, so pixels outside it stay untouched.
	// The uncovered strip is marked for painting: moving an area 100 high up by 10 invalidates its
	// lowest 10 rows.
	ScrollWindowEx (handle, delta.point.x, delta.point.y, &r, &r, nullptr, nullptr, SW_INVALIDATE);
}
