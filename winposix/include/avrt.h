#pragma once
// The multimedia class scheduler ("avrt.dll"). The system looks these entry
// points up by name at run time; the declarations give their types.

#include "winposix/requirewindows.h"

enum AVRT_PRIORITY
{
	AVRT_PRIORITY_VERYLOW = -2,
	AVRT_PRIORITY_LOW,
	AVRT_PRIORITY_NORMAL,
	AVRT_PRIORITY_HIGH,
	AVRT_PRIORITY_CRITICAL
};

#ifndef ERROR_INVALID_TASK_NAME
#define ERROR_INVALID_TASK_NAME 1550L
#endif

// The scheduler's classes are recorded per thread; nothing changes the
// thread's real scheduling here.
WINPOSIX_API HANDLE AvSetMmThreadCharacteristicsA (LPCSTR taskName, LPDWORD taskIndex);
WINPOSIX_API HANDLE AvSetMmThreadCharacteristicsW (LPCWSTR taskName, LPDWORD taskIndex);
WINPOSIX_API BOOL AvSetMmThreadPriority (HANDLE task, AVRT_PRIORITY priority);
WINPOSIX_API BOOL AvRevertMmThreadCharacteristics (HANDLE task);
