/*
 * Drives Timer objects with a simulated clock and checks which ticks reach their targets. The
 * fixture switches to the test clock before each test and back to the real one afterwards. Tests
 * advance that clock in 10 ms steps and dispatch the thread's waiting messages after each step.
 * Targets count the ticks they receive, while the number of running platform timers shows whether
 * a create, stop or release took effect.
 */
#include "base/ftimer.h"

#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <functional>

namespace testing_ = winposix::testing;

namespace {

// Counts its ticks and runs an optional action on each.
class TickCounter: public ITimerTarget
{
public:
	void onTimer (Timer* timer) override
	{
		ticks++;
		last = timer;
		// Called after the counters are updated, so an action sees the current tick already
		// counted.
		if (action)
			action (timer);
	}

	int ticks = 0;
	Timer* last = nullptr;
	std::function<void (Timer*)> action;
};

// Timers on the driven clock of the window system.
class TimerTest: public ::testing::Test
{
protected:
	void SetUp () override { testing_::useTestClock (1000); }
	void TearDown () override
	{
		// Undoes the refusal one test switches on; left on, it would make creation fail in the
		// tests that follow.
		testing_::refuseTimers (false);
		testing_::useRealClock ();
	}

	// The thread's message loop, run until nothing is waiting.
	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}

	// Moves the clock on in steps of 10 ms, running the loop after each.
	static void run (int steps)
	{
		// Pumping after each step, not once at the end, lets every tick be handled at the time it
		// falls due: run (6) is 60 ms in six rounds.
		for (int i = 0; i < steps; i++)
		{
			testing_::advanceTestClock (10);
			pump ();
		}
	}
};

} // namespace

TEST_F (TimerTest, EachTimerCallsItsOwnTargetAtItsOwnPeriod)
{
	TickCounter fast;
	TickCounter slow;
	Timer* fastTimer = Timer::create (&fast, 10);
	Timer* slowTimer = Timer::create (&slow, 30);
	ASSERT_NE (fastTimer, nullptr);
	ASSERT_NE (slowTimer, nullptr);
	EXPECT_EQ (WinPlatformTimer::countRunning (), 2);

	run (6);

	EXPECT_EQ (fast.ticks, 6);
	// 60 ms hold two periods of 30 ms but six of 10 ms.
	EXPECT_EQ (slow.ticks, 2);
	EXPECT_EQ (fast.last, fastTimer);
	EXPECT_EQ (slow.last, slowTimer);
	fastTimer->release ();
	slowTimer->release ();
	EXPECT_EQ (WinPlatformTimer::countRunning (), 0);
}

TEST_F (TimerTest, ReleasedInsideItsOwnCallbackItStopsForGood)
{
	TickCounter counter;
	Timer* timer = Timer::create (&counter, 10);
	ASSERT_NE (timer, nullptr);
	// The release gives up the test's only hold on the timer, so the pointer must not be used
	// after the first tick.
	counter.action = [] (Timer* ticking) { ticking->release (); };

	run (1);
	EXPECT_EQ (counter.ticks, 1);
	EXPECT_EQ (WinPlatformTimer::countRunning (), 0);

	run (5);
	EXPECT_EQ (counter.ticks, 1);
}

TEST_F (TimerTest, StoppedTimerStaysStoppedAndANewOneRunsAgain)
{
	TickCounter first;
	Timer* timer = Timer::create (&first, 10);
	ASSERT_NE (timer, nullptr);
	run (1);
	timer->stop ();
	EXPECT_EQ (WinPlatformTimer::countRunning (), 0);
	timer->stop ();  // not running: nothing
	run (3);
	EXPECT_EQ (first.ticks, 1);
	timer->release ();

	TickCounter second;
	Timer* again = Timer::create (&second, 10);
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (WinPlatformTimer::countRunning (), 1);
	run (2);
	EXPECT_EQ (second.ticks, 2);
	again->release ();
}

TEST_F (TimerTest, TickGuardDropsTicksAndNestedGuardsRestoreWhatTheyFound)
{
	TickCounter counter;
	Timer* timer = Timer::create (&counter, 10);
	ASSERT_NE (timer, nullptr);
	{
		TimerTickGuard outer;
		run (2);
		{
			TimerTickGuard inner;
			run (1);
		}
		// If the inner guard had switched ticks back on when it ended, instead of restoring the
		// blocked state it found, these two would be counted.
		run (2);  // still inside the outer guard
		EXPECT_EQ (counter.ticks, 0);
	}
	// Dropped ticks are not made up: only those due from now on arrive.
	run (1);
	EXPECT_EQ (counter.ticks, 1);
	timer->release ();
}

TEST_F (TimerTest, TimerWithoutTargetRunsAndCallsNothing)
{
	Timer* timer = Timer::create (nullptr, 10);
	ASSERT_NE (timer, nullptr);
	EXPECT_EQ (WinPlatformTimer::countRunning (), 1);
	run (3);
	timer->release ();
	EXPECT_EQ (WinPlatformTimer::countRunning (), 0);
}

TEST_F (TimerTest, RefusedSystemTimerGivesNull)
{
	testing_::refuseTimers (true);
	TickCounter counter;
	EXPECT_EQ (Timer::create (&counter, 10), nullptr);
	EXPECT_EQ (WinPlatformTimer::countRunning (), 0);
}

TEST_F (TimerTest, NestedLoopInsideCallbackReceivesFurtherTicks)
{
	TickCounter counter;
	Timer* timer = Timer::create (&counter, 10);
	ASSERT_NE (timer, nullptr);
	int nestedTicks = -1;
	counter.action = [&] (Timer*) {
		// Nested ticks enter this action too; returning here keeps the loops from nesting deeper.
		if (counter.ticks > 1)
			return;
		run (2);
		// The first tick is the outer one: ticks stands at 3 after the nested loop, which leaves
		// 2.
		nestedTicks = counter.ticks - 1;
	};
	run (1);
	EXPECT_EQ (nestedTicks, 2);
	timer->release ();
}
