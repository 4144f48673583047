// The remaining-time estimate of progress dialogs, on the test clock.

#include "gui/dialogs/progresstime.h"

#include "base/fstring.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the function that turns a fraction done and the time since a start tick into a
// remaining-time text. The caller keeps the state: start and lastShown go in by reference, and the
// function updates them. This constant is the lastShown of a dialog that has shown no estimate
// yet, and with it the first estimate gets through. The test clock moves only by the amounts a
// case asks for, which makes the elapsed times exact.
constexpr uint32 kNeverShown = 0xFFFFFFFF;

class RemainingTime: public ::testing::Test
{
protected:
	// A clock that starts away from 0 lets the restart test tell a start tick taken from the clock
	// from the 0 it passed in.
	void SetUp () override { winposix::testing::useTestClock (100000); }
	void TearDown () override { winposix::testing::useRealClock (); }

	std::u16string wide (String& text)
	{
		text.makeWide ();
		return text.text16 ();
	}
};

} // namespace

TEST_F (RemainingTime, ShowsHoursMinutesOrSecondsWithoutABlankBeforeTheUnit)
{
	struct Case
	{
		float fraction;
		uint32 elapsed;  // milliseconds
		const char16* text;
	};
	// The estimate is elapsed * (1 - fraction) / fraction: 400 s at 0.1 gives 3600 s, shown as 1
	// hour, and 200 s at 0.05 gives 3800 s.
	const Case cases[] = {
	    {0.5f, 125000, u"Estimated Time Remaining: 2minutes 05sec"},
	    {0.1f, 400000, u"Estimated Time Remaining: 1hour 00minutes"},
	    {0.05f, 200000, u"Estimated Time Remaining: 1hour 03minutes"},  // 3800 s: the seconds are not shown
	    {0.5f, 30000, u"Estimated Time Remaining: 30sec"},
	    {0.5f, 60000, u"Estimated Time Remaining: 1minutes 00sec"},
	    {1.5f, 10000, u"Estimated Time Remaining: 0sec"},  // more than done counts as done
	    // Early estimates are coarse: 207 s at 0.5 % shows 200, at 2 % shows 205.
	    {0.005f, 1040, u"Estimated Time Remaining: 3minutes 20sec"},
	    {0.02f, 4225, u"Estimated Time Remaining: 3minutes 25sec"},
	    {0.03f, 6402, u"Estimated Time Remaining: 3minutes 27sec"},
	};
	for (const Case& c : cases)
	{
		// The clock runs on from case to case, so the start is read anew for each.
		uint32 start = GetTickCount ();
		uint32 lastShown = kNeverShown;
		winposix::testing::advanceTestClock (c.elapsed);
		String text;
		EXPECT_TRUE (computeRemainingTimeText (c.fraction, start, lastShown, text)) << c.fraction << " " << c.elapsed;
		EXPECT_EQ (wide (text), std::u16string (c.text)) << c.fraction << " " << c.elapsed;
	}
}

TEST_F (RemainingTime, ZeroRestartsTheClockAndNothingShowsInTheFirstHalfSecond)
{
	uint32 start = 0;
	uint32 lastShown = kNeverShown;
	String text ("untouched");
	EXPECT_FALSE (computeRemainingTimeText (0.f, start, lastShown, text));
	EXPECT_EQ (start, GetTickCount ());

	winposix::testing::advanceTestClock (499);
	EXPECT_FALSE (computeRemainingTimeText (0.5f, start, lastShown, text));
	EXPECT_EQ (wide (text), u"untouched");
	EXPECT_EQ (lastShown, kNeverShown);

	// At exactly 500 ms the half-done estimate is 0.5 s, yet 1 is recorded: the fraction is not
	// cut off.
	winposix::testing::advanceTestClock (1);
	EXPECT_TRUE (computeRemainingTimeText (0.5f, start, lastShown, text));
	EXPECT_EQ (lastShown, 1u);
}

// A rise must exceed the larger of 5 s and about a hundredth of the estimate. From 1000 that is
// 10, so 1010 stays hidden and 1011 shows; from 10 the floor of 5 hides 15 and lets 16 through.
TEST_F (RemainingTime, ShowsEveryDropButOnlyAClearRise)
{
	// At half done the estimate equals the elapsed seconds.
	struct Case
	{
		uint32 lastShown;
		uint32 estimate;
		bool shown;
	};
	const Case cases[] = {
	    {600, 605, false},  // a rise of 5 within max (5, 6)
	    {600, 606, false},
	    {600, 607, true},
	    {600, 600, false},
	    {600, 599, true},
	    {1000, 1010, false},  // the threshold grows with the estimate
	    {1000, 1011, true},
	    {10, 15, false},
	    {10, 16, true},
	};
	for (const Case& c : cases)
	{
		uint32 start = GetTickCount ();
		winposix::testing::advanceTestClock (c.estimate * 1000);
		uint32 lastShown = c.lastShown;
		String text;
		EXPECT_EQ (computeRemainingTimeText (0.5f, start, lastShown, text), c.shown)
		    << c.lastShown << " -> " << c.estimate;
		// A hidden estimate leaves lastShown alone, so small rises add up against the last text
		// shown.
		EXPECT_EQ (lastShown, c.shown ? c.estimate : c.lastShown);
	}
}
