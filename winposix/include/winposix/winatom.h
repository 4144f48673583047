#pragma once
// Global atoms: short texts numbered for all processes of the user.
//
// They live in a store in the user's runtime folder that the user's processes
// share (see FindWindowW in winposix/winuser.h), and outlive the process that
// added them. Names compare without regard to case; each add counts a
// reference and each delete, from any of the user's processes, takes one
// away. A process that cannot reach the store gets ERROR_ACCESS_DENIED.

#include "winposix/windef.h"

// Names of 1 to 255 characters; other names fail with ERROR_INVALID_PARAMETER.
// Atoms are numbered from 0xC000.
WINPOSIX_API ATOM GlobalAddAtomW (LPCWSTR name);
// 0 and ERROR_FILE_NOT_FOUND when there is none.
WINPOSIX_API ATOM GlobalFindAtomW (LPCWSTR name);
// The name as it was first added: at most size - 1 characters and a zero;
// answers the count copied, 0 with ERROR_INVALID_HANDLE for an unknown atom.
WINPOSIX_API UINT GlobalGetAtomNameW (ATOM atom, LPWSTR buffer, int size);
// Answers 0 when a reference was taken away, the atom itself (with
// ERROR_INVALID_HANDLE) when the atom is unknown.
WINPOSIX_API ATOM GlobalDeleteAtom (ATOM atom);
