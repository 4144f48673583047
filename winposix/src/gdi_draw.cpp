// GDI drawing: rectangles, lines, blits and alpha blending.

#include "gdi.h"
#include "paint_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winposix::gdi;

namespace {

// Draws lines, fills and blits into the cairo image surface of a DC, by two kinds of route. Where
// the geometry allows it, pixels are written straight into surface memory, limited to the DC's
// drawable area; otherwise cairo draws through the DC's context. Direct writers flush the surface
// before touching its memory and mark it dirty afterwards, so that cairo and the raw pixels agree.
// Lines and fills change colour bytes and keep alpha, while SRCCOPY blits copy alpha too. The
// public functions at the end check their arguments and hand over to drawLines, blit or the fill
// helpers.
struct Pixels
{
	uint8_t* data;
	int stride;
	int width;
	int height;
};

Pixels pixelsOf (cairo_surface_t* s)
{
	// Flushing first brings pending cairo drawing into memory. Whoever writes through the returned
	// pointer must mark the surface dirty afterwards.
	cairo_surface_flush (s);
	return {cairo_image_surface_get_data (s), cairo_image_surface_get_stride (s), cairo_image_surface_get_width (s),
	        cairo_image_surface_get_height (s)};
}

// Transforms a logical point and rounds to the nearest pixel. Floor of x + 0.5 sends halves upward
// for both signs, so 2.5 gives 3 and -1.5 gives -1; a plain cast would round differently on either
// side of zero.
void toDevice (const cairo_matrix_t& m, double x, double y, int& dx, int& dy)
{
	cairo_matrix_transform_point (&m, &x, &y);
	dx = (int) std::floor (x + 0.5);
	dy = (int) std::floor (y + 0.5);
}

// One scale factor for pen widths, the square root of the area scale: 2 across and 8 down gives 4.
// The absolute value makes mirrored matrices work as well.
double deviceScale (const cairo_matrix_t& m)
{
	return std::sqrt (std::fabs (m.xx * m.yy - m.xy * m.yx));
}

// Cosmetic (one pixel) lines, drawn as GDI draws them: every pixel from the
// start up to, and not including, the end point.
struct CosmeticPen
{
	std::vector<int> pattern;  // alternating on and off runs; empty: solid
	int position = 0;
	COLORREF color;
	bool opaqueGaps;
	COLORREF gapColor;

	// Whether the next pixel is on; advances the style.
	bool next ()
	{
		if (pattern.empty ())
			return true;
		// Finds the run that holds the current position within one period. With {18, 6} the period
		// is 24: position 20 passes the first run, leaving 2 in run 1, and odd runs are gaps. The
		// runs must add up to more than zero, or the remainder would divide by zero.
		int total = 0;
		for (int v : pattern)
			total += v;
		int p = position++ % total, i = 0;
		while (p >= pattern[i])
			p -= pattern[i++];
		return (i % 2) == 0;
	}
};

// Sets the three colour bytes of one pixel if it lies inside both the surface and the area. The
// fourth byte, alpha, is left alone.
void plot (const Pixels& px, cairo_region_t* area, int x, int y, COLORREF c)
{
	if (x < 0 || y < 0 || x >= px.width || y >= px.height || !cairo_region_contains_point (area, x, y))
		return;
	uint8_t* p = px.data + (ptrdiff_t) y * px.stride + x * 4;
	p[0] = GetBValue (c);
	p[1] = GetGValue (c);
	p[2] = GetRValue (c);
}

// Bresenham's line in all directions, with the end point left out. From (0,0) to (3,1) it visits
// (0,0), (1,0) and (2,1) and stops on reaching (3,1). Equal end points draw nothing.
void cosmeticSegment (const Pixels& px, cairo_region_t* area, int x0, int y0, int x1, int y1, CosmeticPen& pen)
{
	int dx = std::abs (x1 - x0), dy = -std::abs (y1 - y0);
	int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	int err = dx + dy;
	while (x0 != x1 || y0 != y1)
	{
		// The style advances for each pixel visited, even one that plot then clips away, so the
		// dashes stay in place whatever part of the line is visible. In transparent mode gaps are
		// simply skipped.
		if (pen.next ())
			plot (px, area, x0, y0, pen.color);
		else if (pen.opaqueGaps)
			plot (px, area, x0, y0, pen.gapColor);
		int e2 = 2 * err;
		if (e2 >= dy)
		{
			err += dy;
			x0 += sx;
		}
		if (e2 <= dx)
		{
			err += dx;
			y0 += sy;
		}
	}
}

CosmeticPen cosmeticPen (const DC* dc)
{
	CosmeticPen p;
	p.color = dc->pen->color;
	p.opaqueGaps = dc->bkMode == OPAQUE;
	p.gapColor = dc->bkColor;
	switch (dc->pen->lineStyle ())
	{
	case PS_DASH: p.pattern = {18, 6}; break;
	case PS_DOT: p.pattern = {3, 3}; break;
	case PS_DASHDOT: p.pattern = {9, 6, 3, 6}; break;
	case PS_DASHDOTDOT: p.pattern = {9, 3, 3, 3, 3, 3}; break;
	case PS_ALTERNATE: p.pattern = {1, 1}; break;
	case PS_USERSTYLE:
		// Each run is at least one pixel long, which keeps the period above zero for the remainder
		// in CosmeticPen::next.
		for (DWORD v : dc->pen->userStyle)
			p.pattern.push_back (std::max<int> (1, (int) v));
		// An odd number of runs is doubled so that on and off keep alternating across the wrap:
		// {5, 2, 3} becomes {5, 2, 3, 5, 2, 3}, where the second 5 is a gap. Without this the last
		// and first runs would both be on.
		if (p.pattern.size () % 2)
			p.pattern.insert (p.pattern.end (), p.pattern.begin (), p.pattern.end ());
		break;
	default: break;
	}
	return p;
}

// Wide and geometric pens through cairo, in device space with pixel centres
// on whole coordinates.
void geometricLines (DC* dc, const POINT* points, const DWORD* counts, DWORD lines)
{
	const Pen* pen = dc->pen;
	cairo_t* cr = dc->context ();
	if (!cr)
		return;
	cairo_matrix_t m = dc->matrix ();
	// Points are transformed by hand below and the context's own matrix is dropped, so that the
	// pen keeps a uniform width even when the two axes scale differently.
	cairo_identity_matrix (cr);
	double scale = deviceScale (m);
	const POINT* p = points;
	for (DWORD l = 0; l < lines; l++)
	{
		for (DWORD i = 0; i < counts[l]; i++)
		{
			double x = p[i].x, y = p[i].y;
			cairo_matrix_transform_point (&m, &x, &y);
			// The half pixel moves a whole coordinate from the corner of a pixel to its centre,
			// where the stroke is centred.
			if (i == 0)
				cairo_move_to (cr, x + 0.5, y + 0.5);
			else
				cairo_line_to (cr, x + 0.5, y + 0.5);
		}
		p += counts[l];
	}
	// A line is at least one pixel wide however far the scale shrinks it: a pen of width 1 at
	// scale 0.25 still strokes at 1.
	double width = std::max (1.0, pen->width * scale);
	cairo_set_line_width (cr, width);
	cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
	cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
	// Only extended pens carry cap and join bits that count; other pens keep the round defaults,
	// as do extended pens with neither of the listed values.
	if (pen->extended)
	{
		switch (pen->style & PS_ENDCAP_MASK)
		{
		case PS_ENDCAP_SQUARE: cap = CAIRO_LINE_CAP_SQUARE; break;
		case PS_ENDCAP_FLAT: cap = CAIRO_LINE_CAP_BUTT; break;
		default: break;
		}
		switch (pen->style & PS_JOIN_MASK)
		{
		case PS_JOIN_BEVEL: join = CAIRO_LINE_JOIN_BEVEL; break;
		case PS_JOIN_MITER: join = CAIRO_LINE_JOIN_MITER; break;
		default: break;
		}
	}
	cairo_set_line_cap (cr, cap);
	cairo_set_line_join (cr, join);
	cairo_set_miter_limit (cr, 10.0);
	std::vector<double> dashes;
	switch (pen->lineStyle ())
	{
	case PS_DASH: dashes = {3, 1}; break;
	case PS_DOT: dashes = {1, 1}; break;
	case PS_DASHDOT: dashes = {3, 1, 1, 1}; break;
	case PS_DASHDOTDOT: dashes = {3, 1, 1, 1, 1, 1}; break;
	default: break;
	}
	// The built-in styles are in multiples of the line width, so PS_DASH at width 4 is 12 on and 4
	// off. User styles are added after this step because their lengths are logical units, which
	// take the scale and not the width.
	for (double& d : dashes)
		d *= width;
	if (pen->lineStyle () == PS_USERSTYLE)
		for (DWORD v : pen->userStyle)
			dashes.push_back (v * scale);
	if (!dashes.empty ())
		cairo_set_dash (cr, dashes.data (), (int) dashes.size (), 0);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	setSourceColor (cr, pen->color);
	double x0, y0, x1, y1;
	// The extents bound the stroke with its width, caps and joins. They come out in surface
	// coordinates because the matrix is the identity, which is what the integer form of
	// AlphaKeeper takes.
	cairo_stroke_extents (cr, &x0, &y0, &x1, &y1);
	{
		// The keeper must exist before the stroke and end after the flush, so that it handles
		// alpha when the stroke is already in memory. One pixel of margin on each side covers
		// rounding at the edges.
		AlphaKeeper keep (dc->surface, (int) std::floor (x0) - 1, (int) std::floor (y0) - 1, (int) std::ceil (x1) + 1, (int) std::ceil (y1) + 1);
		cairo_stroke (cr);
		cairo_surface_flush (dc->surface);
	}
	cairo_destroy (cr);
}

// Shared by Polyline and PolyPolyline. The points of successive lines lie one after another, and
// counts says how many belong to each.
BOOL drawLines (HDC handle, const POINT* points, const DWORD* counts, DWORD lines)
{
	DC* dc = toDC (handle);
	if (!dc || !points || !counts)
		return FALSE;
	// The counts are checked before anything is drawn, so one line with fewer than two points
	// fails the call with no partial output.
	for (DWORD l = 0; l < lines; l++)
		if (counts[l] < 2)
			return FALSE;
	if (!dc->surface || dc->pen->lineStyle () == PS_NULL)
		return TRUE;
	if (dc->pen->geometric ())
	{
		geometricLines (dc, points, counts, lines);
		return TRUE;
	}
	Pixels px = pixelsOf (dc->surface);
	cairo_region_t* area = dc->drawableArea ();
	cairo_matrix_t m = dc->matrix ();
	// One pen state serves the whole call, so a dash pattern runs on through corners and from one
	// polyline into the next.
	CosmeticPen pen = cosmeticPen (dc);
	const POINT* p = points;
	for (DWORD l = 0; l < lines; l++)
	{
		// Each segment omits its end point, which the next segment draws as its start. The last
		// point of each polyline therefore stays undrawn.
		for (DWORD i = 0; i + 1 < counts[l]; i++)
		{
			int x0, y0, x1, y1;
			toDevice (m, p[i].x, p[i].y, x0, y0);
			toDevice (m, p[i + 1].x, p[i + 1].y, x1, y1);
			cosmeticSegment (px, area, x0, y0, x1, y1, pen);
		}
		p += counts[l];
	}
	cairo_region_destroy (area);
	cairo_surface_mark_dirty (dc->surface);
	return TRUE;
}

// Raster operations of three operands (pattern, source, destination) applied
// to the colour bits; index byte of the operation code.
uint32_t rop3 (uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
	uint32_t result = 0;
	// Bit i of the code is the result for one combination of operand bits: 4 for pattern, 2 for
	// source, 1 for destination. Code 0x88 has bits 3 and 7 set, both with source and destination
	// on, so the result is source AND destination whatever the pattern.
	for (int i = 0; i < 8; i++)
		if (code & (1 << i))
			result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
	return result;
}

bool usesSource (DWORD rop)
{
	uint8_t code = (uint8_t) (rop >> 16);
	// Compares the result bits with source on against those with source off; the source matters if
	// any pair differs. For 0xCC this compares 0x33 with 0, so it is used; for 0xF0 both sides are
	// 0x30, so it is not, and blit accepts a null source handle.
	return ((code >> 2) & 0x33) != (code & 0x33);
}

// The integer translation of a context whose matrix is a pure translation.
void translation (const DC* dc, int& x, int& y)
{
	cairo_matrix_t m = dc->matrix ();
	x = (int) m.x0;
	y = (int) m.y0;
}

bool sharesMemory (const Pixels& a, const Pixels& b)
{
	// Compares address ranges and not surface pointers, because two surfaces may lie over the same
	// memory.
	const uint8_t* aEnd = a.data + (ptrdiff_t) a.height * a.stride;
	const uint8_t* bEnd = b.data + (ptrdiff_t) b.height * b.stride;
	return a.data && b.data && a.data < bEnd && b.data < aEnd;
}

// Copies or combines pixels at one-to-one scale. A source in the pixels of
// the destination is read into a copy first, so that overlapping areas come
// out right; any other source is read where it lies (a copy of a window-sized
// area would be fresh memory to fault in on every paint). Source pixels
// outside the source read as 0.
bool directBlit (DC* d, int x, int y, int w, int h, DC* s, int sx, int sy, DWORD rop)
{
	int dox, doy;
	translation (d, dox, doy);
	int dx0 = x + dox, dy0 = y + doy;
	Pixels dp = pixelsOf (d->surface);
	Pixels sp {};
	std::vector<uint32_t> copy;
	int sox = 0, soy = 0;
	auto read = [&sp] (int sxx, int syy) -> uint32_t {
		if (syy < 0 || syy >= sp.height || sxx < 0 || sxx >= sp.width)
			return 0;
		uint32_t v;
		std::memcpy (&v, sp.data + (ptrdiff_t) syy * sp.stride + sxx * 4, 4);
		return v;
	};
	if (s)
	{
		translation (s, sox, soy);
		sp = pixelsOf (s->surface);
		if (sharesMemory (sp, dp))
		{
			copy.resize ((size_t) w * h);
			for (int j = 0; j < h; j++)
				for (int i = 0; i < w; i++)
					copy[(size_t) j * w + i] = read (sx + sox + i, sy + soy + j);
		}
	}
	auto source = [&] (int i, int j) -> uint32_t {
		// blit comes here only with positive w and h, so an empty copy means that nothing is
		// shared and the source can be read in place.
		return copy.empty () ? read (sx + sox + i, sy + soy + j) : copy[(size_t) j * w + i];
	};
	uint32_t pattern = 0;
	// A brush that is missing or not solid counts as a pattern of 0.
	if (d->brush && d->brush->style == BS_SOLID)
	{
		COLORREF c = d->brush->color;
		// Packed in the order of the surface's pixels, blue lowest, whereas a COLORREF has red
		// lowest. rop3 can then combine it with source and destination words directly.
		pattern = (uint32_t) GetBValue (c) | ((uint32_t) GetGValue (c) << 8) | ((uint32_t) GetRValue (c) << 16);
	}
	uint8_t code = (uint8_t) (rop >> 16);
	cairo_region_t* area = d->drawableArea ();
	cairo_rectangle_int_t target {dx0, dy0, w, h};
	// Cutting the target down to the drawable area first means that the loops below need no test
	// per pixel. Subtracting dx0 and dy0 turns a surface position back into an offset within the
	// blit, even where the left or top part is clipped.
	cairo_region_intersect_rectangle (area, &target);
	int n = cairo_region_num_rectangles (area);
	for (int k = 0; k < n; k++)
	{
		cairo_rectangle_int_t r;
		cairo_region_get_rectangle (area, k, &r);
		for (int yy = r.y; yy < r.y + r.height; yy++)
		{
			uint32_t* row = reinterpret_cast<uint32_t*> (dp.data + (ptrdiff_t) yy * dp.stride);
			for (int xx = r.x; xx < r.x + r.width; xx++)
			{
				uint32_t sv = s ? source (xx - dx0, yy - dy0) : 0;
				if (rop == SRCCOPY)
					row[xx] = sv;  // all four bytes, alpha too
				else
				{
					uint32_t dv = row[xx];
					// Operations other than SRCCOPY combine colour only; the destination keeps its
					// alpha byte.
					row[xx] = (dv & 0xFF000000u) | (rop3 (code, pattern, sv, dv) & 0x00FFFFFFu);
				}
			}
		}
	}
	cairo_region_destroy (area);
	cairo_surface_mark_dirty (d->surface);
	return true;
}

// Builds a pattern that maps the destination rectangle onto the source rectangle. Negative sizes
// extend left or up from the given corner. The sizes must not be zero, since they are divided by;
// both callers return earlier for those. The caller destroys the pattern.
cairo_pattern_t* sourcePattern (cairo_surface_t* surface, int x, int y, int w, int h, int sX, int sY, int sw, int sh)
{
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface (surface);
	// Pattern space is the source's memory; user space the destination's logical space.
	bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
	// The flips are decided above, before the signs are removed here; two negative sizes on one
	// axis cancel out.
	if (w < 0)
	{
		x += w;
		w = -w;
	}
	if (h < 0)
	{
		y += h;
		h = -h;
	}
	if (sw < 0)
	{
		sX += sw;
		sw = -sw;
	}
	if (sh < 0)
	{
		sY += sh;
		sh = -sh;
	}
	double ax = (double) sw / w, ay = (double) sh / h;
	cairo_matrix_t m;
	// Unflipped, x 10 and w 20 over sX 5 and sw 10 give scale 0.5 and offset 0, so 10 maps to 5
	// and 30 to 15. Flipped, x 10 and w -4 over sX 0 and sw 4 become x 6 and w 4 with scale -1 and
	// offset 10, so 6 maps to 4 and 10 to 0.
	cairo_matrix_init (&m, flipX ? -ax : ax, 0, 0, flipY ? -ay : ay, flipX ? sX + sw + x * ax : sX - x * ax,
	                   flipY ? sY + sh + y * ay : sY - y * ay);
	cairo_pattern_set_matrix (pattern, &m);
	// Samples beyond the surface repeat its edge pixels, so filtering does not blend transparent
	// black into the border.
	cairo_pattern_set_extend (pattern, CAIRO_EXTEND_PAD);
	return pattern;
}

// Picks the route for a blit: directBlit at equal size when the contexts only translate, a scaled
// temporary for other raster operations, and a cairo pattern for the remaining SRCCOPY cases.
BOOL blit (HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop, bool stretch)
{
	DC* d = toDC (dest);
	if (!d)
		return FALSE;
	DC* s = nullptr;
	if (usesSource (rop))
	{
		s = toDC (src);
		if (!s || !s->surface)
			return FALSE;
	}
	if (!d->surface)
		return FALSE;
	if (!stretch || (w == sw && h == sh))
	{
		// At equal size a zero or negative extent succeeds without drawing; mirroring happens only
		// when the sizes differ.
		if (w <= 0 || h <= 0)
			return TRUE;
		if (d->isTranslationOnly () && (!s || s->isTranslationOnly ()))
			return directBlit (d, x, y, w, h, s, sx, sy, rop);
		sw = w;
		sh = h;
	}
	if (w == 0 || h == 0 || sw == 0 || sh == 0)
		return TRUE;
	if (rop != SRCCOPY)
	{
		// Other operations at other scales: scale the source first.
		if (!d->isTranslationOnly () || !s)
			return FALSE;
		int aw = std::abs (w), ah = std::abs (h);
		HDC temp = CreateCompatibleDC (nullptr);
		HBITMAP bm = CreateBitmap (aw, ah, 1, 32, nullptr);
		SelectObject (temp, bm);
		int ox, oy;
		translation (s, ox, oy);
		// The first pass copies at the final size into the temporary and resolves mirroring there;
		// the second combines at one to one. With x 10 and w -4, the first draws from column 4
		// leftward into columns 0 to 3, and the second places them at x 6 with width 4.
		BOOL ok = blit (temp, w < 0 ? aw : 0, h < 0 ? ah : 0, w, h, src, sx, sy, sw, sh, SRCCOPY, true);
		if (ok)
			ok = blit (dest, w < 0 ? x + w : x, h < 0 ? y + h : y, aw, ah, temp, 0, 0, aw, ah, rop, false);
		// The context goes first, because a bitmap still selected into a DC cannot be deleted.
		DeleteDC (temp);
		DeleteObject (bm);
		return ok;
	}
	int sox, soy;
	translation (s, sox, soy);
	cairo_t* cr = d->context ();
	cairo_pattern_t* pattern = sourcePattern (s->surface, x, y, w, h, sx + sox, sy + soy, sw, sh);
	// Signs are ignored, so a blit that only mirrors still takes exact pixels; smoothing needs
	// both HALFTONE and a real change of size.
	bool same = std::abs (w) == std::abs (sw) && std::abs (h) == std::abs (sh);
	cairo_pattern_set_filter (pattern, (d->stretchMode == HALFTONE && !same) ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
	// The destination rectangle is copied, alpha included.
	cairo_surface_t* copy = nullptr;
	if (s->surface == d->surface)
	{
		// Reading and writing one surface: read from a snapshot.
		Pixels sp = pixelsOf (s->surface);
		copy = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, sp.width, sp.height);
		cairo_t* c2 = cairo_create (copy);
		cairo_set_operator (c2, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (c2, s->surface, 0, 0);
		cairo_paint (c2);
		cairo_destroy (c2);
		cairo_pattern_t* p2 = cairo_pattern_create_for_surface (copy);
		cairo_matrix_t m;
		cairo_pattern_get_matrix (pattern, &m);
		// The snapshot has the same size and origin as the surface, so the matrix, extend mode and
		// filter carry over unchanged.
		cairo_pattern_set_matrix (p2, &m);
		cairo_pattern_set_extend (p2, CAIRO_EXTEND_PAD);
		cairo_pattern_set_filter (p2, cairo_pattern_get_filter (pattern));
		cairo_pattern_destroy (pattern);
		pattern = p2;
	}
	cairo_set_source (cr, pattern);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	cairo_rectangle (cr, std::min (x, x + w), std::min (y, y + h), std::abs (w), std::abs (h));
	cairo_fill (cr);
	cairo_pattern_destroy (pattern);
	cairo_destroy (cr);
	if (copy)
		cairo_surface_destroy (copy);
	cairo_surface_flush (d->surface);
	return TRUE;
}

} // namespace

namespace {

// Sets the colour bytes of 'height' rows of 'width' pixels and keeps their
// alpha. Plain counts in locals, so that the compiler vectorises the rows; with
// a wider unit where the processor has one. That choice is made by a resolver
// while the program loads, before ThreadSanitizer's runtime is up: not under it.
#if defined(__SANITIZE_THREAD__)
#define FILL_UNDER_TSAN 1
#elif defined(__clang__)
#if __has_feature(thread_sanitizer)
#define FILL_UNDER_TSAN 1
#endif
#endif
#if defined(__x86_64__) && !defined(FILL_UNDER_TSAN)
#define WIDER_WHERE_AVAILABLE __attribute__ ((target_clones ("avx2", "default")))
#else
#define WIDER_WHERE_AVAILABLE
#endif
WIDER_WHERE_AVAILABLE void setColourBytes (uint8_t* first, ptrdiff_t stride, ptrdiff_t width, ptrdiff_t height,
                                           uint32_t rgb)
{
	for (ptrdiff_t y = 0; y < height; y++, first += stride)
	{
		auto* row = reinterpret_cast<uint32_t*> (first);
		for (ptrdiff_t x = 0; x < width; x++)
			row[x] = (row[x] & 0xFF000000u) | rgb;
	}
}

// A rectangle that lands on whole pixels is filled straight into the pixels:
// colour bytes set, alpha bytes kept, as GDI leaves them. The same pixels as
// an unsmoothed cairo fill with the alpha put back, without copying the alpha
// out and in. False (nothing drawn) when the rectangle is turned, falls
// between pixels or the surface has no 32-bit pixels.
bool fillWholePixels (const DC& dc, const RECT& rect, COLORREF color)
{
	cairo_format_t format = cairo_image_surface_get_format (dc.surface);
	if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
		return false;
	cairo_matrix_t m = dc.matrix ();
	if (m.xy != 0 || m.yx != 0)
		return false;
	double xa = m.xx * rect.left + m.x0, xb = m.xx * rect.right + m.x0;
	double ya = m.yy * rect.top + m.y0, yb = m.yy * rect.bottom + m.y0;
	// Each edge must be a whole number below 1e9 in size, which keeps the casts to int in range.
	// The negated comparison also turns away NaN, for which the plain one would be false.
	for (double v : {xa, xb, ya, yb})
		if (!(std::fabs (v) < 1e9) || v != std::floor (v))
			return false;
	// A negative scale swaps the edges, so the box takes the smaller one as its origin and the
	// distance as its size: edges 30 and 10 give origin 10 and extent 20.
	cairo_rectangle_int_t box {(int) std::min (xa, xb), (int) std::min (ya, yb), (int) std::fabs (xb - xa),
	                           (int) std::fabs (yb - ya)};
	cairo_region_t* area = dc.drawableArea ();
	cairo_region_intersect_rectangle (area, &box);
	Pixels p = pixelsOf (dc.surface);
	// COLORREF has red in its low byte, the pixel word has it in bits 16 to 23: 0x00332211 becomes
	// 0x112233.
	uint32_t rgb = (uint32_t) GetRValue (color) << 16 | (uint32_t) GetGValue (color) << 8 | GetBValue (color);
	int n = cairo_region_num_rectangles (area);
	for (int i = 0; i < n; i++)
	{
		cairo_rectangle_int_t r;
		cairo_region_get_rectangle (area, i, &r);
		setColourBytes (p.data + (ptrdiff_t) r.y * p.stride + (ptrdiff_t) r.x * 4, p.stride, r.width, r.height, rgb);
		cairo_surface_mark_dirty_rectangle (dc.surface, r.x, r.y, r.width, r.height);
	}
	cairo_region_destroy (area);
	return true;
}

} // namespace

int FillRect (HDC handle, const RECT* rect, HBRUSH brushHandle)
{
	DC* dc = toDC (handle);
	Brush* brush = toObjectAs<Brush> (winposix::resolveSystemBrush (brushHandle), Kind::Brush);
	if (!dc || !rect || !brush)
		return 0;
	// An empty or inverted rectangle, a null brush or a context without a surface counts as
	// success with nothing drawn; 0 is kept for bad arguments.
	if (!dc->surface || brush->style == BS_NULL || rect->right <= rect->left || rect->bottom <= rect->top)
		return 1;
	if (fillWholePixels (*dc, *rect, brush->color))
		return 1;
	// Reached when fillWholePixels has drawn nothing, as for a rotated or fractional rectangle.
	// cairo then fills under the DC's matrix, with the keeper alive until the result is flushed.
	cairo_t* cr = dc->context ();
	cairo_rectangle (cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	setSourceColor (cr, brush->color);
	{
		AlphaKeeper keep (dc->surface, cr, rect->left, rect->top, rect->right, rect->bottom);
		cairo_fill (cr);
		cairo_surface_flush (dc->surface);
	}
	cairo_destroy (cr);
	return 1;
}

BOOL Polyline (HDC dc, const POINT* points, int count)
{
	// This test must come before the cast, which would turn a negative count into a huge unsigned
	// one.
	if (count < 2)
		return FALSE;
	DWORD n = (DWORD) count;
	return drawLines (dc, points, &n, 1);
}

BOOL PolyPolyline (HDC dc, const POINT* points, const DWORD* counts, DWORD polylines)
{
	return drawLines (dc, points, counts, polylines);
}

BOOL BitBlt (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
	return blit (dest, x, y, width, height, source, sx, sy, width, height, rop, false);
}

BOOL StretchBlt (HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop)
{
	return blit (dest, x, y, width, height, source, sx, sy, sw, sh, rop, true);
}

BOOL AlphaBlend (HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, BLENDFUNCTION blend)
{
	DC* d = toDC (dest);
	DC* s = toDC (source);
	if (!d || !s || !d->surface || !s->surface || blend.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || sw < 0 || sh < 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	int sox, soy;
	translation (s, sox, soy);
	// The source bounds are in surface pixels, so the source origin is added before comparing.
	// Unlike in blit, where outside pixels are tolerated, a source rectangle that sticks out fails
	// the call.
	int srcW = cairo_image_surface_get_width (s->surface), srcH = cairo_image_surface_get_height (s->surface);
	// The source rectangle must lie within the source.
	if (sx + sox < 0 || sy + soy < 0 || sx + sox + sw > srcW || sy + soy + sh > srcH)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	if (w == 0 || h == 0 || sw == 0 || sh == 0)
		return TRUE;
	cairo_surface_t* view = s->surface;
	bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
	if (!perPixel)
	{
		// Without per-pixel alpha the source counts as opaque.
		cairo_surface_flush (s->surface);
		// This view lies over the same memory without copying; RGB24 makes cairo ignore the fourth
		// byte. The other branch takes an extra reference instead, so the one destroy at the end
		// is right for both.
		view = cairo_image_surface_create_for_data (cairo_image_surface_get_data (s->surface), CAIRO_FORMAT_RGB24, srcW, srcH,
		                                            cairo_image_surface_get_stride (s->surface));
	}
	else
		cairo_surface_reference (view);
	cairo_t* cr = d->context ();
	cairo_pattern_t* pattern = sourcePattern (view, x, y, w, h, sx + sox, sy + soy, sw, sh);
	cairo_pattern_set_filter (pattern, (w == sw && h == sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
	cairo_set_source (cr, pattern);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	cairo_rectangle (cr, x, y, w, h);
	// The rectangle becomes a clip because the constant alpha is applied by a paint, which covers
	// everything inside the clip. A SourceConstantAlpha of 255 gives 1.0 and leaves the source at
	// full strength; 51 gives 0.2.
	cairo_clip (cr);
	cairo_paint_with_alpha (cr, blend.SourceConstantAlpha / 255.0);
	cairo_pattern_destroy (pattern);
	cairo_destroy (cr);
	cairo_surface_destroy (view);
	cairo_surface_flush (d->surface);
	return TRUE;
}

BOOL GdiAlphaBlend (HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, BLENDFUNCTION blend)
{
	return AlphaBlend (dest, x, y, w, h, source, sx, sy, sw, sh, blend);
}
