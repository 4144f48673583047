#pragma once
// The COM stream interface through which GDI+ reads and writes images. The
// guards let the COM headers define the same names once.

#include "winposix/wintypes.h"
#include "winposix/wintime.h"

#ifndef WINPOSIX_ULARGE_INTEGER_DEFINED
#define WINPOSIX_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER
{
	struct
	{
		DWORD LowPart;
		DWORD HighPart;
	};
	ULONGLONG QuadPart;
};
#endif

#ifndef WINPOSIX_IUNKNOWN_DEFINED
#define WINPOSIX_IUNKNOWN_DEFINED
struct IUnknown
{
	virtual HRESULT QueryInterface (const IID& iid, void** object) = 0;
	virtual ULONG AddRef () = 0;
	virtual ULONG Release () = 0;
};
#endif

#ifndef WINPOSIX_ISTREAM_DEFINED
#define WINPOSIX_ISTREAM_DEFINED
struct STATSTG;

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

struct ISequentialStream : IUnknown
{
	virtual HRESULT Read (void* buffer, ULONG size, ULONG* read) = 0;
	virtual HRESULT Write (const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream
{
	virtual HRESULT Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
	virtual HRESULT SetSize (ULARGE_INTEGER size) = 0;
	virtual HRESULT CopyTo (IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
	virtual HRESULT Commit (DWORD flags) = 0;
	virtual HRESULT Revert () = 0;
	virtual HRESULT LockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
	virtual HRESULT UnlockRegion (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
	virtual HRESULT Stat (STATSTG* stat, DWORD flags) = 0;
	virtual HRESULT Clone (IStream** copy) = 0;
};
#endif
