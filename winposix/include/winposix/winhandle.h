#pragma once
// Kernel object handles shared by threads, synchronisation objects and files.

#include "winposix/wintypes.h"

#define INVALID_HANDLE_VALUE ((HANDLE) (intptr_t) -1)

WINPOSIX_API BOOL CloseHandle (HANDLE handle);
WINPOSIX_API BOOL DuplicateHandle (HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                   HANDLE* target, DWORD access, BOOL inherit, DWORD options);
#define DUPLICATE_SAME_ACCESS 0x00000002
