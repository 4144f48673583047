#pragma once
// Security attributes and descriptors. A descriptor is made from its text form
// (SDDL); of its access list the stand-in keeps what it allows the file's owner
// and what it allows everybody else, and CreateFileW gives a file it creates
// those permissions. Other kinds of objects ignore descriptors.

#include "winposix/wintypes.h"

typedef void* PSECURITY_DESCRIPTOR;
typedef ULONG* PULONG;

struct _SECURITY_ATTRIBUTES
{
	DWORD nLength;
	LPVOID lpSecurityDescriptor;  // null: the default permissions
	BOOL bInheritHandle;
};
typedef _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* PSECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define SDDL_REVISION_1 1

// Reads "O:", "G:", "D:" and "S:" parts with access entries such as
// "(A;;FA;;;OW)". Allow ("A") and deny ("D") entries count in the access list
// ("D:"): OW and CO stand for the owner; WD, AU, BU and IU for everybody else;
// SY, BA and numeric SIDs are accepted and give no permission here. Rights are
// FA, FR, FW, FX, the G forms, or a hexadecimal mask. A deny entry removes its
// rights whatever the order. The descriptor is freed with LocalFree. False with
// ERROR_INVALID_PARAMETER for a text it cannot read or another revision.
WINPOSIX_API BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW (LPCWSTR text, DWORD revision,
                                                                        PSECURITY_DESCRIPTOR* descriptor, PULONG size);
