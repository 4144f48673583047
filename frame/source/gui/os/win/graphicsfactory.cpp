/*
 * Makes the factory of the engine asked for by name, and builds pie and rounded-rectangle paths
 * with whichever engine is current. Both path functions use a PathBuilder: open gets a path and
 * its accessor from the process-wide factory, begin, line and corner add points relative to the
 * top left of the rectangle, and finish closes the figure and hands the path to the caller. The
 * other builder calls need an open that returned true, since they use the accessor unchecked.
 */
#include "gui/os/win/graphicsfactory.h"

#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/gdifactory.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/os/win/igraphics.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The engine that "default" stands for.
const char8* defaultEngineName = "GDI";

constexpr double kOneDegree = 0.017453292519943295;

bool isName (const char8* name, const char8* engine)
{
	return std::strcmp (name, engine) == 0;
}

// Opens a path of the process-wide factory for building; false, nothing held,
// when the factory gives no path or no accessor.
struct PathBuilder
{
	IGraphicsPath* path = nullptr;
	IPathAccessor* accessor = nullptr;
	double dx = 0;
	double dy = 0;

	bool open (const URect& rect)
	{
		IGraphicsFactory* factory = getGraphicsFactory (true);
		if (!factory)
			return false;
		path = factory->createPath ();
		if (!path)
			return false;
		accessor = path->openAccessor ();
		if (!accessor)
		{
			// The path goes back here, as callers simply return null when open fails.
			path->release ();
			path = nullptr;
			return false;
		}
		dx = rect.rect.left;
		dy = rect.rect.top;
		return true;
	}

	void begin (double x, double y)
	{
		const double p[2] = {x + dx, y + dy};
		accessor->beginFigure (p, true);
	}
	void line (double x, double y)
	{
		const double p[2] = {x + dx, y + dy};
		accessor->addLine (p);
	}
	// Both control points at the corner (cx, cy).
	void corner (double cx, double cy, double x, double y)
	{
		const double c[2] = {cx + dx, cy + dy};
		const double p[2] = {x + dx, y + dy};
		accessor->addBezier (c, c, p);
	}
	// Releasing the accessor completes the path.
	IGraphicsPath* finish ()
	{
		accessor->endFigure (true);
		accessor->release ();
		accessor = nullptr;
		return path;
	}
};

} // namespace

IGraphicsFactory* createGraphicsFactory (const char8* name)
{
	if (!name)
		return nullptr;
	// Remembered because name is replaced: if the default name matched no engine, a default
	// request would still end at GDI, while an unknown name gives null.
	bool defaultRequest = false;
	if (isName (name, "default"))
	{
		name = defaultEngineName;
		defaultRequest = true;
	}
	// Without Direct2D and DirectWrite there is no engine for "D2D" at all.
	if (isName (name, "D2D"))
	{
		if (!Graphics::isD2DAvailable ())
			return nullptr;
		auto* factory = new (std::nothrow) Graphics::D2DFactory;
		return factory ? static_cast<IGraphicsFactory*> (factory) : nullptr;
	}
	if (isName (name, "GDI+"))
	{
		auto* factory = new (std::nothrow) Graphics::GdiPlusFactory;
		return factory ? static_cast<IGraphicsFactory*> (factory) : nullptr;
	}
	if (defaultRequest || isName (name, "GDI"))
	{
		auto* factory = new (std::nothrow) Graphics::GdiFactory;
		return factory ? static_cast<IGraphicsFactory*> (factory) : nullptr;
	}
	return nullptr;
}

IGraphicsPath* buildPiePath (const URect& rect, float startAngle, float sweep)
{
	if (sweep == 0)
		return nullptr;
	PathBuilder builder;
	if (!builder.open (rect))
		return nullptr;

	// Half the size serves both as the radii and as the centre, since the builder adds the origin
	// of the rectangle.
	double rx = rect.rect.getWidth () / 2.0;
	double ry = rect.rect.getHeight () / 2.0;
	auto arcPoint = [&] (float angle) {
		builder.line (rx + rx * static_cast<float> (std::cos (angle)), ry + ry * static_cast<float> (std::sin (angle)));
	};

	builder.begin (rx, ry);
	float angle = startAngle;
	arcPoint (angle);
	// The remainder stays in single precision, so a full turn of 2 pi ends
	// with a 361st point.
	float remaining = sweep;
	// The arc advances in whole steps of one degree, so the last may pass the end: a sweep of 0.02
	// takes two steps and ends about 0.0349 past startAngle.
	while (remaining > 0)
	{
		angle = static_cast<float> (angle + kOneDegree);
		arcPoint (angle);
		remaining = static_cast<float> (remaining - kOneDegree);
	}
	builder.line (rx, ry);
	return builder.finish ();
}

IGraphicsPath* buildRoundRectPath (const URect& rect, double radius)
{
	if (radius == -1.0)
		radius = rect.rect.getWidth () / 10.0;
	PathBuilder builder;
	if (!builder.open (rect))
		return nullptr;

	double w = rect.rect.getWidth ();
	double h = rect.rect.getHeight ();
	double r = radius;
	builder.begin (r, 0);
	builder.line (w - r, 0);
	// With both control points in the corner the curve runs closer to it than a quarter circle:
	// for r = 8 its middle lies 1 in from each side, where a circle's would lie about 2.34 in.
	builder.corner (w, 0, w, r);
	builder.line (w, h - r);
	builder.corner (w, h, w - r, h);
	builder.line (r, h);
	builder.corner (0, h, 0, h - r);
	builder.line (0, r);
	builder.corner (0, 0, r, 0);
	return builder.finish ();
}
