// Bitmaps of the drawing model on the real engines: the pixels are read back
// from the engines' own bitmaps on the stand-in's surfaces.

#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/graphicstypes.h"
#include "gui/os/win/igraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each test once per engine name. The helpers read and write through UBitmapAccess on the
// platform bitmap, so a result is checked in the engine's own pixels and not in a copy kept by
// UBitmap.
class BitmapOnEngine: public ::testing::TestWithParam<std::string>
{
protected:
	void SetUp () override
	{
		IGraphicsFactory* factory = createGraphicsFactory (GetParam ().c_str ());
		ASSERT_NE (factory, nullptr);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override { setGraphicsFactory (nullptr); }

	// Returns a new bitmap filled with one colour, which the caller must release. Colours are
	// straight ARGB with alpha in the top byte: 0xFFFF0000 is opaque red.
	static UBitmap* make (int32 width, int32 height, uint32 argb)
	{
		UBitmap* bitmap = new UBitmap (UPoint (width, height));
		UBitmapAccess access (bitmap->getPlatformBitmap (), kAccessWrite);
		for (int32 y = 0; y < height; y++)
		{
			// next () steps along the row, so the position is set afresh at the start of each row.
			access.moveTo (0, uint32 (y));
			for (int32 x = 0; x < width; x++, access.next ())
				access.setPixel (argb);
		}
		return bitmap;
	}
	static void set (UBitmap* bitmap, int32 x, int32 y, uint32 argb)
	{
		UBitmapAccess access (bitmap->getPlatformBitmap (), kAccessWrite);
		ASSERT_TRUE (access.moveTo (uint32 (x), uint32 (y)));
		access.setPixel (argb);
	}
	static uint32 at (UBitmap* bitmap, int32 x, int32 y)
	{
		UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
		// A position outside the bitmap gives a marker value that none of the expected colours
		// equals, so the comparison fails visibly.
		if (!access.moveTo (uint32 (x), uint32 (y)))
			return 0xDEADBEEF;
		return access.getPixel ();
	}
};

TEST_P (BitmapOnEngine, SizesWithoutAreaMakeNoBitmap)
{
	UBitmap empty (UPoint (0, 10));
	EXPECT_FALSE (empty.isValid ());
	EXPECT_EQ (empty.getWidth (), 0);
	UBitmap made (UPoint (3, 2));
	ASSERT_TRUE (made.isValid ());
	EXPECT_EQ (made.getWidth (), 3);
	EXPECT_EQ (made.getHeight (), 2);
}

TEST_P (BitmapOnEngine, WhiteKeyDrawsOnlyTheOtherPixels)
{
	UBitmap* source = make (2, 1, 0xFFFFFFFF);
	set (source, 1, 0, 0xFFFF0000);
	UBitmap* target = make (2, 1, 0xFF0000FF);
	ASSERT_TRUE (target->drawBitmapInto (source, URect (0, 0, 2, 1), URect (0, 0, 2, 1), UBitmap::kWhiteTransparent));
	EXPECT_EQ (at (target, 0, 0), 0xFF0000FFu) << "white was the key";
	EXPECT_EQ (at (target, 1, 0), 0xFFFF0000u);
	// The key is applied to the source itself and stays there after the draw.
	EXPECT_TRUE (source->isColorKeyApplied ());
	source->release ();
	target->release ();
}

TEST_P (BitmapOnEngine, OpacityZeroDrawsNothingAndSucceeds)
{
	UBitmap* source = make (2, 2, 0xFFFF0000);
	source->setOpacity (0.0);
	UBitmap* target = make (2, 2, 0xFF00FF00);
	// Success does not mean that pixels changed: at opacity 0 the call returns true and the target
	// stays green. The same call at opacity 1 then shows that nothing else held the drawing back.
	EXPECT_TRUE (target->drawBitmapInto (source, URect (0, 0, 2, 2), URect (0, 0, 2, 2), UBitmap::kPlain));
	EXPECT_EQ (at (target, 1, 1), 0xFF00FF00u);
	source->setOpacity (1.0);
	EXPECT_TRUE (target->drawBitmapInto (source, URect (0, 0, 2, 2), URect (0, 0, 2, 2), UBitmap::kPlain));
	EXPECT_EQ (at (target, 1, 1), 0xFFFF0000u);
	source->release ();
	target->release ();
}

TEST_P (BitmapOnEngine, ACopyBakesOpacityIntoItsPixels)
{
	UBitmap* source = make (1, 1, 0xFFFF0000);
	source->setOpacity (0.5);
	UBitmap copy (*source);
	// The copy starts at full opacity because its pixels already carry the half: 255 * 0.5 = 127.5
	// in alpha. Keeping 0.5 as well would apply it twice.
	EXPECT_EQ (copy.getOpacity (), 1.0);
	uint32 pixel = at (&copy, 0, 0);
	EXPECT_NEAR (double (pixel >> 24), 127.5, 1.5);
	// Premultiplied red would read about 128 here.
	EXPECT_NEAR (double ((pixel >> 16) & 0xFF), 255.0, 2.0) << "straight colour stays red";
	source->release ();
}

TEST_P (BitmapOnEngine, ScaledCopiesAverageAndKeepUniformColours)
{
	UBitmap* source = make (8, 8, 0xFF204060);
	for (int32 quality : {0, 1, 2})
	{
		UBitmap* scaled = source->createScaledCopy (Point (2, 2), quality);
		ASSERT_NE (scaled, nullptr) << quality;
		EXPECT_EQ (scaled->getWidth (), 2);
		uint32 pixel = at (scaled, 1, 1);
		// Averaging equal pixels must give the same colour; the tolerance of 2 leaves room for
		// rounding, so red may be 30 to 34.
		EXPECT_NEAR (double ((pixel >> 16) & 0xFF), 0x20, 2) << quality;
		EXPECT_NEAR (double ((pixel >> 8) & 0xFF), 0x40, 2) << quality;
		EXPECT_NEAR (double (pixel & 0xFF), 0x60, 2) << quality;
		scaled->release ();
	}
	source->release ();
}

TEST_P (BitmapOnEngine, OpaqueBoundsOfOnePixel)
{
	UBitmap* bitmap = make (5, 4, 0);
	set (bitmap, 3, 2, 0xFF000000);
	// Goes in as the area to search and comes back narrowed to the opaque part.
	URect area (0, 0, 5, 4);
	UBitmap::getOpaqueBounds (bitmap, area, 0.5f);
	// Right and bottom are exclusive, so the single pixel at (3, 2) gives 3, 2, 4, 3. It is black,
	// like the empty pixels around it, so alpha decides and not colour.
	EXPECT_EQ (area.rect, Rect (3, 2, 4, 3));
	bitmap->release ();
}

INSTANTIATE_TEST_SUITE_P (Engines, BitmapOnEngine, ::testing::Values ("GDI", "GDI+"),
                          [] (const ::testing::TestParamInfo<std::string>& info) {
	                          // GoogleTest allows only letters, digits and underscores in these
	                          // names, so "GDI+" cannot be used as it is.
	                          return info.param == "GDI" ? std::string ("Gdi") : std::string ("GdiPlus");
                          });

} // namespace
