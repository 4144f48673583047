#pragma once
// Interlocked operations, critical sections, events, semaphores, mutexes and
// the waits on them.

#include "winposix/wintypes.h"

WINPOSIX_API LONG InterlockedIncrement (LONG volatile* target);
WINPOSIX_API LONG InterlockedDecrement (LONG volatile* target);
WINPOSIX_API LONG InterlockedExchange (LONG volatile* target, LONG value);
WINPOSIX_API LONG InterlockedExchangeAdd (LONG volatile* target, LONG value);
WINPOSIX_API LONG InterlockedCompareExchange (LONG volatile* target, LONG exchange, LONG comparand);

// Security descriptors are not modelled; the attributes are accepted and ignored.
struct _SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define INFINITE 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
#define WAIT_OBJECT_0 ((DWORD) 0x00000000)
#define WAIT_ABANDONED_0 ((DWORD) 0x00000080)
#define WAIT_ABANDONED WAIT_ABANDONED_0
#define WAIT_TIMEOUT ((DWORD) 0x00000102)
#define WAIT_FAILED ((DWORD) 0xFFFFFFFF)

#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183L
#endif
#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif

// A recursive lock: the holder may enter again and must leave as often. The
// storage holds the stand-in's own lock; only these functions touch it.
struct CRITICAL_SECTION
{
	alignas (16) unsigned char Opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

WINPOSIX_API void InitializeCriticalSection (LPCRITICAL_SECTION section);
WINPOSIX_API BOOL InitializeCriticalSectionAndSpinCount (LPCRITICAL_SECTION section, DWORD spinCount);
WINPOSIX_API void DeleteCriticalSection (LPCRITICAL_SECTION section);
WINPOSIX_API void EnterCriticalSection (LPCRITICAL_SECTION section);
WINPOSIX_API void LeaveCriticalSection (LPCRITICAL_SECTION section);
WINPOSIX_API BOOL TryEnterCriticalSection (LPCRITICAL_SECTION section);

// Events, semaphores and mutexes share one name space in the process: creating
// an object under a name that exists opens that object (last error
// ERROR_ALREADY_EXISTS); a name taken by another kind fails with
// ERROR_INVALID_HANDLE. A name lives as long as a handle made by a create call.
// "Local\\" names the same object as the name without it. A named mutex is
// the user's session's: other processes of the user open it under its name,
// wait for it and own it, and one that its owning process ends with is
// abandoned (WAIT_ABANDONED); events and semaphores stay in the process.
WINPOSIX_API HANDLE CreateEventA (LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
WINPOSIX_API HANDLE CreateEventW (LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
WINPOSIX_API BOOL SetEvent (HANDLE event);
WINPOSIX_API BOOL ResetEvent (HANDLE event);
// Releases the threads waiting at this instant (one of them for an auto-reset
// event) and leaves the event reset.
WINPOSIX_API BOOL PulseEvent (HANDLE event);

WINPOSIX_API HANDLE CreateSemaphoreA (LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
WINPOSIX_API HANDLE CreateSemaphoreW (LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
// Fails with ERROR_TOO_MANY_POSTS, changing nothing, when the count would pass
// the maximum; previousCount (may be null) receives the count before the release.
WINPOSIX_API BOOL ReleaseSemaphore (HANDLE semaphore, LONG releaseCount, LONG* previousCount);

WINPOSIX_API HANDLE CreateMutexA (LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
WINPOSIX_API HANDLE CreateMutexW (LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
WINPOSIX_API BOOL ReleaseMutex (HANDLE mutex);

// Events, semaphores, mutexes and threads are waitable. Waiting for several with
// waitAll takes them all at once or none; the same object twice fails.
WINPOSIX_API DWORD WaitForSingleObject (HANDLE handle, DWORD milliseconds);
WINPOSIX_API DWORD WaitForMultipleObjects (DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
