#pragma once
// UScaledBitmapHolder: one source bitmap and a copy of it scaled to a wanted
// size, shared with other holders through the derived-bitmap cache under a key
// of size and quality, so that a stretched bitmap is scaled once, not at
// every paint.

#include "base/ftypes.h"

class UBitmap;
struct Point;

// A plain object, not counted. GUI thread only.
class UScaledBitmapHolder
{
public:
	// Retains the source (may be null); the wanted size starts as its size.
	UScaledBitmapHolder (UBitmap* source, int32 quality);
	// Drops the scaled copy and releases the source.
	~UScaledBitmapHolder ();

	UScaledBitmapHolder (const UScaledBitmapHolder&) = delete;
	UScaledBitmapHolder& operator= (const UScaledBitmapHolder&) = delete;

	// Each drops the scaled copy when the value changes.
	void setSource (UBitmap* bitmap);
	void setQuality (int32 value);
	void setWantedSize (int32 width, int32 height);

	UBitmap* getSource () const { return source; }
	int32 getWantedWidth () const { return wantedWidth; }
	int32 getWantedHeight () const { return wantedHeight; }

	// Borrowed: the source when it has the wanted size, else the scaled copy
	// (made through the cache when missing); null without a source or when
	// scaling fails.
	UBitmap* getBitmap ();

	// The cached copy of the source at the size ("scale-W-H-Q"), made and
	// entered when missing; a new reference for the caller, or null.
	static UBitmap* getScaledBitmap (UBitmap* source, int32 width, int32 height, int32 quality);

	// Snapping flags, from the style word of the image view that snaps.
	enum SnapFlags : int32
	{
		kSnapWidth = 1,
		kSnapHeight = 2,
		kSnapCell16 = 4,
		kSnapCell64Off = 8,
		kSnapCell64 = 16
	};
	// Raises the snapped sides of size to the next whole cell (a side that is
	// a multiple already grows by one cell); a side that does not snap takes
	// the natural size, and without either flag size stays as it is. The cell
	// is 16 with kSnapCell16, else 64 with kSnapCell64 but not kSnapCell64Off,
	// else 32.
	static void snapSize (int32 flags, const Point& natural, Point& size);

private:
	void dropScaled ();

	UBitmap* source = nullptr;
	UBitmap* scaled = nullptr;
	int32 quality = 1;
	int32 wantedWidth = 0;
	int32 wantedHeight = 0;
};
