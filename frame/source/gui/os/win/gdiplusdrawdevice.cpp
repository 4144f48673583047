/*
 * Turns drawing calls into GDI+ flat API calls on one graphics, using a pen and a solid brush that
 * live as long as the device. Setters change the pen, the brush or the graphics at once, and also
 * keep the values that later calls need for snapping, for saving and for putting the transform
 * back. When an update area is given, shapes go to a bitmap shared by the whole process, and the
 * destructor copies the area to the real target, so nothing shows until the device is destroyed.
 * Saved states form a stack, so saveState and restoreState must be paired.
 */
#include "gui/os/win/gdiplusdrawdevice.h"

#include "base/fwidechar.h"
#include "gui/os/win/gdiplusbatches.h"
#include "gui/os/win/gdiplusbitmap.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/os/win/gdiplusfonts.h"
#include "gui/os/win/gdipluspath.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace Gp = Gdiplus::DllExports;

namespace {

// Exact comparison is enough here: a nearly identical matrix just takes the longer path in
// clearRect.
bool isIdentity (const double m[6])
{
	return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// a first, then b.
void concatenate (const double a[6], const double b[6], double out[6])
{
	// The result is built in a local array because out may be one of the inputs: concatTransform
	// passes the device transform as both b and out.
	double r[6];
	r[0] = a[0] * b[0] + a[1] * b[2];
	r[1] = a[0] * b[1] + a[1] * b[3];
	r[2] = a[2] * b[0] + a[3] * b[2];
	r[3] = a[2] * b[1] + a[3] * b[3];
	// The translation of a passes through b as well: moving by (10, 0) under a device scale of 2
	// gives 10 * 2 + 0 + 0 = 20 device units.
	r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
	r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
	std::memcpy (out, r, sizeof (r));
}

void setWorldTransform (Gdiplus::GpGraphics* graphics, const double m[6])
{
	// GDI+ copies the matrix into the graphics, so it can be deleted right after the call. If it
	// can't be created, the graphics keeps the transform it had.
	Gdiplus::GpMatrix* matrix = nullptr;
	if (Gp::GdipCreateMatrix2 (float (m[0]), float (m[1]), float (m[2]), float (m[3]), float (m[4]), float (m[5]),
	                           &matrix)
	    != Gdiplus::Ok)
		return;
	Gp::GdipSetWorldTransform (graphics, matrix);
	Gp::GdipDeleteMatrix (matrix);
}

// Any value other than 1 or 2 gives a flat cap, which ends exactly at the end point.
Gdiplus::LineCap capOf (int32 cap)
{
	switch (cap)
	{
	case 1: return Gdiplus::LineCapRound;
	case 2: return Gdiplus::LineCapSquare;
	default: return Gdiplus::LineCapFlat;
	}
}

// Any value other than 1 or 2 gives a miter join, the one kind of join to which the miter limit
// set in setLineStyle applies.
Gdiplus::LineJoin joinOf (int32 join)
{
	switch (join)
	{
	case 1: return Gdiplus::LineJoinRound;
	case 2: return Gdiplus::LineJoinBevel;
	default: return Gdiplus::LineJoinMiter;
	}
}

} // namespace

void snapGdiPlusLine (const double from[2], const double to[2], bool antialias, int32 lineWidth, bool dashed,
                      float out[4])
{
	double ax = from[0], ay = from[1], bx = to[0], by = to[1];
	// For an exactly horizontal or vertical line this makes the start the smaller coordinate. The
	// rounding below depends on it, since it treats the two ends differently.
	if (ax > bx || by < ay)
	{
		std::swap (ax, bx);
		std::swap (ay, by);
	}
	if (antialias)
	{
		out[0] = float (ax);
		out[1] = float (ay);
		out[2] = float (bx);
		out[3] = float (by);
		return;
	}
	double x1 = std::floor (ax), y1 = std::floor (ay), x2 = std::floor (bx), y2 = std::floor (by);
	bool even = (lineWidth % 2) == 0;
	// Whether a line is horizontal is judged after rounding down, so y values of 5.2 and 5.9 count
	// as the same row. Lines that are neither horizontal nor vertical by this test keep all four
	// coordinates rounded down.
	if (y1 == y2)
	{
		// From x 10.3 to 20.6 the line starts at 10; a solid one ends at ceil (19.6) + 0.5 = 20.5,
		// a dashed one at ceil (20.6) = 21.
		x2 = dashed ? std::ceil (bx) : std::ceil (bx - 1) + 0.5;
		if (even)
		{
			y1 += 1;
			y2 += 1;
		}
	}
	else if (x1 == x2)
	{
		y2 = dashed ? std::ceil (by) : std::ceil (by - 1) + 0.5;
		if (even)
		{
			x1 += 1;
			x2 += 1;
		}
	}
	out[0] = float (x1);
	out[1] = float (y1);
	out[2] = float (x2);
	out[3] = float (y2);
}

GdiPlusDrawDevice::GdiPlusDrawDevice (Gdiplus::GpGraphics* graphics, const int32* area, HDC contextToDelete,
                                      IDrawDeviceListener* listener)
: drawing (graphics), target (graphics), contextToDelete (contextToDelete), listener (listener)
{
	// Opaque black and a width of 1 match the initial lineWidth field. World units make the pen
	// width scale with the transform.
	Gp::GdipCreatePen1 (0xFF000000, 1.0f, Gdiplus::UnitWorld, &pen);
	Gp::GdipCreateSolidFill (0xFF000000, &brush);
	if (area)
	{
		std::memcpy (updateArea, area, sizeof (updateArea));
		// The buffer must reach the right and bottom edges of the area, not just hold its size,
		// because drawing uses the same coordinates in the buffer as in the target. An area of
		// (100, 50, 400, 300) needs 500 by 350.
		uint32 neededWidth = uint32 (updateArea[0] + updateArea[2]);
		uint32 neededHeight = uint32 (updateArea[1] + updateArea[3]);
		uint32 screenWidth = uint32 (GetSystemMetrics (SM_CXVIRTUALSCREEN));
		uint32 screenHeight = uint32 (GetSystemMetrics (SM_CYVIRTUALSCREEN));
		// Taking at least the size of the virtual screen lets later devices reuse the buffer
		// instead of making a new one for each larger area.
		if (screenWidth > neededWidth)
			neededWidth = screenWidth;
		if (screenHeight > neededHeight)
			neededHeight = screenHeight;
		Gdiplus::GpBitmap* buffer = Graphics::GdiPlusFactory::getBackBuffer ();
		if (buffer)
		{
			UINT width = 0, height = 0;
			Gp::GdipGetImageWidth (buffer, &width);
			Gp::GdipGetImageHeight (buffer, &height);
			if (width < neededWidth || height < neededHeight)
			{
				Gp::GdipDisposeImage (buffer);
				buffer = nullptr;
				// The shared pointer is cleared before a new bitmap is tried, so a failed creation
				// leaves no pointer to the disposed one.
				Graphics::GdiPlusFactory::setBackBuffer (nullptr);
			}
		}
		if (!buffer
		    && Gp::GdipCreateBitmapFromGraphics (int32 (neededWidth), int32 (neededHeight), target, &buffer)
		           == Gdiplus::Ok)
			Graphics::GdiPlusFactory::setBackBuffer (buffer);
		Gdiplus::GpGraphics* bufferGraphics = nullptr;
		// If there is no buffer or no graphics for it, drawing stays equal to target and the
		// device draws directly. The destructor tells the two cases apart by comparing these
		// pointers.
		if (buffer && Gp::GdipGetImageGraphicsContext (buffer, &bufferGraphics) == Gdiplus::Ok && bufferGraphics)
			drawing = bufferGraphics;
	}
	Gp::GdipSetTextRenderingHint (drawing, Gdiplus::TextRenderingHintClearTypeGridFit);
	// This matches the initial antialias flag, which is false; setAntialias changes the offset
	// mode together with the flag.
	Gp::GdipSetPixelOffsetMode (drawing, Gdiplus::PixelOffsetModeNone);
}

GdiPlusDrawDevice::~GdiPlusDrawDevice ()
{
	if (listener)
	{
		// The listener gets the context before the copy below, so what it draws on a buffered
		// device is copied too. GDI+ refuses other calls on a graphics while its context is handed
		// out, hence the release straight after.
		HDC dc = nullptr;
		if (Gp::GdipGetDC (drawing, &dc) == Gdiplus::Ok)
		{
			listener->contextReleased (dc);
			Gp::GdipReleaseDC (drawing, dc);
		}
	}
	// With a separate buffer there are two graphics to delete; otherwise both pointers name the
	// same one, which must be deleted once.
	if (drawing != target)
	{
		// The buffer itself is not disposed here: it stays with the factory for the next device.
		// Source and destination positions are equal because the coordinates are shared.
		Gdiplus::GpBitmap* buffer = Graphics::GdiPlusFactory::getBackBuffer ();
		if (buffer)
			Gp::GdipDrawImagePointRectI (target, buffer, updateArea[0], updateArea[1], updateArea[0], updateArea[1],
			                             updateArea[2], updateArea[3], Gdiplus::UnitPixel);
		Gp::GdipDeleteGraphics (target);
	}
	Gp::GdipDeleteGraphics (drawing);
	// The context goes after the graphics, which was created on it and may still use it while
	// being deleted.
	if (contextToDelete)
		DeleteDC (contextToDelete);
	savedStates.clear ();
	if (brush)
		Gp::GdipDeleteBrush (brush);
	if (pen)
		Gp::GdipDeletePen (pen);
}

tresult GdiPlusDrawDevice::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IDrawDevice::iid == iid)
	{
		// The caller owns the reference added here and must release it.
		addRef ();
		*obj = static_cast<IDrawDevice*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Both base classes declare the counting methods; sending them to FObject keeps a single count,
// whichever interface the caller holds.
uint32 GdiPlusDrawDevice::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusDrawDevice::release ()
{
	return FObject::release ();
}

tresult GdiPlusDrawDevice::drawLine (const double from[2], const double to[2])
{
	float p[4];
	// A line counts as dashed as soon as the current style has a dash, which changes where its
	// snapped end lies.
	snapGdiPlusLine (from, to, antialias, lineWidth, lineStyle.dashCount > 0, p);
	Gp::GdipDrawLine (drawing, pen, p[0], p[1], p[2], p[3]);
	return kResultOk;
}

tresult GdiPlusDrawDevice::drawRect (const double rect[4], uint32 mode)
{
	// Only the position is rounded, so a rectangle keeps its size wherever it lies: (10.6, 4.2,
	// 20, 8) is drawn at (10, 4), still 20 by 8.
	float x = float (antialias ? rect[0] : std::floor (rect[0]));
	float y = float (antialias ? rect[1] : std::floor (rect[1]));
	// The fill comes first so that the outline, centred on the edge, stays visible over it.
	if (mode & kDrawFill)
		Gp::GdipFillRectangle (drawing, brush, x, y, float (rect[2]), float (rect[3]));
	if (mode & kDrawOutline)
		Gp::GdipDrawRectangle (drawing, pen, x, y, float (rect[2]), float (rect[3]));
	return kResultOk;
}

tresult GdiPlusDrawDevice::drawEllipse (const double rect[4], uint32 mode)
{
	// The bounding box is snapped as in drawRect, so an ellipse stays aligned with a rectangle
	// given the same coordinates.
	float x = float (antialias ? rect[0] : std::floor (rect[0]));
	float y = float (antialias ? rect[1] : std::floor (rect[1]));
	if (mode & kDrawFill)
		Gp::GdipFillEllipse (drawing, brush, x, y, float (rect[2]), float (rect[3]));
	if (mode & kDrawOutline)
		Gp::GdipDrawEllipse (drawing, pen, x, y, float (rect[2]), float (rect[3]));
	return kResultOk;
}

tresult GdiPlusDrawDevice::drawPath (IGraphicsPath* path, uint32 mode, const double* m)
{
	GdiPlusGraphicsPath* gdiplusPath = gdiPlusObjectOf<GdiPlusGraphicsPath> (path);
	if (!gdiplusPath || !gdiplusPath->getPath ())
		return kInvalidArgument;
	// The given matrix is not combined with the device transform, and the transform field is left
	// alone, so the field can put the graphics back afterwards. Path coordinates are not snapped,
	// even with antialiasing off.
	if (m)
		setWorldTransform (drawing, m);
	if (mode & kDrawFill)
		Gp::GdipFillPath (drawing, brush, gdiplusPath->getPath ());
	if (mode & kDrawOutline)
		Gp::GdipDrawPath (drawing, pen, gdiplusPath->getPath ());
	if (m)
		setWorldTransform (drawing, transform);
	return kResultOk;
}

tresult GdiPlusDrawDevice::drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
                                     uint32 alignment)
{
	GdiPlusFontFace* gdiplusFace = gdiPlusObjectOf<GdiPlusFontFace> (face);
	if (!gdiplusFace || !gdiplusFace->getFont ())
		return kInvalidArgument;
	if (!text)
		return kResultOk;
	// Text has its own brush so that the fill colour set by setFillColor survives the call.
	Gdiplus::GpSolidFill* textBrush = nullptr;
	Gp::GdipCreateSolidFill (color, &textBrush);
	// The typographic format adds no padding around the text, which lets the measured width be
	// used directly for placing it.
	Gdiplus::GpStringFormat* format = nullptr;
	Gp::GdipStringFormatGetGenericTypographic (&format);

	double x = rect[0];
	if (!(alignment & kAlignLeft))
	{
		// An empty layout size means no limit, so the text is measured on unwrapped lines. If
		// measuring fails, x stays at the left edge.
		Gdiplus::RectF layout {0, 0, 0, 0};
		Gdiplus::RectF bounds {0, 0, 0, 0};
		if (Gp::GdipMeasureString (drawing, asWCHAR (text), -1, gdiplusFace->getFont (), &layout, format, &bounds, nullptr,
		                           nullptr)
		    == Gdiplus::Ok)
		{
			// For a rectangle at x 10 with width 100 and text 40 wide, right alignment gives 10 +
			// 100 - 40.5 = 69.5 and centring gives 10 + 60 * 0.5 = 40. Text with neither the left
			// nor the right flag is centred.
			if (alignment & kAlignRight)
				x = rect[0] + rect[2] - (bounds.Width + 0.5);
			else
				x = rect[0] + (rect[2] - bounds.Width) * 0.5;
		}
	}
	double y = rect[1];
	if (!(alignment & kAlignTop))
	{
		double metrics[4] = {0, 0, 0, 0};
		gdiplusFace->getMetrics (metrics);
		// The height comes from the font, not from the measured text, so strings in one font line
		// up whatever letters they hold. Metrics of 12.3 and 3.4 give 13 + 4 = 17; in a rectangle
		// at y 20 with height 40, the bottom position is 43 and the middle one 31.5.
		double height = std::ceil (metrics[0]) + std::ceil (metrics[1]);
		if (alignment & kAlignBottom)
			y = rect[1] + rect[3] - height;
		else
			y = rect[1] + (rect[3] - height) * 0.5;
	}
	Gdiplus::RectF at {float (x), float (y), 0, 0};
	Gp::GdipDrawString (drawing, asWCHAR (text), -1, gdiplusFace->getFont (), &at, format, textBrush);
	if (textBrush)
		Gp::GdipDeleteBrush (textBrush);
	return kResultOk;
}

void GdiPlusDrawDevice::blit (Gdiplus::GpImage* image, const int32 d[4], const int32 s[4], double alpha)
{
	Gdiplus::GpImageAttributes* attributes = nullptr;
	// At full opacity no attributes are made and the image is drawn with a null pointer, which
	// GDI+ accepts as no adjustment. The same happens if they can't be created, so the image then
	// appears unfaded.
	if (alpha < 1.0 && Gp::GdipCreateImageAttributes (&attributes) == Gdiplus::Ok)
	{
		Gdiplus::ColorMatrix matrix {};
		// An identity matrix leaves the colours as they are; the entry at [3][3] scales the alpha
		// of each pixel, so 0.5 halves it.
		for (int i = 0; i < 5; i++)
			matrix.m[i][i] = 1.0f;
		matrix.m[3][3] = float (alpha);
		Gp::GdipSetImageAttributesColorMatrix (attributes, Gdiplus::ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
		                                       Gdiplus::ColorMatrixFlagsDefault);
	}
	Gp::GdipDrawImageRectRectI (drawing, image, d[0], d[1], d[2], d[3], s[0], s[1], s[2], s[3], Gdiplus::UnitPixel,
	                            attributes, nullptr, nullptr);
	if (attributes)
		Gp::GdipDisposeImageAttributes (attributes);
}

tresult GdiPlusDrawDevice::drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
                                       double alpha)
{
	GdiPlusBitmap* gdiplusBitmap = gdiPlusObjectOf<GdiPlusBitmap> (bitmap);
	if (!gdiplusBitmap || !gdiplusBitmap->getImage ())
		return kResultFalse;
	int32 s[4] = {int32 (source[0]), int32 (source[1]), int32 (source[2]), int32 (source[3])};
	// The destination takes its size from the source, so pixels are copied without scaling unless
	// the device transform scales. Fractions are cut off on both sides.
	int32 d[4] = {int32 (destination[0]), int32 (destination[1]), s[2], s[3]};
	blit (gdiplusBitmap->getImage (), d, s, alpha);
	return kResultOk;
}

tresult GdiPlusDrawDevice::drawBitmapScaled (IPlatformBitmap* bitmap, const double destination[4], double alpha)
{
	GdiPlusBitmap* gdiplusBitmap = gdiPlusObjectOf<GdiPlusBitmap> (bitmap);
	if (!gdiplusBitmap || !gdiplusBitmap->getImage ())
		return kResultFalse;
	double size[2] = {0, 0};
	gdiplusBitmap->getSize (size);
	// The whole image is the source at first, then each axis is trimmed on its own: a 32 by 32
	// image drawn at 64 by 32 uses columns 1 to 30 but all rows.
	int32 s[4] = {0, 0, int32 (size[0]), int32 (size[1])};
	int32 d[4] = {int32 (destination[0]), int32 (destination[1]), int32 (destination[2]), int32 (destination[3])};
	// Enlarging would blend the outer pixels with what lies beyond the edge.
	if (s[2] < d[2])
	{
		s[0] = 1;
		s[2] -= 2;
	}
	if (s[3] < d[3])
	{
		s[1] = 1;
		s[3] -= 2;
	}
	Gp::GdipSetInterpolationMode (drawing, Gdiplus::InterpolationModeDefault);
	blit (gdiplusBitmap->getImage (), d, s, alpha);
	return kResultOk;
}

tresult GdiPlusDrawDevice::clearRect (const double rect[4])
{
	bool transformed = !isIdentity (transform);
	if (transformed)
	{
		// Dropping the fraction of the translation, such as 10.7 to 10, keeps the cleared
		// rectangle on whole pixels when the transform only moves. Scale and rotation stay as they
		// are.
		double whole[6] = {transform[0], transform[1], transform[2], transform[3], std::trunc (transform[4]),
		                   std::trunc (transform[5])};
		setWorldTransform (drawing, whole);
	}
	// GDI+ clears the entire clip region, so the clip is narrowed to the rectangle and the former
	// one is kept to be put back.
	Gdiplus::GpRegion* saved = nullptr;
	Gp::GdipCreateRegion (&saved);
	if (saved)
		Gp::GdipGetClip (drawing, saved);
	Gp::GdipSetClipRectI (drawing, int32 (rect[0]), int32 (rect[1]), int32 (rect[2]), int32 (rect[3]),
	                      Gdiplus::CombineModeReplace);
	// Colour 0 is fully transparent; clearing writes it over the pixels, where a fill would blend
	// and change nothing.
	Gp::GdipGraphicsClear (drawing, 0);
	// The clip is put back before the transform, because GDI+ reads and sets regions in world
	// coordinates: both steps must run under the same matrix or the clip would shift.
	if (saved)
		Gp::GdipSetClipRegion (drawing, saved, Gdiplus::CombineModeReplace);
	if (transformed)
		setWorldTransform (drawing, transform);
	Gp::GdipFlush (drawing, Gdiplus::FlushIntentionFlush);
	if (saved)
		Gp::GdipDeleteRegion (saved);
	return kResultOk;
}

tresult GdiPlusDrawDevice::setAntialias (bool on)
{
	Gp::GdipSetSmoothingMode (drawing, on ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
	// Smoothing and pixel offset change together: with the half-pixel offset, whole coordinates
	// lie on pixel edges, so antialiased shapes with whole coordinates get sharp sides. The flag
	// also turns off the snapping in the draw methods.
	Gp::GdipSetPixelOffsetMode (drawing, on ? Gdiplus::PixelOffsetModeHalf : Gdiplus::PixelOffsetModeNone);
	antialias = on;
	return kResultOk;
}

tresult GdiPlusDrawDevice::setLineColor (uint32 color)
{
	Gp::GdipSetPenColor (pen, color);
	Gp::GdipSetPenMode (pen, Gdiplus::PenAlignmentCenter);
	return kResultOk;
}

tresult GdiPlusDrawDevice::setLineWidth (double width)
{
	// The whole part serves only to tell odd from even widths when snapping, while the pen gets
	// the full width: 2.5 draws at 2.5 but snaps as 2.
	lineWidth = int32 (width);
	Gp::GdipSetPenWidth (pen, float (width));
	Gp::GdipSetPenMode (pen, Gdiplus::PenAlignmentCenter);
	return kResultOk;
}

tresult GdiPlusDrawDevice::setLineStyle (const LineStyle* style)
{
	// Null and an unchanged style both succeed without touching the pen, which spares the calls
	// below when the same style is set repeatedly.
	if (!style || *style == lineStyle)
		return kResultOk;
	lineStyle = *style;
	Gdiplus::LineCap cap = capOf (style->cap);
	Gp::GdipSetPenLineCap197819 (pen, cap, cap, Gdiplus::DashCapFlat);
	Gp::GdipSetPenLineJoin (pen, joinOf (style->join));
	Gp::GdipSetPenMiterLimit (pen, float (style->miterLimit));
	Gp::GdipSetPenDashOffset (pen, float (style->dashOffset));
	if (style->dashCount > 0)
	{
		// The count is capped at the size of the local array; further dashes are ignored. GDI+
		// reads each length as a multiple of the pen width.
		int32 count = style->dashCount < LineStyle::kMaxDashes ? style->dashCount : int32 (LineStyle::kMaxDashes);
		float dashes[LineStyle::kMaxDashes];
		for (int32 i = 0; i < count; i++)
			dashes[i] = float (style->dashes[i]);
		// Setting an array also switches the pen to a custom dash style, so the solid branch has
		// to set the style explicitly to drop an earlier pattern.
		Gp::GdipSetPenDashArray (pen, dashes, count);
	}
	else
		Gp::GdipSetPenDashStyle (pen, Gdiplus::DashStyleSolid);
	Gp::GdipSetPenMode (pen, Gdiplus::PenAlignmentCenter);
	return kResultOk;
}

tresult GdiPlusDrawDevice::setFillColor (uint32 color)
{
	Gp::GdipSetSolidFillColor (brush, color);
	return kResultOk;
}

tresult GdiPlusDrawDevice::concatTransform (const double m[6])
{
	// The new matrix applies before the existing one, so its values are in the current, already
	// transformed coordinates.
	concatenate (m, transform, transform);
	setWorldTransform (drawing, transform);
	return kResultOk;
}

tresult GdiPlusDrawDevice::setClipRect (const double rect[4])
{
	// The rectangle replaces the current clip instead of being intersected with it, and is taken
	// in the coordinates of the current transform. To return to a former clip, wrap the call in
	// saveState and restoreState.
	Gp::GdipSetClipRectI (drawing, int32 (rect[0]), int32 (rect[1]), int32 (rect[2]), int32 (rect[3]),
	                      Gdiplus::CombineModeReplace);
	return kResultOk;
}

tresult GdiPlusDrawDevice::saveState ()
{
	SavedState state {};
	Gp::GdipSaveGraphics (drawing, &state.token);
	// The width is read back from the pen because the lineWidth field has lost its fraction. The
	// pen has to be saved by hand, since it is not part of the state GDI+ saves for a graphics.
	float width = 1.0f;
	Gp::GdipGetPenWidth (pen, &width);
	state.lineWidth = width;
	state.lineStyle = lineStyle;
	std::memcpy (state.transform, transform, sizeof (transform));
	savedStates.push_back (state);
	return kResultOk;
}

tresult GdiPlusDrawDevice::restoreState ()
{
	// A call without a matching saveState changes nothing and returns kResultFalse.
	if (savedStates.empty ())
		return kResultFalse;
	SavedState state = savedStates.back ();
	Gp::GdipRestoreGraphics (drawing, state.token);
	// Going through the setters updates the pen and the fields together. The transform needs only
	// its field copied, because GDI+ has already restored the matrix of the graphics.
	setLineWidth (state.lineWidth);
	setLineStyle (&state.lineStyle);
	std::memcpy (transform, state.transform, sizeof (transform));
	savedStates.pop_back ();
	return kResultOk;
}

IFastLines* GdiPlusDrawDevice::createFastLines (int32 /*sizeHint*/)
{
	// The batch is given the current antialias flag and whole line width, so both should be set
	// before it is made.
	return new (std::nothrow) GdiPlusFastLines (antialias, lineWidth);
}

tresult GdiPlusDrawDevice::drawFastLines (IFastLines* lines)
{
	GdiPlusFastLines* batch = gdiPlusObjectOf<GdiPlusFastLines> (lines);
	if (!batch)
		return kInvalidArgument;
	int32 count = batch->countPoints ();
	if (count == 0)
		return kResultOk;
	const Gdiplus::PointF* points = batch->getPoints ();
	// A polyline joins each point to the next, so its corners get the pen's line join. Otherwise
	// points are taken in pairs and a last one without a partner is left out: five points draw 0
	// to 1 and 2 to 3.
	if (batch->isPolyline ())
		Gp::GdipDrawLines (drawing, pen, points, count);
	else
		for (int32 i = 0; i + 1 < count; i += 2)
			Gp::GdipDrawLine (drawing, pen, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y);
	return kResultOk;
}

IFastRects* GdiPlusDrawDevice::createFastRects (int32 /*sizeHint*/)
{
	return new (std::nothrow) GdiPlusFastRects;
}

tresult GdiPlusDrawDevice::drawFastRects (IFastRects* rects, uint32 mode)
{
	GdiPlusFastRects* batch = gdiPlusObjectOf<GdiPlusFastRects> (rects);
	if (!batch)
		return kInvalidArgument;
	if (batch->countRects () == 0)
		return kResultOk;
	// The rectangles are drawn as the batch holds them, with no snapping here. All fills come
	// before all outlines, so no fill covers a neighbour's outline.
	if (mode & kDrawFill)
		Gp::GdipFillRectangles (drawing, brush, batch->getRects (), batch->countRects ());
	if (mode & kDrawOutline)
		Gp::GdipDrawRectangles (drawing, pen, batch->getRects (), batch->countRects ());
	return kResultOk;
}
