#pragma once
// Test controls of the stand-in. Only tests include this header; the system's
// own code never does.

#include "winposix/wintypes.h"

namespace winposix::testing {

// Debugger output is kept in memory so that tests can read it back.
const char* debugOutput ();
void clearDebugOutput ();

} // namespace winposix::testing

namespace winposix::testing {

// The special folders and the registry store lie under this POSIX folder in
// place of the user's own; null or empty goes back to the real ones.
void setSpecialFolderRoot (const char* posixFolder);

} // namespace winposix::testing
