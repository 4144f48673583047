#pragma once
// Resources of a module, found by type and name.
//
// On Windows the resource compiler links resources into the program file. The
// stand-in keeps a table instead: the program's build turns each resource file
// into a source that enters its bytes under its type and name before main
// runs (winposix/addresource.h). Only the program module has resources. Names
// and types are texts compared without regard to case (ASCII), or numbers
// made with MAKEINTRESOURCE.

#include "winposix/wintypes.h"
#include "winposix/windef.h"
#include "winposix/winmodule.h"

struct HRSRC__;
typedef HRSRC__* HRSRC;
#ifndef WINPOSIX_HGLOBAL_DEFINED
#define WINPOSIX_HGLOBAL_DEFINED
typedef HANDLE HGLOBAL;
#endif

#define MAKEINTRESOURCEA(i) ((LPSTR) (ULONG_PTR) ((WORD) (i)))
#define RT_RCDATA MAKEINTRESOURCEW (10)

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

// A null module is the program. Fails with ERROR_RESOURCE_TYPE_NOT_FOUND when
// no resource has the type, ERROR_RESOURCE_NAME_NOT_FOUND when none of the
// type has the name.
WINPOSIX_API HRSRC FindResourceW (HMODULE module, LPCWSTR name, LPCWSTR type);
WINPOSIX_API HRSRC FindResourceA (HMODULE module, LPCSTR name, LPCSTR type);
WINPOSIX_API DWORD SizeofResource (HMODULE module, HRSRC resource);
// The resource's bytes stay where they are for the whole run; nothing is freed.
WINPOSIX_API HGLOBAL LoadResource (HMODULE module, HRSRC resource);
WINPOSIX_API LPVOID LockResource (HGLOBAL data);
WINPOSIX_API BOOL FreeResource (HGLOBAL data);
