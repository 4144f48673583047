#pragma once
// The COM stream interfaces ISequentialStream and IStream, in their slot
// order, with the stream description STATSTG and the codes streams answer.
// The guards let other stand-in headers share these names.

#include "unknwn.h"
#include "winposix/wintime.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;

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

#ifndef WINPOSIX_FILETIME_DEFINED
#define WINPOSIX_FILETIME_DEFINED
// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;
#endif

#ifndef WINPOSIX_ISTREAM_DEFINED
#define WINPOSIX_ISTREAM_DEFINED

#define STG_E_INSUFFICIENTMEMORY ((HRESULT) 0x80030008)

enum STREAM_SEEK : DWORD
{
	STREAM_SEEK_SET = 0,
	STREAM_SEEK_CUR = 1,
	STREAM_SEEK_END = 2
};

// What a storage element is (STATSTG::type).
enum STGTY : DWORD
{
	STGTY_STORAGE = 1,
	STGTY_STREAM = 2,
	STGTY_LOCKBYTES = 3,
	STGTY_PROPERTY = 4
};

// Whether Stat is to fill in the name.
enum STATFLAG : DWORD
{
	STATFLAG_DEFAULT = 0,
	STATFLAG_NONAME = 1
};

// A stream's or storage's description; the name is filled in only when Stat
// is not given STATFLAG_NONAME, and not at all by streams that have none.
struct STATSTG
{
	LPOLESTR pwcsName;
	DWORD type;
	ULARGE_INTEGER cbSize;
	FILETIME mtime;
	FILETIME ctime;
	FILETIME atime;
	DWORD grfMode;
	DWORD grfLocksSupported;
	CLSID clsid;
	DWORD grfStateBits;
	DWORD reserved;
};

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ISequentialStream : IUnknown
{
	// S_FALSE when fewer bytes than asked were read (the end of the stream).
	virtual HRESULT Read (void* buffer, ULONG size, ULONG* read) = 0;
	virtual HRESULT Write (const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream
{
	// origin is a STREAM_SEEK value.
	virtual HRESULT Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
	virtual HRESULT SetSize (ULARGE_INTEGER size) = 0;
	virtual HRESULT CopyTo (IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
	virtual HRESULT Commit (DWORD flags) = 0;
	virtual HRESULT Revert () = 0;
	virtual HRESULT LockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
	virtual HRESULT UnlockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
	// flags is a STATFLAG value.
	virtual HRESULT Stat (STATSTG* stat, DWORD flags) = 0;
	virtual HRESULT Clone (IStream** copy) = 0;
};
#endif
