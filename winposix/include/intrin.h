#pragma once
// Compiler intrinsics: the processor's cycle counter (__rdtsc).
//
// The stand-in reads the counter through a function of its own (the processor's
// counter where there is one, else a nanosecond clock), so that tests can stop
// it or drive it (winposix/testing.h). Compilers treat the name __rdtsc as a
// builtin, so the call is routed to that function by a macro.
#include "winposix/wintypes.h"

WINPOSIX_API unsigned long long winposix_readCycleCounter ();
#define __rdtsc() winposix_readCycleCounter ()
