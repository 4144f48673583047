#pragma once
// Security descriptors from their text form.

#include "winposix/requirewindows.h"
#include "winposix/winsecurity.h"

// The "S-1-..." text of a SID, freed with LocalFree; false with
// ERROR_INVALID_SID for a block that is no SID.
WINPOSIX_API BOOL ConvertSidToStringSidW (PSID sid, LPWSTR* text);
