/*
 * Declares the value records, enums and COM interfaces for drawing shapes, bitmaps and text. A
 * caller gets the factory from D2D1CreateFactory and makes a render target with it; brushes and
 * bitmaps then come from that target, while path geometries, stroke styles and state blocks come
 * from the factory. Drawing goes between BeginDraw and EndDraw, and since the draw and fill calls
 * return nothing, their failures surface in EndDraw's result. Objects handed back through a double
 * pointer carry a reference that the caller must release. The text format and measuring mode that
 * DrawText takes come from dwrite.h.
 */
#pragma once
// Direct2D: the factory that the "d2d1" module makes through D2D1CreateFactory.

#include "dwrite.h"
#include "unknwn.h"
#include "winposix/windef.h"
#include "winposix/wingeom.h"
#include "winposix/wintypes.h"

enum D2D1_FACTORY_TYPE
{
	// With this type the caller must keep calls on the factory and the objects made from it from
	// overlapping between threads; the multi-threaded type serialises them itself.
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

// Points are row vectors: x' = x * _11 + y * _21 + _31 and y' = x * _12 + y * _22 + _32. With _11
// = _22 = 2, _31 = 10 and the rest 0, the point (3, 4) lands on (16, 8).
struct D2D1_MATRIX_3X2_F
{
	FLOAT _11, _12, _21, _22, _31, _32;
};

// A cubic curve from the figure's current point: point1 and point2 are the control points, point3
// is the end and becomes the new current point.
struct D2D1_BEZIER_SEGMENT
{
	D2D1_POINT_2F point1;
	D2D1_POINT_2F point2;
	D2D1_POINT_2F point3;
};

enum D2D1_FIGURE_BEGIN
{
	D2D1_FIGURE_BEGIN_FILLED = 0,
	// A hollow figure takes part in DrawGeometry's outline but not in FillGeometry.
	D2D1_FIGURE_BEGIN_HOLLOW = 1,
};

enum D2D1_FIGURE_END
{
	D2D1_FIGURE_END_OPEN = 0,
	// Closing adds the edge back to the start: after (0, 0), (10, 0), (10, 10) the outline also
	// gets the line from (10, 10) to (0, 0). Left open, that edge is not stroked.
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
	// Starts a figure and sets the current point. AddLine and AddBezier continue from there, and
	// EndFigure must come before the next BeginFigure or Close.
	virtual void BeginFigure (D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) = 0;
	virtual void AddLine (D2D1_POINT_2F point) = 0;
	virtual void AddBezier (const D2D1_BEZIER_SEGMENT* bezier) = 0;
	virtual void EndFigure (D2D1_FIGURE_END figureEnd) = 0;
	// The geometry can be measured or drawn only after this succeeds; errors from the void calls
	// above are reported here.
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
	// Works once per geometry. A second call fails, so a changed shape needs a new geometry.
	virtual HRESULT Open (ID2D1GeometrySink** sink) = 0;
};

struct D2D1_SIZE_F
{
	FLOAT width;
	FLOAT height;
};

struct D2D1_SIZE_U
{
	UINT width;
	UINT height;
};

struct D2D1_POINT_2U
{
	UINT x;
	UINT y;
};

struct D2D1_RECT_U
{
	UINT left;
	UINT top;
	UINT right;
	UINT bottom;
};

// Components from 0.0 to 1.0, not premultiplied.
struct D2D1_COLOR_F
{
	FLOAT r;
	FLOAT g;
	FLOAT b;
	FLOAT a;
};

// The radii reach from the centre, so a circle that fills a 20 by 20 box at the origin has point
// (10, 10) and both radii 10.
struct D2D1_ELLIPSE
{
	D2D1_POINT_2F point;
	FLOAT radiusX;
	FLOAT radiusY;
};

enum DXGI_FORMAT
{
	DXGI_FORMAT_UNKNOWN = 0,
	// Bytes lie in memory as blue, green, red, alpha, so a little-endian 32-bit read gives
	// 0xAARRGGBB.
	DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

enum D2D1_ALPHA_MODE
{
	D2D1_ALPHA_MODE_UNKNOWN = 0,
	// Colour components are already multiplied by alpha: red at half opacity is stored as about R
	// 128, A 128, not R 255, A 128. Feeding straight pixels under this mode makes translucent
	// edges too bright.
	D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
	D2D1_ALPHA_MODE_STRAIGHT = 2,
	D2D1_ALPHA_MODE_IGNORE = 3,
};

struct D2D1_PIXEL_FORMAT
{
	DXGI_FORMAT format;
	D2D1_ALPHA_MODE alphaMode;
};

enum D2D1_RENDER_TARGET_TYPE
{
	D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
	D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
	D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};

// The values are bits. Combining them gives an int in C++, which must be cast back to the enum.
enum D2D1_RENDER_TARGET_USAGE
{
	D2D1_RENDER_TARGET_USAGE_NONE = 0,
	D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
	// Needed before ID2D1GdiInteropRenderTarget's GetDC can work on the target.
	D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2,
};

enum D2D1_FEATURE_LEVEL
{
	D2D1_FEATURE_LEVEL_DEFAULT = 0,
};

struct D2D1_RENDER_TARGET_PROPERTIES
{
	D2D1_RENDER_TARGET_TYPE type;
	D2D1_PIXEL_FORMAT pixelFormat;
	FLOAT dpiX;  // 0: the system's
	FLOAT dpiY;
	D2D1_RENDER_TARGET_USAGE usage;
	D2D1_FEATURE_LEVEL minLevel;
};

enum D2D1_PRESENT_OPTIONS
{
	D2D1_PRESENT_OPTIONS_NONE = 0,
};

struct D2D1_HWND_RENDER_TARGET_PROPERTIES
{
	HWND hwnd;
	D2D1_SIZE_U pixelSize;
	D2D1_PRESENT_OPTIONS presentOptions;
};

// The dpi decides the size in device-independent pixels of 1/96 inch: 300 pixels at 144 dpi
// measure 300 * 96 / 144 = 200.
struct D2D1_BITMAP_PROPERTIES
{
	D2D1_PIXEL_FORMAT pixelFormat;
	FLOAT dpiX;
	FLOAT dpiY;
};

struct D2D1_BRUSH_PROPERTIES
{
	// Multiplies the colour's alpha: opacity 0.5 on a colour with a = 0.5 paints at 0.25.
	FLOAT opacity;
	D2D1_MATRIX_3X2_F transform;
};

// Every style but FLAT reaches half the stroke width past the line's end: a line from 0 to 10 of
// width 4 with square caps covers -2 to 12.
enum D2D1_CAP_STYLE
{
	D2D1_CAP_STYLE_FLAT = 0,
	D2D1_CAP_STYLE_SQUARE = 1,
	D2D1_CAP_STYLE_ROUND = 2,
	D2D1_CAP_STYLE_TRIANGLE = 3,
};

enum D2D1_LINE_JOIN
{
	D2D1_LINE_JOIN_MITER = 0,
	D2D1_LINE_JOIN_BEVEL = 1,
	D2D1_LINE_JOIN_ROUND = 2,
	// Past miterLimit this falls back to a bevel, while plain MITER cuts the corner off at the
	// limit.
	D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};

enum D2D1_DASH_STYLE
{
	D2D1_DASH_STYLE_SOLID = 0,
	// The only style here that takes its pattern from the dashes array given to CreateStrokeStyle.
	// The lengths count in stroke widths: {3, 1} at width 2 draws 6 units and skips 2.
	D2D1_DASH_STYLE_CUSTOM = 5,
};

struct D2D1_STROKE_STYLE_PROPERTIES
{
	D2D1_CAP_STYLE startCap;
	D2D1_CAP_STYLE endCap;
	D2D1_CAP_STYLE dashCap;
	D2D1_LINE_JOIN lineJoin;
	FLOAT miterLimit;
	D2D1_DASH_STYLE dashStyle;
	FLOAT dashOffset;
};

enum D2D1_ANTIALIAS_MODE
{
	// Edges are smoothed by coverage, and strokes are centred on their line. At 96 dpi a vertical
	// line of width 1 at x = 10 covers 9.5 to 10.5 and greys two columns; at x = 10.5 it fills
	// one.
	D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
	D2D1_ANTIALIAS_MODE_ALIASED = 1,
};

enum D2D1_BITMAP_INTERPOLATION_MODE
{
	D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
	D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};

enum D2D1_DRAW_TEXT_OPTIONS
{
	// Text that overflows the layout rectangle is not clipped to it; push a clip where that
	// matters.
	D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
};

enum D2D1_DC_INITIALIZE_MODE
{
	// GDI sees what the target already holds, while CLEAR starts it from an empty surface.
	D2D1_DC_INITIALIZE_MODE_COPY = 0,
	D2D1_DC_INITIALIZE_MODE_CLEAR = 1,
};

typedef ULONGLONG D2D1_TAG;

struct D2D1_DRAWING_STATE_DESCRIPTION
{
	D2D1_ANTIALIAS_MODE antialiasMode;
	UINT textAntialiasMode;
	D2D1_TAG tag1;
	D2D1_TAG tag2;
	D2D1_MATRIX_3X2_F transform;
};

// {A2296057-EA42-4099-983B-539FB6505426}
inline constexpr IID IID_ID2D1Bitmap = {0xA2296057, 0xEA42, 0x4099, {0x98, 0x3B, 0x53, 0x9F, 0xB6, 0x50, 0x54, 0x26}};
// {2CD906A9-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1SolidColorBrush = {0x2CD906A9, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};
// {2CD9069D-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1StrokeStyle = {0x2CD9069D, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};
// {28506E39-EBF6-46A1-BB47-FD85565AB957}
inline constexpr IID IID_ID2D1DrawingStateBlock = {0x28506E39, 0xEBF6, 0x46A1, {0xBB, 0x47, 0xFD, 0x85, 0x56, 0x5A, 0xB9, 0x57}};
// {2CD90694-12E2-11DC-9FED-001143A055F9}
inline constexpr IID IID_ID2D1RenderTarget = {0x2CD90694, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};
// {1C51BC64-DE61-46FD-9899-63A5D8F03950}
inline constexpr IID IID_ID2D1DCRenderTarget = {0x1C51BC64, 0xDE61, 0x46FD, {0x98, 0x99, 0x63, 0xA5, 0xD8, 0xF0, 0x39, 0x50}};
// {E0DB51C3-6F77-4BAE-B3D5-E47509B35838}
inline constexpr IID IID_ID2D1GdiInteropRenderTarget = {0xE0DB51C3, 0x6F77, 0x4BAE, {0xB3, 0xD5, 0xE4, 0x75, 0x09, 0xB3, 0x58, 0x38}};

// Forward declarations suffice because these types are used only through pointers here, which
// spares the imaging header.
struct ID2D1RenderTarget;
struct IWICBitmap;
struct IWICBitmapSource;
struct IDWriteRenderingParams;

// Pixels a render target made; drawn only on that target.
struct ID2D1Bitmap: IUnknown
{
	virtual D2D1_SIZE_F GetSize () = 0;
	virtual D2D1_SIZE_U GetPixelSize () = 0;
	// destPoint and srcRect may be null (0, 0 and the whole target).
	virtual HRESULT CopyFromRenderTarget (const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
	                                      const D2D1_RECT_U* srcRect) = 0;
};

struct ID2D1Brush: IUnknown
{
};

struct ID2D1SolidColorBrush: ID2D1Brush
{
	virtual void SetColor (const D2D1_COLOR_F* color) = 0;
	virtual D2D1_COLOR_F GetColor () = 0;
};

struct ID2D1StrokeStyle: IUnknown
{
	virtual D2D1_CAP_STYLE GetStartCap () = 0;
	virtual D2D1_LINE_JOIN GetLineJoin () = 0;
	virtual FLOAT GetMiterLimit () = 0;
	virtual FLOAT GetDashOffset () = 0;
	virtual D2D1_DASH_STYLE GetDashStyle () = 0;
	virtual UINT GetDashesCount () = 0;
	virtual void GetDashes (FLOAT* dashes, UINT count) = 0;
};

// The transform and antialias mode of a render target, as saved.
struct ID2D1DrawingStateBlock: IUnknown
{
	virtual void GetDescription (D2D1_DRAWING_STATE_DESCRIPTION* description) = 0;
};

// The order of the virtual functions fixes their table slots. Adding or moving one also shifts the
// functions that the DC and window targets append, so implementers and callers must be rebuilt
// together.
struct ID2D1RenderTarget: IUnknown
{
	// pitch is the distance in bytes between rows: at least 400 for 100 pixels of 4 bytes.
	virtual HRESULT CreateBitmap (D2D1_SIZE_U size, const void* srcData, UINT pitch,
	                              const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) = 0;
	// properties may be null: the source's format.
	virtual HRESULT CreateBitmapFromWicBitmap (IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES* properties,
	                                           ID2D1Bitmap** bitmap) = 0;
	virtual HRESULT CreateSolidColorBrush (const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
	                                       ID2D1SolidColorBrush** brush) = 0;
	// strokeStyle may be null: a solid line.
	virtual void DrawLine (D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, FLOAT strokeWidth,
	                       ID2D1StrokeStyle* strokeStyle) = 0;
	virtual void DrawRectangle (const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
	                            ID2D1StrokeStyle* strokeStyle) = 0;
	virtual void FillRectangle (const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
	virtual void DrawEllipse (const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT strokeWidth,
	                          ID2D1StrokeStyle* strokeStyle) = 0;
	virtual void FillEllipse (const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) = 0;
	virtual void DrawGeometry (ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth,
	                           ID2D1StrokeStyle* strokeStyle) = 0;
	// opacityBrush is null for a plain fill.
	virtual void FillGeometry (ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) = 0;
	// destination and source may be null: the bitmap's whole size.
	virtual void DrawBitmap (ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
	                         D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source) = 0;
	// length counts characters, so text need not be terminated. The format's alignments place the
	// text inside layoutRect.
	virtual void DrawText (const WCHAR* text, UINT length, IDWriteTextFormat* format, const D2D1_RECT_F* layoutRect,
	                       ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuring) = 0;
	// Replaces the current matrix rather than multiplying into it. Nested drawing must fetch the
	// old one first, combine the two, and set the old one again afterwards.
	virtual void SetTransform (const D2D1_MATRIX_3X2_F* transform) = 0;
	virtual void GetTransform (D2D1_MATRIX_3X2_F* transform) = 0;
	virtual void SetAntialiasMode (D2D1_ANTIALIAS_MODE mode) = 0;
	virtual D2D1_ANTIALIAS_MODE GetAntialiasMode () = 0;
	// The rectangle is placed with the transform in force now, so a later SetTransform does not
	// move it. Nested clips intersect, and each push needs its pop before EndDraw.
	virtual void PushAxisAlignedClip (const D2D1_RECT_F* clipRect, D2D1_ANTIALIAS_MODE mode) = 0;
	virtual void PopAxisAlignedClip () = 0;
	// Active clips are not part of the saved state and still have to be popped.
	virtual void SaveDrawingState (ID2D1DrawingStateBlock* block) = 0;
	virtual void RestoreDrawingState (ID2D1DrawingStateBlock* block) = 0;
	// color may be null: transparent black.
	virtual void Clear (const D2D1_COLOR_F* color) = 0;
	virtual void BeginDraw () = 0;
	// The first failure of the pass, or S_OK.
	virtual HRESULT EndDraw (D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
	virtual D2D1_PIXEL_FORMAT GetPixelFormat () = 0;
	virtual void GetDpi (FLOAT* dpiX, FLOAT* dpiY) = 0;
	// In device-independent pixels.
	virtual D2D1_SIZE_F GetSize () = 0;
	virtual D2D1_SIZE_U GetPixelSize () = 0;
};

// Draws into a GDI device context after BindDC.
struct ID2D1DCRenderTarget: ID2D1RenderTarget
{
	// Must succeed before BeginDraw. The target's origin then falls on subRect's top left corner.
	virtual HRESULT BindDC (HDC dc, const RECT* subRect) = 0;
};

// Draws into a window; each EndDraw presents.
struct ID2D1HwndRenderTarget: ID2D1RenderTarget
{
	// Takes device pixels, as a window's client size gives them, not device-independent ones.
	virtual HRESULT Resize (const D2D1_SIZE_U* pixelSize) = 0;
	virtual HWND GetHwnd () = 0;
};

// A GDI device context over the pixels of a GDI-compatible target, inside a pass.
struct ID2D1GdiInteropRenderTarget: IUnknown
{
	// Valid only between BeginDraw and EndDraw. ReleaseDC must follow before the target draws
	// again or the pass ends.
	virtual HRESULT GetDC (D2D1_DC_INITIALIZE_MODE mode, HDC* dc) = 0;
	// update may be null: the whole target.
	virtual HRESULT ReleaseDC (const RECT* update) = 0;
};

struct ID2D1Factory: IUnknown
{
	virtual HRESULT CreatePathGeometry (ID2D1PathGeometry** pathGeometry) = 0;
	virtual HRESULT CreateStrokeStyle (const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes,
	                                   UINT dashesCount, ID2D1StrokeStyle** strokeStyle) = 0;
	// description and parameters may be null.
	virtual HRESULT CreateDrawingStateBlock (const D2D1_DRAWING_STATE_DESCRIPTION* description,
	                                         IDWriteRenderingParams* parameters, ID2D1DrawingStateBlock** block) = 0;
	virtual HRESULT CreateWicBitmapRenderTarget (IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                                             ID2D1RenderTarget** renderTarget) = 0;
	virtual HRESULT CreateHwndRenderTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                                        const D2D1_HWND_RENDER_TARGET_PROPERTIES* windowProperties,
	                                        ID2D1HwndRenderTarget** renderTarget) = 0;
	virtual HRESULT CreateDCRenderTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
	                                      ID2D1DCRenderTarget** renderTarget) = 0;
};

#define D2DERR_WRONG_STATE ((HRESULT) 0x88990001)
// EndDraw's sign that the target is lost: release it with the brushes and bitmaps made from it,
// and create them again. The top bit is set, so FAILED catches it.
#define D2DERR_RECREATE_TARGET ((HRESULT) 0x8899000C)

// iid selects the interface stored through factory, so the pointer passed as void** must be of
// that same type.
WINPOSIX_API HRESULT D2D1CreateFactory (D2D1_FACTORY_TYPE type, REFIID iid, const D2D1_FACTORY_OPTIONS* options,
                                        void** factory);
