#pragma once
// The plain records and constants that every graphics engine shares: the line
// style record, drawing modes, text alignment, pixel formats and access modes.
// Free of platform headers, so the drawing values can hold a line style.

#include "base/ftypes.h"

// How lines are drawn beyond colour and width; copied whole by the engines.
// The all-zero record is the plain solid line.
struct LineStyle
{
	enum { kMaxDashes = 12 };

	int32 cap = 0;   // 0 flat, 1 round, 2 square
	int32 join = 0;  // 0 miter, 1 round, 2 bevel
	double miterLimit = 0.0;
	double dashOffset = 0.0;
	int32 dashCount = 0;  // dash entries in use, 0 = solid
	double dashes[kMaxDashes] = {};  // dash and gap lengths in turn, in the engine's pen unit

	// The dash entries beyond dashCount do not count.
	bool operator== (const LineStyle& other) const;
	bool operator!= (const LineStyle& other) const { return !(*this == other); }
	// Anything beyond a plain solid line asked for.
	bool isPlainSolid () const { return *this == LineStyle (); }
};

// The mode bits of rectangles, ellipses, paths and rectangle batches; with
// both, the fill comes first.
enum DrawMode : uint32
{
	kDrawOutline = 1,
	kDrawFill = 2
};

// The alignment bits of text; neither of a pair centres.
enum DrawAlignment : uint32
{
	kAlignLeft = 1,
	kAlignRight = 2,
	kAlignTop = 4,
	kAlignBottom = 8
};

// Byte order of a 4-byte pixel in memory; every engine reports kPixelBGRA.
enum PixelFormat : int32
{
	kPixelARGB = 0,
	kPixelRGBA = 1,
	kPixelABGR = 2,
	kPixelBGRA = 3
};

// Bit 0: premultiplied values (clear: straight); bit 1: the caller writes.
// Closing the accessor commits written pixels.
enum AccessMode : uint32
{
	kAccessPremultiplied = 1,
	kAccessWrite = 2
};

// A bitmap size in whole pixels from the size asked for (fractions cut):
// false when either value is not a number, or when the pixels, four bytes
// each, would not fit in 32 bits, nor a row then. A negative height keeps its
// sign; it counts by its size.
bool checkedBitmapSize (double width, double height, int32& w, int32& h);
