#include "gui/os/win/d2dfactory.h"

#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/os/win/d2dpath.h"
#include "gui/os/win/dwfonts.h"
#include "gui/os/win/wicbitmap.h"

#include <d2d1.h>
#include <dwrite.h>
#include <objbase.h>
#include <wincodec.h>

#include <new>

namespace Graphics {

namespace {

D2DLibrary library;
bool loaded = false;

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
}

bool isD2DAvailable ()
{
	if (library.d2dFactory)
		return library.writeFactory != nullptr;
	if (library.writeFactory)
		return false;
	// Both factory functions refused before: loading again would only stack
	// another reference on each library and another COM initialisation.
	if (loaded)
		return false;

	library.d2dModule = LoadLibraryW (u"d2d1");
	library.writeModule = LoadLibraryW (u"Dwrite");
	if (!library.d2dModule || !library.writeModule)
	{
		shutdownD2D ();
		return false;
	}

	// A missing entry point only leaves its factory empty.
	auto createD2D = reinterpret_cast<PD2D1CreateFactory> (GetProcAddress (library.d2dModule, "D2D1CreateFactory"));
	if (createD2D)
	{
		void* factory = nullptr;
		if (SUCCEEDED (createD2D (D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &factory)))
			library.d2dFactory = static_cast<ID2D1Factory*> (factory);
	}
	auto createDWrite =
	    reinterpret_cast<PDWriteCreateFactory> (GetProcAddress (library.writeModule, "DWriteCreateFactory"));
	if (createDWrite)
	{
		IUnknown* factory = nullptr;
		if (SUCCEEDED (createDWrite (DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &factory)))
			library.writeFactory = static_cast<IDWriteFactory*> (factory);
	}

	loaded = true;
	CoInitialize (nullptr);
	return library.d2dFactory && library.writeFactory;
}

void shutdownD2D ()
{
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
	if (bitmapFactory)
		return bitmapFactory;
	if (!library.wicFactory && loaded)
	{
		void* factory = nullptr;
		if (FAILED (CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
		                              &factory)))
			return nullptr;
		library.wicFactory = static_cast<IWICImagingFactory*> (factory);
	}
	if (!library.wicFactory)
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

IDrawDevice* D2DFactory::createBitmapDrawDevice (IPlatformBitmap* /*bitmap*/)
{
	// Least version: D2DDrawDevice, drawing into the WICBitmap's WIC bitmap.
	return nullptr;
}

IDrawDevice* D2DFactory::createWindowDrawDevice (HWND /*window*/, const double* /*updateRect*/)
{
	return nullptr;
}

IDrawDevice* D2DFactory::createContextDrawDevice (HDC dc, const double* rect, uint32 /*flags*/,
                                                  IDrawDeviceListener* /*listener*/)
{
	if (!library.d2dFactory || !dc || !rect || !(rect[3] > 0))
		return nullptr;
	// Least version: D2DDrawDevice, on a DC render target or an offscreen WIC bitmap.
	return nullptr;
}

IDrawDevice* D2DFactory::createPermanentDrawDevice (HWND /*window*/, IPermanentDrawDevice* /*previous*/)
{
	if (!library.d2dFactory)
		return nullptr;
	// Least version: D2DDrawDevice, on a window render target or an offscreen for a transfer.
	return nullptr;
}

IFontFace* D2DFactory::createFontFace (const LOGFONTW* font)
{
	auto* collection = dynamic_cast<DWFontCollection*> (getFontCollection ());
	if (!collection)
		return nullptr;
	return createDWFontFace (font);
}

} // namespace Graphics
