#pragma once
// UBitmap: the framework's bitmap. It owns one platform bitmap of the current
// graphics engine, knows its size and an opacity applied at every draw, and
// draws through a physical draw device, which hands the call back here.
// UBitmapAccess reads and writes its 32-bit pixels.

#include "collect/cmobject.h"
#include "gui/draw/ugeometry.h"

class CmContainer;
class FNPath;
class FPath;
class FStream;
class IBitmapAccessor;
class IBitmapFilter;
class IPlatformBitmap;
class UColor;
class UDrawDevice;
class UPhysicalDrawDevice;

// Reference counted, GUI thread only. A bitmap without a platform bitmap is
// invalid: width and height 0, drawing false, pixel operations do nothing.
class UBitmap: public CmObject
{
public:
	DECLARE_CMCLASS (UBitmap, CmObject)

	// Draw modes.
	enum Mode : uint16
	{
		kPlain = 0,
		kWhiteTransparent = 3,  // opaque white made transparent once
		kDisabled = 5,          // desaturated at half strength
		kDisabledWhiteTransparent = 8
	};

	// Options of a bitmap created for a size.
	enum Options : int32
	{
		kAlphaUnused = 1  // the engine draws the bitmap opaque
	};

	// An empty, invalid bitmap.
	UBitmap ();
	// Wraps the platform bitmap with a reference of its own and takes its size.
	explicit UBitmap (IPlatformBitmap* bitmap);
	// A new platform bitmap when both sides are positive and an engine is
	// there; otherwise invalid, keeping the size.
	explicit UBitmap (const UPoint& size, int32 options = 0);
	// Decoded by the engine; invalid when it cannot be.
	explicit UBitmap (FStream* stream);
	// A location object (a path or URL) the engine loads; invalid when it
	// cannot be.
	static UBitmap* createFromLocation (FUnknown* location);
	// Deep copy: the source's opacity is baked into the copied pixels and the
	// copy's opacity is 1.0.
	UBitmap (const UBitmap& other);
	~UBitmap () override;

	UBitmap& operator= (const UBitmap&) = delete;

	// The platform-bitmap interface hands out getPlatformBitmap (), with a
	// reference.
	tresult queryInterface (const uint8* iid, void** obj) override;
	CmObject* clone () override;

	virtual bool isValid () { return getPlatformBitmap () != nullptr; }
	// Borrowed.
	virtual IPlatformBitmap* getPlatformBitmap () { return platformBitmap; }
	virtual int32 getWidth () { return platformBitmap ? size.point.x : 0; }
	virtual int32 getHeight () { return platformBitmap ? size.point.y : 0; }
	virtual int32 getBitsPerPixel () { return 32; }
	virtual UBitmap* getBitmap () { return this; }
	// The bitmap a delegating kind forwards to; this one for a plain bitmap.
	virtual UBitmap* getSourceBitmap () { return this; }
	// Pixels equal to the key (all four bytes) become 0, once in the bitmap's life.
	virtual void makeColorTransparent (const UColor& key);
	// Draws the source into this bitmap through a device opened on it.
	virtual bool drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode);
	// New, or null for an empty rectangle and an invalid bitmap.
	virtual UBitmap* createSection (const URect& rect);
	virtual bool draw (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect, uint16 mode);
	virtual void getOrigin (UPoint& origin) { origin = UPoint (0, 0); }
	// New, or null. quality 0 shrinks by more than half in two filtered steps,
	// 1 filters once, anything else lets the engine stretch.
	virtual UBitmap* createScaledCopy (const Point& size, int32 quality);

	double getOpacity () const { return opacity; }
	void setOpacity (double value) { opacity = value; }
	bool isColorKeyApplied () const { return colorKeyApplied != 0; }

	// Draws the platform bitmap with an alpha (0.0 .. 1.0); alpha 0 draws
	// nothing and succeeds.
	bool drawPlatformBitmap (UPhysicalDrawDevice* device, const URect& sourceRect, const URect& destRect,
	                         double alpha);

	// Mode 1: pixels with alpha keep it and take the colour's red, green and
	// blue; any other mode: every pixel becomes the colour.
	bool fillColor (const UColor& color, int32 mode);
	// alpha = alpha * factor, truncated, low 8 bits.
	void scaleAlpha (double factor);
	// The smallest rectangle of area (clipped to the bitmap) holding every
	// pixel whose alpha exceeds threshold * 255; area unchanged when none does.
	static void getOpaqueBounds (UBitmap* bitmap, URect& area, float threshold);

	// Filters, in place or on a new copy (null when the filter fails).
	bool tint (const UColor& color, float factor);
	// factor (percent modulo 101) / 100.
	bool tint (const UColor& color, int32 percent);
	bool desaturate (float grayFactor, float alphaFactor);
	UBitmap* createDesaturatedCopy (float grayFactor, float alphaFactor);
	bool adjustHSL (int32 hue, int32 saturation, int32 luminance);
	// Recolours in place by the three deltas of a colour-group transform.
	bool applyHSL (int32 hue, int32 saturation, int32 lightness) { return adjustHSL (hue, saturation, lightness); }
	bool mirror (bool horizontal, bool vertical);
	UBitmap* createMirroredCopy (bool horizontal, bool vertical);
	UBitmap* createRotatedCopy (float degrees, bool extend);

	// Saving through the engine's image codec for the file type; false
	// without pixels, codec or encoder, or when writing fails.
	bool save (const FPath& path, FUnknown* options = nullptr);
	bool save (FStream* stream, FUnknown* options = nullptr);
	// A codec writes the path's file type.
	static bool canSave (const FPath& path);
	// Adds a new FFileType per extension of every codec that reads (readable)
	// or writes image files.
	static void collectImageFileTypes (CmContainer& list, bool readable);
	// Drops the process-wide codec list (made again on the next use).
	static void releaseImageCodecs ();

	// Drawing through a port (any draw device); a null bitmap draws nothing.
	// Natural size centred when it fits (and not forced), else scaled to fit
	// keeping the aspect ratio, centred.
	static void drawFitted (UDrawDevice& port, UBitmap* bitmap, const URect& rect, bool forceScale);
	// Copies side by side (or one below the other); only copies meeting
	// updateRect are drawn; the last copy is cut.
	static void drawRepeatedHorizontally (UDrawDevice& port, UBitmap* bitmap, const URect& rect,
	                                      const URect& updateRect);
	static void drawRepeatedVertically (UDrawDevice& port, UBitmap* bitmap, const URect& rect,
	                                    const URect& updateRect);
	static void drawTiled (UDrawDevice& port, UBitmap* bitmap, const URect& rect, const URect& updateRect);
	// The tile grid anchored at origin instead of at the rectangle's corner.
	static void drawTiledFromOrigin (UDrawDevice& port, UBitmap* bitmap, const URect& rect, const UPoint& origin);
	// margins: the widths of the left, top, right and bottom bands.
	static void drawHorizontalMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap,
	                                   const URect& rect, const URect& margins);
	static void drawVerticalMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap,
	                                 const URect& rect, const URect& margins);
	static void drawTiledMargins (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
	                              const URect& margins);
	static void drawTiledBorder (UDrawDevice& port, const URect& updateRect, UBitmap* bitmap, const URect& rect,
	                             const URect& margins);
	// The source rows sourceTop to sourceTop + sourceHeight (the whole width,
	// unscaled) into destination: the first margins.top rows at its top, the
	// last margins.bottom rows at its bottom, and the rows between repeated
	// downward, the last copy cut. Only what lies in the destination and the
	// clip is drawn; margins below 0 count as 0.
	static void drawThreePartVertical (UDrawDevice& port, const URect& destination, const URect& clip, UBitmap* bitmap,
	                                   const URect& margins, int32 sourceTop, int32 sourceHeight);
	// The same across the whole bitmap, keeping margins.left and
	// margins.right columns at the ends.
	static void drawThreePartHorizontal (UDrawDevice& port, const URect& destination, const URect& clip,
	                                     UBitmap* bitmap, const URect& margins);

	// ---- Image file selection ----
	// The image file the user chose among the readable image types, with a
	// reference for the caller; null when cancelled.
	static FNPath* selectImageFileToOpen (const char16* title);
	// The save dialog over the writable image types, starting in startPath
	// when it is an FNPath, with name as the file name; the chosen path with a
	// reference for the caller, or null.
	static FNPath* selectImageFileToSave (const char16* title, FUnknown* startPath, const char16* name);
	// ---- End of image file selection ----

protected:
	// Size from the platform bitmap (truncated).
	void readSize ();
	// Replaces the platform bitmap (reference taken) and reads its size.
	void setPlatformBitmap (IPlatformBitmap* bitmap);
	// The named filter through the process-wide factory, or null.
	static IBitmapFilter* createFilter (const char8* name);
	// Runs the filter on the own pixels; the result replaces them.
	bool applyInPlace (IBitmapFilter* filter);
	// Runs the filter on the own pixels; the result is a new bitmap with
	// this opacity.
	UBitmap* applyOnCopy (IBitmapFilter* filter);

	double opacity = 1.0;
	IPlatformBitmap* platformBitmap = nullptr;
	UPoint size;
	uint8 colorKeyApplied = 0;
};

// Scoped pixel access to a platform bitmap; rows are fetched one at a time.
// Pixels are read and written as 0xAARRGGBB whatever the byte order.
class UBitmapAccess
{
public:
	// mode: an AccessMode. Not open when the bitmap is null or has no pixels.
	UBitmapAccess (IPlatformBitmap* bitmap, uint32 mode);
	~UBitmapAccess ();

	UBitmapAccess (const UBitmapAccess&) = delete;
	UBitmapAccess& operator= (const UBitmapAccess&) = delete;

	bool isOpen () const { return accessor != nullptr; }
	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }

	// Makes (x, y) the current pixel; false outside the bitmap.
	bool moveTo (uint32 x, uint32 y);
	// The pixel after the current one in its row (the caller stays in the row).
	void next ()
	{
		current += 4;
		column++;
	}
	uint32 getPixel () const;
	void setPixel (uint32 argb);

private:
	IPlatformBitmap* bitmap = nullptr;
	IBitmapAccessor* accessor = nullptr;
	int32 width = 0;
	int32 height = 0;
	uint32 column = 0;
	uint32 row = 0;
	uint8* current = nullptr;
	int32 redOffset = 2;
	int32 greenOffset = 1;
	int32 blueOffset = 0;
	int32 alphaOffset = 3;
};
