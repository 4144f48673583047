// Direct2D render targets of the stand-in: brushes, stroke styles, drawing-state
// blocks, bitmaps and the targets themselves, drawing with cairo into real
// pixel memory (premultiplied BGRA, cairo's ARGB32). Every call a target gets
// is recorded with its float arguments so that tests can read what was asked.

#include "direct2d.h"

#include "font.h"
#include "gdi_surface.h"
#include "wic.h"

#include "windows.h"
#include "winposix/testing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// {2CD90698-12E2-11DC-9FED-001143A055F9}
constexpr IID IID_ID2D1HwndRenderTarget = {0x2CD90698, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};

namespace winposix {

namespace {

// Switches and a counter shared by all render targets of the process. The functions in
// winposix::testing set or read them; bind, endDraw and newStrokeStyle use them, always under the
// lock.
struct TargetControls
{
	std::mutex lock;
	bool bindFails = false;
	// Anything but S_OK replaces the result of every EndDraw inside a pass until it is set back.
	HRESULT endDrawResult = S_OK;
	int strokeStyles = 0;
};

// Not deleted, so a target used during process exit can still take the lock.
TargetControls& targetControls ()
{
	static auto* c = new TargetControls;
	return *c;
}

// Only the stand-in's own render targets answer this.
// {5E0F5B61-2D3A-4B8E-9C41-7A1D2E6F3B90}
constexpr IID kTargetCoreId = {0x5E0F5B61, 0x2D3A, 0x4B8E, {0x9C, 0x41, 0x7A, 0x1D, 0x2E, 0x6F, 0x3B, 0x90}};

// GUID_WICPixelFormat32bppPBGRA, whose definition the program supplies.
constexpr GUID kPBGRA = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x10}};

constexpr D2D1_MATRIX_3X2_F kIdentity {1, 0, 0, 1, 0, 0};

// Builds one entry of the call record: the name, then each value after a space, such as "DrawLine
// 0 0 10 5.5 1". %g keeps six significant digits, so 1234567 is recorded as 1.23457e+06; tests
// must compare with that form.
std::string callText (const char* name, std::initializer_list<double> values)
{
	std::string text (name);
	char number[32];
	for (double v : values)
	{
		std::snprintf (number, sizeof number, " %g", v);
		text += number;
	}
	return text;
}

cairo_matrix_t toCairo (const D2D1_MATRIX_3X2_F& m)
{
	cairo_matrix_t c;
	// cairo takes xx, yx, xy, yy, x0, y0, which is the same order as the fields here: both compute
	// x' = x·_11 + y·_21 + _31.
	cairo_matrix_init (&c, m._11, m._12, m._21, m._22, m._31, m._32);
	return c;
}

class StandInBrush: public ModuleObject<ID2D1SolidColorBrush, IID_ID2D1SolidColorBrush>
{
public:
	explicit StandInBrush (const D2D1_COLOR_F& color): ModuleObject (kD2DModule), color (color) {}

	void SetColor (const D2D1_COLOR_F* c) override
	{
		if (enter () && c)
			color = *c;
	}
	// A refused call answers transparent black, not the brush's colour.
	D2D1_COLOR_F GetColor () override { return enter () ? color : D2D1_COLOR_F {0, 0, 0, 0}; }

	// Public because begin reads it directly, without going through GetColor and its permission
	// check.
	D2D1_COLOR_F color;
};

class StandInStrokeStyle: public ModuleObject<ID2D1StrokeStyle, IID_ID2D1StrokeStyle>
{
public:
	// The dashes are copied, so the caller's array may go away. With a null array the count is
	// ignored and the list stays empty.
	StandInStrokeStyle (const D2D1_STROKE_STYLE_PROPERTIES& properties, const FLOAT* d, UINT count)
	: ModuleObject (kD2DModule), properties (properties), dashes (d, d + (d ? count : 0))
	{
	}

	D2D1_CAP_STYLE GetStartCap () override { return properties.startCap; }
	D2D1_LINE_JOIN GetLineJoin () override { return properties.lineJoin; }
	FLOAT GetMiterLimit () override { return properties.miterLimit; }
	FLOAT GetDashOffset () override { return properties.dashOffset; }
	D2D1_DASH_STYLE GetDashStyle () override { return properties.dashStyle; }
	UINT GetDashesCount () override { return (UINT) dashes.size (); }
	void GetDashes (FLOAT* out, UINT count) override
	{
		// Copies the smaller of count and the stored number. With two dashes stored and room for
		// four, out[2] and out[3] stay as they were.
		for (UINT i = 0; out && i < count && i < dashes.size (); i++)
			out[i] = dashes[i];
	}

	D2D1_STROKE_STYLE_PROPERTIES properties;
	std::vector<FLOAT> dashes;
};

// Carries the drawing state between saveState and restoreState. Those two touch only the antialias
// mode and the transform; the other fields keep the values the block was created with.
class StandInStateBlock: public ModuleObject<ID2D1DrawingStateBlock, IID_ID2D1DrawingStateBlock>
{
public:
	explicit StandInStateBlock (const D2D1_DRAWING_STATE_DESCRIPTION& d): ModuleObject (kD2DModule), description (d) {}

	void GetDescription (D2D1_DRAWING_STATE_DESCRIPTION* out) override
	{
		if (enter () && out)
			*out = description;
	}

	D2D1_DRAWING_STATE_DESCRIPTION description;
};

// Premultiplied BGRA pixels, rows width × 4 bytes apart.
class StandInBitmap: public ModuleObject<ID2D1Bitmap, IID_ID2D1Bitmap>
{
public:
	// All bytes start as zero, which is transparent black in premultiplied form. The cast comes
	// before the products so that they are computed in size_t and not in 32 bits.
	StandInBitmap (UINT width, UINT height)
	: ModuleObject (kD2DModule), width (width), height (height), pixels ((size_t) width * height * 4, 0)
	{
	}

	D2D1_SIZE_F GetSize () override { return {(FLOAT) width, (FLOAT) height}; }
	D2D1_SIZE_U GetPixelSize () override { return {width, height}; }
	HRESULT CopyFromRenderTarget (const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
	                              const D2D1_RECT_U* srcRect) override;

	UINT width;
	UINT height;
	std::vector<uint8_t> pixels;
};

// The pixels and state of one render target; the interfaces forward here.
class TargetCore
{
public:
	// Sets up no pixels. Until useWicBitmap or useOwnPixels has run, the surface is null and
	// drawing calls inside a pass leave no mark.
	TargetCore (const D2D1_PIXEL_FORMAT& format, bool gdiCompatible)
	: format (format), gdiCompatible (gdiCompatible)
	{
	}
	// The surface points into the WIC bitmap's memory, so it goes before the reference that keeps
	// that memory alive.
	virtual ~TargetCore ()
	{
		if (surface)
			cairo_surface_destroy (surface);
		if (wicBitmap)
			wicBitmap->Release ();
	}

	// Pixels of a WIC bitmap (held) or of the target's own memory.
	void useWicBitmap (wic::Bitmap* bitmap)
	{
		// The surface is laid over the bitmap's own memory, so what is drawn appears in the bitmap
		// without a copy. That is why the bitmap has to be held.
		bitmap->AddRef ();
		wicBitmap = bitmap;
		// The fourth byte of 32bppBGR carries no alpha, so setPixels picks a cairo format that
		// ignores it.
		bool opaque = IsEqualGUID (bitmap->format, GUID_WICPixelFormat32bppBGR);
		setPixels (bitmap->pixels.data (), (int) bitmap->width, (int) bitmap->height, opaque);
	}
	void useOwnPixels (int width, int height)
	{
		// Whatever was drawn before is lost: the memory starts again as transparent black. It may
		// also move, so setPixels has to follow at once. A negative side counts as zero and gives
		// no memory.
		own.assign ((size_t) std::max (0, width) * std::max (0, height) * 4, 0);
		setPixels (own.data (), width, height, false);
	}

	int width = 0;
	int height = 0;
	// Borrowed: points into own or into the held WIC bitmap. It is null in a DC target that has
	// not been bound.
	uint8_t* pixels = nullptr;
	D2D1_PIXEL_FORMAT format;
	bool gdiCompatible;
	// Grows with each recorded call until clearRenderTargetCalls empties it. Drawing calls are
	// recorded before it is known whether they can draw, so calls made outside BeginDraw and
	// EndDraw appear too.
	std::vector<std::string> calls;

	// ID2D1RenderTarget
	HRESULT createBitmap (D2D1_SIZE_U size, const void* data, UINT pitch, ID2D1Bitmap** bitmap)
	{
		if (!bitmap)
			return E_POINTER;
		auto* made = new (std::nothrow) StandInBitmap (size.width, size.height);
		if (!made)
			return E_OUTOFMEMORY;
		// Source rows lie pitch bytes apart and rows here are packed. With width 3 and pitch 16,
		// row 1 is read at byte 16 and stored at byte 12. Null data leaves the bitmap transparent.
		if (data)
			for (UINT y = 0; y < size.height; y++)
				std::memcpy (made->pixels.data () + (size_t) y * size.width * 4,
				             static_cast<const uint8_t*> (data) + (size_t) y * pitch, (size_t) size.width * 4);
		*bitmap = made;
		return S_OK;
	}
	HRESULT createBitmapFromWic (IWICBitmapSource* source, ID2D1Bitmap** bitmap)
	{
		if (!bitmap)
			return E_POINTER;
		*bitmap = nullptr;
		UINT w = 0, h = 0;
		GUID pixelFormat {};
		// The tests run from left to right, so a null source is caught before it is asked for
		// anything.
		if (!source || FAILED (source->GetSize (&w, &h)) || FAILED (source->GetPixelFormat (&pixelFormat)))
			return E_INVALIDARG;
		// Direct2D takes premultiplied or ignored alpha only.
		if (!IsEqualGUID (pixelFormat, kPBGRA)
		    && !IsEqualGUID (pixelFormat, GUID_WICPixelFormat32bppBGR))
			return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
		auto* made = new (std::nothrow) StandInBitmap (w, h);
		if (!made)
			return E_OUTOFMEMORY;
		// The null rectangle asks for the whole source, written in packed rows of w * 4 bytes.
		if (FAILED (source->CopyPixels (nullptr, w * 4, (UINT) made->pixels.size (), made->pixels.data ())))
		{
			made->Release ();
			return E_FAIL;
		}
		// drawBitmap reads every bitmap as ARGB32. The unused fourth byte, at offsets 3, 7, 11 and
		// so on, is therefore set to opaque, or the picture could vanish.
		if (IsEqualGUID (pixelFormat, GUID_WICPixelFormat32bppBGR))
			for (size_t i = 3; i < made->pixels.size (); i += 4)
				made->pixels[i] = 255;
		*bitmap = made;
		return S_OK;
	}
	HRESULT createBrush (const D2D1_COLOR_F* color, ID2D1SolidColorBrush** brush)
	{
		if (!brush || !color)
			return E_POINTER;
		*brush = new (std::nothrow) StandInBrush (*color);
		return *brush ? S_OK : E_OUTOFMEMORY;
	}
	void drawLine (D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
	{
		calls.push_back (callText ("DrawLine", {p0.x, p0.y, p1.x, p1.y, width}));
		// The pattern of the shape calls: begin gives a prepared context or null, the path is
		// added, and stroke or fill paints it. Those two also destroy the context through finish,
		// so it must not be used afterwards.
		if (cairo_t* cr = begin (brush))
		{
			cairo_move_to (cr, p0.x, p0.y);
			cairo_line_to (cr, p1.x, p1.y);
			stroke (cr, width, style);
		}
	}
	void drawRectangle (const D2D1_RECT_F* r, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
	{
		// A null rectangle returns before the record is written, so such a call leaves no trace in
		// calls.
		if (!r)
			return;
		calls.push_back (callText ("DrawRectangle", {r->left, r->top, r->right, r->bottom, width}));
		if (cairo_t* cr = begin (brush))
		{
			cairo_rectangle (cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
			stroke (cr, width, style);
		}
	}
	void fillRectangle (const D2D1_RECT_F* r, ID2D1Brush* brush)
	{
		if (!r)
			return;
		calls.push_back (callText ("FillRectangle", {r->left, r->top, r->right, r->bottom}));
		if (cairo_t* cr = begin (brush))
		{
			cairo_rectangle (cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
			fill (cr);
		}
	}
	void drawEllipse (const D2D1_ELLIPSE* e, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
	{
		if (!e)
			return;
		calls.push_back (callText ("DrawEllipse", {e->point.x, e->point.y, e->radiusX, e->radiusY, width}));
		if (cairo_t* cr = begin (brush))
		{
			ellipsePath (cr, *e);
			stroke (cr, width, style);
		}
	}
	void fillEllipse (const D2D1_ELLIPSE* e, ID2D1Brush* brush)
	{
		if (!e)
			return;
		calls.push_back (callText ("FillEllipse", {e->point.x, e->point.y, e->radiusX, e->radiusY}));
		if (cairo_t* cr = begin (brush))
		{
			ellipsePath (cr, *e);
			fill (cr);
		}
	}
	void drawGeometry (ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style)
	{
		// Recorded before the null test, so a call without a geometry is still seen. The entry
		// holds the stroke width, not the figures.
		calls.push_back (callText ("DrawGeometry", {width}));
		if (!geometry)
			return;
		if (cairo_t* cr = begin (brush))
		{
			// The cast relies on the geometry having come from this library's factory. False asks
			// for all figures, since hollow ones have outlines too.
			geometryPath (cr, static_cast<StandInPathGeometry*> (geometry), false);
			stroke (cr, width, style);
		}
	}
	void fillGeometry (ID2D1Geometry* geometry, ID2D1Brush* brush)
	{
		calls.push_back ("FillGeometry");
		if (!geometry)
			return;
		if (cairo_t* cr = begin (brush))
		{
			// True leaves out the figures that were begun as hollow.
			geometryPath (cr, static_cast<StandInPathGeometry*> (geometry), true);
			fill (cr);
		}
	}
	void drawBitmap (ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
	                 D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source)
	{
		if (!bitmap)
			return;
		auto* b = static_cast<StandInBitmap*> (bitmap);
		// Without a destination the bitmap is drawn at the origin, one unit to a pixel; without a
		// source rectangle all of it is used. The record shows the rectangles after these
		// defaults.
		D2D1_RECT_F whole {0, 0, (FLOAT) b->width, (FLOAT) b->height};
		D2D1_RECT_F d = destination ? *destination : whole;
		D2D1_RECT_F s = source ? *source : whole;
		calls.push_back (callText ("DrawBitmap", {d.left, d.top, d.right, d.bottom, opacity, (double) interpolation,
		                                          s.left, s.top, s.right, s.bottom}));
		// An empty source rectangle would make the scale below divide by zero.
		if (b->width == 0 || b->height == 0 || s.right <= s.left || s.bottom <= s.top)
			return;
		// No brush is needed, because the image becomes the source further down.
		cairo_t* cr = begin (nullptr);
		if (!cr)
			return;
		cairo_surface_t* image = cairo_image_surface_create_for_data (b->pixels.data (), CAIRO_FORMAT_ARGB32,
		                                                              (int) b->width, (int) b->height,
		                                                              (int) b->width * 4);
		// The clip is set while coordinates are still those of the target; after the translation
		// and scaling the same numbers would mean another area.
		cairo_rectangle (cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
		cairo_clip (cr);
		cairo_translate (cr, d.left, d.top);
		// Maps the source rectangle onto the destination. From {10, 0, 20, 10} to {100, 50, 140,
		// 70} the scale is 4 by 2, and the source pixel (10, 0), shifted by -s.left and -s.top,
		// lands at (100, 50).
		cairo_scale (cr, (d.right - d.left) / (s.right - s.left), (d.bottom - d.top) / (s.bottom - s.top));
		cairo_set_source_surface (cr, image, -s.left, -s.top);
		cairo_pattern_set_filter (cairo_get_source (cr), interpolation == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR
		                                                     ? CAIRO_FILTER_BILINEAR
		                                                     : CAIRO_FILTER_NEAREST);
		// Samples beyond the image repeat its edge pixels. Otherwise bilinear filtering would mix
		// in transparency and leave pale borders.
		cairo_pattern_set_extend (cairo_get_source (cr), CAIRO_EXTEND_PAD);
		cairo_paint_with_alpha (cr, opacity);
		// The context's source pattern still holds a reference, so the image lives until finish
		// destroys the context.
		cairo_surface_destroy (image);
		finish (cr);
	}
	void drawText (const WCHAR* text, UINT length, IDWriteTextFormat* textFormat, const D2D1_RECT_F* r,
	               ID2D1Brush* brush)
	{
		if (!r || !textFormat)
			return;
		calls.push_back (callText ("DrawText", {(double) length, r->left, r->top, r->right, r->bottom}));
		// With a null text the call is recorded but nothing is drawn.
		cairo_t* cr = text ? begin (brush) : nullptr;
		if (!cr)
			return;
		// The extra character is room for the terminating null, which the resize below cuts off
		// again so that the family name compares cleanly.
		std::u16string family (textFormat->GetFontFamilyNameLength () + 1, u'\0');
		textFormat->GetFontFamilyName (family.data (), (UINT) family.size ());
		family.resize (std::char_traits<char16_t>::length (family.c_str ()));
		double em = textFormat->GetFontSize ();
		// Italic and oblique both ask for a slanted font: everything but the normal style counts.
		gdi::FontRealization* font = gdi::realizeFont (family, (int) textFormat->GetFontWeight (),
		                                               textFormat->GetFontStyle () != DWRITE_FONT_STYLE_NORMAL, em);
		gdi::GlyphRun run = gdi::layoutText (font, std::u16string_view (text, length), false);
		const gdi::DesignMetrics& m = font->design;
		double units = m.unitsPerEm > 0 ? m.unitsPerEm : 2048;
		// Font units become drawing units: with em 16, 2048 units per em and a winAscent of 1854
		// the ascent is about 14.5. A zero win value falls back to the hhea one, whose descender
		// is negative below the baseline, hence the sign.
		double ascent = (m.winAscent ? m.winAscent : m.hheaAscender) * em / units;
		double descent = (m.winDescent ? m.winDescent : -m.hheaDescender) * em / units;
		// Leading and near alignment: the text starts at the left edge, and y is the baseline, one
		// ascent below the top. The rectangle only places the text and does not clip it.
		double x = r->left, y = r->top + ascent;
		switch (textFormat->GetTextAlignment ())
		{
		case DWRITE_TEXT_ALIGNMENT_TRAILING: x = r->right - run.width; break;
		// A run 40 wide between 0 and 100 starts at 30.
		case DWRITE_TEXT_ALIGNMENT_CENTER: x = (r->left + r->right - run.width) / 2; break;
		default: break;
		}
		switch (textFormat->GetParagraphAlignment ())
		{
		case DWRITE_PARAGRAPH_ALIGNMENT_FAR: y = r->bottom - descent; break;
		// Centres ascent plus descent, then steps down to the baseline: for a height of 40, ascent
		// 15 and descent 5 the baseline is at 10 + 15 = 25.
		case DWRITE_PARAGRAPH_ALIGNMENT_CENTER: y = (r->top + r->bottom - ascent - descent) / 2 + ascent; break;
		default: break;
		}
		gdi::showGlyphs (cr, font, run, x, y, antialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
		finish (cr);
	}
	void setTransform (const D2D1_MATRIX_3X2_F* m)
	{
		if (!m)
			return;
		calls.push_back (callText ("SetTransform", {m->_11, m->_12, m->_21, m->_22, m->_31, m->_32}));
		// Replaces the old transform and is not combined with it. Clips pushed earlier stay where
		// they are, because they were stored after being transformed.
		transform = *m;
	}
	void setAntialiasMode (D2D1_ANTIALIAS_MODE mode)
	{
		calls.push_back (callText ("SetAntialiasMode", {(double) mode}));
		antialias = mode;
	}
	void pushClip (const D2D1_RECT_F* r, D2D1_ANTIALIAS_MODE mode)
	{
		if (!r)
			return;
		calls.push_back (callText ("PushAxisAlignedClip", {r->left, r->top, r->right, r->bottom, (double) mode}));
		// The rectangle is taken through the transform and kept as its bounds.
		double x0 = r->left, y0 = r->top, x1 = r->right, y1 = r->bottom;
		cairo_matrix_t m = toCairo (transform);
		// All four corners are needed, since a rotation can make any of them the outermost. Under
		// {0, 1, -1, 0, 0, 0} the rectangle {0, 0, 10, 10} becomes {-10, 0, 0, 10}.
		double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
		D2D1_RECT_F bounds {1e30f, 1e30f, -1e30f, -1e30f};
		for (int i = 0; i < 4; i++)
		{
			cairo_matrix_transform_point (&m, &xs[i], &ys[i]);
			bounds.left = std::min (bounds.left, (FLOAT) xs[i]);
			bounds.top = std::min (bounds.top, (FLOAT) ys[i]);
			bounds.right = std::max (bounds.right, (FLOAT) xs[i]);
			bounds.bottom = std::max (bounds.bottom, (FLOAT) ys[i]);
		}
		clips.push_back (bounds);
	}
	void popClip ()
	{
		calls.push_back ("PopAxisAlignedClip");
		// The method returns nothing, so a pop without a push is remembered and reported by
		// endDraw.
		if (clips.empty ())
			failure = D2DERR_WRONG_STATE;
		else
			clips.pop_back ();
	}
	void saveState (ID2D1DrawingStateBlock* block)
	{
		calls.push_back ("SaveDrawingState");
		// A null block is recorded and otherwise ignored. Clips are not part of the saved state.
		if (auto* b = static_cast<StandInStateBlock*> (block))
		{
			b->description.antialiasMode = antialias;
			b->description.transform = transform;
		}
	}
	void restoreState (ID2D1DrawingStateBlock* block)
	{
		calls.push_back ("RestoreDrawingState");
		if (auto* b = static_cast<StandInStateBlock*> (block))
		{
			antialias = b->description.antialiasMode;
			transform = b->description.transform;
		}
	}
	void clear (const D2D1_COLOR_F* color)
	{
		D2D1_COLOR_F c = color ? *color : D2D1_COLOR_F {0, 0, 0, 0};
		calls.push_back (callText ("Clear", {c.r, c.g, c.b, c.a}));
		cairo_t* cr = begin (nullptr);
		if (!cr)
			return;
		// Clear ignores the transform but keeps to the clip.
		cairo_identity_matrix (cr);
		// The source operator overwrites colour and alpha. With the usual blending, clearing to a
		// transparent colour would change nothing.
		cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba (cr, c.r, c.g, c.b, c.a);
		cairo_paint (cr);
		finish (cr);
	}
	void beginDraw ()
	{
		calls.push_back ("BeginDraw");
		// A second BeginDraw does not stop the pass; the error comes out at EndDraw.
		if (drawing)
			failure = D2DERR_WRONG_STATE;
		drawing = true;
		// Called after drawing is set and before any drawing call of the pass, so a DC target
		// starts from what the device context shows.
		started ();
	}
	HRESULT endDraw ()
	{
		calls.push_back ("EndDraw");
		if (!drawing)
			return D2DERR_WRONG_STATE;
		drawing = false;
		// Clips left on the stack outrank any remembered failure. Both are then reset, so the next
		// pass starts with neither.
		HRESULT result = clips.empty () ? failure : D2DERR_WRONG_STATE;
		clips.clear ();
		failure = S_OK;
		// The pixels are shown even when the pass failed; only the returned code tells of the
		// failure.
		present ();
		TargetControls& c = targetControls ();
		std::lock_guard<std::mutex> guard (c.lock);
		return c.endDrawResult != S_OK ? c.endDrawResult : result;
	}

	// ID2D1GdiInteropRenderTarget
	HRESULT getDC (D2D1_DC_INITIALIZE_MODE mode, HDC* dc)
	{
		if (!dc)
			return E_POINTER;
		*dc = nullptr;
		calls.push_back (callText ("GetDC", {(double) mode}));
		// A device context is lent only inside a pass, one at a time, by a target made for GDI use
		// that has pixels.
		if (!drawing || lentDC || !gdiCompatible || !pixels)
			return D2DERR_WRONG_STATE;
		// Clearing makes the pixels transparent black; any other mode leaves what was drawn so far
		// for GDI to draw over.
		if (mode == D2D1_DC_INITIALIZE_MODE_CLEAR)
			std::fill (pixels, pixels + (size_t) width * height * 4, 0);
		lentDC = createSurfaceDC (pixels, width, height, width * 4);
		*dc = lentDC;
		// When no context could be made, lentDC stays null, so a later call may try again.
		return lentDC ? S_OK : E_FAIL;
	}
	HRESULT releaseDC (const RECT* update)
	{
		// The update rectangle is only recorded; it does not limit anything.
		if (update)
			calls.push_back (callText ("ReleaseDC", {(double) update->left, (double) update->top,
			                                         (double) update->right, (double) update->bottom}));
		else
			calls.push_back ("ReleaseDC");
		if (!lentDC)
			return D2DERR_WRONG_STATE;
		// The handle the caller got from getDC is dead from here on.
		DeleteDC (lentDC);
		lentDC = nullptr;
		return S_OK;
	}

	D2D1_MATRIX_3X2_F transform = kIdentity;
	D2D1_ANTIALIAS_MODE antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;

protected:
	void setPixels (uint8_t* memory, int w, int h, bool opaque)
	{
		if (surface)
			cairo_surface_destroy (surface);
		surface = nullptr;
		pixels = memory, width = w, height = h;
		// An empty target has no surface, and begin then returns null, so drawing on it does
		// nothing and is no error.
		if (w > 0 && h > 0)
			surface = cairo_image_surface_create_for_data (memory, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
			                                               w, h, w * 4);
	}
	// A pass starts: the kinds of target that copy pixels in do it here.
	virtual void started () {}
	// A pass ended: the kinds of target that show their pixels do it here.
	virtual void present () {}

	// Backing memory of targets that do not draw into a WIC bitmap; it stays empty in those that
	// do.
	std::vector<uint8_t> own;

private:
	// A context with the clips, the transform, the antialias mode and the
	// brush's colour; null when nothing can be drawn.
	cairo_t* begin (ID2D1Brush* brush)
	{
		// Drawing outside a pass is remembered here. beginDraw does not reset it, so the next
		// endDraw reports it.
		if (!drawing)
		{
			failure = D2DERR_WRONG_STATE;
			return nullptr;
		}
		if (!surface)
			return nullptr;
		cairo_surface_flush (surface);
		cairo_t* cr = cairo_create (surface);
		// Clips are kept in pixels, so they are applied before the transform is set. Each
		// cairo_clip narrows the one before, which leaves the area common to all.
		for (const D2D1_RECT_F& clip : clips)
		{
			cairo_rectangle (cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
			cairo_clip (cr);
		}
		cairo_matrix_t m = toCairo (transform);
		cairo_set_matrix (cr, &m);
		cairo_set_antialias (cr, antialias == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE
		                                                                  : CAIRO_ANTIALIAS_DEFAULT);
		// A caller that passes null on purpose, such as clear or drawBitmap, sets its own source
		// afterwards.
		if (brush)
		{
			// The cast relies on each brush being a StandInBrush. cairo takes the colour without
			// premultiplied alpha and does the multiplication itself.
			const D2D1_COLOR_F& c = static_cast<StandInBrush*> (static_cast<ID2D1SolidColorBrush*> (brush))->color;
			cairo_set_source_rgba (cr, c.r, c.g, c.b, c.a);
		}
		return cr;
	}
	// Ends what begin started. Flushing brings the drawing into the pixel memory, where present
	// and getDC read it; marking it dirty makes cairo look at that memory again, since others may
	// write there too.
	void finish (cairo_t* cr)
	{
		cairo_destroy (cr);
		cairo_surface_flush (surface);
		cairo_surface_mark_dirty (surface);
	}
	void stroke (cairo_t* cr, FLOAT width, ID2D1StrokeStyle* style)
	{
		// The width is in drawing units, so a scaling transform thickens the line along with the
		// shape.
		cairo_set_line_width (cr, width);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
		cairo_set_line_join (cr, CAIRO_LINE_JOIN_MITER);
		if (auto* s = static_cast<StandInStrokeStyle*> (style))
		{
			// cairo has one cap setting for both ends of a line, and the start cap supplies it.
			switch (s->properties.startCap)
			{
			case D2D1_CAP_STYLE_ROUND: cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND); break;
			case D2D1_CAP_STYLE_SQUARE: cairo_set_line_cap (cr, CAIRO_LINE_CAP_SQUARE); break;
			default: break;
			}
			switch (s->properties.lineJoin)
			{
			case D2D1_LINE_JOIN_ROUND: cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND); break;
			case D2D1_LINE_JOIN_BEVEL: cairo_set_line_join (cr, CAIRO_LINE_JOIN_BEVEL); break;
			default: break;
			}
			cairo_set_miter_limit (cr, s->properties.miterLimit);
			if (s->properties.dashStyle == D2D1_DASH_STYLE_CUSTOM && !s->dashes.empty ())
			{
				// Direct2D's dashes are in line widths.
				std::vector<double> dashes;
				for (FLOAT d : s->dashes)
					dashes.push_back (d * width);
				// With a width of 2 the dashes {3, 1} become {6, 2}, and an offset of 1 becomes 2.
				cairo_set_dash (cr, dashes.data (), (int) dashes.size (), s->properties.dashOffset * width);
			}
		}
		cairo_stroke (cr);
		finish (cr);
	}
	void fill (cairo_t* cr)
	{
		cairo_fill (cr);
		finish (cr);
	}
	static void ellipsePath (cairo_t* cr, const D2D1_ELLIPSE& e)
	{
		// A zero radius would give cairo a matrix without an inverse and put the context into an
		// error state. Such an ellipse adds no path, so nothing is drawn.
		if (e.radiusX <= 0 || e.radiusY <= 0)
			return;
		cairo_save (cr);
		cairo_translate (cr, e.point.x, e.point.y);
		cairo_scale (cr, e.radiusX, e.radiusY);
		cairo_arc (cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
		// The stretched coordinates are dropped before stroking, so the outline is equally thick
		// all round; the path keeps its shape.
		cairo_restore (cr);
	}
	// Puts the wanted figures into one path, so that a single fill or stroke covers them together.
	static void geometryPath (cairo_t* cr, StandInPathGeometry* geometry, bool filledOnly)
	{
		for (const D2DFigure& figure : geometry->getFigures ())
		{
			if (filledOnly && !figure.filled)
				continue;
			cairo_move_to (cr, figure.start.x, figure.start.y);
			for (const D2DFigure::Segment& s : figure.segments)
			{
				if (s.bezier)
					cairo_curve_to (cr, s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y, s.points[2].x,
					                s.points[2].y);
				else
					cairo_line_to (cr, s.points[0].x, s.points[0].y);
			}
			// Filling treats each figure as closed. When stroking, an open figure must not get the
			// extra line back to its start.
			if (figure.closed || filledOnly)
				cairo_close_path (cr);
		}
	}

	cairo_surface_t* surface = nullptr;
	wic::Bitmap* wicBitmap = nullptr;
	// Bounds in pixels, innermost last; begin applies all of them.
	std::vector<D2D1_RECT_F> clips;
	bool drawing = false;
	// An error from a call that returns nothing, kept until endDraw hands it out and resets it.
	HRESULT failure = S_OK;
	// Not null from getDC until releaseDC, which is how a second loan is refused.
	HDC lentDC = nullptr;
};

// The interfaces of one render target over a core. Interface is
// ID2D1RenderTarget or one that extends it.
template <class Interface, const IID& interfaceId, class Core>
class StandInTarget: public ModuleObject<Interface, interfaceId>, public ID2D1GdiInteropRenderTarget, public Core
{
	using Base = ModuleObject<Interface, interfaceId>;

public:
	template <class... Args>
	explicit StandInTarget (Args&&... args): Base (kD2DModule), Core (args...)
	{
	}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		if (!this->enter ())
			return E_FAIL;
		// The way coreOf gets from an interface to the core. No reference is added, so the pointer
		// is good only as long as the target. It must be stored as a TargetCore*, because coreOf
		// casts the void* back to exactly that type.
		if (IsEqualIID (iid, kTargetCoreId))
		{
			*object = static_cast<TargetCore*> (this);
			return S_OK;
		}
		if (IsEqualIID (iid, IID_ID2D1GdiInteropRenderTarget))
		{
			// A target not made for GDI use denies having this interface, so a program finds out
			// here and not first in GetDC.
			if (!this->gdiCompatible)
				return E_NOINTERFACE;
			AddRef ();
			*object = static_cast<ID2D1GdiInteropRenderTarget*> (this);
			return S_OK;
		}
		if (IsEqualIID (iid, IID_ID2D1RenderTarget))
		{
			AddRef ();
			*object = static_cast<ID2D1RenderTarget*> (static_cast<Interface*> (this));
			return S_OK;
		}
		return Base::QueryInterface (iid, object);
	}
	// Both interface bases declare AddRef and Release. Overriding them here sends calls through
	// either pointer to the same count.
	ULONG AddRef () override { return Base::AddRef (); }
	ULONG Release () override { return Base::Release (); }

	HRESULT CreateBitmap (D2D1_SIZE_U size, const void* data, UINT pitch, const D2D1_BITMAP_PROPERTIES*,
	                      ID2D1Bitmap** bitmap) override
	{
		// The pattern of the methods below: ask enter first, then forward to the core. A refused
		// call returns E_FAIL or does nothing, and is not recorded. The "this->" is needed because
		// the bases depend on template parameters.
		return this->enter () ? this->createBitmap (size, data, pitch, bitmap) : E_FAIL;
	}
	HRESULT CreateBitmapFromWicBitmap (IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES*,
	                                   ID2D1Bitmap** bitmap) override
	{
		return this->enter () ? this->createBitmapFromWic (source, bitmap) : E_FAIL;
	}
	HRESULT CreateSolidColorBrush (const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES*,
	                               ID2D1SolidColorBrush** brush) override
	{
		return this->enter () ? this->createBrush (color, brush) : E_FAIL;
	}
	void DrawLine (D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override
	{
		if (this->enter ())
			this->drawLine (p0, p1, brush, width, style);
	}
	void DrawRectangle (const D2D1_RECT_F* r, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override
	{
		if (this->enter ())
			this->drawRectangle (r, brush, width, style);
	}
	void FillRectangle (const D2D1_RECT_F* r, ID2D1Brush* brush) override
	{
		if (this->enter ())
			this->fillRectangle (r, brush);
	}
	void DrawEllipse (const D2D1_ELLIPSE* e, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override
	{
		if (this->enter ())
			this->drawEllipse (e, brush, width, style);
	}
	void FillEllipse (const D2D1_ELLIPSE* e, ID2D1Brush* brush) override
	{
		if (this->enter ())
			this->fillEllipse (e, brush);
	}
	void DrawGeometry (ID2D1Geometry* g, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override
	{
		if (this->enter ())
			this->drawGeometry (g, brush, width, style);
	}
	void FillGeometry (ID2D1Geometry* g, ID2D1Brush* brush, ID2D1Brush*) override
	{
		if (this->enter ())
			this->fillGeometry (g, brush);
	}
	void DrawBitmap (ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
	                 D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source) override
	{
		if (this->enter ())
			this->drawBitmap (bitmap, destination, opacity, interpolation, source);
	}
	void DrawText (const WCHAR* text, UINT length, IDWriteTextFormat* format, const D2D1_RECT_F* r, ID2D1Brush* brush,
	               D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE) override
	{
		if (this->enter ())
			this->drawText (text, length, format, r, brush);
	}
	void SetTransform (const D2D1_MATRIX_3X2_F* m) override
	{
		if (this->enter ())
			this->setTransform (m);
	}
	void GetTransform (D2D1_MATRIX_3X2_F* m) override
	{
		if (this->enter () && m)
			*m = this->transform;
	}
	void SetAntialiasMode (D2D1_ANTIALIAS_MODE mode) override
	{
		if (this->enter ())
			this->setAntialiasMode (mode);
	}
	D2D1_ANTIALIAS_MODE GetAntialiasMode () override
	{
		return this->enter () ? this->antialias : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
	}
	void PushAxisAlignedClip (const D2D1_RECT_F* r, D2D1_ANTIALIAS_MODE mode) override
	{
		if (this->enter ())
			this->pushClip (r, mode);
	}
	void PopAxisAlignedClip () override
	{
		if (this->enter ())
			this->popClip ();
	}
	void SaveDrawingState (ID2D1DrawingStateBlock* block) override
	{
		if (this->enter ())
			this->saveState (block);
	}
	void RestoreDrawingState (ID2D1DrawingStateBlock* block) override
	{
		if (this->enter ())
			this->restoreState (block);
	}
	void Clear (const D2D1_COLOR_F* color) override
	{
		if (this->enter ())
			this->clear (color);
	}
	void BeginDraw () override
	{
		if (this->enter ())
			this->beginDraw ();
	}
	HRESULT EndDraw (D2D1_TAG* tag1, D2D1_TAG* tag2) override
	{
		// The tags are set to zero even when the call is refused, so the caller never reads
		// undefined values.
		if (tag1)
			*tag1 = 0;
		if (tag2)
			*tag2 = 0;
		return this->enter () ? this->endDraw () : E_FAIL;
	}
	D2D1_PIXEL_FORMAT GetPixelFormat () override { return this->format; }
	// Fixed at 96, where a device-independent unit is one pixel. GetSize and GetPixelSize
	// therefore give the same numbers.
	void GetDpi (FLOAT* dpiX, FLOAT* dpiY) override
	{
		if (dpiX)
			*dpiX = 96;
		if (dpiY)
			*dpiY = 96;
	}
	D2D1_SIZE_F GetSize () override { return {(FLOAT) this->width, (FLOAT) this->height}; }
	D2D1_SIZE_U GetPixelSize () override { return {(UINT) this->width, (UINT) this->height}; }

	HRESULT GetDC (D2D1_DC_INITIALIZE_MODE mode, HDC* dc) override
	{
		return this->enter () ? this->getDC (mode, dc) : E_FAIL;
	}
	HRESULT ReleaseDC (const RECT* update) override { return this->enter () ? this->releaseDC (update) : E_FAIL; }
};

// Own pixels copied from the bound device context at each BeginDraw and back at EndDraw.
class DCCore: public TargetCore
{
public:
	using TargetCore::TargetCore;

	HRESULT bind (HDC target, const RECT* subRect)
	{
		calls.push_back (subRect ? callText ("BindDC", {(double) subRect->left, (double) subRect->top,
		                                                (double) subRect->right, (double) subRect->bottom})
		                         : std::string ("BindDC"));
		{
			// The inner block frees the lock before the rest of the binding. A forced failure,
			// like the argument check below, leaves an earlier binding as it was.
			TargetControls& c = targetControls ();
			std::lock_guard<std::mutex> guard (c.lock);
			if (c.bindFails)
				return E_FAIL;
		}
		if (!target || !subRect || subRect->right <= subRect->left || subRect->bottom <= subRect->top)
			return E_INVALIDARG;
		dc = target;
		area = *subRect;
		// {10, 20, 110, 70} gives 100 by 50 pixels, whose pixel (0, 0) stands for (10, 20) in the
		// device context. Binding again discards what was drawn.
		useOwnPixels (area.right - area.left, area.bottom - area.top);
		return S_OK;
	}

protected:
	void started () override { copy (true); }
	void present () override { copy (false); }

private:
	// True copies from the bound context into the pixels, false copies back. A temporary context
	// over the pixels lets BitBlt do both. Before the first successful bind there is nothing to
	// copy.
	void copy (bool in)
	{
		if (!dc || !pixels)
			return;
		HDC mine = createSurfaceDC (pixels, width, height, width * 4);
		if (!mine)
			return;
		if (in)
			BitBlt (mine, 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
		else
			BitBlt (dc, area.left, area.top, width, height, mine, 0, 0, SRCCOPY);
		DeleteDC (mine);
	}

	// Belongs to the caller and is used at each BeginDraw and EndDraw, so it must stay valid until
	// the last pass is over.
	HDC dc = nullptr;
	RECT area {};
};

// Own pixels shown in the window's client area at each EndDraw.
class HwndCore: public TargetCore
{
public:
	// The window is only remembered, not owned. Passing false means that such a target lends no
	// device context, whatever usage the program asked for.
	HwndCore (const D2D1_PIXEL_FORMAT& format, HWND window, D2D1_SIZE_U size)
	: TargetCore (format, false), window (window)
	{
		useOwnPixels ((int) size.width, (int) size.height);
	}

	HRESULT resize (const D2D1_SIZE_U* size)
	{
		if (!size)
			return E_INVALIDARG;
		calls.push_back (callText ("Resize", {(double) size->width, (double) size->height}));
		// The old picture is not carried over; the new area starts transparent black and has to be
		// drawn again.
		useOwnPixels ((int) size->width, (int) size->height);
		return S_OK;
	}

	HWND window;

protected:
	void present () override
	{
		HDC dc = ::GetDC (window);
		if (!dc)
			return;
		HDC mine = createSurfaceDC (pixels, width, height, width * 4);
		// The window's context is given back below even when no context over the pixels could be
		// made.
		if (mine)
		{
			BitBlt (dc, 0, 0, width, height, mine, 0, 0, SRCCOPY);
			DeleteDC (mine);
		}
		::ReleaseDC (window, dc);
	}
};

class WicTarget: public StandInTarget<ID2D1RenderTarget, IID_ID2D1RenderTarget, TargetCore>
{
public:
	WicTarget (const D2D1_PIXEL_FORMAT& format, bool gdiCompatible, wic::Bitmap* bitmap)
	: StandInTarget (format, gdiCompatible)
	{
		// Done in the body because the core's constructor takes only the format and the GDI flag.
		useWicBitmap (bitmap);
	}
};

class DCTarget: public StandInTarget<ID2D1DCRenderTarget, IID_ID2D1DCRenderTarget, DCCore>
{
public:
	using StandInTarget::StandInTarget;

	HRESULT BindDC (HDC dc, const RECT* subRect) override { return enter () ? bind (dc, subRect) : E_FAIL; }
};

class HwndTarget: public StandInTarget<ID2D1HwndRenderTarget, IID_ID2D1HwndRenderTarget, HwndCore>
{
public:
	using StandInTarget::StandInTarget;

	HRESULT Resize (const D2D1_SIZE_U* size) override { return enter () ? resize (size) : E_FAIL; }
	HWND GetHwnd () override { return enter () ? window : nullptr; }
};

// The core behind a target, or null when the target is null or refuses the call. No reference is
// taken, so callers have nothing to release.
TargetCore* coreOf (ID2D1RenderTarget* target)
{
	void* core = nullptr;
	if (!target || FAILED (target->QueryInterface (kTargetCoreId, &core)))
		return nullptr;
	return static_cast<TargetCore*> (core);
}

HRESULT StandInBitmap::CopyFromRenderTarget (const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
                                             const D2D1_RECT_U* srcRect)
{
	if (!enter ())
		return E_FAIL;
	TargetCore* core = coreOf (renderTarget);
	if (!core || !core->pixels)
		return E_INVALIDARG;
	D2D1_RECT_U whole {0, 0, (UINT) core->width, (UINT) core->height};
	D2D1_RECT_U s = srcRect ? *srcRect : whole;
	D2D1_POINT_2U d = destPoint ? *destPoint : D2D1_POINT_2U {0, 0};
	// The order matters: left and top are checked before the unsigned subtractions, which would
	// otherwise wrap round. An empty rectangle passes and copies nothing.
	if (s.right > whole.right || s.bottom > whole.bottom || s.left > s.right || s.top > s.bottom
	    || d.x + (s.right - s.left) > width || d.y + (s.bottom - s.top) > height)
		return E_INVALIDARG;
	// Recorded with the target that is read from, since a bitmap keeps no record of its own.
	core->calls.push_back (callText ("CopyFromRenderTarget", {(double) s.left, (double) s.top, (double) s.right,
	                                                          (double) s.bottom}));
	// For s = {10, 5, 14, 7}, d = (1, 2) and a bitmap 8 wide, row 5 goes to byte (2·8 + 1)·4 = 68
	// and row 6 to byte 100, 16 bytes each.
	for (UINT y = s.top; y < s.bottom; y++)
		std::memcpy (pixels.data () + ((size_t) (d.y + y - s.top) * width + d.x) * 4,
		             core->pixels + ((size_t) y * core->width + s.left) * 4, (size_t) (s.right - s.left) * 4);
	return S_OK;
}

// The channel layout is always BGRA with 8 bits. Only the alpha mode can be chosen, and
// unknownAlpha steps in when the properties are missing or leave it unknown.
D2D1_PIXEL_FORMAT targetFormat (const D2D1_RENDER_TARGET_PROPERTIES* properties, D2D1_ALPHA_MODE unknownAlpha)
{
	D2D1_PIXEL_FORMAT format {DXGI_FORMAT_B8G8R8A8_UNORM, unknownAlpha};
	if (properties && properties->pixelFormat.alphaMode != D2D1_ALPHA_MODE_UNKNOWN)
		format.alphaMode = properties->pixelFormat.alphaMode;
	return format;
}

bool gdiCompatible (const D2D1_RENDER_TARGET_PROPERTIES* properties)
{
	return properties && (properties->usage & D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
}

} // namespace

HRESULT newStrokeStyle (const D2D1_STROKE_STYLE_PROPERTIES* properties,
                                                     const FLOAT* dashes, UINT count, ID2D1StrokeStyle** strokeStyle)
{
	if (!strokeStyle || !properties)
		return E_POINTER;
	*strokeStyle = new (std::nothrow) StandInStrokeStyle (*properties, dashes, count);
	TargetControls& c = targetControls ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.strokeStyles++;
	return *strokeStyle ? S_OK : E_OUTOFMEMORY;
}

HRESULT newDrawingStateBlock (const D2D1_DRAWING_STATE_DESCRIPTION* description,
                                                           ID2D1DrawingStateBlock** block)
{
	if (!block)
		return E_POINTER;
	// Used when the program gives no description: antialiasing on, tags zero and no transform.
	D2D1_DRAWING_STATE_DESCRIPTION d {D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, 0, 0, 0, kIdentity};
	*block = new (std::nothrow) StandInStateBlock (description ? *description : d);
	return *block ? S_OK : E_OUTOFMEMORY;
}

HRESULT newWicBitmapTarget (IWICBitmap* target,
                                                         const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                         ID2D1RenderTarget** renderTarget)
{
	if (!renderTarget)
		return E_POINTER;
	*renderTarget = nullptr;
	wic::Bitmap* bitmap = wic::bitmapOf (target);
	if (!bitmap)
		return E_INVALIDARG;
	bool premultiplied = IsEqualGUID (bitmap->format, kPBGRA);
	bool opaque = IsEqualGUID (bitmap->format, GUID_WICPixelFormat32bppBGR);
	// Only the two layouts that cairo can draw into directly are accepted, because the target
	// works in the bitmap's own memory.
	if (!premultiplied && !opaque)
		return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
	D2D1_PIXEL_FORMAT format =
	    targetFormat (properties, premultiplied ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE);
	*renderTarget = new (std::nothrow) WicTarget (format, gdiCompatible (properties), bitmap);
	return *renderTarget ? S_OK : E_OUTOFMEMORY;
}

HRESULT newHwndTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                    const D2D1_HWND_RENDER_TARGET_PROPERTIES* window,
                                                    ID2D1HwndRenderTarget** renderTarget)
{
	if (!renderTarget || !window)
		return E_POINTER;
	*renderTarget = nullptr;
	if (!IsWindow (window->hwnd))
		return E_INVALIDARG;
	D2D1_PIXEL_FORMAT format = targetFormat (properties, D2D1_ALPHA_MODE_IGNORE);
	*renderTarget = new (std::nothrow) HwndTarget (format, window->hwnd, window->pixelSize);
	return *renderTarget ? S_OK : E_OUTOFMEMORY;
}

HRESULT newDCTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                  ID2D1DCRenderTarget** renderTarget)
{
	// The properties are required here, since the pixel format is read from them without a
	// default.
	if (!renderTarget || !properties)
		return E_POINTER;
	*renderTarget = nullptr;
	// A DC target needs a format it can hand to GDI.
	if (properties->pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM)
		return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
	*renderTarget = new (std::nothrow) DCTarget (targetFormat (properties, D2D1_ALPHA_MODE_IGNORE),
	                                             gdiCompatible (properties));
	return *renderTarget ? S_OK : E_OUTOFMEMORY;
}

} // namespace winposix

namespace winposix::testing {

// Returns a copy, so the list stays as it is while the target records more. A target that refuses
// the call gives an empty list.
std::vector<std::string> renderTargetCalls (ID2D1RenderTarget* target)
{
	TargetCore* core = coreOf (target);
	return core ? core->calls : std::vector<std::string> ();
}

void clearRenderTargetCalls (ID2D1RenderTarget* target)
{
	if (TargetCore* core = coreOf (target))
		core->calls.clear ();
}

void setBindDCFails (bool fails)
{
	TargetControls& c = targetControls ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.bindFails = fails;
}

void setEndDrawResult (HRESULT result)
{
	TargetControls& c = targetControls ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.endDrawResult = result;
}

// Counts over the whole process and is not reset, so a test should compare the numbers before and
// after.
int strokeStylesMade ()
{
	TargetControls& c = targetControls ();
	std::lock_guard<std::mutex> guard (c.lock);
	return c.strokeStyles;
}

} // namespace winposix::testing
