/*
 * Presses, drags, ramps, wheels and keys a slider at fixed pixels and compares the resulting
 * integer. Geometry underlies it: the travel is the length left beside the handle, and a pixel
 * minus the grab, divided by the travel, is the position in the range. The style bits, or a
 * process-wide mode when none is set, choose whether a press jumps, grabs, moves relatively or
 * ramps. Ramps depend on time, so their tests run on a test clock and have to return to the real
 * one. The last test paints each look and searches the log for the rectangles the geometry
 * predicts.
 */
#include "gui/controls/uslider.h"

#include "../app/windowtesting.h"
#include "paintlog.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <gtest/gtest.h>

namespace uslider_test {

namespace {

constexpr uint32 kShift = 1;
constexpr uint32 kAlt = 2;

// Returns the handle's rectangle for a position from 0 to 1 without touching the slider's value,
// and the travel too when the caller passes a place for it.
URect handleAt (USlider& slider, float position, int32* travel = nullptr)
{
	URect r;
	slider.calcHandleRect (r, position, travel);
	return r;
}

int32 sendWheel (USlider& slider, int32 axis, double distance)
{
	FMessage message ("Wheel");
	message.setInt64 ("Axis", axis);
	message.setFloat ("Distance", distance);
	return slider.handleMessage (&message);
}

// A slider with the process-wide mode reset and the controller's keys cleared.
class SliderTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// The mode is shared by the whole process, so it is reset before and after each test. One
		// left behind would change how sliders without a mode bit react.
		USlider::setSliderMode (0);
		gController->setModifiers (0);
	}
	void TearDown () override
	{
		// The fixture owns one reference to each slider in the list. A test that releases a slider
		// itself has to take it off the list first.
		for (USlider* s : sliders)
			s->release ();
		USlider::setSliderMode (0);
		WindowWorldTest::TearDown ();
	}

	// An integer value 0..range at initial.
	USlider& make (int32 width, int32 height, int32 style, int32 initial = 420, int32 range = 840)
	{
		sliders.push_back (new USlider (URect (0, 0, width, height), style, initial, 0, range));
		return *sliders.back ();
	}
	static int32 intOf (USlider& s) { return s.getValue ()->getIntValue (); }
	// Drag: press at a, move to each b, release.
	static void press (USlider& s, int32 x, int32 y) { s.mouseDown (UPoint (x, y)); }
	static void move (USlider& s, int32 x, int32 y) { s.onMouseMove (UPoint (x, y)); }

	std::vector<USlider*> sliders;
};

} // namespace

TEST_F (SliderTest, HandleGeometryFollowsOrientationReversalAndEndRamps)
{
	struct Case
	{
		int32 width, height, style, kind;
		float position;
		int32 travel, start;  // start: left (horizontal) or top (vertical)
		const char* what;
	};
	// Two reversals combine here, the value's kind 4 and the style's own. Bit 0x40 switches off
	// only the value's. With the end ramps the travel is 100 - 10 - 2 * 12 = 66 and starts at 12,
	// so position 0 of a bottom-up slider lies at 12 + 66 = 78.
	const Case cases[] = {
	    {100, 20, 0, 0, 0.5f, 84, 42, "horizontal, default handle 16"},
	    {100, 20, 0, 0, 1.0f, 84, 84, "horizontal at the end"},
	    {100, 20, 0, 4, 0.0f, 84, 84, "value's reversed flag runs right to left"},
	    {20, 100, 0x1, 0, 0.0f, 84, 84, "vertical runs bottom-up"},
	    {20, 100, 0x1, 0, 1.0f, 84, 0, "vertical maximum at the top"},
	    {20, 100, 0x1, 4, 0.0f, 84, 0, "reversed flag turns it top-down"},
	    {20, 100, 0x1 | 0x40, 4, 0.0f, 84, 84, "no-reverse ignores the flag"},
	    {20, 100, 0x4, 0, 0.0f, 90, 0, "style 0x4 top-down with handle 10"},
	    {20, 100, 0x4 | 0x40, 4, 0.0f, 90, 0, "the style's reversal counts with no-reverse"},
	    {20, 100, 0x2 | 0x200, 0, 0.0f, 66, 78, "small with ramp: travel height - 34, offset 12"},
	    {20, 100, 0x2 | 0x200, 0, 1.0f, 66, 12, "small with ramp at the top"},
	    {100, 20, 0x20 | 0x200, 0, 0.0f, 90, 90, "small reversed with ramp has no end ramps"},
	};
	for (const Case& c : cases)
	{
		USlider& s = make (c.width, c.height, c.style);
		s.getValue ()->setKind (c.kind);
		int32 travel = -1;
		URect r = handleAt (s, c.position, &travel);
		EXPECT_EQ (travel, c.travel) << c.what;
		// The low three bits are the vertical styles. Of the bits tested in the next line, 0x2,
		// 0x4, 0x10 and 0x20 make the handle 10 instead of 16.
		bool vertical = (c.style & 0x7) != 0;
		int32 handle = (c.style & 0x3E & ~0x8) ? 10 : 16;
		EXPECT_EQ (s.getHandleSize (), handle) << c.what;
		EXPECT_EQ (vertical ? r.rect.top : r.rect.left, c.start) << c.what;
		EXPECT_EQ (vertical ? r.rect.bottom : r.rect.right, c.start + handle) << c.what;
		EXPECT_EQ (vertical ? r.rect.getWidth () : r.rect.getHeight (), vertical ? c.width : c.height) << c.what;
	}
	EXPECT_EQ (make (60, 20, 0x20000).getHandleSize (), 20) << "light strips: the thickness";
	EXPECT_EQ (make (100, 20, 0x10).getHandleSize (), 10);
}

TEST_F (SliderTest, ZeroTravelLeavesTheValueAlone)
{
	// The handle of 16 fills the whole width, which leaves a travel of 0 to divide by. Press and
	// drag then keep 420, and the position calculated from a point is the present one, 0.5.
	USlider& s = make (16, 20, 0x80);
	int32 travel = -1;
	handleAt (s, 0.5f, &travel);
	EXPECT_EQ (travel, 0);
	press (s, 3, 5);
	move (s, 14, 5);
	s.mouseUp (UPoint (14, 5));
	EXPECT_EQ (intOf (s), 420);
	EXPECT_FLOAT_EQ (s.calcPositionFromPoint (UPoint (3, 5), 0, false, 0.f, 7), 0.5f);
}

TEST_F (SliderTest, JumpSetsThePositionUnderThePressWithTheHalfHandleGrab)
{
	struct Case
	{
		int32 width, height, style, x, y, expected;
	};
	// (x - 7) / 84 horizontally, 1 - (y - 8) / 84 vertically, of 840.
	for (const Case& c : {Case {100, 20, 0x80, 49, 10, 420}, Case {100, 20, 0x80, 7, 10, 0},
	                      Case {100, 20, 0x80, 91, 10, 840}, Case {100, 20, 0x80, 99, 10, 840},
	                      Case {20, 100, 0x81, 10, 50, 420}, Case {20, 100, 0x81, 10, 29, 630},
	                      Case {20, 100, 0x81, 10, 92, 0}})
	{
		USlider& s = make (c.width, c.height, c.style, 100);
		press (s, c.x, c.y);
		EXPECT_TRUE (s.isTracking ());
		EXPECT_EQ (intOf (s), c.expected) << c.x << "," << c.y;
		s.mouseUp (UPoint (c.x, c.y));
		EXPECT_FALSE (s.isTracking ());
	}
	// Without a mode bit the process-wide mode counts.
	USlider::setSliderMode (1);
	USlider& touch = make (100, 20, 0);
	press (touch, 10, 10);
	EXPECT_EQ (intOf (touch), 420) << "touch mode from the process-wide setting";
	EXPECT_FALSE (touch.isTracking ());
}

TEST_F (SliderTest, TouchIgnoresPressesBesideTheHandleUnlessAltAndKeepsTheGrab)
{
	USlider& s = make (100, 20, 0x100);  // handle 42..58
	press (s, 10, 10);
	EXPECT_FALSE (s.isTracking ());
	EXPECT_EQ (intOf (s), 420);

	// The grab is the distance from the handle's left edge, 50 - 42 = 8. Keeping it during the
	// drag stops the handle from leaping under the mouse.
	press (s, 50, 10);  // grab 8
	EXPECT_EQ (intOf (s), 420) << "no jump on the handle";
	move (s, 60, 10);
	EXPECT_EQ (intOf (s), 520);  // (60 - 8) / 84
	s.mouseUp (UPoint (60, 10));

	gController->setModifiers (kAlt);
	USlider& alt = make (100, 20, 0x100);
	// On the handle's middle the jump gives (49 - 7) / 84, again 420, so the handle still stands
	// at 42 when the next press lands beside it.
	press (alt, 49, 10);
	alt.mouseUp (UPoint (49, 10));
	press (alt, 28, 10);
	EXPECT_EQ (intOf (alt), 210) << "with Alt as in jump mode: (28 - 7) / 84";
	alt.mouseUp (UPoint (28, 10));
}

TEST_F (SliderTest, RelativeMovesTheHandleByTheMouseMovement)
{
	USlider& s = make (100, 20, 0x4000);
	press (s, 10, 10);
	EXPECT_EQ (intOf (s), 420) << "a press beside the handle does not move it";
	move (s, 30, 10);
	// 20 pixels at 10 units each make 200, so 620 is expected, with one pixel's worth of
	// tolerance.
	EXPECT_NEAR (intOf (s), 620, 10) << "20 pixels move it about 20 / 84";
	s.mouseUp (UPoint (30, 10));

	USlider& onHandle = make (100, 20, 0x4000);
	press (onHandle, 50, 10);
	move (onHandle, 60, 10);
	EXPECT_EQ (intOf (onHandle), 520) << "on the handle it drags as touch";
	onHandle.mouseUp (UPoint (60, 10));
}

TEST_F (SliderTest, ShiftRefinesFromTheLastUnshiftedStepAndDefaultsCatchTheDrag)
{
	USlider& s = make (100, 20, 0x80);
	// Even in jump mode a press on the handle keeps its own grab and leaves the value at 420.
	press (s, 50, 10);  // on the handle, grab 8
	move (s, 60, 10);
	EXPECT_EQ (intOf (s), 520);
	gController->setModifiers (kShift);
	// Shift divides the movement by ten: 10 pixels would be 100 units and become 10. The base
	// stays at 520 for the next move, so 20 pixels give 20 rather than adding to 530.
	move (s, 70, 10);
	EXPECT_EQ (intOf (s), 530) << "a tenth of 100 units";
	move (s, 80, 10);
	EXPECT_EQ (intOf (s), 540) << "measured from 520, where Shift began";
	gController->setModifiers (0);
	// Without Shift the position comes from the mouse alone again: (81 - 8) * 10 = 730, a leap
	// from 540.
	move (s, 81, 10);
	EXPECT_EQ (intOf (s), 730) << "the handle follows the mouse again";
	s.mouseUp (UPoint (81, 10));

	// Default 305 is position 0.3631, between the pixels 38 (0.357) and 39.
	sliders.push_back (new USlider (URect (0, 0, 100, 20), 0x80, 420, 0, 840, 305));
	USlider& d = *sliders.back ();
	press (d, 50, 10);
	// The pixel alone would give (38 - 8) * 10 = 300, and the one before it 310, so no pixel
	// reaches 305 and a drag could never restore the default without this catch. The next pixel
	// gives a plain 290.
	move (d, 38, 10);
	EXPECT_EQ (intOf (d), 305) << "stops exactly on the default";
	move (d, 37, 10);
	EXPECT_EQ (intOf (d), 290);
	d.mouseUp (UPoint (37, 10));
}

#ifndef _WIN32
// the stand-in's test clock (useTestClock)
TEST_F (SliderTest, RampStepsAtOnceAfter500MsThenEvery50Ms)
{
	winposix::testing::useTestClock (1000);
	USlider& s = make (100, 20, 0x200, 1500, 3000);  // handle 42..58
	// Moves to the same point, so the mouse itself changes nothing and a step can only come from
	// the time passed. Two calls are made because one may merely take in the new time.
	auto moveTwice = [&] (int32 x) {
		move (s, x, 10);
		move (s, x, 10);
	};
	press (s, 10, 10);
	EXPECT_EQ (intOf (s), 1470) << "one step of 1/100 at once, toward the press";
	moveTwice (10);
	// The clock reads 1499 here, 499 ms after the press and just short of the first delay. Two
	// more milliseconds cross it.
	winposix::testing::advanceTestClock (499);
	moveTwice (10);
	EXPECT_EQ (intOf (s), 1470);
	winposix::testing::advanceTestClock (2);
	moveTwice (10);
	EXPECT_EQ (intOf (s), 1440) << "the second step after 500 ms";
	winposix::testing::advanceTestClock (40);
	moveTwice (10);
	EXPECT_EQ (intOf (s), 1440);
	// 40 + 12 = 52 ms since the last step, past the 50 ms. With Shift the step is 3000 / 300 = 10
	// instead of 30.
	winposix::testing::advanceTestClock (12);
	gController->setModifiers (kShift);
	moveTwice (10);
	EXPECT_EQ (intOf (s), 1430) << "after 50 ms, 1/300 with Shift";
	gController->setModifiers (0);
	s.mouseUp (UPoint (10, 10));
	EXPECT_FALSE (s.isTracking ());

	// Integer ranges step at least one unit.
	USlider& small = make (100, 20, 0x200, 50, 100);
	press (small, 90, 10);
	EXPECT_EQ (intOf (small), 51);
	small.mouseUp (UPoint (90, 10));

	// The ramp ends when the handle has passed the mouse.
	USlider& near = make (100, 20, 0x200, 1500, 3000);
	press (near, 41, 10);  // handle 42..58, grab 7: left + grab = 49
	EXPECT_EQ (intOf (near), 1470);
	// One step moves the handle by 0.84 pixels, so about ten are needed to bring 49 down to 41.
	// The limit of 40 rounds keeps a ramp that fails to end from hanging the test, and 600 ms a
	// round is more than either delay.
	for (int32 i = 0; i < 40 && near.isTracking (); i++)
	{
		winposix::testing::advanceTestClock (600);
		move (near, 41, 10);
		move (near, 41, 10);
	}
	EXPECT_FALSE (near.isTracking ());
	// The ramp may run past the mouse by the last step, but not by more than 3 pixels.
	EXPECT_GE (handleAt (near, near.getValue ()->getNormalized ()).rect.left + 7, 41 - 3);
	// The clock is shared with later tests, which would find time standing still if it were not
	// given back.
	winposix::testing::useRealClock ();
}
#endif

#ifndef _WIN32
// the stand-in's test clock and mouse (useTestClock, pressMouseButton)

// A slider whose window still holds the button, as after a release that went to
// another window, with the mouse resting at the press.
class StuckWindowSlider: public USlider
{
public:
	using USlider::USlider;
	// Claims a held button for good, so the ramp can learn of the release only from the mouse
	// itself.
	uint16 getMouseButtons () override { return 1; }
	bool getMousePosition (UPoint& where) override
	{
		where = UPoint (10, 10);
		return true;
	}
};

TEST_F (SliderTest, TheIdleRampEndsWhenTheHandLetsGoThoughTheWindowMissedTheRelease)
{
	namespace testing_ = winposix::testing;
	testing_::useTestClock (1000);
	auto* s = new StuckWindowSlider (URect (0, 0, 100, 20), 0x200, 1500, 0, 3000);  // handle 42..58
	sliders.push_back (s);
	auto idle = [&] (uint32 ms) {
		testing_::advanceTestClock (ms);
		s->onIdle (0);  // the first call after a pause only reads the clock
		s->onIdle (0);
	};
	// The mouse's button has to be down before the slider is pressed, or the idle ramp would see a
	// hand that has already let go.
	testing_::pressMouseButton (testing_::MouseButton::left);
	press (*s, 10, 10);
	EXPECT_EQ (intOf (*s), 1470);
	idle (501);
	EXPECT_EQ (intOf (*s), 1440) << "held: the idle ramp steps";
	EXPECT_TRUE (s->isTracking ());
	testing_::releaseMouseButton (testing_::MouseButton::left);
	// Each round waits longer than the 50 ms between steps, so a ramp still running would show as
	// a value below 1440.
	for (int32 i = 0; i < 5; i++)
		idle (60);
	EXPECT_FALSE (s->isTracking ());
	EXPECT_EQ (intOf (*s), 1440) << "no step after the hand let go";
	// Ending the ramp has to close the edit as well, or the value would stay in an edit that no
	// mouseUp finishes.
	EXPECT_FALSE (s->getValue ()->isEditing ());
	testing_::useRealClock ();
}

TEST_F (SliderTest, EndRampsRampAtTheEndsAndJumpInTheMiddle)
{
	winposix::testing::useTestClock (1000);
	// "vertical-small" with "ramp", 20 x 100, value 50 of 100: handle 45..55.
	USlider& top = make (20, 100, 0x202, 50, 100);
	press (top, 10, 5);
	EXPECT_EQ (intOf (top), 51) << "within 12 pixels of the top: one ramp step up";
	top.mouseUp (UPoint (10, 5));
	USlider& bottom = make (20, 100, 0x202, 50, 100);
	press (bottom, 10, 95);
	EXPECT_EQ (intOf (bottom), 49);
	bottom.mouseUp (UPoint (10, 95));
	USlider& middle = make (20, 100, 0x202, 50, 100);
	press (middle, 10, 30);
	// 17 is the offset of 12 plus half the handle of 10. 1 - 13 / 66 is 0.803, which becomes 80 of
	// 100.
	EXPECT_EQ (intOf (middle), 80) << "jump: 1 - (30 - 17) / 66";
	middle.mouseUp (UPoint (10, 30));

	// "horizontal-small-reversed" with "ramp": no end ramps, still a ramp
	// toward a press beside the handle (45..55), the maximum at the left.
	USlider& reversed = make (100, 20, 0x220, 50, 100);
	// The maximum lies at the left, so a press left of the handle raises the value although the
	// handle moves toward lower pixels.
	press (reversed, 10, 10);
	EXPECT_EQ (intOf (reversed), 51);
	reversed.mouseUp (UPoint (10, 10));
	USlider& right = make (100, 20, 0x220, 50, 100);
	press (right, 95, 10);
	EXPECT_EQ (intOf (right), 49);
	right.mouseUp (UPoint (95, 10));
	winposix::testing::useRealClock ();
}
#endif

TEST_F (SliderTest, KeysStepTheValueOnlyWithoutModifiersOnAFocusableSlider)
{
	struct Case
	{
		uint8 key;
		int32 expected;
	};
	// Keys 10 and 9 go to the ends of the range, 15 and 16 move ten units, and the other four move
	// one. A fresh slider for each key starts from 420 again.
	for (const Case& c : {Case {10, 840}, Case {9, 0}, Case {15, 430}, Case {16, 410}, Case {12, 421},
	                      Case {13, 421}, Case {11, 419}, Case {14, 419}})
	{
		USlider& s = make (100, 20, 0);
		s.setFocusable (true);
		EXPECT_TRUE (s.onKeyDown (UKeyCode (0, c.key, 0))) << int (c.key);
		EXPECT_EQ (intOf (s), c.expected) << int (c.key);
	}
	USlider& s = make (100, 20, 0);
	s.setFocusable (true);
	EXPECT_FALSE (s.onKeyDown (UKeyCode (0, 10, UKeyCode::kShift)));
	EXPECT_FALSE (s.onKeyDown (UKeyCode (0, 40, 0))) << "other keys";
	s.setFocusable (false);
	EXPECT_FALSE (s.onKeyDown (UKeyCode (0, 10, 0)));
	EXPECT_EQ (intOf (s), 420);
	s.setFocusable (true);
	s.getValue ()->setEnabled (false);
	EXPECT_TRUE (s.onKeyDown (UKeyCode (0, 10, 0))) << "a disabled value consumes keys";
	EXPECT_EQ (intOf (s), 420);
}

TEST_F (SliderTest, HorizontalWheelActsOnHorizontalSlidersOnly)
{
	USlider& h = make (100, 20, 0, 50, 100);
	EXPECT_EQ (sendWheel (h, 2, 1.0), 1);
	EXPECT_EQ (intOf (h), 51);
	USlider& v = make (20, 100, 0x1, 50, 100);
	// A vertical slider answers 0 to the horizontal wheel, leaving the message unhandled, and
	// takes the vertical one.
	EXPECT_EQ (sendWheel (v, 2, 1.0), 0);
	EXPECT_EQ (intOf (v), 50);
	EXPECT_EQ (sendWheel (v, 1, 1.0), 1);
	EXPECT_EQ (intOf (v), 51);
	USlider& r = make (20, 100, 0x4, 50, 100);
	sendWheel (r, 1, 1.0);
	EXPECT_EQ (intOf (r), 49) << "reversed styles turn the wheel round";
}

TEST_F (SliderTest, MouseTransparentTakesOnlyPressesOnTheHandle)
{
	USlider& s = make (100, 20, 0x2000 | 0x80);
	// False leaves the press to whatever lies behind the slider. On the handle, 42..58, the press
	// is taken and drags with the grab of 8.
	EXPECT_FALSE (s.mouseDown (UPoint (10, 10)));
	EXPECT_FALSE (s.isTracking ());
	EXPECT_TRUE (s.mouseDown (UPoint (50, 10)));
	EXPECT_TRUE (s.isTracking ());
	move (s, 60, 10);
	EXPECT_EQ (intOf (s), 520);
	s.mouseUp (UPoint (60, 10));
}

TEST_F (SliderTest, ClonesWorkOnAfterEitherGoesAndStartIdle)
{
	USlider& s = make (100, 20, 0x80 | 0x2);
	press (s, 10, 50);
	ASSERT_TRUE (s.isTracking ());
	// Cloned in the middle of a drag on purpose: the tracking belongs to the pressed slider and
	// must not pass to the copy.
	auto* copy = static_cast<USlider*> (s.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isA ("USlider"));
	EXPECT_FALSE (copy->isTracking ());
	EXPECT_EQ (copy->getHandleSize (), 10);
	s.mouseUp (UPoint (10, 50));
	// The slider is released here by hand, so it has to leave the list or TearDown would release
	// it a second time.
	sliders.clear ();
	s.release ();
	copy->setHandleSize (16);
	copy->setStyle (0x80);
	copy->mouseDown (UPoint (49, 10));
	EXPECT_EQ (copy->getValue ()->getIntValue (), 420);
	copy->mouseUp (UPoint (49, 10));
	auto* second = static_cast<USlider*> (copy->clone ());
	copy->release ();
	// The first copy is gone by now, so this press shows that the second one depends on nothing
	// the first one owned.
	second->mouseDown (UPoint (7, 10));
	EXPECT_EQ (second->getValue ()->getIntValue (), 0);
	second->mouseUp (UPoint (7, 10));
	second->release ();
}

// Every look paints its handle where the geometry puts it, over a filled
// background; a light strip fills the strip beside the handle too.
TEST_F (SliderTest, EveryLookPaintsItsHandleAndBackground)
{
	using controls_paint::Painted;
	UScheme* scheme = new UScheme;
	UScheme::setMainScheme (scheme);
	scheme->release ();
	for (int32 style : {0, 0x1, 0x202, 0x210, 0x400, 0x800, 0x1000, 0x20000, 0x40001, 0x80000, 0x100000})
	{
		SCOPED_TRACE (style);
		controls_paint::PaintRoot root;
		USlider& s = make (100, 20, style);
		s.addRef ();
		root.place (&s);
		// Reading empties the log, so each call returns only the rectangles filled since the one
		// before. The shapes and the later draw are told apart this way.
		auto fills = [&root] {
			std::vector<Rect> rects;
			for (const Painted& p : root.log->ofKind (Painted::kFillRect))
				rects.push_back (p.destination);
			root.log->list.clear ();
			return rects;
		};
		// A bordered slider draws inside its border: compare the shapes there.
		auto has = [style] (const std::vector<Rect>& rects, const Rect& r) {
			for (const Rect& p : rects)
				if ((style & 0x400) ? p.getWidth () == r.getWidth () && p.getHeight () == r.getHeight () : p == r)
					return true;
			return false;
		};
		const Rect all (0, 0, 100, 20);
		// Uses the position the slider itself paints with, so the expected rectangle matches the
		// painted one without rounding the value again.
		const URect handle = handleAt (s, s.getCachedPosition ());
		EXPECT_TRUE (s.passRectToSubviews (URect (all)));
		std::vector<Rect> painted = fills ();
		EXPECT_TRUE (has (painted, handle.rect)) << "the handle";
		if (style & (USlider::kLightStripLinear | USlider::kLightStripLinearMax | USlider::kLightStripBilinear |
		             USlider::kLightStripAuto | USlider::kPopup))
		{
			URect strip;
			s.calcLightStripRect (handle, strip);
			// A strip without area has nothing to fill, so no rectangle is expected for it.
			if (!strip.rect.isEmpty ())
			{
				EXPECT_TRUE (has (painted, strip.rect)) << "the strip";
			}
		}
		// Looks with 0x1000 are exempt, as a filled background is not expected of them.
		if (!(style & 0x1000))
		{
			EXPECT_TRUE (has (painted, all)) << "the background";
		}
		EXPECT_TRUE (s.draw (URect (all)));
		if (style & 0x400)
		{
			EXPECT_TRUE (has (fills (), all)) << "the border's ground";
		}
		root.removeView (&s);
		s.release ();
	}
	UScheme::setMainScheme (nullptr);
}

} // namespace uslider_test
