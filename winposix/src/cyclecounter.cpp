// The processor's cycle counter, with the test control that replaces it.

#include <intrin.h>

#include "winposix/testing.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<unsigned long long (*) ()> cycleSource {nullptr};

unsigned long long processorCycles ()
{
#if defined(__x86_64__) || defined(__i386__)
	return __builtin_ia32_rdtsc ();
#else
	// No cycle counter readable here: a nanosecond clock stands in for it.
	timespec now;
	clock_gettime (CLOCK_MONOTONIC, &now);
	return static_cast<unsigned long long> (now.tv_sec) * 1000000000u + static_cast<unsigned long long> (now.tv_nsec);
#endif
}

} // namespace

unsigned long long winposix_readCycleCounter ()
{
	auto source = cycleSource.load (std::memory_order_acquire);
	return source ? source () : processorCycles ();
}

namespace winposix::testing {

void setCycleCounterSource (unsigned long long (*source) ())
{
	cycleSource.store (source, std::memory_order_release);
}

} // namespace winposix::testing
