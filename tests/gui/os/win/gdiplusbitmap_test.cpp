// GDI+ bitmaps with their pixel accessors, and GDI+ paths.

#include "gui/os/win/gdiplusbitmap.h"

#include "gdiplusfixture.h"
#include "gui/os/win/gdipluspath.h"

#include <gtest/gtest.h>

using GdiPlusBitmaps = GdiPlusEngine;
using GdiPlusPaths = GdiPlusEngine;

TEST_F (GdiPlusBitmaps, AccessorsHandOutRowsAndCommitWrittenPixelsOnRelease)
{
	Owned<IPlatformBitmap> bitmap (newBitmap (5, 3));
	ASSERT_TRUE (bitmap);
	double size[2] = {0, 0};
	EXPECT_EQ (bitmap->getSize (size), size);
	EXPECT_EQ (size[0], 5);
	EXPECT_EQ (size[1], 3);
	EXPECT_EQ (pixelAt (bitmap, 4, 2), 0u);  // made transparent black

	// Straight values written through mode 2 ...
	IBitmapAccessor* accessor = bitmap->openAccessor (kAccessWrite);
	ASSERT_NE (accessor, nullptr);
	EXPECT_EQ (accessor->getPixelFormat (), kPixelBGRA);
	EXPECT_EQ (accessor->getRowBytes (), 20);
	EXPECT_EQ (accessor->getRowAddress (3), nullptr);
	EXPECT_EQ (accessor->getRowAddress (-1), nullptr);
	auto* last = static_cast<uint8_t*> (accessor->getRowAddress (2));
	ASSERT_NE (last, nullptr);
	EXPECT_EQ (static_cast<uint8_t*> (accessor->getRowAddress (1)) + 20, last);
	const uint8_t halfRed[4] = {0, 0, 200, 128};  // blue, green, red, alpha
	memcpy (last + 4 * 4, halfRed, 4);
	// ... while the lock is held no second accessor opens.
	EXPECT_EQ (bitmap->openAccessor (0), nullptr);
	accessor->release ();

	// ... are in the bitmap after the release, in both forms.
	EXPECT_EQ (pixelAt (bitmap, 4, 2), 0x80C80000u);
	EXPECT_NEAR (int ((pixelAt (bitmap, 4, 2, true) >> 16) & 0xFF), 200 * 128 / 255, 1);
}

TEST_F (GdiPlusPaths, FiguresStayOpenUntilClosedAndBoundsCoverEveryPoint)
{
	Owned<IGraphicsPath> path (factory->createPath ());
	ASSERT_TRUE (path);
	double bounds[4] = {-1, -1, -1, -1};
	{
		Owned<IPathAccessor> accessor (path->openAccessor ());
		const double start[2] = {2, 3}, right[2] = {12, 3}, down[2] = {12, 9};
		accessor->beginFigure (start, true);
		accessor->addLine (right);
		accessor->addLine (down);
		accessor->endFigure (false);  // left open
		const double second[2] = {20, 20}, c1[2] = {24, 20}, c2[2] = {24, 24}, end[2] = {20, 24};
		accessor->beginFigure (second, false);
		accessor->addBezier (c1, c2, end);
		accessor->endFigure (true);
	}
	ASSERT_EQ (path->getBounds (bounds), kResultOk);
	EXPECT_DOUBLE_EQ (bounds[0], 2);
	EXPECT_DOUBLE_EQ (bounds[1], 3);
	// The curve reaches x = 23; GDI+ may bound it by its control points (x = 24).
	EXPECT_GE (bounds[0] + bounds[2], 23 - 0.1);
	EXPECT_LE (bounds[0] + bounds[2], 24);
	EXPECT_DOUBLE_EQ (bounds[1] + bounds[3], 24);

	// Outlined, the open figure has no closing edge from (12, 9) back to (2, 3),
	// and no line joins the two figures.
	Owned<IPlatformBitmap> bitmap (newBitmap (30, 30));
	{
		Owned<IDrawDevice> device (deviceOn (bitmap));
		device->setLineColor (0xFF000000);
		device->drawPath (path, kDrawOutline, nullptr);
	}
	EXPECT_EQ (pixelAt (bitmap, 7, 3), 0xFF000000u);
	EXPECT_EQ (pixelAt (bitmap, 12, 6), 0xFF000000u);
	EXPECT_EQ (pixelAt (bitmap, 7, 6), 0u);   // on the closing edge
	EXPECT_EQ (pixelAt (bitmap, 16, 14), 0u);  // between the figures
	EXPECT_EQ (pixelAt (bitmap, 20, 22), 0xFF000000u);  // the second figure's closing edge
}
