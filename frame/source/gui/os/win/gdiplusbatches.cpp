/*
 * Collects line segments and rectangles in growing arrays of GDI+ floats, ready for a device to
 * draw. Each add first makes room and then stores the converted coordinates; when memory runs out
 * the entry is refused and the batch stays as it was. Lines also track whether the segments still
 * join up.
 */
#include "gui/os/win/gdiplusbatches.h"

#include "gui/os/win/gdiplusdrawdevice.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Room for needed entries: twice the number needed, at least 10. False when
// the array cannot grow.
template <class T>
bool makeRoom (T*& entries, int32& capacity, int32 needed)
{
	if (needed <= capacity)
		return true;
	// Points come in pairs: the first line needs 2 and gets room for 10, the sixth needs 12 and
	// gets 24.
	int32 grown = needed * 2 < 10 ? 10 : needed * 2;
	auto* larger = static_cast<T*> (std::realloc (entries, sizeof (T) * size_t (grown)));
	if (!larger)
		return false;
	// A failed realloc leaves the old block valid, so the pointer and the capacity change only
	// after success.
	entries = larger;
	capacity = grown;
	return true;
}

} // namespace

GdiPlusFastLines::GdiPlusFastLines (bool antialias, int32 lineWidth) : antialias (antialias), lineWidth (lineWidth) {}

GdiPlusFastLines::~GdiPlusFastLines ()
{
	std::free (points);
	points = nullptr;
	count = 0;
}

tresult GdiPlusFastLines::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFastLines::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFastLines*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFastLines::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFastLines::release ()
{
	return FObject::release ();
}

tresult GdiPlusFastLines::addLine (const double from[2], const double to[2])
{
	if (!makeRoom (points, capacity, count + 2))
		return kResultFalse;
	float p[4];
	snapGdiPlusLine (from, to, antialias, lineWidth, false, p);
	// The first segment has nothing to join. Later ones are tested after snapping: with the last
	// end at (10, 5), a start at (11, 5) keeps the polyline and (12, 5) ends it for good.
	if (polyline && count > 0)
	{
		const Gdiplus::PointF& last = points[count - 1];
		if (std::fabs (p[0] - last.X) > 1.0f || std::fabs (p[1] - last.Y) > 1.0f)
			polyline = false;
	}
	points[count] = {p[0], p[1]};
	points[count + 1] = {p[2], p[3]};
	// Both ends are stored even when segments join, so n segments take 2n points.
	count += 2;
	return kResultOk;
}

GdiPlusFastRects::GdiPlusFastRects () = default;

GdiPlusFastRects::~GdiPlusFastRects ()
{
	std::free (rects);
	rects = nullptr;
	count = 0;
}

tresult GdiPlusFastRects::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFastRects::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFastRects*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFastRects::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFastRects::release ()
{
	return FObject::release ();
}

tresult GdiPlusFastRects::addRect (const double rect[4])
{
	if (!makeRoom (rects, capacity, count + 1))
		return kResultFalse;
	// Width and height pass unrounded: 3.7, -0.5, 10.5, 4 is stored as 3, -1, 10.5, 4.
	rects[count] = {float (std::floor (rect[0])), float (std::floor (rect[1])), float (rect[2]),
	                         float (rect[3])};
	count++;
	return kResultOk;
}
