#include "base/fstopwatch.h"

#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>

namespace testing_ = winposix::testing;

namespace {

// Reaches the process-wide factors, which the tests start afresh.
struct StopwatchState: Stopwatch
{
	static void reset ()
	{
		nanosecondsPerCycle = 0.0;
		nanosecondsPerCount = 0.0;
	}
	static double perCycle () { return nanosecondsPerCycle; }
	static double perCount () { return nanosecondsPerCount; }
};

// A cycle counter the test drives: cyclesPerNanosecond cycles for every
// nanosecond of the monotonic clock; the read numbered stallOnRead (counting
// from 1) sleeps stallMilliseconds after taking its value.
std::atomic<int> gReads {0};
std::atomic<int> gStallOnRead {0};
std::atomic<DWORD> gStallMilliseconds {0};
std::atomic<unsigned long long> gCyclesPerNanosecond {3};

unsigned long long fakeCycles ()
{
	timespec now;
	clock_gettime (CLOCK_MONOTONIC, &now);
	unsigned long long ns = static_cast<unsigned long long> (now.tv_sec) * 1000000000u + now.tv_nsec;
	if (++gReads == gStallOnRead)
		Sleep (gStallMilliseconds);
	return ns * gCyclesPerNanosecond;
}

unsigned long long stoppedCycles ()
{
	++gReads;
	return 123456789;
}

// Every test starts uncalibrated and leaves the real clocks behind.
class Fresh
{
public:
	explicit Fresh (unsigned long long (*source) () = nullptr)
	{
		StopwatchState::reset ();
		gReads = 0;
		gStallOnRead = 0;
		gCyclesPerNanosecond = 3;
		testing_::setCycleCounterSource (source);
	}
	~Fresh ()
	{
		testing_::setCycleCounterSource (nullptr);
		testing_::setPerformanceCounterAvailable (true);
		testing_::useRealClock ();
		StopwatchState::reset ();
	}
};

int64 counterNanoseconds ()
{
	LARGE_INTEGER counter, frequency;
	QueryPerformanceCounter (&counter);
	QueryPerformanceFrequency (&frequency);
	return counter.QuadPart * (1000000000 / frequency.QuadPart);
}

// The stopwatch's view of an interval agrees with the performance counter's
// within a tenth. Each stopwatch reading is taken between two counter readings,
// so a thread held up between them widens the bounds instead of failing.
void expectSameInterval ()
{
	int64 before0 = counterNanoseconds ();
	int64 start = Stopwatch::now ();
	int64 after0 = counterNanoseconds ();
	Sleep (30);
	int64 before1 = counterNanoseconds ();
	int64 end = Stopwatch::now ();
	int64 after1 = counterNanoseconds ();
	EXPECT_GE (double (end - start), 0.9 * double (before1 - after0));
	EXPECT_LE (double (end - start), 1.1 * double (after1 - before0));
}

} // namespace

TEST (Stopwatch, MeasuresElapsedTimeWithTheProcessorsCycleCounter)
{
	Fresh fresh;
	EXPECT_TRUE (Stopwatch::calibrate ());
	EXPECT_GT (StopwatchState::perCycle (), 0.0);
	expectSameInterval ();
	EXPECT_EQ (StopwatchState::perCount (), 0.0) << "the performance counter is not read";
}

TEST (Stopwatch, CalibratesTheCycleCounterOnceAgainstThePerformanceCounter)
{
	Fresh fresh (&fakeCycles);
	EXPECT_NE (Stopwatch::now (), 0);  // calibrates first
	EXPECT_NEAR (StopwatchState::perCycle (), 1.0 / 3, 0.033);
	int reads = gReads;
	EXPECT_TRUE (Stopwatch::calibrate ());
	EXPECT_EQ (gReads, reads) << "calibrated once";
	expectSameInterval ();
}

TEST (Stopwatch, CalibratesWithTheIntervalActuallyWaited)
{
	// The first read is held up 50 ms, ten times the nominal wait.
	Fresh fresh (&fakeCycles);
	gCyclesPerNanosecond = 2;
	gStallMilliseconds = 50;
	gStallOnRead = 1;
	EXPECT_TRUE (Stopwatch::calibrate ());
	EXPECT_EQ (gReads, 2);
	EXPECT_NEAR (StopwatchState::perCycle (), 0.5, 0.05);
}

TEST (Stopwatch, MeasuresAgainWhenTheWaitWasHeldUpHalfASecond)
{
	Fresh fresh (&fakeCycles);
	gCyclesPerNanosecond = 2;
	gStallMilliseconds = 600;
	gStallOnRead = 1;
	EXPECT_TRUE (Stopwatch::calibrate ());
	EXPECT_EQ (gReads, 4) << "two reads for each measurement";
	EXPECT_NEAR (StopwatchState::perCycle (), 0.5, 0.05);
}

TEST (Stopwatch, ReadsThePerformanceCounterWhenTheCycleCounterStands)
{
	Fresh fresh (&stoppedCycles);
	EXPECT_FALSE (Stopwatch::calibrate ());
	int64 before = counterNanoseconds ();
	int64 now = Stopwatch::now ();
	int64 after = counterNanoseconds ();
	EXPECT_EQ (StopwatchState::perCount (), 100.0) << "a 10 MHz counter";
	EXPECT_GE (now, before);
	EXPECT_LE (now, after);
	int reads = gReads;
	Stopwatch::now ();
	EXPECT_EQ (gReads, reads) << "no calibration on every call";
	expectSameInterval ();
}

TEST (Stopwatch, AnswersZeroWithoutAPerformanceCounter)
{
	Fresh fresh;
	testing_::setPerformanceCounterAvailable (false);
	EXPECT_FALSE (Stopwatch::calibrate ());
	EXPECT_EQ (Stopwatch::now (), 0);
	EXPECT_EQ (StopwatchState::perCycle (), 0.0) << "nothing set";
}

TEST (Stopwatch, CoarseClockIsTheMillisecondTimerInNanoseconds)
{
	Fresh fresh;
	testing_::useTestClock (1234);
	EXPECT_EQ (Stopwatch::coarseNow (), 1234000000u);
	testing_::useTestClock (0xFFFFFFFF);
	EXPECT_EQ (Stopwatch::coarseNow (), 0xFFFFFFFFull * 1000000u) << "a 64-bit product";
	testing_::advanceTestClock (1);
	EXPECT_EQ (Stopwatch::coarseNow (), 0u) << "falls back with the timer";
}
