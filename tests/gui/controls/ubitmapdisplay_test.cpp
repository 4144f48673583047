/*
 * Checks which cell of a strip a bitmap display paints for its value, what it lays over it, and
 * how it treats disabled and blinking values. Each test makes a value that notifies at once,
 * places a display on it, and reads back the list of painted parts, in which the strip comes first
 * and an overlay second. Blinking depends on time, so it runs on a test clock that moves only when
 * a test advances it.
 */
#include "gui/controls/ubitmapdisplay.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "paintlog.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <gtest/gtest.h>

using namespace controls_paint;

namespace bitmapdisplay_test {

// A test clock for the blinking; values that notify at once.
class BitmapDisplayTest: public PaintingTest
{
protected:
	void SetUp () override
	{
		PaintingTest::SetUp ();
#ifndef _WIN32
		winposix::testing::useTestClock (10000);
#endif
	}
	void TearDown () override
	{
		// The base is torn down while the test clock is still in use; the real clock comes back
		// last.
		PaintingTest::TearDown ();
#ifndef _WIN32
		winposix::testing::useRealClock ();
#endif
	}

	UIntValue* value (int32 min, int32 max, int32 v)
	{
		auto* result = keep (new UIntValue (min, max));
		result->setIntValue (v);
		// With this on, a later setIntValue reaches the display before it returns, so tests can
		// check the display on the next line without flushing updates.
		result->setImmediateNotification (true);
		return result;
	}
	UBitmapDisplay* display (UValue* v, UBitmap* strip, int32 style, UBitmap* overlay = nullptr,
	                         UBitmap* active = nullptr)
	{
		return root->place (new UBitmapDisplay (URect (0, 0, 40, 30), v, strip, style, overlay, active));
	}
#ifndef _WIN32
	static void pump (int32 milliseconds)
	{
		// The clock moves first, so that a timer falling due at the new time is found by the loop
		// that follows.
		winposix::testing::advanceTestClock (milliseconds);
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}
#endif
};

} // namespace bitmapdisplay_test

using namespace bitmapdisplay_test;

TEST_F (BitmapDisplayTest, EachValueShowsItsCellOfTheStrip)
{
	UBitmap* strip = bitmap (40, 120);
	UIntValue* v = value (0, 3, 2);
	UBitmapDisplay* d = display (v, strip, 0);
	std::vector<Painted> parts = drawn (d);
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].bitmap, strip);
	// Value 2 in a range from 0 is the third cell: 2 x 30 = 60 to 90.
	EXPECT_EQ (parts[0].source, Rect (0, 60, 40, 90)) << "30-pixel cells; the view's size gives the extent";
	EXPECT_EQ (parts[0].destination, Rect (0, 0, 40, 30));

	UBitmap* row = bitmap (400, 30);
	UBitmapDisplay* horizontal = display (value (1, 10, 4), row, UBitmapDisplay::kHorizontal);
	parts = drawn (horizontal);
	ASSERT_EQ (parts.size (), 1u);
	// Cells count from the minimum, not from 0: value 4 in 1..10 is index 3, and 3 x 40 = 120.
	EXPECT_EQ (parts[0].source, Rect (120, 0, 160, 30)) << "cells of 40 side by side";

	EXPECT_TRUE (drawn (display (v, nullptr, 0)).empty ()) << "nothing without a strip";
}

TEST_F (BitmapDisplayTest, TheActiveOverlayReplacesTheOverlayWhileTheValueIsNotZero)
{
	UBitmap* overlay = bitmap (10, 6);
	UBitmap* active = bitmap (10, 6);
	UIntValue* v = value (0, 3, 0);
	UBitmapDisplay* d = display (v, bitmap (40, 120), 0, overlay, active);
	d->setOffset (UPoint (2, -1));
	std::vector<Painted> parts = drawn (d);
	ASSERT_EQ (parts.size (), 2u);
	EXPECT_EQ (parts[1].bitmap, overlay);
	// (40 - 10) / 2 = 15 across and (30 - 6) / 2 = 12 down, before the offset (2, -1) is added.
	EXPECT_EQ (parts[1].destination.left, 15 + 2) << "centred, then moved by the offset";
	EXPECT_EQ (parts[1].destination.top, 12 - 1);
	v->setIntValue (1);
	parts = drawn (d);
	ASSERT_EQ (parts.size (), 2u);
	EXPECT_EQ (parts[1].bitmap, active);
}

TEST_F (BitmapDisplayTest, ADisabledValueIsLeftOutOrDimmed)
{
	UIntValue* v = value (0, 3, 2);
	v->setEnabled (false);
	EXPECT_TRUE (drawn (display (v, bitmap (40, 120), UBitmapDisplay::kInactiveNoDraw)).empty ());
	std::vector<Painted> parts = drawn (display (v, bitmap (40, 120), UBitmapDisplay::kInactiveDimmed));
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].source, Rect (0, 60, 40, 90)) << "the same frame";
	EXPECT_EQ (parts[0].mode, int32 (UBitmap::kDisabled));
	// Without either inactive style, a disabled value is painted like an enabled one.
	parts = drawn (display (v, bitmap (40, 120), 0));
	ASSERT_EQ (parts.size (), 1u);
	EXPECT_EQ (parts[0].mode, int32 (UBitmap::kPlain));
}

#ifndef _WIN32
// the stand-in's test clock (useTestClock)
TEST_F (BitmapDisplayTest, ABlinkingDisplayAlternatesEvery350MillisecondsWhileTheValueIsNotZero)
{
	UIntValue* v = value (0, 3, 0);
	UBitmapDisplay* d = display (v, bitmap (40, 120), UBitmapDisplay::kBlink);
	// Gives the index of the painted cell, or -1 if nothing was painted, so a blank display cannot
	// pass for cell 0.
	auto shownCell = [&] {
		std::vector<Painted> parts = drawn (d);
		return parts.empty () ? -1 : parts[0].source.top / 30;
	};
	EXPECT_FALSE (d->isBlinking ());
	EXPECT_EQ (shownCell (), 0);
	v->setIntValue (2);
	EXPECT_TRUE (d->isBlinking ());
	EXPECT_EQ (shownCell (), 2);
	// One millisecond short of the period, then the last one: together they pin the change to 350
	// exactly. The dark phase shows cell 0, it does not leave the display empty.
	pump (349);
	EXPECT_EQ (shownCell (), 2);
	pump (1);
	EXPECT_EQ (shownCell (), 0);
	pump (350);
	EXPECT_EQ (shownCell (), 2);
	pump (350);
	EXPECT_EQ (shownCell (), 0);

	v->setIntValue (0);
	EXPECT_FALSE (d->isBlinking ());
	// Three periods, so a blink that was still running would show up in one phase or the other.
	for (int32 i = 0; i < 3; i++)
	{
		pump (350);
		EXPECT_EQ (shownCell (), 0) << "steady at 0";
	}
	auto* copy = static_cast<UBitmapDisplay*> (d->clone ());
	EXPECT_FALSE (copy->isBlinking ());
	copy->release ();
}
#endif

TEST_F (BitmapDisplayTest, TheWheelNeverChangesTheValue)
{
	UIntValue* v = value (0, 3, 2);
	UBitmapDisplay* d = display (v, bitmap (40, 120), 0);
	FMessage wheel ("Wheel");
	wheel.setInt64 ("Axis", 1);
	wheel.setFloat ("Distance", 1.0);
	// The wheel message is answered with 1, yet the value keeps its 2.
	EXPECT_EQ (d->handleMessage (&wheel), 1);
	EXPECT_EQ (v->getIntValue (), 2);
	EXPECT_FALSE (d->canJoinGroup ());
}
