#pragma once
// GUID creation and debugger output.

#include "winposix/wintypes.h"

WINPOSIX_API HRESULT CoCreateGuid (GUID* guid);
WINPOSIX_API void OutputDebugStringA (LPCSTR text);
WINPOSIX_API void OutputDebugStringW (LPCWSTR text);
