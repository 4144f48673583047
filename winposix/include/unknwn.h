#pragma once
// IUnknown, the root of every COM interface: interface query and reference
// counting, with the identifier type helpers that queries use.

#include "winposix/wintypes.h"

#include <cstring>

typedef const IID& REFIID;
typedef const GUID& REFGUID;

#ifndef E_POINTER
#define E_POINTER ((HRESULT) 0x80004003)
#endif

#ifndef WINPOSIX_ISEQUALGUID_DEFINED
#define WINPOSIX_ISEQUALGUID_DEFINED
inline bool IsEqualGUID (REFGUID a, REFGUID b)
{
	return std::memcmp (&a, &b, sizeof (GUID)) == 0;
}
inline bool IsEqualIID (REFIID a, REFIID b)
{
	return IsEqualGUID (a, b);
}
#endif

#ifndef WINPOSIX_IUNKNOWN_DEFINED
#define WINPOSIX_IUNKNOWN_DEFINED
// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown
{
	// Stores the interface and adds a reference (S_OK), or stores null and
	// answers E_NOINTERFACE.
	virtual HRESULT QueryInterface (REFIID iid, void** object) = 0;
	virtual ULONG AddRef () = 0;
	virtual ULONG Release () = 0;
};
#endif
