#pragma once
// Compiler intrinsics: the processor's cycle counter (__rdtsc).
//
// The stand-in reads the counter through a function of its own (the processor's
// counter where there is one, else a nanosecond clock), so that tests can stop
// it or drive it (winposix/testing.h).
#include "winposix/wintypes.h"

WINPOSIX_API unsigned long long __rdtsc ();
