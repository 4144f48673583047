#pragma once
// ProcessorInfo: how many processors the machine has and how many of them the
// process may run on. A plain value, filled when it is made; copied by value.

#include "base/ftypes.h"

struct ProcessorInfo
{
	ProcessorInfo ();

	// False for an index outside the machine's processors. Asks the system
	// afresh, so it sees the process's affinity as it is now.
	bool isProcessorActive (int32 index) const;

	int32 processorCount = 0;        // all processors of the machine
	int32 activeProcessorCount = 0;  // those in the process's affinity mask; 0 when unknown
};
