#pragma once
// Volume devices, opened by CreateFileW under their device names.

#include "winposix/wintypes.h"

namespace winposix {

// "\\.\C:" for a drive letter.
bool isVolumeDeviceName (LPCWSTR name);
// A handle for DeviceIoControl; INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND)
// for a letter without a drive.
HANDLE openVolumeDevice (LPCWSTR name);

} // namespace winposix
