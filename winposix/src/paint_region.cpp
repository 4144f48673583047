// Rectangle-list regions.

#include "paint_region.h"

#include <algorithm>

namespace winposix {

// Does the rectangle arithmetic for windows and keeps regions as lists of disjoint rectangles.
// Right and bottom edges lie just outside a rectangle, so neighbours may share an edge without
// overlapping. Region changes rest on cutting: appendOutside splits a rectangle around another,
// add uses it to keep only uncovered parts, and subtract to remove covered ones.
bool rectEmpty (const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that are apart or merely touch give all zeros instead of inverted edges.
RECT rectIntersection (const RECT& a, const RECT& b)
{
	RECT r {std::max (a.left, b.left), std::max (a.top, b.top), std::min (a.right, b.right),
	        std::min (a.bottom, b.bottom)};
	return rectEmpty (r) ? RECT {0, 0, 0, 0} : r;
}

RECT rectUnion (const RECT& a, const RECT& b)
{
	// Empty inputs are skipped, so the zero rectangle that bounds starts from does not pull the
	// result to (0, 0).
	if (rectEmpty (a))
		return b;
	if (rectEmpty (b))
		return a;
	return {std::min (a.left, b.left), std::min (a.top, b.top), std::max (a.right, b.right),
	        std::max (a.bottom, b.bottom)};
}

bool rectContains (const RECT& r, POINT p)
{
	return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT offsetRect (RECT r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

namespace {

// The parts of r outside cut: up to four bands (above, below, left, right).
void appendOutside (const RECT& r, const RECT& cut, std::vector<RECT>& out)
{
	RECT inner = rectIntersection (r, cut);
	if (rectEmpty (inner))
	{
		out.push_back (r);
		return;
	}
	// Upper and lower bands take the full width, side bands only the inner height, so none
	// overlap. Cutting {3, 3, 6, 6} from {0, 0, 10, 10} gives {0, 0, 10, 3}, {0, 6, 10, 10}, {0,
	// 3, 3, 6} and {6, 3, 10, 6}.
	if (r.top < inner.top)
		out.push_back ({r.left, r.top, r.right, inner.top});
	if (inner.bottom < r.bottom)
		out.push_back ({r.left, inner.bottom, r.right, r.bottom});
	if (r.left < inner.left)
		out.push_back ({r.left, inner.top, inner.left, inner.bottom});
	if (inner.right < r.right)
		out.push_back ({inner.right, inner.top, r.right, inner.bottom});
}

} // namespace

RECT Region::bounds () const
{
	RECT b {0, 0, 0, 0};
	for (const RECT& r : rects_)
		b = rectUnion (b, r);
	return b;
}

bool Region::intersects (const RECT& r) const
{
	for (const RECT& own : rects_)
		if (!rectEmpty (rectIntersection (own, r)))
			return true;
	return false;
}

void Region::add (const RECT& r)
{
	if (rectEmpty (r))
		return;
	std::vector<RECT> fragments {r};
	for (const RECT& own : rects_)
	{
		std::vector<RECT> rest;
		for (const RECT& fragment : fragments)
			appendOutside (fragment, own, rest);
		fragments.swap (rest);
		// Already covered entirely: the region stays unchanged.
		if (fragments.empty ())
			return;
	}
	rects_.insert (rects_.end (), fragments.begin (), fragments.end ());
}

void Region::subtract (const RECT& r)
{
	if (rectEmpty (r))
		return;
	std::vector<RECT> rest;
	for (const RECT& own : rects_)
		appendOutside (own, r, rest);
	rects_.swap (rest);
}

void Region::intersect (const RECT& r)
{
	// Pieces only shrink, so they stay disjoint; empty ones are left out, which keeps empty()
	// truthful.
	std::vector<RECT> rest;
	for (const RECT& own : rects_)
	{
		RECT inner = rectIntersection (own, r);
		if (!rectEmpty (inner))
			rest.push_back (inner);
	}
	rects_.swap (rest);
}

void Region::offset (LONG dx, LONG dy)
{
	for (RECT& own : rects_)
		own = offsetRect (own, dx, dy);
}

} // namespace winposix
