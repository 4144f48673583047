/*
 * Draws, recolours and clones solid-colour bitmaps against an engine kept in memory, then checks
 * the pixels and the logged draw calls. The fixture installs a bitmap factory and a drawing device
 * that share one log, and the log is emptied before the calls to be compared. Skin fills take
 * their colour from the description held by UIWizard and pick up a change when notifyClients runs.
 * Teardown ends with a count of living bitmaps, so a test must release the clones it makes.
 */
#include "gui/draw/ubitmapfill.h"

#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/skin/uidescription.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

class BitmapFillTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		engine = new BitmapDevice;
		factory = new BitmapFactory (engine->log);
		setGraphicsFactory (factory);
		// The global setting and the device keep their own references, so the fixture's pointers
		// stay usable after the releases here and below.
		factory->release ();
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engine);
		engine->release ();
		engine->log.clear ();
	}
	void TearDown () override
	{
		device->release ();
		// Description and factory are global: both are reset here, or the next test would start
		// with them.
		UIWizard::getInstance ()->setDescription (nullptr);
		setGraphicsFactory (nullptr);
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	static MemoryBitmap* pixels (UBitmap* bitmap) { return asMemory (bitmap->getPlatformBitmap ()); }
	static void setSkinColor (const char8* name, uint32 argb)
	{
		UIWizard::getInstance ()->getDescription ()->setColor (name, UColor (argb));
	}

	BitmapDevice* engine = nullptr;
	BitmapFactory* factory = nullptr;
	UPhysicalDrawDevice* device = nullptr;
};

} // namespace

TEST_F (BitmapFillTest, FillHoldsItsColourAndKeepsTheOpacityInRange)
{
	// The opacity asked for, then the one expected: 1.5 is cut to 1.0 and -0.2 raised to 0.0, in
	// the constructor and in the setter alike.
	const double cases[][2] = {{0.5, 0.5}, {1.5, 1.0}, {-0.2, 0.0}};
	for (const auto& c : cases)
	{
		UBitmapFill fill (3, 2, UColor (uint32 (0x80112233)), c[0]);
		EXPECT_EQ (fill.getOpacity (), c[1]);
		fill.setOpacity (c[0]);
		EXPECT_EQ (fill.getOpacity (), c[1]);
		ASSERT_TRUE (fill.isValid ());
		// The 3 x 2 pixels hold the colour unscaled, whatever the opacity.
		EXPECT_EQ (pixels (&fill)->pixels, std::vector<uint32> (6, 0x80112233));
	}
	UBitmapFill fill (1, 1, UColor (), 1.0);
	EXPECT_TRUE (fill.isKindOf ("UBitmap"));
	EXPECT_STREQ (fill.className (), "UBitmapFill");
}

TEST_F (BitmapFillTest, NewColourRefillsEveryPixelAndTheSameColourNothing)
{
	UBitmapFill fill (2, 2, UColor (uint32 (0xFF000000)), 1.0);
	// Counts how often the pixels were opened; setting an equal colour must add nothing.
	const size_t opened = pixels (&fill)->accessModes.size ();
	fill.setColor (UColor (uint32 (0xFF000000)));
	EXPECT_EQ (pixels (&fill)->accessModes.size (), opened);
	fill.setColor (UColor (uint32 (0x40ABCDEF)));
	EXPECT_EQ (pixels (&fill)->pixels, std::vector<uint32> (4, 0x40ABCDEF));
	EXPECT_EQ (fill.getColor ().getARGB (), 0x40ABCDEFu);
}

TEST_F (BitmapFillTest, CopyHasItsOwnPixelsAndTheColour)
{
	UBitmapFill fill (2, 2, UColor (uint32 (0xFF0000FF)), 0.5);
	UBitmapFill* copy = static_cast<UBitmapFill*> (fill.clone ());
	EXPECT_EQ (copy->getColor ().getARGB (), 0xFF0000FFu);
	EXPECT_NE (copy->getPlatformBitmap (), fill.getPlatformBitmap ());
	EXPECT_EQ (copy->getOpacity (), 1.0);  // baked into the pixels
	// 255 * 0.5 = 127.5, cut to 0x7F; the blue byte stays at 0xFF.
	EXPECT_EQ (pixels (copy)->pixels, std::vector<uint32> (4, 0x7F0000FF));
	copy->release ();
}

TEST_F (BitmapFillTest, DrawingTilesTheArea)
{
	UBitmapFill fill (10, 10, UColor (), 1.0);
	fill.draw (*device, URect (0, 0, 25, 10));
	// A width of 25 in tiles of 10 gives 10 + 10 + 5, the last tile cut in its source width.
	EngineLog expected = {{"drawBitmap", {0, 0, 10, 10, 0, 0, 1.0}},
	                      {"drawBitmap", {0, 0, 10, 10, 10, 0, 1.0}},
	                      {"drawBitmap", {0, 0, 5, 10, 20, 0, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	// A fill without pixels draws nothing.
	factory->giveBitmaps = false;
	UBitmapFill empty (10, 10, UColor (), 1.0);
	engine->log.clear ();
	empty.draw (*device, URect (0, 0, 25, 10));
	EXPECT_TRUE (engine->log.empty ());
}

TEST_F (BitmapFillTest, SkinFillFollowsTheNamedColourOfTheDescription)
{
	setSkinColor ("FillTest.Panel", 0xFF112233);
	USkinBitmapFill fill (2, 1, "FillTest.Panel", UColor (uint32 (0xFF445566)), 1.0);
	EXPECT_TRUE (fill.isKindOf ("UBitmapFill"));
	EXPECT_EQ (pixels (&fill)->pixels, std::vector<uint32> (2, 0xFF112233));

	USkinBitmapFill* copy = static_cast<USkinBitmapFill*> (fill.clone ());
	// The clone was made before this change, so it must receive the notice itself to turn
	// 0xFF778899 as well.
	setSkinColor ("FillTest.Panel", 0xFF778899);
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_EQ (pixels (&fill)->pixels, std::vector<uint32> (2, 0xFF778899));
	EXPECT_EQ (pixels (copy)->pixels, std::vector<uint32> (2, 0xFF778899));
	copy->release ();  // leaves the builder's list: the next notice must not reach it

	// A new description without the name: the default colour.
	UIWizard::getInstance ()->setDescription (nullptr);
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_EQ (pixels (&fill)->pixels, std::vector<uint32> (2, 0xFF445566));
}

TEST_F (BitmapFillTest, SkinFillNameMayBeAColourText)
{
	// Six hex digits carry no alpha, and the colour comes out opaque.
	USkinBitmapFill text (1, 1, "#102030", UColor (uint32 (0xFF445566)), 1.0);
	EXPECT_EQ (pixels (&text)->at (0, 0), 0xFF102030u);
	USkinBitmapFill missing (1, 1, "FillTest.Nowhere", UColor (uint32 (0xFF445566)), 1.0);
	EXPECT_EQ (pixels (&missing)->at (0, 0), 0xFF445566u);
}
