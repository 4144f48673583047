#pragma once
// The stand-in's resource linker, where Windows has the resource compiler: the
// program's build and the tests enter resources through it; system code never
// includes this.

#include "winposix/winresource.h"

// Enters bytes that live for the whole run as a resource of the program. A
// later entry of the same type and name is not found. False for a null type,
// name or bytes.
WINPOSIX_API BOOL winposixAddResource (LPCWSTR type, LPCWSTR name, const void* bytes, DWORD size);
