/*
 * Builds GDI+ paths from figures of lines and Bezier curves. The path object owns the GDI+ handle,
 * and its accessors write straight into that handle through a borrowed pointer. GDI+ wants both
 * ends of a segment while callers give only the next point, so the accessor keeps the current
 * point: beginFigure sets it and each segment moves it on.
 */
#include "gui/os/win/gdipluspath.h"

#include <new>

namespace Gp = Gdiplus::DllExports;

GdiPlusGraphicsPath::GdiPlusGraphicsPath ()
{
	Gp::GdipCreatePath (Gdiplus::FillModeAlternate, &path);
}

GdiPlusGraphicsPath::~GdiPlusGraphicsPath ()
{
	if (path)
		Gp::GdipDeletePath (path);
}

tresult GdiPlusGraphicsPath::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IGraphicsPath::iid == iid)
	{
		addRef ();
		*obj = static_cast<IGraphicsPath*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusGraphicsPath::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusGraphicsPath::release ()
{
	return FObject::release ();
}

IPathAccessor* GdiPlusGraphicsPath::openAccessor ()
{
	return new (std::nothrow) GdiPlusPathAccessor (path);
}

tresult GdiPlusGraphicsPath::getBounds (double rect[4])
{
	Gdiplus::RectF bounds {0, 0, 0, 0};
	// Without a matrix or a pen the bounds are those of the bare outline, with no line width
	// added. The result is position and size, not two corners.
	if (Gp::GdipGetPathWorldBounds (path, &bounds, nullptr, nullptr) != Gdiplus::Ok)
		return kResultFalse;
	rect[0] = bounds.X;
	rect[1] = bounds.Y;
	rect[2] = bounds.Width;
	rect[3] = bounds.Height;
	return kResultOk;
}

GdiPlusPathAccessor::GdiPlusPathAccessor (Gdiplus::GpPath* path) : path (path) {}

tresult GdiPlusPathAccessor::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPathAccessor::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPathAccessor*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusPathAccessor::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusPathAccessor::release ()
{
	return FObject::release ();
}

tresult GdiPlusPathAccessor::beginFigure (const double point[2], bool /*filled*/)
{
	// Starts a figure without adding a point: until the first segment the start lives only in
	// current, so a figure without segments leaves nothing in the path.
	Gp::GdipStartPathFigure (path);
	current[0] = point[0];
	current[1] = point[1];
	return kResultOk;
}

tresult GdiPlusPathAccessor::endFigure (bool close)
{
	// An open figure needs no call, as the next beginFigure separates it.
	if (close)
		Gp::GdipClosePathFigure (path);
	return kResultOk;
}

tresult GdiPlusPathAccessor::addLine (const double to[2])
{
	Gp::GdipAddPathLine (path, float (current[0]), float (current[1]), float (to[0]), float (to[1]));
	current[0] = to[0];
	current[1] = to[1];
	return kResultOk;
}

tresult GdiPlusPathAccessor::addBezier (const double control1[2], const double control2[2], const double end[2])
{
	Gp::GdipAddPathBezier (path, float (current[0]), float (current[1]), float (control1[0]), float (control1[1]),
	                       float (control2[0]), float (control2[1]), float (end[0]), float (end[1]));
	current[0] = end[0];
	current[1] = end[1];
	return kResultOk;
}
