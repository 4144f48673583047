#pragma once
// GdiPlusFastLines and GdiPlusFastRects: batches that a GDI+ draw device fills
// and draws at once. Both grow to twice the entries needed, at least 10.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>


// Segments snapped at once with the device's antialias flag and line width of
// the batch's creation. While each segment starts within a pixel of the last
// one's end, the batch is one connected polyline.
class GdiPlusFastLines: public FObject, public IFastLines
{
public:
	DECLARE_FCLASS (GdiPlusFastLines, FObject)

	GdiPlusFastLines (bool antialias, int32 lineWidth);
	~GdiPlusFastLines () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFastLines
	tresult addLine (const double from[2], const double to[2]) override;

	const Gdiplus::PointF* getPoints () const { return points; }
	int32 countPoints () const { return count; }
	int32 getCapacity () const { return capacity; }
	bool isPolyline () const { return polyline; }

private:
	Gdiplus::PointF* points = nullptr;  // capacity entries
	int32 capacity = 0;
	int32 count = 0;
	bool polyline = true;
	bool antialias;
	int32 lineWidth;
};

// Rectangles with their positions rounded down, whatever the antialiasing.
class GdiPlusFastRects: public FObject, public IFastRects
{
public:
	DECLARE_FCLASS (GdiPlusFastRects, FObject)

	GdiPlusFastRects ();
	~GdiPlusFastRects () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFastRects
	tresult addRect (const double rect[4]) override;

	const Gdiplus::RectF* getRects () const { return rects; }
	int32 countRects () const { return count; }
	int32 getCapacity () const { return capacity; }

private:
	Gdiplus::RectF* rects = nullptr;  // capacity entries
	int32 capacity = 0;
	int32 count = 0;
};
