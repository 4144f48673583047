/*
 * Checks how knobs paint and react: a handle that is rotated or placed on a circle, a film strip
 * with a frame per position, and the options for shape, size and value text. Knobs are shown in a
 * painting root whose log records each bitmap and text drawn, and a filter log records each
 * rotation. Both logs grow through a test, so tests clear the painting log before a draw they want
 * to look at alone, while the number of rotations tells how often a handle was really turned anew.
 */
#include "gui/controls/ubitmapknob.h"

#include "gui/app/uvalue.h"
#include "base/fstring.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufilmstrip.h"
#include "paintlog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace controls_paint;
using namespace testing_draw;

namespace bitmapknob_test {

// Knobs on float values that notify at once, shown in the painting root.
class BitmapKnobTest: public PaintingTest
{
protected:
	void SetUp () override
	{
		PaintingTest::SetUp ();
		// The mode is static and shared by all knobs, so a test that sets it would otherwise
		// change the tests that follow.
		savedMode = UKnob::knobMode;
	}
	void TearDown () override
	{
		UKnob::knobMode = savedMode;
		PaintingTest::TearDown ();
	}

	UFloatValue* value (float v) { return floatValue (v); }
	std::vector<Painted>& painted () { return root->log->list; }
	// The rotation filter's angle of each run, in degrees.
	std::vector<double> rotations () const
	{
		std::vector<double> result;
		// Other filters may have run too, so only rotations are picked. The angle is logged as a
		// part of a full turn: 0.375 x 360 = 135 degrees.
		for (const FilterRun& run : factory->filters.runs)
			if (run.name == "Rotate")
				result.push_back (run.parameters.at ("angle")[0] * 360.0);
		return result;
	}

	int16 savedMode = 0;
};

} // namespace bitmapknob_test

using namespace bitmapknob_test;

TEST_F (BitmapKnobTest, ARotatingHandleTurnsWithTheValueAndIsTurnedAfreshAfterAChange)
{
	// The handle sweeps 270 degrees and is upright at 0.5: (0.5 - v) x 270, with a full turn added
	// when negative. For 0.25 that is 67.5; for 1 it is -135, hence 225.
	for (auto [v, degrees] : {std::pair {0.5f, 0.f}, {0.f, 135.f}, {1.f, 225.f}, {0.25f, 67.5f}})
		EXPECT_NEAR (UBitmapKnob::turnDegrees (v), degrees, 1e-3) << v;

	UFloatValue* v = value (0.5f);
	UBitmap* handle = bitmap (20, 20);
	auto* knob = shown (keep (new UBitmapKnob (URect (0, 0, 100, 100), UKnob::kRotateHandle, v, handle,
	                                           bitmap (100, 100), UPoint (0, 0))));
	ASSERT_NE (knob->getTurnedHandle (), nullptr) << "made at once";
	EXPECT_EQ (rotations (), (std::vector<double> {0.0}));

	knob->passRectToSubviews (URect (0, 0, 100, 100));
	EXPECT_EQ (rotations ().size (), 1u) << "drawing again uses the turned handle";

	v->setFloatValue (0.f);
	// A change only drops the old bitmap; the next draw makes the new one. That gives three
	// rotations in all: one from showing the knob and one for each of the two changes.
	EXPECT_EQ (knob->getTurnedHandle (), nullptr) << "a value change drops it";
	knob->passRectToSubviews (URect (0, 0, 100, 100));
	v->setFloatValue (1.f);
	knob->passRectToSubviews (URect (0, 0, 100, 100));
	std::vector<double> angles = rotations ();
	ASSERT_EQ (angles.size (), 3u);
	EXPECT_NEAR (angles[1], 135.0, 1e-3);
	EXPECT_NEAR (angles[2], 225.0, 1e-3);
}

TEST_F (BitmapKnobTest, APlacedHandleRunsOnACircleInsideTheKnob)
{
	UBitmap* handle = bitmap (20, 20);
	UBitmap* background = bitmap (100, 100);
	// Offset (0, 0): the handle's centre lies on a circle of radius 40.
	for (float v : {0.f, 0.25f, 0.5f, 1.f})
	{
		auto* knob = shown (
		    keep (new UBitmapKnob (URect (0, 0, 100, 100), 0, value (v), handle, background, UPoint (0, 0))));
		EXPECT_EQ (knob->getRadius (), 50);
		painted ().clear ();
		knob->passRectToSubviews (URect (0, 0, 100, 100));
		// The log tells the two bitmaps apart by kind: a placed handle is drawn whole, the
		// background through a source rectangle.
		std::vector<Painted> handles = root->log->ofKind (Painted::kBitmap);
		ASSERT_EQ (handles.size (), 1u) << v;
		EXPECT_EQ (handles[0].bitmap, handle);
		// Half the handle's size leads to its centre, and 50 is the centre of the knob. The radius
		// is 50 - 10 = 40, with a tolerance of 1 because the handle sits on whole pixels.
		double cx = handles[0].destination.left + 10 - 50, cy = handles[0].destination.top + 10 - 50;
		EXPECT_NEAR (std::sqrt (cx * cx + cy * cy), 40.0, 1.0) << v;
	}

	// Offset (5, 5): radius (100 - 20) / 2, the handle's top-left corner on
	// the circle, the background 5 pixels right and down.
	auto* moved =
	    shown (keep (new UBitmapKnob (URect (0, 0, 100, 100), 0, value (0.5f), handle, background, UPoint (5, 5))));
	EXPECT_EQ (moved->getRadius (), 40);
	painted ().clear ();
	moved->passRectToSubviews (URect (0, 0, 100, 100));
	std::vector<Painted> backgrounds = root->log->ofKind (Painted::kBitmapRect);
	ASSERT_EQ (backgrounds.size (), 1u);
	EXPECT_EQ (backgrounds[0].source, Rect (0, 0, 100, 100));
	EXPECT_EQ (backgrounds[0].destination, Rect (5, 5, 105, 105));
	std::vector<Painted> handles = root->log->ofKind (Painted::kBitmap);
	ASSERT_EQ (handles.size (), 1u);
	// At 0.5 the handle is at the top of the circle. Radius 40 puts its corner at (40, 40 - 40).
	EXPECT_EQ (handles[0].destination.left, 40);
	EXPECT_EQ (handles[0].destination.top, 0);
	EXPECT_EQ (moved->getLastHandlePoint ().point, Point (40, 0));
}

TEST_F (BitmapKnobTest, AFilmStripKnobShowsTheNearestFrame)
{
	auto* frames = keep (new UFilmStrip (bitmap (10, 310), 31, UFilmStrip::kVertical, 0, 0));
	struct Case
	{
		float v;
		int32 frame;
	};
	// The frame is v x 30 rounded to the nearest: 1/61 gives 0.49 and stays at 0, and 0.5 gives
	// 15.
	for (const Case& c : {Case {0.f, 0}, Case {1.f / 61.f, 0}, Case {0.5f, 15}, Case {1.f, 30}})
	{
		auto* knob = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), 0, value (c.v), frames)));
		painted ().clear ();
		knob->passRectToSubviews (URect (0, 0, 10, 10));
		// All the knobs in this loop share one strip, and the current frame belongs to the strip.
		// It must be read before another knob is drawn.
		EXPECT_EQ (frames->getCurrentFrame (), c.frame) << c.v;
		EXPECT_FALSE (painted ().empty ()) << c.v;
	}
	// Values outside 0..1 are held at the first or last frame, and one that is not a number falls
	// back to frame 0.
	EXPECT_EQ (UAnimatedKnob::frameForValue (31, -0.5f), 0);
	EXPECT_EQ (UAnimatedKnob::frameForValue (31, 1.5f), 30);
	EXPECT_EQ (UAnimatedKnob::frameForValue (31, std::nanf ("")), 0);

	// A bitmap that is no film strip draws nothing.
	auto* plain = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), 0, value (0.5f), bitmap (10, 10))));
	painted ().clear ();
	plain->passRectToSubviews (URect (0, 0, 10, 10));
	EXPECT_TRUE (painted ().empty ());
}

TEST_F (BitmapKnobTest, AShapedFilmStripKnobLetsClicksOnClearPixelsThrough)
{
	UKnob::knobMode = UKnob::kLinearMode;
	// Two frames of 10 x 10: the left half of each is clear.
	UBitmap* pixels = bitmap (10, 20);
	// The top byte of a pixel is its alpha, so 0x00FFFFFF is white but fully clear. All 20 rows
	// are written, which covers both frames.
	MemoryBitmap* memory = asMemory (pixels->getPlatformBitmap ());
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 0; x < 5; x++)
			memory->at (x, y) = 0x00FFFFFFu;
	auto* frames = keep (new UFilmStrip (pixels, 2, UFilmStrip::kVertical, 0, 1));
	auto* knob = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), UKnob::kShaped, value (1.f), frames)));
	knob->passRectToSubviews (URect (0, 0, 10, 10));
	// A press on a clear pixel is refused and starts no tracking. One on the solid half is taken,
	// and its mouseUp ends the gesture before the next knob is tried.
	EXPECT_FALSE (knob->mouseDown (UPoint (2, 5)));
	EXPECT_FALSE (knob->isTracking ());
	EXPECT_TRUE (knob->mouseDown (UPoint (7, 5)));
	EXPECT_TRUE (knob->isTracking ());
	knob->mouseUp (UPoint (7, 5));

	auto* plain = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), 0, value (1.f), frames)));
	EXPECT_TRUE (plain->mouseDown (UPoint (2, 5))) << "only shaped knobs look at the pixels";
	plain->mouseUp (UPoint (2, 5));
}

TEST_F (BitmapKnobTest, ASizableKnobScalesItsBitmapsToItsWidth)
{
	auto* knob = shown (keep (new UBitmapKnob (URect (0, 0, 100, 100), UKnob::kSizable, value (0.5f), bitmap (20, 20),
	                                           bitmap (100, 100), UPoint (0, 0))));
	knob->setFrame (URect (0, 0, 50, 50), false);
	// Nothing is painted after the new frame is set, so the scaled background must not depend on a
	// draw.
	ASSERT_NE (knob->getBackground (), nullptr);
	EXPECT_EQ (knob->getBackground ()->getWidth (), 50);
	EXPECT_EQ (knob->getBackground ()->getHeight (), 50);
	EXPECT_EQ (knob->getHandle ()->getWidth (), 20) << "a placed handle keeps its size";
}

TEST_F (BitmapKnobTest, ErasingRedrawsOnlyTheBackgroundUnderTheLastHandle)
{
	UBitmap* background = bitmap (100, 100);
	auto* knob = shown (
	    keep (new UBitmapKnob (URect (0, 0, 100, 100), 0, value (0.5f), bitmap (20, 20), background, UPoint (0, 0))));
	UDrawPort port (knob);
	knob->eraseHandle (port, false);
	std::vector<Painted> parts = root->log->ofKind (Painted::kBitmapRect);
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].source, Rect (0, 0, 100, 100)) << "no handle drawn yet: the whole background";
	// Painting is what records where the handle is. The log is then cleared, so that only the
	// erasing is counted below.
	knob->passRectToSubviews (URect (0, 0, 100, 100));
	painted ().clear ();
	knob->eraseHandle (port, false);
	parts = root->log->ofKind (Painted::kBitmapRect);
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].bitmap, background);
	EXPECT_EQ (parts[0].source, Rect (50, 0, 71, 21));
	// Source and destination agree because the offset is (0, 0): the piece of background goes back
	// where it was cut from.
	EXPECT_EQ (parts[0].destination, Rect (50, 0, 71, 21));
}

TEST_F (BitmapKnobTest, ShowValueWritesTheValueInWhite)
{
	auto* knob = shown (keep (new UBitmapKnob (URect (0, 0, 100, 100), UKnob::kShowValue, value (0.5f),
	                                           bitmap (20, 20), bitmap (100, 100), UPoint (0, 0))));
	knob->passRectToSubviews (URect (0, 0, 100, 100));
	ASSERT_EQ (root->log->texts.size (), 1u);
	String expected;
	// The expected text comes from the value itself, so the test does not depend on how a float is
	// written out.
	knob->getValue ()->toString (expected);
	EXPECT_EQ (root->log->texts[0].text, std::u16string (expected.text16 ()));
	EXPECT_EQ (root->log->texts[0].rect, Rect (2, 1, 100, 100));
	// The mask leaves out the alpha byte: only the colour has to be white.
	EXPECT_EQ (root->log->texts[0].color & 0xFFFFFFu, 0xFFFFFFu);
}
