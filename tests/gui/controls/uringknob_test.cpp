/*
 * Tests a ring-shaped knob from two sides: the arcs it paints and the values it changes when
 * pressed. The painting tests let renderRing write into a log and compare number, order, angles
 * and colours of the filled arcs. The mouse tests place points on the ring with at(), pass them to
 * press() as a path that begins with the press, and then read the values. The knob mode is static
 * and the modifiers belong to the global controller, so the fixture puts both back after each
 * test.
 */
#include "gui/controls/uringknob.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "paintlog.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <cmath>

namespace ringknob_test {

using namespace controls_paint;

// 2.5 degrees in radians. A marker is 5 degrees wide, twice the gap, so one that starts a gap
// before an end is centred on that end.
constexpr float kGap = 0.04363323129985824f;
constexpr float kMarker = 0.0872665f;
constexpr uint32 kAlt = 2;
constexpr uint32 kControl = 4;

// A float value that counts the "FirstEntrance" messages it gets.
class EnteredValue: public UFloatValue
{
public:
	explicit EnteredValue (float v) : UFloatValue (0.f, 1.f) { setFloatValue (v); }
	int32 handleMessage (FMessage* message) override
	{
		// Counts the message and still passes it on, so the value otherwise behaves like a plain
		// UFloatValue.
		if (message->isMessage ("FirstEntrance"))
			entrances++;
		return UFloatValue::handleMessage (message);
	}
	int32 entrances = 0;
};

using ScriptedRing = ScriptedMouse<URingKnob>;

class RingKnobTest: public PaintingTest
{
protected:
	void SetUp () override
	{
		PaintingTest::SetUp ();
		// Saved here because single tests switch the mode, which all knobs share.
		savedMode = UKnob::knobMode;
		gController->setModifiers (0);
	}
	void TearDown () override
	{
		UKnob::knobMode = savedMode;
		gController->setModifiers (0);
		PaintingTest::TearDown ();
	}
	EnteredValue* entered (float v) { return keep (new EnteredValue (v)); }
	UFloatValue* defaulted (float v, float byDefault)
	{
		// The value is moved away from its default, so that a reset shows as a change.
		auto* result = keep (new UFloatDefValue (0.f, 1.f, byDefault));
		result->setFloatValue (v);
		return result;
	}
	// A range ring of 100 x 100 on the values; radius 50, inner radius 37.
	ScriptedRing* ring (UValue* v, UValue* left, UValue* right, UValue* alternate)
	{
		return keep (new ScriptedRing (URect (0, 0, 100, 100), v, left, right, alternate, 0, nullptr, nullptr,
		                               nullptr, nullptr));
	}
	// Where a value lies on the arc at a distance from the centre.
	static Point at (float v, double distance)
	{
		// Degrees clockwise from twelve o'clock: 0 lies at 225 (lower left), 0.5 at 360 (the top)
		// and 1 at 495, which is 135 (lower right). For example, at (0.5f, 45) is (50, 5).
		double a = (v * 270.0 + 225.0) * 3.141592653589793 / 180.0;
		return Point (int32 (std::lround (50 + distance * std::sin (a))), int32 (std::lround (50 - distance * std::cos (a))));
	}

	int16 savedMode = 0;
};

TEST_F (RingKnobTest, ARangeRingShowsItsEndsAndAReversedRangeInTheReverseColour)
{
	UFloatValue* left = floatValue (0.25f);
	UFloatValue* right = floatValue (0.75f);
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), left, right, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	EXPECT_FALSE (ring->isSimple ());
	PaintLog* log = keep (new PaintLog);
	ring->renderRing (*log, URect (0, 0, 100, 100));
	std::vector<Painted> arcs = log->ofKind (Painted::kFillArc);
	// The log keeps the painting order. The inner disc has to come last, as it covers the middle
	// of the range arc and so leaves a ring.
	ASSERT_EQ (arcs.size (), 3u) << "back disc, range, inner disc";
	EXPECT_EQ (arcs[0].color, 0xFF000000u);
	EXPECT_NEAR (arcs[1].start, URingKnob::ringAngle (0.25f), 1e-6);
	EXPECT_NEAR (arcs[1].sweep, URingKnob::ringAngle (0.75f) - URingKnob::ringAngle (0.25f), 1e-6);
	EXPECT_EQ (arcs[1].color, 0xFF99C1FFu) << "ring colour";
	// 75 percent of 50 is 37.5, cut to 37, which gives the edges 50 - 37 = 13 and 50 + 37 = 87.
	EXPECT_EQ (arcs[2].destination, Rect (13, 13, 87, 87)) << "inner radius 37 of 50";

	// Swapping the ends changes the colour, while the arc still starts at the lower of the two
	// values.
	left->setFloatValue (0.75f);
	right->setFloatValue (0.25f);
	// Without this the three arcs of the first rendering would be counted again.
	log->list.clear ();
	ring->renderRing (*log, URect (0, 0, 100, 100));
	arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 3u);
	EXPECT_EQ (arcs[1].color, 0xFFFF7D7Du) << "reverse colour";
	EXPECT_NEAR (arcs[1].start, URingKnob::ringAngle (0.25f), 1e-6) << "from the lower end";
}

TEST_F (RingKnobTest, HoveringARolloverRingLeavesGapsAndPaleMarkers)
{
	UFloatValue* left = floatValue (0.25f);
	UFloatValue* right = floatValue (0.75f);
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), left, right, nullptr, UKnob::kRollover,
	                                  nullptr, nullptr, nullptr, nullptr));
	// The rollover style alone creates the hover value and the pad; the pad is attached on all
	// sides.
	ASSERT_NE (ring->getHoverValue (), nullptr);
	ASSERT_EQ (ring->countSubviews (), 1);
	EXPECT_TRUE (ring->getFirstSubview ()->isA ("UHoverPad"));
	EXPECT_EQ (ring->getFirstSubview ()->getAttachment (), uint32 (UView::kAttachAll));

	PaintLog* log = keep (new PaintLog);
	// Switches the hover value directly, in place of a mouse entering the pad.
	ring->getHoverValue ()->setIntAndEdit (1);
	EXPECT_TRUE (ring->isHovered ());
	ring->renderRing (*log, URect (0, 0, 100, 100));
	std::vector<Painted> arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 5u) << "back disc, range, two markers, inner disc";
	const float l = URingKnob::ringAngle (0.25f), r = URingKnob::ringAngle (0.75f);
	// The range covers 0.5 * 270 = 135 degrees and gives up one gap at each end, which leaves 130.
	// The marker at the left end reaches to l + kGap, exactly where the arc begins.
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
	auto* simple = keep (new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), nullptr, nullptr, nullptr,
	                                    UKnob::kRollover, nullptr, nullptr, nullptr, nullptr));
	simple->getHoverValue ()->setIntAndEdit (1);
	log->list.clear ();
	simple->renderRing (*log, URect (0, 0, 100, 100));
	arcs = log->ofKind (Painted::kFillArc);
	ASSERT_EQ (arcs.size (), 4u);
	// From 0 to 0.5 is 135 degrees; only the end at the value has a marker, so a single gap goes
	// and 132.5 remain.
	const float a = URingKnob::ringAngle (0.5f);
	EXPECT_NEAR (arcs[1].sweep, a - URingKnob::ringAngle (0.f) - kGap, 1e-6);
	EXPECT_NEAR (arcs[2].start, a - kGap, 1e-6);
	EXPECT_EQ (arcs[2].color, pale);
}

TEST_F (RingKnobTest, ACenteredRingDrawsFromTwelveOClock)
{
	auto arcsFor = [this] (float v) {
		auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), floatValue (v), nullptr, nullptr, nullptr,
		                                  UKnob::kCentered, nullptr, nullptr, nullptr, nullptr));
		PaintLog* log = keep (new PaintLog);
		ring->renderRing (*log, URect (0, 0, 100, 100));
		return log->ofKind (Painted::kFillArc);
	};
	// The value 0.5 is itself at twelve o'clock, so the arc would have no length and is left out.
	EXPECT_EQ (arcsFor (0.5f).size (), 2u) << "only the discs at 0.5";
	std::vector<Painted> quarter = arcsFor (0.25f);
	ASSERT_EQ (quarter.size (), 3u);
	EXPECT_NEAR (quarter[1].start, URingKnob::ringAngle (0.25f), 1e-6);
	// 4.71238898 is 3/2 pi, which is twelve o'clock for angles counted clockwise from three
	// o'clock. Below 0.5 the arc ends there, above 0.5 it begins there, so the sweep stays
	// positive both times.
	EXPECT_NEAR (quarter[1].start + quarter[1].sweep, 4.71238898f, 1e-5) << "up to twelve o'clock";
	std::vector<Painted> high = arcsFor (0.75f);
	ASSERT_EQ (high.size (), 3u);
	EXPECT_NEAR (high[1].start, 4.71238898f, 1e-5);
	EXPECT_NEAR (high[1].sweep, URingKnob::ringAngle (0.75f) - 4.71238898f, 1e-5);
}

TEST_F (RingKnobTest, InnerSizeIsAShareOfTheWidthAndAKnobWithoutWidthKeepsIt)
{
	auto* ring = keep (new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), nullptr, nullptr, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	EXPECT_EQ (ring->getInnerPercent (), 75);
	EXPECT_EQ (ring->getInnerRadius (), 37);
	// The size is a diameter in pixels: 30 of a width of 100 is 30 percent, and half of it is the
	// radius 15.
	ring->setInnerSize (30);
	EXPECT_EQ (ring->getInnerPercent (), 30);
	EXPECT_EQ (ring->getInnerRadius (), 15);
	ring->setInnerSize (0);
	EXPECT_EQ (ring->getInnerPercent (), 30) << "no pixels: the percent stays";

	// With a width of 0 no share can be worked out, as it would mean dividing by 0, so the initial
	// 75 has to stay.
	auto* flat = keep (new URingKnob (URect (0, 0, 0, 0), floatValue (0.5f), nullptr, nullptr, nullptr, 0, nullptr,
	                                  nullptr, nullptr, nullptr));
	flat->setInnerSize (30);
	EXPECT_EQ (flat->getInnerPercent (), 75);
	EXPECT_EQ (flat->getInnerRadius (), 0);
}

TEST_F (RingKnobTest, TheRenderedRingIsKeptUntilAValueItShowsChanges)
{
	UFloatValue* v = floatValue (0.5f);
	auto* ring = shown (keep (new URingKnob (URect (0, 0, 100, 100), v, nullptr, nullptr, nullptr, 0, nullptr,
	                                         nullptr, nullptr, nullptr)));
	// The first pass renders the ring into a bitmap; the second has to paint from that same
	// object.
	ring->passRectToSubviews (URect (0, 0, 100, 100));
	UBitmap* cached = ring->getCachedRing ();
	ASSERT_NE (cached, nullptr);
	ring->passRectToSubviews (URect (0, 0, 100, 100));
	EXPECT_EQ (ring->getCachedRing (), cached);
	std::vector<Painted> drawn = root->log->ofKind (Painted::kBitmapRect);
	ASSERT_FALSE (drawn.empty ());
	EXPECT_EQ (drawn.back ().bitmap, cached);
	v->setFloatValue (0.75f);
	// The bitmap is dropped as soon as the value changes, not at the next drawing.
	EXPECT_EQ (ring->getCachedRing (), nullptr);
}

TEST_F (RingKnobTest, ARangeRingFindsItsZones)
{
	ScriptedRing* knob = ring (floatValue (0.5f), floatValue (0.25f), floatValue (0.75f), nullptr);
	struct Case
	{
		Point p;
		bool inKnob, inInner, atLeft, atRight, inBand;
		const char* what;
	};
	// Distance 45 lies between the inner radius 37 and the outer radius 50, so for the points on
	// the ring the angle alone decides. Beyond the right end only inKnob is set. (98, 98) is about
	// 68 from the centre and therefore outside, although it is within the view's rectangle.
	for (const Case& c : {Case {Point (50, 50), true, true, false, false, false, "centre"},
	                      Case {at (0.5f, 45), true, false, false, false, true, "band"},
	                      Case {at (0.25f, 45), true, false, true, false, false, "left end"},
	                      Case {at (0.75f, 45), true, false, false, true, false, "right end"},
	                      Case {at (0.9f, 45), true, false, false, false, false, "beyond the right end"},
	                      Case {Point (98, 98), false, false, false, false, false, "outside"}})
	{
		URingKnob::Zones z;
		knob->getZones (UPoint (c.p), z);
		EXPECT_EQ (z.inKnob, c.inKnob) << c.what;
		EXPECT_EQ (z.inInner, c.inInner) << c.what;
		EXPECT_EQ (z.atLeftEnd, c.atLeft) << c.what;
		EXPECT_EQ (z.atRightEnd, c.atRight) << c.what;
		EXPECT_EQ (z.inBand, c.inBand) << c.what;
	}
	EXPECT_FALSE (knob->press ({Point (98, 98)})) << "outside the knob the click is not taken";
}

TEST_F (RingKnobTest, TurningInTheBandFollowsTheMouseAroundTheCentre)
{
	EnteredValue* v = entered (0.5f);
	UFloatValue* left = floatValue (0.25f);
	UFloatValue* right = floatValue (0.75f);
	ScriptedRing* knob = ring (v, left, right, nullptr);
	// From 0.5 to 0.6 is 27 degrees around the centre. The points are rounded to whole pixels, and
	// at radius 45 one pixel is about 1.3 degrees or 0.005 of the value, hence the tolerance of
	// 0.01.
	EXPECT_TRUE (knob->press ({at (0.5f, 45), at (0.5f, 45), at (0.6f, 45)}));
	EXPECT_NEAR (v->getFloatValue (), 0.6f, 0.01f);
	// The whole drag counts as one entrance, and the editing it began has to be closed at its end.
	EXPECT_EQ (v->entrances, 1);
	EXPECT_FALSE (v->isEditing ());
	EXPECT_FLOAT_EQ (left->getFloatValue (), 0.25f);
	EXPECT_FLOAT_EQ (right->getFloatValue (), 0.75f);
}

TEST_F (RingKnobTest, AltTurnsTheAlternateValueLinearlyFromTheBand)
{
	UFloatValue* v = floatValue (0.5f);
	UFloatValue* alternate = floatValue (0.3f);
	ScriptedRing* knob = ring (v, floatValue (0.25f), floatValue (0.75f), alternate);
	// Held on the keyboard: each pass of the loop reads the keys again.
	testing_::pressKey (VK_MENU);
	gController->setModifiers (kAlt);
	Point start = at (0.5f, 45);
	// The drag runs from (50, 5) to (50, -15), which is outside the knob, and still counts in
	// full: 0.3 + 20 * 0.005 = 0.4.
	knob->press ({start, start, Point (start.x, start.y - 20)});
	// Let go right after the press, so that no later press finds the key still held.
	testing_::releaseKey (VK_MENU);
	EXPECT_NEAR (alternate->getFloatValue (), 0.4f, 1e-4) << "20 pixels up at 0.005";
	EXPECT_FLOAT_EQ (v->getFloatValue (), 0.5f);
}

TEST_F (RingKnobTest, EndsAreTurnedOnTheirOwnAndAClickBesideTheRangeMovesTheNearerEnd)
{
	UFloatValue* v = floatValue (0.5f);
	EnteredValue* left = entered (0.25f);
	UFloatValue* right = floatValue (0.75f);
	ScriptedRing* knob = ring (v, left, right, nullptr);
	knob->press ({at (0.25f, 45), at (0.25f, 45), at (0.1f, 45)});
	EXPECT_NEAR (left->getFloatValue (), 0.1f, 0.01f);
	EXPECT_EQ (left->entrances, 1);
	EXPECT_FLOAT_EQ (right->getFloatValue (), 0.75f);

	// 0.9 is 0.15 away from the right end but 0.8 from the left one, which is now at 0.1. The
	// press alone moves the end, without a drag.
	knob->press ({at (0.9f, 45)});
	EXPECT_NEAR (right->getFloatValue (), 0.9f, 0.01f) << "the higher end jumps to the click";
	EXPECT_NEAR (left->getFloatValue (), 0.1f, 0.01f);
	EXPECT_FLOAT_EQ (v->getFloatValue (), 0.5f);
}

TEST_F (RingKnobTest, AltControlResetsTheValueOrTheAlternateInTheInnerDisc)
{
	UFloatValue* v = defaulted (0.5f, 0.2f);
	UFloatValue* right = defaulted (0.75f, 0.6f);
	ScriptedRing* knob = ring (v, floatValue (0.25f), right, nullptr);
	gController->setModifiers (kAlt | kControl);
	EXPECT_TRUE (knob->press ({Point (50, 50)}));
	EXPECT_FLOAT_EQ (v->getFloatValue (), 0.2f);
	// 0.8 lies past the right end at 0.75. With both keys held that end goes to its default 0.6
	// and does not jump to the click.
	knob->press ({at (0.8f, 45)});
	EXPECT_FLOAT_EQ (right->getFloatValue (), 0.6f) << "beside the range: the nearer end";

	UFloatValue* alternate = defaulted (0.9f, 0.1f);
	// The same press in the same place now resets another value: with an alternate value bound,
	// Alt selects it over the main one.
	ScriptedRing* withAlternate = ring (floatValue (0.5f), floatValue (0.25f), floatValue (0.75f), alternate);
	withAlternate->press ({Point (50, 50)});
	EXPECT_FLOAT_EQ (alternate->getFloatValue (), 0.1f) << "Alt is held: the alternate value";
}

TEST_F (RingKnobTest, ASimpleRingJumpsToTheClickInCircularMode)
{
	UKnob::knobMode = UKnob::kCircular;
	UFloatValue* v = floatValue (0.2f);
	ScriptedRing* knob = ring (v, nullptr, nullptr, nullptr);
	EXPECT_TRUE (knob->isSimple ());
	EXPECT_FALSE (knob->press ({Point (98, 98)}));
	// The value goes from 0.2 to 0.7 on the press itself, as the path has a single point.
	EXPECT_TRUE (knob->press ({at (0.7f, 45)}));
	EXPECT_NEAR (v->getFloatValue (), 0.7f, 0.01f);

	// In linear mode a press in the inner disc drags linearly.
	UKnob::knobMode = UKnob::kLinearMode;
	// Twenty pixels up add 20 * 0.005 = 0.1 to the value left by the jump. That start is itself
	// only near 0.7, so the tolerance is slightly wider.
	knob->press ({Point (50, 50), Point (50, 50), Point (50, 30)});
	EXPECT_NEAR (v->getFloatValue (), 0.8f, 0.011f);
}

TEST_F (RingKnobTest, ACopyOutlivingItsOriginalSharesAHoverValueThatNoLongerReportsToIt)
{
	// Not passed to keep, because the test releases the original itself while the copy lives on.
	auto* original = new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), nullptr, nullptr, nullptr,
	                                 UKnob::kRollover, nullptr, nullptr, nullptr, nullptr);
	auto* copy = static_cast<URingKnob*> (original->clone ());
	ASSERT_NE (copy, nullptr);
	keep (copy);
	EXPECT_EQ (copy->getHoverValue (), original->getHoverValue ());
	original->release ();
	// The hover pad, shared by the copy, still switches the value.
	copy->getHoverValue ()->setIntAndEdit (1);
	// The shared value must have no owner by now; one still pointing at the original would report
	// the change above to a released object.
	EXPECT_EQ (copy->getHoverValue ()->getOwner (), nullptr);
	EXPECT_TRUE (copy->isHovered ());
}

} // namespace ringknob_test
