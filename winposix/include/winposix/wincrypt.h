#pragma once
// Data protection for the current user (CryptProtectData): authenticated
// encryption under a per-user key that the stand-in keeps in its owner-only
// runtime folder, so that another user cannot unprotect what was protected.

#include "winposix/wintypes.h"

struct _CRYPTOAPI_BLOB
{
	DWORD cbData;
	BYTE* pbData;
};
typedef _CRYPTOAPI_BLOB DATA_BLOB;
typedef _CRYPTOAPI_BLOB* PDATA_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

// The protected form of dataIn; out->pbData is freed with LocalFree. The key
// is made on first use. Entropy, when given, must be given again to
// unprotect. Description and prompt are ignored. FALSE with
// ERROR_INVALID_PARAMETER for missing arguments, ERROR_ACCESS_DENIED when the
// key cannot be had.
WINPOSIX_API BOOL CryptProtectData (DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, LPVOID reserved,
                                    LPVOID prompt, DWORD flags, DATA_BLOB* dataOut);
// The data that CryptProtectData protected for this user; FALSE with
// ERROR_INVALID_DATA for anything else (another user's, altered or foreign
// data, other entropy). The description is never returned (set to null).
WINPOSIX_API BOOL CryptUnprotectData (DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, LPVOID reserved,
                                      LPVOID prompt, DWORD flags, DATA_BLOB* dataOut);
