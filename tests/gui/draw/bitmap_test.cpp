/*
 * Bitmaps are drawn, copied, filtered, tiled and saved against a fake graphics factory, and the
 * tests compare the calls that reach it. Draws on the device land in engine->log, draws into
 * offscreen bitmaps in factory->offscreenLog and filter runs in factory->filters.runs, while pixel
 * results are read straight from the memory bitmaps. The factory is process-wide, so each fixture
 * installs it in SetUp and takes it out in TearDown, after the objects made from it are gone. The
 * saving tests also drop the cached codec list, which would otherwise outlive their factory.
 */
#include "gui/draw/ubitmap.h"

#include "collect/cmarray.h"
#include "gui/app/uview.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "storage/ffiletype.h"
#include "storage/tempfolder.h"
#include "bitmapengine.h"
#include "savefaults.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

// A physical device on a bitmap-logging engine device, with a factory that
// makes memory bitmaps and logging filters as the process-wide one.
class BitmapTest: public ::testing::Test
{
protected:
	// The factory is in place before the device gets its engine, so whatever is created from here
	// on comes from the test's factory.
	void SetUp () override
	{
		engine = new BitmapDevice;
		factory = new BitmapFactory (engine->log);
		setGraphicsFactory (factory);
		// The process-wide slot keeps the factory alive after this release; the member stays
		// usable until TearDown empties the slot.
		factory->release ();
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engine);
		engine->release ();
		// Calls logged while the device was being set up are dropped, so tests can compare the
		// whole log.
		engine->log.clear ();
	}
	void TearDown () override
	{
		device->release ();
		setGraphicsFactory (nullptr);
		// Each test has to release its bitmaps before it ends; one that is still alive here fails
		// the test.
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	// A bitmap whose memory pixels the test fills.
	UBitmap* make (int32 width, int32 height, uint32 argb = 0xFF102030)
	{
		// The caller owns the bitmap. The colour is ARGB, opaque by default.
		UBitmap* bitmap = new UBitmap (UPoint (width, height));
		// The fill goes directly to the memory and leaves no entry in accessModes, which the white
		// key test relies on when it expects exactly one access.
		pixels (bitmap)->fill (argb);
		return bitmap;
	}
	// The pointer is borrowed and goes stale when an in-place filter swaps the platform bitmap, so
	// fetch it again after such a call.
	static MemoryBitmap* pixels (UBitmap* bitmap) { return asMemory (bitmap->getPlatformBitmap ()); }

	BitmapDevice* engine = nullptr;
	BitmapFactory* factory = nullptr;
	UPhysicalDrawDevice* device = nullptr;
};

} // namespace

TEST_F (BitmapTest, BitmapWithoutAreaIsInvalidAndDrawsNothing)
{
	// A zero or negative value in one dimension is enough, whatever the other one is.
	for (UPoint size : {UPoint (0, 10), UPoint (10, 0), UPoint (-3, 5)})
	{
		UBitmap bitmap (size);
		EXPECT_FALSE (bitmap.isValid ());
		EXPECT_EQ (bitmap.getWidth (), 0);
		EXPECT_EQ (bitmap.getHeight (), 0);
		EXPECT_FALSE (bitmap.draw (device, URect (0, 0, 10, 10), URect (0, 0, 10, 10), 0));
		// The copy of an invalid bitmap keeps size and opacity, and stays invalid.
		bitmap.setOpacity (0.25);
		UBitmap copy (bitmap);
		EXPECT_FALSE (copy.isValid ());
		EXPECT_EQ (copy.getOpacity (), 0.25);
	}
	// The factory was never asked for a bitmap, so the size is checked before anything is created.
	EXPECT_TRUE (factory->bitmaps.created.empty ());
	EXPECT_TRUE (engine->log.empty ());
}

TEST_F (BitmapTest, BitmapWithoutBitmapFactoryKeepsItsSizeButIsInvalid)
{
	// This must be off before the constructor runs, as that is where the platform bitmap is
	// requested.
	factory->giveBitmaps = false;
	UBitmap bitmap (UPoint (4, 5));
	EXPECT_FALSE (bitmap.isValid ());
	// The width reads 0 although 4 was asked for: without a platform bitmap there is no width to
	// report.
	EXPECT_EQ (bitmap.getWidth (), 0);
	EXPECT_FALSE (bitmap.fillColor (UColor (uint32 (0xFFFFFFFF)), 0));
}

TEST_F (BitmapTest, CreatedBitmapTakesSizeAndOptions)
{
	UBitmap plain (UPoint (7, 3));
	UBitmap opaque (UPoint (7, 3), UBitmap::kAlphaUnused);
	EXPECT_TRUE (plain.isValid ());
	EXPECT_EQ (plain.getWidth (), 7);
	EXPECT_EQ (plain.getHeight (), 3);
	EXPECT_EQ (plain.getBitsPerPixel (), 32);
	// The option given to the constructor arrives at the platform bitmap as 1, and none as 0.
	EXPECT_EQ (pixels (&plain)->options, 0u);
	EXPECT_EQ (pixels (&opaque)->options, 1u);
	EXPECT_EQ (plain.getSourceBitmap (), &plain);

	IPlatformBitmap* handed = nullptr;
	ASSERT_EQ (plain.queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&handed)), kResultOk);
	EXPECT_EQ (handed, plain.getPlatformBitmap ());
	// A successful queryInterface hands out a reference of its own, which is given back here;
	// without that the alive count in TearDown would not reach zero.
	handed->release ();
	UBitmap empty;
	EXPECT_EQ (empty.queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&handed)), kNoInterface);
}

// Nothing to draw counts as success, for the unscaled and the scaled call alike, and neither
// reaches the engine.
TEST_F (BitmapTest, OpacityZeroDrawsNothingAndSucceeds)
{
	UBitmap* bitmap = make (10, 10);
	bitmap->setOpacity (0.0);
	EXPECT_TRUE (bitmap->draw (device, URect (0, 0, 10, 10), URect (5, 5, 15, 15), 0));
	EXPECT_TRUE (bitmap->draw (device, URect (0, 0, 10, 10), URect (0, 0, 30, 30), 0));
	device->drawBitmapAlpha (bitmap, URect (0, 0, 10, 10), URect (0, 0, 10, 10), 0);
	EXPECT_TRUE (engine->log.empty ());
	bitmap->release ();
}

TEST_F (BitmapTest, DrawingPicksUnscaledWholeOrSectionCalls)
{
	struct Case
	{
		URect source, dest;
		EngineCall expected;
		bool throughSection;
	};
	// An unscaled call logs source x, y, width and height, then the target position and the
	// opacity; a scaled one logs the target rectangle and the opacity. In the second case the
	// source runs from 5 to 15 and from 6 to 16, but the bitmap ends at 10, which leaves 5 by 4 at
	// the same target position. The scaled call has no source, so scaling a part of the bitmap
	// needs a section first.
	const Case cases[] = {
	    // Same size: the source is cut at the bitmap's right and bottom edges.
	    {URect (2, 3, 8, 9), URect (20, 30, 26, 36), {"drawBitmap", {2, 3, 6, 6, 20, 30, 0.5}}, false},
	    {URect (5, 6, 15, 16), URect (0, 0, 10, 10), {"drawBitmap", {5, 6, 5, 4, 0, 0, 0.5}}, false},
	    {URect (0, 0, 10, 10), URect (1, 2, 21, 42), {"drawBitmapScaled", {1, 2, 20, 40, 0.5}}, false},
	    {URect (0, 0, 5, 5), URect (0, 0, 20, 20), {"drawBitmapScaled", {0, 0, 20, 20, 0.5}}, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::PrintToString (c.expected));
		UBitmap* bitmap = make (10, 10);
		bitmap->setOpacity (0.5);
		// The logs are emptied for each case so that index 0 is the call of this case.
		engine->log.clear ();
		engine->drawn.clear ();
		EXPECT_TRUE (bitmap->draw (device, c.source, c.dest, 0));
		ASSERT_EQ (engine->log.size (), 1u);
		EXPECT_EQ (engine->log[0], c.expected);
		// A section has a platform bitmap of its own, so a different pointer tells that the draw
		// went through one.
		EXPECT_EQ (engine->drawn[0] != bitmap->getPlatformBitmap (), c.throughSection);
		bitmap->release ();
	}
}

TEST_F (BitmapTest, DeviceHandsBitmapCallsToTheBitmap)
{
	UBitmap* bitmap = make (10, 8);
	device->drawBitmap (bitmap, UPoint (3, 4), 0);
	device->drawBitmapAlpha (bitmap, URect (0, 0, 10, 8), URect (0, 0, 10, 8), 51);
	device->drawBitmapRect (bitmap, URect (0, 0, 10, 8), URect (0, 0, 20, 16), 0);
	device->drawBitmap (nullptr, UPoint (3, 4), 0);
	// Four calls give three entries, because the null bitmap is skipped. The alpha of 51 arrives
	// as 51 / 255 = 0.2, and the call with just a point uses the whole bitmap as its source.
	EngineLog expected = {{"drawBitmap", {0, 0, 10, 8, 3, 4, 1.0}},
	                      {"drawBitmap", {0, 0, 10, 8, 0, 0, 0.2}},
	                      {"drawBitmapScaled", {0, 0, 20, 16, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	bitmap->release ();
}

TEST_F (BitmapTest, DrawingWithoutEngineDeviceFails)
{
	UBitmap* bitmap = make (4, 4);
	// This device never gets an engine device, and the draw reports that as false.
	UPhysicalDrawDevice* bare = new UPhysicalDrawDevice;
	EXPECT_FALSE (bitmap->draw (bare, URect (0, 0, 4, 4), URect (0, 0, 4, 4), 0));
	bare->release ();
	bitmap->release ();
}

TEST_F (BitmapTest, WhiteKeyModeTurnsOnlyOpaqueWhiteTransparentOnce)
{
	UBitmap* bitmap = make (4, 1);
	MemoryBitmap* memory = pixels (bitmap);
	// The last three values each miss opaque white: two by their alpha, one by a single step of
	// blue. The vector is replaced whole, so it must hold width times height values.
	memory->pixels = {0xFFFFFFFF, 0xFEFFFFFF, 0x80FFFFFF, 0xFFFFFFFE};
	EXPECT_TRUE (bitmap->draw (device, URect (0, 0, 4, 1), URect (0, 0, 4, 1), UBitmap::kWhiteTransparent));
	EXPECT_EQ (memory->pixels, (std::vector<uint32> {0, 0xFEFFFFFF, 0x80FFFFFF, 0xFFFFFFFE}));
	EXPECT_TRUE (bitmap->isColorKeyApplied ());
	EXPECT_EQ (memory->accessModes, std::vector<uint32> {kAccessWrite});

	// A second draw leaves white that appeared since alone.
	memory->at (0, 0) = 0xFFFFFFFF;
	bitmap->draw (device, URect (0, 0, 4, 1), URect (0, 0, 4, 1), UBitmap::kWhiteTransparent);
	// The applied flag keeps the second draw from keying again. The drawing itself still happens,
	// hence two engine calls.
	EXPECT_EQ (memory->at (0, 0), 0xFFFFFFFFu);
	EXPECT_EQ (engine->calls ("drawBitmap").size (), 2u);

	// The plain mode never keys.
	UBitmap* plain = make (1, 1, 0xFFFFFFFF);
	plain->draw (device, URect (0, 0, 1, 1), URect (0, 0, 1, 1), 0);
	EXPECT_EQ (pixels (plain)->at (0, 0), 0xFFFFFFFFu);
	plain->release ();
	bitmap->release ();
}

TEST_F (BitmapTest, DisabledModeDrawsADesaturatedSectionWithTheOpacityBakedIn)
{
	UBitmap* bitmap = make (10, 10, 0xFFFFFFFF);
	bitmap->setOpacity (0.5);
	EXPECT_TRUE (bitmap->draw (device, URect (2, 2, 6, 6), URect (0, 0, 4, 4), UBitmap::kDisabledWhiteTransparent));
	ASSERT_EQ (factory->filters.runs.size (), 1u);
	EXPECT_EQ (factory->filters.runs[0].name, "Desaturate");
	EXPECT_EQ (factory->filters.runs[0].parameters["grayFactor"], std::vector<double> {0.5});
	// The alpha factor is the bitmap's opacity. Since the filter has applied it, the draw below
	// must use 1.0, or the result would come out at 0.5 * 0.5 = 0.25.
	EXPECT_EQ (factory->filters.runs[0].parameters["alphaFactor"], std::vector<double> {0.5});
	// The section (keyed white, opacity baked) is drawn whole at opacity 1.
	EngineLog expected = {{"drawBitmap", {0, 0, 4, 4, 0, 0, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	// Without the filter the draw fails and does not fall back to the normal look; the log still
	// holds just the earlier call.
	factory->filters.missing.insert ("Desaturate");
	EXPECT_FALSE (bitmap->draw (device, URect (2, 2, 6, 6), URect (0, 0, 4, 4), UBitmap::kDisabled));
	EXPECT_EQ (engine->log.size (), 1u);
	bitmap->release ();
}

TEST_F (BitmapTest, CopyOfHalfTransparentBitmapBakesTheOpacityIntoItsPixels)
{
	UBitmap* bitmap = make (3, 2, 0xFF102030);
	bitmap->setOpacity (0.5);
	UBitmap* copy = static_cast<UBitmap*> (bitmap->clone ());
	ASSERT_TRUE (copy->isValid ());
	// The copy has pixels of its own, so later changes to one bitmap do not show in the other.
	EXPECT_NE (copy->getPlatformBitmap (), bitmap->getPlatformBitmap ());
	EXPECT_EQ (copy->getOpacity (), 1.0);
	EXPECT_EQ (copy->getWidth (), 3);
	EXPECT_EQ (copy->getHeight (), 2);
	// 0xFF * 0.5 is 127.5, cut to 0x7F, in all 3 * 2 pixels. The colour part stays as it was, and
	// the copy's opacity is back at 1.0 so that the half is not applied twice.
	EXPECT_EQ (pixels (copy)->pixels, std::vector<uint32> (6, 0x7F102030));
	EngineLog expected = {{"drawBitmap", {0, 0, 3, 2, 0, 0, 0.5}}};
	// The pixels are copied by a draw into an offscreen bitmap, so the call shows here and not in
	// the device's log.
	EXPECT_EQ (factory->offscreenLog, expected);
	copy->release ();
	bitmap->release ();
}

TEST_F (BitmapTest, SectionHoldsThatPartOfTheBitmap)
{
	UBitmap* bitmap = make (4, 4);
	// Each pixel encodes its place: the second last hex digit is the row, the last one the column.
	// 0x21 is row 2, column 1.
	for (int32 y = 0; y < 4; y++)
		for (int32 x = 0; x < 4; x++)
			pixels (bitmap)->at (x, y) = 0xFF000000 | uint32 (y * 16 + x);
	// Right and bottom are exclusive: columns 1 and 2 of rows 2 and 3 are taken.
	UBitmap* section = bitmap->createSection (URect (1, 2, 3, 4));
	ASSERT_NE (section, nullptr);
	EXPECT_EQ (section->getWidth (), 2);
	EXPECT_EQ (section->getHeight (), 2);
	EXPECT_EQ (pixels (section)->pixels, (std::vector<uint32> {0xFF000021, 0xFF000022, 0xFF000031, 0xFF000032}));
	section->release ();

	// From 2 to 2 there is no width, and an empty section comes back as null, not as an invalid
	// bitmap.
	EXPECT_EQ (bitmap->createSection (URect (2, 2, 2, 4)), nullptr);
	UBitmap empty;
	EXPECT_EQ (empty.createSection (URect (0, 0, 2, 2)), nullptr);
	bitmap->release ();
}

TEST_F (BitmapTest, ScaledCopiesShrinkInStepsByQuality)
{
	UBitmap* big = make (1000, 1000);
	big->setOpacity (0.75);

	// Asking for the same size still gives a new bitmap that the caller owns, and no filter runs.
	UBitmap* same = big->createScaledCopy (Point (1000, 1000), 0);
	ASSERT_NE (same, nullptr);
	EXPECT_NE (same, big);
	EXPECT_EQ (same->getWidth (), 1000);
	EXPECT_TRUE (factory->filters.runs.empty ());
	same->release ();

	UBitmap* small = big->createScaledCopy (Point (100, 100), 0);
	ASSERT_NE (small, nullptr);
	ASSERT_EQ (factory->filters.runs.size (), 2u);
	EXPECT_EQ (factory->filters.runs[0].name, "PNMScale");
	// 1000 to 100 is more than a halving, so the scaling goes through 550, halfway between the
	// two, before it reaches 100.
	EXPECT_EQ (factory->filters.runs[0].parameters["destinationSize"], (std::vector<double> {550, 550}));
	EXPECT_EQ (factory->filters.runs[1].parameters["destinationSize"], (std::vector<double> {100, 100}));
	EXPECT_EQ (small->getWidth (), 100);
	// On the filter path the copy inherits the opacity as a setting and its pixels stay unfaded;
	// the engine path below fades the pixels and leaves the copy at 1.0.
	EXPECT_EQ (small->getOpacity (), 0.75);
	small->release ();

	// At most halving: one step.
	factory->filters.runs.clear ();
	UBitmap* half = big->createScaledCopy (Point (500, 600), 0);
	ASSERT_NE (half, nullptr);
	EXPECT_EQ (factory->filters.runs.size (), 1u);
	half->release ();

	// The engine stretches for other qualities, with the opacity as alpha.
	factory->offscreenLog.clear ();
	UBitmap* stretched = big->createScaledCopy (Point (20, 30), 2);
	ASSERT_NE (stretched, nullptr);
	EXPECT_EQ (stretched->getWidth (), 20);
	EXPECT_EQ (stretched->getOpacity (), 1.0);
	EngineLog expected = {{"drawBitmapScaled", {0, 0, 20, 30, 0.75}}};
	EXPECT_EQ (factory->offscreenLog, expected);
	stretched->release ();

	// Quality 1 needs the filters as well: without them the answer is null and not a stretched
	// copy.
	factory->giveFilters = false;
	EXPECT_EQ (big->createScaledCopy (Point (100, 100), 1), nullptr);
	big->release ();
}

TEST_F (BitmapTest, FiltersGetTheirNamedParameters)
{
	UBitmap* bitmap = make (4, 4);
	// The casts pick the overload that takes a percentage; another one takes the factor as a
	// float, as the failing tint in a later test does.
	EXPECT_TRUE (bitmap->tint (UColor (uint32 (0xFF00FF00)), int32 (150)));
	EXPECT_TRUE (bitmap->tint (UColor (uint32 (0xFF00FF00)), int32 (50)));
	EXPECT_TRUE (bitmap->adjustHSL (90, 100, -100));
	EXPECT_TRUE (bitmap->mirror (true, false));
	UBitmap* rotated = bitmap->createRotatedCopy (90.0f, true);
	ASSERT_NE (rotated, nullptr);
	rotated->release ();

	auto& runs = factory->filters.runs;
	ASSERT_EQ (runs.size (), 5u);
	EXPECT_EQ (runs[0].name, "Tint");
	EXPECT_FLOAT_EQ (float (runs[0].parameters["factor"][0]), 0.49f);  // 150 mod 101
	EXPECT_EQ (runs[0].parameters["color"], std::vector<double> {double (0xFF00FF00)});
	EXPECT_FLOAT_EQ (float (runs[1].parameters["factor"][0]), 0.5f);
	// The values arrive moved into the range 0 to 1: a hue of 90 fits (90 + 180) / 360 = 0.75,
	// while 100 becomes 1.0 and -100 becomes 0.0.
	EXPECT_EQ (runs[2].parameters["hueOffset"], std::vector<double> {0.75});
	EXPECT_EQ (runs[2].parameters["saturationShift"], std::vector<double> {1.0});
	EXPECT_EQ (runs[2].parameters["luminanceShift"], std::vector<double> {0.0});
	EXPECT_EQ (runs[3].parameters["horizontal"], std::vector<double> {1.0});
	EXPECT_EQ (runs[3].parameters["vertical"], std::vector<double> {0.0});
	// The angle is passed as a part of a full turn: 90 / 360 = 0.25.
	EXPECT_EQ (runs[4].parameters["angle"], std::vector<double> {0.25});
	EXPECT_EQ (runs[4].parameters["extend"], std::vector<double> {1.0});
	EXPECT_EQ (runs[4].parameters["interpolation"], std::vector<double> {1.0});
	bitmap->release ();
}

TEST_F (BitmapTest, InPlaceFilterReplacesThePixelsAndAFailedOneChangesNothing)
{
	UBitmap* bitmap = make (4, 4);
	IPlatformBitmap* before = bitmap->getPlatformBitmap ();
	EXPECT_TRUE (bitmap->desaturate (1.0f, 1.0f));
	// The filter's output takes the place of the old platform bitmap. The old pointer is just
	// compared from here on, not used.
	EXPECT_NE (bitmap->getPlatformBitmap (), before);
	EXPECT_EQ (bitmap->getWidth (), 4);

	before = bitmap->getPlatformBitmap ();
	// Two kinds of failure are tried: one filter that is missing by name, then a factory that
	// gives no filters at all. In both the in-place call answers false and the copying call null.
	factory->filters.missing.insert ("Mirror");
	EXPECT_FALSE (bitmap->mirror (true, true));
	EXPECT_EQ (bitmap->createMirroredCopy (true, true), nullptr);
	factory->giveFilters = false;
	EXPECT_FALSE (bitmap->tint (UColor (), 0.5f));
	EXPECT_EQ (bitmap->createDesaturatedCopy (1.0f, 1.0f), nullptr);
	// The same platform bitmap is still in place after all four failures, so the bitmap can go on
	// being used.
	EXPECT_EQ (bitmap->getPlatformBitmap (), before);

	UBitmap empty;
	// Filters are available again, which leaves the empty bitmap as the reason for the failure.
	factory->giveFilters = true;
	EXPECT_FALSE (empty.desaturate (1.0f, 1.0f));
	bitmap->release ();
}

TEST_F (BitmapTest, FillAndAlphaScalingChangeEveryPixel)
{
	UBitmap* bitmap = make (3, 1);
	pixels (bitmap)->pixels = {0x00000000, 0x80112233, 0xFF445566};
	EXPECT_TRUE (bitmap->fillColor (UColor (uint32 (0x40AABBCC)), 1));
	// Mode 1 replaces the colour, keeps each pixel's own alpha and leaves the fully transparent
	// pixel at zero. Mode 0, further down, writes the given alpha too and spares no pixel.
	EXPECT_EQ (pixels (bitmap)->pixels, (std::vector<uint32> {0x00000000, 0x80AABBCC, 0xFFAABBCC}));
	bitmap->scaleAlpha (0.5);
	// 0x80 becomes 0x40, and 0xFF becomes 127.5, cut to 0x7F.
	EXPECT_EQ (pixels (bitmap)->pixels, (std::vector<uint32> {0x00000000, 0x40AABBCC, 0x7FAABBCC}));
	bitmap->scaleAlpha (2.0);  // only the low 8 bits stay
	// Doubling does not bring back what was cut: 0x7F * 2 is 0xFE, not 0xFF.
	EXPECT_EQ (pixels (bitmap)->pixels, (std::vector<uint32> {0x00000000, 0x80AABBCC, 0xFEAABBCC}));
	EXPECT_TRUE (bitmap->fillColor (UColor (uint32 (0x40AABBCC)), 0));
	EXPECT_EQ (pixels (bitmap)->pixels, std::vector<uint32> (3, 0x40AABBCC));
	bitmap->release ();
}

TEST_F (BitmapTest, OpaqueBoundsFindTheSmallestRectangle)
{
	UBitmap* bitmap = make (8, 8, 0);
	URect area (0, 0, 8, 8);
	UBitmap::getOpaqueBounds (bitmap, area, 0.5f);
	EXPECT_EQ (area.rect, Rect (0, 0, 8, 8));  // nothing opaque: unchanged

	pixels (bitmap)->at (3, 4) = 0xFF000000;
	UBitmap::getOpaqueBounds (bitmap, area, 0.5f);
	// The area is input and result at once, with right and bottom exclusive, so one pixel at (3,
	// 4) gives a rectangle of 1 by 1. It could be searched again without a reset because the first
	// call had left it unchanged.
	EXPECT_EQ (area.rect, Rect (3, 4, 4, 5));
	EXPECT_EQ (pixels (bitmap)->accessModes.back (), uint32 (kAccessPremultiplied));

	// At the threshold is not above it; the area is clipped to the bitmap.
	pixels (bitmap)->at (6, 1) = 0x7F000000;
	area = URect (-5, -5, 20, 20);
	UBitmap::getOpaqueBounds (bitmap, area, 0.5f);
	// 0.5 * 255 is 127.5, which 0x7F = 127 does not exceed.
	EXPECT_EQ (area.rect, Rect (3, 4, 4, 5));
	// The last call shrank the area to one pixel, so it has to be widened again before the next
	// search.
	area = URect (-5, -5, 20, 20);
	UBitmap::getOpaqueBounds (bitmap, area, 0.4f);
	// 0.4 * 255 is 102, so 0x7F now counts, and the rectangle spans both pixels: columns 3 to 6
	// and rows 1 to 4.
	EXPECT_EQ (area.rect, Rect (3, 1, 7, 5));
	bitmap->release ();
}

TEST_F (BitmapTest, FittedDrawingCentresOrScalesKeepingTheAspect)
{
	UBitmap* wide = make (200, 100);
	UBitmap::drawFitted (*device, wide, URect (0, 0, 100, 100), false);
	UBitmap* tall = make (50, 100);
	UBitmap::drawFitted (*device, tall, URect (0, 0, 100, 50), false);
	UBitmap* small = make (50, 20);
	UBitmap::drawFitted (*device, small, URect (0, 0, 100, 100), false);
	UBitmap::drawFitted (*device, small, URect (0, 0, 100, 100), true);
	UBitmap::drawFitted (*device, nullptr, URect (0, 0, 100, 100), true);
	// 200 x 100 is halved to 100 x 50 and centred at (100 - 50) / 2 = 25. The tall one becomes 25
	// x 50 at 37.5, cut to 37. The small one fits and is centred unscaled at (25, 40); with true
	// it is enlarged twice to 100 x 40 at row 30. The null bitmap adds no call.
	EngineLog expected = {{"drawBitmapScaled", {0, 25, 100, 50, 1.0}},
	                      {"drawBitmapScaled", {37, 0, 25, 50, 1.0}},
	                      {"drawBitmap", {0, 0, 50, 20, 25, 40, 1.0}},
	                      {"drawBitmapScaled", {0, 30, 100, 40, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	wide->release ();
	tall->release ();
	small->release ();
}

TEST_F (BitmapTest, TilingDrawsOnlyCopiesMeetingTheUpdateRectangle)
{
	UBitmap* tile = make (10, 10);
	// Copies at 10 and 20 meet the update; the cut one at 30 lies right of it.
	UBitmap::drawRepeatedHorizontally (*device, tile, URect (0, 0, 35, 10), URect (12, 0, 24, 10));
	// The copy at 0 ends at column 10, before the update starts at 12. Copies that do meet the
	// update are drawn whole and not cut to it.
	EngineLog expected = {{"drawBitmap", {0, 0, 10, 10, 10, 0, 1.0}}, {"drawBitmap", {0, 0, 10, 10, 20, 0, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	engine->log.clear ();
	UBitmap::drawRepeatedVertically (*device, tile, URect (0, 0, 10, 25), URect (0, 0, 10, 25));
	// 25 rows take two full copies and one of 5 rows.
	expected = {{"drawBitmap", {0, 0, 10, 10, 0, 0, 1.0}},
	            {"drawBitmap", {0, 0, 10, 10, 0, 10, 1.0}},
	            {"drawBitmap", {0, 0, 10, 5, 0, 20, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	// Two full rows and a cut one, each of two full copies and a cut one.
	engine->log.clear ();
	UBitmap::drawTiled (*device, tile, URect (0, 0, 25, 25), URect (0, 0, 25, 25));
	EXPECT_EQ (engine->log.size (), 9u);
	// The last copy is the lower right one, cut both ways: 25 - 20 = 5.
	EXPECT_EQ (engine->log.back (), (EngineCall {"drawBitmap", {0, 0, 5, 5, 20, 20, 1.0}}));

	// Anchored at (-5, -5): copies cut at the top and left edges.
	engine->log.clear ();
	UBitmap::drawTiledFromOrigin (*device, tile, URect (0, 0, 10, 10), UPoint (-5, -5));
	// The first copy starts 5 outside the target, so its source begins at 5 and 5 columns and rows
	// remain. The source start goes back to 0 where a copy begins inside the target.
	expected = {{"drawBitmap", {5, 5, 5, 5, 0, 0, 1.0}},
	            {"drawBitmap", {0, 5, 5, 5, 5, 0, 1.0}},
	            {"drawBitmap", {5, 0, 5, 5, 0, 5, 1.0}},
	            {"drawBitmap", {0, 0, 5, 5, 5, 5, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	tile->release ();
}

TEST_F (BitmapTest, MarginDrawingKeepsBandsAndRepeatsTheMiddle)
{
	UBitmap* frame = make (30, 30);
	const URect margins (10, 10, 10, 10);
	UBitmap::drawHorizontalMargins (*device, URect (0, 0, 50, 30), frame, URect (0, 0, 50, 30), margins);
	// The bands take 10 columns at each side. The 30 between them are filled with three copies of
	// the bitmap's middle 10 columns, which are repeated and not stretched.
	EngineLog expected = {{"drawBitmap", {0, 0, 10, 30, 0, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 10, 30, 10, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 10, 30, 20, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 10, 30, 30, 0, 1.0}},
	                      {"drawBitmap", {20, 0, 10, 30, 40, 0, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	engine->log.clear ();
	UBitmap::drawVerticalMargins (*device, URect (0, 0, 30, 45), frame, URect (0, 0, 30, 45), margins);
	EXPECT_EQ (engine->log.size (), 5u);
	// The top band comes first, then the middle in 10, 10 and 5 rows, so index 3 is the cut copy:
	// 45 - 20 = 25 rows leave 5 for it.
	EXPECT_EQ (engine->log[3], (EngineCall {"drawBitmap", {0, 10, 30, 5, 0, 30, 1.0}}));

	// Nine parts into 50 x 50: four corners, three copies per edge, nine in the centre.
	engine->log.clear ();
	UBitmap::drawTiledMargins (*device, URect (0, 0, 50, 50), frame, URect (0, 0, 50, 50), margins);
	// The middle is 30 by 30, three copies of 10 each way: 4 corners, 4 edges with 3 copies and 3
	// * 3 in the centre. The border call leaves out the last nine.
	EXPECT_EQ (engine->log.size (), 4u + 12u + 9u);
	engine->log.clear ();
	UBitmap::drawTiledBorder (*device, URect (0, 0, 50, 50), frame, URect (0, 0, 50, 50), margins);
	EXPECT_EQ (engine->log.size (), 4u + 12u);
	// Of the repeated copies only those meeting the update rectangle are drawn.
	engine->log.clear ();
	UBitmap::drawTiledMargins (*device, URect (22, 22, 28, 28), frame, URect (0, 0, 50, 50), margins);
	// The update from 22 to 28 lies inside the centre copy at 20, so no other repeated copy is
	// drawn. The four corners are drawn even though they lie outside it.
	EXPECT_EQ (engine->calls ("drawBitmap").size (), 4u + 1u);
	// The two upper corners come first, which puts the centre copy at index 2, ahead of the lower
	// corners.
	EXPECT_EQ (engine->log[2], (EngineCall {"drawBitmap", {10, 10, 10, 10, 20, 20, 1.0}}));  // row by row
	frame->release ();
}

TEST_F (BitmapTest, ThreePartDrawingKeepsTheEndBandsAndRepeatsTheMiddle)
{
	// Five strips of 20 rows; strip 2 (rows 40 to 60) with 4-row bands into
	// 30 rows: the 12 middle rows once and cut to 10, the bands at the ends.
	UBitmap* strips = make (30, 100);
	UBitmap::drawThreePartVertical (*device, URect (0, 10, 30, 40), URect (0, 0, 100, 100), strips,
	                                URect (0, 4, 0, 4), 40, 20);
	// The middle of the target runs from row 14 to 36, 22 rows: 12 and then 10. The bands are
	// drawn after it, the lower one from source row 40 + 20 - 4 = 56.
	EngineLog expected = {{"drawBitmap", {0, 44, 30, 12, 0, 14, 1.0}},
	                      {"drawBitmap", {0, 44, 30, 10, 0, 26, 1.0}},
	                      {"drawBitmap", {0, 40, 30, 4, 0, 10, 1.0}},
	                      {"drawBitmap", {0, 56, 30, 4, 0, 36, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	// The clip cuts what lies outside it, bands included.
	engine->log.clear ();
	UBitmap::drawThreePartVertical (*device, URect (0, 10, 30, 40), URect (0, 0, 100, 20), strips,
	                                URect (0, 4, 0, 4), 40, 20);
	// The clip ends at row 20, so 6 of the middle rows are left and the lower band at 36 is
	// dropped. The clip shortens a copy, while the update rectangle of the tiling calls just
	// selects whole ones.
	expected = {{"drawBitmap", {0, 44, 30, 6, 0, 14, 1.0}}, {"drawBitmap", {0, 40, 30, 4, 0, 10, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	// Negative bands count as none: the strip is only repeated.
	engine->log.clear ();
	UBitmap::drawThreePartVertical (*device, URect (0, 0, 30, 30), URect (0, 0, 100, 100), strips,
	                                URect (0, -1, 0, -1), 0, 20);
	// With no bands the whole 20 rows repeat: one full copy and 10 rows of the next.
	expected = {{"drawBitmap", {0, 0, 30, 20, 0, 0, 1.0}}, {"drawBitmap", {0, 0, 30, 10, 0, 20, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	strips->release ();

	// Across: 3-column bands of a 20-wide bitmap into 50 columns.
	engine->log.clear ();
	UBitmap* track = make (20, 10);
	UBitmap::drawThreePartHorizontal (*device, URect (0, 0, 50, 10), URect (0, 0, 50, 10), track, URect (3, 0, 3, 0));
	// The middle is 20 - 6 = 14 columns wide and has to fill 50 - 6 = 44: three copies make 42,
	// and a cut one adds the last 2.
	expected = {{"drawBitmap", {3, 0, 14, 10, 3, 0, 1.0}},  {"drawBitmap", {3, 0, 14, 10, 17, 0, 1.0}},
	            {"drawBitmap", {3, 0, 14, 10, 31, 0, 1.0}}, {"drawBitmap", {3, 0, 2, 10, 45, 0, 1.0}},
	            {"drawBitmap", {0, 0, 3, 10, 0, 0, 1.0}},   {"drawBitmap", {17, 0, 3, 10, 47, 0, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	track->release ();
}

//------------------------------------------------------------------------------
// Saving through the engine's codecs

namespace {

// These tests need no device: the factory logs into the fixture's own log, and files go to the
// temporary folder.
struct BitmapSaving: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		// The codec list is kept between calls, so without this the next test would go on with
		// codecs of an earlier factory, and the fill counts would be wrong.
		UBitmap::releaseImageCodecs ();  // they belong to this test's engine
		setGraphicsFactory (nullptr);
		TempFolder::TearDown ();
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
};

} // namespace

TEST_F (BitmapSaving, FileTypesComeFromTheCodecsThatReadOrWrite)
{
	CmArray readable (0, 10);
	readable.ownership = 1;
	UBitmap::collectImageFileTypes (readable, true);
	// Reading offers three types and writing just one, so the flag must reach the codec filter; a
	// codec can read a type without being able to write it.
	ASSERT_EQ (readable.getCount (), 3);
	EXPECT_STREQ (static_cast<FFileType*> (readable.at (2))->getExtension ().text8 (), "jpeg");
	CmArray writable (0, 10);
	writable.ownership = 1;
	UBitmap::collectImageFileTypes (writable, false);
	ASSERT_EQ (writable.getCount (), 1);
	EXPECT_STREQ (static_cast<FFileType*> (writable.at (0))->getExtension ().text8 (), "png");
	// Both collections above share one list, which is filled on first use.
	EXPECT_EQ (factory->bitmaps.codecListFills, 1);  // one list for the process

	EXPECT_TRUE (UBitmap::canSave (FNPath (win ("a.png").c_str (), FPath::kFile)));
	// A codec for this type exists but only reads, so the answer is the same as for the unknown
	// type below.
	EXPECT_FALSE (UBitmap::canSave (FNPath (win ("a.jpg").c_str (), FPath::kFile)));
	EXPECT_FALSE (UBitmap::canSave (FNPath (win ("a.txt").c_str (), FPath::kFile)));
}

TEST_F (BitmapSaving, SaveWritesTheEncodedBitmapToTheFile)
{
	UBitmap bitmap (UPoint (3, 2));
	EXPECT_TRUE (bitmap.save (FNPath (win ("out.png").c_str (), FPath::kFile)));
	// The fake encoder writes the bitmap's size as text, which shows that the right bitmap got
	// into the file.
	EXPECT_EQ (readFile ("out.png"), "encoded 3x2");

	EXPECT_FALSE (bitmap.save (FNPath (win ("out.jpg").c_str (), FPath::kFile)));  // read-only codec
	// A refused save leaves no file behind, not even an empty one; the same holds for the bitmap
	// without pixels.
	EXPECT_FALSE (fileExists ("out.jpg"));
	UBitmap empty;
	EXPECT_FALSE (empty.save (FNPath (win ("empty.png").c_str (), FPath::kFile)));
	EXPECT_FALSE (fileExists ("empty.png"));
}

TEST_F (BitmapSaving, AFailedStepOfASaveKeepsThePictureItWouldReplace)
{
	// There has to be a file already, because the test is about what happens to it when a save
	// breaks off.
	writeFile ("out.png", "an older picture");
	UBitmap bitmap (UPoint (3, 2));
	std::string problems = savefaults::failEachStep (host ("out.png"), win ("out.png"), true, [&] {
		return bitmap.save (FNPath (win ("out.png").c_str (), FPath::kFile));
	}, true);
	// The helper reports what went wrong as text, and an empty text means no failed step did harm.
	// The file then holds the new picture, so a save without a fault got through as well.
	EXPECT_EQ (problems, "");
	EXPECT_EQ (readFile ("out.png"), "encoded 3x2");
}

TEST_F (BitmapSaving, FailedCodecListIsMadeAgainOnTheNextUse)
{
	factory->bitmaps.giveCodecs = false;
	EXPECT_FALSE (UBitmap::canSave (FNPath (win ("a.png").c_str (), FPath::kFile)));
	factory->bitmaps.giveCodecs = true;
	EXPECT_TRUE (UBitmap::canSave (FNPath (win ("a.png").c_str (), FPath::kFile)));
	// The failed attempt counts as a fill too. Had its empty result been kept, the second canSave
	// would have answered false and the count would be 1.
	EXPECT_EQ (factory->bitmaps.codecListFills, 2);
}

TEST_F (BitmapTest, OffscreenDrawsIntoItsBitmapAndTellsItsOwnerWhileItLives)
{
	UBitmap* bitmap = make (4, 4);
	UView* view = new UView;
	{
		UOffscreen* offscreen = new UOffscreen (bitmap, view);
		ASSERT_NE (offscreen->getEngineDevice (), nullptr);
		EXPECT_TRUE (offscreen->isKindOf ("UPhysicalDrawDevice"));
		// The constructor registers the offscreen with its owner, so the view can find it while it
		// lives.
		EXPECT_EQ (view->getOffscreen (), offscreen);
		EXPECT_EQ (offscreen->getOwner (), view);

		// A copy takes over the flag: either end clears the view's pointer.
		auto* copy = static_cast<UOffscreen*> (offscreen->clone ());
		EXPECT_TRUE (copy->isRegistered ());
		// The copy draws into the same bitmap; the pixels are not duplicated.
		EXPECT_EQ (copy->getBitmap (), bitmap);
		copy->release ();
		// The first offscreen is still alive here, but the view has already lost its pointer
		// because the copy was registered too.
		EXPECT_EQ (view->getOffscreen (), nullptr);
		offscreen->release ();
	}

	// No platform bitmap: no engine device and the owner is not told.
	UBitmap invalid (UPoint (0, 10));
	// The earlier offscreens have cleared the view's pointer, so the null checked below shows that
	// this one did not register.
	UOffscreen* none = new UOffscreen (&invalid, view);
	EXPECT_EQ (none->getEngineDevice (), nullptr);
	EXPECT_FALSE (none->isRegistered ());
	EXPECT_EQ (view->getOffscreen (), nullptr);
	none->release ();

	// Without an owner it draws all the same.
	UOffscreen* plain = new UOffscreen (bitmap);
	EXPECT_NE (plain->getEngineDevice (), nullptr);
	EXPECT_EQ (plain->getOwner (), nullptr);
	plain->release ();

	// The view goes after the offscreens that were given it as owner, since a registered one still
	// reaches into its owner when it ends.
	view->release ();
	bitmap->release ();
}
