#pragma once
// Stopwatch: time stamps in nanoseconds for measuring short intervals.

#include "base/ftypes.h"

#include <atomic>

// Static only. The main clock is the processor's cycle counter, converted with a
// factor calibrated once against the performance counter; without a usable
// cycle counter the performance counter itself is read. Any thread may call.
class Stopwatch
{
public:
	// Calibrates the cycle counter unless that is done. False when the
	// performance counter is missing or the cycle counter does not run.
	static bool calibrate ();
	// Nanoseconds from an arbitrary origin; 0 when no clock is available. The
	// first call busy-waits at least 5 ms for the calibration.
	static int64 now ();
	// The millisecond timer in nanoseconds; falls back to 0 with it every 2^32 ms.
	static uint64 coarseNow ();

protected:
	// Set once for the life of the process; two threads calibrating at once
	// each write a factor of the same kind, and either stands. A negative
	// nanosecondsPerCycle means the cycle counter cannot be used.
	static std::atomic<double> nanosecondsPerCycle;
	static std::atomic<double> nanosecondsPerCount;
	static constexpr double calibrationMilliseconds = 5.0;
};
