#pragma once
// Process status: the file of a loaded module.

#include "winposix/requirewindows.h"

// The path, in its Z: form, of the image loaded at module (a load base as
// VirtualQuery gives it in AllocationBase, or the program's own handle, or
// null for the program). Only the current process. Answers the characters
// written; a buffer too small gets what fits, terminated. 0 with
// ERROR_MOD_NOT_FOUND when no image is loaded there.
WINPOSIX_API DWORD WINAPI GetModuleFileNameExW (HANDLE process, HMODULE module, LPWSTR buffer, DWORD size);
