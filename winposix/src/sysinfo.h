#pragma once
// The processor count and process mask shared by the system information and
// the affinity functions, with what tests put in their place.

#include "winposix/winthread.h"

namespace winposix {

// The processors GetSystemInfo reports: 1 to 64.
DWORD processorCount ();
// When a test has set the process mask, writes it to mask and answers true.
bool testProcessMask (DWORD_PTR& mask);

} // namespace winposix
