#pragma once
// Threads, process and thread priorities, affinity, the thread snapshot,
// exceptions raised for a debugger and COM initialisation per thread.
//
// Threads run on pthreads. A thread's ID is its kernel thread ID. Priorities are
// recorded as given and applied as a nice value where the system lets the
// process do so; the process priority class is recorded only.

#include "winposix/winsync.h"

typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef DWORD (*LPTHREAD_START_ROUTINE) (LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define IDLE_PRIORITY_CLASS 0x00000040
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define NORMAL_PRIORITY_CLASS 0x00000020
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100

#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_SET_INFORMATION 0x0020
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_ALL_ACCESS 0x001FFFFF

// Creates a thread running start (parameter). With CREATE_SUSPENDED it waits
// before its first instruction until ResumeThread; the ID is in place either way.
WINPOSIX_API HANDLE CreateThread (LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                                  LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The previous suspend count, or (DWORD) -1 for a handle that is not a thread.
WINPOSIX_API DWORD ResumeThread (HANDLE thread);
// No thread can be stopped safely here: the thread is marked ended with the
// exit code (waits on it return, its ID is released) and left to run on
// detached. A thread that has not started yet never runs its routine.
WINPOSIX_API BOOL TerminateThread (HANDLE thread, DWORD exitCode);
WINPOSIX_API BOOL GetExitCodeThread (HANDLE thread, LPDWORD exitCode);
// A handle for any thread of the process by ID, also one not made by CreateThread.
WINPOSIX_API HANDLE OpenThread (DWORD desiredAccess, BOOL inheritHandle, DWORD threadId);

// Pseudo-handles: they need no CloseHandle.
WINPOSIX_API HANDLE GetCurrentThread ();
WINPOSIX_API HANDLE GetCurrentProcess ();
WINPOSIX_API DWORD GetCurrentThreadId ();
WINPOSIX_API DWORD GetCurrentProcessId ();
WINPOSIX_API DWORD GetThreadId (HANDLE thread);

WINPOSIX_API BOOL SetThreadPriority (HANDLE thread, int priority);
WINPOSIX_API int GetThreadPriority (HANDLE thread);
WINPOSIX_API BOOL SetPriorityClass (HANDLE process, DWORD priorityClass);
WINPOSIX_API DWORD GetPriorityClass (HANDLE process);
WINPOSIX_API BOOL SetProcessPriorityBoost (HANDLE process, BOOL disablePriorityBoost);
WINPOSIX_API BOOL GetProcessPriorityBoost (HANDLE process, LPBOOL disablePriorityBoost);

// Masks cover the first 64 processors. The process mask is the set the process
// started with; a thread mask must lie inside it.
WINPOSIX_API BOOL GetProcessAffinityMask (HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
// The thread's previous mask, or 0 on failure.
WINPOSIX_API DWORD_PTR SetThreadAffinityMask (HANDLE thread, DWORD_PTR mask);

WINPOSIX_API void Sleep (DWORD milliseconds);
WINPOSIX_API BOOL SwitchToThread ();

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif
#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif

// Exceptions. There is no structured exception handling here; the only code
// dismissed is the debugger's thread-naming record (0x406D1388), which
// names the thread for the system's debuggers (cut to 15 bytes). Any other
// code ends the process.
WINPOSIX_API void RaiseException (DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);

// COM initialisation is counted per thread: the first call answers S_OK, later
// ones S_FALSE, one asking for the other apartment RPC_E_CHANGED_MODE.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define RPC_E_CHANGED_MODE ((HRESULT) 0x80010106)
WINPOSIX_API HRESULT CoInitialize (LPVOID reserved);
WINPOSIX_API HRESULT CoInitializeEx (LPVOID reserved, DWORD coInit);
WINPOSIX_API void CoUninitialize ();
