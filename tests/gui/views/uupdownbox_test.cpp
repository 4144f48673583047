/*
 * Presses up-down boxes with a simulated mouse and checks which values they produce and when, then
 * checks how they paint and clone. ScriptedBox answers the box's questions about button and
 * pointer from the elapsed test time, so a whole hold runs inside one mouseDown call. EditLog is
 * made the owner of the value and notes time and value of its changes. The test clock must be on
 * before a box is built, because the box takes its zero time then, and makeBox hands that same
 * zero to the log. The painting fixture records figures and engine calls instead.
 */
#include "gui/views/uupdownbox.h"

#include "gui/app/uvalue.h"
#include "paintingengine.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <windows.h>

using namespace testing_views;

namespace updownbox_test {

// The mouse loop runs on a scripted pointer; each loop round takes 10 ms of
// the test clock, the first one none, so that "at once" is time 0.
class ScriptedBox: public UUpDownBox
{
public:
	using UUpDownBox::UUpDownBox;

	// The hold ends exactly at holdFor: with 320, a poll at 310 ms still finds the button down and
	// one at 320 ms finds it up.
	uint16 liveMouseButtons () override { return elapsed () < holdFor ? 1 : 0; }
	bool readMousePosition (UPoint& where) override
	{
		where = pointerAt ? pointerAt (elapsed ()) : pointer;
		return true;
	}
	bool trackMouse () override
	{
		if (rounds++ > 0)
			winposix::testing::advanceTestClock (10);
		return true;
	}
	uint32 elapsed () const { return GetTickCount () - start; }

	uint32 start = GetTickCount ();
	uint32 holdFor = 0;
	UPoint pointer;
	// When set, it replaces the fixed pointer and gets the milliseconds since start.
	std::function<UPoint (uint32)> pointerAt;
	int32 rounds = 0;
};

// Logs each edit the value reports, with the test time it came at.
class EditLog: public CmObject
{
public:
	explicit EditLog (uint32 start) : start (start) {}
	void objectChanged (CmObject* object, int32 message) override
	{
		// The time is read while the message is delivered, so two changes in one loop round share
		// a time, as {300, 0} and {300, 100} do below.
		if (message == UValue::kChanged)
			if (UValue* value = dynamic_cast<UValue*> (object))
				edits.emplace_back (GetTickCount () - start, value->getIntValue ());
	}
	uint32 start;
	std::vector<std::pair<uint32, int32>> edits;
};

class UpDownBoxTest: public ::testing::Test
{
protected:
	void SetUp () override { winposix::testing::useTestClock (100000); }
	void TearDown () override
	{
		// The log is a plain member of the fixture, so the value is detached from it before it is
		// released.
		value->setOwner (nullptr, 0, false);
		value->release ();
		winposix::testing::useRealClock ();
	}
	// A box over value, which reports its edits to log.
	ScriptedBox* makeBox (const URect& frame, int32 style)
	{
		auto* box = new ScriptedBox (frame, style, value, nullptr);
		log.start = box->start;
		value->setOwner (&log, 1, false);
		return box;
	}

	UIntValue* value = new UIntValue (0, 100);
	EditLog log {0};
};

using Edits = std::vector<std::pair<uint32, int32>>;

TEST_F (UpDownBoxTest, HoldingTheUpHalfStepsAtOnceAfter200MsThenEvery50MsUpToTheMaximum)
{
	value->setIntValue (10);
	ScriptedBox* box = makeBox (URect (0, 0, 20, 20), UUpDownBox::kStacked);
	box->pointer = UPoint (10, 3);
	box->holdFor = 5000;
	EXPECT_TRUE (box->mouseDown (box->pointer));

	// Guards the fixed indexes below. Edit i, from 1 on, is due at 200 + 50 * (i - 1) ms with the
	// value 11 + i, so edit 89 comes at 4600 ms and is the first to reach 100.
	ASSERT_GE (log.edits.size (), 90u);
	EXPECT_EQ (Edits (log.edits.begin (), log.edits.begin () + 4), (Edits {{0, 11}, {200, 12}, {250, 13}, {300, 14}}));
	EXPECT_EQ (log.edits[89], (std::pair<uint32, int32> {4600, 100}));
	for (size_t i = 90; i < log.edits.size (); i++)
		EXPECT_EQ (log.edits[i].second, 100);
	EXPECT_EQ (value->getIntValue (), 100);
	box->release ();
}

TEST_F (UpDownBoxTest, SlidingToTheOtherHalfReversesWithoutANewDelay)
{
	struct Case
	{
		int32 style;
		UPoint up, down;
	};
	const Case cases[] = {
	    {UUpDownBox::kStacked, UPoint (10, 3), UPoint (10, 15)},
	    {UUpDownBox::kSideBySide, UPoint (15, 10), UPoint (4, 10)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.style);
		value->setIntValue (10);
		log.edits.clear ();
		ScriptedBox* box = makeBox (URect (0, 0, 20, 20), c.style);
		// Up until 220 ms, outside both halves until 240, then down.
		box->pointerAt = [&c] (uint32 t) { return t < 220 ? c.up : t < 240 ? UPoint (30, 30) : c.down; };
		box->holdFor = 320;
		box->mouseDown (c.up);
		// The step at 250 ms already goes down, so leaving both halves at 220 ms did not start a
		// second 200 ms wait. The step due at 350 ms falls after the release at 320.
		EXPECT_EQ (log.edits, (Edits {{0, 11}, {200, 12}, {250, 11}, {300, 10}}));
		box->release ();
	}
}

TEST_F (UpDownBoxTest, RepeatingSingleButtonDropsAndReturnsEvery50MsAfter300Ms)
{
	ScriptedBox* box = makeBox (URect (0, 0, 20, 15), UUpDownBox::kAutoRepeat | UUpDownBox::kArrowDown);
	box->holdFor = 420;
	box->mouseDown (UPoint (5, 5));
	// Each repeat is a pair at one time, off and on again, so the button is on between repeats.
	// The release at 420 ms adds the last drop to 0.
	EXPECT_EQ (log.edits, (Edits {{0, 100}, {300, 0}, {300, 100}, {350, 0}, {350, 100}, {400, 0}, {400, 100}, {420, 0}}));
	box->release ();
}

TEST_F (UpDownBoxTest, SingleButtonWithoutRepeatIsAtItsMaximumUntilRelease)
{
	ScriptedBox* box = makeBox (URect (0, 0, 20, 15), UUpDownBox::kArrowDown);
	box->holdFor = 1000;
	box->mouseDown (UPoint (5, 5));
	EXPECT_EQ (log.edits, (Edits {{0, 100}, {1000, 0}}));
	box->release ();
}

class UpDownBoxPaintingTest: public PaintedWindowTest
{
protected:
	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		auto* factory = new RecordingFactory (paths);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		// The value goes last, after the base fixture's tear-down, since the boxes added to the
		// window were built over it.
		PaintedWindowTest::TearDown ();
		setGraphicsFactory (nullptr);
		value->release ();
	}
	// Bounding box of the points of every drawn figure.
	Rect figureBounds ()
	{
		// Starts inside out so that the first point sets all four sides. If no figure was drawn
		// the rect stays that way and matches no expected one.
		Rect bounds (1000, 1000, -1000, -1000);
		for (const EngineCall& call : paths)
			if (call.name == "beginFigure" || call.name == "pathLine")
			{
				bounds.left = std::min (bounds.left, int32 (call.values[0]));
				bounds.right = std::max (bounds.right, int32 (call.values[0]));
				bounds.top = std::min (bounds.top, int32 (call.values[1]));
				bounds.bottom = std::max (bounds.bottom, int32 (call.values[1]));
			}
		return bounds;
	}

	EngineLog paths;
	UIntValue* value = new UIntValue (0, 100);
};

TEST_F (UpDownBoxPaintingTest, SingleButtonArrowIsAFifthOfTheSmallerSideCentred)
{
	// 20 x 15: s = 3, a down arrow 6 wide and 3 high, one pixel up while off.
	window.addView (new UUpDownBox (URect (0, 0, 20, 15), UUpDownBox::kArrowDown, value, nullptr));
	paintWindow ();
	// Centred, the arrow would span (20 - 6) / 2 = 7 to 13 across and (15 - 3) / 2 = 6 to 9 down;
	// the one pixel up makes that 5 to 8.
	EXPECT_EQ (figureBounds (), Rect (7, 5, 13, 8));

	// Pressed (value not 0): one pixel right instead.
	value->setIntValue (1);
	// Without this the bounds would join the arrows of both paints.
	paths.clear ();
	paintWindow ();
	EXPECT_EQ (figureBounds (), Rect (8, 6, 14, 9));
}

TEST_F (UpDownBoxPaintingTest, InvisibleBoxDrawsNothingButStillSteps)
{
	// This fixture's SetUp leaves the clock alone, so it is switched here, before the box takes
	// its start time.
	winposix::testing::useTestClock (100000);
	value->setIntValue (10);
	auto* box = new ScriptedBox (URect (0, 0, 20, 20), UUpDownBox::kStacked | UUpDownBox::kInvisible, value, nullptr);
	window.addView (box);
	paintWindow ();
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 0; x < 20; x++)
			ASSERT_EQ (at (x, y), kBlank) << x << ", " << y;
	EXPECT_TRUE (engine->log.empty ());
	EXPECT_TRUE (box->invalidAndRedraw (URect (0, 0, 20, 20)));

	box->pointer = UPoint (10, 15);
	// One millisecond outlasts the first round, which takes no time, but not the second, so only
	// the immediate step from 10 to 9 happens.
	box->holdFor = 1;
	box->mouseDown (box->pointer);
	EXPECT_EQ (value->getIntValue (), 9);
	EXPECT_TRUE (engine->log.empty ());
	winposix::testing::useRealClock ();
}

TEST_F (UpDownBoxPaintingTest, CloneCopiesColours)
{
	UUpDownBox box (URect (0, 0, 10, 20), UUpDownBox::kStacked, value, "box");
	box.setArrowColor (UColor (5));
	box.setBackground (UBrush (7));
	auto* copy = static_cast<UUpDownBox*> (box.clone ());
	EXPECT_TRUE (copy->isKindOf ("UUpDownBox"));
	EXPECT_TRUE (copy->getArrowColor () == UColor (5));
	EXPECT_TRUE (copy->getBackground () == UBrush (7));
	// The copy works on the same value object, not on a copy of it.
	EXPECT_EQ (copy->getValue (), value);
	copy->release ();
}

} // namespace updownbox_test
