/*
 * Turns processor cycles into nanoseconds. The first now call runs calibrate, which counts cycles
 * over a measured stretch of the performance counter and stores the factor for later calls. If no
 * positive factor results, now reads the performance counter itself. coarseNow uses neither and
 * needs no calibration.
 */
#include "base/fstopwatch.h"

#include <windows.h>

#include <intrin.h>
#include <mmsystem.h>

std::atomic<double> Stopwatch::nanosecondsPerCycle {0.0};
std::atomic<double> Stopwatch::nanosecondsPerCount {0.0};

bool Stopwatch::calibrate ()
{
	if (nanosecondsPerCycle != 0.0)
		return nanosecondsPerCycle > 0.0;

	LARGE_INTEGER counter;
	if (!QueryPerformanceCounter (&counter))
		return false;

	for (;;)
	{
		LARGE_INTEGER frequency;
		if (!QueryPerformanceFrequency (&frequency) || frequency.QuadPart <= 0)
			return false;
		// In counter ticks: at 10 MHz, 5 * 10000000 / 1000 = 50000.
		int64 wait = static_cast<int64> (calibrationMilliseconds) * frequency.QuadPart / 1000;

		LARGE_INTEGER start;
		QueryPerformanceCounter (&start);
		uint64 firstCycle = __rdtsc ();
		do
		{
			if (!QueryPerformanceCounter (&counter))
				return false;
		} while (counter.QuadPart < start.QuadPart + wait);
		uint64 cycles = __rdtsc () - firstCycle;

		// The interval actually waited, which a busy system stretches past the
		// nominal 5 ms.
		int64 waited = counter.QuadPart - start.QuadPart;
		if (1000 * waited / frequency.QuadPart >= 500)
			continue;  // held up for long: measure again
		if (cycles == 0)
		{
			// Negative rather than 0, so that later calls go straight to the performance counter
			// instead of calibrating again.
			nanosecondsPerCycle = -1.0;  // a counter that does not run
			return false;
		}
		// With 50000 ticks at 10 MHz, 5000000 ns passed; over 20000000 cycles that gives 0.25 ns
		// per cycle.
		nanosecondsPerCycle = 1e9 * static_cast<double> (waited) / static_cast<double> (frequency.QuadPart) /
		                      static_cast<double> (cycles);
		return true;
	}
}

int64 Stopwatch::now ()
{
	if (nanosecondsPerCycle == 0.0)
		calibrate ();
	double perCycle = nanosecondsPerCycle;
	if (perCycle > 0.0)
		return static_cast<int64> (static_cast<double> (__rdtsc ()) * perCycle);

	double perCount = nanosecondsPerCount;
	if (perCount == 0.0)
	{
		LARGE_INTEGER frequency;
		if (QueryPerformanceFrequency (&frequency) && frequency.QuadPart > 0)
		{
			perCount = 1e9 / static_cast<double> (frequency.QuadPart);
			nanosecondsPerCount = perCount;
		}
	}
	LARGE_INTEGER counter;
	if (perCount > 0.0 && QueryPerformanceCounter (&counter))
		return static_cast<int64> (static_cast<double> (counter.QuadPart) * perCount);
	return 0;
}

uint64 Stopwatch::coarseNow ()
{
	// Widened before multiplying: 5000 ms already makes 5000000000, too large for 32 bits.
	return static_cast<uint64> (timeGetTime ()) * 1000000u;
}
