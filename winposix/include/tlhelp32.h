#pragma once
// The tool-help snapshot of threads.

#include "winposix/requirewindows.h"

// Tool-help snapshot of threads. Only the threads of this process are listed.
#define TH32CS_SNAPTHREAD 0x00000004

struct THREADENTRY32
{
	DWORD dwSize;
	DWORD cntUsage;
	DWORD th32ThreadID;
	DWORD th32OwnerProcessID;
	LONG tpBasePri;
	LONG tpDeltaPri;
	DWORD dwFlags;
};
typedef THREADENTRY32* LPTHREADENTRY32;

// INVALID_HANDLE_VALUE on failure.
WINPOSIX_API HANDLE CreateToolhelp32Snapshot (DWORD flags, DWORD processId);
WINPOSIX_API BOOL Thread32First (HANDLE snapshot, LPTHREADENTRY32 entry);
WINPOSIX_API BOOL Thread32Next (HANDLE snapshot, LPTHREADENTRY32 entry);
