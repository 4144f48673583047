/*
 * Builds the GDI engine's bitmaps, fonts and draw devices, and passes on to a companion GDI+
 * factory what GDI lacks, such as paths. The companion is made in the constructor and put in a
 * process-wide list, where code without a factory can find it. The bitmap, filter and font helpers
 * are made on first request, kept, and released in the destructor. Draw devices are new on each
 * call, and most of the work there is settling who frees the device context.
 */
#include "gui/os/win/gdifactory.h"

#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdidrawdevice.h"
#include "gui/os/win/gdifonts.h"
#include "gui/os/win/graphicsfactory.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Graphics {

namespace {

// The companions of the living GDI factories, the newest last: one factory
// serves the process, but a second one ending must not leave the first
// without its companion.
std::vector<IGraphicsFactory*>& publishedCompanions ()
{
	static std::vector<IGraphicsFactory*> companions;
	return companions;
}

} // namespace

IGraphicsFactory* getGdiCompanion ()
{
	auto& companions = publishedCompanions ();
	// With factories A then B alive this gives B's companion; once B ends, A's is the last entry
	// again.
	return companions.empty () ? nullptr : companions.back ();
}

GdiFactory::GdiFactory ()
{
	companion = createGraphicsFactory ("GDI+");
	if (companion)
		publishedCompanions ().push_back (companion);
}

GdiFactory::~GdiFactory ()
{
	GdiDrawDevice::releaseBackBuffer ();
	auto& companions = publishedCompanions ();
	// Erases by value, since factories may end in any order. A null companion was never added, so
	// it matches nothing.
	companions.erase (std::remove (companions.begin (), companions.end (), companion), companions.end ());
	if (filterFactory)
		filterFactory->release ();
	if (companion)
		companion->release ();
	if (fontCollection)
		fontCollection->release ();
	if (bitmapFactory)
		bitmapFactory->release ();
}

tresult GdiFactory::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IGraphicsFactory::iid == iid)
	{
		// The caller receives a counted reference and must release it.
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

uint32 GdiFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFactory::release ()
{
	return FObject::release ();
}

IBitmapFactory* GdiFactory::getBitmapFactory ()
{
	if (!bitmapFactory)
		bitmapFactory = new (std::nothrow) GdiBitmapFactory (companion ? companion->getBitmapFactory () : nullptr);
	return bitmapFactory;
}

IBitmapFilterFactory* GdiFactory::getBitmapFilterFactory ()
{
	if (!filterFactory)
		filterFactory = new BitmapFilterFactory (static_cast<IGraphicsFactory*> (this));
	return filterFactory;
}

IFontCollection* GdiFactory::getFontCollection ()
{
	if (!fontCollection)
		fontCollection = new (std::nothrow) GdiFontCollection;
	return fontCollection;
}

IGraphicsPath* GdiFactory::createPath ()
{
	return companion ? companion->createPath () : nullptr;
}

IDrawDevice* GdiFactory::createBitmapDrawDevice (IPlatformBitmap* platformBitmap)
{
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (platformBitmap);
	if (!bitmap || !bitmap->getHandle ())
		return nullptr;
	HDC dc = CreateCompatibleDC (nullptr);
	if (!dc)
		return nullptr;
	// A section that cannot be selected leaves nothing to draw into, so the new context is deleted
	// here.
	if (!SelectObject (dc, bitmap->getHandle ()))
	{
		DeleteDC (dc);
		return nullptr;
	}
	// Passing dc also as ownedDC makes the device delete it at its end; without a device that
	// falls to this method.
	auto* device = new (std::nothrow) GdiDrawDevice (dc, nullptr, nullptr, dc, nullptr, bitmap);
	if (!device)
		DeleteDC (dc);
	return device;
}

IDrawDevice* GdiFactory::createWindowDrawDevice (HWND window, const double* updateRect)
{
	HDC dc = GetDC (window);
	if (!dc)
		return nullptr;
	// A width or height of zero or less, as in {10, 10, 0, 50}, counts as no rectangle, so the
	// device draws unbuffered.
	if (updateRect && !(updateRect[2] > 0 && updateRect[3] > 0))
		updateRect = nullptr;
	auto* device = new (std::nothrow) GdiDrawDevice (dc, window, updateRect, nullptr, nullptr, nullptr);
	if (!device)
		ReleaseDC (window, dc);
	return device;
}

IDrawDevice* GdiFactory::createContextDrawDevice (HDC dc, const double* /*rect*/, uint32 flags,
                                              IDrawDeviceListener* listener, IDCTransfer* /*transfer*/)
{
	if (!dc)
		return nullptr;
	// Bit 0 of flags hands dc over to the device, which deletes it at its end; otherwise the
	// caller keeps it.
	return new (std::nothrow) GdiDrawDevice (dc, nullptr, nullptr, (flags & 1) ? dc : nullptr, listener, nullptr);
}

IDrawDevice* GdiFactory::createPermanentDrawDevice (HWND /*window*/, IPermanentDrawDevice* /*previous*/, IDCTransfer* /*transfer*/)
{
	return nullptr;
}

IFontFace* GdiFactory::createFontFace (const LOGFONTW* font)
{
	if (!font)
		return nullptr;
	return new (std::nothrow) GdiFontFace (*font);
}

} // namespace Graphics
