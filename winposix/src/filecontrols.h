#pragma once
// The faults tests make the file calls meet, and the permissions that a
// security descriptor gives a new file.

#include "windows.h"

#include <sys/types.h>

namespace winposix {

// How many bytes of a write of size bytes reach the file now (all of them
// unless a test set a limit); error receives what the rest fails with.
DWORD allowedWriteBytes (DWORD size, DWORD& error);
// The error that creating a file that does not exist yet fails with, or 0.
DWORD fileCreationError ();
// The error that flushing a file open for writing fails with, or 0.
DWORD fileFlushError ();
// The error that this rename (MoveFileExW) fails with, or 0; counts it.
DWORD fileMoveError ();
// The errno that making a hard link fails with (as on a file system without
// links), or 0.
int fileLinkError ();
// The errno that taking a lock on a file fails with (as on a file system that
// refuses locks), or 0.
int fileLockError ();
// Whether this replace (ReplaceFileW) stops half way; counts it.
bool replaceStopsHalfWay ();
// Runs what a test asked to run inside a replace (ReplaceFileW), before its
// rename; nothing otherwise.
void betweenReplaceSteps ();
// The permission bits a new file takes from the attributes; fallback when they
// carry no descriptor with an access list.
mode_t modeFromSecurity (LPSECURITY_ATTRIBUTES security, mode_t fallback);

} // namespace winposix
