// GDI+ graphics, pens, brushes, paths, regions and text.

#include "gdi.h"
#include "gdiplus_internal.h"
#include "window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

using namespace Gdiplus;

namespace {

// Number of GdiplusStartup calls not yet matched by a shutdown; running reports whether it is
// above zero.
std::atomic<int> startCount {0};

// Given out by GdiplusStartup as the notification hook. There is no background thread's work to
// take over, so it just yields a nonzero token, and unhook has nothing to undo.
Status WINAPI hook (ULONG_PTR* token)
{
	if (token)
		*token = 1;
	return Ok;
}
void WINAPI unhook (ULONG_PTR) {}

// Splits an ARGB value into cairo's 0 to 1 range without premultiplying: 0x80FF0000 becomes red 1,
// green 0, blue 0 and alpha 128 / 255, about 0.5.
void setColor (cairo_t* cr, ARGB c)
{
	cairo_set_source_rgba (cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

// Maps all four corners and returns the upright box around them, since rotation or a negative
// scale can make any corner the extreme one. With a scale of 2 and an x offset of 10, {1, 1, 2, 3}
// becomes {12, 2, 4, 6}.
RectF bounds (const cairo_matrix_t& m, RectF r)
{
	double xs[4] = {r.X, r.X + r.Width, r.X, r.X + r.Width};
	double ys[4] = {r.Y, r.Y, r.Y + r.Height, r.Y + r.Height};
	double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
	for (int i = 0; i < 4; i++)
	{
		cairo_matrix_transform_point (&m, &xs[i], &ys[i]);
		x0 = std::min (x0, xs[i]);
		x1 = std::max (x1, xs[i]);
		y0 = std::min (y0, ys[i]);
		y1 = std::max (y1, ys[i]);
	}
	return {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
}

// Rectangles that merely touch count as apart. On false, out is left as it was. {0, 0, 10, 10} and
// {5, 5, 10, 10} give {5, 5, 5, 5}.
bool intersect (const RectF& a, const RectF& b, RectF& out)
{
	double x0 = std::max (a.X, b.X), y0 = std::max (a.Y, b.Y);
	double x1 = std::min (a.X + a.Width, b.X + b.Width), y1 = std::min (a.Y + a.Height, b.Y + b.Height);
	if (x1 <= x0 || y1 <= y0)
		return false;
	out = {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
	return true;
}

// A ClipArea is either infinite or the union of its rectangles, and a finite area without
// rectangles admits nothing. Modes other than replace, intersect and union leave the target
// unchanged and return NotImplemented.
Status combine (ClipArea& target, const ClipArea& with, CombineMode mode)
{
	switch (mode)
	{
	case CombineModeReplace: target = with; return Ok;
	case CombineModeIntersect:
		if (with.infinite)
			return Ok;
		if (target.infinite)
		{
			target = with;
			return Ok;
		}
		{
			// The intersection of two unions is the union of all pairwise overlaps, so 2 and 3
			// rectangles give up to 6. If none overlap, the list ends up empty while infinite
			// stays false, which clips everything away.
			std::vector<RectF> out;
			for (const auto& a : target.rects)
				for (const auto& b : with.rects)
				{
					RectF r;
					if (intersect (a, b, r))
						out.push_back (r);
				}
			target.rects = out;
		}
		return Ok;
	case CombineModeUnion:
		if (target.infinite || with.infinite)
		{
			target.infinite = true;
			target.rects.clear ();
			return Ok;
		}
		// Appended rectangles may overlap those already there; applyClip uses the winding rule so
		// that overlaps stay inside.
		target.rects.insert (target.rects.end (), with.rects.begin (), with.rects.end ());
		return Ok;
	default: return NotImplemented;
	}
}

// Each rectangle turns into its upright bounding box, so under a rotation the area grows rather
// than tilts.
ClipArea transformed (const ClipArea& a, const cairo_matrix_t& m)
{
	ClipArea out;
	out.infinite = a.infinite;
	for (const auto& r : a.rects)
		out.rects.push_back (bounds (m, r));
	return out;
}

// Expects cr to have the matrix in which the rectangles are given; begin calls it before setting
// its own. A finite area with no rectangles clips to an empty path, which blocks all drawing.
void applyClip (cairo_t* cr, const ClipArea& area)
{
	if (area.infinite)
		return;
	cairo_new_path (cr);
	for (const auto& r : area.rects)
		cairo_rectangle (cr, r.X, r.Y, r.Width, r.Height);
	cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
	// cairo intersects with the clip already in force and clears the path, so two calls in a row
	// narrow the area to what both allow.
	cairo_clip (cr);
}

// Pixels for one page unit at 96 per inch: 72 points or 300 document units make 96 pixels. Units
// not listed, pixel and world among them, count as one.
double unitScale (Unit unit)
{
	switch (unit)
	{
	case UnitPoint: return 96.0 / 72.0;
	case UnitInch: return 96.0;
	case UnitDocument: return 96.0 / 300.0;
	case UnitMillimeter: return 96.0 / 25.4;
	default: return 1.0;
	}
}

// Carries the pen's settings over to cairo. The matrix of cr must already be the drawing matrix,
// as the minimum width is worked out from it.
void setPen (cairo_t* cr, const GpPen* pen)
{
	cairo_matrix_t m;
	cairo_get_matrix (cr, &m);
	// The root of the determinant is the average scale of the matrix. At a scale of 0.25 a pen of
	// width 1 would cover a quarter pixel, so its width is raised to 4.
	double scale = std::sqrt (std::fabs (m.xx * m.yy - m.xy * m.yx));
	double width = pen->width;
	// Thinner than a pixel still draws a pixel.
	if (scale > 0 && width * scale < 1.0)
		width = 1.0 / scale;
	cairo_set_line_width (cr, width);
	// cairo has one cap style for both ends of a line, and the start cap supplies it.
	cairo_set_line_cap (cr, pen->startCap == LineCapRound ? CAIRO_LINE_CAP_ROUND
	                        : pen->startCap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
	                                                         : CAIRO_LINE_CAP_BUTT);
	cairo_set_line_join (cr, pen->join == LineJoinRound ? CAIRO_LINE_JOIN_ROUND
	                         : pen->join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
	                                                      : CAIRO_LINE_JOIN_MITER);
	cairo_set_miter_limit (cr, pen->miterLimit);
	std::vector<double> dashes;
	switch (pen->dashStyle)
	{
	case DashStyleDash: dashes = {3, 1}; break;
	case DashStyleDot: dashes = {1, 1}; break;
	case DashStyleDashDot: dashes = {3, 1, 1, 1}; break;
	case DashStyleDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
	case DashStyleCustom: dashes.assign (pen->dashes.begin (), pen->dashes.end ()); break;
	default: break;
	}
	// Dash lengths count in pen widths.
	for (double& d : dashes)
		d *= pen->width;
	if (!dashes.empty ())
		cairo_set_dash (cr, dashes.data (), (int) dashes.size (), pen->dashOffset * pen->width);
	setColor (cr, pen->color);
}

Status stroke (GpGraphics* g, GpPen* pen, const std::function<void (cairo_t*)>& path);

} // namespace

namespace winposix::gdiplus {

bool running ()
{
	return startCount.load () > 0;
}

} // namespace winposix::gdiplus

namespace Gdiplus {

const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
const GUID EncoderSaveFlag = {0x292266fc, 0xac40, 0x47bf, {0x8c, 0xfc, 0xa8, 0x5b, 0x89, 0xa6, 0x55, 0xde}};
const GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID FrameDimensionPage = {0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};

// Each successful call adds one to the count and returns the new count as its token, which is
// therefore not zero. Failing calls leave the count alone.
Status WINAPI GdiplusStartup (ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
	if (!token || !input)
		return InvalidParameter;
	if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2)
		return UnsupportedGdiplusVersion;
	// A caller that suppresses the background thread needs the hook functions, and output is the
	// only way to pass them back.
	if (input->SuppressBackgroundThread && !output)
		return InvalidParameter;
	if (output)
	{
		output->NotificationHook = hook;
		output->NotificationUnhook = unhook;
	}
	*token = (ULONG_PTR) ++startCount;
	return Ok;
}

// Tokens are not matched to their startup: any nonzero one takes one off the count. A call that
// finds the count at zero changes nothing.
void WINAPI GdiplusShutdown (ULONG_PTR token)
{
	if (token && startCount.load () > 0)
		--startCount;
}

GpGraphics::~GpGraphics ()
{
	// The lent DC goes first because it was created over the pixel memory of the surface, which
	// must still exist while the DC does.
	if (lentDC)
		DeleteDC (lentDC);
	// Pairs with beginDrawing in GdipGetImageGraphicsContext.
	if (image)
		image->endDrawing ();
	// Gives back this object's reference; the DC or image that shares the surface keeps its own.
	if (surface)
		cairo_surface_destroy (surface);
	// Without a window the DC belongs to whoever passed it to GdipCreateFromHDC and is not
	// released here.
	if (window)
		ReleaseDC (window, dc);
}

// Builds the full path from world to surface coordinates: the world transform first, then the page
// unit's scale, then the origin in pixels. With points, an identity world and an originX of 10, x
// = 72 lands at 96 + 10 = 106.
cairo_matrix_t GpGraphics::worldToSurface () const
{
	double s = unitScale (state.pageUnit);
	cairo_matrix_t page, result;
	cairo_matrix_init (&page, s, 0, 0, s, originX, originY);
	// cairo applies the second argument first, so swapping the two would scale before the world
	// transform.
	cairo_matrix_multiply (&result, &state.world, &page);
	return result;
}

// Creates a cairo context with the clips, matrix, smoothing and operator of the current state. A
// new one is made for each drawing call, so state changes show from the next call on. The caller
// destroys it.
cairo_t* GpGraphics::begin () const
{
	cairo_t* cr = cairo_create (surface);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	// Both clips are in surface pixels, so they are applied while the matrix is still the
	// identity. Drawing is confined to what the DC's area and the user's clip have in common.
	applyClip (cr, baseClip);
	applyClip (cr, state.clip);
	cairo_new_path (cr);
	cairo_matrix_t m = worldToSurface ();
	// Pixel centres lie on whole coordinates unless the offset is half a pixel.
	bool half = state.pixelOffset == PixelOffsetModeHalf || state.pixelOffset == PixelOffsetModeHighQuality;
	if (!half)
	{
		// Added after all scaling, so the shift is half a surface pixel. A horizontal line one
		// pixel wide at y = 5 is then centred on 5.5 and fills row 5 exactly.
		m.x0 += 0.5;
		m.y0 += 0.5;
	}
	cairo_set_matrix (cr, &m);
	cairo_set_antialias (cr, antialias () ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
	cairo_set_operator (cr, state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
	return cr;
}

} // namespace Gdiplus

namespace {

// Common route for outlines: the callback only adds a path in world coordinates, and the context,
// pen and flush are handled here. The callback runs before the return, so callers can capture
// their arguments by reference.
Status stroke (GpGraphics* g, GpPen* pen, const std::function<void (cairo_t*)>& path)
{
	if (!g || !pen)
		return InvalidParameter;
	cairo_t* cr = g->begin ();
	path (cr);
	setPen (cr, pen);
	cairo_stroke (cr);
	cairo_destroy (cr);
	// Makes finished pixels reach the surface memory, which others may read directly, such as a DC
	// lent by GdipGetDC.
	cairo_surface_flush (g->surface);
	return Ok;
}

// Counterpart of stroke for interiors. By default a region enclosed twice is a hole; callers that
// draw overlapping shapes pass FillModeWinding.
Status fill (GpGraphics* g, GpBrush* brush, const std::function<void (cairo_t*)>& path, FillMode mode = FillModeAlternate)
{
	if (!g || !brush)
		return InvalidParameter;
	cairo_t* cr = g->begin ();
	path (cr);
	cairo_set_fill_rule (cr, mode == FillModeAlternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
	setColor (cr, brush->color);
	cairo_fill (cr);
	cairo_destroy (cr);
	cairo_surface_flush (g->surface);
	return Ok;
}

// Draws a unit circle under a scaled matrix. For x = 10 and w = 20 the centre is at 20 and the
// radius is 10. An empty or negative size adds nothing, which also avoids a zero scale that cairo
// cannot invert.
void ellipsePath (cairo_t* cr, double x, double y, double w, double h)
{
	if (w <= 0 || h <= 0)
		return;
	cairo_save (cr);
	cairo_translate (cr, x + w / 2, y + h / 2);
	cairo_scale (cr, w / 2, h / 2);
	cairo_arc (cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_close_path (cr);
	// The path survives the restore while the scaling does not, so the pen is not stretched along
	// with the ellipse.
	cairo_restore (cr);
}

// Replays the recorded steps into cr, whose matrix maps the points, so one GpPath can be drawn
// under different transforms.
void pathOf (cairo_t* cr, const GpPath* path)
{
	for (const auto& op : path->ops)
	{
		switch (op.kind)
		{
		case GpPath::Op::Move: cairo_move_to (cr, op.pts[0], op.pts[1]); break;
		case GpPath::Op::Line: cairo_line_to (cr, op.pts[0], op.pts[1]); break;
		case GpPath::Op::Curve: cairo_curve_to (cr, op.pts[0], op.pts[1], op.pts[2], op.pts[3], op.pts[4], op.pts[5]); break;
		case GpPath::Op::Close: cairo_close_path (cr); break;
		}
	}
}

// Brings the path to the start of a new segment. A new figure begins with a move, an open one gets
// a connecting line, and nothing is added if the point is where the figure already ends. Lines
// (0,0)-(10,0) and (10,0)-(10,10) thus record three points, not four.
void addPoint (GpPath* p, double x, double y)
{
	if (!p->figureOpen || p->lastX != x || p->lastY != y || p->ops.empty ())
	{
		if (!p->figureOpen)
		{
			p->ops.push_back ({GpPath::Op::Move, {x, y}});
			p->figureOpen = true;
			p->pointCount++;
		}
		else if (p->lastX != x || p->lastY != y)
		{
			p->ops.push_back ({GpPath::Op::Line, {x, y}});
			p->pointCount++;
		}
	}
	p->lastX = x;
	p->lastY = y;
}

// The text and its run keep the spaces at the end of the line, while the width used for alignment
// may not count them.
struct TextLine
{
	std::u16string text;
	winposix::gdi::GlyphRun run;
	double width = 0;  // without trailing spaces
};

// The result of layoutString, used by both GdipDrawString and GdipMeasureString so that measured
// and drawn lines agree. All lengths are at the font's pixel size.
struct TextLayout
{
	std::vector<TextLine> lines;
	double lineHeight = 0;
	double ascent = 0;
	double width = 0;
};

// Splits text at line ends, wraps it to the rectangle's width and lays out each line. rect and
// format may be null; a negative length means NUL-terminated text.
TextLayout layoutString (const WCHAR* text, INT length, const GpFont* font, const RectF* rect, const GpStringFormat* format)
{
	TextLayout layout;
	winposix::gdi::FontRealization* r = font->realize ();
	const auto& d = r->design;
	double size = font->pixelSize ();
	// The line pitch comes from the hhea values, but the baseline is placed by winAscent, so the
	// two need not add up to the same cell.
	layout.lineHeight = (d.hheaAscender - d.hheaDescender + d.hheaLineGap) * size / d.unitsPerEm;
	layout.ascent = d.winAscent * size / d.unitsPerEm;
	std::u16string_view all = length < 0 ? std::u16string_view (text) : std::u16string_view (text, (size_t) length);
	bool wrap = rect && rect->Width > 0 && !(format && (format->flags & StringFormatFlagsNoWrap));
	bool trailing = format && (format->flags & StringFormatFlagsMeasureTrailingSpaces);
	// Width that decides wrapping and alignment. Trailing spaces are left out unless the format
	// asks for them, so a space at the wrap point does not push a word to the next line.
	auto measured = [&] (const std::u16string& s) {
		size_t end = s.size ();
		if (!trailing)
			while (end > 0 && s[end - 1] == u' ')
				end--;
		return winposix::gdi::layoutText (r, std::u16string_view (s).substr (0, end), false).width;
	};
	size_t start = 0;
	// The equality case matters: empty text still gives one line, and text ending in a newline
	// gives an empty line after it.
	while (start <= all.size ())
	{
		size_t nl = all.find (u'\n', start);
		std::u16string para (all.substr (start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start));
		if (!para.empty () && para.back () == u'\r')
			para.pop_back ();
		// Wrap at spaces when the layout rectangle has a width.
		while (true)
		{
			std::u16string line = para;
			if (wrap && measured (para) > rect->Width)
			{
				size_t cut = std::u16string::npos;
				// Looks for the last space whose preceding text still fits. If "aa bb cc" has room
				// for "aa bb", the cut is at 5.
				for (size_t i = para.find (u' '); i != std::u16string::npos; i = para.find (u' ', i + 1))
				{
					if (measured (para.substr (0, i)) > rect->Width)
						break;
					cut = i;
				}
				if (cut != std::u16string::npos)
				{
					// The space at the cut stays with the finished line, so "aa bb " is stored and
					// "cc" goes round again. As at least that one character is taken off, the loop
					// comes to an end.
					line = para.substr (0, cut + 1);
					para = para.substr (cut + 1);
					TextLine tl {line, winposix::gdi::layoutText (r, line, false), measured (line)};
					layout.lines.push_back (tl);
					continue;
				}
			}
			TextLine tl {line, winposix::gdi::layoutText (r, line, false), measured (line)};
			layout.lines.push_back (tl);
			break;
		}
		if (nl == std::u16string_view::npos)
			break;
		start = nl + 1;
	}
	for (const auto& l : layout.lines)
		layout.width = std::max (layout.width, l.width);
	return layout;
}

} // namespace

namespace Gdiplus::DllExports {

// Draws straight into the DC's surface and refuses a DC that has none. The handle is kept, so
// GdipGetDC can return it later.
GpStatus GdipCreateFromHDC (HDC handle, GpGraphics** graphics)
{
	if (!graphics)
		return InvalidParameter;
	*graphics = nullptr;
	winposix::gdi::DC* dc = winposix::gdi::toDC (handle);
	if (!dc || !dc->surface)
		return OutOfMemory;
	auto* g = new GpGraphics;
	// Takes a reference of its own, which the destructor gives back.
	g->surface = cairo_surface_reference (dc->surface);
	g->dc = handle;
	g->originX = dc->originX;
	g->originY = dc->originY;
	// Drawing stays inside the context's clip region.
	if (dc->clip || dc->visible)
	{
		// Kept in baseClip, apart from the user's clip, so that GdipResetClip cannot lift the
		// limits of the DC.
		cairo_region_t* area = dc->drawableArea ();
		g->baseClip.infinite = false;
		for (int i = 0, n = cairo_region_num_rectangles (area); i < n; i++)
		{
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle (area, i, &r);
			g->baseClip.rects.push_back ({(REAL) r.x, (REAL) r.y, (REAL) r.width, (REAL) r.height});
		}
		cairo_region_destroy (area);
	}
	*graphics = g;
	return Ok;
}

GpStatus GdipGetImageGraphicsContext (GpImage* image, GpGraphics** graphics)
{
	if (!image || !graphics)
		return InvalidParameter;
	// Indexed pixels are palette entries and cannot take blended colours directly.
	if (image->format & PixelFormatIndexed)
		return OutOfMemory;
	// Ended by endDrawing when the graphics is deleted, so the image has to outlive it.
	image->beginDrawing ();
	auto* g = new GpGraphics;
	g->image = image;
	g->surface = cairo_surface_reference (image->surface);
	*graphics = g;
	return Ok;
}

GpStatus GdipDeleteGraphics (GpGraphics* graphics)
{
	if (!graphics)
		return InvalidParameter;
	delete graphics;
	return Ok;
}

GpStatus GdipGetDC (GpGraphics* g, HDC* dc)
{
	if (!g || !dc)
		return InvalidParameter;
	// A graphics made from a DC answers with that very handle, as often as asked.
	if (g->dc)
	{
		*dc = g->dc;
		return Ok;
	}
	if (g->lentDC)
		return ObjectBusy;
	// An image-backed graphics lends a DC over the same pixels, so pending cairo output has to be
	// written first. Until GdipReleaseDC takes it back, a second request gets ObjectBusy.
	cairo_surface_flush (g->surface);
	g->lentDC = winposix::createSurfaceDC (cairo_image_surface_get_data (g->surface), cairo_image_surface_get_width (g->surface),
	                                       cairo_image_surface_get_height (g->surface), cairo_image_surface_get_stride (g->surface));
	*dc = g->lentDC;
	return g->lentDC ? Ok : OutOfMemory;
}

GpStatus GdipReleaseDC (GpGraphics* g, HDC dc)
{
	if (!g || !dc)
		return InvalidParameter;
	// The graphics' own DC was never lent, so there is nothing to free.
	if (g->dc == dc)
		return Ok;
	if (g->lentDC != dc)
		return InvalidParameter;
	DeleteDC (g->lentDC);
	g->lentDC = nullptr;
	// Pixels may have changed behind cairo's back through the lent DC; this makes cairo drop what
	// it had cached of them.
	cairo_surface_mark_dirty (g->surface);
	return Ok;
}

// Defines a setter and getter pair for one field of g->state. The value is stored without a range
// check and takes effect when a later call reads it. Living in state, it is saved and restored by
// GdipSaveGraphics and GdipRestoreGraphics.
#define GRAPHICS_SETTING(Name, Type, field)                  \
	GpStatus GdipSet##Name (GpGraphics* g, Type value)       \
	{                                                        \
		if (!g)                                              \
			return InvalidParameter;                         \
		g->state.field = value;                              \
		return Ok;                                           \
	}                                                        \
	GpStatus GdipGet##Name (GpGraphics* g, Type* value)      \
	{                                                        \
		if (!g || !value)                                    \
			return InvalidParameter;                         \
		*value = g->state.field;                             \
		return Ok;                                           \
	}

// The page unit feeds worldToSurface. A clip that is already set does not move with it, being
// stored in surface pixels.
GRAPHICS_SETTING (PageUnit, GpUnit, pageUnit)
GRAPHICS_SETTING (SmoothingMode, SmoothingMode, smoothing)
GRAPHICS_SETTING (PixelOffsetMode, PixelOffsetMode, pixelOffset)
GRAPHICS_SETTING (TextRenderingHint, TextRenderingHint, textHint)
GRAPHICS_SETTING (InterpolationMode, InterpolationMode, interpolation)

GpStatus GdipSetCompositingMode (GpGraphics* g, CompositingMode mode)
{
	if (!g)
		return InvalidParameter;
	g->state.compositing = mode;
	return Ok;
}

GpStatus GdipSetWorldTransform (GpGraphics* g, GpMatrix* matrix)
{
	if (!g || !matrix)
		return InvalidParameter;
	// The inversion works in place, so it is tried on a copy. A matrix without an inverse, such as
	// one with a zero scale, is refused because the clip getters have to invert it.
	cairo_matrix_t probe = matrix->m;
	if (cairo_matrix_invert (&probe) != CAIRO_STATUS_SUCCESS)
		return InvalidParameter;
	g->state.world = matrix->m;
	return Ok;
}

GpStatus GdipGetWorldTransform (GpGraphics* g, GpMatrix* matrix)
{
	if (!g || !matrix)
		return InvalidParameter;
	matrix->m = g->state.world;
	return Ok;
}

GpStatus GdipResetWorldTransform (GpGraphics* g)
{
	if (!g)
		return InvalidParameter;
	cairo_matrix_init_identity (&g->state.world);
	return Ok;
}

GpStatus GdipSetClipRect (GpGraphics* g, REAL x, REAL y, REAL w, REAL h, CombineMode mode)
{
	if (!g)
		return InvalidParameter;
	// Negative sizes are turned round: x = 10 with w = -4 becomes x = 6 with w = 4.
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
	ClipArea a;
	a.infinite = false;
	// Converted to surface pixels at once, so a later change of world transform or page unit
	// leaves the clip where it is.
	a.rects.push_back (bounds (g->worldToSurface (), {x, y, w, h}));
	return combine (g->state.clip, a, mode);
}

GpStatus GdipSetClipRectI (GpGraphics* g, INT x, INT y, INT w, INT h, CombineMode mode)
{
	return GdipSetClipRect (g, (REAL) x, (REAL) y, (REAL) w, (REAL) h, mode);
}

GpStatus GdipSetClipRegion (GpGraphics* g, GpRegion* region, CombineMode mode)
{
	if (!g || !region)
		return InvalidParameter;
	// The region itself stays in world coordinates and can be used again under another transform.
	return combine (g->state.clip, transformed (region->area, g->worldToSurface ()), mode);
}

GpStatus GdipGetClip (GpGraphics* g, GpRegion* region)
{
	if (!g || !region)
		return InvalidParameter;
	// The clip is stored in surface pixels, so it goes through the inverse to be given in the
	// current world coordinates. An infinite clip stays infinite.
	cairo_matrix_t inverse = g->worldToSurface ();
	cairo_matrix_invert (&inverse);
	region->area = transformed (g->state.clip, inverse);
	return Ok;
}

GpStatus GdipGetClipBounds (GpGraphics* g, GpRectF* rect)
{
	if (!g || !rect)
		return InvalidParameter;
	// An infinite clip is reported as the whole surface, and a finite one is cut down to it. The
	// baseClip taken from a DC is not counted.
	RectF all {0, 0, (REAL) cairo_image_surface_get_width (g->surface), (REAL) cairo_image_surface_get_height (g->surface)};
	RectF box = all;
	if (!g->state.clip.infinite)
	{
		double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
		for (const auto& r : g->state.clip.rects)
		{
			x0 = std::min<double> (x0, r.X);
			y0 = std::min<double> (y0, r.Y);
			x1 = std::max<double> (x1, r.X + r.Width);
			y1 = std::max<double> (y1, r.Y + r.Height);
		}
		RectF c {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
		// An empty list leaves the start values of the extremes in c, so it is tested before c is
		// used.
		if (g->state.clip.rects.empty () || !intersect (all, c, box))
			box = {0, 0, 0, 0};
	}
	cairo_matrix_t inverse = g->worldToSurface ();
	cairo_matrix_invert (&inverse);
	*rect = bounds (inverse, box);
	return Ok;
}

GpStatus GdipResetClip (GpGraphics* g)
{
	if (!g)
		return InvalidParameter;
	g->state.clip = ClipArea {};
	return Ok;
}

GpStatus GdipGraphicsClear (GpGraphics* g, ARGB color)
{
	if (!g)
		return InvalidParameter;
	cairo_t* cr = g->begin ();
	// Replaces pixels, alpha included, instead of blending, whatever the compositing mode. The
	// clips set by begin still apply, so a clipped graphics is cleared only inside them.
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	setColor (cr, color);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_flush (g->surface);
	return Ok;
}

GpStatus GdipFlush (GpGraphics* g, FlushIntention)
{
	if (!g)
		return InvalidParameter;
	cairo_surface_flush (g->surface);
	return Ok;
}

// Stores a copy of the whole state under a fresh number. Clip, transform and settings are all in
// it; baseClip and the surface are not.
GpStatus GdipSaveGraphics (GpGraphics* g, GraphicsState* state)
{
	if (!g || !state)
		return InvalidParameter;
	*state = g->nextState++;
	g->saved.push_back ({*state, g->state});
	return Ok;
}

GpStatus GdipRestoreGraphics (GpGraphics* g, GraphicsState state)
{
	if (!g)
		return InvalidParameter;
	// Searches from the newest entry down and drops the match with all saved after it: with 1, 2
	// and 3 saved, restoring 2 leaves just 1. A number that is not found changes nothing and still
	// returns Ok.
	for (size_t i = g->saved.size (); i-- > 0;)
		if (g->saved[i].first == state)
		{
			g->state = g->saved[i].second;
			g->saved.resize (i);
			return Ok;
		}
	return Ok;
}

GpStatus GdipCreateMatrix (GpMatrix** matrix)
{
	return GdipCreateMatrix2 (1, 0, 0, 1, 0, 0, matrix);
}

GpStatus GdipCreateMatrix2 (REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix)
{
	if (!matrix)
		return InvalidParameter;
	*matrix = new GpMatrix;
	// The GDI+ order m11, m12, m21, m22 matches cairo's xx, yx, xy, yy, so x' = m11 * x + m21 * y
	// + dx.
	cairo_matrix_init (&(*matrix)->m, m11, m12, m21, m22, dx, dy);
	return Ok;
}

GpStatus GdipDeleteMatrix (GpMatrix* matrix)
{
	if (!matrix)
		return InvalidParameter;
	delete matrix;
	return Ok;
}

GpStatus GdipGetMatrixElements (const GpMatrix* matrix, REAL* e)
{
	if (!matrix || !e)
		return InvalidParameter;
	const cairo_matrix_t& m = matrix->m;
	e[0] = (REAL) m.xx;
	// yx comes before xy: element 1 is m12, the share of x in the new y. Swapping the two would
	// reverse rotations.
	e[1] = (REAL) m.yx;
	e[2] = (REAL) m.xy;
	e[3] = (REAL) m.yy;
	e[4] = (REAL) m.x0;
	e[5] = (REAL) m.y0;
	return Ok;
}

GpStatus GdipCreateRegion (GpRegion** region)
{
	if (!region)
		return InvalidParameter;
	*region = new GpRegion;
	return Ok;
}

// The infinite flag has to be cleared along with adding the rectangle, because combine and
// applyClip look at the flag first.
GpStatus GdipCreateRegionRect (const GpRectF* rect, GpRegion** region)
{
	if (!rect || !region)
		return InvalidParameter;
	*region = new GpRegion;
	(*region)->area.infinite = false;
	(*region)->area.rects.push_back (*rect);
	return Ok;
}

GpStatus GdipCreateRegionRectI (const GpRect* rect, GpRegion** region)
{
	// Checked here because the rectangle is read before the call below, which tests region.
	if (!rect)
		return InvalidParameter;
	RectF r {(REAL) rect->X, (REAL) rect->Y, (REAL) rect->Width, (REAL) rect->Height};
	return GdipCreateRegionRect (&r, region);
}

GpStatus GdipDeleteRegion (GpRegion* region)
{
	if (!region)
		return InvalidParameter;
	delete region;
	return Ok;
}

GpStatus GdipGetRegionBounds (GpRegion* region, GpGraphics* g, GpRectF* rect)
{
	if (!region || !g || !rect)
		return InvalidParameter;
	// An infinite region is reported as a fixed large rectangle running from -4194304 to +4194304
	// on both axes.
	if (region->area.infinite)
	{
		*rect = {-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f};
		return Ok;
	}
	// Without this case the start values of the extremes below would end up in the result.
	if (region->area.rects.empty ())
	{
		*rect = {0, 0, 0, 0};
		return Ok;
	}
	double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
	for (const auto& r : region->area.rects)
	{
		x0 = std::min<double> (x0, r.X);
		y0 = std::min<double> (y0, r.Y);
		x1 = std::max<double> (x1, r.X + r.Width);
		y1 = std::max<double> (y1, r.Y + r.Height);
	}
	*rect = {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
	return Ok;
}

GpStatus GdipIsInfiniteRegion (GpRegion* region, GpGraphics* g, BOOL* result)
{
	if (!region || !g || !result)
		return InvalidParameter;
	*result = region->area.infinite;
	return Ok;
}

// Drawing.

GpStatus GdipDrawLine (GpGraphics* g, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
	return stroke (g, pen, [&] (cairo_t* cr) {
		cairo_move_to (cr, x1, y1);
		cairo_line_to (cr, x2, y2);
	});
}

GpStatus GdipDrawLineI (GpGraphics* g, GpPen* pen, INT x1, INT y1, INT x2, INT y2)
{
	return GdipDrawLine (g, pen, (REAL) x1, (REAL) y1, (REAL) x2, (REAL) y2);
}

GpStatus GdipDrawLines (GpGraphics* g, GpPen* pen, const GpPointF* points, INT count)
{
	// One point makes no line, so at least two are needed.
	if (!points || count < 2)
		return InvalidParameter;
	return stroke (g, pen, [&] (cairo_t* cr) {
		cairo_move_to (cr, points[0].X, points[0].Y);
		for (INT i = 1; i < count; i++)
			cairo_line_to (cr, points[i].X, points[i].Y);
	});
}

GpStatus GdipDrawRectangle (GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h)
{
	return stroke (g, pen, [&] (cairo_t* cr) { cairo_rectangle (cr, x, y, w, h); });
}

GpStatus GdipDrawRectangleI (GpGraphics* g, GpPen* pen, INT x, INT y, INT w, INT h)
{
	return GdipDrawRectangle (g, pen, (REAL) x, (REAL) y, (REAL) w, (REAL) h);
}

GpStatus GdipDrawRectangles (GpGraphics* g, GpPen* pen, const GpRectF* rects, INT count)
{
	if (!rects || count <= 0)
		return InvalidParameter;
	return stroke (g, pen, [&] (cairo_t* cr) {
		for (INT i = 0; i < count; i++)
			cairo_rectangle (cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
	});
}

GpStatus GdipFillRectangle (GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h)
{
	return fill (g, brush, [&] (cairo_t* cr) { cairo_rectangle (cr, x, y, w, h); });
}

GpStatus GdipFillRectangleI (GpGraphics* g, GpBrush* brush, INT x, INT y, INT w, INT h)
{
	return GdipFillRectangle (g, brush, (REAL) x, (REAL) y, (REAL) w, (REAL) h);
}

GpStatus GdipFillRectangles (GpGraphics* g, GpBrush* brush, const GpRectF* rects, INT count)
{
	// The winding rule keeps overlapping rectangles solid, where the default would leave holes. As
	// they form one path, a translucent brush also covers an overlap just once.
	if (!rects || count <= 0)
		return InvalidParameter;
	return fill (
	    g, brush,
	    [&] (cairo_t* cr) {
		    for (INT i = 0; i < count; i++)
			    cairo_rectangle (cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
	    },
	    FillModeWinding);
}

GpStatus GdipDrawEllipse (GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h)
{
	return stroke (g, pen, [&] (cairo_t* cr) { ellipsePath (cr, x, y, w, h); });
}

GpStatus GdipFillEllipse (GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h)
{
	return fill (g, brush, [&] (cairo_t* cr) { ellipsePath (cr, x, y, w, h); });
}

GpStatus GdipDrawPath (GpGraphics* g, GpPen* pen, GpPath* path)
{
	if (!path)
		return InvalidParameter;
	return stroke (g, pen, [&] (cairo_t* cr) { pathOf (cr, path); });
}

GpStatus GdipFillPath (GpGraphics* g, GpBrush* brush, GpPath* path)
{
	if (!path)
		return InvalidParameter;
	// Passes the path's own fill mode in place of fill's default.
	return fill (g, brush, [&] (cairo_t* cr) { pathOf (cr, path); }, path->fillMode);
}

GpStatus GdipDrawImageI (GpGraphics* g, GpImage* image, INT x, INT y)
{
	if (!g || !image)
		return InvalidParameter;
	// Drawn at its physical size: its resolution against the screen's.
	double w = image->width * 96.0 / image->dpiX, h = image->height * 96.0 / image->dpiY;
	winposix::gdiplus::drawImage (g, image, x, y, w, h, 0, 0, image->width, image->height, nullptr);
	return Ok;
}

GpStatus GdipDrawImageRectI (GpGraphics* g, GpImage* image, INT x, INT y, INT w, INT h)
{
	if (!g || !image)
		return InvalidParameter;
	winposix::gdiplus::drawImage (g, image, x, y, w, h, 0, 0, image->width, image->height, nullptr);
	return Ok;
}

GpStatus GdipDrawImagePointRectI (GpGraphics* g, GpImage* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, GpUnit unit)
{
	// Null arguments are reported ahead of an unsupported unit.
	if (!g || !image || unit != UnitPixel)
		return !g || !image ? InvalidParameter : NotImplemented;
	// The source size serves as the target size too, so this call cuts out a part without scaling
	// it relative to world units.
	winposix::gdiplus::drawImage (g, image, x, y, sw, sh, sx, sy, sw, sh, nullptr);
	return Ok;
}

// Scales the source rectangle to the target one, with optional attributes. The abort callback and
// its data are not used.
GpStatus GdipDrawImageRectRectI (GpGraphics* g, GpImage* image, INT dx, INT dy, INT dw, INT dh, INT sx, INT sy, INT sw, INT sh, GpUnit unit,
                                 const GpImageAttributes* attributes, DrawImageAbort, void*)
{
	if (!g || !image)
		return InvalidParameter;
	if (unit != UnitPixel)
		return NotImplemented;
	winposix::gdiplus::drawImage (g, image, dx, dy, dw, dh, sx, sy, sw, sh, attributes);
	return Ok;
}

GpStatus GdipCreateImageAttributes (GpImageAttributes** attributes)
{
	if (!attributes)
		return InvalidParameter;
	*attributes = new GpImageAttributes;
	return Ok;
}

GpStatus GdipDisposeImageAttributes (GpImageAttributes* attributes)
{
	if (!attributes)
		return InvalidParameter;
	delete attributes;
	return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix (GpImageAttributes* attributes, ColorAdjustType type, BOOL enable, const ColorMatrix* matrix,
                                            const ColorMatrix*, ColorMatrixFlags)
{
	if (!attributes || (enable && !matrix))
		return InvalidParameter;
	// Adjustments for pens, brushes or text have no bearing on images here, so they are accepted
	// without being stored.
	if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
		return Ok;
	attributes->hasMatrix = enable != 0;
	// Disabling leaves the old matrix in place, and hasMatrix alone tells whether it counts.
	if (enable)
		attributes->matrix = *matrix;
	return Ok;
}

// Text.

GpStatus GdipDrawString (GpGraphics* g, const WCHAR* text, INT length, const GpFont* font, const RectF* layoutRect,
                         const GpStringFormat* format, const GpBrush* brush)
{
	if (!g || !text || !font || !layoutRect || !brush)
		return InvalidParameter;
	{
		const char16_t* all = reinterpret_cast<const char16_t*> (text);
		winposix::childScriptTextDrawn (all, length < 0 ? std::char_traits<char16_t>::length (all) : static_cast<size_t> (length));
	}
	// Lines are worked out before any drawing, because vertical alignment needs their number.
	TextLayout layout = layoutString (text, length, font, layoutRect, format);
	winposix::gdi::FontRealization* r = font->realize ();
	cairo_t* cr = g->begin ();
	// Text places glyphs at their own positions: no pixel offset.
	cairo_matrix_t m = g->worldToSurface ();
	cairo_set_matrix (cr, &m);
	// The rectangle is in world coordinates, so it is clipped after the matrix is set, on top of
	// the clips from begin. A zero width or height means unbounded and turns this clip off.
	bool clip = layoutRect->Width > 0 && layoutRect->Height > 0 && !(format && (format->flags & StringFormatFlagsNoClip));
	if (clip)
	{
		cairo_rectangle (cr, layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
		cairo_clip (cr);
	}
	// For 3 lines of 20 in a rectangle 100 high, centring moves the start down by (100 - 60) / 2 =
	// 20. Text taller than the rectangle gets a negative shift and starts above it.
	double total = layout.lineHeight * layout.lines.size ();
	double y = layoutRect->Y;
	if (format && layoutRect->Height > 0)
	{
		if (format->lineAlign == StringAlignmentCenter)
			y += (layoutRect->Height - total) / 2;
		else if (format->lineAlign == StringAlignmentFar)
			y += layoutRect->Height - total;
	}
	TextRenderingHint hint = g->state.textHint;
	bool smooth = hint != TextRenderingHintSingleBitPerPixel && hint != TextRenderingHintSingleBitPerPixelGridFit;
	setColor (cr, brush->color);
	// The realized em may differ from the wanted pixel size; this factor makes up the difference.
	double scale = font->pixelSize () / r->em;
	for (const auto& line : layout.lines)
	{
		double x = layoutRect->X;
		if (format && layoutRect->Width > 0)
		{
			if (format->align == StringAlignmentCenter)
				x += (layoutRect->Width - line.width) / 2;
			else if (format->align == StringAlignmentFar)
				x += layoutRect->Width - line.width;
		}
		cairo_save (cr);
		// Puts the origin on the line's baseline, where showGlyphs is told to start.
		cairo_translate (cr, x, y + layout.ascent);
		cairo_scale (cr, scale, scale);
		// The advances are already at the final size, so they are divided by the scale that cairo
		// is about to apply. With a scale of 1.25 an advance of 10 becomes 8 and is drawn as 10. A
		// copy is used as the layout's lines are const.
		winposix::gdi::GlyphRun run = line.run;
		for (double& a : run.advances)
			a /= scale;
		winposix::gdi::showGlyphs (cr, r, run, 0, 0, smooth);
		cairo_restore (cr);
		y += layout.lineHeight;
	}
	cairo_destroy (cr);
	cairo_surface_flush (g->surface);
	return Ok;
}

GpStatus GdipMeasureString (GpGraphics* g, const WCHAR* text, INT length, const GpFont* font, const RectF* layoutRect,
                            const GpStringFormat* format, RectF* box, INT* fitted, INT* lines)
{
	if (!g || !text || !font || !layoutRect || !box)
		return InvalidParameter;
	TextLayout layout = layoutString (text, length, font, layoutRect, format);
	*box = {layoutRect->X, layoutRect->Y, (REAL) layout.width, (REAL) (layout.lineHeight * layout.lines.size ())};
	if (fitted)
		*fitted = length < 0 ? (INT) std::char_traits<char16_t>::length (text) : length;
	if (lines)
		*lines = (INT) layout.lines.size ();
	return Ok;
}

// Returns one static object for all callers. Its shared flag makes the setters refuse it and
// GdipDeleteStringFormat leave it alone.
GpStatus GdipStringFormatGetGenericTypographic (GpStringFormat** format)
{
	static GpStringFormat typographic {StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip,
	                                   StringAlignmentNear, StringAlignmentNear, true};
	if (!format)
		return InvalidParameter;
	*format = &typographic;
	return Ok;
}

GpStatus GdipStringFormatGetGenericDefault (GpStringFormat** format)
{
	static GpStringFormat plain {0, StringAlignmentNear, StringAlignmentNear, true};
	if (!format)
		return InvalidParameter;
	*format = &plain;
	return Ok;
}

// Formats made here are not shared, so they can be changed and must be deleted by the caller. The
// language is ignored.
GpStatus GdipCreateStringFormat (INT flags, WORD, GpStringFormat** format)
{
	if (!format)
		return InvalidParameter;
	*format = new GpStringFormat {flags, StringAlignmentNear, StringAlignmentNear, false};
	return Ok;
}

GpStatus GdipDeleteStringFormat (GpStringFormat* format)
{
	if (!format)
		return InvalidParameter;
	if (!format->shared)
		delete format;
	return Ok;
}

GpStatus GdipSetStringFormatAlign (GpStringFormat* format, StringAlignment align)
{
	if (!format || format->shared)
		return InvalidParameter;
	format->align = align;
	return Ok;
}

GpStatus GdipSetStringFormatLineAlign (GpStringFormat* format, StringAlignment align)
{
	if (!format || format->shared)
		return InvalidParameter;
	format->lineAlign = align;
	return Ok;
}

GpStatus GdipSetStringFormatFlags (GpStringFormat* format, INT flags)
{
	if (!format || format->shared)
		return InvalidParameter;
	format->flags = flags;
	return Ok;
}

// Pens and brushes.

GpStatus GdipCreatePen1 (ARGB color, REAL width, GpUnit, GpPen** pen)
{
	if (!pen)
		return InvalidParameter;
	*pen = new GpPen;
	(*pen)->color = color;
	(*pen)->width = width;
	return Ok;
}

GpStatus GdipDeletePen (GpPen* pen)
{
	if (!pen)
		return InvalidParameter;
	delete pen;
	return Ok;
}

// Supplies the null check and the final Ok, so it has to be the whole function body. The body
// argument may return early on its own, but a comma outside parentheses would split it into two
// macro arguments.
#define PEN_CALL(body)             \
	if (!pen)                      \
		return InvalidParameter;   \
	body;                          \
	return Ok;

GpStatus GdipSetPenColor (GpPen* pen, ARGB color) { PEN_CALL (pen->color = color) }
GpStatus GdipGetPenColor (GpPen* pen, ARGB* color) { PEN_CALL (if (!color) return InvalidParameter; *color = pen->color) }
GpStatus GdipSetPenWidth (GpPen* pen, REAL width) { PEN_CALL (pen->width = width) }
GpStatus GdipGetPenWidth (GpPen* pen, REAL* width) { PEN_CALL (if (!width) return InvalidParameter; *width = pen->width) }
GpStatus GdipSetPenMode (GpPen* pen, PenAlignment alignment) { PEN_CALL (pen->alignment = alignment) }
GpStatus GdipSetPenLineCap197819 (GpPen* pen, LineCap start, LineCap end, DashCap) { PEN_CALL (pen->startCap = start; pen->endCap = end) }
GpStatus GdipSetPenLineJoin (GpPen* pen, LineJoin join) { PEN_CALL (pen->join = join) }
// Limits below 1 are raised to 1, so 0.5 is stored as 1.
GpStatus GdipSetPenMiterLimit (GpPen* pen, REAL limit) { PEN_CALL (pen->miterLimit = std::max (1.0f, limit)) }
// Counted in pen widths like the dashes; setPen multiplies it by the width.
GpStatus GdipSetPenDashOffset (GpPen* pen, REAL offset) { PEN_CALL (pen->dashOffset = offset) }
GpStatus GdipGetPenDashStyle (GpPen* pen, DashStyle* style) { PEN_CALL (if (!style) return InvalidParameter; *style = pen->dashStyle) }

GpStatus GdipSetPenDashStyle (GpPen* pen, DashStyle style)
{
	// The range test relies on solid being the first and custom the last value of the enumeration.
	if (!pen || style < DashStyleSolid || style > DashStyleCustom)
		return InvalidParameter;
	pen->dashStyle = style;
	return Ok;
}

GpStatus GdipSetPenDashArray (GpPen* pen, const REAL* dashes, INT count)
{
	if (!pen || !dashes || count <= 0)
		return InvalidParameter;
	// All entries are checked before any is stored, so a bad one leaves the pen as it was.
	for (INT i = 0; i < count; i++)
		if (dashes[i] <= 0)
			return InvalidParameter;
	pen->dashes.assign (dashes, dashes + count);
	// Switches the style as well, since setPen reads the array for custom dashes alone.
	pen->dashStyle = DashStyleCustom;
	return Ok;
}

GpStatus GdipCreateSolidFill (ARGB color, GpSolidFill** brush)
{
	if (!brush)
		return InvalidParameter;
	*brush = new GpSolidFill;
	(*brush)->color = color;
	return Ok;
}

GpStatus GdipSetSolidFillColor (GpSolidFill* brush, ARGB color)
{
	if (!brush)
		return InvalidParameter;
	brush->color = color;
	return Ok;
}

GpStatus GdipGetSolidFillColor (GpSolidFill* brush, ARGB* color)
{
	if (!brush || !color)
		return InvalidParameter;
	*color = brush->color;
	return Ok;
}

GpStatus GdipDeleteBrush (GpBrush* brush)
{
	if (!brush)
		return InvalidParameter;
	delete brush;
	return Ok;
}

// Paths.

GpStatus GdipCreatePath (FillMode mode, GpPath** path)
{
	if (!path)
		return InvalidParameter;
	*path = new GpPath;
	(*path)->fillMode = mode;
	return Ok;
}

GpStatus GdipDeletePath (GpPath* path)
{
	if (!path)
		return InvalidParameter;
	delete path;
	return Ok;
}

GpStatus GdipStartPathFigure (GpPath* path)
{
	if (!path)
		return InvalidParameter;
	// Records no step of its own; the next point added starts with a move because the figure is no
	// longer open.
	path->figureOpen = false;
	return Ok;
}

GpStatus GdipClosePathFigure (GpPath* path)
{
	if (!path)
		return InvalidParameter;
	// A figure without points gets no close step. Either way the next point begins a new figure.
	if (path->figureOpen)
		path->ops.push_back ({GpPath::Op::Close, {}});
	path->figureOpen = false;
	return Ok;
}

GpStatus GdipAddPathLine (GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2)
{
	if (!path)
		return InvalidParameter;
	// addPoint handles the start, which may join up with the previous segment. The end is then
	// stored directly, so even a zero-length line is recorded, and the last point is updated by
	// hand for the next join.
	addPoint (path, x1, y1);
	path->ops.push_back ({GpPath::Op::Line, {x2, y2}});
	path->pointCount++;
	path->lastX = x2;
	path->lastY = y2;
	return Ok;
}

GpStatus GdipAddPathBezier (GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
	if (!path)
		return InvalidParameter;
	addPoint (path, x1, y1);
	path->ops.push_back ({GpPath::Op::Curve, {x2, y2, x3, y3, x4, y4}});
	// Two control points and the end point; the start was counted by addPoint if it was new. A
	// lone curve therefore makes four points.
	path->pointCount += 3;
	path->lastX = x4;
	path->lastY = y4;
	return Ok;
}

GpStatus GdipGetPathWorldBounds (GpPath* path, GpRectF* rect, const GpMatrix* matrix, const GpPen* pen)
{
	if (!path || !rect)
		return InvalidParameter;
	// A tiny scratch surface is enough, since cairo works out extents from the geometry without
	// regard to the surface's size.
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_A8, 1, 1);
	cairo_t* cr = cairo_create (s);
	// Set before the path and pen, because setPen derives its minimum width from the matrix.
	if (matrix)
		cairo_set_matrix (cr, &matrix->m);
	pathOf (cr, path);
	double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	if (pen)
	{
		// With a pen the bounds include its width, caps and joins; without one they follow the
		// bare path.
		setPen (cr, pen);
		cairo_stroke_extents (cr, &x0, &y0, &x1, &y1);
	}
	else if (!path->ops.empty ())
		cairo_path_extents (cr, &x0, &y0, &x1, &y1);
	if (matrix)
	{
		// cairo gives extents in user space, before the matrix, so they are mapped here. Under a
		// rotation the result is the box around the turned box and can be larger than the shape.
		RectF user {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
		*rect = bounds (matrix->m, user);
	}
	else
		*rect = {(REAL) x0, (REAL) y0, (REAL) (x1 - x0), (REAL) (y1 - y0)};
	cairo_destroy (cr);
	cairo_surface_destroy (s);
	return Ok;
}

GpStatus GdipGetPointCount (GpPath* path, INT* count)
{
	if (!path || !count)
		return InvalidParameter;
	*count = path->pointCount;
	return Ok;
}

} // namespace Gdiplus::DllExports
