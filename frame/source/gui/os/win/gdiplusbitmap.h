#pragma once
// GdiPlusBitmap and its pixel accessor: the GDI+ engine's platform bitmap.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>

// Takes over a GDI+ bitmap. GUI thread only.
class GdiPlusBitmap: public FObject, public IPlatformBitmap
{
public:
	DECLARE_FCLASS (GdiPlusBitmap, FObject)

	explicit GdiPlusBitmap (Gdiplus::GpBitmap* bitmap);
	// Deletes the GDI+ bitmap while GDI+ runs; afterwards it is dropped.
	~GdiPlusBitmap () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IPlatformBitmap
	double* getSize (double size[2]) override;
	// Locks the whole bitmap, premultiplied with mode bit 0, for writing with
	// bit 1; null when the lock fails (also while another accessor is open).
	IBitmapAccessor* openAccessor (uint32 mode) override;

	Gdiplus::GpBitmap* getImage () const { return image; }

private:
	Gdiplus::GpBitmap* image;
};

// Holds the lock of a bitmap, which must outlive it; the release unlocks and
// so commits written pixels.
class GdiPlusBitmapAccessor: public FObject, public IBitmapAccessor
{
public:
	DECLARE_FCLASS (GdiPlusBitmapAccessor, FObject)

	GdiPlusBitmapAccessor (Gdiplus::GpBitmap* bitmap, const Gdiplus::BitmapData& lock);
	~GdiPlusBitmapAccessor () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapAccessor
	int32 getPixelFormat () override;
	int32 getRowBytes () override;
	void* getRowAddress (int32 y) override;

private:
	Gdiplus::GpBitmap* bitmap;  // borrowed
	Gdiplus::BitmapData lock;
};
