/*
 * Checks how the texture views map a bitmap onto their own area, mostly by comparing the source
 * and destination rectangles recorded while a view paints. The painting tests place views under
 * the fixture's root and read the Painted records that come back; others ask a view directly for
 * its origin, reference size or source rectangle. Figures taken from the parent rest on a root of
 * 400 x 300, so a root of another size would change them.
 */
#include "gui/controls/utextureview.h"

#include "gui/app/uwindow.h"
#include "paintlog.h"

#include <gtest/gtest.h>

namespace textureview_test {

using namespace controls_paint;

using TextureViewTest = PaintingTest;

TEST_F (TextureViewTest, TilesStartAtTheOriginsNonNegativeRemainder)
{
	// The tile's left and top are minus the origin modulo the tile size. 100 leaves 36, hence -36;
	// -10 must leave 54, whereas the % of C++ would leave -10 and start the tile at 10, with a gap
	// before it. Exact multiples such as 128 and -64 give 0.
	EXPECT_EQ (UTextureTiledView::firstTile (UPoint (100, 70), 64, 64).rect, Rect (-36, -6, 28, 58));
	EXPECT_EQ (UTextureTiledView::firstTile (UPoint (-10, 0), 64, 64).rect, Rect (-54, 0, 10, 64));
	EXPECT_EQ (UTextureTiledView::firstTile (UPoint (128, -64), 64, 64).rect, Rect (0, 0, 64, 64));
}

TEST_F (TextureViewTest, SiblingTilesAlignedToTheParentMeetSeamlessly)
{
	UBitmap* texture = bitmap (64, 64);
	auto* left = root->place (new UTextureTiledView (URect (10, 20, 110, 120), texture, UTextureViewBase::kParent, 255));
	auto* right =
	    root->place (new UTextureTiledView (URect (110, 20, 190, 120), texture, UTextureViewBase::kParent, 255));
	// Sums the painted areas: 100 x 100 from the left view and 80 x 100 from the right. The seam
	// at 110 falls inside a tile, so the right view has to begin at texture column 46, because 110
	// is 64 + 46.
	int32 covered = 0;
	for (UView* view : {static_cast<UView*> (left), static_cast<UView*> (right)})
		for (const Painted& p : drawn (view))
		{
			ASSERT_EQ (p.bitmap, texture);
			EXPECT_EQ (p.source.getWidth (), p.destination.getWidth ());
			EXPECT_EQ (p.source.getHeight (), p.destination.getHeight ());
			// The texture pixel at each place is the parent's coordinate modulo 64.
			EXPECT_EQ (p.destination.left % 64, p.source.left) << p.destination.left;
			EXPECT_EQ (p.destination.top % 64, p.source.top) << p.destination.top;
			covered += p.destination.getWidth () * p.destination.getHeight ();
		}
	EXPECT_EQ (covered, 180 * 100) << "every pixel of both views once";
}

TEST_F (TextureViewTest, AScaleViewShowsItsShareOfTheStretchedTexture)
{
	// Half the parent's size each way, so the view's coordinates are halved to find its source:
	// 100 to 50, 60 to 30, 150 to 75 and 90 to 45.
	UBitmap* texture = bitmap (200, 150);
	// The parent 400 x 300 as reference area, drawn.
	auto* view = root->place (new UTextureScaleView (URect (100, 60, 150, 90), texture, UTextureViewBase::kParent, 255));
	std::vector<Painted> parts = drawn (view);
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].source, Rect (50, 30, 75, 45));
	EXPECT_EQ (parts[0].destination, Rect (100, 60, 150, 90));

	// The same in a window of 400 x 300.
	UWindow window (URect (0, 0, 400, 300), 0, "texture");
	auto* inWindow = new UTextureScaleView (URect (100, 60, 150, 90), texture, UTextureViewBase::kWindow, 255);
	window.addView (inWindow);
	URect source;
	ASSERT_TRUE (inWindow->getSourceRect (source));
	EXPECT_EQ (source.rect, Rect (50, 30, 75, 45));
	UPoint size;
	ASSERT_TRUE (inWindow->getReferenceSize (size));
	EXPECT_EQ (size.point, Point (400, 300));
	window.removeAllViews ();
}

TEST_F (TextureViewTest, OpacityAppliesWhileDrawingOnly)
{
	UBitmap* texture = bitmap (64, 64);
	// Differs from 128 / 255, about 0.502, so the record shows that the view's opacity replaces
	// the bitmap's: a product would be about 0.452. The views share this bitmap, and 0.9 must be
	// back after each drawing.
	texture->setOpacity (0.9);
	for (UView* view : {static_cast<UView*> (root->place (new UTextureTiledView (URect (0, 0, 30, 30), texture, 0, 128))),
	                    static_cast<UView*> (root->place (new UTextureScaleView (URect (0, 0, 30, 30), texture, 0, 128))),
	                    static_cast<UView*> (root->place (new UTextureImageView (URect (0, 0, 30, 30), texture, 128)))})
	{
		std::vector<Painted> parts = drawn (view);
		ASSERT_FALSE (parts.empty ());
		EXPECT_NEAR (parts[0].opacity, 128.0 / 255.0, 1e-9) << view->className ();
		EXPECT_DOUBLE_EQ (texture->getOpacity (), 0.9) << view->className ();
	}
}

TEST_F (TextureViewTest, AnUnknownAlignDrawsNothing)
{
	UBitmap* texture = bitmap (64, 64);
	auto* tiled = root->place (new UTextureTiledView (URect (0, 0, 30, 30), texture, 12, 255));
	auto* scaled = root->place (new UTextureScaleView (URect (0, 0, 30, 30), texture, 12, 255));
	EXPECT_TRUE (drawn (tiled).empty ());
	EXPECT_TRUE (drawn (scaled).empty ());
	// Both getters report the unknown align through their result, so a caller has to test that
	// before using p.
	UPoint p;
	EXPECT_FALSE (tiled->getOrigin (p));
	EXPECT_FALSE (tiled->getReferenceSize (p));
}

TEST_F (TextureViewTest, AncestorsAreCountedUpToTheTopOfTheChain)
{
	UBitmap* texture = bitmap (64, 64);
	auto* middle = root->place (new UView (URect (20, 10, 220, 210), nullptr));
	// Align 2 counts ancestors: middle is the first, root the second. The origin adds the offsets
	// on the way, 5 + 20 = 25 and 7 + 10 = 17.
	auto* view = new UTextureTiledView (URect (5, 7, 55, 57), texture, 2, 255);
	middle->addView (view);
	UPoint origin (0, 0), size;
	ASSERT_TRUE (view->getOrigin (origin));
	EXPECT_EQ (origin.point, Point (25, 17)) << "two levels up: the root";
	ASSERT_TRUE (view->getReferenceSize (size));
	EXPECT_EQ (size.point, Point (400, 300));
	auto* outer = new UTextureTiledView (URect (5, 7, 55, 57), texture, 8, 255);
	middle->addView (outer);
	// Cleared so that the first view's 25, 17 cannot pass for the second view's answer.
	origin = UPoint (0, 0);
	outer->getOrigin (origin);
	EXPECT_EQ (origin.point, Point (25, 17)) << "the chain ends at the root";
	outer->getReferenceSize (size);
	EXPECT_EQ (size.point, Point (400, 300)) << "the last ancestor found";

	auto* image = root->place (new UTextureImageView (URect (0, 0, 100, 100), texture, 255));
	// The count below must see the records of this one call alone.
	root->log->list.clear ();
	image->passRectToSubviews (URect (10, 10, 50, 200));
	ASSERT_EQ (root->log->list.size (), 1u);
	// The update reaches down to 200 and the view to 100, but the texture ends at 64, the nearest
	// limit.
	EXPECT_EQ (root->log->list[0].source, Rect (10, 10, 50, 64)) << "the texture, clipped to the update";
	EXPECT_EQ (root->log->list[0].destination, Rect (10, 10, 50, 64));
}

} // namespace textureview_test
