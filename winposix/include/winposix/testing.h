#pragma once
// Test controls of the stand-in. Only tests include this header; the system's
// own code never does.

#include "winposix/wintypes.h"

namespace winposix::testing {

// Debugger output is kept in memory so that tests can read it back.
const char* debugOutput ();
void clearDebugOutput ();

} // namespace winposix::testing

// Threads, clocks and modules.
namespace winposix::testing {

// GetTickCount and timeGetTime read a test clock, starting at the given value,
// that moves only through advanceTestClock; useRealClock switches back. The
// performance counter always stays on the real clock.
void useTestClock (DWORD startMilliseconds);
void advanceTestClock (DWORD milliseconds);
void useRealClock ();

// Makes QueryPerformanceCounter and QueryPerformanceFrequency fail (or work again).
void setPerformanceCounterAvailable (bool available);

// Withdraws a module of the stand-in ("avrt.dll") or offers it again: a module
// withdrawn cannot be loaded, though one loaded before stays loaded.
void setModuleAvailable (const char* module, bool available);
// Withdraws one entry point of a module ("kernel32.dll", "OpenThread") or offers it again.
void setExportAvailable (const char* module, const char* entryPoint, bool available);
// How often LoadLibrary was asked for the module (whether it loaded or not).
int moduleLoadAttempts (const char* module);

// The priority given to a multimedia scheduler task (AVRT_PRIORITY), or -100
// when the task handle is unknown; the number of tasks not yet reverted.
int mmTaskPriority (HANDLE task);
int mmTaskCount ();

// How many threads wait on an event, semaphore, mutex or thread right now
// (-1 for a handle that is none of these).
int waitingThreads (HANDLE object);

// How many thread-naming records RaiseException has received.
int threadNamingRecords ();
// How often COM is initialised on the calling thread.
int comInitCount ();

} // namespace winposix::testing

// Files and special folders.
namespace winposix::testing {

// The special folders and the registry store lie under this POSIX folder in
// place of the user's own; null or empty goes back to the real ones.
void setSpecialFolderRoot (const char* posixFolder);

} // namespace winposix::testing

// Processors.
namespace winposix::testing {

// GetSystemInfo reports count processors (at most 64); 0 goes back to the
// machine's own count.
void setProcessorCount (int count);
// GetProcessAffinityMask reports processMask for this process; a mask of 0
// makes it fail, as when no processor is left to the process. Thread masks are
// still checked against the real process mask.
void setProcessAffinity (ULONG_PTR processMask);
void useRealProcessAffinity ();

} // namespace winposix::testing

// The cycle counter.
namespace winposix::testing {

// __rdtsc answers what source answers instead of the processor's cycle count;
// null gives the processor's count back.
void setCycleCounterSource (unsigned long long (*source) ());

} // namespace winposix::testing

// Host names (Winsock).
namespace winposix::testing {

// gethostname reports name in place of this machine's name; null gives the
// machine's name back. While no address is given for it (addHostAddress) the
// name resolves to 127.0.0.1.
void setHostName (const char* name);
// Makes name (compared without regard to case) resolve to a loopback address
// such as "127.0.0.2", after any addresses it was given before, and that
// address resolve back to the first name given it. Answers false, changing
// nothing, for an address outside 127.0.0.0/8 or a text that is no address.
bool addHostAddress (const char* name, const char* loopbackAddress);
// Forgets every name given to addHostAddress.
void clearHostAddresses ();

} // namespace winposix::testing
