/*
 * Implements the geometry objects of the drawing model. Points and rectangles pass through
 * archives by way of readInts and writeInts, or through attributes under one-letter keys. UPolygon
 * gathers double coordinates in an array that grows on demand and widens an integer box with each
 * point added. UTransform2D maps integer coordinates forward by scale and offset, and back by its
 * own inverse rule.
 */
#include "gui/draw/ugeometry.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"

#include <cstring>
#include <new>

// The creation function makes an object without arguments, so each of these classes needs a
// constructor callable that way; UPolygon has one through its default capacity.
MetaClass UPoint::metaClass ("UPoint", &createFObject<UPoint>, nullptr, &CmObject::metaClass);
MetaClass URect::metaClass ("URect", &createFObject<URect>, nullptr, &CmObject::metaClass);
MetaClass UPolygon::metaClass ("UPolygon", &createFObject<UPolygon>, nullptr, &CmObject::metaClass);
MetaClass UTransform2D::metaClass ("UTransform2D", &createFObject<UTransform2D>, nullptr, &CmObject::metaClass);

namespace {

// Every value goes through, even after a failure, so that a failed read leaves
// the zeros the stream delivers rather than a mix of old and new values.
bool readInts (CmObjectArchive& archive, int32* const* targets, int32 n)
{
	FStream* stream = archive.getStream ();
	// Without a stream the loop still runs, sets each target to 0 and the result is false.
	bool ok = stream != nullptr;
	for (int32 i = 0; i < n; i++)
	{
		int32 value = 0;
		if (stream && !stream->readInt32 (value))
			ok = false;
		*targets[i] = value;
	}
	return ok && archive.getError () == 0;
}

// Writes the values in array order, which must match the target order of the corresponding read.
// An archive error makes the result false even if each write succeeded.
bool writeInts (CmObjectArchive& archive, const int32* values, int32 n)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	bool ok = true;
	// The write stands before "&& ok", so an earlier failure does not skip the values after it.
	for (int32 i = 0; i < n; i++)
		ok = stream->writeInt32 (values[i]) && ok;
	return ok && archive.getError () == 0;
}

// An inverted box marks "no points": the first point, if its coordinates lie between these limits,
// replaces all four sides.
constexpr int32 kEmptyLow = 32000;
constexpr int32 kEmptyHigh = -32000;
constexpr int32 kGrowStep = 512;  // coordinates, i.e. 256 points

} // namespace

//------------------------------------------------------------------------------
// UPoint

UPoint::~UPoint () = default;

bool UPoint::readFromStream (CmObjectArchive& archive)
{
	int32* targets[] = {&point.x, &point.y};
	return readInts (archive, targets, 2);
}

bool UPoint::writeToStream (CmObjectArchive& archive)
{
	const int32 values[] = {point.x, point.y};
	return writeInts (archive, values, 2);
}

bool UPoint::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setInt64 ("H", point.x);
	attributes->setInt64 ("V", point.y);
	return true;
}

bool UPoint::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// A key that is not found is no failure: the result is false only for null attributes.
	attributes->getInt32 ("H", point.x);
	attributes->getInt32 ("V", point.y);
	return true;
}

CmObject* UPoint::clone ()
{
	return new (std::nothrow) UPoint (*this);
}

// The new point is computed before it is stored, so result may be the same object as a or b.
UPoint& UPoint::difference (UPoint& result, const UPoint& a, const UPoint& b)
{
	result.point = Point (a.point.x - b.point.x, a.point.y - b.point.y);
	return result;
}

//------------------------------------------------------------------------------
// URect

URect::~URect () = default;

bool URect::readFromStream (CmObjectArchive& archive)
{
	// Top comes before left here, unlike in the constructor. writeToStream uses the same order,
	// and changing one alone would swap the sides of stored rectangles.
	int32* targets[] = {&rect.top, &rect.left, &rect.bottom, &rect.right};
	return readInts (archive, targets, 4);
}

bool URect::writeToStream (CmObjectArchive& archive)
{
	const int32 values[] = {rect.top, rect.left, rect.bottom, rect.right};
	return writeInts (archive, values, 4);
}

bool URect::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setInt64 ("L", rect.left);
	attributes->setInt64 ("T", rect.top);
	attributes->setInt64 ("R", rect.right);
	attributes->setInt64 ("B", rect.bottom);
	return true;
}

bool URect::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->getInt32 ("L", rect.left);
	attributes->getInt32 ("T", rect.top);
	attributes->getInt32 ("R", rect.right);
	attributes->getInt32 ("B", rect.bottom);
	return true;
}

CmObject* URect::clone ()
{
	return new (std::nothrow) URect (*this);
}

// Adds half the extent to the near side, so the truncation applies to the extent: for left -3 and
// right 2 the width 5 halves to 2 and the centre is -1, where halving the sum would give 0.
UPoint& URect::getCenter (UPoint& result) const
{
	result.point = Point (rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
	return result;
}

//------------------------------------------------------------------------------
// UPolygon

UPolygon::UPolygon (int16 initialCapacity)
{
	if (initialCapacity > 0)
	{
		// If the allocation fails the capacity stays 0, and the first point added tries again.
		coordinates = new (std::nothrow) double[initialCapacity];
		if (coordinates)
			capacity = initialCapacity;
	}
	resetBounds ();
}

UPolygon::UPolygon (const UPolygon& other) : CmObject (), bounds (other.bounds)
{
	if (other.capacity > 0)
	{
		// The copy takes over the capacity, not just the used part, so it can take as many further
		// points before growing.
		coordinates = new (std::nothrow) double[other.capacity];
		if (coordinates)
		{
			capacity = other.capacity;
			count = other.count;
			if (count > 0)
				std::memcpy (coordinates, other.coordinates, sizeof (double) * count);
		}
	}
}

UPolygon::~UPolygon ()
{
	delete[] coordinates;
}

CmObject* UPolygon::clone ()
{
	return new (std::nothrow) UPolygon (*this);
}

void UPolygon::resetBounds ()
{
	bounds.rect = Rect (kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh);
}

// Sides are compared as doubles and stored truncated toward zero, so
// (-0.7, 5.9) alone gives the box (0, 5, 0, 5).
void UPolygon::widenBounds (double x, double y)
{
	Rect& r = bounds.rect;
	if (r.left > x)
		r.left = static_cast<int32> (x);
	// Not an else branch: the first point has to set both the left and the right side.
	if (r.right < x)
		r.right = static_cast<int32> (x);
	if (r.top > y)
		r.top = static_cast<int32> (y);
	if (r.bottom < y)
		r.bottom = static_cast<int32> (y);
}

void UPolygon::setStartPoint (double x, double y)
{
	// With no room for a single point, addPoint does the growing. The count is zeroed first, so a
	// count of 2 afterwards tells that the growth worked.
	if (capacity < 2)
	{
		count = 0;
		addPoint (x, y);
		if (count != 2)
			return;
	}
	// Reuses the existing array; setting the count to 2 is what discards the former points, and
	// the box starts afresh from this one.
	coordinates[0] = x;
	coordinates[1] = y;
	count = 2;
	resetBounds ();
	widenBounds (x, y);
}

void UPolygon::addPoint (double x, double y)
{
	// An odd capacity leaves room for half a point only: grow for that too.
	if (count + 2 > capacity)
	{
		// From capacity 3 with one point stored, 2 + 2 exceeds 3 and the array grows to 515
		// coordinates.
		int32 newCapacity = capacity + kGrowStep;
		double* grown = new (std::nothrow) double[newCapacity];
		if (grown)
		{
			if (coordinates)
				std::memcpy (grown, coordinates, sizeof (double) * capacity);
			// The old array goes only once its successor is filled, so a failed allocation loses
			// none of the earlier points.
			delete[] coordinates;
			coordinates = grown;
			capacity = newCapacity;
		}
	}
	// Still true only when the growth failed; count and box then stay as they were.
	if (count + 2 > capacity)
		return;
	coordinates[count] = x;
	coordinates[count + 1] = y;
	count += 2;
	widenBounds (x, y);
}

// The array and its capacity are kept for the next points.
void UPolygon::clear ()
{
	count = 0;
	resetBounds ();
}

void UPolygon::offset (double dx, double dy)
{
	// The count is always even, so the loop moves whole points.
	for (int32 i = 0; i + 1 < count; i += 2)
	{
		coordinates[i] += dx;
		coordinates[i + 1] += dy;
	}
}

//------------------------------------------------------------------------------
// UTransform2D

UTransform2D::UTransform2D (const UTransform2D& other)
: CmObject (), offsetX (other.offsetX), offsetY (other.offsetY), scaleX (other.scaleX), scaleY (other.scaleY)
{}

UTransform2D::~UTransform2D () = default;

CmObject* UTransform2D::clone ()
{
	return new (std::nothrow) UTransform2D (*this);
}

void UTransform2D::reset ()
{
	offsetX = offsetY = 0;
	scaleX = scaleY = 1;
}

// Adds to the offset without applying the scale: offsets are in units of the mapped side.
void UTransform2D::translate (const UPoint& p)
{
	offsetX += p.point.x;
	offsetY += p.point.y;
}

// Multiplies the scales and leaves the offset alone, so the order of translate and scale calls
// does not matter. Offset 10 and scale 2 map 3 to 3 * 2 + 10 = 16 either way.
void UTransform2D::scale (const UPoint& p)
{
	scaleX *= p.point.x;
	scaleY *= p.point.y;
}

void UTransform2D::mapPoint (int32& x, int32& y) const
{
	if (scaleX != 1)
		x *= scaleX;
	x += offsetX;
	if (scaleY != 1)
		y *= scaleY;
	y += offsetY;
}

// Maps the two corners separately; the offset cancels out of the size, so a width of 5 at scale 2
// becomes 10.
void UTransform2D::applyOffsetAndScale (Rect& rect) const
{
	mapPoint (rect.left, rect.top);
	mapPoint (rect.right, rect.bottom);
}

// Divides before subtracting: with scale 2 and offset 1, 7 maps back to
// 7 / 2 - 1 = 2, while 3 maps forward to 3 * 2 + 1 = 7. A draw port relies on
// exactly this pair.
void UTransform2D::unmapPoint (int32& x, int32& y) const
{
	// A scale of 0 skips the division, which is undefined for integers; the offset is still
	// subtracted.
	if (scaleX != 1 && scaleX != 0)
		x /= scaleX;
	x -= offsetX;
	if (scaleY != 1 && scaleY != 0)
		y /= scaleY;
	y -= offsetY;
}

void UTransform2D::unmapRect (Rect& rect) const
{
	unmapPoint (rect.left, rect.top);
	unmapPoint (rect.right, rect.bottom);
}
