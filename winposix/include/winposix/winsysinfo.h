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

// ---- System version ----

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOW
{
	DWORD dwOSVersionInfoSize;
	DWORD dwMajorVersion;
	DWORD dwMinorVersion;
	DWORD dwBuildNumber;
	DWORD dwPlatformId;
	WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

// The version a program without a compatibility manifest sees: NT 6.2, build
// 9200, unless a test set another (winposix/testing.h). Fails with
// ERROR_INVALID_PARAMETER unless dwOSVersionInfoSize is sizeof (OSVERSIONINFOW).
WINPOSIX_API BOOL GetVersionExW (LPOSVERSIONINFOW info);
// ---- End of system version ----
