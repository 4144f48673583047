#pragma once
// System information: the processor count and the memory page sizes.

#include "winposix/winthread.h"

struct SYSTEM_INFO
{
	WORD wProcessorArchitecture;
	WORD wReserved;
	DWORD dwPageSize;
	LPVOID lpMinimumApplicationAddress;
	LPVOID lpMaximumApplicationAddress;
	DWORD_PTR dwActiveProcessorMask;
	DWORD dwNumberOfProcessors;
	DWORD dwProcessorType;
	DWORD dwAllocationGranularity;
	WORD wProcessorLevel;
	WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

// The processors online, at most 64 (one processor group); the system mask of
// GetProcessAffinityMask has as many bits. Architecture, processor type, level
// and revision are left 0.
WINPOSIX_API void GetSystemInfo (LPSYSTEM_INFO info);
