/*
 * Connects a window or a device context to an engine device for as long as the screen object
 * lives. The constructor picks one of three ways for a window: an overlay's offscreen picture, a
 * permanent device kept in the window's attributes, or a device made just for this screen. The
 * destructor completes what was begun, handing over the offscreen picture or ending the permanent
 * device's drawing, and then withdraws from the window. Drawing therefore has to happen between
 * construction and destruction.
 */
#include "gui/app/uscreen.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"

MetaClass UScreen::metaClass ("UScreen", nullptr, nullptr, &UPhysicalDrawDevice::metaClass);

namespace {

constexpr const char8* kPermanentDevice = "permanentDD";

// Null when there is no factory or it lacks the native interface. The pointer is borrowed, so
// callers must not release it.
INativeGraphicsFactory* nativeFactory ()
{
	IGraphicsFactory* factory = getGraphicsFactory (true);
	if (!factory)
		return nullptr;
	INativeGraphicsFactory* native = nullptr;
	if (factory->queryInterface (INativeGraphicsFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk)
		return nullptr;
	// The process-wide factory keeps the object alive.
	native->release ();
	return native;
}

// The window's permanent engine device, made for its native window when it
// has none yet; no reference for the caller.
IPermanentDrawDevice* permanentDevice (UWindow* window)
{
	FSortedAttributeTable* table = window->getAttributes ();
	// The cast relies on this key holding nothing but the interface pointer stored at the end of
	// this function.
	if (table)
		if (FUnknown* kept = table->getUnknown (kPermanentDevice))
			return static_cast<IPermanentDrawDevice*> (kept);
	HWND handle = window->getNativeHandle ();
	if (!handle)
		return nullptr;
	INativeGraphicsFactory* factory = nativeFactory ();
	IDrawDevice* made = factory ? factory->createPermanentDrawDevice (handle, nullptr, getPermanentDeviceTransfer (window)) : nullptr;
	if (!made)
		return nullptr;
	IPermanentDrawDevice* device = nullptr;
	made->queryInterface (IPermanentDrawDevice::iid, reinterpret_cast<void**> (&device));
	made->release ();
	if (!device)
		return nullptr;
	window->useAttributes ().setUnknown (kPermanentDevice, device, 1);
	return device;
}

} // namespace

UScreen::UScreen (UWindow* screenWindow, HWND nativeHandle, const URect* clip)
{
	// Position and size, not two corners: a clip from 10, 20 to 110, 70 becomes 10, 20, 100, 50.
	double area[4] = {0, 0, 0, 0};
	if (clip)
	{
		area[0] = clip->rect.left;
		area[1] = clip->rect.top;
		area[2] = clip->rect.getWidth ();
		area[3] = clip->rect.getHeight ();
	}
	// A foreign native handle rules this way out, since the offscreen picture belongs to the
	// window's own handle.
	bool overlay = screenWindow && screenWindow->getWindowType () == UWindow::kOverlay &&
	               (!nativeHandle || nativeHandle == screenWindow->getNativeHandle ());
	IPermanentDrawDevice* permanent =
	    screenWindow && !nativeHandle && !overlay ? permanentDevice (screenWindow) : nullptr;
	if (overlay)
	{
		// A layered window shows only what is handed to it: the screen draws
		// into the window's offscreen picture and hands it over at its end.
		IPlatformWindow* platform = screenWindow->getPlatformWindow ();
		INativeGraphicsFactory* factory = nativeFactory ();
		HDC offscreen = platform ? platform->getOffscreenDC () : nullptr;
		if (offscreen && factory)
		{
			// Without a clip the area is all zeros, so the window's full size is passed instead.
			double whole[4] = {0, 0, double (screenWindow->getWidth ()), double (screenWindow->getHeight ())};
			if (IDrawDevice* device = factory->createContextDrawDevice (offscreen, clip ? area : whole, 0, nullptr, nullptr))
			{
				setEngineDevice (device);
				device->release ();
				// Set only once a device exists, so the destructor hands over nothing when none
				// could be made.
				layeredSource = offscreen;
			}
		}
	}
	else if (permanent)
	{
		// Not released here, unlike the other devices, because permanentDevice gives the caller no
		// reference. The beginDraw that follows is matched by endDraw in the destructor.
		setEngineDevice (permanent);
		permanent->beginDraw ();
		if (clip)
			permanent->setClipRect (area);
	}
	else if (nativeHandle || screenWindow)
	{
		INativeGraphicsFactory* factory = nativeFactory ();
		IDrawDevice* device = nullptr;
		if (factory)
		{
			if (nativeHandle)
				device = factory->createWindowDrawDevice (nativeHandle, area);
			else
				device = factory->createWindowDrawDevice (screenWindow->getNativeHandle (), area);
		}
		if (device)
		{
			setEngineDevice (device);
			device->release ();
		}
	}
	window = screenWindow;
	view = screenWindow;
	if (window)
		window->setDrawDeviceUncounted (this, true);
}

// As window stays null, the destructor neither hands over a picture, ends a drawing nor withdraws
// a registration.
UScreen::UScreen (HDC context, const URect& rect)
{
	double area[4] = {double (rect.rect.left), double (rect.rect.top), double (rect.rect.getWidth ()),
	                  double (rect.rect.getHeight ())};
	INativeGraphicsFactory* factory = nativeFactory ();
	IDrawDevice* device = factory && context ? factory->createContextDrawDevice (context, area, 0, nullptr, nullptr) : nullptr;
	if (device)
	{
		setEngineDevice (device);
		device->release ();
	}
}

// Window and layeredSource are left null on purpose of ownership: the original began the drawing
// and is registered, so a copy that goes first must not end the one or withdraw the other.
UScreen::UScreen (const UScreen& other)
: UPhysicalDrawDevice (other)
{
}

UScreen::~UScreen ()
{
	if (layeredSource && window)
		if (IPlatformWindow* platform = window->getPlatformWindow ())
		{
			ILayeredWindow* layered = nullptr;
			if (platform->queryInterface (ILayeredWindow::iid, reinterpret_cast<void**> (&layered)) == kResultOk &&
			    layered)
			{
				layered->updateLayered (layeredSource);
				layered->release ();
			}
		}
	if (engineDevice && window)
	{
		IPermanentDrawDevice* permanent = nullptr;
		if (engineDevice->queryInterface (IPermanentDrawDevice::iid, reinterpret_cast<void**> (&permanent)) == kResultOk)
		{
			// When the device asks to be recreated, its attribute is removed, so the next screen
			// for this window finds none and permanentDevice makes a new one. Otherwise the same
			// device serves again.
			bool recreate = permanent->endDraw () == IPermanentDrawDevice::kRecreateDevice;
			permanent->release ();
			if (recreate)
				if (FSortedAttributeTable* table = window->getWindow ()->getAttributes ())
					table->remove (kPermanentDevice);
		}
	}
	if (window)
		window->setDrawDeviceUncounted (this, false);
}

CmObject* UScreen::clone ()
{
	return new UScreen (*this);
}
