/*
 * Loads Direct2D and DirectWrite into one record shared by the process and makes the engine's
 * bitmaps, paths, fonts and draw devices from it. isD2DAvailable fills the record and starts COM;
 * the creators then check the pointers they need and answer null when one is missing. A draw
 * device takes over the render target made for it, so the creators release a target themselves
 * when no device took it. Destroying the factory runs shutdownD2D, and wrappers that live longer
 * merely drop their pointers.
 */
#include "gui/os/win/d2dfactory.h"

#include "base/fdynlibrary.h"
#include "base/fwidechar.h"
#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/os/win/d2ddrawdevice.h"
#include "gui/os/win/d2dpath.h"
#include "gui/os/win/dwfonts.h"
#include "gui/os/win/wicbitmap.h"

#include <d2d1.h>
#include <dwrite.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Graphics {

namespace {

// {B859EE5A-D838-4B5B-A2E8-1ADC7D93DB48}: IDWriteFactory, which no import library defines.
constexpr IID kDWriteFactoryIID = {0xB859EE5A, 0xD838, 0x4B5B, {0xA2, 0xE8, 0x1A, 0xDC, 0x7D, 0x93, 0xDB, 0x48}};

D2DLibrary library;
// Stands for both modules being held and for CoInitialize having run here, so that shutdownD2D
// balances it exactly once. It can be true while a factory is still null.
bool loaded = false;

// The two factory functions, found by name in their libraries.
using D2D1CreateFactoryProc = HRESULT (WINAPI*) (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                                 void** factory);
using DWriteCreateFactoryProc = HRESULT (WINAPI*) (DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);

// WIC's factory, made when the engine made none yet.
bool haveWicFactory ()
{
	if (library.wicFactory)
		return true;
	void* factory = nullptr;
	// CoCreateInstance needs COM on this thread, which isD2DAvailable starts when it sets loaded.
	// A failure is not remembered, so the next caller tries again.
	if (!loaded || FAILED (CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
	                                         IID_IWICImagingFactory, &factory)))
		return false;
	library.wicFactory = static_cast<IWICImagingFactory*> (factory);
	return true;
}

} // namespace

D2DLibrary& d2dLibrary ()
{
	return library;
}

bool isD2DLoaded ()
{
	return loaded;
}

void releaseD2DObject (IUnknown* object)
{
	if (object && loaded)
		object->Release ();
#if defined(__SANITIZE_ADDRESS__)
	// Left on purpose: the code that would free it is gone.
	else if (object)
		__lsan_ignore_object (object);
#endif
}

bool isD2DAvailable ()
{
	// Once a factory exists the pair fixes the answer: both give true, one alone gives false. A
	// refused factory is not asked for again while the libraries stay loaded.
	if (library.d2dFactory)
		return library.writeFactory != nullptr;
	if (library.writeFactory)
		return false;
	// Both factory functions refused before: loading again would only stack
	// another reference on each library and another COM initialisation.
	if (loaded)
		return false;

	library.d2dModule = static_cast<HMODULE> (loadSystemLibrary (u"d2d1"));
	library.writeModule = static_cast<HMODULE> (loadSystemLibrary (u"Dwrite"));
	if (!library.d2dModule || !library.writeModule)
	{
		// loaded is still false here, so the shutdown leaves COM alone and just frees the library
		// that did load. Both handles end up null, and the next call starts from the beginning.
		shutdownD2D ();
		return false;
	}

	// A missing entry point only leaves its factory empty.
	auto createD2D = reinterpret_cast<D2D1CreateFactoryProc> (GetProcAddress (library.d2dModule, "D2D1CreateFactory"));
	if (createD2D)
	{
		void* factory = nullptr;
		// A single threaded factory does no locking of its own, so it and the resources made from
		// it rely on being used from one thread.
		if (SUCCEEDED (createD2D (D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &factory)))
			library.d2dFactory = static_cast<ID2D1Factory*> (factory);
	}
	auto createDWrite =
	    reinterpret_cast<DWriteCreateFactoryProc> (GetProcAddress (library.writeModule, "DWriteCreateFactory"));
	if (createDWrite)
	{
		IUnknown* factory = nullptr;
		if (SUCCEEDED (createDWrite (DWRITE_FACTORY_TYPE_SHARED, kDWriteFactoryIID, &factory)))
			library.writeFactory = static_cast<IDWriteFactory*> (factory);
	}

	// Set even when a factory was refused: the modules are held from here on, and the shutdown has
	// a COM initialisation to undo.
	loaded = true;
	CoInitialize (nullptr);
	return library.d2dFactory && library.writeFactory;
}

void shutdownD2D ()
{
	// The order matters. The factories go while loaded is still true, since releaseD2D would
	// otherwise skip their Release; WIC's factory goes before COM ends; and loaded is cleared
	// before the modules are freed, so that no later release reaches unloaded code. A second call
	// finds null pointers and does nothing.
	releaseD2D (library.d2dFactory);
	releaseD2D (library.writeFactory);
	releaseD2D (library.wicFactory);
	if (loaded)
		CoUninitialize ();
	loaded = false;
	if (library.d2dModule)
		FreeLibrary (library.d2dModule);
	library.d2dModule = nullptr;
	if (library.writeModule)
		FreeLibrary (library.writeModule);
	library.writeModule = nullptr;
}

D2DFactory::~D2DFactory ()
{
	// The font collection drops its families here, and their DirectWrite references can only be
	// given back before shutdownD2D clears loaded.
	if (bitmapFactory)
		bitmapFactory->release ();
	bitmapFactory = nullptr;
	if (fontCollection)
		fontCollection->release ();
	fontCollection = nullptr;
	shutdownD2D ();
	if (filterFactory)
		filterFactory->release ();
	filterFactory = nullptr;
}

tresult D2DFactory::queryInterface (const uint8* iid, void** obj)
{
	// The two interfaces are separate bases at different addresses, so each branch casts
	// explicitly before storing into the untyped pointer.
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

uint32 D2DFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 D2DFactory::release ()
{
	return FObject::release ();
}

IBitmapFactory* D2DFactory::getBitmapFactory ()
{
	// Returned without a reference for the caller; the factory's own one ends in the destructor.
	// Nothing is cached while WIC is unavailable, so a later call can still succeed.
	if (bitmapFactory)
		return bitmapFactory;
	if (!haveWicFactory ())
		return nullptr;
	bitmapFactory = new (std::nothrow) WICBitmapFactory;
	return bitmapFactory;
}

IBitmapFilterFactory* D2DFactory::getBitmapFilterFactory ()
{
	if (!filterFactory)
		filterFactory = new (std::nothrow) BitmapFilterFactory (static_cast<IGraphicsFactory*> (this));
	return filterFactory;
}

IFontCollection* D2DFactory::getFontCollection ()
{
	// The collection reads the system's families in its constructor, so the first call carries
	// that cost and later ones reuse the list.
	if (!fontCollection)
		fontCollection = new (std::nothrow) DWFontCollection;
	return fontCollection;
}

IGraphicsPath* D2DFactory::createPath ()
{
	if (!library.d2dFactory)
		return nullptr;
	ID2D1PathGeometry* geometry = nullptr;
	if (FAILED (library.d2dFactory->CreatePathGeometry (&geometry)) || !geometry)
		return nullptr;
	auto* path = new (std::nothrow) D2DPathGeometry (geometry);
	if (!path)
		releaseD2D (geometry);
	return path;
}

IDrawDevice* D2DFactory::createBitmapDrawDevice (IPlatformBitmap* bitmap)
{
	auto* wic = d2dObjectOf<WICBitmap> (bitmap);
	if (!wic || !wic->getBitmap () || !library.d2dFactory || !loaded)
		return nullptr;
	// The conversion has to come first: the target below is declared as premultiplied BGRA and is
	// made from whatever getBitmap answers after this call.
	wic->convertTo (GUID_WICPixelFormat32bppPBGRA);
	// The pixels are about to change under every device bitmap made from them.
	wic->dropLinks ();
	D2D1_RENDER_TARGET_PROPERTIES properties {D2D1_RENDER_TARGET_TYPE_DEFAULT,
	                                          {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
	                                          0,
	                                          0,
	                                          D2D1_RENDER_TARGET_USAGE_NONE,
	                                          D2D1_FEATURE_LEVEL_DEFAULT};
	ID2D1RenderTarget* target = nullptr;
	if (FAILED (library.d2dFactory->CreateWicBitmapRenderTarget (wic->getBitmap (), &properties, &target)) || !target)
		return nullptr;
	auto* device = new (std::nothrow) D2DDrawDevice (target, 0, nullptr, nullptr);
	if (!device)
		releaseD2D (target);
	return device;
}

IDrawDevice* D2DFactory::createWindowDrawDevice (HWND /*window*/, const double* /*updateRect*/)
{
	return nullptr;
}

namespace {

// A device drawing into a new WIC bitmap of the format, whose target can lend
// a GDI context; null when either cannot be made.
D2DDrawDevice* newOffscreenDevice (int32 width, int32 height, const GUID& format, D2D1_PIXEL_FORMAT pixelFormat,
                                   uint32 mode, IDCTransfer* transfer)
{
	IWICImagingFactory* wic = library.wicFactory;
	// Reads the WIC factory without making it, so callers run haveWicFactory first. Empty sizes
	// are refused, such as a window whose client area is 0 by 0.
	if (!wic || !library.d2dFactory || width <= 0 || height <= 0)
		return nullptr;
	IWICBitmap* bitmap = nullptr;
	if (FAILED (wic->CreateBitmap (UINT (width), UINT (height), format, WICBitmapCacheOnLoad, &bitmap)) || !bitmap)
		return nullptr;
	D2D1_RENDER_TARGET_PROPERTIES properties {D2D1_RENDER_TARGET_TYPE_DEFAULT,
	                                          pixelFormat,
	                                          0,
	                                          0,
	                                          D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
	                                          D2D1_FEATURE_LEVEL_DEFAULT};
	ID2D1RenderTarget* target = nullptr;
	HRESULT made = library.d2dFactory->CreateWicBitmapRenderTarget (bitmap, &properties, &target);
	// The target holds its own reference to the bitmap, so this one is dropped whether or not the
	// target was made.
	releaseD2D (bitmap);
	if (FAILED (made) || !target)
		return nullptr;
	auto* device = new (std::nothrow) D2DDrawDevice (target, mode, nullptr, transfer);
	if (!device)
		releaseD2D (target);
	return device;
}

} // namespace

IDrawDevice* D2DFactory::createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
                                                  IDrawDeviceListener* /*listener*/, IDCTransfer* transfer)
{
	// The negated comparison also refuses a height that is not a number, besides zero and negative
	// ones.
	if (!library.d2dFactory || !dc || !rect || !(rect[3] > 0))
		return nullptr;
	int32 left = int32 (rect[0]), top = int32 (rect[1]);
	// The far edges are cut after adding the size to the truncated origin. A rect of 10.6, 20.2,
	// 100.5, 50 starts at 10, 20 and ends at 110, 70, which makes the area 100 by 50.
	RECT bounds {left, top, int32 (left + rect[2]), int32 (top + rect[3])};
	const GUID* offscreenFormat = &GUID_WICPixelFormat32bppBGR;
	if (!(flags & 2))
	{
		D2D1_RENDER_TARGET_PROPERTIES properties {D2D1_RENDER_TARGET_TYPE_DEFAULT,
		                                          {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
		                                          0,
		                                          0,
		                                          transfer ? D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE
		                                                   : D2D1_RENDER_TARGET_USAGE_NONE,
		                                          D2D1_FEATURE_LEVEL_DEFAULT};
		ID2D1DCRenderTarget* target = nullptr;
		if (FAILED (library.d2dFactory->CreateDCRenderTarget (&properties, &target)) || !target)
			return nullptr;
		// A context that cannot be bound is no failure yet: the target is dropped and the code
		// falls through to an offscreen with premultiplied alpha. Failing to create the target
		// does end in null.
		if (SUCCEEDED (target->BindDC (dc, &bounds)))
		{
			// The value 1 in flags hands the context over to the device; otherwise it stays with
			// the caller.
			auto* device = new (std::nothrow) D2DDrawDevice (target, 0, (flags & 1) ? dc : nullptr, transfer);
			if (!device)
				releaseD2D (target);
			return device;
		}
		releaseD2D (target);
		offscreenFormat = &GUID_WICPixelFormat32bppPBGRA;
	}
	if (!haveWicFactory ())
		return nullptr;
	auto* blt = new (std::nothrow) BltTransfer (dc, rect, transfer);
	// Unknown format and alpha mode let Direct2D take both from the bitmap, which suits either
	// offscreen format. The device takes over blt only when it is made, so the failure branch
	// releases it.
	D2DDrawDevice* device = newOffscreenDevice (int32 (rect[2]), int32 (rect[3]), *offscreenFormat,
	                                            {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN},
	                                            blt ? uint32 (D2DDrawDevice::kOwnedTransfer) : 0u, blt);
	if (!device)
	{
		if (blt)
			blt->release ();
		return nullptr;
	}
	// The offscreen has its own origin, so the cleared area starts at 0, 0 and not at the position
	// in rect. Clearing works at once because a device without kPerPass is already drawing.
	double whole[4] = {0, 0, rect[2], rect[3]};
	device->clearRect (whole);
	return device;
}

IDrawDevice* D2DFactory::createPermanentDrawDevice (HWND window, IPermanentDrawDevice* /*previous*/,
                                                    IDCTransfer* transfer)
{
	if (!library.d2dFactory || !loaded)
		return nullptr;
	RECT client {};
	if (!GetClientRect (window, &client))
		return nullptr;
	int32 width = client.right - client.left, height = client.bottom - client.top;
	if (transfer)
	{
		if (!haveWicFactory ())
			return nullptr;
		// Without kOwnedTransfer the device does not take over the transfer's reference, unlike
		// the BltTransfer of a context device.
		return newOffscreenDevice (width, height, GUID_WICPixelFormat32bppPBGRA,
		                           {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
		                           D2DDrawDevice::kPerPass, transfer);
	}
	D2D1_RENDER_TARGET_PROPERTIES properties {D2D1_RENDER_TARGET_TYPE_SOFTWARE,
	                                          {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN},
	                                          0,
	                                          0,
	                                          D2D1_RENDER_TARGET_USAGE_NONE,
	                                          D2D1_FEATURE_LEVEL_DEFAULT};
	// The sizes are kept from going below zero before the unsigned conversion, where -1 would
	// become 4294967295.
	D2D1_HWND_RENDER_TARGET_PROPERTIES windowProperties {
	    window, {UINT (std::max (width, 0)), UINT (std::max (height, 0))}, D2D1_PRESENT_OPTIONS_NONE};
	ID2D1HwndRenderTarget* target = nullptr;
	if (FAILED (library.d2dFactory->CreateHwndRenderTarget (&properties, &windowProperties, &target)) || !target)
		return nullptr;
	auto* device = new (std::nothrow) D2DDrawDevice (target, D2DDrawDevice::kPerPass, nullptr, nullptr);
	if (!device)
		releaseD2D (target);
	return device;
}

IFontFace* D2DFactory::createFontFace (const LOGFONTW* font)
{
	// The collection is only required to exist; the face itself is made from the font record by
	// createDWFontFace.
	auto* collection = dynamic_cast<DWFontCollection*> (getFontCollection ());
	if (!collection)
		return nullptr;
	return createDWFontFace (font);
}

} // namespace Graphics
