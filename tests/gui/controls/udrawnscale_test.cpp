/*
 * Checks how a scale turns its value into painted parts and how a drag turns a mouse position back
 * into a value. The painting tests place a scale in the fixture's root view, draw it and compare
 * the list of painted parts, where the filled part comes first, the rest second and a marker for
 * the second value last. The drag tests feed scripted mouse points to a scale and read the value
 * afterwards. Modifier keys are state shared through gController, so the fixture clears them
 * around each test.
 */
#include "gui/controls/udrawnscale.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "paintlog.h"

#include <gtest/gtest.h>


using namespace controls_paint;

namespace drawnscale_test {

constexpr uint32 kGreen = 0xFF8CFF8Cu;
constexpr uint32 kBlack = 0xFF000000u;

using ScriptedScale = ScriptedMouse<UDrawnScale>;

class DrawnScaleTest: public PaintingTest
{
protected:
	void SetUp () override
	{
		PaintingTest::SetUp ();
		gController->setModifiers (0);
	}
	void TearDown () override
	{
		// Cleared here as well as in SetUp, so that a test that leaves Shift set can't affect
		// tests of other fixtures.
		gController->setModifiers (0);
		PaintingTest::TearDown ();
	}

	// The value is handed to the fixture through keep, so the tests don't release it. Immediate
	// notification lets a test change the value and draw on the next line without waiting for an
	// update.
	UIntValue* value (int32 max, int32 v)
	{
		auto* result = keep (new UIntValue (0, max));
		result->setIntValue (v);
		result->setImmediateNotification (true);
		return result;
	}
};

} // namespace drawnscale_test

using namespace drawnscale_test;

TEST_F (DrawnScaleTest, TheBarFillsUpToTheValueInWholeSegments)
{
	struct Case
	{
		int32 style, segment, v;
		Rect filled, rest;
	};
	// 100 x 20 horizontally, 20 x 100 vertically; values of 0..100.
	for (const Case& c : {Case {0, 1, 50, Rect (0, 0, 50, 20), Rect (50, 0, 100, 20)},
	                      Case {0, 8, 50, Rect (0, 0, 48, 20), Rect (48, 0, 100, 20)},
	                      Case {0, 0, 50, Rect (0, 0, 50, 20), Rect (50, 0, 100, 20)},
	                      Case {1, 8, 50, Rect (0, 52, 20, 100), Rect (0, 0, 20, 52)}})
	{
		URect frame = c.style ? URect (0, 0, 20, 100) : URect (0, 0, 100, 20);
		auto* scale = root->place (new UDrawnScale (frame, value (100, c.v), c.style));
		scale->setSegmentSize (c.segment);
		std::vector<Painted> parts = drawn (scale);
		ASSERT_EQ (parts.size (), 2u) << c.segment;
		EXPECT_EQ (parts[0].destination, c.filled) << c.segment;
		EXPECT_EQ (parts[0].color, kGreen);
		EXPECT_EQ (parts[1].destination, c.rest) << c.segment;
		EXPECT_EQ (parts[1].color, kBlack);
	}
	auto* empty = root->place (new UDrawnScale (URect (0, 0, 100, 20), value (100, 0), 0));
	std::vector<Painted> parts = drawn (empty);
	ASSERT_EQ (parts.size (), 1u) << "an empty filled part is not drawn";
	EXPECT_EQ (parts[0].color, kBlack);
}

TEST_F (DrawnScaleTest, ASecondValueAddsAOneSegmentMarkerUnlessItIsZero)
{
	UIntValue* peak = value (100, 0);
	auto* scale = root->place (new UDrawnScale (URect (0, 0, 100, 20), value (100, 30), peak, 0));
	scale->setSegmentSize (8);
	EXPECT_EQ (drawn (scale).size (), 2u) << "no marker at 0";
	peak->setIntValue (70);
	std::vector<Painted> parts = drawn (scale);
	ASSERT_EQ (parts.size (), 3u);
	// The marker covers the segment that holds the value: 70 / 8 is 8 in whole numbers, so it runs
	// from 64 to 72.
	EXPECT_EQ (parts[2].destination, Rect (64, 0, 72, 20));
	EXPECT_EQ (parts[2].color, kGreen);
	// The position is kept as the exact fraction, not rounded to segments.
	EXPECT_FLOAT_EQ (scale->getLastSecondPosition (), 0.7f);
	peak->setIntValue (100);
	parts = drawn (scale);
	ASSERT_EQ (parts.size (), 3u);
	// The last segment starts at 12 x 8 = 96 and would end at 104, so it is cut off at 100.
	EXPECT_EQ (parts[2].destination, Rect (96, 0, 100, 20)) << "not past the width";

	// The second value going away is forgotten.
	auto* gone = new UIntValue (0, 100);
	auto* other = root->place (new UDrawnScale (URect (0, 0, 100, 20), value (100, 30), gone, 0));
	gone->release ();
	EXPECT_EQ (other->getSecondValue (), nullptr);
	EXPECT_EQ (drawn (other).size (), 2u);
}

TEST_F (DrawnScaleTest, ABitmapScaleCopiesTheOnAndOffBitmaps)
{
	UBitmap* on = bitmap (100, 20);
	UBitmap* off = bitmap (120, 30);
	auto* scale = root->place (new UBitmapScale (URect (0, 0, 200, 40), value (100, 50), 0, on, off, UPoint (10, 5)));
	scale->setSegmentSize (8);
	// Half of the on bitmap's 100 pixels is 50, rounded down to 48. The view's own width of 200
	// would have given 96 with the same segments.
	EXPECT_EQ (scale->getFillEdge (), 48) << "measured on the on bitmap";
	std::vector<Painted> parts = drawn (scale);
	ASSERT_EQ (parts.size (), 2u);
	EXPECT_EQ (parts[0].bitmap, on);
	EXPECT_EQ (parts[0].source, Rect (0, 0, 48, 20));
	EXPECT_EQ (parts[0].destination, Rect (0, 0, 48, 20));
	EXPECT_EQ (parts[1].bitmap, off);
	// The rest is 48 to 100 in the on bitmap's size; adding the offset of 10, 5 gives 58 to 110
	// and 5 to 25 in the off bitmap. Its larger size isn't used.
	EXPECT_EQ (parts[1].source, Rect (58, 5, 110, 25)) << "read at the offset";
	EXPECT_EQ (parts[1].destination, Rect (48, 0, 100, 20));
	EXPECT_TRUE (scale->isA ("UBitmapScale"));
	EXPECT_TRUE (scale->isKindOf ("UDrawnScale"));

	auto* plain = root->place (new UBitmapScale (URect (0, 0, 100, 20), value (100, 50), 0, nullptr, nullptr, UPoint ()));
	EXPECT_EQ (plain->getFillEdge (), 50) << "the view's size without an on bitmap";
	EXPECT_EQ (drawn (plain)[0].kind, Painted::kFillRect);
}

TEST_F (DrawnScaleTest, DraggingAManipulateScaleSetsTheValue)
{
	UIntValue* v = value (100, 0);
	auto* scale = root->place (new ScriptedScale (URect (0, 0, 200, 20), v, UDrawnScale::kManipulate));
	EXPECT_TRUE (scale->press ({Point (101, 5)}));
	// 102 x 100 / 200 is 51, where an unshifted 101 would give 50.5.
	EXPECT_EQ (v->getIntValue (), 51) << "t = 102, pos = 51";
	EXPECT_FALSE (v->isEditing ());

	// Shift refines: a tenth of the way from where it was.
	scale->press ({Point (100, 5), Point (200, 5)});
	EXPECT_EQ (v->getIntValue (), 100);
	gController->setModifiers (1);
	scale->press ({Point (0, 5)});
	// Position 0 alone would give 0. With the modifier the value moves only a tenth of the way
	// there from 100, which is 10.
	EXPECT_EQ (v->getIntValue (), 90);

	// Without "manipulate" or with a disabled value nothing moves.
	gController->setModifiers (0);
	auto* still = root->place (new ScriptedScale (URect (0, 0, 200, 20), v, 0));
	// The press is still accepted, so true here doesn't mean that the value was set; x = 10 would
	// otherwise have moved it close to 5.
	EXPECT_TRUE (still->press ({Point (10, 5)}));
	EXPECT_EQ (v->getIntValue (), 90);

	// A bar without length leaves the value alone.
	auto* flat = root->place (new ScriptedScale (URect (0, 0, 0, 20), v, UDrawnScale::kManipulate));
	EXPECT_TRUE (flat->press ({Point (0, 5)}));
	EXPECT_EQ (v->getIntValue (), 90);
}

TEST_F (DrawnScaleTest, TheWheelNeverChangesTheValue)
{
	UIntValue* v = value (100, 40);
	auto* scale = root->place (new UDrawnScale (URect (0, 0, 100, 20), v, UDrawnScale::kManipulate));
	FMessage wheel ("Wheel");
	wheel.setInt64 ("Axis", 1);
	wheel.setFloat ("Distance", 2.0);
	// The message counts as handled although the value stays put, even on a scale that can be
	// dragged.
	EXPECT_EQ (scale->handleMessage (&wheel), 1);
	EXPECT_EQ (v->getIntValue (), 40);
	EXPECT_TRUE (scale->canJoinGroup ());
	EXPECT_FALSE (root->place (new UDrawnScale (URect (0, 0, 100, 20), v, 0))->canJoinGroup ());
}
