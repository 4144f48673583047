#pragma once
// GDI+ objects of the stand-in.

#define WINPOSIX_GDIPLUS_OBJECTS
#include <windows.h>
#include <gdiplus.h>

#include "font.h"
#include "image.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {

struct ClipArea
{
	bool infinite = true;
	std::vector<RectF> rects;  // union of rectangles
};

class GpMatrix
{
public:
	cairo_matrix_t m;
};

class GpRegion
{
public:
	ClipArea area;  // in world coordinates
};

class GpImage
{
public:
	virtual ~GpImage ();
	int width = 0;
	int height = 0;
	PixelFormat format = PixelFormat32bppARGB;
	GUID rawFormat {};
	double dpiX = 96, dpiY = 96;
	uint8_t* data = nullptr;  // rows of 4 bytes per pixel: blue, green, red, alpha
	int stride = 0;
	std::vector<uint8_t> own;
	bool premultipliedNow = false;  // storage holds premultiplied values right now
	int graphicsCount = 0;
	cairo_surface_t* surface = nullptr;  // over data, while drawn into
	bool locked = false;
	BitmapData lock {};
	Rect lockRect {};
	UINT lockFlags = 0;
	std::vector<uint8_t> lockBuffer;
	// A multi-frame save in progress.
	IStream* saveStream = nullptr;
	std::vector<winposix::image::Image> savedFrames;

	bool alloc (int w, int h);
	bool opaque () const { return (format & PixelFormatAlpha) == 0 && (format & PixelFormatIndexed) == 0; }
	bool storesStraight () const { return !opaque () && (format & PixelFormatPAlpha) == 0; }
	// A premultiplied surface of the pixels for reading; the caller destroys it.
	cairo_surface_t* sourceSurface ();
	void beginDrawing ();
	void endDrawing ();
	winposix::image::Image toImage ();
};

class GpBitmap : public GpImage
{
};

class GpPen
{
public:
	ARGB color = 0xFF000000;
	REAL width = 1;
	LineCap startCap = LineCapFlat;
	LineCap endCap = LineCapFlat;
	LineJoin join = LineJoinMiter;
	REAL miterLimit = 10;
	DashStyle dashStyle = DashStyleSolid;
	std::vector<REAL> dashes;
	REAL dashOffset = 0;
	PenAlignment alignment = PenAlignmentCenter;
};

class GpBrush
{
public:
	virtual ~GpBrush () = default;
	ARGB color = 0xFF000000;
};

class GpSolidFill : public GpBrush
{
};

class GpPath
{
public:
	FillMode fillMode = FillModeAlternate;
	struct Op
	{
		enum Kind
		{
			Move,
			Line,
			Curve,
			Close
		} kind;
		double pts[6];
	};
	std::vector<Op> ops;
	bool figureOpen = false;
	double lastX = 0, lastY = 0;
	INT pointCount = 0;
};

class GpFontFamily
{
public:
	std::u16string name;
	bool ownedElsewhere = false;  // a collection's or the generic one: not deleted
	winposix::gdi::FontRealization* design (INT style) const;
};

class GpFontCollection
{
public:
	~GpFontCollection ();
	bool isPrivate = false;
	std::vector<GpFontFamily*> families;
};

class GpFont
{
public:
	std::u16string family;
	REAL size = 12;
	INT style = 0;
	Unit unit = UnitPixel;
	double pixelSize () const;
	winposix::gdi::FontRealization* realize () const;
};

class GpStringFormat
{
public:
	INT flags = 0;
	StringAlignment align = StringAlignmentNear;
	StringAlignment lineAlign = StringAlignmentNear;
	bool shared = false;  // the generic formats are never deleted
};

class GpImageAttributes
{
public:
	bool hasMatrix = false;
	ColorMatrix matrix {};
};

class GpGraphics
{
public:
	~GpGraphics ();
	cairo_surface_t* surface = nullptr;  // a reference
	HDC dc = nullptr;                    // made from a context
	GpImage* image = nullptr;            // made on an image
	HDC lentDC = nullptr;                // GdipGetDC on an image
	int originX = 0, originY = 0;
	ClipArea baseClip;  // in surface coordinates: the context's clip

	struct State
	{
		Unit pageUnit = UnitDisplay;
		SmoothingMode smoothing = SmoothingModeNone;
		PixelOffsetMode pixelOffset = PixelOffsetModeNone;
		TextRenderingHint textHint = TextRenderingHintSystemDefault;
		InterpolationMode interpolation = InterpolationModeBilinear;
		CompositingMode compositing = CompositingModeSourceOver;
		cairo_matrix_t world;
		ClipArea clip;  // in surface coordinates
	} state;
	std::vector<std::pair<GraphicsState, State>> saved;
	GraphicsState nextState = 1;
	// ---- Window graphics ----
	HWND window = nullptr;  // made for a window: its context is given back at the end
	// ---- End of window graphics ----

	GpGraphics () { cairo_matrix_init_identity (&state.world); }
	// World to surface, without the pixel offset.
	cairo_matrix_t worldToSurface () const;
	// A context for one drawing call: clip applied, world matrix set.
	cairo_t* begin () const;
	bool antialias () const { return state.smoothing == SmoothingModeAntiAlias || state.smoothing == SmoothingModeHighQuality; }
};

} // namespace Gdiplus

namespace winposix::gdiplus {

bool running ();
std::u16string familyNameOf (std::u16string_view requested);
void drawImage (Gdiplus::GpGraphics* g, Gdiplus::GpImage* image, double dx, double dy, double dw, double dh, double sx, double sy, double sw,
                double sh, const Gdiplus::GpImageAttributes* attributes);

} // namespace winposix::gdiplus

// ---- Icon pixels for GDI+ ----
namespace winposix {

// An icon's pixels as 0xAARRGGBB, rows top-down; false for an icon without
// pixels of its own (cursor.cpp).
bool iconPixels (HICON icon, int& width, int& height, std::vector<uint32_t>& argb);

} // namespace winposix
// ---- End of icon pixels for GDI+ ----
