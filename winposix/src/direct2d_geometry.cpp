// Direct2D path geometries and their sinks: the figures are kept as written so
// that render targets can draw them.

#include "direct2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace winposix {

// Records the figures a program writes into a path geometry, and works out the geometry's bounds
// from them. Open gives out the geometry's single sink, which appends straight to the geometry's
// own figure list and keeps the geometry alive meanwhile. The calls must come as BeginFigure,
// segments, EndFigure, and at last Close; void calls out of that order are dropped silently, while
// Close reports a wrong state. Only after Close does GetBounds answer.
class StandInGeometrySink: public ModuleObject<ID2D1GeometrySink, IID_ID2D1GeometrySink>
{
public:
	explicit StandInGeometrySink (StandInPathGeometry* geometry): ModuleObject (kD2DModule), geometry (geometry)
	{
		geometry->AddRef ();
	}
	~StandInGeometrySink () override { geometry->Release (); }

	void BeginFigure (D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) override
	{
		if (!enter () || closed || inFigure)
			return;
		D2DFigure figure;
		figure.start = startPoint;
		figure.filled = figureBegin == D2D1_FIGURE_BEGIN_FILLED;
		geometry->figures.push_back (figure);
		inFigure = true;
	}
	void AddLine (D2D1_POINT_2F point) override
	{
		if (!enter () || closed || !inFigure)
			return;
		// A line uses points[0] only; the other two are filled with the same point so that no part
		// of the segment is left undefined.
		geometry->figures.back ().segments.push_back ({false, {point, point, point}});
	}
	void AddBezier (const D2D1_BEZIER_SEGMENT* bezier) override
	{
		if (!enter () || closed || !inFigure || !bezier)
			return;
		geometry->figures.back ().segments.push_back ({true, {bezier->point1, bezier->point2, bezier->point3}});
	}
	void EndFigure (D2D1_FIGURE_END figureEnd) override
	{
		if (!enter () || closed || !inFigure)
			return;
		geometry->figures.back ().closed = figureEnd == D2D1_FIGURE_END_CLOSED;
		inFigure = false;
	}
	HRESULT Close () override
	{
		if (!enter ())
			return E_FAIL;
		// Closing with a figure still open changes nothing, so the program can call EndFigure and
		// then Close again.
		if (closed || inFigure)
			return D2DERR_WRONG_STATE;
		closed = true;
		geometry->complete = true;
		return S_OK;
	}

private:
	StandInPathGeometry* geometry;
	bool inFigure = false;
	bool closed = false;
};

namespace {

void include (D2D1_RECT_F& r, D2D1_POINT_2F p)
{
	r.left = std::min (r.left, p.x);
	r.top = std::min (r.top, p.y);
	r.right = std::max (r.right, p.x);
	r.bottom = std::max (r.bottom, p.y);
}

D2D1_POINT_2F transformed (const D2D1_MATRIX_3X2_F* m, D2D1_POINT_2F p)
{
	if (!m)
		return p;
	// Points are row vectors: with {2, 0, 0, 2, 10, 5} the point (3, 4) becomes (3·2 + 10, 4·2 +
	// 5) = (16, 13).
	return {p.x * m->_11 + p.y * m->_21 + m->_31, p.x * m->_12 + p.y * m->_22 + m->_32};
}

// One coordinate of a cubic Bézier at t.
double bezierAt (double p0, double p1, double p2, double p3, double t)
{
	double u = 1 - t;
	return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Where one coordinate of the curve turns: the roots of its derivative in (0, 1).
int turningPoints (double p0, double p1, double p2, double p3, double t[2])
{
	// Coefficients of a·t² + b·t + c, the derivative divided by 3. For 0, 10, 10, 0 they are 0,
	// -20 and 10, which gives t = 0.5, where the curve reaches 7.5.
	double a = -p0 + 3 * p1 - 3 * p2 + p3;
	double b = 2 * (p0 - 2 * p1 + p2);
	double c = p1 - p0;
	int count = 0;
	auto add = [&] (double v) {
		// The ends 0 and 1 are left out because GetBounds includes the end points itself.
		if (v > 0 && v < 1)
			t[count++] = v;
	};
	// Without the square term the quadratic formula would divide by zero, so the linear equation
	// is solved instead.
	if (std::fabs (a) < 1e-12)
	{
		if (std::fabs (b) > 1e-12)
			add (-c / b);
		return count;
	}
	double d = b * b - 4 * a * c;
	if (d < 0)
		return 0;
	double s = std::sqrt (d);
	add ((-b + s) / (2 * a));
	add ((-b - s) / (2 * a));
	return count;
}

} // namespace

HRESULT StandInPathGeometry::QueryInterface (REFIID iid, void** object)
{
	if (object && IsEqualIID (iid, IID_ID2D1Geometry))
	{
		if (!enter ())
			return E_FAIL;
		AddRef ();
		*object = static_cast<ID2D1Geometry*> (this);
		return S_OK;
	}
	return ModuleObject::QueryInterface (iid, object);
}

HRESULT StandInPathGeometry::GetBounds (const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds)
{
	if (!enter ())
		return E_FAIL;
	if (!bounds)
		return E_INVALIDARG;
	if (!complete)
		return D2DERR_WRONG_STATE;
	const float inf = std::numeric_limits<float>::infinity ();
	// Starts inside out so that the first point sets all four sides. A geometry without figures
	// returns this inverted rectangle.
	D2D1_RECT_F r {inf, inf, -inf, -inf};
	for (const D2DFigure& figure : figures)
	{
		// Points are transformed before the turning points are sought, which keeps the bounds
		// tight under rotation as well.
		D2D1_POINT_2F from = transformed (worldTransform, figure.start);
		include (r, from);
		for (const D2DFigure::Segment& segment : figure.segments)
		{
			if (!segment.bezier)
			{
				from = transformed (worldTransform, segment.points[0]);
				include (r, from);
				continue;
			}
			D2D1_POINT_2F c1 = transformed (worldTransform, segment.points[0]);
			D2D1_POINT_2F c2 = transformed (worldTransform, segment.points[1]);
			D2D1_POINT_2F to = transformed (worldTransform, segment.points[2]);
			include (r, to);
			double t[4];
			int n = turningPoints (from.x, c1.x, c2.x, to.x, t);
			// At most two turning points per coordinate; those of y are stored after those of x,
			// hence room for four.
			n += turningPoints (from.y, c1.y, c2.y, to.y, t + n);
			for (int i = 0; i < n; i++)
				include (r, {static_cast<FLOAT> (bezierAt (from.x, c1.x, c2.x, to.x, t[i])),
				             static_cast<FLOAT> (bezierAt (from.y, c1.y, c2.y, to.y, t[i]))});
			from = to;
		}
	}
	*bounds = r;
	return S_OK;
}

HRESULT StandInPathGeometry::Open (ID2D1GeometrySink** sink)
{
	if (!enter ())
		return E_FAIL;
	if (!sink)
		return E_POINTER;
	*sink = nullptr;
	if (opened)
		return D2DERR_WRONG_STATE;
	auto* made = new (std::nothrow) StandInGeometrySink (this);
	if (!made)
		return E_OUTOFMEMORY;
	// Set only once the sink exists, so Open can be tried again after memory ran out.
	opened = true;
	*sink = made;
	return S_OK;
}

} // namespace winposix

namespace winposix::testing {

// The geometries of the stand-in are its own objects.
int pathFigureCount (ID2D1PathGeometry* geometry)
{
	return geometry ? static_cast<int> (static_cast<StandInPathGeometry*> (geometry)->getFigures ().size ()) : 0;
}

bool pathFigureFilled (ID2D1PathGeometry* geometry, int figure)
{
	// A null geometry counts zero figures, so this test rejects every index before the pointer is
	// used.
	if (figure < 0 || figure >= pathFigureCount (geometry))
		return false;
	return static_cast<StandInPathGeometry*> (geometry)->getFigures ()[figure].filled;
}

} // namespace winposix::testing
