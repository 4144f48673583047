#pragma once
// Cryptographic primitives (bcrypt): only the system's preferred random
// number generator, which the framework's key generation draws from.

#include "winposix/requirewindows.h"

typedef LONG NTSTATUS;
typedef void* BCRYPT_ALG_HANDLE;
typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;

#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002UL
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS static_cast<NTSTATUS> (0)
#endif
#ifndef STATUS_UNSUCCESSFUL
#define STATUS_UNSUCCESSFUL static_cast<NTSTATUS> (0xC0000001L)
#endif
#ifndef STATUS_INVALID_HANDLE
#define STATUS_INVALID_HANDLE static_cast<NTSTATUS> (0xC0000008L)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER static_cast<NTSTATUS> (0xC000000DL)
#endif

// Fills the buffer with count bytes from the kernel's cryptographic random
// source. Only the system-preferred generator exists here: algorithm must be
// null and flags must hold BCRYPT_USE_SYSTEM_PREFERRED_RNG, else
// STATUS_INVALID_HANDLE. STATUS_UNSUCCESSFUL when the source fails; the
// buffer may then hold some of the bytes.
WINPOSIX_API NTSTATUS BCryptGenRandom (BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG count, ULONG flags);
