#pragma once
// The geometry values of the drawing model: UPoint and URect (objects around
// the plain Point and Rect records), UPolygon (double points with an integer
// bounding box) and UTransform2D (a draw port's integer offset and scale).

#include "base/fgeometry.h"
#include "collect/cmobject.h"

// An integer point as an object. A value: copied wherever it is taken, never
// shared; the reference count only serves the object model.
class UPoint: public CmObject
{
public:
	DECLARE_CMCLASS (UPoint, CmObject)

	UPoint () = default;
	UPoint (int32 x, int32 y) : point (x, y) {}
	explicit UPoint (const Point& p) : point (p) {}
	UPoint (const UPoint& other) : CmObject (), point (other.point) {}
	~UPoint () override;

	// x and y through the archive, in that order.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "H" x and "V" y; a missing key keeps its coordinate.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	void assign (const UPoint& other) { point = other.point; }
	UPoint& operator= (const UPoint& other)
	{
		point = other.point;
		return *this;
	}

	// The difference a - b into result.
	static UPoint& difference (UPoint& result, const UPoint& a, const UPoint& b);
	UPoint& operator+= (const UPoint& p)
	{
		point.x += p.point.x;
		point.y += p.point.y;
		return *this;
	}
	bool operator== (const UPoint& other) const { return point.y == other.point.y && point.x == other.point.x; }
	bool operator!= (const UPoint& other) const { return !(*this == other); }

	Point point;
};

// An integer rectangle as an object; right and bottom lie outside. A value
// like UPoint. A default rectangle is (0, 0, 0, 0).
class URect: public CmObject
{
public:
	DECLARE_CMCLASS (URect, CmObject)

	URect () = default;
	URect (int32 left, int32 top, int32 right, int32 bottom) : rect (left, top, right, bottom) {}
	explicit URect (const Rect& r) : rect (r) {}
	URect (const URect& other) : CmObject (), rect (other.rect) {}
	~URect () override;

	// Top, left, bottom, right through the archive, in that order.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "L", "T", "R", "B"; a missing key keeps its side.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	void assign (const URect& other) { rect = other.rect; }
	URect& operator= (const URect& other)
	{
		rect = other.rect;
		return *this;
	}

	void setRightBottom (int32 r, int32 b)
	{
		rect.right = r;
		rect.bottom = b;
	}
	UPoint& getTopLeft (UPoint& result) const
	{
		result.point = Point (rect.left, rect.top);
		return result;
	}
	void setWidth (int32 w) { rect.right = rect.left + w; }
	void setHeight (int32 h) { rect.bottom = rect.top + h; }
	// Integer halves, truncated toward zero.
	UPoint& getCenter (UPoint& result) const;

	Rect rect;
};

// A growable list of double points (x0, y0, x1, y1, ...) with the integer box
// around them. Owns its coordinate array; copies own theirs.
class UPolygon: public CmObject
{
public:
	DECLARE_CMCLASS (UPolygon, CmObject)

	// The capacity counts coordinates (two per point).
	explicit UPolygon (int16 capacity = 0);
	// A copy whose array cannot be made is empty (capacity 0).
	UPolygon (const UPolygon& other);
	~UPolygon () override;

	CmObject* clone () override;

	// Drops every point and starts again with this one.
	void setStartPoint (double x, double y);
	// Grows by 256 points when full; a failed growth drops the point.
	void addPoint (double x, double y);
	void clear ();
	// Moves every point; the bounding box stays where it was.
	void offset (double dx, double dy);

	const double* getCoordinates () const { return coordinates; }
	int32 getCount () const { return count; }
	int32 getCapacity () const { return capacity; }
	// Sides truncated toward zero; (32000, 32000, -32000, -32000) when empty.
	const URect& getBounds () const { return bounds; }

	UPolygon& operator= (const UPolygon&) = delete;

private:
	void resetBounds ();
	void widenBounds (double x, double y);

	double* coordinates = nullptr;
	int32 count = 0;
	int32 capacity = 0;
	URect bounds;
};

// The integer offset-and-scale mapping between view and device coordinates.
// Forward: scale first, then add the offset. Inverse: divide first (truncating
// toward zero), then subtract the offset. Scales are never 0.
class UTransform2D: public CmObject
{
public:
	DECLARE_CMCLASS (UTransform2D, CmObject)

	UTransform2D () = default;
	explicit UTransform2D (const UPoint& offset) : offsetX (offset.point.x), offsetY (offset.point.y) {}
	UTransform2D (const UTransform2D& other);
	~UTransform2D () override;

	CmObject* clone () override;

	void reset ();
	void translate (const UPoint& p);
	void scale (const UPoint& p);

	void mapPoint (int32& x, int32& y) const;
	void mapPoint (Point& p) const { mapPoint (p.x, p.y); }
	void applyOffsetAndScale (Rect& rect) const;
	void unmapPoint (int32& x, int32& y) const;
	void unmapPoint (Point& p) const { unmapPoint (p.x, p.y); }
	void unmapRect (Rect& rect) const;

	int32 getOffsetX () const { return offsetX; }
	int32 getOffsetY () const { return offsetY; }
	int32 getScaleX () const { return scaleX; }
	int32 getScaleY () const { return scaleY; }

	UTransform2D& operator= (const UTransform2D&) = delete;

private:
	int32 offsetX = 0;
	int32 offsetY = 0;
	int32 scaleX = 1;
	int32 scaleY = 1;
};
