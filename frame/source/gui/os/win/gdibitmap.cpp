/*
 * Holds images as 32-bit DIB sections, which GDI draws into through a handle and other code reads
 * and writes as bytes. The factory's loaders let GDI+ decode a source and then share convertImage,
 * which draws the result into a new section and frees the GDI+ image. Because GDI leaves the alpha
 * byte meaningless, two flags travel with the pixels: drawing code calls markTouched after GDI
 * output, repairAlpha before alpha is used and finishDrawing at the end of a pass. An accessor may
 * turn the pixels straight while it is open and premultiplies them again in its destructor, so it
 * has to be released before the bitmap is drawn.
 */
#include "gui/os/win/gdibitmap.h"

#include "base/fstream.h"
#include "base/fstreamadapter.h"
#include "base/fwidechar.h"
#include "gui/os/win/graphicstypes.h"
#include "storage/fpath.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstring>
#include <new>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Byte offsets of a pixel (blue, green, red, alpha).
constexpr int kAlpha = 3;

// A new GdiBitmap holding the decoded image, or null; the image is disposed
// of in every case.
GdiBitmap* convertImage (GpStatus status, GpBitmap* image)
{
	// Takes the GDI+ status along with the image, so that loaders can pass on the outcome of their
	// decoding call unchecked. An image that comes with an error status is disposed of as well.
	if (status != Ok || !image)
	{
		if (image)
			GdipDisposeImage (image);
		return nullptr;
	}
	UINT w = 0, h = 0;
	Gdiplus::PixelFormat format = 0;
	GdipGetImageWidth (image, &w);
	GdipGetImageHeight (image, &h);
	GdipGetImagePixelFormat (image, &format);
	int32 width = 0, height = 0;
	if (!checkedBitmapSize (w, h, width, height))
	{
		GdipDisposeImage (image);
		return nullptr;
	}
	auto* bitmap = new (std::nothrow) GdiBitmap (width, height);
	if (!bitmap)
	{
		GdipDisposeImage (image);
		return nullptr;
	}
	// A 24-bit RGB format has neither flag, so the bitmap counts as opaque and blits can copy it
	// without blending. A 32-bit ARGB format has the alpha flag and keeps the valid alpha the
	// constructor set.
	if ((format & (PixelFormatAlpha | PixelFormatPAlpha)) == 0)
		bitmap->setAlphaValid (false);
	// Without a section the object is still returned, with size 0 and neither handle nor pixels.
	if (bitmap->getHandle ())
	{
		HDC dc = CreateCompatibleDC (nullptr);
		if (dc)
		{
			HGDIOBJ previous = SelectObject (dc, bitmap->getHandle ());
			GpGraphics* graphics = nullptr;
			if (GdipCreateFromHDC (dc, &graphics) == Ok)
			{
				// Both rectangles are given in pixels, so the resolution stored in the image does
				// not scale it.
				GdipDrawImageRectRectI (graphics, image, 0, 0, INT (w), INT (h), 0, 0, INT (w), INT (h), UnitPixel,
				                        nullptr, nullptr, nullptr);
				GdipDeleteGraphics (graphics);
			}
			// The section has to leave the context before anyone else can select it; a bitmap fits
			// into one context at a time.
			SelectObject (dc, previous);
			DeleteDC (dc);
		}
	}
	GdipDisposeImage (image);
	return bitmap;
}

} // namespace

//------------------------------------------------------------------------------
// GdiBitmap
//------------------------------------------------------------------------------

GdiBitmap::GdiBitmap (int32 w, int32 h)
{
	// A size whose pixels do not fit 32 bits makes no bitmap (and -h of the
	// least int32 would overflow).
	if (!checkedBitmapSize (w, h, w, h))
		w = h = 0;
	// Past the check a negative height counts by its amount, -20 as 20. A width or height of 0
	// leaves the handle null below.
	if (h < 0)
		h = -h;
	BITMAPINFO info {};
	info.bmiHeader.biSize = 40;
	info.bmiHeader.biWidth = w;
	info.bmiHeader.biHeight = -h;  // top-down rows
	info.bmiHeader.biPlanes = 1;
	// At 32 bits a row needs no padding, so it takes exactly width x 4 bytes. The pixel loops rely
	// on this when they run over the whole section as one array.
	info.bmiHeader.biBitCount = 32;
	info.bmiHeader.biCompression = BI_RGB;
	void* bits = nullptr;
	handle = (w > 0 && h > 0) ? CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
	if (handle && bits)
	{
		// The size is stored only together with the pixels, so a bitmap without a section reports
		// 0 x 0.
		pixels = static_cast<uint8*> (bits);
		width = w;
		height = h;
		// A DIB section's memory comes zeroed: no filling (and no touching
		// every page of a screen-sized buffer) here.
	}
	else if (handle)
	{
		// Handle and pixels are either both set or both null; other methods test just one of them.
		DeleteObject (handle);
		handle = nullptr;
	}
}

GdiBitmap::~GdiBitmap ()
{
	// The pixel memory belongs to the section and goes with it.
	if (handle)
		DeleteObject (handle);
}

// Asks for the FObject base first, since the class check and the downcast need it. The reference
// gained by the query is given back, so the result lives only as long as the caller's own
// reference to the object.
GdiBitmap* GdiBitmap::fromUnknown (FUnknown* object)
{
	if (!object)
		return nullptr;
	FObject* base = nullptr;
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&base)) != kResultOk || !base)
		return nullptr;
	GdiBitmap* result = base->isA (GdiBitmap::classID ()) ? static_cast<GdiBitmap*> (base) : nullptr;
	base->release ();
	return result;
}

tresult GdiBitmap::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlatformBitmap::iid == iid)
	{
		// The cast matters: each interface base lies at its own address within the object.
		addRef ();
		*obj = static_cast<IPlatformBitmap*> (this);
		return kResultOk;
	}
	if (iid && IPlatformBitmapOptions::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlatformBitmapOptions*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Overrides the method for every base at once, so references taken through different interfaces
// share FObject's single count.
uint32 GdiBitmap::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiBitmap::release ()
{
	return FObject::release ();
}

double* GdiBitmap::getSize (double size[2])
{
	size[0] = width;
	size[1] = height;
	return size;
}

// The new accessor belongs to the caller. Creating it may already change the pixels, see its
// constructor.
IBitmapAccessor* GdiBitmap::openAccessor (uint32 mode)
{
	if (!handle || !pixels)
		return nullptr;
	return new (std::nothrow) GdiBitmapAccessor (this, mode);
}

tresult GdiBitmap::setOptions (uint32 options)
{
	// This option can switch the alpha off but not on again; other bits are ignored.
	if ((options & kAlphaUnused) && isAlphaValid ())
		flags &= uint16 (~kAlphaValid);
	return kResultOk;
}

void GdiBitmap::setAlphaValid (bool state)
{
	if (state)
		flags |= kAlphaValid;
	else
		flags &= uint16 (~kAlphaValid);
}

// Scans the pixels only if GDI drew since the last repair; otherwise the flag answers at once.
// Blue, green, red, alpha of 30, 20, 10, 0 becomes 30, 20, 10, 255, while 0, 0, 0, 0 stays as it
// is and counts as translucent.
bool GdiBitmap::repairAlpha ()
{
	if (!(flags & kGdiTouched))
		return isAlphaValid ();
	bool translucent = false;
	if (pixels)
	{
		uint8* p = pixels;
		for (size_t n = size_t (width) * size_t (height); n > 0; n--, p += 4)
		{
			// GDI wrote colour and left alpha 0: that pixel was drawn opaque.
			if (p[kAlpha] == 0 && (p[0] | p[1] | p[2]) != 0)
				p[kAlpha] = 255;
			// Tested after the repair, so that a pixel just made opaque does not count as
			// translucent.
			if (p[kAlpha] < 255)
				translucent = true;
		}
	}
	flags &= uint16 (~kGdiTouched);
	// If every pixel turned out opaque the alpha flag goes off, and later blits take the plain
	// copy.
	setAlphaValid (translucent);
	return translucent;
}

void GdiBitmap::finishDrawing ()
{
	if (isAlphaValid ())
	{
		repairAlpha ();
		return;
	}
	if (pixels)
	{
		// While the flag was off the alpha bytes could hold anything GDI left there. They are all
		// set to 255 before the flag declares them meaningful.
		uint8* p = pixels;
		for (size_t n = size_t (width) * size_t (height); n > 0; n--, p += 4)
			p[kAlpha] = 255;
	}
	setAlphaValid (true);
}

void GdiBitmap::markTouched ()
{
	// With the flag off no note is needed: finishDrawing overwrites all alpha bytes anyway.
	if (isAlphaValid ())
		flags |= kGdiTouched;
}

void GdiBitmap::fillSolid (uint32 argb)
{
	uint8 a = uint8 (argb >> 24);
	uint8 r = uint8 (argb >> 16), g = uint8 (argb >> 8), b = uint8 (argb);
	if (a != 255)
	{
		// Premultiplies, rounding down: 0x80C80000 has alpha 128 and red 200, and 200 * 128 / 255
		// gives 100.
		r = uint8 (r * a / 255);
		g = uint8 (g * a / 255);
		b = uint8 (b * a / 255);
	}
	if (pixels)
	{
		uint8* p = pixels;
		for (size_t n = size_t (width) * size_t (height); n > 0; n--, p += 4)
		{
			p[0] = b;
			p[1] = g;
			p[2] = r;
			p[3] = a;
		}
	}
	setAlphaValid (true);
	// Whatever GDI drew before is overwritten, so there is nothing left to repair.
	flags &= uint16 (~kGdiTouched);
}

// Divides the colour by alpha. Rounding up makes toPremultiplied, which rounds down, restore the
// same byte: 100 at alpha 128 becomes 200, and 200 * 128 / 255 is 100 again. Rounded down it would
// be 199 and come back as 99.
void GdiBitmap::toStraight ()
{
	if (!pixels)
		return;
	uint8* p = pixels;
	for (size_t n = size_t (width) * size_t (height); n > 0; n--, p += 4)
	{
		uint32 a = p[kAlpha];
		// Avoids a division by zero; the colour bytes of such a pixel stay as they are.
		if (a == 0)
			continue;
		for (int c = 0; c < 3; c++)
		{
			// Rounded up; a colour byte above its alpha (left by GDI) stays at 255.
			uint32 v = (p[c] * 255u + a - 1) / a;
			// For 200 at alpha 100 the quotient is 510, which would wrap to 254 in a byte without
			// the limit.
			p[c] = uint8 (v > 255 ? 255 : v);
		}
	}
}

void GdiBitmap::toPremultiplied ()
{
	if (!pixels)
		return;
	uint8* p = pixels;
	for (size_t n = size_t (width) * size_t (height); n > 0; n--, p += 4)
	{
		// Alpha 0 clears the colour too, as a premultiplied colour cannot exceed its alpha.
		uint32 a = p[kAlpha];
		for (int c = 0; c < 3; c++)
			p[c] = uint8 (a == 0 ? 0 : p[c] * a / 255);
	}
}

//------------------------------------------------------------------------------
// GdiBitmapAccessor
//------------------------------------------------------------------------------

GdiBitmapAccessor::GdiBitmapAccessor (GdiBitmap* b, uint32 m)
: bitmap (b), mode (m), pixels (b->getPixels ()), width (b->getWidth ()), height (b->getHeight ())
{
	// An opaque bitmap needs no conversion, as its colour bytes are already the straight values.
	if (!(mode & kAccessPremultiplied) && bitmap->isAlphaValid ())
		bitmap->toStraight ();
}

// Undoes the constructor's conversion, so it needs the bitmap still alive.
GdiBitmapAccessor::~GdiBitmapAccessor ()
{
	if (!pixels)
		return;
	// Has to precede the test below. After writing, the alpha bytes count even if the bitmap was
	// opaque before, and straight values written into it must then be premultiplied as well.
	if ((mode & kAccessWrite) && !bitmap->isAlphaValid ())
		bitmap->setAlphaValid (true);
	if (!(mode & kAccessPremultiplied) && bitmap->isAlphaValid ())
		bitmap->toPremultiplied ();
}

tresult GdiBitmapAccessor::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IBitmapAccessor::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapAccessor*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiBitmapAccessor::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiBitmapAccessor::release ()
{
	return FObject::release ();
}

int32 GdiBitmapAccessor::getPixelFormat ()
{
	return kPixelBGRA;
}

int32 GdiBitmapAccessor::getRowBytes ()
{
	return width * 4;
}

void* GdiBitmapAccessor::getRowAddress (int32 y)
{
	// The unsigned comparison also catches negative rows: -1 becomes 4294967295. With a width of
	// 10, row 3 starts at byte 120.
	if (!pixels || uint32 (y) >= uint32 (height))
		return nullptr;
	return pixels + size_t (y) * size_t (width) * 4;
}

//------------------------------------------------------------------------------
// GdiBitmapFactory
//------------------------------------------------------------------------------

GdiBitmapFactory::GdiBitmapFactory (IBitmapFactory* companion) : companionFactory (companion) {}

tresult GdiBitmapFactory::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (IBitmapFactory::iid == iid || INativeBitmapFactory::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeBitmapFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiBitmapFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiBitmapFactory::release ()
{
	return FObject::release ();
}

IPlatformBitmap* GdiBitmapFactory::loadBitmap (FUnknown* location)
{
	if (!location)
		return nullptr;
	IPath* path = nullptr;
	if (location->queryInterface (IPath::iid, reinterpret_cast<void**> (&path)) != kResultOk || !path)
		return nullptr;
	// Sized for the path interface's texts; a native path holds at most 260.
	char16 text[IPath::kTextBufferSize] = {};
	tresult result = path->getPath (text);
	path->release ();
	if (result != kResultOk)
		return nullptr;
	GpBitmap* image = nullptr;
	// GDI+ keeps the file open as long as the image exists; convertImage disposes of the image, so
	// the file is free again on return.
	GpStatus status = GdipCreateBitmapFromFile (asWCHAR (text), &image);
	return convertImage (status, image);
}

IPlatformBitmap* GdiBitmapFactory::loadBitmapFromStream (FStream* stream)
{
	if (!stream)
		return nullptr;
	auto* wrapper = new (std::nothrow) IStreamWrapper (stream);
	if (!wrapper)
		return nullptr;
	GpBitmap* image = nullptr;
	GpStatus status = GdipCreateBitmapFromStream (wrapper, &image);
	// The decoder holds its own reference while it needs the stream.
	wrapper->Release ();
	// The pixels are drawn and the image is gone before this returns, so the stream is not read
	// afterwards.
	return convertImage (status, image);
}

IPlatformBitmap* GdiBitmapFactory::createBitmap (const double size[2])
{
	int32 w = 0, h = 0;
	if (!checkedBitmapSize (size[0], size[1], w, h))
		return nullptr;
	return new (std::nothrow) GdiBitmap (w, h);
}

tresult GdiBitmapFactory::fillImageCodecList (TContainer<IImageCodec*>* list)
{
	// GDI+ decoding here offers no codec objects of its own, so the list comes from the companion
	// or not at all.
	if (!companionFactory)
		return kResultFalse;
	return companionFactory->fillImageCodecList (list);
}

IPlatformBitmap* GdiBitmapFactory::loadBitmapFromResource (HINSTANCE module, const char16* name)
{
	GpBitmap* image = nullptr;
	GpStatus status = GdipCreateBitmapFromResource (module, asWCHAR (name), &image);
	return convertImage (status, image);
}

// Copies the picture; the icon stays the caller's to destroy.
IPlatformBitmap* GdiBitmapFactory::createBitmapFromIcon (HICON icon)
{
	GpBitmap* image = nullptr;
	GpStatus status = GdipCreateBitmapFromHICON (icon, &image);
	return convertImage (status, image);
}

IPlatformBitmap* GdiBitmapFactory::createBitmapFromHandle (HBITMAP source)
{
	if (!source)
		return nullptr;
	GpBitmap* image = nullptr;
	GpStatus status = GdipCreateBitmapFromHBITMAP (source, nullptr, &image);
	return convertImage (status, image);
}

IPlatformBitmap* GdiBitmapFactory::createBitmapFromScreen (const double rect[4])
{
	HDC screen = GetDC (nullptr);
	if (!screen)
		return nullptr;
	int32 w = 0, h = 0;
	if (!checkedBitmapSize (rect[2], rect[3], w, h))
	{
		ReleaseDC (nullptr, screen);
		return nullptr;
	}
	auto* bitmap = new (std::nothrow) GdiBitmap (w, h);
	bool done = false;
	if (bitmap)
	{
		// The screen copy brings no usable alpha bytes, so the bitmap counts as opaque.
		bitmap->setAlphaValid (false);
		HDC dc = bitmap->getHandle () ? CreateCompatibleDC (screen) : nullptr;
		if (dc)
		{
			HGDIOBJ previous = SelectObject (dc, bitmap->getHandle ());
			done = BitBlt (dc, 0, 0, bitmap->getWidth (), bitmap->getHeight (), screen, int (rect[0]), int (rect[1]),
			               SRCCOPY)
			       != FALSE;
			SelectObject (dc, previous);
			DeleteDC (dc);
		}
	}
	ReleaseDC (nullptr, screen);
	// A copy that failed gives null instead of an empty bitmap.
	if (!done && bitmap)
	{
		bitmap->release ();
		bitmap = nullptr;
	}
	return bitmap;
}

HBITMAP GdiBitmapFactory::getBitmapHandle (IPlatformBitmap* platformBitmap, bool* mustDelete)
{
	// The handle stays the bitmap's own: the caller must not delete it, and it is valid only while
	// the bitmap lives.
	if (mustDelete)
		*mustDelete = false;
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (platformBitmap);
	return bitmap ? bitmap->getHandle () : nullptr;
}
