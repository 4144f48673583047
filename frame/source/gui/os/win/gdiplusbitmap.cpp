/*
 * Owns a GDI+ bitmap and gives access to its pixels through a lock. openAccessor locks the whole
 * bitmap and hands the lock data to an accessor, which computes row addresses from it and unlocks
 * in its destructor. Written pixels therefore count only once the accessor's last reference is
 * gone.
 */
#include "gui/os/win/gdiplusbitmap.h"

#include "gui/os/win/gdiplusfactory.h"

#include <new>

namespace Gp = Gdiplus::DllExports;

GdiPlusBitmap::GdiPlusBitmap (Gdiplus::GpBitmap* bitmap) : image (bitmap) {}

GdiPlusBitmap::~GdiPlusBitmap ()
{
	// After GDI+ shut down its objects are gone with it.
	if (image && Graphics::GdiPlusFactory::isGdiPlusRunning ())
		Gp::GdipDisposeImage (image);
}

tresult GdiPlusBitmap::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlatformBitmap::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlatformBitmap*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusBitmap::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusBitmap::release ()
{
	return FObject::release ();
}

// Without an image the size is 0 by 0. Returns the caller's own array.
double* GdiPlusBitmap::getSize (double size[2])
{
	UINT width = 0, height = 0;
	if (image)
	{
		Gp::GdipGetImageWidth (image, &width);
		Gp::GdipGetImageHeight (image, &height);
	}
	size[0] = width;
	size[1] = height;
	return size;
}

IBitmapAccessor* GdiPlusBitmap::openAccessor (uint32 mode)
{
	if (!image)
		return nullptr;
	UINT width = 0, height = 0;
	Gp::GdipGetImageWidth (image, &width);
	Gp::GdipGetImageHeight (image, &height);
	Gdiplus::Rect all {0, 0, INT (width), INT (height)};
	// Reading is requested for writers too, so the buffer starts with the existing pixels and a
	// partial write keeps the rest.
	UINT flags = Gdiplus::ImageLockModeRead | ((mode & kAccessWrite) ? Gdiplus::ImageLockModeWrite : 0);
	// When the bitmap is stored in another format, GDI+ converts on locking and, for writing, back
	// on unlocking.
	Gdiplus::PixelFormat format = (mode & kAccessPremultiplied) ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
	Gdiplus::BitmapData lock {};
	if (Gp::GdipBitmapLockBits (image, &all, flags, format, &lock) != Gdiplus::Ok)
		return nullptr;
	if (!lock.Scan0)
	{
		Gp::GdipBitmapUnlockBits (image, &lock);
		return nullptr;
	}
	auto* accessor = new (std::nothrow) GdiPlusBitmapAccessor (image, lock);
	// With no accessor to unlock it, the bitmap would stay locked and later locks would fail.
	if (!accessor)
		Gp::GdipBitmapUnlockBits (image, &lock);
	return accessor;
}

GdiPlusBitmapAccessor::GdiPlusBitmapAccessor (Gdiplus::GpBitmap* bitmap, const Gdiplus::BitmapData& lock)
: bitmap (bitmap), lock (lock)
{
}

GdiPlusBitmapAccessor::~GdiPlusBitmapAccessor ()
{
	Gp::GdipBitmapUnlockBits (bitmap, &lock);
}

tresult GdiPlusBitmapAccessor::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IBitmapAccessor::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapAccessor*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusBitmapAccessor::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusBitmapAccessor::release ()
{
	return FObject::release ();
}

// Both formats that openAccessor requests lie in memory as blue, green, red, alpha.
int32 GdiPlusBitmapAccessor::getPixelFormat ()
{
	return kPixelBGRA;
}

int32 GdiPlusBitmapAccessor::getRowBytes ()
{
	// The stride is negative when rows are stored bottom up; this gives its magnitude, while
	// getRowAddress uses the sign.
	return lock.Stride < 0 ? -lock.Stride : lock.Stride;
}

void* GdiPlusBitmapAccessor::getRowAddress (int32 y)
{
	// The cast turns a negative y into a huge number, so one comparison rejects both ends.
	if (uint32 (y) >= lock.Height)
		return nullptr;
	// Scan0 is the top row. With a stride of -400, row 2 starts 800 bytes before it.
	return static_cast<uint8*> (lock.Scan0) + intptr_t (y) * lock.Stride;
}
