#pragma once
// Device-change broadcasts: WM_DEVICECHANGE carries an event in wParam and,
// for the events below, a DEV_BROADCAST_HDR record in lParam.

#include "winposix/requirewindows.h"

#ifndef WM_DEVICECHANGE
#define WM_DEVICECHANGE 0x0219
#endif

#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEREMOVECOMPLETE 0x8004

#define DBT_DEVTYP_OEM 0x00000000
#define DBT_DEVTYP_VOLUME 0x00000002
#define DBT_DEVTYP_PORT 0x00000003

// Bits of dbcv_flags: the change is a medium's (a disc inserted or taken out),
// not a drive's.
#define DBTF_MEDIA 0x0001
#define DBTF_NET 0x0002

struct DEV_BROADCAST_HDR
{
	DWORD dbch_size;
	DWORD dbch_devicetype;
	DWORD dbch_reserved;
};
typedef DEV_BROADCAST_HDR* PDEV_BROADCAST_HDR;

// dbcv_unitmask: bit 0 is drive A, up to bit 25 for drive Z.
struct DEV_BROADCAST_VOLUME
{
	DWORD dbcv_size;
	DWORD dbcv_devicetype;
	DWORD dbcv_reserved;
	DWORD dbcv_unitmask;
	WORD dbcv_flags;
};
typedef DEV_BROADCAST_VOLUME* PDEV_BROADCAST_VOLUME;
