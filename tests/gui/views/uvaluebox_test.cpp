/*
 * Exercises value boxes through keys, wheel, arrows, mouse modes and painting, and the rational
 * box that pairs an edit field with two up-down boxes. ScriptedBox feeds buttons, modifiers and
 * pointer from fields and moves the test clock in place of waiting, so one mouse call plays a
 * whole press. EditLog, as owner of the value, notes the changes and whether they came inside an
 * edit bracket. ValueBoxTest ties the three together in makeBox, which must run before a test uses
 * the box. The painting tests read pixels back or log what is asked of the scheme and the draw
 * device.
 */
#include "gui/views/uvaluebox.h"

#include "base/fmessage.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/views/uupdownbox.h"
#include "gui/controls/uslider.h"
#include "gui/dialogs/ukeycode.h"

#include "paintingengine.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace valuebox_test {

// The arrow loop runs on a scripted pointer; each round after the first
// takes 10 ms of the test clock.
class ScriptedBox: public UValueBox
{
public:
	using UValueBox::UValueBox;

	uint16 liveMouseButtons () override { return elapsed () < holdFor ? 1 : 0; }
	bool readMousePosition (UPoint& where) override
	{
		where = pointerAt ? pointerAt (elapsed ()) : pointer;
		return true;
	}
	bool trackMouse () override
	{
		if (rounds++ > 0)
			winposix::testing::advanceTestClock (roundTime);
		return true;
	}
	// Only notes the request, true for horizontal, so no slider opens and runs a loop of its own.
	void openPopupSlider (bool horizontal) override { popups.push_back (horizontal); }
	uint16 pressButtons () override { return buttons; }
	uint32 pressModifiers () override { return modifiers; }
	bool isDoubleClick () override { return false; }
	// Waiting moves the test clock by the full time at once, so the delays are exact and cost no
	// real time.
	void pause (uint32 milliseconds) override { winposix::testing::advanceTestClock (milliseconds); }
	uint32 elapsed () const { return GetTickCount () - start; }

	std::vector<bool> popups;
	// Clock time of a loop round. With 0 only pause moves the clock, so it suits only loops that
	// pause; otherwise the hold would not end.
	uint32 roundTime = 10;
	// A bit mask: in these tests 1 is the left button and 2 the middle one, and 3 is both.
	uint16 buttons = 1;
	uint32 modifiers = 0;
	uint32 start = GetTickCount ();
	uint32 holdFor = 0;
	UPoint pointer;
	std::function<UPoint (uint32)> pointerAt;
	int32 rounds = 0;
};

// Logs the edits of the value it owns, and whether each came inside an edit
// bracket.
class EditLog: public CmObject
{
public:
	void objectChanged (CmObject* object, int32 message) override
	{
		if (message == UValue::kChanged)
			if (UValue* value = dynamic_cast<UValue*> (object))
			{
				edits.emplace_back (GetTickCount () - start, value->getIntValue ());
				// Asked while the message is delivered, because the bracket may be closed again by
				// the time the box returns.
				unbracketed += value->isEditing () ? 0 : 1;
			}
	}
	uint32 start = 0;
	std::vector<std::pair<uint32, int32>> edits;
	int32 unbracketed = 0;
};

using Edits = std::vector<std::pair<uint32, int32>>;

class ValueBoxTest: public ::testing::Test
{
protected:
	void SetUp () override { winposix::testing::useTestClock (100000); }
	void TearDown () override
	{
		// The box is built over the value and goes first. It is null when a test made none or has
		// already released its own.
		if (box)
			box->release ();
		value->setOwner (nullptr, 0, false);
		value->release ();
		winposix::testing::useRealClock ();
	}
	// Takes over the caller's reference to v: a new value replaces the fixture's, which is
	// released here, and TearDown releases the new one. Passing the fixture's own value changes
	// nothing about ownership. A second call overwrites box, so the earlier box must be released
	// first, as the wheel test does.
	ScriptedBox* makeBox (UValue* v, int32 style = 0)
	{
		if (v != value)
		{
			value->release ();
			value = v;
		}
		box = new ScriptedBox (URect (0, 0, 60, 20), style, value, nullptr, 0);
		// Box and log count from the same moment, so the logged times can be compared with
		// holdFor.
		log.start = box->start;
		value->setOwner (&log, 1, false);
		return box;
	}
	// Hands the box a wheel message directly and tells whether it reported it as handled, which
	// says nothing about a change of the value.
	bool wheel (double distance, int64 axis = 1)
	{
		FMessage message ("Wheel");
		message.setFloat ("Distance", distance);
		message.setInt64 ("Axis", axis);
		return box->handleMessage (&message) == 1;
	}

	UValue* value = new UIntValue (0, 100);
	ScriptedBox* box = nullptr;
	EditLog log;
};

TEST_F (ValueBoxTest, ArrowColumnNarrowsTheSizeRect)
{
	makeBox (value);
	// The arrow column takes 10 of the 60 pixels.
	EXPECT_EQ (box->getSizeRect ().rect.right, 50);
	UValueBox led (URect (0, 0, 60, 20), 0x20 | UValueBox::kHorizValueBar, nullptr, nullptr, 0);
	// With 0x20 the column is 7 wide, which leaves 53. Without arrows, below, the text keeps the
	// full 60.
	EXPECT_EQ (led.getSizeRect ().rect, Rect (0, 2, 53, 16));
	UValueBox plain (URect (0, 0, 60, 20), UValueBox::kNoUpDown, nullptr, nullptr, 0);
	EXPECT_EQ (plain.getSizeRect ().rect.right, 60);
	EXPECT_TRUE (plain.getViewFlags () & UView::kTakesRightClicks);
	EXPECT_TRUE (plain.getViewFlags () & UView::kFocusable);
}

TEST_F (ValueBoxTest, TitledBoxFitsItsFrameToTextTitleAndArrows)
{
	// Without a title the frame stays.
	UValueBox plain (URect (0, 0, 60, 20), UValueBox::kHorizValueBar, nullptr, nullptr, 0);
	EXPECT_EQ (plain.getFrame ().rect, Rect (0, 0, 60, 20));

	UValueBox titled (URect (0, 0, 60, 20), UValueBox::kHorizValueBar, nullptr, "Gain", 0);
	const Rect& frame = titled.getFrame ().rect;
	EXPECT_EQ (frame.getHeight (), 27) << "the value bar adds 7";
	// The text, the title, 6 pixels and the arrow column, not the given width.
	EXPECT_NE (frame.getWidth (), 60);
	EXPECT_EQ (frame.left, 0);
}

TEST_F (ValueBoxTest, OwnRangeConstructorStartsAtTheInitialValue)
{
	// The numbers are the initial value, the minimum and the maximum, in that order. The box makes
	// the value itself, so the test has none to release.
	UValueBox own (URect (0, 0, 60, 20), 0, 7, 5, 9, nullptr, 0);
	EXPECT_EQ (own.getValue ()->getIntValue (), 7);
	EXPECT_EQ (own.getValue ()->getMinValue (), 5);
	EXPECT_EQ (own.getValue ()->getMaxValue (), 9);
}

TEST_F (ValueBoxTest, KeysStepTheValueInOneEditEach)
{
	struct Case
	{
		UKeyCode key;
		int32 expected;
		bool handled;
	};
	// All cases start from 50: arrow keys and Control with plus or minus move by 1, page keys by
	// 10. For the two keys that leave the value alone, the result of onKeyDown is not checked.
	const Case cases[] = {
	    {UKeyCode (0, kKeyUp, 0), 51, true},
	    {UKeyCode (0, kKeyPageUp, 0), 60, true},
	    {UKeyCode (0, kKeyDown, 0), 49, true},
	    {UKeyCode (0, kKeyPageDown, 0), 40, true},
	    {UKeyCode (u'+', 0, UKeyCode::kControl), 51, true},
	    {UKeyCode (u'-', 0, UKeyCode::kControl | UKeyCode::kShift), 49, true},
	    {UKeyCode (0, kKeyRight, 0), 50, false},
	    {UKeyCode (u'+', 0, UKeyCode::kAlt), 50, false},
	};
	makeBox (value);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (int (c.key.virtualKey) * 1000 + int (c.key.character));
		value->setIntValue (50);
		log.edits.clear ();
		bool handled = box->onKeyDown (c.key);
		EXPECT_EQ (value->getIntValue (), c.expected);
		if (c.handled)
		{
			EXPECT_TRUE (handled);
			EXPECT_FALSE (log.edits.empty ());
		}
		else
			EXPECT_TRUE (log.edits.empty ());
		// This count is not cleared between cases, so one edit outside a bracket fails the cases
		// after it too.
		EXPECT_EQ (log.unbracketed, 0);
		EXPECT_FALSE (value->isEditing ());
	}
}

TEST_F (ValueBoxTest, WheelMakesOneStepPerMessage)
{
	struct Case
	{
		int32 minimum, maximum, start;
		bool stepped;
		double distance;
		int64 axis;
		int32 expected;
	};
	// One percent of 0 to 1000 is 10, so 500 becomes 510 and only the sign of the distance
	// matters. One percent of 149 would be 1.49, but a range below 150 moves by exactly one unit.
	const Case cases[] = {
	    {0, 1000, 500, false, 1, 1, 510},       // 1 % of the normalized range
	    {0, 1000, 500, false, 40, 1, 510},      // whatever the distance
	    {0, 1000, 500, false, -1, 1, 490},
	    {0, 1000, 500, true, 1, 1, 501},        // stepped: one unit
	    {0, 149, 50, false, 1, 1, 51},          // below the 150 range
	    {0, 1000, 500, false, 1, 2, 500},       // the other axis
	    {0, 1000, 500, false, 0.000005, 1, 500} // too small
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.expected);
		auto* v = new UIntValue (c.minimum, c.maximum);
		makeBox (v);
		v->setIntValue (c.start);
		v->setDiscrete (c.stepped);
		// Handled is expected even where the value stays, as with the other axis or a tiny
		// distance.
		EXPECT_TRUE (wheel (c.distance, c.axis));
		EXPECT_EQ (v->getIntValue (), c.expected);
		// Cleared as well as released, so that the next makeBox can set it and TearDown does not
		// release it twice. The value stays with the fixture until then.
		box->release ();
		box = nullptr;
	}
}

TEST_F (ValueBoxTest, WheelWithTheFineFlagMovesOneTwentiethAndReversedKindTurnsBack)
{
	auto* f = new UFloatValue (0, 1000);
	makeBox (f);
	f->setFloat (500, false);
	f->setUserFlag (true);
	EXPECT_TRUE (wheel (1));
	// A full wheel step is 0.01 of the normalized range, and a twentieth of it is 0.0005.
	EXPECT_NEAR (f->getNormalized (), 0.5005, 1e-5);

	f->setUserFlag (false);
	f->setKind (4);
	EXPECT_TRUE (wheel (1));
	// Kind 4 turns the direction: the full step of 0.01 is taken off 0.5005 although the distance
	// is positive.
	EXPECT_NEAR (f->getNormalized (), 0.4905, 1e-5);
}

TEST_F (ValueBoxTest, DisabledValueIgnoresTheWheelButHandlesIt)
{
	makeBox (value);
	value->setIntValue (50);
	value->setEnabled (false);
	EXPECT_TRUE (wheel (1));
	EXPECT_EQ (value->getIntValue (), 50);
	// The point lies on the up arrow, and the click is still reported as handled.
	EXPECT_TRUE (box->mouseClick (UPoint (55, 3)));
	EXPECT_EQ (value->getIntValue (), 50);
}

TEST_F (ValueBoxTest, HeldArrowStepsAtOnceAfter200MsThenEvery50MsAndReversesAcross)
{
	makeBox (value);
	value->setIntValue (10);
	// The up arrow until 220 ms, then the down arrow.
	box->pointerAt = [] (uint32 t) { return t < 220 ? UPoint (55, 3) : UPoint (55, 15); };
	box->holdFor = 320;
	// At x 55 the press is in the arrow column, right of the size rect that ends at 50. The
	// reversal at 250 ms keeps the 50 ms rhythm, without a new 200 ms wait.
	EXPECT_TRUE (box->mouseDownOutside (UPoint (55, 3)));
	EXPECT_EQ (log.edits, (Edits {{0, 11}, {200, 12}, {250, 11}, {300, 10}}));
	EXPECT_EQ (log.unbracketed, 0);
	EXPECT_FALSE (value->isEditing ());
}

// Counts the requests to close it.
class ClosingWindow: public UWindow
{
public:
	ClosingWindow () : UWindow (URect (0, 0, 200, 100), 0, "closing") {}
	// Does not call the base class, so the window stays usable and the test can go on after the
	// first request.
	bool close () override
	{
		closes++;
		return true;
	}
	int32 closes = 0;
};

TEST_F (ValueBoxTest, CloseAfterChangeClosesTheWindowAfterKeysButNotTheWheel)
{
	ClosingWindow window;
	makeBox (value, UValueBox::kCloseAfterChange);
	// The window takes over one reference with addView, and this extra one is left for TearDown to
	// release.
	box->addRef ();
	window.addView (box);
	EXPECT_TRUE (box->onKeyDown (UKeyCode (0, kKeyUp, 0)));
	EXPECT_EQ (window.closes, 1);
	EXPECT_TRUE (wheel (1));
	EXPECT_EQ (window.closes, 1);
	// The window is a local and ends before TearDown, so the box is taken out of it first.
	window.removeAllViews ();
}

TEST_F (ValueBoxTest, LedArrowsStepInTheirNarrowerColumn)
{
	// The LED column is 7 wide (size right 53), the click area stays 10.
	makeBox (value, 0x20);
	value->setIntValue (10);
	// 61 is past the frame's 60 but within the click area, which runs from 53 to 63. At y 15 it is
	// the down arrow.
	box->pointer = UPoint (61, 15);
	box->holdFor = 210;
	EXPECT_TRUE (box->mouseDownOutside (box->pointer));
	EXPECT_EQ (log.edits, (Edits {{0, 9}, {200, 8}}));
}

TEST_F (ValueBoxTest, ClickOutsideTheArrowsIsNotTaken)
{
	makeBox (value);
	value->setIntValue (10);
	box->holdFor = 100;
	// The point is left of the arrow column and below the frame. The scripted button is down for
	// 100 ms, so a wrongly started arrow loop would show in the value.
	EXPECT_FALSE (box->mouseClick (UPoint (30, 25)));
	EXPECT_EQ (value->getIntValue (), 10);
}

TEST_F (ValueBoxTest, ValueBarClickOpensTheSliderOnlyOnTheHandleInTouchMode)
{
	// Size rect (0, 2, 50, 16): the bar is (1, 16, 49, 23), the handle at 0
	// is (1, 16, 4, 23).
	makeBox (value, UValueBox::kHorizValueBar);
	value->setIntValue (0);
	struct Case
	{
		int16 sliderMode;
		UPoint where;
		bool opens;
	};
	// In mode 1 the bar alone is not enough: x 30 is on it but off the handle, x 2 is on both. In
	// modes 0 and 2 any point tried on the bar opens the slider, and the last point misses the
	// bar.
	const Case cases[] = {
	    {1, UPoint (30, 18), false},
	    {1, UPoint (2, 18), true},
	    {0, UPoint (30, 18), true},
	    {2, UPoint (30, 18), true},
	    {0, UPoint (55, 30), false},
	};
	// The slider mode is shared by the whole process, so it is put back after the loop.
	const int16 saved = USlider::getSliderMode ();
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.where.point.x + 100 * c.sliderMode);
		box->popups.clear ();
		USlider::setSliderMode (c.sliderMode);
		EXPECT_EQ (box->mouseClick (c.where), c.opens);
		EXPECT_EQ (box->popups, c.opens ? std::vector<bool> {true} : std::vector<bool> {});
	}
	USlider::setSliderMode (saved);
}

// Sets the process-wide mouse mode for one test and puts it back.
class MouseModeScope
{
public:
	// The old mode is read in the initializer, before the body replaces it. As the destructor
	// restores it, a test left early by a failed assertion does not pass its mode on.
	explicit MouseModeScope (int32 mode) : saved (UValueBox::getMouseMode ()) { UValueBox::setMouseMode (mode); }
	~MouseModeScope () { UValueBox::setMouseMode (saved); }

private:
	int32 saved;
};

TEST_F (ValueBoxTest, ModeOneStepsAtOnceThenAfter300And100MsThenEvery30Ms)
{
	MouseModeScope mode (1);
	makeBox (value);
	value->setIntValue (50);
	// Only the pauses take time.
	box->roundTime = 0;
	box->buttons = 4;
	// The pauses of 300, 100, 30 and 30 ms lead to 460, where the button is still down. The next
	// pause ends at 490, past 465, so there is no sixth step.
	box->holdFor = 465;
	EXPECT_TRUE (box->mouseDown (UPoint (20, 5)));
	EXPECT_EQ (log.edits, (Edits {{0, 51}, {300, 52}, {400, 53}, {430, 54}, {460, 55}}));
	EXPECT_EQ (log.unbracketed, 0);

	// The left button steps down.
	log.edits.clear ();
	box->buttons = 1;
	// The clock has moved on during the first press. Without a new start the elapsed time would
	// already exceed 350 and the button would read as released.
	box->start = GetTickCount ();
	log.start = box->start;
	box->holdFor = 350;
	box->mouseDown (UPoint (20, 5));
	EXPECT_EQ (log.edits, (Edits {{0, 54}, {300, 53}}));
}

TEST_F (ValueBoxTest, ModeTwoDragStepsOnceAtOnceThenPerThreePixels)
{
	MouseModeScope mode (2);
	makeBox (value);
	value->setIntValue (50);
	// One pixel up, two more, then three more, then three down; a round each.
	const int32 ys[] = {10, 9, 7, 4, 7, 7};
	// The index is capped at the last entry, so a read at 60 ms or later repeats the final
	// position.
	box->pointerAt = [&ys] (uint32 t) { return UPoint (20, ys[std::min<uint32> (t / 10, 5)]); };
	log.start = box->start;
	box->holdFor = 60;
	EXPECT_TRUE (box->mouseDown (UPoint (20, 10)));
	std::vector<int32> values;
	for (const auto& edit : log.edits)
		values.push_back (edit.second);
	// The press gives 51 at once. Moving from 10 to 9 is too little, 7 completes three pixels for
	// 52, 4 gives 53, and back at 7 gives 52. The last round does not move and adds nothing.
	EXPECT_EQ (values, (std::vector<int32> {51, 52, 53, 52}));
	EXPECT_EQ (value->getIntValue (), 52);
}

TEST_F (ValueBoxTest, ModeZeroOpensThePopupSliderOfTheStyleAndAltTurnsItOff)
{
	MouseModeScope mode (0);
	makeBox (value, UValueBox::kPopupSlider);
	box->holdFor = 0;
	EXPECT_TRUE (box->mouseDown (UPoint (20, 5)));
	EXPECT_EQ (box->popups, std::vector<bool> {true});
	EXPECT_FALSE (box->isFocusable ());

	box->popups.clear ();
	box->modifiers = 2;
	box->mouseDown (UPoint (20, 5));
	EXPECT_TRUE (box->popups.empty ());

	// Without a popup style Alt opens the vertical one.
	auto* plain = new ScriptedBox (URect (0, 0, 60, 20), 0, value, nullptr, 0);
	plain->modifiers = 2;
	EXPECT_TRUE (plain->mouseDown (UPoint (20, 5)));
	EXPECT_EQ (plain->popups, std::vector<bool> {false});
	plain->release ();
}

TEST_F (ValueBoxTest, MiddleButtonStepsTowardThePointerEveryRound)
{
	makeBox (value);
	value->setIntValue (50);
	box->buttons = 2;
	// Level (up at first), above, below, level again (down as last); each
	// round steps by the position read at the end of the round before.
	const int32 ys[] = {10, 5, 15, 10};
	box->pointerAt = [&ys] (uint32 t) { return UPoint (20, ys[std::min<uint32> (t / 10, 3)]); };
	box->holdFor = 40;
	EXPECT_TRUE (box->mouseDown (UPoint (20, 10)));
	std::vector<int32> values;
	for (const auto& edit : log.edits)
		values.push_back (edit.second);
	// The press and the reading at 0 ms are both level and give 51 and 52. Then y 5 gives 53, y 15
	// gives 52, and level again keeps going down to 51. At 40 ms the button is up.
	EXPECT_EQ (values, (std::vector<int32> {51, 52, 53, 52, 51}));
}

TEST_F (ValueBoxTest, MouseModeDecidesWhetherTheBoxTakesTheFocus)
{
	makeBox (value);
	EXPECT_TRUE (box->isFocusable ());
	UValueBox::setMouseMode (1);
	EXPECT_FALSE (box->isFocusable ());
	UValueBox::setMouseMode (0);
	// The popup style alone keeps the focus away, even in mode 0, where the plain box takes it.
	UValueBox popup (URect (0, 0, 60, 20), UValueBox::kPopupSlider, nullptr, nullptr, 0);
	EXPECT_FALSE (popup.isFocusable ());
}

TEST_F (ValueBoxTest, LeftButtonNearTheValueBarKeepsTheFocusAway)
{
	// Size rect (0, 2, 50, 16): a left press from y 10 down belongs to the bar.
	makeBox (value, UValueBox::kHorizValueBar);
	struct Case
	{
		uint16 buttons;
		int32 y;
		// Only a press with the left button alone counts for the bar: with 2, 3 or no button the
		// box stays focusable at the same height. The limit, y 10, is 6 above the size rect's
		// bottom of 16.
		bool focusable;
	} cases[] = {{1, 9, true}, {1, 10, false}, {1, 18, false}, {2, 18, true}, {3, 18, true}, {0, 18, true}};
	for (const Case& c : cases)
	{
		box->buttons = c.buttons;
		box->pointer = UPoint (20, c.y);
		EXPECT_EQ (box->isFocusable (), c.focusable) << c.buttons << " at " << c.y;
	}
}

} // namespace valuebox_test

namespace valuebox_test {

class ValueBoxPaintingTest: public testing_views::PaintedWindowTest
{
protected:
	// Three different opaque colours, so that a pixel read back tells which part of the bar was
	// painted there.
	static constexpr uint32 kBack = 0xFF102030, kBar = 0xFF405060, kHandle = 0xFF708090;

	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		scheme->setSkinColor ("valuebarback", UColor (kBack), 0);
		scheme->setSkinColor ("valuebar", UColor (kBar), 0);
		scheme->setSkinColor ("valuebarhandle", UColor (kHandle), 0);
	}
	void TearDown () override
	{
		PaintedWindowTest::TearDown ();
		value->release ();
	}
	// The colours along the bar's strip, x from 1 to 48, on the first row
	// under the text that shows the bar's back.
	std::vector<uint32> strip ()
	{
		// Two columns are probed because the fill or the handle may cover one of them. Entry 0 is
		// x 1, hence the x - 1 in the tests, and the result is empty if no row shows the back
		// colour.
		std::vector<uint32> row;
		for (int32 y = 10; y < 30 && row.empty (); y++)
			if (at (30, y) == kBack || at (2, y) == kBack)
				for (int32 x = 1; x < 49; x++)
					row.push_back (at (x, y));
		return row;
	}

	UIntValue* value = new UIntValue (0, 100);
};

TEST_F (ValueBoxPaintingTest, BilinearBarFillsFromTheMiddleToTheHandle)
{
	// Size rect (0, 2, 50, 16): the strip is (1, 17, 49, 19), its middle 26.
	window.addView (new UValueBox (URect (0, 0, 60, 20), UValueBox::kHorizValueBar | UValueBox::kBilinear, value,
	                               nullptr, 0));
	value->setIntValue (50);
	paintWindow ();
	// Handle (24, 27): only the handle and the back show.
	std::vector<uint32> expected (48, kBack);
	for (int32 x = 24; x < 27; x++)
		expected[x - 1] = kHandle;
	EXPECT_EQ (strip (), expected);

	// At 25 the handle is (12, 15), filled from it to the middle.
	value->setIntValue (25);
	paintWindow ();
	// The strip is 48 wide and the handle 3, which leaves 45 pixels of travel. A quarter of that
	// is 11, counted from x 1, so the handle starts at 12.
	expected.assign (48, kBack);
	for (int32 x = 12; x < 26; x++)
		expected[x - 1] = x < 15 ? kHandle : kBar;
	EXPECT_EQ (strip (), expected);
}

// Notes the frames and buttons the box asks of the scheme.
class FrameLogScheme: public UScheme
{
public:
	bool drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text) override
	{
		// Logs the call and then lets the base class draw, so the painting itself goes on as
		// usual.
		calls.emplace_back (kind, rect.rect);
		return UScheme::drawElement (port, rect, kind, text);
	}
	std::vector<std::pair<int32, Rect>> calls;
};

TEST_F (ValueBoxPaintingTest, BorderFramesTextAndArrowsBeforeTheArrowsAreDrawn)
{
	FrameLogScheme* log = new FrameLogScheme;
	UScheme::setMainScheme (log);
	// The test gives up its own reference but goes on using the pointer, which the main scheme
	// keeps alive.
	log->release ();
	log->setMetric (UScheme::getMetricIndex ("datafieldborder"), 2);
	window.addView (new UValueBox (URect (0, 0, 60, 20), UValueBox::kBorder, value, nullptr, 0));
	paintWindow ();
	// Text (0, 0, 50, 20) and arrows up to 60, grown by the border; the
	// buttons lie inside it, one pixel in.
	using Calls = std::vector<std::pair<int32, Rect>>;
	// The frame must come first: drawn after the buttons, it could cover them, since its rect
	// encloses both. The buttons meet at y 10, half of the height.
	EXPECT_EQ (log->calls, (Calls {{7, Rect (-2, -2, 62, 22)}, {9, Rect (50, -1, 61, 10)}, {9, Rect (50, 10, 61, 21)}}));

	log->calls.clear ();
	value->setEnabled (false);
	paintWindow ();
	// Guards the index below. Disabled, the box asks for kind 8 in place of 7, with the same rect.
	ASSERT_FALSE (log->calls.empty ());
	EXPECT_EQ (log->calls[0], std::make_pair (int32 (8), Rect (-2, -2, 62, 22)));
}

TEST_F (ValueBoxPaintingTest, LedOutlineInTheTextColourStaysAroundTheText)
{
	constexpr uint32 kText = 0xFFC08040;
	UValueBox* box = new UValueBox (URect (0, 0, 60, 20), UValueBox::kBorder | 0x20, value, nullptr, 0);
	// Works on a copy of the box's own font, so only the colour differs from what the box would
	// use.
	UFont font = box->getDrawFont ();
	font.setColor (UColor (kText));
	box->setFont (font);
	window.addView (box);
	paintWindow ();
	// Text (0, 0, 53, 20), arrows up to 60: the text field, filled after the
	// outline, keeps off its edges.
	for (int32 x : {0, 20, 52, 59})
	{
		EXPECT_EQ (at (x, 0), kText) << x;
		EXPECT_EQ (at (x, 19), kText) << x;
	}
	for (int32 y : {1, 10, 18})
	{
		EXPECT_EQ (at (0, y), kText) << y;
		EXPECT_EQ (at (59, y), kText) << y;
	}
	// One pixel in from the corner the colour has to differ, which tells an outline from a filled
	// rect.
	EXPECT_NE (at (1, 1), kText);
}

// Notes where each text goes.
class TitleNotingDevice: public UPhysicalDrawDevice
{
public:
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) override
	{
		// A null text is logged as an empty one, because a string cannot be built from a null
		// pointer.
		texts.emplace_back (text ? text : u"", rect.rect);
		UPhysicalDrawDevice::drawStringInRect (text, rect, alignment, inset);
	}
	std::vector<std::pair<std::u16string, Rect>> texts;
};

TEST_F (ValueBoxPaintingTest, TitleIsDrawnOnceRightOfTheArrows)
{
	TitleNotingDevice* noting = new TitleNotingDevice;
	// Sharing the fixture's engine lets the box paint as usual while its texts are noted.
	noting->setEngineDevice (engine);
	window.setDrawDevice (noting);
	UValueBox* box = new UValueBox (URect (0, 0, 60, 20), UValueBox::kHorizValueBar, value, "Gain", 0);
	window.addView (box);
	paintWindow ();
	// The fixture's device goes back in before the noting one is released. The test's own
	// reference keeps the noted texts readable until then.
	window.setDrawDevice (device);
	// Beside the text, the arrows and the bar under them.
	const Rect& s = box->getSizeRect ().rect;
	int32 titles = 0;
	for (const auto& text : noting->texts)
		if (text.first == u"Gain")
		{
			titles++;
			// The device gets it from the size rect's origin.
			EXPECT_EQ (text.second.left - s.left, s.right + 10);
			EXPECT_EQ (text.second.top - s.top, s.top);
			EXPECT_EQ (text.second.getHeight (), s.getHeight () + 7);
			EXPECT_LE (text.second.right - s.left, box->getFrame ().rect.getWidth ()) << "the title stays on the view";
		}
	EXPECT_EQ (titles, 1);
	noting->release ();
}

TEST_F (ValueBoxPaintingTest, TitleOnTheLeftStaysOnTheView)
{
	TitleNotingDevice* noting = new TitleNotingDevice;
	noting->setEngineDevice (engine);
	window.setDrawDevice (noting);
	UValueBox* box = new UValueBox (URect (0, 0, 60, 20), UValueBox::kTitleRight, value, "Gain", 0);
	window.addView (box);
	paintWindow ();
	window.setDrawDevice (device);
	const Rect& s = box->getSizeRect ().rect;
	// With this style the title takes the left part of the frame and the size rect moves right to
	// make room.
	EXPECT_GT (s.left, 0) << "the text starts after the title";
	int32 titles = 0;
	for (const auto& text : noting->texts)
		if (text.first == u"Gain")
		{
			titles++;
			// From the size rect's origin, as above.
			EXPECT_GE (text.second.left - s.left, 0) << "the title stays on the view";
			EXPECT_LT (text.second.left - s.left, s.left) << "the title comes before the text";
		}
	EXPECT_EQ (titles, 1);
	noting->release ();
}

TEST_F (ValueBoxPaintingTest, PlainBarFillsFromItsLeftEnd)
{
	window.addView (new UValueBox (URect (0, 0, 60, 20), UValueBox::kHorizValueBar, value, nullptr, 0));
	value->setIntValue (25);
	paintWindow ();
	std::vector<uint32> expected (48, kBack);
	// The handle is at 12 to 14, as in the two-sided bar at the same value, but the fill runs from
	// the left end up to it.
	for (int32 x = 1; x < 15; x++)
		expected[x - 1] = x < 12 ? kBar : kHandle;
	EXPECT_EQ (strip (), expected);
}

} // namespace valuebox_test

namespace valuebox_test {

TEST (URationalValueBox, UpDownBoxesKeepTheirRangesAndMirrorTheParts)
{
	auto* r = new URationalValue;
	r->setRational (3, 4);
	// The holder takes over the reference from new, without adding one, and releases the box at
	// the end of the test.
	TRefHolder<URationalValueBox> box (new URationalValueBox (URect (0, 0, 80, 20), 0, "ratio", r), false);
	UValue* numerator = box->getNumeratorValue ();
	UValue* denominator = box->getDenominatorValue ();
	EXPECT_EQ (numerator->getMinValue (), 0);
	EXPECT_EQ (numerator->getMaxValue (), 10000);
	// Starting at 1 keeps the arrows from stepping the denominator down to zero.
	EXPECT_EQ (denominator->getMinValue (), 1);
	EXPECT_EQ (denominator->getMaxValue (), 10000);
	EXPECT_EQ (numerator->getIntValue (), 3);
	EXPECT_EQ (denominator->getIntValue (), 4);
	EXPECT_EQ (box->getNumeratorBox ()->getFrame ().rect, Rect (0, 0, 10, 21));
	// Each up-down box is 10 wide, one at either end of the frame. The right one ends at 81, one
	// pixel past the frame's 80.
	EXPECT_EQ (box->getDenominatorBox ()->getFrame ().rect, Rect (71, 0, 81, 21));
	// The edit field works on the rational value itself, while the arrows have integer values of
	// their own that are kept in step with it.
	EXPECT_EQ (box->getEditField ()->getValue (), r);
	r->release ();
}

TEST (URationalValueBox, NumeratorUpArrowAsksTheValueForTheNextNumeratorInOneEdit)
{
	auto* r = new URationalValue;
	r->setRational (3, 4);
	EditLog owner;
	r->setOwner (&owner, 1, false);
	TRefHolder<URationalValueBox> box (new URationalValueBox (URect (0, 0, 80, 20), 0, "ratio", r), false);
	box->getNumeratorBox ()->stepUp ();
	int32 n = 0, d = 0;
	r->getRational (n, d);
	EXPECT_EQ (n, 4);
	EXPECT_EQ (d, 4);
	// The numerator's own value changes too, but the owner of the rational value hears of a single
	// edit. The result stays 4/4 and is not reduced to 1/1.
	EXPECT_EQ (owner.edits.size (), 1u);
	EXPECT_EQ (box->getNumeratorValue ()->getIntValue (), r->getNumerator ());

	box->getDenominatorBox ()->stepUp ();
	r->getRational (n, d);
	EXPECT_EQ (d, 5);
	// The log is a local, so the value must let go of it before the test ends.
	r->setOwner (nullptr, 0, false);
	r->release ();
}

// A copy shares the original's up-down boxes, whose values report to the
// original: released first, the original must still be there for them.
TEST (URationalValueBox, ACopyStepsOnAfterTheOriginalIsReleased)
{
	auto* r = new URationalValue;
	r->setRational (3, 4);
	auto* original = new URationalValueBox (URect (0, 0, 80, 20), 0, "ratio", r);
	auto* copy = static_cast<URationalValueBox*> (original->clone ());
	ASSERT_NE (copy, nullptr);
	// From here on only the copy can keep alive what the shared arrows report to. The two steps
	// below take 3/4 to 4/4 and then to 4/5.
	original->release ();
	copy->getNumeratorBox ()->stepUp ();
	copy->getDenominatorBox ()->stepUp ();
	int32 n = 0, d = 0;
	r->getRational (n, d);
	EXPECT_EQ (n, 4);
	EXPECT_EQ (d, 5);
	EXPECT_EQ (copy->getNumeratorValue ()->getIntValue (), 4);
	copy->release ();
	// Only the test's own reference is left, so the original and the copy have both given theirs
	// back.
	EXPECT_EQ (r->getRefCount (), 1) << "the copy let the original go with it";
	r->release ();
}

} // namespace valuebox_test
