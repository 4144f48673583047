#pragma once
// Compiler intrinsics: the processor's cycle counter (__rdtsc).
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <cstdint>
#include <ctime>
// No cycle counter readable here: a nanosecond clock stands in for it.
inline uint64_t __rdtsc ()
{
	timespec now;
	clock_gettime (CLOCK_MONOTONIC, &now);
	return static_cast<uint64_t> (now.tv_sec) * 1000000000u + static_cast<uint64_t> (now.tv_nsec);
}
#endif
