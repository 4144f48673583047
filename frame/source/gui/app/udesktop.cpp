/*
 * Keeps the list of open windows, front-most first, tracks which one is active, under the mouse or
 * holding the capture, and moves the keyboard focus between their views. The list and pointers
 * take no references, so a window must leave through removeWindow and a view through forgetView
 * before it is destroyed. Focus has two levels: a window remembers its own focus view, while the
 * desktop holds the one live view; giveFocusTo writes the first and restoreWindowFocus brings the
 * second into line. A removed document window only sets a flag, which the next onIdle turns into a
 * new activation.
 */
#include "gui/app/udesktop.h"

#include "gui/app/uwindow.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uctrler.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uscreen.h"
#include "gui/app/uvalueproxy.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/modalscope.h"
#include "gui/os/win/mseventhandler.h"

#include <algorithm>

// Set by the default constructor and cleared only by the destructor of that same object, so the
// end of a clone leaves it alone.
UDesktop* gDesktop = nullptr;

// 4C077C202453C3418979A6F76DA5024D, D9A9D95090A5194DA15F7CC869D6FCF0 and
// 7C47E05E7DE1EB4CBB19AEF5E66954B8 in stored byte order.
const FUID IDesktopService::iid (0x207C074C, 0x532441C3, 0x8979A6F7, 0x6DA5024D);
const FUID IDesktopService::iid2 (0x50D9A9D9, 0xA5904D19, 0xA15F7CC8, 0x69D6FCF0);
const FUID IDesktopService::iid3 (0x5EE0477C, 0xE17D4CEB, 0xBB19AEF5, 0xE66954B8);

namespace {

// Nested focus changes are ignored, not recursed into.
bool focusChanging = false;

// The change message of a window joining or leaving the list, as for owned
// windows.
constexpr int32 kWindowsChanged = 1;

const uint8 kServiceID1[16] = {0x4C, 0x07, 0x7C, 0x20, 0x24, 0x53, 0xC3, 0x41,
                               0x89, 0x79, 0xA6, 0xF7, 0x6D, 0xA5, 0x02, 0x4D};
const uint8 kServiceID2[16] = {0xD9, 0xA9, 0xD9, 0x50, 0x90, 0xA5, 0x19, 0x4D,
                               0xA1, 0x5F, 0x7C, 0xC8, 0x69, 0xD6, 0xFC, 0xF0};
const uint8 kServiceID3[16] = {0x7C, 0x47, 0xE0, 0x5E, 0x7D, 0xE1, 0xEB, 0x4C,
                               0xBB, 0x19, 0xAE, 0xF5, 0xE6, 0x69, 0x54, 0xB8};

// Code loaded at run time finds the desktop's service through the factory.
MetaClass desktopService1 (nullptr, &UDesktop::createService, kServiceID1);
MetaClass desktopService2 (nullptr, &UDesktop::createService, kServiceID2);
MetaClass desktopService3 (nullptr, &UDesktop::createService, kServiceID3);

// False when either pointer is null, so a missing focus or capture view never counts as lying in a
// null window.
bool liesIn (UView* view, UWindow* window)
{
	return view && window && view->getWindow () == window;
}

} // namespace

// Only this constructor sets process, which makes the destructor release the windows still listed.
UDesktop::UDesktop ()
: process (true)
{
	// The virtual screen is the bounding box of all monitors; its width and height are taken here,
	// with the origin put at 0, 0.
	URect screen (0, 0, GetSystemMetrics (SM_CXVIRTUALSCREEN), GetSystemMetrics (SM_CYVIRTUALSCREEN));
	size = screen;
	frame = screen;
	gDesktop = this;
}

// The list and pointers are copied without adding references. process stays false, so the copy
// releases no windows when it ends, and gDesktop is left as it is. The wheel state and the active
// text field are not copied and start empty.
UDesktop::UDesktop (const UDesktop& other)
: UWindow (other)
, IDesktopService ()
, windows (other.windows)
, previousFocus (other.previousFocus)
, captureView (other.captureView)
, activeWindow (other.activeWindow)
, mouseWindow (other.mouseWindow)
, captureWindow (other.captureWindow)
, ownerWindow (other.ownerWindow)
, modalCount (other.modalCount)
, registeredViews (other.registeredViews)
, mousePointerShown (other.mousePointerShown)
{
	focusView = other.focusView;
	setWindowFlag (other.windowFlags, true);
	copyCursors (other);
}

UDesktop::~UDesktop ()
{
	// Cleared before anything else goes, so code that runs while the cursors and windows are
	// released finds no desktop through gDesktop.
	if (gDesktop == this)
		gDesktop = nullptr;
	releaseCursors ();
	if (!process)
		return;
	// The windows still listed go with the list.
	while (!windows.empty ())
	{
		UWindow* window = windows.front ();
		// The entry leaves the list before the release, so a window that ends here is no longer
		// listed and the loop advances whatever release does.
		windows.erase (windows.begin ());
		window->release ();
	}
}

tresult UDesktop::queryInterface (const uint8* iid, void** obj)
{
	// All three identifiers lead to the same interface. The cast matters because IDesktopService
	// is the second base: its address differs from that of the UWindow part, and a void pointer
	// cannot be adjusted later.
	if (iid && obj && (IDesktopService::iid == iid || IDesktopService::iid2 == iid || IDesktopService::iid3 == iid))
	{
		addRef ();
		*obj = static_cast<IDesktopService*> (this);
		return kResultOk;
	}
	return UWindow::queryInterface (iid, obj);
}

CmObject* UDesktop::clone ()
{
	return new UDesktop (*this);
}

IDesktopService* UDesktop::getService ()
{
	if (!gDesktop)
		return nullptr;
	gDesktop->addRef ();
	return gDesktop;
}

// Despite its name this makes nothing: the factory receives the existing desktop with one more
// reference, or null.
FUnknown* UDesktop::createService ()
{
	return getService ();
}

//------------------------------------------------------------------------------
// Window list
//------------------------------------------------------------------------------
void UDesktop::addWindow (UWindow* window)
{
	if (!window || window == this || hasWindow (window))
		return;
	// A new top-level window that can take activation ends a running capture, and the focus too
	// when the capture view has it. Child windows and kNoActivate windows leave both alone.
	if (window->getWindowType () != kChild && !window->hasStyle (kNoActivate) && captureView)
		releaseFocusOf (nullptr);
	windows.insert (windows.begin (), window);
	// Watchers of the window list, such as the window browser, hold the
	// windows without references: they hear of each one at once.
	notifyChange (kWindowsChanged);
}

// Takes the window off the list first, then clears the pointers to it, and tells the watchers
// last, when they can no longer reach it through the desktop. An unlisted window still has its
// pointers cleared, but gets no focusLost and causes no change message.
bool UDesktop::removeWindow (UWindow* window)
{
	auto at = std::find (windows.begin (), windows.end (), window);
	const bool listed = at != windows.end ();
	if (listed)
	{
		windows.erase (at);
		window->focusLost ();
	}
	// No desktop pointer may outlive the window, also while closing all.
	if (mouseWindow == window)
		mouseWindow = nullptr;
	if (captureWindow == window)
		captureWindow = nullptr;
	if (ownerWindow == window)
		ownerWindow = nullptr;
	if (activeWindow == window)
		activeWindow = nullptr;
	if (!isClosingAllWindows () && window)
	{
		// Activating another document is left to onIdle, so several documents closed between two
		// idle passes lead to one activation.
		if (window->getWindowType () == kDocument)
			setWindowFlag (kDocumentRemoved, true);
		if (liesIn (focusView, window))
			focusView = nullptr;
		if (liesIn (captureView, window))
			captureView = nullptr;
	}
	// Also while all windows close: the watchers must not keep it.
	if (listed)
		notifyChange (kWindowsChanged);
	return true;
}

// Only reorders: an unlisted window is ignored rather than added, and no change message is sent.
void UDesktop::moveWindowToFront (UWindow* window)
{
	auto at = std::find (windows.begin (), windows.end (), window);
	if (at == windows.end () || at == windows.begin ())
		return;
	windows.erase (at);
	windows.insert (windows.begin (), window);
}

void UDesktop::moveWindowToBack (UWindow* window)
{
	auto at = std::find (windows.begin (), windows.end (), window);
	if (at == windows.end () || at + 1 == windows.end ())
		return;
	windows.erase (at);
	windows.push_back (window);
}

bool UDesktop::hasWindow (UWindow* window) const
{
	return window && std::find (windows.begin (), windows.end (), window) != windows.end ();
}

void UDesktop::onIdle (uint32 arg)
{
	// A view may unregister itself during its idle call.
	std::vector<UView*> views (registeredViews);
	// The walk uses a copy because idle calls may change registeredViews. Each view is looked up
	// again before its call, so one unregistered by an earlier view is skipped, and one registered
	// during the pass waits for the next.
	for (UView* view : views)
		if (std::find (registeredViews.begin (), registeredViews.end (), view) != registeredViews.end ())
			view->onIdle (arg);
	if (!(windowFlags & kDocumentRemoved))
		return;
	// Cleared before the modal test, so a document removed during a modal run causes no activation
	// later: the request is dropped, not postponed.
	setWindowFlag (kDocumentRemoved, false);
	if (isInModalState ())
		return;
	if (UWindow* document = findWindowByType (kDocument))
		document->activate ();
	else
		activateFrame ();
}

// A view is held at most once, so registering twice needs only one removal, and removing an
// unknown view does nothing.
void UDesktop::registerView (UView* view, bool add)
{
	if (!view)
		return;
	auto at = std::find (registeredViews.begin (), registeredViews.end (), view);
	if (add && at == registeredViews.end ())
		registeredViews.push_back (view);
	else if (!add && at != registeredViews.end ())
		registeredViews.erase (at);
}

int32 UDesktop::handleMessage (FMessage* message)
{
	// Windows closed by an earlier receiver are skipped.
	std::vector<UWindow*> receivers (windows);
	for (UWindow* window : receivers)
		if (hasWindow (window))
			window->handleMessage (message);
	return 1;
}

void UDesktop::addOwnedWindow (UWindow* window)
{
	if (!window || window->getOwner ())
		return;
	UWindow::addOwnedWindow (window);
}

CmObject* UDesktop::getDrawDevice (UPoint&)
{
	return new UScreen (nullptr, nullptr, nullptr);
}

//------------------------------------------------------------------------------
// Activation, mouse and capture
//------------------------------------------------------------------------------
void UDesktop::setMouseWindow (UWindow* window)
{
	// A render window is ignored, not treated as null: the previous mouse window stays.
	if (window && window->getWindowType () == kRender)
		return;
	mouseWindow = window;
}

void UDesktop::setCaptureWindow (UWindow* window)
{
	if (window == captureWindow || (window && window->getWindowType () == kRender))
		return;
	// The old window gives up the native capture before the new one asks for it; in the other
	// order the release could end the capture just gained.
	if (captureWindow)
		if (IPlatformWindow* native = captureWindow->getPlatformWindow ())
			native->setMouseCapture (false);
	captureWindow = window;
	if (captureWindow)
		if (IPlatformWindow* native = captureWindow->getPlatformWindow ())
			native->setMouseCapture (true);
	// The mouse window gets this event when another window takes the capture and also when the
	// capture ends with null, since it then differs from captureWindow in both cases.
	if (mouseWindow && mouseWindow != captureWindow)
		mouseWindow->onMouseEvent (kMouseLeft, UPoint (0, 0), 0, 0);
}

void UDesktop::onWindowActivated (UWindow* window, bool active)
{
	if (!window)
		return;
	if (!(windowFlags & kFocusSwitchSuspended))
	{
		if (active)
			restoreWindowFocus (window);
		else if (liesIn (focusView, window))
			clearFocus ();
	}
	// Popups and full-screen windows have had their focus handled above but never become the key
	// window, so opening a menu-like popup leaves activeWindow as it was.
	int32 type = window->getWindowType ();
	if (type == kPopup || type == kFullScreen)
		return;
	if (active)
	{
		activeWindow = window;
		notifyChange (kKeyWindowChanged);
	}
	else
		activeWindow = nullptr;
}

void UDesktop::changeModalCount (bool enter)
{
	// An unmatched leave is absorbed: at 0 it gives -1, which is put back to 0, so the next enter
	// counts 1 and not 0.
	modalCount += enter ? 1 : -1;
	if (modalCount < 0)
		modalCount = 0;
}

bool UDesktop::activated (bool active)
{
	if (!active)
	{
		// With a capture view, releaseFocusOf drops the capture and clears the focus only if the
		// same view holds both. Without one, the focus is cleared directly.
		if (captureView)
			releaseFocusOf (nullptr);
		else if (focusView)
			clearFocus ();
	}
	if (UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onActivate (active);
	return true;
}

bool UDesktop::getMousePosition (UPoint& where)
{
	// The mouse window answers in its own client coordinates, hence the conversion. The test
	// against this keeps the desktop from calling itself without end; when no window answers, the
	// event handler is asked.
	if (mouseWindow && mouseWindow != this && mouseWindow->getMousePosition (where))
	{
		mouseWindow->clientToScreen (where);
		return true;
	}
	return MsEventHandler::instance ()->getMousePosition (where.point);
}

void UDesktop::setMousePosition (const UPoint& where)
{
	MsEventHandler::instance ()->setMousePosition (where.point);
}

//------------------------------------------------------------------------------
// Focus
//------------------------------------------------------------------------------
void UDesktop::setFocusView (UView* view)
{
	// focusLost, focusGained and the two messages can all run code that asks for another focus
	// change. Such a request is dropped, so the view passed to the outer call ends up with the
	// focus.
	if (focusChanging)
		return;
	focusChanging = true;
	if (view != focusView)
	{
		UView* old = focusView;
		// A view without a platform window is replaced silently: it gets no focusLost, its window
		// gets no message and it is not kept as previousFocus.
		if (old && old->hasPlatformWindow ())
		{
			if (gController && gController->isActive ())
				previousFocus = old;
			// Cleared before focusLost, so code run by the old view already sees no focus view.
			// The window is fetched beforehand because the message still has to reach it
			// afterwards.
			focusView = nullptr;
			UWindow* window = old->getWindow ();
			if (old->hasPlatformWindow ())
				old->focusLost ();
			if (window)
			{
				FMessage* message = new FMessage ("OnViewLooseFocus");
				message->setObject ("View", old, false);
				window->handleMessage (message);
				message->release ();
			}
		}
		focusView = view;
		if (view)
		{
			view->focusGained ();
			if (UWindow* window = view->getWindow ())
			{
				FMessage* message = new FMessage ("OnViewTakeFocus");
				message->setObject ("View", view, false);
				window->handleMessage (message);
				message->release ();
			}
		}
	}
	focusChanging = false;
}

void UDesktop::clearFocus ()
{
	if (!focusView)
		return;
	setFocusView (nullptr);
	// Must follow setFocusView, which may just have stored the old view as previousFocus.
	previousFocus = nullptr;
}

void UDesktop::giveFocusTo (UView* view)
{
	UWindow* window = view ? view->getWindow () : nullptr;
	if (!window)
		return;
	// The qualified call bypasses overrides and only records the view in its window.
	// restoreWindowFocus then reads it back; while focus switching is suspended it does nothing,
	// and the record waits for a later restore.
	window->UWindow::setFocusView (view);
	restoreWindowFocus (window);
}

void UDesktop::restoreWindowFocus (UWindow* window)
{
	if (!window || (windowFlags & kFocusSwitchSuspended) || window->getWindowType () == kRender ||
	    window->hasStyle (kNoActivate))
		return;
	setFocusView (window->getFocusView ());
}

void UDesktop::restorePreviousFocus ()
{
	// The previous view is restored only if nothing has the focus or the focused view lies inside
	// it. With the focus in an unrelated view, it is forgotten and the focus is simply dropped.
	if (focusView && previousFocus && !focusView->hasAncestor (previousFocus))
		previousFocus = nullptr;
	if (!previousFocus)
	{
		if (focusView)
			if (UWindow* window = focusView->getWindow ())
				window->UWindow::setFocusView (nullptr);
		setFocusView (nullptr);
		return;
	}
	if (UWindow* window = previousFocus->getWindow ())
	{
		window->UWindow::setFocusView (previousFocus);
		restoreWindowFocus (window);
	}
}

void UDesktop::releaseFocusOf (UWindow* window)
{
	if (!captureView || (window && !liesIn (captureView, window)))
		return;
	if (captureView == focusView)
	{
		// The window's own record goes too, or the next restoreWindowFocus would give the focus
		// back to this view.
		if (UWindow* holder = captureView->getWindow ())
			holder->UWindow::setFocusView (nullptr);
		setFocusView (nullptr);
		previousFocus = nullptr;
	}
	captureView = nullptr;
}

void UDesktop::releaseEditFocus ()
{
	// A local copy, because the field clears activeTextField when its editing ends, which the
	// calls below bring about.
	UView* field = activeTextField;
	if (!field)
		return;
	if (UWindow* holder = field->getWindow ())
		if (holder->getFocusView () == field)
			holder->UWindow::setFocusView (nullptr);
	if (field == focusView)
		clearFocus ();
	else
		field->focusLost ();
}

// Only drops pointers and calls nothing on the view, unlike clearFocus, which would send focusLost
// to it.
void UDesktop::forgetView (UView* view)
{
	if (!view)
		return;
	forgetCursorOwner (view);
	if (focusView == view)
		focusView = nullptr;
	if (previousFocus == view)
		previousFocus = nullptr;
	if (captureView == view)
		captureView = nullptr;
	registerView (view, false);
}

//------------------------------------------------------------------------------
// Closing
//------------------------------------------------------------------------------
bool UDesktop::closeWindows (ViewFilter& filter)
{
	bool any = false;
	for (int32 round = 0; round < 1000; round++)
	{
		// Each close may change the list, so the search starts again from the front instead of
		// continuing an iterator. The round limit ends the loop if an accepted window stays
		// listed.
		UWindow* found = nullptr;
		for (UWindow* window : windows)
			if (filter.accept (window))
			{
				found = window;
				break;
			}
		if (!found)
			break;
		found->closeWindow ();
		any = true;
	}
	return any;
}

bool UDesktop::closeAllWindows ()
{
	// Set before the windows are asked, so removals along the way request no new document
	// activation. A refusal takes it back; after success it stays set.
	setWindowFlag (kClosingAllWindows, true);
	if (!UWindow::requestClose ())
	{
		setWindowFlag (kClosingAllWindows, false);
		return false;
	}
	while (!windows.empty ())
	{
		UWindow* window = windows.front ();
		// A window already closing is not closed a second time; the erase below takes it off the
		// list.
		if (!window->hasWindowFlag (kClosing))
			window->closeWindow ();
		// A window that stays listed (opening, or one that will not close)
		// must not stop the quit.
		if (!windows.empty () && windows.front () == window)
			windows.erase (windows.begin ());
	}
	return true;
}

//------------------------------------------------------------------------------
// IDesktopService
//------------------------------------------------------------------------------
IWindow* UDesktop::getFrontDocumentWindow ()
{
	UWindow* window = findWindowByType (kDocument);
	return window ? window->getIWindow () : nullptr;
}

IWindow* UDesktop::getFrontPanel ()
{
	UWindow* window = findWindowByType (kFloating);
	return window ? window->getIWindow () : nullptr;
}

// A proxy that keeps no reference, so the caller cannot keep the control's
// value alive; the value's end clears it.
static FUnknown* newProxyOf (UValue* value)
{
	if (!value)
		return nullptr;
	UNonOwningValueProxy* proxy = new (std::nothrow) UNonOwningValueProxy ();
	if (!proxy)
		return nullptr;
	proxy->setTarget (value);
	return static_cast<IValue*> (proxy);
}

FUnknown* UDesktop::getValueUnderMouse ()
{
	UValue* value = nullptr;
	FString name;
	if (!findValueUnderMouse (value, name, 1))
		return nullptr;
	return newProxyOf (value);
}

// The value behind the pointer is read before it is written, so the caller must set it beforehand:
// 1 selects mode 0, anything else, null included, mode 1. When nothing is found, value and text
// stay unchanged.
tresult UDesktop::getNamedValueUnderMouse (FUnknown** value, FString* text)
{
	int32 mode = value && *value == reinterpret_cast<FUnknown*> (1) ? 0 : 1;
	UValue* found = nullptr;
	FString name;
	if (!findValueUnderMouse (found, name, mode))
		return kResultFalse;
	if (value)
		*value = newProxyOf (found);
	if (text)
		*text = name;
	return kResultOk;
}

tresult UDesktop::getMousePosition (int32* x, int32* y)
{
	UPoint where;
	if (!getMousePosition (where))
		return kResultFalse;
	// Either pointer may be null when the caller wants just one coordinate.
	if (x)
		*x = where.point.x;
	if (y)
		*y = where.point.y;
	return kResultOk;
}

tresult UDesktop::setMousePosition (int32 x, int32 y)
{
	setMousePosition (UPoint (x, y));
	return kResultOk;
}

UWindow* UDesktop::getWindow (int32 index) const
{
	return index >= 0 && index < countWindows () ? windows[static_cast<size_t> (index)] : nullptr;
}

UWindow* UDesktop::findWindow (HWND handle) const
{
	// Turned away here so that null cannot match a window whose own handle is null.
	if (!handle)
		return nullptr;
	for (UWindow* window : windows)
		if (window->getNativeHandle () == handle)
			return window;
	return nullptr;
}

void UDesktop::setActiveWindow (UWindow* window)
{
	if (window == activeWindow)
		return;
	// Refused windows leave the current key window in place. Null passes and clears it, and the
	// dependents are told, whereas a deactivation in onWindowActivated clears it without a
	// message.
	if (window && (window->getWindowType () == UWindow::kPopup || window->getWindowType () == UWindow::kFullScreen))
		return;
	activeWindow = window;
	// The window menus move their check marks.
	notifyChange (10002);
}
