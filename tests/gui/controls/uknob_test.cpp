/*
 * Checks a round knob: how values map to points and back, how circular, linear and relative drags
 * change the value, and what it draws. A press starts tracking and an edit on the value, moves
 * change it, and a release or an idle call without a held button ends both. The mouse position is
 * scripted, while the modifiers come from the shared controller and the drag mode from a static
 * member, so the fixture restores both after each test.
 */
#include "gui/controls/uknob.h"

#include "../app/windowtesting.h"
#include "gui/app/uvalue.h"
#include "gui/draw/uphysicaldrawdevice.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace knob_test {

constexpr uint32 kShift = 1;
constexpr uint32 kAlt = 2;

// A knob whose mouse is where the test puts it, and whose popup slider is
// only noted.
class ScriptedKnob: public UKnob
{
public:
	using UKnob::UKnob;
	bool getMousePosition (UPoint& where) override
	{
		where = mouse;
		return true;
	}
	void openPopup (const UPoint& anchor) override { popups.push_back (anchor.point); }
	// Lets the window claim a held button whatever the controller reports, as when it has missed
	// the release.
	uint16 getMouseButtons () override { return windowHoldsButton ? 1 : UKnob::getMouseButtons (); }

	UPoint mouse;
	bool windowHoldsButton = false;
	std::vector<Point> popups;
};

// Notes arcs and line ends drawn, in window coordinates.
class ArcDevice: public UPhysicalDrawDevice
{
public:
	// The pen width is read at the moment of drawing, since the pen may change before the next
	// call.
	void frameArc (const URect& rect, float start, float sweep) override
	{
		arcs.push_back ({rect.rect, start, sweep, getPen ().getWidth ()});
	}
	void moveTo (const UPoint& p) override { points.push_back (p.point); }
	void lineTo (const UPoint& p) override { points.push_back (p.point); }
	struct Arc
	{
		Rect rect;
		float start, sweep;
		int32 penWidth;
	};
	std::vector<Arc> arcs;
	std::vector<Point> points;
};

// A top view that counts as shown, so that presses reach its subviews.
class ShownRoot: public UView
{
public:
	ShownRoot () : UView (URect (0, 0, 200, 200), nullptr) {}
	bool isVisible () const override { return true; }
};

class KnobTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		savedMode = UKnob::knobMode;
		gController->setModifiers (0);
	}
	void TearDown () override
	{
		// These are the references made by make. A test that also puts a knob into a view adds one
		// of its own for that.
		for (CmObject* object : held)
			object->release ();
		UKnob::knobMode = savedMode;
		gController->setModifiers (0);
		WindowWorldTest::TearDown ();
	}

	// A knob of width 100 (radius 50) on a float value 0..1 at v.
	ScriptedKnob& make (int32 style, float v, bool wrapping = false)
	{
		auto* value = new UFloatValue (0.f, 1.f);
		value->setWrapping (wrapping);
		value->setFloatValue (v);
		held.push_back (value);
		auto* knob = new ScriptedKnob (URect (0, 0, 100, 100), style, value);
		held.push_back (knob);
		return *knob;
	}
	// The cast holds because make gives its knobs no other kind of value.
	static float valueOf (UKnob& knob) { return static_cast<UFloatValue*> (knob.getValue ())->getFloatValue (); }
	static void press (ScriptedKnob& knob, int32 x, int32 y)
	{
		// Set before the call, so that the position the knob may ask for agrees with the point it
		// is passed.
		knob.mouse = UPoint (x, y);
		knob.mouseDown (knob.mouse);
	}
	static void drag (ScriptedKnob& knob, int32 x, int32 y)
	{
		knob.mouse = UPoint (x, y);
		knob.onMouseMove (knob.mouse);
	}

	int16 savedMode = 0;
	std::vector<CmObject*> held;
};

} // namespace knob_test

using namespace knob_test;

TEST_F (KnobTest, ValuesMapToHandlePointsOnTheArcOrTheFullCircle)
{
	struct Case
	{
		float v;
		bool full;
		Point expected;
	};
	// The arc covers 270 degrees clockwise, from half past seven to half past four. At 45 degrees
	// the radius of 50 gives about 35 each way, hence (15, 85) for 0 and (85, 85) for 1. The full
	// circle starts at six o'clock, so a quarter of it points left.
	for (const Case& c : {Case {0.f, false, Point (15, 85)}, Case {1.f, false, Point (85, 85)},
	                      Case {0.5f, false, Point (50, 0)}, Case {0.f, true, Point (50, 100)},
	                      Case {0.25f, true, Point (0, 50)}, Case {0.5f, true, Point (50, 0)}})
	{
		ScriptedKnob& knob = make (c.full ? UKnob::kAlphaDial : 0, c.v);
		UPoint p;
		knob.valueToPoint (p);
		EXPECT_EQ (p.point, c.expected) << c.v << (c.full ? " full circle" : "");
	}
	// A wrapping value makes a full circle without the style.
	ScriptedKnob& wrapping = make (0, 0.f, true);
	UPoint p;
	wrapping.valueToPoint (p);
	EXPECT_EQ (p.point, Point (50, 100));
}

TEST_F (KnobTest, PointsMapToValuesWithTheGapAtTheBottom)
{
	struct Case
	{
		Point p;
		bool full;
		float expected;
		const char* what;
	};
	// Counted from half past seven, the right is 225 of 270 degrees, or 0.8333, and the left 45 of
	// 270, or 0.1667. Points in the gap go to the nearer end, and six o'clock itself counts as 1.
	for (const Case& c : {Case {{50, 0}, false, 0.5f, "up"}, Case {{100, 50}, false, 0.8333333f, "right"},
	                      Case {{0, 50}, false, 0.1666667f, "left"}, Case {{45, 100}, false, 0.f, "gap, left of six"},
	                      Case {{50, 100}, false, 1.f, "six o'clock"}, Case {{55, 100}, false, 1.f, "gap, right of six"},
	                      Case {{50, 100}, true, 1.f, "full: six o'clock"}, Case {{0, 50}, true, 0.25f, "full: left"},
	                      Case {{50, 0}, true, 0.5f, "full: up"}, Case {{100, 50}, true, 0.75f, "full: right"}})
	{
		ScriptedKnob& knob = make (c.full ? UKnob::kAlphaDial : 0, 0.f);
		EXPECT_NEAR (knob.pointToValue (UPoint (c.p)), c.expected, 1e-6) << c.what;
	}
}

TEST_F (KnobTest, CircularDragAcrossTheGapStopsAtTheEndItCameFrom)
{
	UKnob::knobMode = UKnob::kCircular;
	ScriptedKnob& knob = make (0, 0.95f);
	UPoint start;
	knob.valueToPoint (start);
	// The press is put on the handle, as a circular press elsewhere would move the value. The
	// handle point is in whole pixels, hence the tolerance below.
	press (knob, start.point.x, start.point.y);
	ASSERT_TRUE (knob.isTracking ());
	EXPECT_NEAR (valueOf (knob), 0.95f, 0.02f);
	drag (knob, 52, 100);  // six o'clock: 1
	EXPECT_FLOAT_EQ (valueOf (knob), 1.f);
	drag (knob, 30, 95);  // the 0.05 side of the gap: still 1
	EXPECT_FLOAT_EQ (valueOf (knob), 1.f);
	drag (knob, 0, 60);  // about 0.13: more than 0.5 from the last accepted 1
	EXPECT_FLOAT_EQ (valueOf (knob), 1.f);
	// The distance to 1 is exactly 0.5, which is still accepted. From there the 0.13 refused
	// before is less than 0.5 away, so the next drag is followed.
	drag (knob, 50, 0);  // 0.5: within 0.5 of 1
	EXPECT_FLOAT_EQ (valueOf (knob), 0.5f);
	drag (knob, 0, 60);
	EXPECT_NEAR (valueOf (knob), knob.pointToValue (UPoint (0, 60)), 1e-6) << "follows again";
	knob.mouseUp (knob.mouse);
	EXPECT_FALSE (knob.isTracking ());
}

TEST_F (KnobTest, LinearDragCountsPixelsAndShiftRefinesWithoutAJump)
{
	UKnob::knobMode = UKnob::kLinearMode;
	ScriptedKnob& knob = make (0, 0.3f);
	press (knob, 50, 50);
	EXPECT_FLOAT_EQ (valueOf (knob), 0.3f) << "the press itself does not move it";
	// Up and right add, down and left subtract: 100 - 20 = 80 pixels, times 0.005 is 0.4 on top of
	// 0.3.
	drag (knob, 30, -50);  // 100 up, 20 left: 80 * 0.005
	EXPECT_NEAR (valueOf (knob), 0.7f, 1e-5);
	gController->setModifiers (kShift);
	// These ten pixels are not counted: the move that first sees Shift only sets a new start for
	// the fine steps.
	drag (knob, 30, -60);
	EXPECT_NEAR (valueOf (knob), 0.7f, 1e-5) << "no jump when Shift comes";
	// Ten pixels to the right from the new start, at 0.0005 each, add 0.005.
	drag (knob, 40, -60);
	EXPECT_NEAR (valueOf (knob), 0.705f, 1e-5) << "0.0005 per pixel";
	gController->setModifiers (0);
	drag (knob, 40, -70);
	EXPECT_NEAR (valueOf (knob), 0.705f, 1e-5) << "the step that sees Shift go starts afresh";
	// Only the ten pixels since the last move count, at the coarse 0.005: 0.705 + 0.05.
	drag (knob, 40, -80);
	EXPECT_NEAR (valueOf (knob), 0.755f, 1e-5) << "coarse steps again from there";
	knob.mouseUp (knob.mouse);

	// "linear" in the style wins over the circular mode.
	UKnob::knobMode = UKnob::kCircular;
	ScriptedKnob& styled = make (UKnob::kLinear, 0.2f);
	press (styled, 90, 90);
	// 20 pixels up at 0.005 each add 0.1. The corner press before it did not change the value, as
	// it would have in circular mode.
	drag (styled, 90, 70);
	EXPECT_NEAR (valueOf (styled), 0.3f, 1e-5);
	styled.mouseUp (styled.mouse);
}

TEST_F (KnobTest, ShiftAtMouseDownInCircularModeTurnsRelatively)
{
	UKnob::knobMode = UKnob::kCircular;
	ScriptedKnob& knob = make (0, 0.5f);
	gController->setModifiers (kShift);
	press (knob, 100, 50);  // pointing right (0.83) does not jump
	EXPECT_TRUE (knob.getTrackingState ().relative);
	EXPECT_FALSE (knob.getTrackingState ().linear);
	EXPECT_FLOAT_EQ (valueOf (knob), 0.5f);
	// A quarter turn clockwise, from three to six o'clock, is a third of the arc.
	drag (knob, 50, 100);
	EXPECT_NEAR (valueOf (knob), 0.5f + 1.f / 3.f, 0.01f);
	knob.mouseUp (knob.mouse);
}

TEST_F (KnobTest, InvertMakesMovingUpDecreaseTheValue)
{
	UKnob::knobMode = UKnob::kLinearMode;
	ScriptedKnob& knob = make (UKnob::kInvert, 0.6f);
	EXPECT_FLOAT_EQ (knob.getKnobValue (), 0.4f);
	press (knob, 50, 50);
	// The knob's own value is 1 - 0.6 = 0.4. 20 pixels up raise it by 0.1 to 0.5, which is stored
	// as 1 - 0.5, so the 0.6 falls.
	drag (knob, 50, 30);
	EXPECT_NEAR (valueOf (knob), 0.5f, 1e-5);
	knob.mouseUp (knob.mouse);
}

TEST_F (KnobTest, AHorizontalWheelTurnsLikeAVerticalOne)
{
	auto turned = [this] (int32 axis) {
		// A new knob for each axis, so that both turns start from 0.5.
		ScriptedKnob& knob = make (0, 0.5f);
		FMessage wheel ("Wheel");
		wheel.setInt64 ("Axis", axis);
		wheel.setFloat ("Distance", 3.0);
		EXPECT_EQ (knob.handleMessage (&wheel), 1) << axis;
		return valueOf (knob);
	};
	float vertical = turned (1);
	// Without this check two wheels that did nothing would pass as equal.
	EXPECT_NE (vertical, 0.5f);
	EXPECT_FLOAT_EQ (turned (2), vertical);
}

TEST_F (KnobTest, AltAloneOpensThePopupSliderAndAltShiftTogglesLinear)
{
	UKnob::knobMode = UKnob::kCircular;
	ScriptedKnob& knob = make (0, 0.5f);
	gController->setModifiers (kAlt);
	press (knob, 50, 10);
	ASSERT_EQ (knob.popups.size (), 1u);
	// The anchor is one pixel past the width of 100 and at half the height.
	EXPECT_EQ (knob.popups[0], Point (101, 50)) << "right of the knob, halfway down";
	EXPECT_FALSE (knob.isTracking ());

	gController->setModifiers (kAlt | kShift);
	// With Shift added the count of pop-ups stays at one, and the circular mode turns into a
	// linear drag with fine steps.
	press (knob, 50, 50);
	EXPECT_EQ (knob.popups.size (), 1u);
	EXPECT_TRUE (knob.getTrackingState ().linear);
	EXPECT_TRUE (knob.getTrackingState ().fine);
	knob.mouseUp (knob.mouse);

	// "popup-slider" opens it for a plain left click.
	gController->setModifiers (0);
	ScriptedKnob& popup = make (UKnob::kPopupSlider, 0.5f);
	// The style asks for the left button, so the controller is told that it is held, and told at
	// the end that it is not.
	gController->setMouseEvent (Point (0, 0), 1);
	press (popup, 50, 50);
	EXPECT_EQ (popup.popups.size (), 1u);
	gController->setMouseEvent (Point (0, 0), 0);
}

TEST_F (KnobTest, APressOutsideTheInscribedCircleDoesNotReachTheKnob)
{
	UKnob::knobMode = UKnob::kCircular;
	ShownRoot window;
	UView* parent = &window;
	ScriptedKnob& knob = make (0, 0.5f);
	// TearDown releases the knob through the held list, so its stay in the view needs a reference
	// of its own, given up after removeView.
	knob.addRef ();
	parent->addView (&knob);
	// (5, 5) lies about 64 from the centre, beyond the radius of 50. (50, 0) lies exactly 50 away
	// and still counts as inside.
	EXPECT_FALSE (knob.isInside (UPoint (5, 5)));
	EXPECT_TRUE (knob.isInside (UPoint (50, 0)));
	EXPECT_FALSE (window.UView::mouseDown (UPoint (3, 3)));
	EXPECT_FALSE (knob.isTracking ());
	knob.mouse = UPoint (50, 0);
	EXPECT_TRUE (window.UView::mouseDown (UPoint (50, 0)));
	EXPECT_TRUE (knob.isTracking ());
	knob.mouseUp (knob.mouse);
	parent->removeView (&knob);
	knob.release ();
}

TEST_F (KnobTest, ACopyHasItsOwnIdleTrackingState)
{
	UKnob::knobMode = UKnob::kLinearMode;
	ScriptedKnob& knob = make (0, 0.5f);
	// Pressed before the copy is made, so that the original has a busy state that a careless copy
	// would take along.
	press (knob, 50, 50);
	auto* copy = static_cast<UKnob*> (knob.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isA ("UKnob"));
	EXPECT_NE (&copy->getTrackingState (), &knob.getTrackingState ());
	EXPECT_EQ (copy->getRadius (), 50);
	const KnobTrackingState& busy = knob.getTrackingState ();
	ASSERT_TRUE (busy.linear && busy.windowScope);
	const KnobTrackingState& idle = copy->getTrackingState ();
	EXPECT_FALSE (idle.linear || idle.fine || idle.relative || idle.firstMove);
	EXPECT_EQ (idle.windowScope, nullptr);
	EXPECT_TRUE (idle.startPoint == UPoint ());
	EXPECT_EQ (idle.step, 1.f);
	// The copy goes while the original is still tracking; the drag below shows that this does not
	// end or disturb it.
	copy->release ();
	drag (knob, 50, 40);
	EXPECT_NEAR (valueOf (knob), 0.55f, 1e-5) << "the original still tracks";
	knob.mouseUp (knob.mouse);
}

TEST_F (KnobTest, DrawsAGreyCircleAndALineToTheValue)
{
	auto* device = new ArcDevice;
	UWindow window (URect (0, 0, 200, 200), 0, "knob");
	window.setDrawDevice (device);
	ScriptedKnob& knob = make (0, 0.f);
	knob.addRef ();
	knob.setFrame (URect (10, 20, 110, 120), false);
	window.addView (&knob);
	// Draws the knob through the window's device, so the recorded points carry the frame's origin.
	knob.passRectToSubviews (URect (0, 0, 100, 100));
	ASSERT_EQ (device->arcs.size (), 1u);
	// The frame shrunk by one pixel on each side. The circle is drawn whole, 2 pi, although the
	// value only travels three quarters of it.
	EXPECT_EQ (device->arcs[0].rect, Rect (11, 21, 109, 119));
	EXPECT_FLOAT_EQ (device->arcs[0].sweep, 6.2831855f);
	EXPECT_EQ (device->arcs[0].penWidth, 3);
	// The line runs from the centre to the handle point (15, 85) moved by the origin (10, 20). The
	// point that the knob remembers stays in its own coordinates.
	EXPECT_EQ (device->points, (std::vector<Point> {Point (60, 70), Point (25, 105)}));
	EXPECT_EQ (knob.getLastHandlePoint ().point, Point (15, 85));

	ScriptedKnob& hidden = make (UKnob::kNoDraw, 0.f);
	hidden.addRef ();
	window.addView (&hidden);
	device->arcs.clear ();
	device->points.clear ();
	hidden.passRectToSubviews (URect (0, 0, 100, 100));
	EXPECT_TRUE (device->arcs.empty ());
	EXPECT_TRUE (device->points.empty ());
	// The window is a local object, so the knobs and the device are taken out of it before their
	// references are given up.
	window.removeView (&knob);
	window.removeView (&hidden);
	knob.release ();
	hidden.release ();
	window.setDrawDevice (nullptr);
	device->release ();
}

TEST_F (KnobTest, EditIsBracketedFromPressToRelease)
{
	UKnob::knobMode = UKnob::kLinearMode;
	ScriptedKnob& knob = make (0, 0.5f);
	// Only the knob is told of this press. The controller has no button down, so the first idle
	// call finds the drag over.
	press (knob, 50, 50);
	EXPECT_TRUE (knob.getValue ()->isEditing ());
	knob.onIdle (0);  // no button held: the drag is over
	EXPECT_FALSE (knob.isTracking ());
	EXPECT_FALSE (knob.getValue ()->isEditing ());
}

TEST_F (KnobTest, IdleEndsTheDragWhenTheHandLetsGoThoughTheWindowMissedTheRelease)
{
	UKnob::knobMode = UKnob::kLinearMode;
	ScriptedKnob& knob = make (0, 0.5f);
	// The window's claim stays true to the end of the test. The drag must therefore end on the
	// state of the device alone, once that reports the button as up.
	knob.windowHoldsButton = true;  // the release went to another window
	testing_::pressMouseButton (testing_::MouseButton::left);
	press (knob, 50, 50);
	knob.onIdle (0);
	EXPECT_TRUE (knob.isTracking ()) << "held on the device";
	testing_::releaseMouseButton (testing_::MouseButton::left);
	knob.onIdle (0);
	EXPECT_FALSE (knob.isTracking ());
	EXPECT_FALSE (knob.getValue ()->isEditing ());
}
