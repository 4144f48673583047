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
// ("D:"): OW, CO and the SID of the process's own user (the one its token
// names, which owns the files it makes) stand for the owner; WD, AU, BU and IU
// for everybody else; SY, BA and other numeric SIDs are accepted and give no
// permission here. Rights are
// FA, FR, FW, FX, the G forms, or a hexadecimal mask. A deny entry removes its
// rights whatever the order. The descriptor is freed with LocalFree. False with
// ERROR_INVALID_PARAMETER for a text it cannot read or another revision.
WINPOSIX_API BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW (LPCWSTR text, DWORD revision,
                                                                        PSECURITY_DESCRIPTOR* descriptor, PULONG size);

// The process's access token. Only the current process's token can be opened
// (any other handle: ERROR_INVALID_HANDLE); it is closed with CloseHandle.
// The user it names is the POSIX user the process runs as, with the SID
// "S-1-5-21-0-0-0-<uid>".
typedef void* PSID;
typedef HANDLE* PHANDLE;

#define TOKEN_QUERY 0x0008

struct _SID_AND_ATTRIBUTES
{
	PSID Sid;
	DWORD Attributes;
};
typedef _SID_AND_ATTRIBUTES SID_AND_ATTRIBUTES;

struct _TOKEN_USER
{
	SID_AND_ATTRIBUTES User;
};
typedef _TOKEN_USER TOKEN_USER;
typedef _TOKEN_USER* PTOKEN_USER;

enum _TOKEN_INFORMATION_CLASS
{
	TokenUser = 1
};
typedef _TOKEN_INFORMATION_CLASS TOKEN_INFORMATION_CLASS;

WINPOSIX_API BOOL OpenProcessToken (HANDLE process, DWORD access, PHANDLE token);
// TokenUser only (else ERROR_INVALID_PARAMETER): a TOKEN_USER whose SID lies
// in the same buffer. A buffer smaller than needed fails with
// ERROR_INSUFFICIENT_BUFFER and *needed set to the size.
WINPOSIX_API BOOL GetTokenInformation (HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size,
                                       LPDWORD needed);
