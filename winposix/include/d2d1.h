#pragma once
// Direct2D: the factory that the "d2d1" module makes through D2D1CreateFactory.

#include "unknwn.h"
#include "winposix/wintypes.h"

enum D2D1_FACTORY_TYPE
{
	D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
	D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

enum D2D1_DEBUG_LEVEL
{
	D2D1_DEBUG_LEVEL_NONE = 0,
};

struct D2D1_FACTORY_OPTIONS
{
	D2D1_DEBUG_LEVEL debugLevel;
};

// {06152247-6F50-465A-9245-118BFD3B6007}
inline constexpr IID IID_ID2D1Factory = {0x06152247, 0x6F50, 0x465A, {0x92, 0x45, 0x11, 0x8B, 0xFD, 0x3B, 0x60, 0x07}};

struct ID2D1Factory: IUnknown
{
};

#define D2DERR_RECREATE_TARGET ((HRESULT) 0x8899000C)

typedef HRESULT (WINAPI* PD2D1CreateFactory) (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                             void** factory);

WINPOSIX_API HRESULT D2D1CreateFactory (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                        void** factory);
