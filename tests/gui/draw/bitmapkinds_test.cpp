/*
 * Checks the bitmaps that borrow their pixels from another one: a section, a nine-part bitmap, an
 * animated one, a plain delegate and one looked up by name in the skin. Each is drawn through a
 * device whose engine logs its calls, and the tests compare source, target position and opacity in
 * that log. Targets are counted references, so each test gives back its own and teardown expects
 * no bitmap alive. A skin bitmap goes through a global lookup function and asks it again when
 * UIWizard notifies its clients. The last test covers the vector interface.
 */
#include "gui/draw/udelegatedbitmap.h"

#include "gui/draw/uanimation.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uskinbitmap.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

class BitmapKindsTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		engine = new BitmapDevice;
		factory = new BitmapFactory (engine->log);
		setGraphicsFactory (factory);
		factory->release ();
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engine);
		engine->release ();
		// Installing the engine may already have logged calls; the tests compare the log from its
		// first entry.
		engine->log.clear ();
	}
	void TearDown () override
	{
		device->release ();
		// The lookup goes before the bitmaps it hands out, so no name can lead to a released one.
		USkinBitmap::setLookup (nullptr);
		for (auto& entry : skin)
			entry.second->release ();
		skin.clear ();
		setGraphicsFactory (nullptr);
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	// A bitmap whose pixel at (x, y) is 0xFF000000 + y * 256 + x.
	static UBitmap* make (int32 width, int32 height)
	{
		UBitmap* bitmap = new UBitmap (UPoint (width, height));
		MemoryBitmap* memory = asMemory (bitmap->getPlatformBitmap ());
		// x has to stay below 256 for a pixel to tell its place: (11, 21) gives 0xFF00150B.
		for (int32 y = 0; y < height; y++)
			for (int32 x = 0; x < width; x++)
				memory->at (x, y) = 0xFF000000 | uint32 (y * 256 + x);
		return bitmap;
	}

	// The skin's bitmaps by name, for the skin bitmap's lookup.
	static inline std::map<std::string, UBitmap*> skin;
	// Static because setLookup takes a plain function, which is also why the map is static. The
	// result is borrowed; the map's reference stays with the map.
	static UBitmap* lookup (const char8* name)
	{
		auto found = skin.find (name);
		return found == skin.end () ? nullptr : found->second;
	}

	BitmapDevice* engine = nullptr;
	BitmapFactory* factory = nullptr;
	UPhysicalDrawDevice* device = nullptr;
};

// Draws in the bitmap's place when told to.
class StandInAnimation: public UAnimation
{
public:
	// Notes both areas before answering, so a refused draw is recorded too. True means the
	// animation has drawn and the bitmap must not.
	bool draw (UDrawDevice&, const URect& source, const URect& dest) override
	{
		seen.push_back (source.rect);
		seen.push_back (dest.rect);
		return answer;
	}
	bool answer = true;
	std::vector<Rect> seen;
};

} // namespace

TEST_F (BitmapKindsTest, SectionIsAPartOfItsTargetInItsOwnCoordinates)
{
	UBitmap* target = make (100, 100);
	// The rectangle is left, top, right, bottom, so the section is 30 - 10 = 20 wide and 50 - 20 =
	// 30 high.
	UBitmapSection section (target, URect (10, 20, 30, 50));
	EXPECT_EQ (section.getWidth (), 20);
	EXPECT_EQ (section.getHeight (), 30);
	EXPECT_EQ (section.getPlatformBitmap (), target->getPlatformBitmap ());
	EXPECT_EQ (section.getSourceBitmap (), target);
	UPoint origin;
	section.getOrigin (origin);
	EXPECT_EQ (origin, UPoint (10, 20));

	// A source at (0, 0) in the section is (10, 20) in the target, and the log shows that shifted
	// place.
	EXPECT_TRUE (section.draw (device, URect (0, 0, 20, 30), URect (5, 5, 25, 35), 0));
	EngineLog expected = {{"drawBitmap", {10, 20, 20, 30, 5, 5, 1.0}}};
	EXPECT_EQ (engine->log, expected);

	UBitmap* part = section.createSection (URect (1, 1, 3, 2));
	ASSERT_NE (part, nullptr);
	// (1, 1) in the section is (11, 21) in the target: row 21 is 0x15, columns 11 and 12 are 0x0B
	// and 0x0C.
	EXPECT_EQ (asMemory (part->getPlatformBitmap ())->pixels, (std::vector<uint32> {0xFF00150B, 0xFF00150C}));
	part->release ();
	target->release ();
}

TEST_F (BitmapKindsTest, SectionScalesOnlyItsOwnPixels)
{
	UBitmap* target = make (100, 100);
	UBitmapSection section (target, URect (10, 20, 30, 50));
	EXPECT_TRUE (section.draw (device, URect (0, 0, 20, 30), URect (0, 0, 40, 60), 0));
	// A 20 x 30 copy of the target's (10, 20, 30, 50), drawn whole, stretched.
	EXPECT_EQ (factory->bitmaps.created.back (), (std::vector<double> {20, 30}));
	EngineLog copied = {{"drawBitmap", {10, 20, 20, 30, 0, 0, 1.0}}};
	EXPECT_EQ (factory->offscreenLog, copied);
	EngineLog expected = {{"drawBitmapScaled", {0, 0, 40, 60, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	// The engine stretches the copy; had it been given the target, all 100 x 100 pixels would have
	// gone into the area.
	EXPECT_NE (engine->drawn[0], target->getPlatformBitmap ());
	target->release ();
}

TEST_F (BitmapKindsTest, DelegatedKindsWithoutTargetAreEmptyAndDrawNothing)
{
	UDelegatedBitmap delegated;
	UDynamicBitmap dynamic (nullptr, 0, URect (1, 1, 2, 2));
	UAnimatedBitmap animated;
	// The casts give the list one pointer type, so the same checks run on all three kinds.
	for (UDelegatedBitmap* bitmap : {&delegated, static_cast<UDelegatedBitmap*> (&dynamic),
	                                 static_cast<UDelegatedBitmap*> (&animated)})
	{
		SCOPED_TRACE (bitmap->className ());
		EXPECT_FALSE (bitmap->isValid ());
		EXPECT_EQ (bitmap->getPlatformBitmap (), nullptr);
		EXPECT_EQ (bitmap->getWidth (), 0);
		EXPECT_EQ (bitmap->getHeight (), 0);
		EXPECT_EQ (bitmap->getBitsPerPixel (), 0);
		// Without a target there are no pixels to change, and the call must simply return.
		bitmap->makeColorTransparent (UColor (uint32 (0xFFFFFFFF)));
		EXPECT_EQ (bitmap->createSection (URect (0, 0, 1, 1)), nullptr);
		EXPECT_FALSE (bitmap->draw (device, URect (0, 0, 1, 1), URect (0, 0, 1, 1), 0));
		UPoint size (2, 2);
		EXPECT_EQ (bitmap->createScaledTargetCopy (&size, 1), nullptr);
	}
	UBitmapSection section (nullptr, URect (0, 0, 4, 4));
	EXPECT_FALSE (section.draw (device, URect (0, 0, 4, 4), URect (0, 0, 4, 4), 0));
	EXPECT_TRUE (engine->log.empty ());
}

TEST_F (BitmapKindsTest, DelegatedBitmapForwardsToItsTarget)
{
	UBitmap* target = make (6, 4);
	target->setOpacity (0.5);
	UDelegatedBitmap* delegated = new UDelegatedBitmap (target);
	EXPECT_EQ (delegated->getWidth (), 6);
	EXPECT_EQ (delegated->getHeight (), 4);
	EXPECT_EQ (delegated->getBitsPerPixel (), 32);
	EXPECT_TRUE (delegated->draw (device, URect (0, 0, 6, 4), URect (0, 0, 6, 4), 0));
	// The target's opacity of 0.5 reaches the engine although it was never set on the delegate.
	EXPECT_EQ (engine->log[0], (EngineCall {"drawBitmap", {0, 0, 6, 4, 0, 0, 0.5}}));

	UPoint size (3, 2);
	EXPECT_EQ (delegated->createScaledTargetCopy (nullptr, 1), nullptr);
	UBitmap* scaled = delegated->createScaledTargetCopy (&size, 2);
	ASSERT_NE (scaled, nullptr);
	EXPECT_EQ (scaled->getWidth (), 3);
	scaled->release ();

	// A copy holds its own reference.
	UDelegatedBitmap* copy = static_cast<UDelegatedBitmap*> (delegated->clone ());
	EXPECT_EQ (copy->getTarget (), target);
	// The test, the delegate and its clone hold one each.
	EXPECT_EQ (target->getRefCount (), 3);
	copy->release ();

	// The same target again stays alive; another one takes its place.
	EXPECT_EQ (delegated->setTarget (target), target);
	EXPECT_EQ (target->getRefCount (), 2);
	UBitmap* other = make (1, 1);
	// Returns the target it had before, without a reference for the caller. The count of 1 below
	// is the test's own, and without it the returned pointer would be dead.
	EXPECT_EQ (delegated->setTarget (other), target);
	EXPECT_EQ (target->getRefCount (), 1);
	EXPECT_EQ (delegated->getWidth (), 1);
	other->release ();
	delegated->release ();
	target->release ();
}

TEST_F (BitmapKindsTest, DynamicBitmapAtTargetSizeDrawsItsNinePartsInPlace)
{
	UBitmap* target = make (30, 30);
	// The inner rectangle cuts the 30 x 30 target into three bands of 10 in each direction, nine
	// parts in all. At the same size no part needs scaling.
	UDynamicBitmap dynamic (target, 0, URect (10, 10, 20, 20));
	EXPECT_TRUE (dynamic.draw (device, URect (0, 0, 30, 30), URect (0, 0, 30, 30), 0));
	ASSERT_EQ (engine->log.size (), 9u);
	for (const EngineCall& call : engine->log)
	{
		SCOPED_TRACE (::testing::PrintToString (call));
		EXPECT_EQ (call.name, "drawBitmap");
		EXPECT_EQ (call.values[0], call.values[4]);  // source at its own place
		EXPECT_EQ (call.values[1], call.values[5]);
		EXPECT_EQ (call.values[2], 10);
		EXPECT_EQ (call.values[3], 10);
	}
	target->release ();
}

TEST_F (BitmapKindsTest, DynamicBitmapLowerThanBothBandsShortensTheTopBand)
{
	UBitmap* target = make (20, 10);
	// Top and bottom of the inner rectangle are both 5, so there is no middle row and six parts
	// remain. The two bands need 10 rows and get 8: the bottom one keeps its 5 and starts at 3,
	// the top one is cut to 3.
	UDynamicBitmap dynamic (target, 0, URect (5, 5, 15, 5));
	EXPECT_TRUE (dynamic.draw (device, URect (0, 0, 20, 10), URect (0, 0, 20, 8), 0));
	EngineLog expected = {{"drawBitmap", {0, 0, 5, 3, 0, 0, 1.0}},   {"drawBitmap", {5, 0, 10, 3, 5, 0, 1.0}},
	                      {"drawBitmap", {15, 0, 5, 3, 15, 0, 1.0}},  {"drawBitmap", {0, 5, 5, 5, 0, 3, 1.0}},
	                      {"drawBitmap", {5, 5, 10, 5, 5, 3, 1.0}},   {"drawBitmap", {15, 5, 5, 5, 15, 3, 1.0}}};
	EXPECT_EQ (engine->log, expected);
	target->release ();
}

TEST_F (BitmapKindsTest, DynamicBitmapStretchesOrRepeatsEdgesAndCentre)
{
	UBitmap* target = make (30, 30);
	UDynamicBitmap stretched (target, 0, URect (10, 10, 20, 20));
	// Of the width of 45 the corners keep 10 each, so the top edge is stretched from 10 to 25.
	stretched.draw (device, URect (0, 0, 30, 30), URect (0, 0, 45, 30), 0);
	ASSERT_EQ (engine->log.size (), 9u);
	EXPECT_EQ (engine->log[1], (EngineCall {"drawBitmapScaled", {10, 0, 25, 10, 1.0}}));  // top edge
	EXPECT_EQ (engine->log[2], (EngineCall {"drawBitmap", {20, 0, 10, 10, 35, 0, 1.0}}));  // top-right corner

	engine->log.clear ();
	UDynamicBitmap repeated (target, UDynamicBitmap::kTileHorizontally, URect (10, 10, 20, 20));
	repeated.draw (device, URect (0, 0, 30, 30), URect (0, 0, 45, 30), 0);
	// Each of the three rows has a corner or side, three pieces for the 25 in the middle, and
	// another corner or side: 3 * 5 = 15.
	ASSERT_EQ (engine->log.size (), 15u);  // edges across and the centre in 10 + 10 + 5
	EngineLog top (engine->log.begin (), engine->log.begin () + 5);
	EngineLog expected = {{"drawBitmap", {0, 0, 10, 10, 0, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 10, 10, 10, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 10, 10, 20, 0, 1.0}},
	                      {"drawBitmap", {10, 0, 5, 10, 30, 0, 1.0}},
	                      {"drawBitmap", {20, 0, 10, 10, 35, 0, 1.0}}};
	EXPECT_EQ (top, expected);

	// Repeating down: the left edge in copies, the centre stretched across.
	engine->log.clear ();
	UDynamicBitmap down (target, UDynamicBitmap::kTileVertically, URect (10, 10, 20, 20));
	down.draw (device, URect (0, 0, 30, 30), URect (0, 0, 30, 45), 0);
	// The top and bottom rows take 3 calls each. The 25 rows between them are filled in three
	// steps of 10 + 10 + 5, with left edge, centre and right edge in each.
	EXPECT_EQ (engine->log.size (), 3u + 3u * 3u + 3u);
	target->release ();
}

TEST_F (BitmapKindsTest, AnimatedBitmapLetsItsAnimationDrawFirst)
{
	UBitmap* target = make (4, 4);
	UAnimatedBitmap animated (target);
	StandInAnimation* animation = new StandInAnimation;
	animated.setDrawOverride (animation);
	EXPECT_TRUE (animated.draw (device, URect (0, 0, 4, 4), URect (1, 1, 5, 5), 0));
	EXPECT_TRUE (engine->log.empty ());
	EXPECT_EQ (animation->seen, (std::vector<Rect> {Rect (0, 0, 4, 4), Rect (1, 1, 5, 5)}));

	// When the animation declines, the bitmap draws itself, so one call reaches the engine and
	// draw still returns true.
	animation->answer = false;
	EXPECT_TRUE (animated.draw (device, URect (0, 0, 4, 4), URect (1, 1, 5, 5), 0));
	EXPECT_EQ (engine->log.size (), 1u);
	// The override is taken off before the test gives up its reference to the animation.
	animated.setDrawOverride (nullptr);
	animation->release ();
	target->release ();
}

TEST_F (BitmapKindsTest, SkinBitmapFollowsTheSkin)
{
	UBitmap* first = make (5, 6);
	first->setOpacity (0.5);
	// The map takes over the test's reference, so there is no release here.
	skin["Knob"] = first;
	USkinBitmap::setLookup (&lookup);
	USkinBitmap knob (u"Knob");
	USkinBitmap missing (u"Nowhere");
	EXPECT_FALSE (missing.isValid ());
	ASSERT_TRUE (knob.isValid ());
	EXPECT_EQ (knob.getPlatformBitmap (), first->getPlatformBitmap ());
	EXPECT_EQ (knob.getWidth (), 5);
	EXPECT_EQ (knob.getOpacity (), 0.5);
	USkinBitmap* copy = static_cast<USkinBitmap*> (knob.clone ());
	EXPECT_TRUE (copy->isValid ());

	// A new skin with another bitmap of the name, then one without it.
	skin["Knob"] = make (7, 8);
	// Replacing the entry did not release the old bitmap, so its reference is given up by hand.
	// The notice comes after the new entry is in place, because that is when the name is looked up
	// again.
	first->release ();
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_EQ (knob.getWidth (), 7);
	// The opacity comes from the found bitmap as well and changes with it from 0.5 to 1.0.
	EXPECT_EQ (knob.getOpacity (), 1.0);
	// The map holds bare pointers and clearing it releases nothing, so the bitmap is released
	// first.
	skin["Knob"]->release ();
	skin.clear ();
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_FALSE (knob.isValid ());
	EXPECT_EQ (knob.getWidth (), 0);
	EXPECT_TRUE (copy->isValid ());  // copies follow no change
	EXPECT_STREQ (copy->getName ().text8 (), "Knob");
	copy->release ();
}

TEST_F (BitmapKindsTest, VectorOffersItsComponentsThroughTheVectorInterface)
{
	Vector* vector = new Vector (2, 200.0, 100.0);
	IVector* asVector = nullptr;
	// The query adds a reference, so the two pointers to the one object are released separately at
	// the end.
	ASSERT_EQ (vector->queryInterface (IVector::iid, reinterpret_cast<void**> (&asVector)), kResultOk);
	EXPECT_EQ (asVector->getCount (), 2);
	// The third component is written while the count is still 2 and must survive the count being
	// raised to 3. The values are then read through the object to show that both pointers reach
	// the same data.
	asVector->setZ (3.0);
	asVector->setCount (3);
	EXPECT_EQ (vector->getX (), 200.0);
	EXPECT_EQ (vector->getY (), 100.0);
	EXPECT_EQ (vector->getZ (), 3.0);
	EXPECT_EQ (vector->getCount (), 3);
	asVector->release ();
	vector->release ();
}
