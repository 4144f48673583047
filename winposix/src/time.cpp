// The performance counter and the millisecond timers, with the test clock.

#include "clock.h"

#include "windows.h"
#include "winposix/testing.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> counterAvailable {true};
std::atomic<bool> testClockOn {false};
std::atomic<DWORD> testClockNow {0};
// There is one listener at a time: setting another replaces it, and null means none.
std::atomic<void (*) ()> clockListener {nullptr};

void clockChanged ()
{
	if (auto listener = clockListener.load ())
		listener ();
}

constexpr LONGLONG counterFrequency = 10000000;  // ticks per second, as the usual platform counter

LONGLONG nanoseconds (clockid_t clock)
{
	timespec now;
	clock_gettime (clock, &now);
	return static_cast<LONGLONG> (now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Serves both GetTickCount and timeGetTime, so they always share one clock. CLOCK_BOOTTIME also
// counts time spent in system suspend.
DWORD milliseconds ()
{
	if (testClockOn.load (std::memory_order_acquire))
		return testClockNow.load (std::memory_order_acquire);
	// Milliseconds since the system started, wrapping every 2^32.
	return static_cast<DWORD> (static_cast<ULONGLONG> (nanoseconds (CLOCK_BOOTTIME) / 1000000));
}

} // namespace

BOOL QueryPerformanceCounter (LARGE_INTEGER* count)
{
	if (!count || !counterAvailable)
		return FALSE;
	// One tick is 1000000000 / 10000000 = 100 ns, so one second gives 10000000 ticks. The test
	// clock has no effect here.
	count->QuadPart = nanoseconds (CLOCK_MONOTONIC) / (1000000000 / counterFrequency);
	return TRUE;
}

BOOL QueryPerformanceFrequency (LARGE_INTEGER* frequency)
{
	if (!frequency || !counterAvailable)
		return FALSE;
	frequency->QuadPart = counterFrequency;
	return TRUE;
}

DWORD GetTickCount () { return milliseconds (); }
DWORD timeGetTime () { return milliseconds (); }

namespace winposix {

bool testClockActive () { return testClockOn.load (std::memory_order_acquire); }
void setClockListener (void (*listener) ()) { clockListener = listener; }

// False tells Sleep that it must really wait.
bool sleepOnTestClock (DWORD ms)
{
	if (!testClockActive ())
		return false;
	testing::advanceTestClock (ms);
	return true;
}

} // namespace winposix

namespace winposix::testing {

void useTestClock (DWORD startMilliseconds)
{
	// The time is set before the clock is switched on, so a reader that sees the test clock on
	// does not get an older time.
	testClockNow = startMilliseconds;
	testClockOn = true;
	clockChanged ();
}

void advanceTestClock (DWORD ms)
{
	// Unsigned addition wraps at 2^32, as the real tick count does. The listener then runs on the
	// calling thread, after the new time is visible.
	testClockNow.fetch_add (ms);
	clockChanged ();
}

void useRealClock ()
{
	testClockOn = false;
	clockChanged ();
}
void setPerformanceCounterAvailable (bool available) { counterAvailable = available; }

} // namespace winposix::testing
