/*
 * Checks the geometry classes: the growing point array of a polygon with its bounds, the offset
 * and scale of a transform, and the stored forms of points and rectangles. The polygon keeps
 * fractional coordinates beside whole-numbered bounds, which change as points are added but not
 * when the polygon is moved. The stored forms go through a binary archive, where the order of the
 * values matters, and through named attributes, where a missing name leaves the old value. The
 * last test creates the classes by name through the class factory.
 */
#include "gui/draw/ugeometry.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "gui/draw/valuearchive.h"

#include <gtest/gtest.h>

namespace {

// The bounds of no points: left and top lie far above right and bottom, so the first point added
// becomes both the smallest and the largest on each axis.
Rect emptyBox ()
{
	return Rect (32000, 32000, -32000, -32000);
}

} // namespace

TEST (UPolygon, BoundsTruncateFractionalPointsTowardZero)
{
	// Capacity and count are in coordinates, two for each point, so 4 has room for two points.
	UPolygon polygon (4);
	polygon.addPoint (-0.7, 5.9);
	// -0.7 becomes 0 and 5.9 becomes 5. Rounding down would give -1 for the first, so negative
	// points tell the two apart.
	EXPECT_EQ (polygon.getBounds ().rect, Rect (0, 5, 0, 5));
	polygon.addPoint (-3.9, -1.5);
	polygon.addPoint (10.99, 2.2);
	EXPECT_EQ (polygon.getBounds ().rect, Rect (-3, -1, 10, 5));
	EXPECT_EQ (polygon.getCount (), 6);
}

TEST (UPolygon, GrowsBy256PointsWhenFull)
{
	UPolygon polygon (0);
	EXPECT_EQ (polygon.getCapacity (), 0);
	polygon.addPoint (1, 2);
	EXPECT_EQ (polygon.getCapacity (), 512);
	// Adds 256 points to the one already there. The first 256 fill the 512 coordinates, and the
	// 257th makes the array grow to 1024.
	for (int32 i = 1; i < 257; i++)
		polygon.addPoint (i, i);
	EXPECT_EQ (polygon.getCapacity (), 1024);
	ASSERT_EQ (polygon.getCount (), 514);
	// The points from before the growth were carried over.
	EXPECT_EQ (polygon.getCoordinates ()[0], 1);
	EXPECT_EQ (polygon.getCoordinates ()[1], 2);
	// Coordinate 512 is the x of the 257th point, the first one written after the growth.
	EXPECT_EQ (polygon.getCoordinates ()[512], 256);
}

TEST (UPolygon, OddCapacityGrowsInsteadOfDroppingThePoint)
{
	// Three coordinates hold one point and a half. The second point finds a single free place,
	// which is not enough for its pair, so the array grows by 512 to 515.
	UPolygon polygon (3);
	polygon.addPoint (1, 2);
	polygon.addPoint (3, 4);
	polygon.addPoint (5, 6);
	ASSERT_EQ (polygon.getCount (), 6);
	EXPECT_EQ (polygon.getCoordinates ()[5], 6);
	EXPECT_EQ (polygon.getCapacity (), 3 + 512);
}

TEST (UPolygon, StartPointForgetsEarlierPointsAndTheirBounds)
{
	UPolygon polygon (2);
	for (int32 i = 0; i < 300; i++)
		polygon.addPoint (i * 3, -i);
	polygon.setStartPoint (7.5, 8.5);
	EXPECT_EQ (polygon.getCount (), 2);
	EXPECT_EQ (polygon.getBounds ().rect, Rect (7, 8, 7, 8));
	// The coordinate keeps its fraction; only the bounds are truncated.
	EXPECT_EQ (polygon.getCoordinates ()[0], 7.5);

	UPolygon fresh;  // no array yet
	// The polygon has nowhere to put a point yet, so setStartPoint has to make room for it first.
	fresh.setStartPoint (1, 1);
	EXPECT_EQ (fresh.getCount (), 2);
	EXPECT_EQ (fresh.getBounds ().rect, Rect (1, 1, 1, 1));
}

TEST (UPolygon, OffsetMovesPointsButNotBounds)
{
	UPolygon polygon (4);
	polygon.addPoint (1, 1);
	polygon.addPoint (4, 5);
	polygon.offset (10, -20);
	EXPECT_EQ (polygon.getCoordinates ()[0], 11);
	EXPECT_EQ (polygon.getCoordinates ()[3], -15);
	// The points have moved by 10 and -20, but the bounds still describe the old place. Code that
	// moves a polygon cannot rely on getBounds afterwards.
	EXPECT_EQ (polygon.getBounds ().rect, Rect (1, 1, 4, 5));

	polygon.clear ();
	EXPECT_EQ (polygon.getCount (), 0);
	EXPECT_EQ (polygon.getBounds ().rect, emptyBox ());
}

TEST (UPolygon, CopyOwnsItsOwnPoints)
{
	UPolygon polygon (10);
	polygon.addPoint (1, 2);
	polygon.addPoint (3, 4);
	TRefHolder<CmObject> copy (polygon.clone (), false);
	auto* other = static_cast<UPolygon*> (copy.get ());
	ASSERT_TRUE (other->isA ("UPolygon"));
	// The copy takes over the capacity of 10, not just the 4 coordinates in use.
	EXPECT_EQ (other->getCapacity (), 10);
	EXPECT_EQ (other->getCount (), 4);
	EXPECT_EQ (other->getBounds ().rect, Rect (1, 2, 3, 4));
	// Moving the original must not reach the copy: its second x stays 3, which shows that the
	// array is not shared.
	polygon.offset (100, 100);
	EXPECT_EQ (other->getCoordinates ()[2], 3);
}

TEST (UTransform2D, InverseMappingDividesBeforeSubtracting)
{
	UTransform2D transform (UPoint (1, 1));
	transform.scale (UPoint (2, 3));
	int32 x = 7, y = 7;
	transform.unmapPoint (x, y);
	EXPECT_EQ (x, 2);  // 7 / 2 - 1
	EXPECT_EQ (y, 1);  // 7 / 3 - 1
	// Mapping multiplies first and then adds the offset: 3 * 2 + 1 and 2 * 3 + 1 are both 7.
	x = 3, y = 2;
	transform.mapPoint (x, y);
	EXPECT_EQ (x, 7);
	EXPECT_EQ (y, 7);

	// Negative device values truncate toward zero.
	Point p (-7, -7);
	// -7 / 2 is -3 and -7 / 3 is -2, then 1 is taken off each. Rounding down would give -5 and -4
	// instead.
	transform.unmapPoint (p);
	EXPECT_EQ (p, Point (-4, -3));
}

TEST (UTransform2D, MapsRectsCornerByCornerAndResets)
{
	UTransform2D transform (UPoint (30, 40));
	transform.translate (UPoint (5, 5));
	Rect r (0, 0, 10, 10);
	transform.applyOffsetAndScale (r);
	EXPECT_EQ (r, Rect (35, 45, 45, 55));
	// The scale is still 1, so no division loses anything and the rectangle comes back exactly.
	transform.unmapRect (r);
	EXPECT_EQ (r, Rect (0, 0, 10, 10));

	UTransform2D copy (transform);
	transform.reset ();
	EXPECT_EQ (transform.getOffsetX (), 0);
	EXPECT_EQ (transform.getScaleY (), 1);
	EXPECT_EQ (copy.getOffsetY (), 45);
}

TEST (URect, ArchiveWritesTopLeftBottomRightAndReadsBack)
{
	URect rect (1, -2, 300, 400);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (rect));
	// The archive order is top, left, bottom, right, unlike the constructor's left, top, right,
	// bottom. Changing it would make stored data unreadable.
	EXPECT_EQ (archive.ints (), (std::vector<int32> {-2, 1, 400, 300}));

	URect back (9, 9, 9, 9);
	EXPECT_TRUE (archive.read (back));
	EXPECT_EQ (back.rect, rect.rect);
}

TEST (URect, ArchiveReadFailsOnShortDataWithZeros)
{
	ValueArchive archive;
	archive.stream->writeInt32 (5);
	archive.stream->writeInt32 (6);
	URect rect (1, 2, 3, 4);
	EXPECT_FALSE (archive.read (rect));
	// The two values present go to top and left; the sides that could not be read become 0 and do
	// not keep their old 3 and 4.
	EXPECT_EQ (rect.rect, Rect (6, 5, 0, 0));
}

TEST (URect, AttributesKeepSidesThatAreMissing)
{
	URect rect (-10, 20, 30, 40);
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (rect.storeAttributes (attributes));
	EXPECT_EQ (attributes->getInt64 ("L"), -10);  // sign-extended
	EXPECT_EQ (attributes->getInt64 ("B"), 40);

	// A missing side is no failure here: restoring still answers true, and the right side keeps
	// its 99.
	attributes->remove ("R");
	URect back (1, 2, 99, 4);
	EXPECT_TRUE (back.restoreAttributes (attributes));
	EXPECT_EQ (back.rect, Rect (-10, 20, 99, 40));
}

TEST (UPoint, StoredFormsRoundTrip)
{
	UPoint point (-5, 123456);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (point));
	EXPECT_EQ (archive.ints (), (std::vector<int32> {-5, 123456}));
	UPoint back;
	EXPECT_TRUE (archive.read (back));
	EXPECT_EQ (back, point);

	TRefHolder<FAttributes> attributes (new FAttributes, false);
	point.storeAttributes (attributes);
	EXPECT_EQ (attributes->getInt64 ("H"), -5);
	attributes->remove ("V");
	UPoint restored (0, 77);
	restored.restoreAttributes (attributes);
	EXPECT_EQ (restored, UPoint (-5, 77));
}

TEST (URect, CenterAndCornerOperations)
{
	UPoint center;
	URect (0, 0, 5, 5).getCenter (center);
	EXPECT_EQ (center, UPoint (2, 2));
	URect (-5, -5, 0, 0).getCenter (center);
	EXPECT_EQ (center, UPoint (-3, -3));  // -5 + 5 / 2

	URect rect (10, 20, 0, 0);
	// The left top corner stays where it is and the far sides move: 10 + 5 is 15 and 20 + 7 is 27.
	rect.setWidth (5);
	rect.setHeight (7);
	EXPECT_EQ (rect.rect, Rect (10, 20, 15, 27));
	UPoint corner;
	rect.getTopLeft (corner);
	UPoint delta;
	// The second point minus the third: -3 - 10 is -13 and -3 - 20 is -23.
	UPoint::difference (delta, center, corner);
	EXPECT_EQ (delta, UPoint (-13, -23));
	delta += UPoint (13, 20);
	// The horizontal parts are equal here, so a difference in one part alone must make the points
	// unequal.
	EXPECT_NE (delta, UPoint (0, 0));
	EXPECT_EQ (delta, UPoint (0, -3));
}

TEST (UPoint, ClassesAreCreatableByName)
{
	for (const char8* name : {"UPoint", "URect", "UPolygon", "UTransform2D"})
	{
		TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance (name), false);
		CmObject* object = castToCmObject (made);
		// A class the factory cannot create ends the test here with its name, before the null
		// object is used.
		ASSERT_NE (object, nullptr) << name;
		EXPECT_TRUE (object->isA (name));
		EXPECT_TRUE (object->isKindOf ("CmObject"));
	}
}
