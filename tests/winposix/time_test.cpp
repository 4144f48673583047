/*
 * Checks the performance counter and the tick counts against the host's own clocks, by taking
 * readings between two clock_gettime calls. The TestClock tests replace the tick count's source
 * with a clock set by hand, moved by advanceTestClock or by Sleep, while the performance counter
 * goes on with real time. The fixture puts the real clock and the counter back after each of its
 * tests, as both settings would otherwise reach the next one.
 */
#include <intrin.h>
#include <windows.h>
#include <mmsystem.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace testing_ = winposix::testing;

namespace {

LONGLONG clockNanoseconds (clockid_t clock)
{
	timespec now;
	clock_gettime (clock, &now);
	return static_cast<LONGLONG> (now.tv_sec) * 1000000000 + now.tv_nsec;
}

class TestClock : public ::testing::Test
{
protected:
	void TearDown () override
	{
		testing_::useRealClock ();
		testing_::setPerformanceCounterAvailable (true);
	}
};

} // namespace

TEST (QueryPerformanceCounter, CountsTheMonotonicClockAtItsFrequency)
{
	LARGE_INTEGER frequency;
	ASSERT_TRUE (QueryPerformanceFrequency (&frequency));
	ASSERT_GT (frequency.QuadPart, 0);
	// Whole-number division: the bounds below fit a frequency that divides 1000000000 evenly, as
	// 10000000 does with 100 ns a tick.
	LONGLONG nanosecondsPerTick = 1000000000 / frequency.QuadPart;

	LONGLONG before = clockNanoseconds (CLOCK_MONOTONIC);
	LARGE_INTEGER count;
	ASSERT_TRUE (QueryPerformanceCounter (&count));
	LONGLONG after = clockNanoseconds (CLOCK_MONOTONIC);
	// Both bounds are rounded down to whole ticks, so the three readings may fall in one tick and
	// still pass.
	EXPECT_GE (count.QuadPart, before / nanosecondsPerTick);
	EXPECT_LE (count.QuadPart, after / nanosecondsPerTick);

	LARGE_INTEGER later;
	Sleep (2);
	QueryPerformanceCounter (&later);
	EXPECT_GT (later.QuadPart, count.QuadPart);
	EXPECT_FALSE (QueryPerformanceCounter (nullptr));
}

TEST (GetTickCount, FollowsTheSystemsMillisecondsSinceStart)
{
	DWORD before = static_cast<DWORD> (clockNanoseconds (CLOCK_BOOTTIME) / 1000000);
	DWORD ticks = GetTickCount ();
	DWORD time = timeGetTime ();
	DWORD after = static_cast<DWORD> (clockNanoseconds (CLOCK_BOOTTIME) / 1000000);
	EXPECT_LE (ticks - before, after - before);  // unsigned: holds across the wrap
	// A time behind ticks would wrap to a huge unsigned number and fail, so this checks the order
	// as well.
	EXPECT_LE (time - ticks, after - before);
}

TEST (CycleCounter, Advances)
{
	unsigned long long first = __rdtsc ();
	unsigned long long second = __rdtsc ();
	EXPECT_GT (second, first);
}

TEST_F (TestClock, DrivesTickCountAndTimeGetTimeButNotThePerformanceCounter)
{
	testing_::useTestClock (1000);
	EXPECT_EQ (GetTickCount (), 1000u);
	EXPECT_EQ (timeGetTime (), 1000u);

	LARGE_INTEGER first, second;
	QueryPerformanceCounter (&first);
	// Not Sleep, which would move the test clock by 2 and spoil the 1000 expected below.
	std::this_thread::sleep_for (std::chrono::milliseconds (2));
	QueryPerformanceCounter (&second);
	EXPECT_GT (second.QuadPart, first.QuadPart);
	EXPECT_EQ (GetTickCount (), 1000u) << "the test clock stands still";

	testing_::advanceTestClock (250);
	EXPECT_EQ (GetTickCount (), 1250u);
	EXPECT_EQ (timeGetTime (), 1250u);
}

TEST_F (TestClock, SleepMovesItInsteadOfWaiting)
{
	testing_::useTestClock (1000);
	LARGE_INTEGER before, after, frequency;
	QueryPerformanceFrequency (&frequency);
	QueryPerformanceCounter (&before);
	Sleep (60000);
	QueryPerformanceCounter (&after);
	EXPECT_EQ (GetTickCount (), 61000u);
	EXPECT_LT (after.QuadPart - before.QuadPart, frequency.QuadPart * 10) << "no real minute passed";

	// A busy wait on the tick count ends.
	DWORD deadline = GetTickCount () + 100;
	// From 61000 the deadline is 61100, reached after 20 sleeps of 5 ms. The limit of 1000 rounds
	// ends the loop even if the clock stands still.
	int rounds = 0;
	while (static_cast<LONG> (GetTickCount () - deadline) < 0 && rounds < 1000)
	{
		Sleep (5);
		rounds++;
	}
	EXPECT_EQ (rounds, 20);
}

TEST_F (TestClock, WrapsAfterTwoToTheThirtySecondMilliseconds)
{
	testing_::useTestClock (0xFFFFFFF0u);
	// 0xFFFFFFF0 + 0x20 is 0x100000010, of which a DWORD keeps 0x10.
	testing_::advanceTestClock (0x20);
	EXPECT_EQ (GetTickCount (), 0x10u);
	testing_::useRealClock ();
	EXPECT_NE (GetTickCount (), 0x10u);
}

TEST_F (TestClock, PerformanceCounterCanBeMadeUnavailable)
{
	testing_::setPerformanceCounterAvailable (false);
	LARGE_INTEGER value;
	EXPECT_FALSE (QueryPerformanceCounter (&value));
	EXPECT_FALSE (QueryPerformanceFrequency (&value));
	testing_::setPerformanceCounterAvailable (true);
	EXPECT_TRUE (QueryPerformanceCounter (&value));
}
