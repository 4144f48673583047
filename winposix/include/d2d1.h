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

struct D2D1_POINT_2F
{
	FLOAT x;
	FLOAT y;
};

struct D2D1_RECT_F
{
	FLOAT left;
	FLOAT top;
	FLOAT right;
	FLOAT bottom;
};

struct D2D1_MATRIX_3X2_F
{
	FLOAT _11, _12, _21, _22, _31, _32;
};

struct D2D1_BEZIER_SEGMENT
{
	D2D1_POINT_2F point1;
	D2D1_POINT_2F point2;
	D2D1_POINT_2F point3;
};

enum D2D1_FIGURE_BEGIN
{
	D2D1_FIGURE_BEGIN_FILLED = 0,
	D2D1_FIGURE_BEGIN_HOLLOW = 1,
};

enum D2D1_FIGURE_END
{
	D2D1_FIGURE_END_OPEN = 0,
	D2D1_FIGURE_END_CLOSED = 1,
};

// {2CD9069F-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1GeometrySink = {0x2CD9069F, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};
// {2CD906A5-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1PathGeometry = {0x2CD906A5, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};
// {2CD906A1-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1Geometry = {0x2CD906A1, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};

// A geometry being written; Close completes it.
struct ID2D1GeometrySink: IUnknown
{
	virtual void BeginFigure (D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) = 0;
	virtual void AddLine (D2D1_POINT_2F point) = 0;
	virtual void AddBezier (const D2D1_BEZIER_SEGMENT* bezier) = 0;
	virtual void EndFigure (D2D1_FIGURE_END figureEnd) = 0;
	virtual HRESULT Close () = 0;
};

struct ID2D1Geometry: IUnknown
{
	// worldTransform may be null.
	virtual HRESULT GetBounds (const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) = 0;
};

// Written once through the sink that Open gives.
struct ID2D1PathGeometry: ID2D1Geometry
{
	virtual HRESULT Open (ID2D1GeometrySink** sink) = 0;
};

struct D2D1_SIZE_F
{
	FLOAT width;
	FLOAT height;
};

// {A2296057-EA42-4099-983B-539FB6505426}
inline constexpr IID IID_ID2D1Bitmap = {0xA2296057, 0xEA42, 0x4099, {0x98, 0x3B, 0x53, 0x9F, 0xB6, 0x50, 0x54, 0x26}};

// Pixels a render target made; drawn only on that target.
struct ID2D1Bitmap: IUnknown
{
	virtual D2D1_SIZE_F GetSize () = 0;
};

struct ID2D1Factory: IUnknown
{
	virtual HRESULT CreatePathGeometry (ID2D1PathGeometry** pathGeometry) = 0;
};

#define D2DERR_WRONG_STATE ((HRESULT) 0x88990001)
#define D2DERR_RECREATE_TARGET ((HRESULT) 0x8899000C)

typedef HRESULT (WINAPI* PD2D1CreateFactory) (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                             void** factory);

WINPOSIX_API HRESULT D2D1CreateFactory (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                        void** factory);
