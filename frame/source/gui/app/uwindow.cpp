/*
 * A window is a view that lives without a native window until show() makes one through
 * createNativeWindow(). Until then setters store their values in members or attributes; afterwards
 * those that concern the native side pass them on to platformWindow as well. The first show
 * restores the stored placement, lets the controller adjust the window and then makes it visible,
 * while a later show after hide() keeps what is there. Windows that the shell makes itself have
 * nativeHandle instead of platformWindow and take short paths. References are counted by hand, but
 * owner, owned windows, listeners and the controller focus are plain pointers.
 */
#include "gui/app/uwindow.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/icontroller.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uapp.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uscreen.h"
#include "gui/app/utextvalue.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <algorithm>

// E051087039B25E4CBC49049007A045FD in stored byte order.
const FUID IWindow::iid (0x700851E0, 0xB2394C5E, 0xBC490490, 0x07A045FD);

namespace {

// Not reference counted, so the destructor clears it when the window it names goes away.
UWindow* exclusiveUpdateWindow = nullptr;
// Set just for the duration of MsWindow::createNativeWindow() and null otherwise;
// getCreationScheme() hands it to the platform layer during that call.
UScheme* creationScheme = nullptr;

// Together 0x800F0. A style of 0x100000D1 loses 0x80, 0x40 and 0x10 and becomes 0x10000001.
constexpr uint32 kFramelessRemoved = 0x80 | 0x40 | 0x20 | 0x10 | 0x80000;

} // namespace

//------------------------------------------------------------------------------
UWindow::UWindow (const URect& rect, int32 windowStyle, const char8* text)
: UView (rect, text)
, sizeLimits (80, 20, 10000, 10000)
, style (static_cast<uint32> (windowStyle))
{
	// Done in this constructor alone: setStyle(), setStyleFlag() and the shell's constructor take
	// these bits as given.
	if (style & kFrameless)
		style &= ~kFramelessRemoved;
	// show() returns early, without placing or showing the native window, when kShown is already
	// set, so a new window has to start with the flag cleared.
	viewFlags &= ~kShown;
	// The native window is made later, with the scheme in force now.
	if (UScheme* current = UScheme::getCurrentOverride ())
		useAttributes ().setObject ("oldScheme", current, 2);
}

UWindow::UWindow ()
{
	viewFlags &= ~kShown;
}

UWindow::UWindow (int32 windowType, uint32 windowStyle)
: sizeLimits (80, 20, 10000, 10000)
, style (windowStyle)
, type (windowType)
{
	viewFlags &= ~kShown;
	// For a window with just a nativeHandle, show() returns before it reaches its own addWindow()
	// call, so the desktop has to learn of the window here.
	if (gDesktop)
		gDesktop->addWindow (this);
}

UWindow::UWindow (const UWindow& other)
: UView (other)
, sizeLimits (other.sizeLimits)
, background (other.background)
, helpId (other.helpId)
, settingsName (other.settingsName)
, settingsVersion (other.settingsVersion)
, style (other.style)
, opacity (other.opacity)
, type (other.type)
{
	// The scheme is counted, so the copy takes a reference of its own here for its destructor to
	// release. Native window, controller, menu bar, owner and listeners are not copied.
	setScheme (other.scheme);
}

UWindow::~UWindow ()
{
	// The bar is taken out while platformWindow still exists; that one is released further down.
	if (menuBar)
	{
		menuBar->unrealize ();
		menuBar->release ();
		menuBar = nullptr;
	}
	// Tells an owned window destroyed from now on not to call removeOwnedWindow(), which would
	// erase from the list while the loop below walks it.
	ownedListDying = true;
	for (UWindow* window : ownedWindows)
		window->owner = nullptr;
	if (owner && !owner->ownedListDying)
		owner->removeOwnedWindow (this);
	// The hover view holds a reference unless it is the window itself; releaseHover() makes that
	// distinction.
	releaseHover (hoverView);
	hoverView = nullptr;
	// The screen device must not outlive its registration.
	if (drawDevice && !drawDeviceCounted)
		if (UScreen* screen = static_cast<UScreen*> (drawDevice))
			screen->windowGone ();
	drawDevice = nullptr;
	if (platformWindow)
		platformWindow->release ();
	platformWindow = nullptr;
	if (controller)
		controller->release ();
	controller = nullptr;
	if (scheme)
		scheme->release ();
	scheme = nullptr;
	if (exclusiveUpdateWindow == this)
		exclusiveUpdateWindow = nullptr;
	if (gDesktop)
	{
		if (gDesktop->getMouseWindow () == this)
			gDesktop->setMouseWindow (nullptr);
		gDesktop->removeWindow (this);
	}
	// Messages still queued for this window, such as the one close() posts, would otherwise reach
	// a destroyed object.
	if (gMessenger)
		gMessenger->removePosted (this);
}

tresult UWindow::queryInterface (const uint8* iid, void** obj)
{
	// IWindow is implemented by the member windowInterface and not by a base class, so its address
	// is handed out. Its addRef() and release() forward to the window, which means that either
	// pointer keeps the same object alive.
	if (iid && obj && IWindow::iid == iid)
	{
		addRef ();
		*obj = static_cast<IWindow*> (&windowInterface);
		return kResultOk;
	}
	return UView::queryInterface (iid, obj);
}

UWindow* UWindow::castFrom (FUnknown* unknown)
{
	CmObject* object = castToCmObject (unknown);
	return object && object->isKindOf ("UWindow") ? static_cast<UWindow*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// Controller
//------------------------------------------------------------------------------
void UWindow::setController (IController* newController)
{
	// The window as its own controller would keep itself alive.
	if (newController && castFrom (newController) == this)
		return;
	// The new reference is taken before the old one is released, so setting the current controller
	// again can't destroy it in between.
	if (newController)
		newController->addRef ();
	if (controller)
		controller->release ();
	controller = newController;
}

// Null stands for the window's own controller, and passing that controller is turned into null.
// When the focus goes from A back to null, A gets "ResetControllerFocus" and the controller gets
// "SetControllerFocus". When it goes from null to A, the controller is not told of its loss.
void UWindow::setControllerFocus (IController* focus)
{
	if (focus == controller)
		focus = nullptr;
	if (focus == controllerFocus)
		return;
	IController* old = controllerFocus;
	// Stored before the messages go out, so a handler that asks getControllerFocus() sees the new
	// state, and one that sets the same focus again returns early.
	controllerFocus = focus;
	if (old)
	{
		FMessage* message = new FMessage ("ResetControllerFocus");
		old->notify (message);
		message->release ();
	}
	if (IController* target = focus ? focus : controller)
	{
		FMessage* message = new FMessage ("SetControllerFocus");
		target->notify (message);
		message->release ();
	}
}

int32 UWindow::notifyController (const char8* id, FMessage* message)
{
	if (!controller)
		return 0;
	// The id counts only when no message is passed. A new message starts with our reference and a
	// passed one gets an extra, so the single release() below balances both cases.
	FMessage* own = message ? message : new FMessage (id);
	if (message)
		message->addRef ();
	own->setObject ("Window", this, false);
	int32 result = controller->notify (own);
	own->release ();
	return result;
}

void UWindow::setPlatformWindow (IPlatformWindow* window)
{
	if (platformWindow)
		platformWindow->release ();
	platformWindow = window;
}

HWND UWindow::getNativeHandle () const
{
	return platformWindow ? platformWindow->getNativeHandle () : nativeHandle;
}

//------------------------------------------------------------------------------
// Style
//------------------------------------------------------------------------------
void UWindow::setStyleFlag (uint32 mask, bool state)
{
	if (platformWindow)
	{
		// One bit outside the permitted set rejects the whole call. With a native window, 0x1004
		// (kStoreSize and kMaximizeBox) is accepted, while 0x1001 (kStoreSize and kResizable)
		// changes nothing, not even kStoreSize.
		if (mask & ~(kLiveStyleMask | kMaximizeBox))
			return;
		style = state ? (style | mask) : (style & ~mask);
		// The other live bits are kept in style without telling the native window.
		if (mask & kMaximizeBox)
			platformWindow->setStyleFlag (kMaximizeBox, state);
		return;
	}
	style = state ? (style | mask) : (style & ~mask);
}

void UWindow::setStyle (uint32 newStyle)
{
	if (!platformWindow)
		style = newStyle;
}

//------------------------------------------------------------------------------
// Showing
//------------------------------------------------------------------------------
bool UWindow::isVisible () const
{
	// The shell's own native windows report their visibility themselves.
	if (!platformWindow && nativeHandle)
		return IsWindowVisible (nativeHandle) != FALSE;
	return (viewFlags & kShown) != 0;
}

bool UWindow::createNativeWindow ()
{
	// The attribute's reference keeps the scheme for the call.
	UScheme* kept = nullptr;
	if (attributes)
		if (CmObject* old = attributes->getObjectOfClass ("oldScheme", "UScheme"))
		{
			kept = static_cast<UScheme*> (old);
			// The scheme has to last until the release() after the native window is made, so it
			// gets a reference before the attribute is removed.
			kept->addRef ();
			attributes->remove ("oldScheme");
		}
	creationScheme = kept;
	UPoint corner;
	frame.getTopLeft (corner);
	// The frame is corrected before the native window is made, by writing the rect directly.
	if (fitToMonitors (corner))
		frame.rect.moveTo (corner.point);
	IPlatformWindow* made = MsWindow::createNativeWindow (this, nullptr);
	creationScheme = nullptr;
	if (kept)
		kept->release ();
	if (!made)
		return false;
	setPlatformWindow (made);
	// Goes to the native window directly: the window's own setBackgroundColor() would set
	// kBackgroundSet and so pin a colour that merely came from the scheme.
	made->setBackgroundColor (UBrush (getBackgroundColor ()));
	made->setOpacity (opacity);
	// Left by setTransparencyColor() when there was no native window yet; applied once and then
	// dropped.
	if (attributes)
		if (CmObject* color = attributes->getObjectOfClass ("transparencyColor", "UColor"))
		{
			made->setTransparentColor (*static_cast<UColor*> (color));
			attributes->remove ("transparencyColor");
		}
	// A bar set earlier was just stored, since setMenuBar() realizes it at once only when there is
	// a platform window.
	if (menuBar)
		menuBar->realize ();
	return true;
}

void UWindow::restorePlacement (UPoint& location, bool& haveLocation)
{
	FDefaults* group = FDefaultPool::instance ()->getDefaults (getSettingsName ().text8 (), settingsVersion, true);
	if (!group)
		return;
	// A full screen window takes its monitor and nothing else of its geometry; either of the two
	// store bits is enough for that.
	if (getWindowType () == kFullScreen)
	{
		int32 index = 0;
		if ((style & (kStoreSize | kStoreLocation)) && group->getInt ("MonitorIndex", index))
			moveToMonitor (index);
	}
	else
	{
		if (style & kStoreSize)
			if (auto* s = static_cast<UPoint*> (group->getObject ("Size", "UPoint")))
				setSize (*s);
		// The location is handed back and not applied, because show() first has to show the view,
		// fit the point to the monitors and decide against centering.
		if (style & kStoreLocation)
			if (auto* l = static_cast<UPoint*> (group->getObject ("Location", "UPoint")))
			{
				location = *l;
				haveLocation = true;
			}
	}
	// Both bits are needed. The frameless constructor removes kOpacityStyle, so such a window
	// skips the stored opacity unless the bit is set again.
	if ((style & kOpacityAdjustable) && (style & kOpacityStyle))
	{
		double value = 1.0;
		group->getFloat ("Opacity", value);
		setOpacity (static_cast<float> (value));
	}
	if ((style & kStoreSubviews) && !subviews.empty ())
		if (auto* state = static_cast<FAttributes*> (group->getObject ("Subviews", "FAttributes")))
			restoreSubviewState (*state);
}

bool UWindow::show ()
{
	// The shell's own native windows are shown as they are.
	if (!platformWindow && nativeHandle)
	{
		viewFlags |= kShown;
		ShowWindow (nativeHandle, SW_SHOWNA);
		return true;
	}
	if (!platformWindow && !createNativeWindow ())
		return false;

	// Every return from here on has to clear kOpening again.
	setWindowFlag (kOpening, true);
	if (!(windowFlags & kOpened) && gDesktop)
		gDesktop->addWindow (this);
	// Read before kOpened is set on the next line; the other way round the first show would pass
	// for a repeated one and skip the placement.
	bool reshow = (windowFlags & kOpened) != 0;
	setWindowFlag (kOpened, true);

	// A child window gets no stored placement, no "Before Open" and no onWindowOpened() call.
	if (getWindowType () == kChild)
	{
		UView::show ();
		platformWindow->show (true);
		setWindowFlag (kOpening, false);
		return true;
	}
	if (!reshow && UEventHandlerRegistry::dispatcher)
		UEventHandlerRegistry::dispatcher->onWindowOpened (this, true);
	if (viewFlags & kShown)
	{
		setWindowFlag (kOpening, false);
		return true;
	}
	// Sampled before the view is shown and the controller notified, as both may run code that
	// changes the desktop's flags.
	bool focusSuspended = gDesktop && (gDesktop->getFlags () & UDesktop::kFocusSwitchSuspended);
	// hide() clears kShown but leaves kOpened, so a window shown again comes here and keeps its
	// current placement.
	if (reshow)
		viewFlags |= kShown;
	else
	{
		UPoint location;
		bool haveLocation = false;
		bool centering = false;
		if (!(windowFlags & kPlacementDone))
			restorePlacement (location, haveLocation);
		// A stored location wins over centering. The attribute is removed in either case, so it
		// affects one show at most.
		if (!haveLocation)
			centering = getIntAttribute ("centerOnCreate") > 0;
		removeAttribute ("centerOnCreate");
		setWindowFlag (kPlacementDone, true);
		collectUpdates (1);
		UView::show ();
		if (centering)
		{
			// Collected size changes are applied first so that the native window is centered with
			// its final size; collecting then resumes for the controller's turn.
			collectUpdates (0);
			platformWindow->center ();
			collectUpdates (1);
		}
		else if (haveLocation)
		{
			fitToMonitors (location);
			setPosition (location);
		}
		// Sent while changes are still being collected, so whatever the controller moves or
		// resizes is applied by the next line, before the native window appears.
		notifyController ("Before Open");
		collectUpdates (0);
	}
	platformWindow->show (true);
	if (!focusSuspended && getWindowType () == kDocument)
		activate ();
	// On the first show createNativeWindow() has already realized the bar, so realize() has to
	// bear repeated calls.
	if (menuBar)
		menuBar->realize ();
	setWindowFlag (kOpening, false);
	return true;
}

bool UWindow::hide ()
{
	if (!platformWindow && nativeHandle)
	{
		viewFlags &= ~kShown;
		ShowWindow (nativeHandle, SW_HIDE);
		return true;
	}
	if (!platformWindow)
		return false;
	// kOpened and kPlacementDone stay set, which makes the next show() a plain reshow. A window
	// already hidden still answers true.
	if (viewFlags & kShown)
	{
		setWindowFlag (kUpdateRequested, false);
		platformWindow->show (false);
		sizeToFit ();
		viewFlags &= ~kShown;
	}
	return true;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool UWindow::updateRect (const URect& rect)
{
	setWindowFlag (kUpdateRequested, true);
	draw (rect);
	// The rect comes in client coordinates (a paint's rect, as InvalidateRect
	// takes it); the size rect holds the client area inside the window's frame,
	// so the clip is the client area at (0, 0).
	URect local (rect);
	URect client;
	// With a client area of 400 by 300, a rect from (350, 250) to (500, 400) is cut to end at
	// (400, 300).
	local.rect.intersect (getSize (client).rect, local.rect);
	return passRectToSubviews (local);
}

bool UWindow::draw (const URect& rect)
{
	if (!platformWindow)
		return false;
	URect area (rect);
	// An empty rect stands for the whole client area.
	if (area.rect.isEmpty ())
		getSize (area);
	platformWindow->eraseBackground (area);
	return true;
}

bool UWindow::invalidRect (const URect& rect)
{
	if (!platformWindow)
		return false;
	// While another window holds the exclusive right, the request is dropped and not remembered;
	// setExclusiveUpdateWindow() makes up for it later.
	if (exclusiveUpdateWindow && exclusiveUpdateWindow != this)
		return false;
	// Unlike in draw(), a rect without width or height does not stand for the whole area: nothing
	// is invalidated.
	if (rect.rect.getWidth () == 0 || rect.rect.getHeight () == 0)
		return false;
	platformWindow->invalidate (&rect);
	return true;
}

void UWindow::update ()
{
	if (isCollectingUpdates ())
		return;
	// With a screen device at hand the visible part is painted directly; otherwise the native
	// window is asked to update.
	if (drawDevice)
	{
		URect visible;
		getVisibleRect (visible);
		updateRect (visible);
	}
	else if (platformWindow)
		platformWindow->update ();
}

CmObject* UWindow::getDrawDevice (UPoint&)
{
	// Each path returns a reference that the caller has to release. While collecting, the screen
	// is not bound to this window.
	if (isCollectingUpdates ())
		return new UScreen (nullptr, nullptr, nullptr);
	if (drawDevice)
	{
		drawDevice->addRef ();
		return drawDevice;
	}
	// The new screen registers itself without a reference; the caller holds it.
	return new UScreen (this, nullptr, nullptr);
}

bool UWindow::getWindowOffset (UPoint&)
{
	return true;
}

void UWindow::setExclusiveUpdateWindow (UWindow* window)
{
	UWindow* previous = exclusiveUpdateWindow;
	exclusiveUpdateWindow = window;
	// Just the end of an exclusive phase needs the repair below, not its start or a change from
	// one window to another.
	if (window || !previous || !gDesktop)
		return;
	// The other windows had their invalidations refused meanwhile and are redrawn in full; the
	// previous one could invalidate itself all along. The pointer has to be null by now, or
	// invalidRect() would refuse again.
	for (int32 i = 0; i < gDesktop->countWindows (); i++)
		if (UWindow* w = gDesktop->getWindow (i))
			if (w != previous)
				w->invalid ();
	if (gMessenger)
		gMessenger->post (static_cast<CmObject*> (gDesktop), new FMessage ("redrawWindow"));
}

UWindow* UWindow::getExclusiveUpdateWindow ()
{
	return exclusiveUpdateWindow;
}

UScheme* UWindow::getCreationScheme ()
{
	return creationScheme;
}

//------------------------------------------------------------------------------
// Appearance
//------------------------------------------------------------------------------
UScheme* UWindow::getScheme () const
{
	return scheme ? scheme : getDefaultScheme ();
}

UScheme* UWindow::getDefaultScheme () const
{
	return UScheme::getMainScheme ();
}

void UWindow::setScheme (UScheme* newScheme)
{
	if (newScheme)
		newScheme->addRef ();
	if (scheme)
		scheme->release ();
	scheme = newScheme;
}

UColor UWindow::getBackgroundColor () const
{
	// A colour set explicitly wins. Without one the scheme is asked on each call, so the answer
	// follows a change of scheme.
	if (windowFlags & kBackgroundSet)
		return background.getColor ();
	if (UScheme* s = getScheme ())
		return s->getBrush (17).getColor ();
	return UColor ();
}

void UWindow::setBackgroundColor (const UBrush& brush)
{
	background = brush;
	setWindowFlag (kBackgroundSet, true);
	if (platformWindow)
		platformWindow->setBackgroundColor (brush);
}

void UWindow::setOpacity (float value)
{
	opacity = value;
	if (platformWindow)
		platformWindow->setOpacity (value);
}

void UWindow::setTransparencyColor (const UColor& color)
{
	if (platformWindow)
		platformWindow->setTransparentColor (color);
	else
		useAttributes ().setObject ("transparencyColor", new UColor (color), 1);
}

void UWindow::setTransparencySchemeColor (int32 index)
{
	// Uses the default scheme even when setScheme() gave the window its own; an index out of range
	// is ignored.
	if (UScheme* s = getDefaultScheme ())
		if (index >= 0 && index < UScheme::kNumColors)
			setTransparencyColor (s->getStandardColor (index));
}

// The live state, asked of the device through the platform shell: the
// thread's key state follows the messages it took, and a release that went to
// another window (capture lost) would leave a button down there for good.
uint16 UWindow::getMouseButtons ()
{
	return static_cast<uint16> (MsEventHandler::instance ()->getMouseButtons ());
}

bool UWindow::setEnabled (bool enable)
{
	setFlag (kDisabled, !enable);
	if (platformWindow)
		platformWindow->enable (enable);
	return true;
}

void UWindow::setName (const char8* text)
{
	UView::setName (text);
	// Reads name, so the view has to store the new text first.
	if (platformWindow)
		platformWindow->setTitle (name.text16 ());
	UMenuBar::updateInWindowMenus (this);
	notifyController ("MsgWindowTitle");
	if (gDesktop)
		gDesktop->notifyChange (1);
}

void UWindow::setMenuBar (UMenuBar* bar)
{
	// Without this return, setting the same bar again could release its last reference before
	// addRef() is reached.
	if (bar == menuBar)
		return;
	if (menuBar)
	{
		menuBar->unrealize ();
		menuBar->release ();
	}
	menuBar = bar;
	if (menuBar)
	{
		menuBar->addRef ();
		menuBar->setWindow (this);
		if (platformWindow)
			menuBar->realize ();
	}
}

void UWindow::center ()
{
	// Without a native window the wish is kept as an attribute, which the first show() honours
	// unless a location was restored.
	if (platformWindow)
		platformWindow->center ();
	else
		setIntAttribute ("centerOnCreate", 1);
}

void UWindow::clientToScreen (UPoint& p)
{
	if (platformWindow)
		platformWindow->clientToScreen (p);
	else
		localToParent (p);
}

void UWindow::beginLiveResize ()
{
	setWindowFlag (kLiveResize, true);
	notifyController ("MsgWindowSizeStart");
}

void UWindow::endLiveResize ()
{
	setWindowFlag (kLiveResize, false);
	notifyController ("MsgWindowSizeEnd");
}

UWindow* UWindow::getWindow ()
{
	// A child window answers with the window that hosts its parent; without a parent or a host it
	// answers for itself.
	if (getWindowType () == kChild && parent)
		if (UWindow* host = parent->getWindow ())
			return host;
	return this;
}

//------------------------------------------------------------------------------
// Owned windows and listeners
//------------------------------------------------------------------------------
void UWindow::addOwnedWindow (UWindow* window)
{
	if (!window || window == this || window->owner == this)
		return;
	// A window is in one owner's list at a time, so it leaves the old list before it joins this
	// one. No reference is taken; the owner's destructor clears the back pointer.
	if (window->owner)
		window->owner->removeOwnedWindow (window);
	ownedWindows.push_back (window);
	window->owner = this;
	UMenuBar::addToWindowMenus (this, window);
	if (gDesktop)
		gDesktop->notifyChange (1);
}

void UWindow::removeOwnedWindow (UWindow* window)
{
	// A window whose owner was set through setOwner() alone is not in the list, and then nothing
	// changes here, its owner pointer included.
	auto at = std::find (ownedWindows.begin (), ownedWindows.end (), window);
	if (at == ownedWindows.end ())
		return;
	ownedWindows.erase (at);
	UMenuBar::removeFromWindowMenus (this, window);
	window->owner = nullptr;
	if (gDesktop)
		gDesktop->notifyChange (1);
}

void UWindow::addListener (IWindowListener* listener)
{
	// Duplicates are not filtered, and removeListener() takes out one entry per call, so a
	// listener added twice has to be removed twice.
	if (listener)
		listeners.push_back (listener);
}

void UWindow::removeListener (IWindowListener* listener)
{
	auto at = std::find (listeners.begin (), listeners.end (), listener);
	if (at != listeners.end ())
		listeners.erase (at);
}

//------------------------------------------------------------------------------
// Attributes kept on the view
//------------------------------------------------------------------------------
int64 UWindow::getIntAttribute (const char8* key) const
{
	return attributes ? attributes->getInt64 (key) : 0;
}

void UWindow::setIntAttribute (const char8* key, int64 value)
{
	useAttributes ().setInt (key, value);
}

void UWindow::removeAttribute (const char8* key)
{
	if (attributes)
		attributes->remove (key);
}

bool UWindow::hasAttribute (const char8* key) const
{
	return attributes && attributes->contains (key);
}

//------------------------------------------------------------------------------
// IWindow
//------------------------------------------------------------------------------
void UWindow::WindowInterface::makeTopLevel ()
{
	if (gDesktop)
		gDesktop->addOwnedWindow (&window);
}

void UWindow::WindowInterface::setOwner (IWindow* newOwner)
{
	// A null owner, or one that is not a UWindow, leaves the present ownership as it is.
	if (UWindow* w = newOwner ? castFrom (newOwner) : nullptr)
		w->addOwnedWindow (&window);
}

void UWindow::WindowInterface::setVisible (bool state)
{
	if (state)
		window.show ();
	else
		window.hide ();
}

void UWindow::WindowInterface::setShowState (int32 state)
{
	// 0 is normal, 1 minimized and 2 maximized; other values are ignored.
	if (state == 0)
	{
		window.setMinimized (false);
		window.setMaximized (false);
	}
	else if (state == 1)
		window.setMinimized (true);
	else if (state == 2)
		window.setMaximized (true);
}

bool UWindow::WindowInterface::requestClose ()
{
	return window.requestClose ();
}

CmObject* UWindow::WindowInterface::getProperty (const char8* propertyName)
{
	// Indexed by Type, so the order has to match that enum; the null entry is kDesktop.
	static const char8* const typeNames[] = {"document", "floating", "modal", "popup", "full", nullptr, "overlay",
	                                         "child"};
	if (propertyName && FObject::isEqualClassName (propertyName, "windowType"))
	{
		int32 t = window.getWindowType ();
		// Type 3 gives "popup", while kDesktop (5) and kRender (8, beyond the table) give null.
		// The controller is not asked for "windowType" in any case.
		if (t < 0 || t > kChild || !typeNames[t])
			return nullptr;
		FString text (typeNames[t]);
		return new UStringValue (text.text16 ());
	}
	// Any other name is the controller's: its named object, with a reference
	// for the caller.
	IController* controller = propertyName ? window.getController () : nullptr;
	CmObject* property = controller ? controller->getObject (propertyName) : nullptr;
	if (property)
		property->addRef ();
	return property;
}
