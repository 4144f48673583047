#pragma once
// A region as a list of rectangles that do not overlap: enough for update
// regions, paint clipping and scrolling, where a handful of rectangles is the
// usual case.

#include "winposix/windef.h"

#include <vector>

namespace winposix {

bool rectEmpty (const RECT& r);
RECT rectIntersection (const RECT& a, const RECT& b);
RECT rectUnion (const RECT& a, const RECT& b);  // the bounding rectangle
bool rectContains (const RECT& r, POINT p);
RECT offsetRect (RECT r, LONG dx, LONG dy);

class Region
{
public:
	bool empty () const { return rects_.empty (); }
	const std::vector<RECT>& rects () const { return rects_; }
	RECT bounds () const;  // empty rectangle (0, 0, 0, 0) for an empty region
	bool intersects (const RECT& r) const;

	void clear () { rects_.clear (); }
	void add (const RECT& r);
	void subtract (const RECT& r);
	void intersect (const RECT& r);
	void offset (LONG dx, LONG dy);

private:
	std::vector<RECT> rects_;
};

} // namespace winposix
