#pragma once
// Shared pieces of the shell services and the registry: where the special
// folders lie on the host.

#include <string>

#include <sys/types.h>

namespace winposix {

// The host folder that stands for a special folder (a CSIDL_ number without
// flags), whether it exists or not; false for numbers without a place on disk.
bool specialFolderHost (int folder, std::string& host);

// Makes a host folder and the folders on the way with the given mode; true
// when it exists afterwards. errno tells why not.
bool makeFolders (const std::string& folder, mode_t mode);

// The user's home folder (the private root under test).
std::string homeFolder ();

} // namespace winposix
