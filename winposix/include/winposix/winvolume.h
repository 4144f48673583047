#pragma once
// Drives and volumes. The POSIX tree is the fixed drive Z:; tests may add
// drives of the other kinds (winposix/testing.h), each showing a host folder
// or, without one, a drive with no medium in it.

#include "winposix/winfile.h"

#define ERROR_NOT_READY 21L

// Drive types.
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#ifndef WINPOSIX_ULARGE_INTEGER_DEFINED
#define WINPOSIX_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER
{
	struct
	{
		DWORD LowPart;
		DWORD HighPart;
	};
	struct
	{
		DWORD LowPart;
		DWORD HighPart;
	} u;
	ULONGLONG QuadPart;
};
#endif
typedef ULARGE_INTEGER* PULARGE_INTEGER;

// The roots ("C:\"), each closed by a zero, the list by a second one, in the
// order of the letters. Answers the characters written without the last zero,
// or, when the buffer is too small, the size needed (both zeros included).
WINPOSIX_API DWORD GetLogicalDriveStringsW (DWORD size, LPWSTR buffer);
// The type of a drive named by its root ("C:\" or "C:"); any other text, and a
// letter without a drive, is DRIVE_NO_ROOT_DIR. Null asks for the current folder's drive.
WINPOSIX_API UINT GetDriveTypeW (LPCWSTR root);
// root must be a drive root with its backslash (ERROR_INVALID_NAME otherwise).
// A drive without a medium fails with ERROR_NOT_READY. Z: has no label; its
// serial number is taken from the host file system's identifier. The file
// system's name is "NTFS" for Z: and the test drives alike.
WINPOSIX_API BOOL GetVolumeInformationW (LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                                         LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                         LPWSTR fileSystemName, DWORD fileSystemNameSize);
// Reached through GetProcAddress of "kernel32.dll" as well. Any folder of the
// volume may be given; null asks for the current folder's volume.
WINPOSIX_API BOOL GetDiskFreeSpaceExW (LPCWSTR folder, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                                       PULARGE_INTEGER totalFreeBytes);

// Error modes. Nothing in the stand-in shows an error dialog; the mode is kept
// and answered.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
WINPOSIX_API UINT SetErrorMode (UINT mode);
WINPOSIX_API UINT GetErrorMode ();

// Device control. A volume is opened as a device with CreateFileW ("\\.\C:");
// the only request answered is IOCTL_STORAGE_GET_DEVICE_NUMBER (winioctl.h).
// On a file handle FSCTL_SET_COMPRESSION is answered (see SetFileAttributesW).
WINPOSIX_API BOOL DeviceIoControl (HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                   LPDWORD returned, LPOVERLAPPED overlapped);

// File times in local time and in calendar fields (SYSTEMTIME, winlocale.h).
// Local time applies the zone's present offset from UTC, as Windows does.
struct SYSTEMTIME;
WINPOSIX_API BOOL FileTimeToLocalFileTime (const FILETIME* fileTime, LPFILETIME localFileTime);
WINPOSIX_API BOOL FileTimeToSystemTime (const FILETIME* fileTime, SYSTEMTIME* systemTime);
