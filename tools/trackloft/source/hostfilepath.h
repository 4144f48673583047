#pragma once
// The one place where a path of the system's own form becomes the form the
// host's libraries (libcurl) open files by: on Windows the path as it is,
// under the POSIX stand-in the host path that drive Z: shows.

#include "base/fstring.h"

// The 8-bit host path of the full path text; false, out empty, when the text
// names no place on the host.
bool getHostFilePath (const String& path, String& hostPath);
