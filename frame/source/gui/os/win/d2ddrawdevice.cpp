/*
 * Draws lines, shapes, paths, text and bitmaps through a Direct2D render target. The device works
 * in one of two ways: with kPerPass, beginDraw and endDraw bracket each pass; without it, one pass
 * runs from the constructor to the destructor. Brushes and the stroke style are made when first
 * needed and then kept, while line width, line style and transform are mirrored in members because
 * drawing and saved states need them. Every pass ends in finishPass, which removes the clip, hands
 * the picture to the GDI transfer if there is one, and closes the drawing.
 */
#include "gui/os/win/d2ddrawdevice.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/d2dpath.h"
#include "gui/os/win/dwfonts.h"
#include "gui/os/win/wicbitmap.h"

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// {2CD90698-12E2-11DC-9FED-001143A055F9}: ID2D1HwndRenderTarget, which the SDK
// names only through __uuidof.
constexpr IID kHwndRenderTargetIID = {0x2CD90698, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};

// Splits 0xAARRGGBB into floats from 0 to 1: 0x80FF0000 becomes red 1, green 0, blue 0 and alpha
// 128/255, about 0.5.
D2D1_COLOR_F d2dColor (uint32 argb)
{
	return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
	        ((argb >> 24) & 0xFF) / 255.0f};
}

// Turns position and size into edges: {10, 20, 30, 40} becomes left 10, top 20, right 40, bottom
// 60.
D2D1_RECT_F d2dRect (const double r[4])
{
	return {float (r[0]), float (r[1]), float (r[0] + r[2]), float (r[1] + r[3])};
}

D2D1_MATRIX_3X2_F d2dMatrix (const double m[6])
{
	return {float (m[0]), float (m[1]), float (m[2]), float (m[3]), float (m[4]), float (m[5])};
}

// Values other than 1 and 2 give a flat cap.
D2D1_CAP_STYLE capStyle (int32 cap)
{
	switch (cap)
	{
	case 1: return D2D1_CAP_STYLE_ROUND;
	case 2: return D2D1_CAP_STYLE_SQUARE;
	default: return D2D1_CAP_STYLE_FLAT;
	}
}

D2D1_LINE_JOIN lineJoin (int32 join)
{
	switch (join)
	{
	case 1: return D2D1_LINE_JOIN_ROUND;
	case 2: return D2D1_LINE_JOIN_BEVEL;
	default: return D2D1_LINE_JOIN_MITER;
	}
}

// The WICBitmap behind a platform bitmap, or null for another engine's.
WICBitmap* wicBitmapOf (IPlatformBitmap* bitmap)
{
	return d2dObjectOf<WICBitmap> (bitmap);
}

} // namespace

//------------------------------------------------------------------------------
// BltTransfer

BltTransfer::BltTransfer (HDC destination, const double r[4], IDCTransfer* next)
: destination (destination), rect {r[0], r[1], r[2], r[3]}, next (next)
{
}

tresult BltTransfer::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IDCTransfer::iid == iid)
	{
		addRef ();
		*obj = static_cast<IDCTransfer*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 BltTransfer::addRef ()
{
	return FObject::addRef ();
}

uint32 BltTransfer::release ()
{
	return FObject::release ();
}

// The third and fourth numbers of rect are width and height. The source is read from its origin,
// whatever the position in the destination. The next transfer then gets the destination as its
// source, so it must run after the copy.
void BltTransfer::transfer (HDC source)
{
	BitBlt (destination, int (rect[0]), int (rect[1]), int (rect[2]), int (rect[3]), source, 0, 0, SRCCOPY);
	if (next)
		next->transfer (destination);
}

//------------------------------------------------------------------------------
// D2DDrawDevice

struct D2DDrawDevice::SavedDrawState
{
	// Belongs to this entry: restoreState releases it, or the destructor for states never
	// restored.
	ID2D1DrawingStateBlock* block;
	// Direct2D takes width and stroke style with each draw call, so its state block does not hold
	// them and they are saved here.
	float lineWidth;
	LineStyle lineStyle;
	double transform[6];
};

// Takes over the caller's reference to the target and the dc: nothing is counted here, yet the
// destructor releases the one and deletes the other. The transfer is released only with
// kOwnedTransfer.
D2DDrawDevice::D2DDrawDevice (ID2D1RenderTarget* target, uint32 mode, HDC dc, IDCTransfer* transfer)
: target (target), mode (mode), dc (dc), transfer (transfer)
{
	if (!(mode & kPerPass) && target && Graphics::isD2DLoaded ())
		target->BeginDraw ();
}

D2DDrawDevice::~D2DDrawDevice ()
{
	// Removing a link takes the bitmap off this list.
	while (!bitmaps.empty ())
		bitmaps.back ()->removeLink (this);
	if (!(mode & kPerPass))
	{
		// Setting the flag gets endDraw past its mode check, so that the BeginDraw of the
		// constructor finds its EndDraw.
		mode |= kPerPass;
		endDraw ();
	}
	// Only now, since the endDraw above may still have used the transfer.
	if ((mode & kOwnedTransfer) && transfer)
		transfer->release ();
	transfer = nullptr;
	Graphics::releaseD2D (strokeBrush);
	Graphics::releaseD2D (strokeStyle);
	Graphics::releaseD2D (fillBrush);
	Graphics::releaseD2D (textBrush);
	Graphics::releaseD2D (scrollBitmap);
	Graphics::releaseD2D (target);
	if (dc)
		DeleteDC (dc);
	dc = nullptr;
	for (SavedDrawState* state : states)
	{
		Graphics::releaseD2D (state->block);
		delete state;
	}
	states.clear ();
}

tresult D2DDrawDevice::queryInterface (const uint8* iid, void** obj)
{
	// One pointer answers both ids, which relies on IPermanentDrawDevice beginning with
	// IDrawDevice.
	if (iid && (IDrawDevice::iid == iid || IPermanentDrawDevice::iid == iid))
	{
		addRef ();
		*obj = static_cast<IPermanentDrawDevice*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 D2DDrawDevice::addRef ()
{
	return FObject::addRef ();
}

uint32 D2DDrawDevice::release ()
{
	return FObject::release ();
}

void D2DDrawDevice::addBitmap (WICBitmap* bitmap)
{
	bitmaps.push_back (bitmap);
}

void D2DDrawDevice::removeBitmap (WICBitmap* bitmap)
{
	// The destructor removes bitmaps from the back, so this test spares it a search for each one.
	if (!bitmaps.empty () && bitmaps.back () == bitmap)
	{
		bitmaps.pop_back ();
		return;
	}
	auto it = std::find (bitmaps.begin (), bitmaps.end (), bitmap);
	if (it != bitmaps.end ())
		bitmaps.erase (it);
}

// The colour counts only when the brush is made; an existing brush comes back unchanged, and the
// callers recolour it themselves. Null means that there is no brush to draw with. The drawing
// methods pass opaque black, which therefore applies only where no colour has been set yet.
ID2D1SolidColorBrush* D2DDrawDevice::makeBrush (ID2D1SolidColorBrush*& brush, uint32 color)
{
	if (brush || !target || !Graphics::isD2DLoaded ())
		return brush;
	D2D1_COLOR_F c = d2dColor (color);
	D2D1_BRUSH_PROPERTIES properties {1.0f, {1, 0, 0, 1, 0, 0}};
	ID2D1SolidColorBrush* made = nullptr;
	if (SUCCEEDED (target->CreateSolidColorBrush (&c, &properties, &made)))
		brush = made;
	return brush;
}

tresult D2DDrawDevice::drawLine (const double from[2], const double to[2])
{
	if (!makeBrush (strokeBrush, 0xFF000000))
		return 1;
	double p0[2] = {from[0], from[1]};
	double p1[2] = {to[0], to[1]};
	// Orders the ends left to right, then top to bottom, so that the corrections below always
	// extend the far end and a line covers the same pixels in both directions.
	if (p1[0] < p0[0] || (!(p1[0] > p0[0]) && p1[1] < p0[1]))
		std::swap (p0, p1);
	D2D1_POINT_2F a {float (p0[0]), float (p0[1])};
	D2D1_POINT_2F b {float (p1[0]), float (p1[1])};
	if (!antialias)
	{
		// Without antialiasing the ends move to pixel centres: 3.7 becomes 3.5.
		a = {float (std::floor (p0[0]) + 0.5), float (std::floor (p0[1]) + 0.5)};
		b = {float (std::floor (p1[0]) + 0.5), float (std::floor (p1[1]) + 0.5)};
		// The width is cut to a whole number first, so 2.9 counts as even and 0.5 as 0, which is
		// even too.
		bool evenWidth = int32 (lineWidth) % 2 == 0;
		// Sloping lines match neither case and keep their pixel centres. The comparison uses the
		// snapped values, so a line from y 5.1 to y 5.8 counts as horizontal.
		if (a.y == b.y)
		{
			// A horizontal line covers its far end pixel.
			b.x = float (std::ceil (p1[0]));
			// At y 5 and width 2 the stroke then spans 5.5 to 7.5 instead of 4.5 to 6.5.
			if (evenWidth)
				a.y += 1.0f, b.y += 1.0f;
		}
		else if (a.x == b.x)
		{
			// The same for a vertical line: an end at 9.2 goes to 10, the lower edge of that
			// pixel.
			b.y = float (std::ceil (p1[1]));
			if (evenWidth)
				a.x += 1.0f, b.x += 1.0f;
		}
	}
	target->DrawLine (a, b, strokeBrush, lineWidth, strokeStyle);
	return kResultOk;
}

tresult D2DDrawDevice::drawRect (const double rect[4], uint32 drawMode)
{
	// Both brushes are fetched before anything is drawn, so a failure does not leave a fill
	// without its outline.
	if ((drawMode & kDrawFill) && !makeBrush (fillBrush, 0xFF000000))
		return 1;
	if ((drawMode & kDrawOutline) && !makeBrush (strokeBrush, 0xFF000000))
		return 1;
	if (drawMode & kDrawFill)
	{
		D2D1_RECT_F r = d2dRect (rect);
		target->FillRectangle (&r, fillBrush);
	}
	if (drawMode & kDrawOutline)
	{
		// An odd width moves the whole outline by 1 right and down; its size stays. For {2, 3, 10,
		// 5} and width 1 the edges are 3, 4, 13 and 9; with width 2 they stay 2, 3, 12 and 8.
		// Without antialiasing they are then rounded down. The fill is not moved.
		double o = (int32 (lineWidth) % 2 != 0) ? 1.0 : 0.0;
		double edges[4] = {rect[0] + o, rect[1] + o, rect[0] + rect[2] + o, rect[1] + rect[3] + o};
		if (!antialias)
			for (double& e : edges)
				e = std::floor (e);
		D2D1_RECT_F r {float (edges[0]), float (edges[1]), float (edges[2]), float (edges[3])};
		target->DrawRectangle (&r, strokeBrush, lineWidth, strokeStyle);
	}
	return kResultOk;
}

tresult D2DDrawDevice::drawEllipse (const double rect[4], uint32 drawMode)
{
	if ((drawMode & kDrawFill) && !makeBrush (fillBrush, 0xFF000000))
		return 1;
	if ((drawMode & kDrawOutline) && !makeBrush (strokeBrush, 0xFF000000))
		return 1;
	// Half a unit less on each radius keeps an outline of width 1 inside the rectangle: {0, 0, 20,
	// 10} gives centre (10, 5) and radii 9.5 and 4.5, and the stroke reaches 0 and 20.
	D2D1_ELLIPSE e {{float (rect[0] + rect[2] * 0.5), float (rect[1] + rect[3] * 0.5)},
	                float (rect[2] * 0.5 - 0.5),
	                float (rect[3] * 0.5 - 0.5)};
	if (drawMode & kDrawFill)
		target->FillEllipse (&e, fillBrush);
	if (drawMode & kDrawOutline)
		target->DrawEllipse (&e, strokeBrush, lineWidth, strokeStyle);
	return kResultOk;
}

// A given m replaces the device transform for this path and is not combined with it. The transform
// member stays untouched, so it can be put back afterwards.
tresult D2DDrawDevice::drawPath (IGraphicsPath* path, uint32 drawMode, const double* m)
{
	if ((drawMode & kDrawFill) && !makeBrush (fillBrush, 0xFF000000))
		return 1;
	if ((drawMode & kDrawOutline) && !makeBrush (strokeBrush, 0xFF000000))
		return 1;
	auto* d2dPath = d2dObjectOf<D2DPathGeometry> (path);
	if (!d2dPath || !d2dPath->getGeometry ())
		return kInvalidArgument;
	ID2D1Geometry* geometry = d2dPath->getGeometry ();
	if (m)
		setTargetTransform (m);
	// Paths are drawn antialiased whatever setAntialias chose; the target's mode is put back at
	// the end.
	D2D1_ANTIALIAS_MODE previous = target->GetAntialiasMode ();
	target->SetAntialiasMode (D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
	if (drawMode & kDrawFill)
		target->FillGeometry (geometry, fillBrush, nullptr);
	if (drawMode & kDrawOutline)
		target->DrawGeometry (geometry, strokeBrush, lineWidth, strokeStyle);
	if (m)
		setTargetTransform (transform);
	target->SetAntialiasMode (previous);
	return kResultOk;
}

tresult D2DDrawDevice::drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
                                 uint32 alignment)
{
	auto* font = d2dObjectOf<DWFontFace> (face);
	IDWriteTextFormat* format = font ? font->getTextFormat () : nullptr;
	if (!format || !text || !Graphics::isD2DLoaded ())
		return 1;
	if (textBrush)
	{
		D2D1_COLOR_F c = d2dColor (color);
		textBrush->SetColor (&c);
	}
	else if (!makeBrush (textBrush, color))
		return 1;
	// The text format belongs to the font face and is shared by whoever draws with it, so the
	// alignment last set is remembered there and not in this device. Code that changes the
	// format's alignment must update that value too, or this test skips a needed change.
	if (font->getLastAlignment () != int32 (alignment))
	{
		font->setLastAlignment (int32 (alignment));
		// Bits 1 and 2 mean left and right, 4 and 8 top and bottom, with the centre where neither
		// is set; the first of a pair wins. An alignment of 9 is left and bottom.
		format->SetTextAlignment ((alignment & 1)   ? DWRITE_TEXT_ALIGNMENT_LEADING
		                          : (alignment & 2) ? DWRITE_TEXT_ALIGNMENT_TRAILING
		                                            : DWRITE_TEXT_ALIGNMENT_CENTER);
		format->SetParagraphAlignment ((alignment & 4)   ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR
		                               : (alignment & 8) ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
		                                                 : DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
	}
	// Direct2D wants a length and does not look for the terminating zero.
	UINT length = 0;
	while (text[length])
		length++;
	D2D1_RECT_F layout = d2dRect (rect);
	// Without the clip option the text may run over the edges of the rectangle.
	target->DrawText (asWCHAR (text), length, format, &layout, textBrush, D2D1_DRAW_TEXT_OPTIONS_NONE,
	                  DWRITE_MEASURING_MODE_NATURAL);
	return 1;
}

tresult D2DDrawDevice::drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
                                   double alpha)
{
	WICBitmap* wic = wicBitmapOf (bitmap);
	ID2D1Bitmap* deviceBitmap = wic ? wic->getDeviceBitmap (this) : nullptr;
	// A bitmap without a device bitmap is left out and still counts as success.
	if (!deviceBitmap)
		return kResultOk;
	D2D1_RECT_F from = d2dRect (source);
	// The destination gives only a position; the size is the source's, so this method does not
	// scale by itself.
	D2D1_RECT_F to {float (destination[0]), float (destination[1]), float (destination[0] + source[2]),
	                float (destination[1] + source[3])};
	target->DrawBitmap (deviceBitmap, &to, float (alpha), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &from);
	return kResultOk;
}

tresult D2DDrawDevice::drawBitmapScaled (IPlatformBitmap* bitmap, const double destination[4], double alpha)
{
	WICBitmap* wic = wicBitmapOf (bitmap);
	ID2D1Bitmap* deviceBitmap = wic ? wic->getDeviceBitmap (this) : nullptr;
	if (!deviceBitmap)
		return kResultOk;
	// The whole bitmap is the source here, stretched to the destination in each direction on its
	// own.
	double size[2];
	wic->getSize (size);
	D2D1_RECT_F from {0, 0, float (size[0]), float (size[1])};
	D2D1_RECT_F to = d2dRect (destination);
	target->DrawBitmap (deviceBitmap, &to, float (alpha), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &from);
	return kResultOk;
}

tresult D2DDrawDevice::clearRect (const double rect[4])
{
	if (!target || !Graphics::isD2DLoaded ())
		return 1;
	D2D1_RECT_F r = d2dRect (rect);
	D2D1_COLOR_F transparentWhite {1.0f, 1.0f, 1.0f, 0.0f};
	// Clear fills the whole target unless a clip confines it. The aliased mode gives hard edges,
	// with no half-cleared pixels. This clip lies within one pushed by setClipRect and is popped
	// at once, so kClipPushed stays as it was.
	target->PushAxisAlignedClip (&r, D2D1_ANTIALIAS_MODE_ALIASED);
	target->Clear (&transparentWhite);
	target->PopAxisAlignedClip ();
	return kResultOk;
}

tresult D2DDrawDevice::setAntialias (bool on)
{
	if (target && Graphics::isD2DLoaded ())
		target->SetAntialiasMode (on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
	// Kept beside the target's own mode because drawLine and drawRect snap to whole pixels only
	// without antialiasing.
	antialias = on;
	return kResultOk;
}

tresult D2DDrawDevice::setLineColor (uint32 color)
{
	// Recolours the existing brush, which is cheaper than making a new one and affects only what
	// is drawn from now on.
	if (strokeBrush)
	{
		D2D1_COLOR_F c = d2dColor (color);
		if (Graphics::isD2DLoaded ())
			strokeBrush->SetColor (&c);
		return kResultOk;
	}
	return makeBrush (strokeBrush, color) ? kResultOk : 1;
}

tresult D2DDrawDevice::setLineWidth (double width)
{
	lineWidth = float (width);
	return kResultOk;
}

tresult D2DDrawDevice::setLineStyle (const LineStyle* style)
{
	if (!style || *style == lineStyle)
		return kResultOk;
	lineStyle = *style;
	// A Direct2D stroke style cannot be changed once made, so a new line style needs a new object.
	// For a plain solid line it stays null, which Direct2D draws as solid.
	Graphics::releaseD2D (strokeStyle);
	if (lineStyle.isPlainSolid ())
		return kResultOk;
	ID2D1Factory* factory = Graphics::d2dLibrary ().d2dFactory;
	if (!factory || !Graphics::isD2DLoaded ())
		return 1;
	// One cap serves the start, the end and the dashes.
	D2D1_STROKE_STYLE_PROPERTIES properties {capStyle (lineStyle.cap),
	                                         capStyle (lineStyle.cap),
	                                         capStyle (lineStyle.cap),
	                                         lineJoin (lineStyle.join),
	                                         float (lineStyle.miterLimit),
	                                         lineStyle.dashCount != 0 ? D2D1_DASH_STYLE_CUSTOM
	                                                                  : D2D1_DASH_STYLE_SOLID,
	                                         float (lineStyle.dashOffset)};
	// Limits the count to the local array. Direct2D measures dashes in multiples of the line
	// width: a dash of 3 on a line of width 2 is 6 long.
	int32 count = std::clamp<int32> (lineStyle.dashCount, 0, LineStyle::kMaxDashes);
	float dashes[LineStyle::kMaxDashes];
	for (int32 i = 0; i < count; i++)
		dashes[i] = float (lineStyle.dashes[i]);
	ID2D1StrokeStyle* made = nullptr;
	if (SUCCEEDED (factory->CreateStrokeStyle (&properties, count ? dashes : nullptr, UINT (count), &made)))
		strokeStyle = made;
	return strokeStyle ? kResultOk : 1;
}

tresult D2DDrawDevice::setFillColor (uint32 color)
{
	if (fillBrush)
	{
		D2D1_COLOR_F c = d2dColor (color);
		if (Graphics::isD2DLoaded ())
			fillBrush->SetColor (&c);
		return kResultOk;
	}
	return makeBrush (fillBrush, color) ? kResultOk : 1;
}

// Sets only the target's transform and not the member; drawPath relies on this difference.
void D2DDrawDevice::setTargetTransform (const double m[6])
{
	if (!target || !Graphics::isD2DLoaded ())
		return;
	D2D1_MATRIX_3X2_F matrix = d2dMatrix (m);
	target->SetTransform (&matrix);
}

tresult D2DDrawDevice::concatTransform (const double m[6])
{
	// Copied first, since the assignments below overwrite the values that later ones still need.
	const double a = transform[0], b = transform[1], c = transform[2], d = transform[3];
	const double tx = transform[4], ty = transform[5];
	// The new matrix acts first and the existing one on its result: with a scale of 2 in place, a
	// shift by 5 ends up as transform[4] = 10.
	transform[0] = a * m[0] + c * m[1];
	transform[1] = b * m[0] + d * m[1];
	transform[2] = a * m[2] + c * m[3];
	transform[3] = b * m[2] + d * m[3];
	transform[4] = a * m[4] + c * m[5] + tx;
	transform[5] = b * m[4] + d * m[5] + ty;
	setTargetTransform (transform);
	return kResultOk;
}

tresult D2DDrawDevice::setClipRect (const double rect[4])
{
	if (!target || !Graphics::isD2DLoaded ())
		return 1;
	// Only one clip from here is on the target at a time: a new one replaces the last and does not
	// narrow it. Each push needs its pop, and the flag tells finishPass that one is still due.
	// Direct2D applies the transform in force at the push.
	if (mode & kClipPushed)
		target->PopAxisAlignedClip ();
	mode |= kClipPushed;
	D2D1_RECT_F r = d2dRect (rect);
	target->PushAxisAlignedClip (&r, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
	return kResultOk;
}

tresult D2DDrawDevice::saveState ()
{
	ID2D1Factory* factory = Graphics::d2dLibrary ().d2dFactory;
	ID2D1DrawingStateBlock* block = nullptr;
	if (!factory || !target || !Graphics::isD2DLoaded ()
	    || FAILED (factory->CreateDrawingStateBlock (nullptr, nullptr, &block)) || !block)
		return 1;
	target->SaveDrawingState (block);
	auto* state = new (std::nothrow) SavedDrawState {block, lineWidth, lineStyle, {}};
	if (!state)
	{
		// Not yet in the list, so nothing else would release it.
		Graphics::releaseD2D (block);
		return 1;
	}
	std::copy (transform, transform + 6, state->transform);
	states.push_back (state);
	return 1;
}

tresult D2DDrawDevice::restoreState ()
{
	if (states.empty ())
		return 1;
	SavedDrawState* state = states.back ();
	if (target && Graphics::isD2DLoaded ())
		target->RestoreDrawingState (state->block);
	lineWidth = state->lineWidth;
	// Makes the stroke style again if the line style has changed since the save; otherwise the
	// present one stays.
	setLineStyle (&state->lineStyle);
	// The target got its transform back with the state block; this brings the member into line, so
	// that the next concatTransform starts from the same matrix.
	std::copy (state->transform, state->transform + 6, transform);
	states.pop_back ();
	Graphics::releaseD2D (state->block);
	delete state;
	return kResultOk;
}

// Batched lines and rectangles are not offered on this device: both create methods answer null and
// both draw methods kNotImplemented.
IFastLines* D2DDrawDevice::createFastLines (int32 /*sizeHint*/)
{
	return nullptr;
}

tresult D2DDrawDevice::drawFastLines (IFastLines* /*lines*/)
{
	return kNotImplemented;
}

IFastRects* D2DDrawDevice::createFastRects (int32 /*sizeHint*/)
{
	return nullptr;
}

tresult D2DDrawDevice::drawFastRects (IFastRects* /*rects*/, uint32 /*mode*/)
{
	return kNotImplemented;
}

tresult D2DDrawDevice::beginDraw ()
{
	// Without kPerPass the constructor has already begun the drawing, and a second BeginDraw would
	// be an error.
	if ((mode & kPerPass) && target && Graphics::isD2DLoaded ())
		target->BeginDraw ();
	return kResultOk;
}

tresult D2DDrawDevice::endDraw ()
{
	if (!(mode & kPerPass))
		return 1;
	if (!target || !Graphics::isD2DLoaded ())
		return kResultOk;
	return finishPass ();
}

tresult D2DDrawDevice::finishPass ()
{
	// Direct2D reports an error from EndDraw if a clip is still pushed.
	if (mode & kClipPushed)
	{
		target->PopAxisAlignedClip ();
		mode &= ~uint32 (kClipPushed);
	}
	if (transfer)
	{
		// The target lends out a GDI device context only between BeginDraw and EndDraw, so the
		// transfer has to come before the end of the drawing.
		ID2D1GdiInteropRenderTarget* interop = nullptr;
		if (SUCCEEDED (target->QueryInterface (IID_ID2D1GdiInteropRenderTarget, reinterpret_cast<void**> (&interop)))
		    && interop)
		{
			HDC offscreen = nullptr;
			// The copy mode carries what has been drawn into the context; the clear mode would
			// hand over an empty one.
			if (SUCCEEDED (interop->GetDC (D2D1_DC_INITIALIZE_MODE_COPY, &offscreen)))
			{
				transfer->transfer (offscreen);
				// The empty rectangle says that GDI changed nothing, so nothing is copied back.
				RECT none {0, 0, 0, 0};
				interop->ReleaseDC (&none);
			}
			Graphics::releaseD2D (interop);
		}
	}
	// This error means that the target and its resources are lost; the caller has to make a new
	// device.
	return target->EndDraw (nullptr, nullptr) == D2DERR_RECREATE_TARGET ? tresult (kRecreateDevice) : kResultOk;
}

tresult D2DDrawDevice::resize (const double size[2])
{
	if (!target || !Graphics::isD2DLoaded ())
		return 1;
	D2D1_SIZE_F current = target->GetSize ();
	if (current.width == size[0] && current.height == size[1])
		return 1;
	// It has the size of the old target; scrollRect makes a new one when next needed.
	Graphics::releaseD2D (scrollBitmap);
	// With a transfer the target may stay larger than asked for, so only growth needs a new
	// device: at 800 x 600, a size of 700 x 500 is fine, while 900 x 500 answers kRecreateDevice.
	if (transfer)
		return (size[0] > current.width || size[1] > current.height) ? tresult (kRecreateDevice) : kResultOk;
	ID2D1HwndRenderTarget* window = nullptr;
	if (FAILED (target->QueryInterface (kHwndRenderTargetIID, reinterpret_cast<void**> (&window))) || !window)
		return 1;
	D2D1_SIZE_U pixels {UINT (size[0]), UINT (size[1])};
	window->Resize (&pixels);
	// The whole window is drawn again, since the resized target's old contents do not count.
	InvalidateRect (window->GetHwnd (), nullptr, FALSE);
	Graphics::releaseD2D (window);
	return kResultOk;
}

tresult D2DDrawDevice::scrollRect (const double rect[4], double dx, double dy)
{
	// The method opens and closes a drawing of its own, so it must run outside a pass; without
	// kPerPass one is open all the time.
	if (!(mode & kPerPass))
		return 1;
	if (!target || !Graphics::isD2DLoaded ())
		return kNotImplemented;
	int32 moveX = int32 (dx), moveY = int32 (dy);
	// s becomes the part that is still visible after the move, in its old place, and exposed the
	// strip left to repaint. For {0, 0, 100, 50} and dx = 10, s runs from 0 to 90 and exposed from
	// 0 to 10; for dx = -10, s runs from 10 to 100 and exposed from 90 to 100.
	RECT s {int32 (rect[0]), int32 (rect[1]), int32 (rect[0] + rect[2]), int32 (rect[1] + rect[3])};
	RECT exposed = s;
	if (moveX > 0)
	{
		s.right -= moveX;
		exposed.right = s.left + moveX;
	}
	else if (moveX < 0)
	{
		s.left -= moveX;
		exposed.left = exposed.right + moveX;
	}
	if (moveY > 0)
	{
		s.bottom -= moveY;
		exposed.bottom = s.top + moveY;
	}
	else if (moveY < 0)
	{
		s.top -= moveY;
		exposed.top = exposed.bottom + moveY;
	}
	// The pixels take a detour through this bitmap because old and new place overlap. It is as
	// large as the target, so it serves any rectangle, and is kept for the next scroll. It needs
	// the target's pixel format for the copy.
	if (!scrollBitmap)
	{
		FLOAT dpiX = 0, dpiY = 0;
		target->GetDpi (&dpiX, &dpiY);
		D2D1_BITMAP_PROPERTIES properties {target->GetPixelFormat (), dpiX, dpiY};
		D2D1_SIZE_F size = target->GetSize ();
		D2D1_SIZE_U pixels {UINT (size.width), UINT (size.height)};
		if (FAILED (target->CreateBitmap (pixels, nullptr, 0, &properties, &scrollBitmap)) || !scrollBitmap)
			return kNotImplemented;
	}
	// A move by the full width or height or more leaves nothing to keep.
	if (s.right <= s.left || s.bottom <= s.top)
		return kNotImplemented;
	D2D1_POINT_2U origin {0, 0};
	// These coordinates are unsigned, so a negative edge would turn into a huge one.
	D2D1_RECT_U from {UINT (std::max<LONG> (s.left, 0)), UINT (std::max<LONG> (s.top, 0)), UINT (std::max<LONG> (s.right, 0)),
	                  UINT (std::max<LONG> (s.bottom, 0))};
	if (FAILED (scrollBitmap->CopyFromRenderTarget (&origin, target, &from)))
		return kNotImplemented;
	float width = float (s.right - s.left), height = float (s.bottom - s.top);
	// The copy was placed at the bitmap's origin, so it is read from there and not from s.
	D2D1_RECT_F part {0, 0, width, height};
	D2D1_RECT_F to {float (s.left + dx), float (s.top + dy), float (s.right + dx), float (s.bottom + dy)};
	target->BeginDraw ();
	target->DrawBitmap (scrollBitmap, &to, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &part);
	if (FAILED (target->EndDraw (nullptr, nullptr)))
		return kNotImplemented;
	ID2D1HwndRenderTarget* window = nullptr;
	if (FAILED (target->QueryInterface (kHwndRenderTargetIID, reinterpret_cast<void**> (&window))) || !window)
		return kNotImplemented;
	// Only the strip is repainted, without erasing its background first; the moved part is already
	// on the target.
	InvalidateRect (window->GetHwnd (), &exposed, FALSE);
	Graphics::releaseD2D (window);
	return kResultOk;
}
