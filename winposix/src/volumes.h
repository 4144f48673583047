#pragma once
// Volume devices, opened by CreateFileW under their device names.

#include "winposix/wintypes.h"

namespace winposix {

// "\\.\C:" for a drive letter.
bool isVolumeDeviceName (LPCWSTR name);
// A handle for DeviceIoControl; INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND)
// for a letter without a drive.
HANDLE openVolumeDevice (LPCWSTR name);
// FSCTL_SET_COMPRESSION on a file handle (file.cpp): marks the file
// compressed, or not for COMPRESSION_FORMAT_NONE; the handle needs read and
// write access (folders, opened for neither, are refused).
BOOL setFileCompression (HANDLE handle, LPVOID in, DWORD inSize);

} // namespace winposix
