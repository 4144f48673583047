// Paths of the Direct2D engine: writing figures through the sink, bounds, and
// a geometry that can be opened once only.

#include "gui/os/win/d2dpath.h"

#include "gui/os/win/d2dfactory.h"

#include <d2d1.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

namespace d2dpath_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#else
namespace wt = wintesting;
#endif

// Writes figures into path geometries through the sink that openAccessor returns and reads the
// bounds back. A path is first empty, then open while its sink is held, and complete once the sink
// is released; bounds exist only in that last state. The fixture owns one factory per test, and a
// test that releases it early must set the pointer to null so that TearDown does not release it
// twice.
class D2DPath: public ::testing::Test
{
protected:
	void SetUp () override { ASSERT_TRUE (Graphics::isD2DAvailable ()); }
	void TearDown () override
	{
		// Releasing the factory unloads the engine too. Without a factory, shutdownD2D makes sure
		// that nothing stays loaded for the next test.
		if (factory)
			factory->release ();
		else
			Graphics::shutdownD2D ();
	}

	// The caller owns the path. The cast relies on this factory making D2DPathGeometry objects,
	// and a null path stays null, so callers can test the result.
	D2DPathGeometry* newPath ()
	{
		IGraphicsPath* path = factory->createPath ();
		return static_cast<D2DPathGeometry*> (path);
	}

	// Made by the member initialiser, so it exists before SetUp runs the availability check.
	Graphics::D2DFactory* factory = new Graphics::D2DFactory;
};

TEST_F (D2DPath, ClosedTriangleBoundsAfterTheSinkIsReleased)
{
	D2DPathGeometry* path = newPath ();
	ASSERT_NE (path, nullptr);
	IPathAccessor* sink = path->openAccessor ();
	ASSERT_NE (sink, nullptr);
	const double a[2] = {30, 12}, b[2] = {-4, 40}, c[2] = {18, 3.5};
	EXPECT_EQ (sink->beginFigure (a, true), kResultOk);
	EXPECT_EQ (sink->addLine (b), kResultOk);
	EXPECT_EQ (sink->addLine (c), kResultOk);
	EXPECT_EQ (sink->endFigure (true), kResultOk);

	double bounds[4] = {-1, -1, -1, -1};
	// Not complete while the sink is open: the rectangle stays untouched.
	EXPECT_EQ (path->getBounds (bounds), kResultFalse);
	EXPECT_EQ (bounds[0], -1);
	sink->release ();

	ASSERT_EQ (path->getBounds (bounds), kResultOk);
	// The result is left, top, width and height: x runs from -4 to 30, giving 34, and y from 3.5
	// to 40, giving 36.5.
	EXPECT_DOUBLE_EQ (bounds[0], -4);
	EXPECT_DOUBLE_EQ (bounds[1], 3.5);
	EXPECT_DOUBLE_EQ (bounds[2], 34);
	EXPECT_DOUBLE_EQ (bounds[3], 36.5);
	path->release ();
}

// The height of this curve is 120 t (1 - t), which peaks at 30 for t = 0.5. Bounds taken from the
// control points would give 40.
TEST_F (D2DPath, BezierBoundsFollowTheCurveNotItsControlPoints)
{
	D2DPathGeometry* path = newPath ();
	ASSERT_NE (path, nullptr);
	IPathAccessor* sink = path->openAccessor ();
	const double start[2] = {0, 0}, c1[2] = {0, 40}, c2[2] = {40, 40}, end[2] = {40, 0};
	sink->beginFigure (start, true);
	sink->addBezier (c1, c2, end);
	sink->endFigure (false);
	sink->release ();
	double bounds[4] = {};
	ASSERT_EQ (path->getBounds (bounds), kResultOk);
	EXPECT_DOUBLE_EQ (bounds[2], 40);
	EXPECT_NEAR (bounds[3], 30, 1e-4);
	path->release ();
}

#ifndef _WIN32
// Stand-in only: pathFigureCount, pathFigureFilled.
TEST_F (D2DPath, FiguresKeepTheirFilledFlag)
{
	D2DPathGeometry* path = newPath ();
	ASSERT_NE (path, nullptr);
	IPathAccessor* sink = path->openAccessor ();
	const double p[2] = {1, 1}, q[2] = {5, 1}, r[2] = {5, 5};
	// Both figures use the same points, so only the filled flag tells them apart.
	for (bool filled : {false, true})
	{
		sink->beginFigure (p, filled);
		sink->addLine (q);
		sink->addLine (r);
		sink->endFigure (true);
	}
	sink->release ();
	ASSERT_EQ (wt::pathFigureCount (path->getGeometry ()), 2);
	EXPECT_FALSE (wt::pathFigureFilled (path->getGeometry (), 0));
	EXPECT_TRUE (wt::pathFigureFilled (path->getGeometry (), 1));
	path->release ();
}
#endif

// Direct2D lets a path geometry be opened once, so the second attempt fails both while the sink is
// held and after its release. New figures need a new path.
TEST_F (D2DPath, GeometryOpensOnceOnly)
{
	D2DPathGeometry* path = newPath ();
	ASSERT_NE (path, nullptr);
	IPathAccessor* sink = path->openAccessor ();
	ASSERT_NE (sink, nullptr);
	EXPECT_EQ (path->openAccessor (), nullptr);
	sink->release ();
	EXPECT_EQ (path->openAccessor (), nullptr);
	path->release ();
}

#ifndef _WIN32
// Stand-in only: refusedObjectCalls.
TEST_F (D2DPath, PathOutlivingTheEngineDropsItsGeometryWithoutACall)
{
	D2DPathGeometry* path = newPath ();
	ASSERT_NE (path, nullptr);
	IPathAccessor* sink = path->openAccessor ();
	ASSERT_NE (sink, nullptr);
	int refused = wt::refusedObjectCalls ("d2d1");
	// The engine goes away while the sink is still open, the hardest moment for both objects.
	factory->release ();
	factory = nullptr;
	const double p[2] = {1, 2};
	// Without an engine the sink accepts figures and drops them, still answering kResultOk; only
	// getBounds reports that there is nothing.
	EXPECT_EQ (sink->beginFigure (p, true), kResultOk);
	EXPECT_EQ (sink->addLine (p), kResultOk);
	EXPECT_EQ (sink->addBezier (p, p, p), kResultOk);
	EXPECT_EQ (sink->endFigure (true), kResultOk);
	sink->release ();
	EXPECT_EQ (path->openAccessor (), nullptr);
	double bounds[4] = {};
	EXPECT_EQ (path->getBounds (bounds), kResultFalse);
	path->release ();
	EXPECT_EQ (wt::refusedObjectCalls ("d2d1"), refused);
}
#endif

} // namespace d2dpath_test
