#pragma once
// Device control codes and records (DeviceIoControl is declared in windows.h).

#include "winposix/requirewindows.h"

#define IOCTL_STORAGE_GET_DEVICE_NUMBER 0x002D1080UL
// Input: a USHORT, COMPRESSION_FORMAT_NONE or another format (windows.h). The
// handle needs read and write access to the file's data.
#define FSCTL_SET_COMPRESSION 0x0009C040UL

#define FILE_DEVICE_CD_ROM 0x00000002UL
#define FILE_DEVICE_DISK 0x00000007UL

typedef DWORD DEVICE_TYPE;

struct STORAGE_DEVICE_NUMBER
{
	DEVICE_TYPE DeviceType;
	DWORD DeviceNumber;
	DWORD PartitionNumber;
};
typedef STORAGE_DEVICE_NUMBER* PSTORAGE_DEVICE_NUMBER;
