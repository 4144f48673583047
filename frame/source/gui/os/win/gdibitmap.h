#pragma once
// The GDI engine's bitmaps: GdiBitmap (a top-down 32-bit DIB section), its
// pixel accessor and the factory that makes bitmaps empty, from decoded
// images or from the screen.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

// Pixels are blue, green, red, alpha, rows of width x 4 bytes, row 0 on top.
// GDI ignores alpha, so two flags keep it trustworthy: with alphaValid the
// colour bytes are premultiplied and alpha means something, without it the
// bitmap counts as opaque; gdiTouched says GDI drew colour bytes since the
// alpha was last repaired. Reference counted, GUI thread only.
class GdiBitmap: public FObject, public IPlatformBitmap, public IPlatformBitmapOptions
{
public:
	DECLARE_FCLASS (GdiBitmap, FObject)

	enum Flags : uint16
	{
		kAlphaValid = 1 << 0,
		kGdiTouched = 1 << 1
	};

	// All bytes 0, alpha valid. Without a section (no memory, bad size) the
	// bitmap has no handle and no pixels.
	GdiBitmap (int32 width, int32 height);
	~GdiBitmap () override;

	// The GdiBitmap behind an interface of any engine object; null (never a
	// blind cast) for other objects. Borrowed.
	static GdiBitmap* fromUnknown (FUnknown* object);

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IPlatformBitmap
	double* getSize (double size[2]) override;
	IBitmapAccessor* openAccessor (uint32 mode) override;

	// IPlatformBitmapOptions
	tresult setOptions (uint32 options) override;

	// After GDI drew: pixels with alpha 0 and some colour become opaque; the
	// alpha stays valid only while some pixel is translucent. Answers whether
	// the alpha is valid.
	bool repairAlpha ();
	// The end of a drawing pass: repairs valid alpha, makes other bitmaps
	// opaque with valid alpha.
	void finishDrawing ();
	// GDI drew colour bytes into a bitmap whose alpha counts.
	void markTouched ();
	// Every pixel the colour (ARGB), premultiplied; alpha valid afterwards.
	void fillSolid (uint32 argb);

	HBITMAP getHandle () const { return handle; }
	uint8* getPixels () const { return pixels; }
	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }
	uint16 getFlags () const { return flags; }
	bool isAlphaValid () const { return (flags & kAlphaValid) != 0; }
	void setAlphaValid (bool state);

	// In place, per pixel; see the accessor's modes.
	void toStraight ();
	void toPremultiplied ();

private:
	HBITMAP handle = nullptr;
	uint8* pixels = nullptr;
	int32 width = 0;
	int32 height = 0;
	uint16 flags = kAlphaValid;
};

// Row addresses into the section itself. With straight values asked for on a
// bitmap with valid alpha, the pixels are turned straight while it is open
// and premultiplied again by its last release. Must not outlive its bitmap.
class GdiBitmapAccessor: public FObject, public IBitmapAccessor
{
public:
	DECLARE_FCLASS (GdiBitmapAccessor, FObject)

	GdiBitmapAccessor (GdiBitmap* bitmap, uint32 mode);
	~GdiBitmapAccessor () override;

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapAccessor
	int32 getPixelFormat () override;
	int32 getRowBytes () override;
	void* getRowAddress (int32 y) override;

private:
	GdiBitmap* bitmap;  // not retained
	uint32 mode;
	uint8* pixels;
	int32 width;
	int32 height;
};

// Makes GdiBitmaps; images are decoded by GDI+ and drawn into a new section.
// Borrows the companion engine's bitmap factory for the codec list (may be null).
class GdiBitmapFactory: public FObject, public INativeBitmapFactory
{
public:
	DECLARE_FCLASS (GdiBitmapFactory, FObject)

	explicit GdiBitmapFactory (IBitmapFactory* companionFactory);

	// FUnknown: IBitmapFactory and INativeBitmapFactory are one table.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapFactory
	IPlatformBitmap* loadBitmap (FUnknown* path) override;
	IPlatformBitmap* loadBitmapFromStream (FStream* stream) override;
	IPlatformBitmap* createBitmap (const double size[2]) override;
	tresult fillImageCodecList (TContainer<IImageCodec*>* list) override;

	// INativeBitmapFactory
	IPlatformBitmap* loadBitmapFromResource (HINSTANCE module, const char16* name) override;
	IPlatformBitmap* createBitmapFromIcon (HICON icon) override;
	IPlatformBitmap* createBitmapFromHandle (HBITMAP bitmap) override;
	IPlatformBitmap* createBitmapFromScreen (const double rect[4]) override;
	HBITMAP getBitmapHandle (IPlatformBitmap* bitmap, bool* mustDelete) override;

private:
	IBitmapFactory* companionFactory;  // borrowed
};
