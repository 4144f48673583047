/*
 * Puts a Direct2D path geometry and its sink behind the engine's path interfaces. openAccessor
 * opens the geometry and gives the sink to an accessor, the caller writes figures through it, and
 * releasing the accessor closes the sink. Only then can getBounds or drawing use the path. Calls
 * made after the libraries are unloaded skip Direct2D, so the objects may outlive it.
 */
#include "gui/os/win/d2dpath.h"

#include "gui/os/win/d2dfactory.h"

#include <d2d1.h>

#include <new>

namespace {

// Direct2D works in single precision, so whole numbers stay exact only up to 16777216; 16777217
// would become 16777216.
D2D1_POINT_2F d2dPoint (const double p[2])
{
	return {static_cast<FLOAT> (p[0]), static_cast<FLOAT> (p[1])};
}

} // namespace

D2DPathGeometry::D2DPathGeometry (ID2D1PathGeometry* geometry): geometry (geometry) {}

D2DPathGeometry::~D2DPathGeometry ()
{
	Graphics::releaseD2D (geometry);
}

tresult D2DPathGeometry::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IGraphicsPath::iid == iid)
	{
		addRef ();
		*obj = static_cast<IGraphicsPath*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 D2DPathGeometry::addRef ()
{
	return FObject::addRef ();
}

uint32 D2DPathGeometry::release ()
{
	return FObject::release ();
}

IPathAccessor* D2DPathGeometry::openAccessor ()
{
	// After the teardown the geometry's code is gone.
	if (!geometry || !Graphics::isD2DLoaded ())
		return nullptr;
	ID2D1GeometrySink* sink = nullptr;
	if (FAILED (geometry->Open (&sink)) || !sink)
		return nullptr;
	auto* accessor = new (std::nothrow) D2DGeometrySink (sink);
	if (!accessor)
		Graphics::releaseD2D (sink);
	return accessor;
}

tresult D2DPathGeometry::getBounds (double rect[4])
{
	if (!geometry || !rect || !Graphics::isD2DLoaded ())
		return kResultFalse;
	// The null matrix asks for the bounds in the path's own coordinates. They stay unavailable
	// until the accessor is released, because an open geometry has no bounds.
	D2D1_RECT_F bounds {};
	if (FAILED (geometry->GetBounds (nullptr, &bounds)))
		return kResultFalse;
	rect[0] = bounds.left;
	rect[1] = bounds.top;
	// Turns edges into a size: left 10 and right 35.5 give a width of 25.5.
	rect[2] = static_cast<double> (bounds.right) - bounds.left;
	rect[3] = static_cast<double> (bounds.bottom) - bounds.top;
	return kResultOk;
}

D2DGeometrySink::D2DGeometrySink (ID2D1GeometrySink* sink): sink (sink) {}

D2DGeometrySink::~D2DGeometrySink ()
{
	// Close has to come before the reference is dropped, since releasing a sink does not by itself
	// complete the geometry.
	if (sink && Graphics::isD2DLoaded ())
		sink->Close ();
	Graphics::releaseD2D (sink);
}

tresult D2DGeometrySink::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPathAccessor::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPathAccessor*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 D2DGeometrySink::addRef ()
{
	return FObject::addRef ();
}

uint32 D2DGeometrySink::release ()
{
	return FObject::release ();
}

// Starts a figure, which endFigure must end before the next one begins; lines and curves belong
// between the two. The answer is kResultOk even when nothing was passed on.
tresult D2DGeometrySink::beginFigure (const double point[2], bool filled)
{
	if (Graphics::isD2DLoaded ())
		sink->BeginFigure (d2dPoint (point), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
	return kResultOk;
}

tresult D2DGeometrySink::endFigure (bool close)
{
	if (Graphics::isD2DLoaded ())
		sink->EndFigure (close ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
	return kResultOk;
}

tresult D2DGeometrySink::addLine (const double to[2])
{
	if (Graphics::isD2DLoaded ())
		sink->AddLine (d2dPoint (to));
	return kResultOk;
}

// The curve starts at the current point, which is the end of the previous segment or the point
// given to beginFigure.
tresult D2DGeometrySink::addBezier (const double control1[2], const double control2[2], const double end[2])
{
	D2D1_BEZIER_SEGMENT segment {d2dPoint (control1), d2dPoint (control2), d2dPoint (end)};
	if (Graphics::isD2DLoaded ())
		sink->AddBezier (&segment);
	return kResultOk;
}
