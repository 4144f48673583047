// Processor counts from the system information and the process's affinity mask.

#include "base/fprocessorinfo.h"

#include <windows.h>

#include <bit>

ProcessorInfo::ProcessorInfo ()
{
	SYSTEM_INFO info {};
	GetSystemInfo (&info);
	processorCount = int32 (info.dwNumberOfProcessors);

	DWORD_PTR processMask = 0;
	DWORD_PTR systemMask = 0;
	if (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask))
		activeProcessorCount = int32 (std::popcount (uint64 (processMask)));
}

bool ProcessorInfo::isProcessorActive (int32 index) const
{
	// A mask has one bit per processor, so no index past it can be active.
	if (index < 0 || index >= processorCount || index >= 64)
		return false;
	DWORD_PTR processMask = 0;
	DWORD_PTR systemMask = 0;
	if (!GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask))
		return false;
	return (uint64 (processMask) >> index) & 1;
}
