#pragma once
// Clocks: the performance counter (a monotonic clock) and the millisecond timers.

#include "winposix/wintypes.h"

union LARGE_INTEGER
{
	struct
	{
		DWORD LowPart;
		LONG HighPart;
	};
	struct
	{
		DWORD LowPart;
		LONG HighPart;
	} u;
	LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;

// Ticks of a monotonic clock at 10 MHz.
WINPOSIX_API BOOL QueryPerformanceCounter (LARGE_INTEGER* count);
WINPOSIX_API BOOL QueryPerformanceFrequency (LARGE_INTEGER* frequency);

// Milliseconds since the system started, wrapping every 2^32 ms. Tests may
// switch both to a clock of their own (winposix/testing.h).
WINPOSIX_API DWORD GetTickCount ();
WINPOSIX_API DWORD timeGetTime ();
