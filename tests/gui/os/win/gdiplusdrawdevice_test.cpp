// The GDI+ draw device: snapping, text placement, blits, clearing and states,
// checked as pixels of the bitmaps it draws into.

#include "gui/os/win/gdiplusdrawdevice.h"

#include "gdiplusfixture.h"
#include "gui/os/win/gdiplusbatches.h"
#include "gui/os/win/gdiplusfonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Colours are 0xAARRGGBB. All three are opaque, so straight and premultiplied values agree and
// pixels can be compared exactly.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

using GdiPlusDrawing = GdiPlusEngine;

// Columns (or rows) of a row (or column) that hold the colour.
std::vector<int> inkAlongRow (IPlatformBitmap* bitmap, int y, int width, uint32_t color)
{
	// Only exact matches count, so a blended pixel is left out. The columns come back in ascending
	// order.
	std::vector<int> found;
	for (int x = 0; x < width; x++)
		if (GdiPlusEngine::pixelAt (bitmap, x, y) == color)
			found.push_back (x);
	return found;
}

// The first column and row with any ink (alpha above 0), or -1.
void firstInk (IPlatformBitmap* bitmap, int width, int height, int& column, int& row)
{
	// The column and the row are searched for separately and may come from different pixels: the
	// leftmost ink need not be in the topmost row.
	column = -1;
	row = -1;
	for (int x = 0; x < width && column < 0; x++)
		for (int y = 0; y < height; y++)
			if (GdiPlusEngine::pixelAt (bitmap, x, y) >> 24)
			{
				// The break leaves only the inner loop; the outer one stops because column is no
				// longer negative.
				column = x;
				break;
			}
	for (int y = 0; y < height && row < 0; y++)
		for (int x = 0; x < width; x++)
			if (GdiPlusEngine::pixelAt (bitmap, x, y) >> 24)
			{
				row = y;
				break;
			}
}

} // namespace

// Tests the snapping function by itself, with no device or bitmap.
TEST (GdiPlusLineSnapping, WholePixelsWithoutAntialiasing)
{
	struct Case
	{
		double from[2], to[2];
		bool antialias;
		int32 width;
		bool dashed;
		// The snapped line as x1, y1, x2, y2, with the smaller end first. Without antialiasing, a
		// level or upright solid line ends half a pixel short of its end rounded up: 20.0 gives
		// 19.5 and 8.3 gives 8.5. A line counts as level once both y values round down alike, as
		// 5.2 and 5.9 do.
		float expected[4];
	} cases[] = {
	    {{10.7, 5.2}, {20.0, 5.9}, false, 1, false, {10, 5, 19.5f, 5}},
	    {{0, 3}, {8, 3}, false, 2, false, {0, 4, 7.5f, 4}},         // even widths one pixel lower
	    {{0, 2}, {8.3, 2}, false, 1, false, {0, 2, 8.5f, 2}},       // from the unrounded end
	    {{0, 2}, {8.3, 2}, false, 1, true, {0, 2, 9, 2}},           // dashed lines end on it
	    {{8.3, 2}, {0, 2}, false, 1, false, {0, 2, 8.5f, 2}},       // right to left as left to right
	    {{4.2, 9.9}, {4.8, 0.5}, false, 1, false, {4, 0, 4, 9.5f}}, // upwards as downwards
	    {{3, 0}, {3, 6}, false, 4, false, {4, 0, 4, 5.5f}},
	    {{0.5, 0.5}, {7.5, 3.5}, false, 1, false, {0, 0, 7, 3}},    // slanted: rounded down only
	    {{7.5, 3.5}, {0.5, 0.5}, true, 1, false, {0.5f, 0.5f, 7.5f, 3.5f}},
	};
	for (const Case& c : cases)
	{
		float out[4];
		snapGdiPlusLine (c.from, c.to, c.antialias, c.width, c.dashed, out);
		for (int i = 0; i < 4; i++)
			EXPECT_FLOAT_EQ (out[i], c.expected[i]) << "from (" << c.from[0] << ", " << c.from[1] << ") value " << i;
	}
}

TEST_F (GdiPlusDrawing, LinesAndRectanglesLandOnSnappedPixels)
{
	Owned<IPlatformBitmap> bitmap (newBitmap (32, 16));
	{
		// The inner block releases the device before any pixel is read, an order the pixel tests
		// here all keep.
		Owned<IDrawDevice> device (deviceOn (bitmap));
		ASSERT_TRUE (device);
		device->setLineColor (kRed);
		// Snaps to (10, 5) and (19.5, 5), so columns 10 to 19 are inked and column 20 is not.
		const double from[2] = {10.7, 5.2}, to[2] = {20.0, 5.9};
		EXPECT_EQ (device->drawLine (from, to), kResultOk);
		device->setFillColor (kBlue);
		// The origin becomes (2, 8) and the right edge 2 + 10.5 = 12.5; column 12 is still painted
		// in the full colour.
		const double rect[4] = {2.6, 8.4, 10.5, 4};
		EXPECT_EQ (device->drawRect (rect, kDrawFill), kResultOk);
	}
	std::vector<int> expectedLine;
	for (int x = 10; x < 20; x++)
		expectedLine.push_back (x);
	EXPECT_EQ (inkAlongRow (bitmap, 5, 32, kRed), expectedLine);
	EXPECT_TRUE (inkAlongRow (bitmap, 6, 32, kRed).empty ());
	// x and y rounded down, the width kept: columns 2 to 12 of rows 8 to 11.
	std::vector<int> expectedFill;
	for (int x = 2; x <= 12; x++)
		expectedFill.push_back (x);
	EXPECT_EQ (inkAlongRow (bitmap, 8, 32, kBlue), expectedFill);
	EXPECT_EQ (inkAlongRow (bitmap, 11, 32, kBlue), expectedFill);
	// The rows just above and below stay empty, so the height of 4 is neither shifted nor
	// stretched.
	EXPECT_TRUE (inkAlongRow (bitmap, 7, 32, kBlue).empty ());
	EXPECT_TRUE (inkAlongRow (bitmap, 12, 32, kBlue).empty ());
}

// Checks alignment by comparing each drawing with a left and top aligned one. The blank space
// around the glyphs is the same in both and cancels out, so only the shift remains.
TEST_F (GdiPlusDrawing, TextIsPlacedByItsMeasuredWidthAndCellHeight)
{
	IFontDescription* family = sansFamily ();
	ASSERT_NE (family, nullptr);
	Owned<IFontFace> face (family->createFontFace (20, 0));
	ASSERT_TRUE (face);
	double width = 0;
	ASSERT_EQ (face->getTextWidth (u"HHH", &width), kResultOk);
	// Placement uses one unit less than getTextWidth reports.
	double measured = width - 1.0;
	double metrics[4];
	ASSERT_EQ (face->getMetrics (metrics), kResultOk);
	// The two metrics are rounded up one by one and then added: 18.1 and 4.2 would give 19 + 5 =
	// 24, while rounding their sum would give 23.
	double height = std::ceil (metrics[0]) + std::ceil (metrics[1]);

	// Each call draws into a fresh bitmap, so ink of an earlier alignment can't be found by
	// mistake.
	auto draw = [&] (uint32 alignment, int& column, int& row) {
		Owned<IPlatformBitmap> bitmap (newBitmap (140, 80));
		{
			Owned<IDrawDevice> device (deviceOn (bitmap));
			const double rect[4] = {10, 5, 100, 60};
			EXPECT_EQ (device->drawText (u"HHH", rect, face, kBlue, alignment), kResultOk);
		}
		firstInk (bitmap, 140, 80, column, row);
	};
	int leftColumn, topRow, column, row;
	draw (kAlignLeft | kAlignTop, leftColumn, topRow);
	// This also catches a drawing without ink, for which firstInk reports -1.
	ASSERT_GE (leftColumn, 10);
	ASSERT_GE (topRow, 5);

	draw (0, column, row);  // centred both ways
	// With a measured width of 40, the shift would be (100 - 40) / 2 = 30. The tolerance of one
	// pixel allows for ink landing on whole pixels.
	EXPECT_NEAR (column - leftColumn, (100 - measured) * 0.5, 1.0);
	EXPECT_NEAR (row - topRow, (60 - height) * 0.5, 1.0);

	draw (kAlignRight | kAlignBottom, column, row);
	// Right alignment keeps another half unit free at the edge: a measured width of 40 would shift
	// by 59.5.
	EXPECT_NEAR (column - leftColumn, 100 - (measured + 0.5), 1.0);
	EXPECT_NEAR (row - topRow, 60 - height, 1.0);
}

TEST_F (GdiPlusDrawing, BlitsTakeTheSourceRectangleAndEnlargingLeavesOutTheEdge)
{
	// A red ring around a blue inside.
	Owned<IPlatformBitmap> source (newBitmap (16, 16));
	fillBitmap (source, kRed);
	{
		Owned<IDrawDevice> device (deviceOn (source));
		device->setFillColor (kBlue);
		// Leaves a ring one pixel wide on every side of the 16 x 16 bitmap.
		const double inside[4] = {1, 1, 14, 14};
		device->drawRect (inside, kDrawFill);
	}
	// Makes sure of the source first, so that a later mismatch points at the blit.
	ASSERT_EQ (pixelAt (source, 0, 0), kRed);
	ASSERT_EQ (pixelAt (source, 1, 1), kBlue);

	{
		Owned<IPlatformBitmap> large (newBitmap (32, 32));
		{
			Owned<IDrawDevice> device (deviceOn (large));
			// The size is cut to 32 x 32, twice the source, which makes this an enlargement.
			const double destination[4] = {0, 0, 32.9, 32.9};
			EXPECT_EQ (device->drawBitmapScaled (source, destination, 1.0), kResultOk);
		}
		// Source (1, 1, 14, 14): the first pixel's centre samples source (1, 1);
		// the whole source would put the ring there.
		EXPECT_EQ (pixelAt (large, 0, 0), kBlue);
		EXPECT_EQ (pixelAt (large, 16, 16), kBlue);
		// Pixel centres on whole coordinates (no pixel offset): the last column
		// samples x = 1 + 31 * 14 / 32 = 14.56, between the inside and the ring.
		uint32_t last = pixelAt (large, 31, 16);
		// At x = 14.56 the sample lies 0.56 of the way from blue column 14 to red column 15: about
		// 143 red and 112 blue. The tolerance of 8 leaves room for the precision of the
		// interpolation.
		EXPECT_NEAR (int ((last >> 16) & 0xFF), 0.56 * 255, 8);
		EXPECT_NEAR (int (last & 0xFF), 0.44 * 255, 8);
	}
	{
		Owned<IPlatformBitmap> same (newBitmap (16, 16));
		{
			Owned<IDrawDevice> device (deviceOn (same));
			// The same size as the source, so nothing is enlarged and the edge pixels stay in.
			const double destination[4] = {0, 0, 16, 16};
			device->drawBitmapScaled (source, destination, 1.0);
		}
		EXPECT_EQ (pixelAt (same, 0, 0), kRed);  // the whole source
	}
	{
		Owned<IPlatformBitmap> part (newBitmap (16, 16));
		{
			Owned<IDrawDevice> device (deviceOn (part));
			// Source (0, 0) lands on (2, 3), so the 4 x 4 block fills columns 2 to 5 and rows 3 to
			// 6. (3, 4) shows source (1, 1), the first blue pixel, and (5, 6) shows source (3, 3),
			// the last one copied.
			const double from[4] = {0.9, 0.9, 4.7, 4.7};  // (0, 0, 4, 4)
			const double to[2] = {2.8, 3.2};              // (2, 3)
			EXPECT_EQ (device->drawBitmap (source, from, to, 1.0), kResultOk);
			const double half[4] = {4, 4, 2, 2};
			const double there[2] = {10, 10};
			device->drawBitmap (source, half, there, 0.5);
		}
		EXPECT_EQ (pixelAt (part, 2, 3), kRed);
		EXPECT_EQ (pixelAt (part, 3, 4), kBlue);
		EXPECT_EQ (pixelAt (part, 5, 6), kBlue);
		EXPECT_EQ (pixelAt (part, 6, 6), 0u);  // the source's size, unscaled
		EXPECT_EQ (pixelAt (part, 2, 7), 0u);
		// Opacity 0.5 on a transparent target halves the alpha to about 0x80, while the straight
		// colour stays pure blue.
		EXPECT_NEAR (pixelAt (part, 10, 10) >> 24, 0x80, 1);
		EXPECT_EQ (pixelAt (part, 10, 10) & 0xFFFFFF, 0x0000FFu);
	}
}

TEST_F (GdiPlusDrawing, RestoreKeepsLineColourAndReturnsWidthStyleAndTransform)
{
	Owned<IPlatformBitmap> bitmap (newBitmap (40, 40));
	{
		Owned<IDrawDevice> device (deviceOn (bitmap));
		// An empty stack is reported with kResultFalse; further down, the second restore after a
		// single save meets the same answer.
		EXPECT_EQ (device->restoreState (), kResultFalse);  // nothing saved
		device->setLineColor (kRed);
		device->setLineWidth (3);
		// The last two values are the translation, here 10 down.
		const double shift[6] = {1, 0, 0, 1, 0, 10};
		device->concatTransform (shift);
		EXPECT_EQ (device->saveState (), kResultOk);

		// One on, one off: had this style survived the restore, the line would show gaps instead
		// of 30 pixels in a row.
		LineStyle dashed;
		dashed.dashCount = 2;
		dashed.dashes[0] = 1;
		dashed.dashes[1] = 1;
		device->setLineStyle (&dashed);
		device->setLineWidth (1);
		// Adds to the first shift, 10 + 20 = 30, which is why row 30 is checked for stray ink at
		// the end.
		const double more[6] = {1, 0, 0, 1, 0, 20};
		device->concatTransform (more);
		// Set after the save and still in force after the restore, unlike the width, style and
		// transform.
		device->setLineColor (kBlue);
		EXPECT_EQ (device->restoreState (), kResultOk);
		EXPECT_EQ (device->restoreState (), kResultFalse);

		// Width 3, solid, under the first transform, in the new colour.
		const double from[2] = {0, 0}, to[2] = {30, 0};
		device->drawLine (from, to);
	}
	// The line lies on y = 10 with width 3, so it covers rows 9 to 11, and its 30 pixels are
	// columns 0 to 29.
	for (int y : {9, 10, 11})
		EXPECT_EQ (inkAlongRow (bitmap, y, 40, kBlue).size (), 30u) << "row " << y;
	EXPECT_TRUE (inkAlongRow (bitmap, 8, 40, kBlue).empty ());
	EXPECT_TRUE (inkAlongRow (bitmap, 12, 40, kBlue).empty ());
	EXPECT_TRUE (inkAlongRow (bitmap, 30, 40, kBlue).empty ());
}

TEST_F (GdiPlusDrawing, ClearingUnderATransformUsesWholeTranslationAndKeepsTheTransform)
{
	Owned<IPlatformBitmap> bitmap (newBitmap (32, 32));
	fillBitmap (bitmap, kWhite);
	{
		Owned<IDrawDevice> device (deviceOn (bitmap));
		// Cut to whole numbers the translation is (10, 3), so the 5 x 5 rectangle clears columns
		// 10 to 14 and rows 3 to 7.
		const double shift[6] = {1, 0, 0, 1, 10.6, 3.2};
		device->concatTransform (shift);
		const double rect[4] = {0, 0, 5, 5};
		EXPECT_EQ (device->clearRect (rect), kResultOk);
		// Reads the transform back through the concrete class: the fractions must survive although
		// the clearing used whole numbers.
		const double* m = static_cast<GdiPlusDrawDevice*> (static_cast<IDrawDevice*> (device))->getTransform ();
		EXPECT_DOUBLE_EQ (m[4], 10.6);
		EXPECT_DOUBLE_EQ (m[5], 3.2);
	}
	// Two opposite corners are cleared to transparent, while the pixels just outside the left,
	// right, bottom and top edges stay white.
	EXPECT_EQ (pixelAt (bitmap, 10, 3), 0u);
	EXPECT_EQ (pixelAt (bitmap, 14, 7), 0u);
	EXPECT_EQ (pixelAt (bitmap, 9, 3), kWhite);
	EXPECT_EQ (pixelAt (bitmap, 15, 3), kWhite);
	EXPECT_EQ (pixelAt (bitmap, 10, 8), kWhite);
	EXPECT_EQ (pixelAt (bitmap, 10, 2), kWhite);
}

TEST_F (GdiPlusDrawing, ObjectsOfAnotherEngineAreRefused)
{
	// Objects that are not this engine's: a plain FObject behind each interface.
	struct Foreign: FObject, IGraphicsPath, IFontFace, IPlatformBitmap, IFastLines, IFastRects
	{
		// Every interface brings its own copy of these three methods; the overrides send them all
		// to FObject, so the object has one reference count.
		tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
		uint32 addRef () override { return FObject::addRef (); }
		uint32 release () override { return FObject::release (); }
		IPathAccessor* openAccessor () override { return nullptr; }
		tresult getBounds (double*) override { return kResultFalse; }
		IFontDescription* getDescription () override { return nullptr; }
		tresult getMetrics (double*) override { return kResultFalse; }
		double getSize () override { return 10; }
		int32 getStyle () override { return 0; }
		tresult getTextWidth (const char16*, double*) override { return kResultFalse; }
		double* getSize (double size[2]) override { return size; }
		IBitmapAccessor* openAccessor (uint32) override { return nullptr; }
		tresult addLine (const double*, const double*) override { return kResultOk; }
		tresult addRect (const double*) override { return kResultOk; }
	};
	Owned<Foreign> foreign (new Foreign);
	Owned<IPlatformBitmap> bitmap (newBitmap (8, 8));
	Owned<IDrawDevice> device (deviceOn (bitmap));
	const double rect[4] = {0, 0, 8, 8};
	const double point[2] = {0, 0};
	// The cast picks which of the object's interfaces is handed over; the device has to find out
	// for itself that the object behind it is not its own.
	EXPECT_EQ (device->drawPath (static_cast<IGraphicsPath*> (foreign), kDrawFill, nullptr), kInvalidArgument);
	EXPECT_EQ (device->drawText (u"x", rect, static_cast<IFontFace*> (foreign), kRed, 0), kInvalidArgument);
	// The two blits answer kResultFalse, whereas path, text and batches answer kInvalidArgument.
	EXPECT_EQ (device->drawBitmap (static_cast<IPlatformBitmap*> (foreign), rect, point, 1.0), kResultFalse);
	EXPECT_EQ (device->drawBitmapScaled (static_cast<IPlatformBitmap*> (foreign), rect, 1.0), kResultFalse);
	EXPECT_EQ (device->drawFastLines (static_cast<IFastLines*> (foreign)), kInvalidArgument);
	EXPECT_EQ (device->drawFastRects (static_cast<IFastRects*> (foreign), kDrawFill), kInvalidArgument);
	EXPECT_EQ (factory->createBitmapDrawDevice (static_cast<IPlatformBitmap*> (foreign)), nullptr);
}

TEST_F (GdiPlusDrawing, PathsFillUnderTheirOwnTransform)
{
	Owned<IGraphicsPath> path (factory->createPath ());
	ASSERT_TRUE (path);
	{
		// The accessor is released at the end of the block, so the figure is complete before the
		// path is drawn.
		Owned<IPathAccessor> accessor (path->openAccessor ());
		const double a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {4, 4}, d[2] = {0, 4};
		accessor->beginFigure (a, true);
		accessor->addLine (b);
		accessor->addLine (c);
		accessor->addLine (d);
		accessor->endFigure (true);
	}
	Owned<IPlatformBitmap> bitmap (newBitmap (20, 20));
	{
		Owned<IDrawDevice> device (deviceOn (bitmap));
		const double device_shift[6] = {1, 0, 0, 1, 1, 1};
		device->concatTransform (device_shift);
		device->setFillColor (kBlue);
		// Combined with the device's shift the square would start at (11, 11) and cover (14, 14);
		// replacing it puts the square on columns and rows 10 to 13.
		const double own[6] = {1, 0, 0, 1, 10, 10};  // replaces the device's for this call
		EXPECT_EQ (device->drawPath (path, kDrawFill, own), kResultOk);
		// The same path again without a transform of its own, to show that the device's shift of
		// (1, 1) is back in force.
		device->drawPath (path, kDrawFill, nullptr);
	}
	EXPECT_EQ (pixelAt (bitmap, 10, 10), kBlue);
	EXPECT_EQ (pixelAt (bitmap, 13, 13), kBlue);
	EXPECT_EQ (pixelAt (bitmap, 14, 14), 0u);
	EXPECT_EQ (pixelAt (bitmap, 1, 1), kBlue);  // back to the device transform
	EXPECT_EQ (pixelAt (bitmap, 0, 0), 0u);
}

TEST_F (GdiPlusDrawing, BatchesDrawAsConnectedLinesOrSegments)
{
	Owned<IPlatformBitmap> bitmap (newBitmap (40, 40));
	{
		Owned<IDrawDevice> device (deviceOn (bitmap));
		device->setLineColor (kRed);
		Owned<IFastLines> lines (device->createFastLines (0));
		ASSERT_TRUE (lines);
		// isPolyline and countPoints are reached through the concrete class, not the interface.
		auto* batch = static_cast<GdiPlusFastLines*> (static_cast<IFastLines*> (lines));
		const double p0[2] = {0, 0}, p1[2] = {10, 0}, p2[2] = {10, 10}, p3[2] = {20, 20}, p4[2] = {30, 20};
		lines->addLine (p0, p1);
		// Starts exactly where the line before ended, which is what keeps the batch a single
		// connected line.
		lines->addLine (p1, p2);
		EXPECT_TRUE (batch->isPolyline ());
		// p3 is not p2, so the chain breaks here; the next line does continue from p4, but that
		// does not mend it.
		lines->addLine (p3, p4);
		EXPECT_FALSE (batch->isPolyline ());
		const double p5[2] = {30, 30};
		lines->addLine (p4, p5);
		EXPECT_FALSE (batch->isPolyline ());  // broken for good
		// Four lines with two points each; a shared point is stored twice.
		EXPECT_EQ (batch->countPoints (), 8);
		EXPECT_EQ (device->drawFastLines (lines), kResultOk);

		Owned<IFastRects> rects (device->createFastRects (0));
		auto* rectBatch = static_cast<GdiPlusFastRects*> (static_cast<IFastRects*> (rects));
		device->setFillColor (kBlue);
		// Eleven rectangles, one more than the first capacity of 10, so that the last one forces
		// the batch to grow.
		for (int i = 0; i < 11; i++)
		{
			// x runs from 2.9 to 12.9 and is rounded down to 2 to 12. Each rectangle is one wide,
			// so together they form an unbroken strip on rows 30 and 31.
			const double r[4] = {2.9 + i, 30.7, 1, 2};
			EXPECT_EQ (rects->addRect (r), kResultOk);
			EXPECT_EQ (rectBatch->getCapacity (), i < 10 ? 10 : 22);
		}
		EXPECT_EQ (rectBatch->getRects ()[0].X, 2.0f);
		EXPECT_EQ (rectBatch->getRects ()[0].Y, 30.0f);
		EXPECT_EQ (device->drawFastRects (rects, kDrawFill), kResultOk);
	}
	// Column 10 belongs to the corner where the level line meets the upright one.
	EXPECT_EQ (inkAlongRow (bitmap, 0, 40, kRed), (std::vector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
	EXPECT_EQ (pixelAt (bitmap, 10, 5), kRed);
	EXPECT_EQ (pixelAt (bitmap, 25, 20), kRed);
	// (15, 15) lies halfway between p2 (10, 10) and p3 (20, 20), so it would be red if the batch
	// were drawn as one connected line.
	EXPECT_EQ (pixelAt (bitmap, 15, 15), 0u);  // no line between the pieces
	EXPECT_EQ (inkAlongRow (bitmap, 31, 40, kBlue), (std::vector<int> {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}
