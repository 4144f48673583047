/*
 * Checks integer points and rectangles, mostly through tables whose rows give the input, the
 * returned flag and the resulting coordinates. Operations that change a rectangle or point run on
 * a fresh copy, so the rows do not affect each other. Two edge rules meet here: a point on the
 * right or bottom edge is outside, while rectangles that merely touch there still intersect, and
 * clamping and clipping may end on those edges. Where a result is not whole, it is cut toward
 * zero, which matters for negative values.
 */
#include "base/fgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

// Readable failures.
void PrintTo (const Rect& r, std::ostream* os)
{
	*os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// gtest finds this by argument-dependent lookup, so it has to stand in the namespace of Point and
// not inside fgeometry_test.
void PrintTo (const Point& p, std::ostream* os)
{
	*os << "(" << p.x << ", " << p.y << ")";
}

namespace fgeometry_test {

namespace {

// Shared by the tests and const; a test that needs to change it makes a copy first.
const Rect square (0, 0, 10, 10);

} // namespace

// ---- Tests of points and rectangles --------------------------------------------------

TEST (Rect, RightAndBottomEdgesLieOutside)
{
	struct Case
	{
		Point p;
		bool inside;
	};
	const Case cases[] = {
		{{0, 0}, true},   {{9, 9}, true},    {{5, 5}, true},   {{10, 5}, false},
		{{5, 10}, false}, {{10, 10}, false}, {{-1, 5}, false}, {{5, -1}, false},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (square.pointInside (c.p), c.inside) << testing::PrintToString (c.p);
		EXPECT_EQ (c.p.isInside (square), c.inside) << testing::PrintToString (c.p);
		// The point (1, 1) is inside, so the answer depends on the other point alone. It is tried
		// in both positions, since both points must be inside.
		EXPECT_EQ (square.pointsInside (c.p, Point (1, 1)), c.inside);
		EXPECT_EQ (square.pointsInside (Point (1, 1), c.p), c.inside);
	}
}

TEST (Rect, EmptyWhenRightOrBottomDoesNotPassLeftOrTop)
{
	struct Case
	{
		Rect r;
		bool empty;
	};
	// Only the differences count, not the signs: (-5, -5, -4, -4) is one unit wide and high and so
	// not empty, while left 5 with right 4 is empty.
	const Case cases[] = {
		{{0, 0, 0, 0}, true},  {{0, 0, 0, 10}, true}, {{0, 0, 10, 0}, true},
		{{5, 0, 4, 10}, true}, {{0, 5, 10, 4}, true}, {{0, 0, 1, 1}, false},
		{{-5, -5, -4, -4}, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (c.r.isEmpty (), c.empty) << testing::PrintToString (c.r);
	EXPECT_EQ (Rect (1, 2, 4, 8).getWidth (), 3);
	EXPECT_EQ (Rect (1, 2, 4, 8).getHeight (), 6);
}

TEST (Rect, RectInsideIncludesSharedEdges)
{
	EXPECT_TRUE (square.rectInside (square));
	EXPECT_TRUE (square.rectInside (Rect (0, 5, 10, 10)));
	// A rectangle without area still counts as inside when its position is within the edges.
	EXPECT_TRUE (square.rectInside (Rect (3, 3, 3, 3)));
	// This and the next three each pass one edge by a single unit, so a missing comparison would
	// show.
	EXPECT_FALSE (square.rectInside (Rect (0, 0, 11, 10)));
	EXPECT_FALSE (square.rectInside (Rect (-1, 0, 10, 10)));
	EXPECT_FALSE (square.rectInside (Rect (0, 0, 10, 11)));
	EXPECT_FALSE (square.rectInside (Rect (0, -1, 10, 10)));
}

TEST (Rect, EqualityComparesAllFourFields)
{
	EXPECT_TRUE (square == Rect (0, 0, 10, 10));
	EXPECT_FALSE (square != Rect (0, 0, 10, 10));
	// Each of these differs from the square in exactly one field.
	for (const Rect& other : {Rect (1, 0, 10, 10), Rect (0, 1, 10, 10), Rect (0, 0, 11, 10), Rect (0, 0, 10, 11)})
	{
		EXPECT_TRUE (square != other) << testing::PrintToString (other);
		EXPECT_FALSE (square == other);
	}
}

TEST (Rect, TouchingRectanglesIntersectWithoutOverlap)
{
	struct Case
	{
		Rect other;
		// The flags tell touching from apart, which the sizes cannot: both give 0. For (11, 0, 20,
		// 10) the smaller right edge 10 minus the larger left edge 11 is -1, reported as width 0.
		bool intersects, horizontally, vertically;
		int32 width, height;
	};
	const Case cases[] = {
		{{5, 5, 15, 15}, true, true, true, 5, 5},      // overlapping corner
		{{2, 3, 4, 8}, true, true, true, 2, 5},        // contained
		{{10, 0, 20, 10}, true, true, true, 0, 10},    // touching on the right
		{{10, 10, 20, 20}, true, true, true, 0, 0},    // touching at a corner
		{{11, 0, 20, 10}, false, false, true, 0, 10},  // apart horizontally
		{{0, 12, 10, 20}, false, true, false, 10, 0},  // apart vertically
		{{-9, 20, -1, 30}, false, false, false, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.other));
		EXPECT_EQ (square.intersects (c.other), c.intersects);
		// Asked the other way round as well, since the answer must not depend on which rectangle
		// is the receiver.
		EXPECT_EQ (c.other.intersects (square), c.intersects);
		EXPECT_EQ (square.overlapsHorizontally (c.other), c.horizontally);
		EXPECT_EQ (square.overlapsVertically (c.other), c.vertically);
		EXPECT_EQ (square.overlapWidth (c.other), c.width);
		EXPECT_EQ (square.overlapHeight (c.other), c.height);
	}
}

// ---- Combining rectangles ------------------------------------------------------------

TEST (Rect, IntersectGivesTheCommonPartOrAllZeros)
{
	struct Case
	{
		Rect other;
		bool ok;
		Rect result;
	};
	// The result takes the larger left and top and the smaller right and bottom. For (10, 0, 20,
	// 10) that is left 10 and right 10: no width, yet still true. Only a real gap gives false and
	// zeros.
	const Case cases[] = {
		{{5, 5, 15, 15}, true, {5, 5, 10, 10}},
		{{2, 3, 4, 8}, true, {2, 3, 4, 8}},
		{{-5, -5, 20, 20}, true, {0, 0, 10, 10}},
		{{10, 0, 20, 10}, true, {10, 0, 10, 10}},    // touching: true, but empty
		{{10, 10, 20, 20}, true, {10, 10, 10, 10}},
		{{11, 0, 20, 10}, false, {0, 0, 0, 0}},
		{{0, -20, 10, -1}, false, {0, 0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.other));
		// Filled with 7s, so the zeros expected on a refusal must really have been written.
		Rect result (7, 7, 7, 7);
		EXPECT_EQ (square.intersect (c.other, result), c.ok);
		EXPECT_EQ (result, c.result);

		// The result may be one of the operands.
		Rect self (square);
		// Receiver and result are the same object here, so intersect must not read a field it has
		// already overwritten.
		EXPECT_EQ (self.intersect (c.other, self), c.ok);
		EXPECT_EQ (self, c.result);
	}
}

TEST (Rect, BoundClipsInPlaceAndCollapsesWhatIsLeft)
{
	struct Case
	{
		Rect other;
		bool ok;
		Rect result;
	};
	// Unlike intersect, bound returns false when the remainder has no area, and it leaves a
	// collapsed position instead of zeros. For (-30, -30, -20, -20) left stays 0, right becomes
	// -20 and is then raised to 0.
	const Case cases[] = {
		{{-10, -10, 5, 20}, true, {0, 0, 5, 10}},
		{{2, 3, 4, 8}, true, {2, 3, 4, 8}},
		{{-5, -5, 20, 20}, true, {0, 0, 10, 10}},
		{{20, 20, 30, 30}, false, {20, 20, 20, 20}},  // right and bottom raised to left and top
		{{-30, -30, -20, -20}, false, {0, 0, 0, 0}},
		{{10, 0, 20, 10}, false, {10, 0, 10, 10}},
		{{3, -5, 6, 0}, false, {3, 0, 6, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.other));
		Rect r (square);
		EXPECT_EQ (r.bound (c.other), c.ok);
		EXPECT_EQ (r, c.result);
	}
}

TEST (Rect, JoinIgnoresAnEmptyRectangleOnEitherSide)
{
	struct Case
	{
		Rect self, other;
		bool ok;
		Rect result;
	};
	// False means that the other rectangle was empty and nothing was done. A contained rectangle
	// returns true although the result does not grow. An empty receiver takes over the other
	// rectangle whole, so its own position has no influence.
	const Case cases[] = {
		{{0, 0, 10, 10}, {5, 5, 15, 20}, true, {0, 0, 15, 20}},
		{{0, 0, 10, 10}, {-3, 2, 4, 5}, true, {-3, 0, 10, 10}},
		{{0, 0, 10, 10}, {2, 3, 4, 8}, true, {0, 0, 10, 10}},
		{{0, 0, 0, 0}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},        // not stretched to the origin
		{{-50, -50, -50, 0}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
		{{1, 2, 3, 4}, {0, 0, 0, 0}, false, {1, 2, 3, 4}},
		{{1, 2, 3, 4}, {100, 100, 100, 200}, false, {1, 2, 3, 4}},
		{{0, 0, 0, 0}, {5, 5, 5, 5}, false, {0, 0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.self) + " join " + testing::PrintToString (c.other));
		Rect r (c.self);
		EXPECT_EQ (r.join (c.other), c.ok);
		EXPECT_EQ (r, c.result);
	}
}

TEST (Rect, SubtractRemovesOnlyBandsAcrossTheWholeSide)
{
	struct Case
	{
		Rect other;
		bool ok;
		Rect result;
	};
	// What remains must be one rectangle, so something is cut only when the other spans the full
	// width or height. The band from 3 to 6 leaves 0 to 3 and 6 to 10; the upper part is kept
	// although it is the smaller one. True means that something remains, not that something was
	// removed.
	const Case cases[] = {
		{{0, 5, 10, 20}, true, {0, 0, 10, 5}},         // lower half
		{{-1, -1, 11, 3}, true, {0, 3, 10, 10}},       // top band
		{{-1, 3, 11, 6}, true, {0, 0, 10, 3}},         // middle band: the part above stays
		{{5, -1, 20, 11}, true, {0, 0, 5, 10}},        // right band
		{{-1, -1, 4, 11}, true, {4, 0, 10, 10}},       // left band
		{{3, -1, 6, 11}, true, {0, 0, 3, 10}},         // middle column: the part left of it stays
		{{3, 3, 6, 6}, true, {0, 0, 10, 10}},          // a hole is not a rectangle
		{{5, 5, 20, 20}, true, {0, 0, 10, 10}},        // a corner neither
		{{20, 20, 30, 30}, true, {0, 0, 10, 10}},      // apart
		{{10, 0, 20, 10}, true, {0, 0, 10, 10}},       // touching
		{{-5, -5, 20, 20}, false, {0, 0, 0, 0}},       // covered
		{{0, 0, 10, 10}, false, {0, 0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.other));
		Rect r (square);
		EXPECT_EQ (r.subtract (c.other), c.ok);
		EXPECT_EQ (r, c.result);
	}
}

// ---- Moving rectangles ---------------------------------------------------------------

TEST (Rect, MoveToAndInsetKeepOrChangeTheSize)
{
	Rect r (1, 2, 4, 6);
	// The size of 3 by 4 is kept: right becomes 5 + 3 = 8 and bottom -7 + 4 = -3.
	r.moveTo (Point (5, -7));
	EXPECT_EQ (r, Rect (5, -7, 8, -3));

	struct Case
	{
		// Lambdas without captures convert to a plain function pointer, which lets one table cover
		// the overloads of inset.
		void (*apply) (Rect&);
		Rect result;
	};
	// Positive values shrink and negative ones grow. Two values are horizontal and vertical; four
	// are left, top, right and bottom, so 3 and 4 give right 10 - 3 = 7 and bottom 10 - 4 = 6.
	const Case cases[] = {
		{[] (Rect& r) { r.inset (2); }, {2, 2, 8, 8}},
		{[] (Rect& r) { r.inset (-1); }, {-1, -1, 11, 11}},
		{[] (Rect& r) { r.inset (1, 2); }, {1, 2, 9, 8}},
		{[] (Rect& r) { r.inset (-1, 2); }, {-1, 2, 11, 8}},
		{[] (Rect& r) { r.inset (1, 2, 3, 4); }, {1, 2, 7, 6}},
	};
	for (const Case& c : cases)
	{
		Rect s (square);
		c.apply (s);
		EXPECT_EQ (s, c.result);
	}
}

TEST (Rect, CenterTruncatesTheHalvesTowardZero)
{
	struct Case
	{
		Rect self, bounds;
		Rect horizontally, vertically, both;
	};
	// The new left is the left of bounds plus half the difference in width. In the second row that
	// is -10 + (10 - 5) / 2 = -8, and vertically -20 + (20 - 5) / 2 = -13.
	const Case cases[] = {
		{{0, 0, 5, 5}, {0, 0, 10, 10}, {2, 0, 7, 5}, {0, 2, 5, 7}, {2, 2, 7, 7}},
		{{7, 7, 12, 12}, {-10, -20, 0, 0}, {-8, 7, -3, 12}, {7, -13, 12, -8}, {-8, -13, -3, -8}},
		// Larger than bounds: (10 - 15) / 2 is -2, not -3.
		{{0, 0, 15, 15}, {0, 0, 10, 10}, {-2, 0, 13, 15}, {0, -2, 15, 13}, {-2, -2, 13, 13}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.self) + " in " + testing::PrintToString (c.bounds));
		Rect r (c.self);
		r.centerHorizontally (c.bounds);
		EXPECT_EQ (r, c.horizontally);
		// Put back first, because the call before has moved r.
		r = c.self;
		r.centerVertically (c.bounds);
		EXPECT_EQ (r, c.vertically);
		r = c.self;
		r.center (c.bounds);
		EXPECT_EQ (r, c.both);
	}
}

TEST (Rect, MoveInsideShiftsTheLeastOrRefusesWhatDoesNotFit)
{
	const Rect bounds (0, 0, 100, 100);
	struct Case
	{
		Rect self;
		bool ok;
		Rect result;
	};
	// Each axis is shifted on its own and only as far as needed: (-20, 150, -10, 160) goes right
	// to 0 and up until its bottom is 100. A width of 101 does not fit, and the refusal leaves
	// both axes untouched.
	const Case cases[] = {
		{{-5, 0, 5, 10}, true, {0, 0, 10, 10}},
		{{95, 0, 105, 10}, true, {90, 0, 100, 10}},
		{{0, -5, 10, 5}, true, {0, 0, 10, 10}},
		{{0, 95, 10, 105}, true, {0, 90, 10, 100}},
		{{-20, 150, -10, 160}, true, {0, 90, 10, 100}},
		{{40, 40, 50, 50}, true, {40, 40, 50, 50}},
		{{-3, -3, 97, 97}, true, {0, 0, 100, 100}},  // exactly the size of bounds
		{{-5, 0, 96, 10}, false, {-5, 0, 96, 10}},   // wider
		{{0, 0, 10, 101}, false, {0, 0, 10, 101}},   // higher
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.self));
		Rect r (c.self);
		EXPECT_EQ (r.moveInside (bounds), c.ok);
		EXPECT_EQ (r, c.result);
	}
}

// ---- Points and lines ----------------------------------------------------------------

TEST (Rect, ClampPointReachesTheRightAndBottomEdges)
{
	struct Case
	{
		Point p, clamped;
	};
	const Case cases[] = {
		{{15, 5}, {10, 5}},  {{5, 15}, {5, 10}},   {{-3, -4}, {0, 0}},
		{{20, 20}, {10, 10}}, {{10, 10}, {10, 10}}, {{3, 4}, {3, 4}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.p));
		Point p (c.p);
		// clampPoint changes its argument and returns a reference to that same point, hence the
		// comparison of addresses.
		EXPECT_EQ (&square.clampPoint (p), &p);
		EXPECT_EQ (p, c.clamped);

		Point q (c.p);
		// True even for points that were already inside and did not move.
		EXPECT_TRUE (q.clampTo (square));
		EXPECT_EQ (q, c.clamped);
	}
	// Clamped onto the right edge, the point is still not inside.
	EXPECT_FALSE (square.pointInside (Point (10, 5)));
}

TEST (Rect, ClipLineCutsTheSegmentToTheEdges)
{
	struct Case
	{
		Point p1, p2;
		bool ok;
		Point q1, q2;  // the clipped points; the originals when refused
	};
	// In the row from (-5, 0) to (5, 3), x reaches 0 halfway, where y is 1.5 and becomes 1. From
	// (15, 5) to (5, 2) the change at x = 10 is -1.5, cut to -1, so y is 4. The line from (-6, 5)
	// to (4, -5) has y = -1 at x = 0 and misses the square.
	const Case cases[] = {
		{{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
		{{5, -10}, {5, 20}, true, {5, 0}, {5, 10}},
		{{-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
		{{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},      // only the end moves
		{{-10, 5}, {5, 5}, true, {0, 5}, {5, 5}},      // only the start moves
		{{1, 1}, {5, 5}, true, {1, 1}, {5, 5}},        // wholly inside
		{{5, 5}, {10, 5}, true, {5, 5}, {10, 5}},      // an end on the right edge stays
		{{10, -5}, {10, 15}, true, {10, 0}, {10, 10}}, // along the right edge
		{{-5, 5}, {5, -5}, true, {0, 0}, {0, 0}},      // through the corner only
		{{-5, 0}, {5, 3}, true, {0, 1}, {5, 3}},       // 1.5 truncated to 1
		{{15, 5}, {5, 2}, true, {10, 4}, {5, 2}},      // -1.5 truncated toward zero
		{{-5, -5}, {15, -5}, false, {-5, -5}, {15, -5}},  // wholly above
		{{11, -5}, {11, 15}, false, {11, -5}, {11, 15}},  // beside, parallel
		{{-6, 5}, {4, -5}, false, {-6, 5}, {4, -5}},      // passes the corner
		{{20, 20}, {20, 20}, false, {20, 20}, {20, 20}},  // a single point outside
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.p1) + " to " + testing::PrintToString (c.p2));
		Point p1 (c.p1), p2 (c.p2);
		EXPECT_EQ (square.clipLine (p1, p2), c.ok);
		EXPECT_EQ (p1, c.q1);
		EXPECT_EQ (p2, c.q2);

		// Gives the same answer as clipLine but works on the const originals, so it cannot move
		// them.
		EXPECT_EQ (square.lineIntersects (c.p1, c.p2), c.ok);
	}
}

TEST (Point, DistanceLengthAndDot)
{
	EXPECT_DOUBLE_EQ (Point (1, 2).distance (Point (4, 6)), 5.0);
	EXPECT_DOUBLE_EQ (Point (4, 6).distance (Point (1, 2)), 5.0);
	EXPECT_DOUBLE_EQ (Point (-3, 4).length (), 5.0);
	EXPECT_DOUBLE_EQ (Point (0, 0).length (), 0.0);
	// 2 * 4 + 3 * -5 = -7.
	EXPECT_EQ (Point (2, 3).dot (Point (4, -5)), -7);
	// Far-out coordinates need more than 32 bits on the way.
	EXPECT_DOUBLE_EQ (Point (-2000000000, 0).distance (Point (2000000000, 0)), 4e9);
}

TEST (Point, AngleIsTheArctangentOfTheSlope)
{
	const double pi = std::numbers::pi;
	EXPECT_DOUBLE_EQ (Point (0, 0).angle (Point (1, 1)), pi / 4);
	EXPECT_DOUBLE_EQ (Point (1, 1).angle (Point (3, 1)), 0.0);
	// The slope alone: pointing back left gives the same angle as pointing right.
	EXPECT_DOUBLE_EQ (Point (0, 0).angle (Point (-1, -1)), pi / 4);
	// The slope is 1 / -1 = -1, so the angle is negative although the target lies at a positive y.
	EXPECT_DOUBLE_EQ (Point (0, 0).angle (Point (-1, 1)), -pi / 4);
	// No horizontal distance means no slope to divide; the sign of the vertical distance picks
	// plus or minus a quarter turn.
	EXPECT_DOUBLE_EQ (Point (2, 0).angle (Point (2, 5)), pi / 2);
	EXPECT_DOUBLE_EQ (Point (2, 0).angle (Point (2, -5)), -pi / 2);
}

TEST (Point, ProjectTruncatesTowardZero)
{
	struct Case
	{
		Point self, direction, result;
	};
	// The factor t is self.dot (direction) divided by direction.dot (direction). For (2, 7) on
	// (-1, 1) it is 5 / 2 = 2.5, and the point (-2.5, 2.5) is cut to (-2, 2).
	const Case cases[] = {
		{{3, 4}, {1, 0}, {3, 0}},
		{{5, 5}, {2, 0}, {5, 0}},
		{{1, 1}, {3, 1}, {1, 0}},     // t = 0.4: (1.2, 0.4)
		{{-1, -1}, {3, 1}, {-1, 0}},  // t = -0.4: (-1.2, -0.4)
		{{3, 4}, {0, 0}, {0, 0}},     // a zero direction divides by 1
		{{2, 7}, {-1, 1}, {-2, 2}},   // t = 2.5
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.self) + " onto " + testing::PrintToString (c.direction));
		// Neither coordinate is 99 in the expected results, so both must have been written.
		Point result (99, 99);
		EXPECT_EQ (&c.self.project (result, c.direction), &result);
		EXPECT_EQ (result, c.result);
	}
}

} // namespace fgeometry_test
