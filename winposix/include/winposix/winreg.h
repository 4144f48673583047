#pragma once
// The registry (advapi32) and the names of the user and the machine.
//
// The registry is a per-user file store that survives the process and is
// shared by the user's processes: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are
// separate hives of that store, and HKEY_CLASSES_ROOT is a view of
// HKEY_LOCAL_MACHINE\Software\Classes. Key and value names are compared without
// regard to case and keep the case they were created with; sub-keys enumerate
// in the order of their upper-cased names, values in the order they were
// created. Functions answer a Win32 error code (ERROR_SUCCESS on success) and
// leave the last error alone.

#include "winposix/wintypes.h"

#ifndef WINPOSIX_FILETIME_DEFINED
#define WINPOSIX_FILETIME_DEFINED
struct FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;
#endif

struct _SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;

#define HKEY_CLASSES_ROOT ((HKEY) (ULONG_PTR) ((LONG) 0x80000000))
#define HKEY_CURRENT_USER ((HKEY) (ULONG_PTR) ((LONG) 0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY) (ULONG_PTR) ((LONG) 0x80000002))

// Value types. Data is kept as the bytes given, whatever the type says.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Access rights of a key handle. Reading values needs KEY_QUERY_VALUE,
// writing and deleting them KEY_SET_VALUE, listing sub-keys
// KEY_ENUMERATE_SUB_KEYS, creating one KEY_CREATE_SUB_KEY.
#define KEY_QUERY_VALUE 0x0001UL
#define KEY_SET_VALUE 0x0002UL
#define KEY_CREATE_SUB_KEY 0x0004UL
#define KEY_ENUMERATE_SUB_KEYS 0x0008UL
#define KEY_NOTIFY 0x0010UL
#define KEY_CREATE_LINK 0x0020UL
#define KEY_WOW64_64KEY 0x0100UL
#define KEY_WOW64_32KEY 0x0200UL
#define KEY_READ 0x00020019UL
#define KEY_WRITE 0x00020006UL
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003FUL

#define REG_OPTION_RESERVED 0x00000000UL
#define REG_OPTION_NON_VOLATILE 0x00000000UL

// Dispositions of RegCreateKeyExW.
#define REG_CREATED_NEW_KEY 0x00000001UL
#define REG_OPENED_EXISTING_KEY 0x00000002UL

// Error codes of the registry.
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif
#ifndef ERROR_BADDB
#define ERROR_BADDB 1009L
#endif
#ifndef ERROR_BADKEY
#define ERROR_BADKEY 1010L
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013L
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

// Opens an existing key below key; a null or empty sub-key opens key itself
// again. Names may not begin with a backslash (ERROR_BAD_PATHNAME); a missing
// key is ERROR_FILE_NOT_FOUND.
WINPOSIX_API LSTATUS RegOpenKeyExW (HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and the keys on the way when missing (that needs
// KEY_CREATE_SUB_KEY on key). Classes are not kept; volatile keys are not offered.
WINPOSIX_API LSTATUS RegCreateKeyExW (HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                      REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                      LPDWORD disposition);
// Predefined roots may be closed and stay usable.
WINPOSIX_API LSTATUS RegCloseKey (HKEY key);

// A null or empty name is the key's default (unnamed) value. Without data
// only the type and size are answered; a buffer too small answers
// ERROR_MORE_DATA with *size set to the size needed. Strings are answered as
// stored: no terminator is added.
WINPOSIX_API LSTATUS RegQueryValueExW (HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size);
// Replaces a value in place (it keeps its enumeration position) or appends a new one.
WINPOSIX_API LSTATUS RegSetValueExW (HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size);
WINPOSIX_API LSTATUS RegDeleteValueW (HKEY key, LPCWSTR name);
// Deletes the sub-key (the key itself for an empty name) only when it has no
// sub-keys of its own (else ERROR_ACCESS_DENIED). Handles still open on it
// then answer ERROR_KEY_DELETED.
WINPOSIX_API LSTATUS RegDeleteKeyW (HKEY key, LPCWSTR subKey);

// *nameSize is the buffer's size in characters with the terminator; on success
// it becomes the name's length without it. A buffer too small answers
// ERROR_MORE_DATA and leaves *nameSize; an index past the end ERROR_NO_MORE_ITEMS.
WINPOSIX_API LSTATUS RegEnumKeyExW (HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                    LPWSTR keyClass, LPDWORD classSize, LPFILETIME lastWriteTime);
WINPOSIX_API LSTATUS RegEnumKeyW (HKEY key, DWORD index, LPWSTR name, DWORD nameSize);
// Names as RegEnumKeyExW; data as RegQueryValueExW.
WINPOSIX_API LSTATUS RegEnumValueW (HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                    LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Lengths of names in characters without the terminator; the largest value
// size in bytes. Keys carry no class and no security descriptor (both 0).
WINPOSIX_API LSTATUS RegQueryInfoKeyW (HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                                       LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                       LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueSize,
                                       LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime);

// The names of the user and the machine. These set the last error.
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

// The login name of the effective user. *size is the buffer's size in
// characters; on success it becomes the length with the terminator. A buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER and *size set to the size needed.
WINPOSIX_API BOOL GetUserNameW (LPWSTR buffer, LPDWORD size);
// The host name's first label in upper case, cut to MAX_COMPUTERNAME_LENGTH
// characters. On success *size becomes the length without the terminator; a
// buffer too small fails with ERROR_BUFFER_OVERFLOW and *size set to the size
// needed with it.
WINPOSIX_API BOOL GetComputerNameW (LPWSTR buffer, LPDWORD size);
