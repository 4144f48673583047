#pragma once
// The host's own form of a Windows path text, for the real libraries that
// open files by name themselves (libcurl's CA file and file parts). Not a
// Windows call: system code reaches it through its one host-path helper.

#include <string>

namespace winposix {

// "Z:\home\me\a.wav" gives "/home/me/a.wav"; components that exist are taken
// with their case on disk. Empty for a text that names no place on the host.
std::string hostPathOf (const char16_t* windowsPath);

} // namespace winposix
