#pragma once
// DirectWrite: the factory that the "Dwrite" module makes through DWriteCreateFactory.

#include "unknwn.h"
#include "winposix/wintypes.h"

enum DWRITE_FACTORY_TYPE
{
	DWRITE_FACTORY_TYPE_SHARED = 0,
	DWRITE_FACTORY_TYPE_ISOLATED = 1,
};

// {B859EE5A-D838-4B5B-A2E8-1ADC7D93DB48}
inline constexpr IID IID_IDWriteFactory = {0xB859EE5A, 0xD838, 0x4B5B, {0xA2, 0xE8, 0x1A, 0xDC, 0x7D, 0x93, 0xDB, 0x48}};

struct IDWriteFactory: IUnknown
{
};

typedef HRESULT (WINAPI* PDWriteCreateFactory) (DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);

WINPOSIX_API HRESULT DWriteCreateFactory (DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);
