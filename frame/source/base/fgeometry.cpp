// Integer rectangle and point geometry.

#include "base/fgeometry.h"

#include <algorithm>
#include <cmath>

// ---- Point ---------------------------------------------------------------------------

bool Point::isInside (const Rect& r) const
{
	return r.pointInside (*this);
}

bool Point::clampTo (const Rect& r)
{
	r.clampPoint (*this);
	return true;
}

double Point::distance (const Point& q) const
{
	// Widened before subtracting: 2000000000 minus -2000000000 does not fit in 32 bits.
	double dx = double (x) - q.x;
	double dy = double (y) - q.y;
	return std::sqrt (dx * dx + dy * dy);
}

double Point::length () const
{
	return std::sqrt (double (x) * x + double (y) * y);
}

int32 Point::dot (const Point& q) const
{
	// Summed in 64 bits: far-out coordinates wrap to 32 bits instead of overflowing.
	return int32 (int64 (x) * q.x + int64 (y) * q.y);
}

double Point::angle (const Point& q) const
{
	// A slope has no sense of direction, so opposite directions share an angle: from (0, 0), both
	// (1, 1) and (-1, -1) give pi/4.
	return std::atan ((double (q.y) - y) / (double (q.x) - x));
}

Point& Point::project (Point& result, const Point& q) const
{
	// t is the share of q that the projection covers. Projecting (3, 4) onto (4, 0) gives 12 / 16
	// = 0.75 and so (3, 0). The result is written last and may be this point or q.
	int64 lengthSquared = int64 (q.x) * q.x + int64 (q.y) * q.y;
	double t = double (dot (q)) / double (lengthSquared == 0 ? 1 : lengthSquared);
	result = Point (int32 (std::trunc (q.x * t)), int32 (std::trunc (q.y * t)));
	return result;
}

// ---- Rect: tests ---------------------------------------------------------------------

bool Rect::pointInside (const Point& p) const
{
	return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

bool Rect::pointsInside (const Point& p1, const Point& p2) const
{
	return pointInside (p1) && pointInside (p2);
}

bool Rect::rectInside (const Rect& other) const
{
	// Shared edges count as inside, so a rectangle contains itself.
	return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
}

bool Rect::intersects (const Rect& other) const
{
	return overlapsHorizontally (other) && overlapsVertically (other);
}

bool Rect::overlapsHorizontally (const Rect& other) const
{
	// Equality counts as overlap: a right edge at 10 and a left edge at 10 give true here, while
	// overlapWidth gives 0.
	return std::max (left, other.left) <= std::min (right, other.right);
}

bool Rect::overlapsVertically (const Rect& other) const
{
	return std::max (top, other.top) <= std::min (bottom, other.bottom);
}

int32 Rect::overlapWidth (const Rect& other) const
{
	// A gap comes out negative and is raised to 0: for 0..10 and 15..20 it is 10 - 15 = -5.
	return std::max (std::min (right, other.right) - std::max (left, other.left), 0);
}

int32 Rect::overlapHeight (const Rect& other) const
{
	return std::max (std::min (bottom, other.bottom) - std::max (top, other.top), 0);
}

// ---- Rect: combining -----------------------------------------------------------------

bool Rect::intersect (const Rect& other, Rect& result) const
{
	// Computed in a local first, since writing to result could change an operand that is still to
	// be read.
	Rect common (std::max (left, other.left), std::max (top, other.top), std::min (right, other.right),
	             std::min (bottom, other.bottom));
	if (common.left <= common.right && common.top <= common.bottom)
	{
		result = common;
		return true;
	}
	result = Rect ();
	return false;
}

bool Rect::bound (const Rect& other)
{
	left = std::max (left, other.left);
	top = std::max (top, other.top);
	right = std::min (right, other.right);
	bottom = std::min (bottom, other.bottom);
	// Rectangles that lie apart leave the edges crossed. Bounding 0..10 by 20..30 gives left 20
	// and right 10, and right is then raised to 20, so the width is 0 and never negative.
	if (bottom < top)
		bottom = top;
	if (right < left)
		right = left;
	return !isEmpty ();
}

bool Rect::join (const Rect& other)
{
	// Tested before this rectangle's own emptiness, so joining two empty ones gives false and
	// keeps this one's position.
	if (other.isEmpty ())
		return false;
	if (isEmpty ())
	{
		*this = other;
		return true;
	}
	left = std::min (left, other.left);
	top = std::min (top, other.top);
	right = std::max (right, other.right);
	bottom = std::max (bottom, other.bottom);
	return true;
}

bool Rect::subtract (const Rect& other)
{
	if (other.rectInside (*this))
	{
		*this = Rect ();
		return false;
	}

	// cut becomes the part of other that lies within this rectangle; when there is none, nothing
	// is removed.
	Rect cut (*this);
	if (cut.bound (other))
	{
		// Only a band across the full width (or height) can go: the top part
		// is kept when the band leaves one, else the part below it.
		if (cut.getWidth () >= getWidth ())
		{
			// Taking rows 30..50 from a rectangle of rows 0..100 keeps 0..30; the rows 50..100 are
			// dropped as well, since only one rectangle can remain.
			if (cut.top > top)
				bottom = cut.top;
			else if (cut.bottom < bottom)
				top = cut.bottom;
		}
		// This can also hold after a full-width band, because the height has just shrunk. cut then
		// shares both the left and right edges, so neither branch applies.
		if (cut.getHeight () >= getHeight ())
		{
			if (cut.left > left)
				right = cut.left;
			else if (cut.right < right)
				left = cut.right;
		}
	}
	return !isEmpty ();
}

// ---- Rect: moving --------------------------------------------------------------------

void Rect::moveTo (const Point& p)
{
	// The far edges are set first, because getWidth and getHeight still need the old left and top.
	right = p.x + getWidth ();
	bottom = p.y + getHeight ();
	left = p.x;
	top = p.y;
}

void Rect::inset (int32 d)
{
	inset (d, d, d, d);
}

void Rect::inset (int32 dx, int32 dy)
{
	inset (dx, dy, dx, dy);
}

void Rect::inset (int32 l, int32 t, int32 r, int32 b)
{
	// Nothing stops the edges from crossing: a width of 10 inset by 6 on both sides becomes -2,
	// which isEmpty reports as empty.
	left += l;
	top += t;
	right -= r;
	bottom -= b;
}

bool Rect::moveInside (const Rect& bounds)
{
	// Once the size is known to fit, at most one side per axis can stick out, so the else-if tests
	// below are enough.
	if (getWidth () > bounds.getWidth () || getHeight () > bounds.getHeight ())
		return false;
	if (left < bounds.left)
		moveTo (Point (bounds.left, top));
	else if (right > bounds.right)
		moveTo (Point (bounds.right - getWidth (), top));
	if (top < bounds.top)
		moveTo (Point (left, bounds.top));
	else if (bottom > bounds.bottom)
		moveTo (Point (left, bounds.bottom - getHeight ()));
	return true;
}

void Rect::centerHorizontally (const Rect& bounds)
{
	// In bounds of 0..100 a width of 31 starts at 69 / 2 = 34. A rectangle wider than the bounds
	// gets a negative offset and sticks out on both sides.
	moveTo (Point (bounds.left + (bounds.getWidth () - getWidth ()) / 2, top));
}

void Rect::centerVertically (const Rect& bounds)
{
	moveTo (Point (left, bounds.top + (bounds.getHeight () - getHeight ()) / 2));
}

void Rect::center (const Rect& bounds)
{
	centerHorizontally (bounds);
	centerVertically (bounds);
}

// ---- Rect: points and lines ----------------------------------------------------------

Point& Rect::clampPoint (Point& p) const
{
	// Unlike pointInside, the right and bottom edges are reachable here.
	if (p.x < left)
		p.x = left;
	else if (p.x > right)
		p.x = right;
	if (p.y < top)
		p.y = top;
	else if (p.y > bottom)
		p.y = bottom;
	return p;
}

namespace {

// One edge test of Liang-Barsky: p is the segment's direction across the edge,
// q the start's distance inside it. False rejects the whole segment.
bool clipEdge (double p, double q, double& t0, double& t1)
{
	// A negative p means the segment enters across this edge and can only raise t0; a positive p
	// means it leaves and can only lower t1. For a left edge at 0 and x running from -10 to 10, p
	// is -20 and q is -10, so t0 becomes 0.5.
	if (p < 0)
	{
		double r = q / p;
		if (r > t1)
			return false;
		if (r > t0)
			t0 = r;
	}
	else if (p > 0)
	{
		double r = q / p;
		if (r < t0)
			return false;
		if (r < t1)
			t1 = r;
	}
	else if (q < 0)
		return false;  // parallel to the edge and outside it
	return true;
}

} // namespace

bool Rect::clipLine (Point& p1, Point& p2) const
{
	if (pointsInside (p1, p2))
		return true;

	// t0 and t1 bound the visible part as fractions of the segment, and the points stay untouched
	// until all four edges have passed. With the rectangle (0, 0, 10, 10) and a segment from (-10,
	// 5) to (30, 5), t0 becomes 0.25 and t1 0.5, which gives (0, 5) and (10, 5).
	double t0 = 0;
	double t1 = 1;
	double dx = double (p2.x) - p1.x;
	double dy = double (p2.y) - p1.y;
	if (!clipEdge (-dx, double (p1.x) - left, t0, t1) || !clipEdge (dx, double (right) - p1.x, t0, t1)
	    || !clipEdge (-dy, double (p1.y) - top, t0, t1) || !clipEdge (dy, double (bottom) - p1.y, t0, t1))
		return false;

	// The end is placed from the unmoved start, then the start moves.
	if (t1 < 1)
		p2 = Point (p1.x + int32 (std::trunc (t1 * dx)), p1.y + int32 (std::trunc (t1 * dy)));
	if (t0 > 0)
		p1 = Point (p1.x + int32 (std::trunc (t0 * dx)), p1.y + int32 (std::trunc (t0 * dy)));
	return true;
}

bool Rect::lineIntersects (const Point& p1, const Point& p2) const
{
	// clipLine moves its points, so it works on copies here.
	Point a (p1);
	Point b (p2);
	return clipLine (a, b);
}
