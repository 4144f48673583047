/*
 * Keeps the drawing state that the whole process shares (one graphics factory, an outline flag, a
 * text hook) and one engine device per window. A request for a window's device looks in the
 * window's attribute table first; only on a miss does it go through the factory to the native
 * interface and store the new device in that table. Device pointers handed out are borrowed, so
 * they are good only while the window keeps its entry.
 */
#include "gui/draw/udrawdevice.h"

#include "base/fattributetable.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/igraphics.h"

namespace {

// Used from the GUI thread only.
IGraphicsFactory* graphicsFactory = nullptr;

} // namespace

IGraphicsFactory* getGraphicsFactory (bool create)
{
	// A failed creation leaves the pointer null, so the next call with create set tries again.
	if (!graphicsFactory && create)
		graphicsFactory = createGraphicsFactory ("default");
	return graphicsFactory;
}

void setGraphicsFactory (IGraphicsFactory* factory)
{
	// The new reference comes before the old one is dropped: setting the factory already held,
	// with a count of 1, goes 1, 2, 1 and never touches 0.
	if (factory)
		factory->addRef ();
	IGraphicsFactory* old = graphicsFactory;
	graphicsFactory = factory;
	if (old)
		old->release ();
}

IGraphicsFactory* acquireGraphicsFactory ()
{
	IGraphicsFactory* factory = getGraphicsFactory (true);
	if (factory)
		factory->addRef ();
	return factory;
}

//------------------------------------------------------------------------------
// Permanent draw devices
//------------------------------------------------------------------------------
namespace {

constexpr const char8* kPermanentDevice = "permanentDD";

} // namespace

IPermanentDrawDevice* getPermanentDrawDevice (UWindow* window, bool create)
{
	if (!window)
		return nullptr;
	if (FSortedAttributeTable* table = window->getAttributes ())
		if (FUnknown* kept = table->getUnknown (kPermanentDevice))
		{
			IPermanentDrawDevice* device = nullptr;
			// queryInterface adds a reference, which is given back below. A kept object without
			// this interface ends the call with null, even when create is set; it is not replaced.
			if (kept->queryInterface (IPermanentDrawDevice::iid, reinterpret_cast<void**> (&device)) != kResultOk)
				return nullptr;
			// The window's attributes keep it alive.
			device->release ();
			return device;
		}
	if (!create)
		return nullptr;
	IGraphicsFactory* factory = getGraphicsFactory (true);
	if (!factory)
		return nullptr;
	INativeGraphicsFactory* native = nullptr;
	if (factory->queryInterface (INativeGraphicsFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk)
		return nullptr;
	native->release ();  // the process-wide factory keeps it
	HWND handle = window->getNativeHandle ();
	if (!handle)
		return nullptr;
	// The engine contract's second argument is a device to replace; a new
	// window has none (overlay windows included).
	IDrawDevice* made = native->createPermanentDrawDevice (handle, nullptr, getPermanentDeviceTransfer (window));
	if (!made)
		return nullptr;
	// The result code is not looked at: device stays null when the interface is absent. On success
	// the query's own reference keeps the object alive after made is released.
	IPermanentDrawDevice* device = nullptr;
	made->queryInterface (IPermanentDrawDevice::iid, reinterpret_cast<void**> (&device));
	made->release ();
	if (!device)
		return nullptr;
	// The attribute takes over the reference.
	window->useAttributes ().setUnknown (kPermanentDevice, device, 1);
	return device;
}

IDCTransfer* getPermanentDeviceTransfer (UWindow* window)
{
	if (!window || window->getWindowType () != UWindow::kOverlay || !window->getPlatformWindow ())
		return nullptr;
	IDCTransfer* transfer = nullptr;
	if (window->getPlatformWindow ()->queryInterface (IDCTransfer::iid, reinterpret_cast<void**> (&transfer))
	    != kResultOk)
		return nullptr;
	transfer->release ();  // the window keeps its platform window
	return transfer;
}

void removePermanentDrawDevice (UWindow* window)
{
	// Pointers got earlier from getPermanentDrawDevice hold no reference of their own and must not
	// be used after this.
	if (window)
		if (FSortedAttributeTable* table = window->getAttributes ())
			table->remove (kPermanentDevice);
}

//------------------------------------------------------------------------------
// The outline switch and the text hook (GUI thread only)
//------------------------------------------------------------------------------
namespace {

bool filledEllipseOutline = false;
UTextHook* textHook = nullptr;

} // namespace

void setFilledEllipseOutline (bool state)
{
	filledEllipseOutline = state;
}

bool getFilledEllipseOutline ()
{
	return filledEllipseOutline;
}

UTextHook* getTextHook ()
{
	return textHook;
}

void setTextHook (UTextHook* hook)
{
	textHook = hook;
}
