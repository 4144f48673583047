/*
 * Starts GDI+ when the factory is constructed, shuts it down when it is destroyed, and in between
 * makes the engine's draw devices, paths and fonts. The GDI+ token, the hook and the back buffer
 * are kept per process, not per object. The bitmap, filter and font helpers are made on first
 * request and kept until the end, while draw devices and paths are new on each call. Objects that
 * use GDI+ must be gone before the factory is, because its destructor ends GDI+ for the process.
 */
#include "gui/os/win/gdiplusfactory.h"

#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/os/win/gdiplusbitmap.h"
#include "gui/os/win/gdiplusbitmapfactory.h"
#include "gui/os/win/gdiplusdrawdevice.h"
#include "gui/os/win/gdiplusfonts.h"
#include "gui/os/win/gdipluspath.h"

#include <new>

namespace Gp = Gdiplus::DllExports;

namespace {

// GDI+ state is process-wide: one factory at a time owns it.
ULONG_PTR gdiplusToken = 0;
// Startup fills this with the hook functions, and the destructor needs it again to unhook, so it
// must outlive the constructor.
Gdiplus::GdiplusStartupOutput startupOutput {};
ULONG_PTR hookToken = 0;
bool gdiplusRunning = false;
// Draw devices create and replace this bitmap through the static accessors; the factory disposes
// of the last one.
Gdiplus::GpBitmap* backBuffer = nullptr;

} // namespace

namespace Graphics {

GdiPlusFactory::GdiPlusFactory ()
{
	Gdiplus::GdiplusStartupInput input;
	input.GdiplusVersion = 1;
	input.DebugEventCallback = nullptr;
	// Suppressing the thread obliges the program to call the notification hook itself, and to
	// unhook before shutdown.
	input.SuppressBackgroundThread = TRUE;
	input.SuppressExternalCodecs = FALSE;
	gdiplusToken = 0;
	hookToken = 0;
	// A token of 0 afterwards records that startup failed, so the destructor skips both the
	// unhooking and the shutdown.
	if (Gdiplus::GdiplusStartup (&gdiplusToken, &input, &startupOutput) != Gdiplus::Ok)
	{
		// Without GDI+ nothing can be drawn; the engine's calls then fail one by one.
		gdiplusToken = 0;
		return;
	}
	// Without the background thread its work runs through the hook on this thread.
	if (startupOutput.NotificationHook)
		startupOutput.NotificationHook (&hookToken);
	gdiplusRunning = true;
}

GdiPlusFactory::~GdiPlusFactory ()
{
	// The buffer, fonts and bitmap factory go first because GDI+ objects can't be freed once GDI+
	// has shut down.
	if (backBuffer)
	{
		Gp::GdipDisposeImage (backBuffer);
		backBuffer = nullptr;
	}
	if (fontCollection)
		fontCollection->release ();
	fontCollection = nullptr;
	if (bitmapFactory)
		bitmapFactory->release ();
	bitmapFactory = nullptr;
	if (gdiplusToken != 0)
	{
		// The hook token is the one the hook call returned, not the startup token, and it is valid
		// only until shutdown.
		if (startupOutput.NotificationUnhook)
			startupOutput.NotificationUnhook (hookToken);
		Gdiplus::GdiplusShutdown (gdiplusToken);
		gdiplusToken = 0;
	}
	gdiplusRunning = false;
	if (filterFactory)
		filterFactory->release ();
	filterFactory = nullptr;
}

tresult GdiPlusFactory::queryInterface (const uint8* iid, void** obj)
{
	// Each interface needs its own cast: with several bases, the pointers to them can differ
	// within one object.
	if (iid && IGraphicsFactory::iid == iid)
	{
		addRef ();
		*obj = static_cast<IGraphicsFactory*> (this);
		return kResultOk;
	}
	if (iid && INativeGraphicsFactory::iid == iid)
	{
		addRef ();
		*obj = static_cast<INativeGraphicsFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFactory::release ()
{
	return FObject::release ();
}

bool GdiPlusFactory::isGdiPlusRunning ()
{
	return gdiplusRunning;
}

Gdiplus::GpBitmap* GdiPlusFactory::getBackBuffer ()
{
	return backBuffer;
}

void GdiPlusFactory::setBackBuffer (Gdiplus::GpBitmap* bitmap)
{
	// Only the pointer is stored. Whoever replaces a bitmap must dispose of the old one first, as
	// the draw device does when it needs a larger buffer.
	backBuffer = bitmap;
}

IBitmapFactory* GdiPlusFactory::getBitmapFactory ()
{
	// The factory keeps the reference and adds none for the caller, who must not release the
	// result without an addRef. After a failed allocation the result is null and the next call
	// tries again.
	if (!bitmapFactory)
	{
		auto* factory = new (std::nothrow) GdiPlusBitmapFactory;
		if (factory)
			bitmapFactory = static_cast<INativeBitmapFactory*> (factory);
	}
	return bitmapFactory;
}

IBitmapFilterFactory* GdiPlusFactory::getBitmapFilterFactory ()
{
	if (!filterFactory)
		filterFactory = new BitmapFilterFactory (static_cast<IGraphicsFactory*> (this));
	return filterFactory;
}

IFontCollection* GdiPlusFactory::getFontCollection ()
{
	// Kept and returned under the same ownership as the bitmap factory.
	if (!fontCollection)
	{
		auto* collection = new (std::nothrow) GdiPlusFontCollection;
		if (collection)
			fontCollection = collection;
	}
	return fontCollection;
}

IGraphicsPath* GdiPlusFactory::createPath ()
{
	auto* path = new (std::nothrow) GdiPlusGraphicsPath;
	// A wrapper whose GDI+ path could not be created is useless to drawPath, so it is released and
	// the caller gets null.
	if (path && !path->getPath ())
	{
		path->release ();
		return nullptr;
	}
	return path;
}

IDrawDevice* GdiPlusFactory::createBitmapDrawDevice (IPlatformBitmap* bitmap)
{
	GdiPlusBitmap* gdiplusBitmap = gdiPlusObjectOf<GdiPlusBitmap> (bitmap);
	if (!gdiplusBitmap || !gdiplusBitmap->getImage ())
		return nullptr;
	Gdiplus::GpGraphics* graphics = nullptr;
	if (Gp::GdipGetImageGraphicsContext (gdiplusBitmap->getImage (), &graphics) != Gdiplus::Ok || !graphics)
		return nullptr;
	// No area is passed, so drawing goes straight into the bitmap without the back buffer. The
	// device takes over the graphics; it is deleted here only if no device could be allocated.
	auto* device = new (std::nothrow) GdiPlusDrawDevice (graphics, nullptr, nullptr, nullptr);
	if (!device)
		Gp::GdipDeleteGraphics (graphics);
	return device;
}

IDrawDevice* GdiPlusFactory::createWindowDrawDevice (HWND window, const double* updateRect)
{
	Gdiplus::GpGraphics* graphics = nullptr;
	if (Gp::GdipCreateFromHWND (window, &graphics) != Gdiplus::Ok || !graphics)
		return nullptr;
	int32 area[4] = {0, 0, 0, 0};
	bool withArea = false;
	if (updateRect)
	{
		for (int i = 0; i < 4; i++)
			area[i] = static_cast<int32> (updateRect[i]);
		// Buffering needs an area at least one whole pixel wide and high. Fractions are cut off
		// first, so a width of 0.8 becomes 0 and the device draws directly to the window.
		withArea = area[2] > 0 && area[3] > 0;
	}
	auto* device = new (std::nothrow) GdiPlusDrawDevice (graphics, withArea ? area : nullptr, nullptr, nullptr);
	if (!device)
		Gp::GdipDeleteGraphics (graphics);
	return device;
}

IDrawDevice* GdiPlusFactory::createContextDrawDevice (HDC dc, const double* /*rect*/, uint32 flags,
                                                      IDrawDeviceListener* listener, IDCTransfer* /*transfer*/)
{
	Gdiplus::GpGraphics* graphics = nullptr;
	if (Gp::GdipCreateFromHDC (dc, &graphics) != Gdiplus::Ok || !graphics)
		return nullptr;
	// The default page unit of GDI+ depends on the device, and on printers it is not the pixel;
	// setting it makes one unit a pixel on any context.
	Gp::GdipSetPageUnit (graphics, Gdiplus::UnitPixel);
	// Bit 0 of the flags hands the context to the device, which deletes it at its end. When this
	// function returns null, the context still belongs to the caller.
	auto* device = new (std::nothrow) GdiPlusDrawDevice (graphics, nullptr, (flags & 1) ? dc : nullptr, listener);
	if (!device)
		Gp::GdipDeleteGraphics (graphics);
	return device;
}

IDrawDevice* GdiPlusFactory::createPermanentDrawDevice (HWND /*window*/, IPermanentDrawDevice* /*previous*/, IDCTransfer* /*transfer*/)
{
	// This engine has no lasting device, so callers must handle null, for instance by making a
	// window device for each drawing pass.
	return nullptr;
}

IFontFace* GdiPlusFactory::createFontFace (const LOGFONTW* font)
{
	return createGdiPlusFontFace (font);
}

} // namespace Graphics
