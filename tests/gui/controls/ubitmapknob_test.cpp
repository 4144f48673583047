#include "gui/controls/ubitmapknob.h"

#include "gui/app/uvalue.h"
#include "gui/controls/uringknob.h"
#include "gui/draw/ufilmstrip.h"
#include "paintlog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace controls_paint;
using namespace testing_draw;

namespace bitmapknob_test {

constexpr float kGap = 0.04363323129985824f;
constexpr float kMarker = 0.0872665f;

// Knobs on float values that notify at once, shown in the painting root.
class BitmapKnobTest: public PaintingTest
{
protected:
	void SetUp () override
	{
		PaintingTest::SetUp ();
		savedMode = UKnob::knobMode;
	}
	void TearDown () override
	{
		UKnob::knobMode = savedMode;
		PaintingTest::TearDown ();
	}

	UFloatValue* value (float v)
	{
		auto* result = keep (new UFloatValue (0.f, 1.f));
		result->setFloatValue (v);
		result->setImmediateNotification (true);
		return result;
	}
	// The view gains a reference of the root's.
	template <class T>
	T* shown (T* view)
	{
		view->addRef ();
		return root->place (view);
	}
	std::vector<Painted>& painted () { return root->log->list; }
	// The rotation filter's angle of each run, in degrees.
	std::vector<double> rotations () const
	{
		std::vector<double> result;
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
		std::vector<Painted> handles = root->log->ofKind (Painted::kBitmap);
		ASSERT_EQ (handles.size (), 1u) << v;
		EXPECT_EQ (handles[0].bitmap, handle);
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
	for (const Case& c : {Case {0.f, 0}, Case {1.f / 61.f, 0}, Case {0.5f, 15}, Case {1.f, 30}})
	{
		auto* knob = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), 0, value (c.v), frames)));
		painted ().clear ();
		knob->passRectToSubviews (URect (0, 0, 10, 10));
		EXPECT_EQ (frames->getCurrentFrame (), c.frame) << c.v;
		EXPECT_FALSE (painted ().empty ()) << c.v;
	}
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
	MemoryBitmap* memory = asMemory (pixels->getPlatformBitmap ());
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 0; x < 5; x++)
			memory->at (x, y) = 0x00FFFFFFu;
	auto* frames = keep (new UFilmStrip (pixels, 2, UFilmStrip::kVertical, 0, 1));
	auto* knob = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), UKnob::kShaped, value (1.f), frames)));
	knob->passRectToSubviews (URect (0, 0, 10, 10));
	EXPECT_FALSE (knob->mouseDown (UPoint (2, 5)));
	EXPECT_FALSE (knob->isTracking ());
	EXPECT_TRUE (knob->mouseDown (UPoint (7, 5)));
	EXPECT_TRUE (knob->isTracking ());
	knob->mouseUp (UPoint (7, 5));

	auto* plain = shown (keep (new UAnimatedKnob (URect (0, 0, 10, 10), 0, value (1.f), frames)));
	EXPECT_TRUE (plain->mouseDown (UPoint (2, 5))) << "only shaped knobs look at the pixels";
	plain->mouseUp (UPoint (2, 5));
}

TEST_F (BitmapKnobTest, ARangeRingShowsItsEndsAndAReversedRangeInTheReverseColour)
{
	UFloatValue* left = value (0.25f);
	UFloatValue* right = value (0.75f);
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), value (0.5f), left, right, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	EXPECT_FALSE (ring->isSimple ());
	PaintLog* log = keep (new PaintLog);
	ring->renderRing (*log, URect (0, 0, 100, 100));
	std::vector<Painted> arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 3u) << "back disc, range, inner disc";
	EXPECT_EQ (arcs[0].color, 0xFF000000u);
	EXPECT_NEAR (arcs[1].start, URingKnob::ringAngle (0.25f), 1e-6);
	EXPECT_NEAR (arcs[1].sweep, URingKnob::ringAngle (0.75f) - URingKnob::ringAngle (0.25f), 1e-6);
	EXPECT_EQ (arcs[1].color, 0xFF99C1FFu) << "ring colour";
	EXPECT_EQ (arcs[2].destination, Rect (13, 13, 87, 87)) << "inner radius 37 of 50";

	left->setFloatValue (0.75f);
	right->setFloatValue (0.25f);
	log->list.clear ();
	ring->renderRing (*log, URect (0, 0, 100, 100));
	arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 3u);
	EXPECT_EQ (arcs[1].color, 0xFFFF7D7Du) << "reverse colour";
	EXPECT_NEAR (arcs[1].start, URingKnob::ringAngle (0.25f), 1e-6) << "from the lower end";
}

TEST_F (BitmapKnobTest, HoveringARolloverRingLeavesGapsAndPaleMarkers)
{
	UFloatValue* left = value (0.25f);
	UFloatValue* right = value (0.75f);
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), value (0.5f), left, right, nullptr, UKnob::kRollover,
	                                  nullptr, nullptr, nullptr, nullptr));
	ASSERT_NE (ring->getHoverValue (), nullptr);
	ASSERT_EQ (ring->countSubviews (), 1);
	EXPECT_TRUE (ring->getFirstSubview ()->isA ("UHoverPad"));
	EXPECT_EQ (ring->getFirstSubview ()->getAttachment (), uint32 (UView::kAttachAll));

	PaintLog* log = keep (new PaintLog);
	ring->getHoverValue ()->setIntAndEdit (1);
	EXPECT_TRUE (ring->isHovered ());
	ring->renderRing (*log, URect (0, 0, 100, 100));
	std::vector<Painted> arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 5u) << "back disc, range, two markers, inner disc";
	const float l = URingKnob::ringAngle (0.25f), r = URingKnob::ringAngle (0.75f);
	EXPECT_NEAR (arcs[1].start, l + kGap, 1e-6);
	EXPECT_NEAR (arcs[1].sweep, r - l - 2 * kGap, 1e-6);
	const uint32 pale = ring->getPaleColor ().getARGB ();
	EXPECT_NE (pale, arcs[1].color);
	for (int32 i : {2, 3})
	{
		EXPECT_EQ (arcs[i].color, pale);
		EXPECT_NEAR (arcs[i].sweep, kMarker, 1e-6);
	}
	EXPECT_NEAR (arcs[2].start, l - kGap, 1e-6);
	EXPECT_NEAR (arcs[3].start, r - kGap, 1e-6);

	// A simple hovered ring: the arc stops a gap short of a marker at the value.
	auto* simple = keep (new URingKnob (URect (0, 0, 100, 100), value (0.5f), nullptr, nullptr, nullptr,
	                                    UKnob::kRollover, nullptr, nullptr, nullptr, nullptr));
	simple->getHoverValue ()->setIntAndEdit (1);
	log->list.clear ();
	simple->renderRing (*log, URect (0, 0, 100, 100));
	arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 4u);
	const float a = URingKnob::ringAngle (0.5f);
	EXPECT_NEAR (arcs[1].sweep, a - URingKnob::ringAngle (0.f) - kGap, 1e-6);
	EXPECT_NEAR (arcs[2].start, a - kGap, 1e-6);
	EXPECT_EQ (arcs[2].color, pale);
}

TEST_F (BitmapKnobTest, ACenteredRingDrawsFromTwelveOClock)
{
	auto arcsFor = [this] (float v) {
		auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), value (v), nullptr, nullptr, nullptr,
		                                  UKnob::kCentered, nullptr, nullptr, nullptr, nullptr));
		PaintLog* log = keep (new PaintLog);
		ring->renderRing (*log, URect (0, 0, 100, 100));
		return log->ofKind (Painted::kFillArc);
	};
	EXPECT_EQ (arcsFor (0.5f).size (), 2u) << "only the discs at 0.5";
	std::vector<Painted> quarter = arcsFor (0.25f);
	ASSERT_EQ (quarter.size (), 3u);
	EXPECT_NEAR (quarter[1].start, URingKnob::ringAngle (0.25f), 1e-6);
	EXPECT_NEAR (quarter[1].start + quarter[1].sweep, 4.71238898f, 1e-5) << "up to twelve o'clock";
	std::vector<Painted> high = arcsFor (0.75f);
	ASSERT_EQ (high.size (), 3u);
	EXPECT_NEAR (high[1].start, 4.71238898f, 1e-5);
	EXPECT_NEAR (high[1].sweep, URingKnob::ringAngle (0.75f) - 4.71238898f, 1e-5);
}

TEST_F (BitmapKnobTest, InnerSizeIsAShareOfTheWidthAndAKnobWithoutWidthKeepsIt)
{
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), value (0.5f), nullptr, nullptr, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	EXPECT_EQ (ring->getInnerPercent (), 75);
	EXPECT_EQ (ring->getInnerRadius (), 37);
	ring->setInnerSize (30);
	EXPECT_EQ (ring->getInnerPercent (), 30);
	EXPECT_EQ (ring->getInnerRadius (), 15);
	ring->setInnerSize (0);
	EXPECT_EQ (ring->getInnerPercent (), 30) << "no pixels: the percent stays";

	auto* flat = keep (new URingKnob (URect (0, 0, 0, 0), value (0.5f), nullptr, nullptr, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	flat->setInnerSize (30);
	EXPECT_EQ (flat->getInnerPercent (), 75);
	EXPECT_EQ (flat->getInnerRadius (), 0);
}

TEST_F (BitmapKnobTest, TheRenderedRingIsKeptUntilAValueItShowsChanges)
{
	UFloatValue* v = value (0.5f);
	auto* ring = shown (keep (new URingKnob (URect (0, 0, 100, 100), v, nullptr, nullptr, nullptr, 0, nullptr,
	                                         nullptr, nullptr, nullptr)));
	ring->passRectToSubviews (URect (0, 0, 100, 100));
	UBitmap* cached = ring->getCachedRing ();
	ASSERT_NE (cached, nullptr);
	ring->passRectToSubviews (URect (0, 0, 100, 100));
	EXPECT_EQ (ring->getCachedRing (), cached);
	std::vector<Painted> drawn = root->log->ofKind (Painted::kBitmapRect);
	ASSERT_FALSE (drawn.empty ());
	EXPECT_EQ (drawn.back ().bitmap, cached);
	v->setFloatValue (0.75f);
	EXPECT_EQ (ring->getCachedRing (), nullptr);
}
