#pragma once
// Rect and Point: the integer geometry of window, view and control coordinates.
// Both are plain values, copied by value, with no virtual operations. A
// rectangle's right and bottom edges lie outside it: a point is inside when
// left <= x < right and top <= y < bottom.

#include "base/ftypes.h"

struct Rect;

struct Point
{
	constexpr Point () = default;
	constexpr Point (int32 x, int32 y) : x (x), y (y) {}

	bool operator== (const Point& other) const = default;

	bool isInside (const Rect& r) const;
	// Limits x to [r.left, r.right] and y to [r.top, r.bottom], edges included.
	bool clampTo (const Rect& r);

	double distance (const Point& q) const;
	double length () const;
	int32 dot (const Point& q) const;
	// Arctangent of the slope towards q, in radians: a vertical direction gives
	// plus or minus pi/2, the same point NaN.
	double angle (const Point& q) const;
	// This point projected onto the direction q (a zero direction divides by 1),
	// each coordinate truncated toward zero.
	Point& project (Point& result, const Point& q) const;

	int32 x = 0;
	int32 y = 0;
};

struct Rect
{
	constexpr Rect () = default;
	constexpr Rect (int32 left, int32 top, int32 right, int32 bottom)
	: left (left), top (top), right (right), bottom (bottom)
	{}

	bool operator== (const Rect& other) const = default;  // and !=

	int32 getWidth () const { return right - left; }
	int32 getHeight () const { return bottom - top; }

	bool isEmpty () const { return right <= left || bottom <= top; }
	bool pointInside (const Point& p) const;
	bool pointsInside (const Point& p1, const Point& p2) const;
	bool rectInside (const Rect& other) const;

	// Rectangles that only touch intersect.
	bool intersects (const Rect& other) const;
	bool overlapsHorizontally (const Rect& other) const;
	bool overlapsVertically (const Rect& other) const;
	int32 overlapWidth (const Rect& other) const;   // 0 when they do not overlap
	int32 overlapHeight (const Rect& other) const;  // 0 when they do not overlap

	// The common part into result (which may be this or other). Touching
	// rectangles give true with an empty result; apart, the result is all zeros.
	bool intersect (const Rect& other, Rect& result) const;
	// Clips this rectangle to other; where nothing is left it collapses to an
	// empty rectangle (right raised to left, bottom to top). True when the rest
	// is not empty.
	bool bound (const Rect& other);
	// The union. An empty other changes nothing and gives false; an empty this
	// becomes other.
	bool join (const Rect& other);
	// Takes other's area away where what is left is still a rectangle; a hole or
	// a corner leaves this unchanged. True when the rest is not empty.
	bool subtract (const Rect& other);

	void moveTo (const Point& p);
	// Positive values shrink, negative ones grow.
	void inset (int32 d);
	void inset (int32 dx, int32 dy);
	void inset (int32 l, int32 t, int32 r, int32 b);
	// Moves this rectangle the least distance to lie in bounds; false, unchanged,
	// when it is wider or higher than bounds.
	bool moveInside (const Rect& bounds);
	// Halves are truncated toward zero.
	void centerHorizontally (const Rect& bounds);
	void centerVertically (const Rect& bounds);
	void center (const Rect& bounds);

	// Limits p to the rectangle with right and bottom edges included.
	Point& clampPoint (Point& p) const;
	// Cuts the segment p1-p2 to the rectangle, right and bottom edges included;
	// false, points unchanged, when none of it lies inside.
	bool clipLine (Point& p1, Point& p2) const;
	bool lineIntersects (const Point& p1, const Point& p2) const;

	int32 left = 0;
	int32 top = 0;
	int32 right = 0;
	int32 bottom = 0;
};
