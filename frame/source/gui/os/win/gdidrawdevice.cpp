/*
 * Draws into a GDI device context and passes what GDI cannot do, such as antialiasing, curves and
 * translucent lines or text, to an overlay device of the companion engine on the same context. The
 * setters record values in a state; pen, brush and overlay are made from it when a drawing call
 * first needs them. An overlay never exists together with the device's own pen or brush, and it is
 * released before GDI draws or changes the context. A window device may draw into a shared back
 * buffer, which its destructor copies to the window. For a bitmap target, GDI output is marked and
 * the alpha repaired before anything is blended over it.
 */
#include "gui/os/win/gdidrawdevice.h"

#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"
#include "gui/os/win/gdifonts.h"

#include "base/fwidechar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Shared by every double-buffered window device; devices hold no reference.
GdiBitmap* backBuffer = nullptr;

constexpr uint32 kOpaqueBlack = 0xFF000000;
constexpr int kPatternSize = 16;
// ExtCreatePen accepts no more than 16 dash entries.
constexpr int kMaxPenDashes = 16;

uint8 alphaOf (uint32 argb)
{
	return uint8 (argb >> 24);
}

// Swaps the byte order and drops the alpha: 0xFF112233 becomes 0x00332211, with red in the lowest
// byte.
COLORREF toColorRef (uint32 argb)
{
	return RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
int toInt (double v)
{
	return int (std::trunc (v));
}

// Half, rounded down also below zero, where text is wider than its box.
int halfDown (int v)
{
	// For -3 this gives -2, where an integer division would give -1.
	return int (std::floor (v / 2.0));
}

} // namespace

// Stops at the first character that needs shaping. The text must not be null; an empty one needs
// no shaping.
bool needsShaping (const char16* text)
{
	// Per-character distances would break these apart, so DrawTextW places
	// them as a whole.
	static constexpr struct
	{
		char16 first, last;
	} kShaped[] = {
		{0x0300, 0x036F},  // combining marks: names from another system arrive decomposed ("e" + U+0301)
		{0x0590, 0x0DFF},  // Hebrew, Arabic, Syriac, Thaana, N'Ko and the Indic scripts
		{0x0E00, 0x0FFF},  // Thai, Lao, Tibetan
		{0x1000, 0x109F},  // Myanmar
		{0x1100, 0x11FF},  // Hangul jamo: a decomposed syllable is drawn as one
		{0x1780, 0x17FF},  // Khmer
		{0x1AB0, 0x1AFF},  // combining marks, extended
		{0x1DC0, 0x1DFF},  // combining marks, supplement
		{0x200C, 0x200F},  // joiners and direction marks
		{0x202A, 0x202E},  // direction embeddings and overrides
		{0x20D0, 0x20FF},  // combining marks for symbols
		{0xA960, 0xA97F},  // Hangul jamo, extended A
		{0xD7B0, 0xD7FF},  // Hangul jamo, extended B
		{0xFB1D, 0xFDFF},  // Hebrew and Arabic presentation forms
		{0xFE00, 0xFE0F},  // variation selectors
		{0xFE20, 0xFE2F},  // combining half marks
		{0xFE70, 0xFEFF},  // Arabic presentation forms
	};
	for (; *text; text++)
	{
		// A character beyond the BMP arrives as two units, U+E0100 as DB40 DD00. Looking at the
		// next unit is possible even for the last character, where it is the closing 0.
		char16 c = *text;
		for (const auto& range : kShaped)
			if (c >= range.first && c <= range.last)
				return true;
		// The variation selectors beyond the BMP, U+E0100 to U+E01EF.
		if (c == 0xDB40 && text[1] >= 0xDD00 && text[1] <= 0xDDEF)
			return true;
	}
	return false;
}

namespace {

// Cuts the edges, not the size: left 0.6 and width 1.6 give 0 and 2, as 0.6 + 1.6 is 2.2.
// Rectangles that share an edge therefore still meet after the conversion.
RECT toRect (const double r[4])
{
	return RECT {toInt (r[0]), toInt (r[1]), toInt (r[0] + r[2]), toInt (r[1] + r[3])};
}

// a first, then b.
void concat (const double a[6], const double b[6], double out[6])
{
	// Collected in a local array because out may be one of the inputs, as in concatTransform.
	double r[6];
	r[0] = a[0] * b[0] + a[1] * b[2];
	r[1] = a[0] * b[1] + a[1] * b[3];
	r[2] = a[2] * b[0] + a[3] * b[2];
	r[3] = a[2] * b[1] + a[3] * b[3];
	// The offset of a passes through b: a shift by 10, then a scale by 2 with a shift by 5, gives
	// 25.
	r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
	r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
	std::memcpy (out, r, sizeof (r));
}

// The engine object behind an interface when it has that class name; null
// (never a blind cast) otherwise. Borrowed.
FObject* engineObject (FUnknown* object, FClassName className)
{
	if (!object)
		return nullptr;
	FObject* base = nullptr;
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&base)) != kResultOk || !base)
		return nullptr;
	// The class name decides, so even a class this file does not know as a type can be recognised.
	// The caller's reference keeps the borrowed result alive.
	FObject* result = base->isA (className) ? base : nullptr;
	base->release ();
	return result;
}

// Grows an array to twice the needed size (at least 10); false when it cannot.
template <class T>
bool grow (T*& data, int32& capacity, int32 needed)
{
	if (needed <= capacity)
		return true;
	// From an empty array a need of 2 gives 10 entries, a later need of 12 gives 24.
	int32 newCapacity = std::max (needed * 2, 10);
	auto* bigger = static_cast<T*> (std::realloc (data, size_t (newCapacity) * sizeof (T)));
	// A failed realloc leaves the old block in place, so data and capacity still fit together.
	if (!bigger)
		return false;
	data = bigger;
	capacity = newCapacity;
	return true;
}

} // namespace

void toGdiLine (const double from[2], const double to[2], POINT& a, POINT& b)
{
	double x0 = from[0], y0 = from[1], x1 = to[0], y1 = to[1];
	// Puts the right end of a level line and the lower end of an upright one second, because the
	// rounding below extends the second point.
	if (x0 > x1 || (x0 <= x1 && y1 < y0))
	{
		std::swap (x0, x1);
		std::swap (y0, y1);
	}
	a = POINT {toInt (x0), toInt (y0)};
	b = POINT {toInt (x1), toInt (y1)};
	// GDI leaves out the pixel under the far end; 10 to 20.5 must cover 20.
	if (a.y == b.y)
		b.x = LONG (std::ceil (x1));
	// Looks at b.x as changed above. From (3, 3) to (3.5, 3.5) both points start as (3, 3); b.x
	// becomes 4, so this test fails and one pixel of a level line remains.
	if (a.x == b.x)
		b.y = LONG (std::ceil (y1));
}

//------------------------------------------------------------------------------
// GdiDrawDevice
//------------------------------------------------------------------------------

GdiDrawDevice::GdiDrawDevice (HDC dc, HWND w, const double* update, HDC owned, IDrawDeviceListener* l,
                              GdiBitmap* target)
: drawDC (dc), targetDC (dc), ownedDC (owned), window (w), listener (l), targetBitmap (target)
{
	if (targetBitmap)
		targetBitmap->addRef ();
	// Only a device with an update rectangle and no listener is buffered; others draw straight
	// into the given context.
	if (!update || listener)
		return;
	std::memcpy (updateRect, update, sizeof (updateRect));
	// Always at least the virtual screen, so that the buffer is rarely remade.
	int needWidth = std::max (GetSystemMetrics (SM_CXVIRTUALSCREEN), toInt (update[0] + update[2]));
	int needHeight = std::max (GetSystemMetrics (SM_CYVIRTUALSCREEN), toInt (update[1] + update[3]));
	// The buffer only grows: one that is large enough is kept for the next device.
	if (!backBuffer || backBuffer->getWidth () < needWidth || backBuffer->getHeight () < needHeight)
	{
		releaseBackBuffer ();
		backBuffer = new (std::nothrow) GdiBitmap (needWidth, needHeight);
	}
	// Without a usable buffer drawDC stays the window's context, and drawing goes on unbuffered.
	if (!backBuffer || !backBuffer->getHandle ())
		return;
	HDC memory = CreateCompatibleDC (nullptr);
	if (!memory)
		return;
	// A second window device alive at once finds the buffer taken and draws
	// straight into its window instead.
	if (!SelectObject (memory, backBuffer->getHandle ()))
	{
		DeleteDC (memory);
		return;
	}
	// From here drawDC and targetDC differ, which is how the destructor knows that there is a
	// buffer to copy.
	drawDC = memory;
}

GdiDrawDevice::~GdiDrawDevice ()
{
	// The overlay works on drawDC, so it has to go before the context is handed back or deleted.
	releaseOverlay ();
	if (listener)
		listener->contextReleased (drawDC);
	dropBrush ();
	dropPen ();
	if (drawDC != targetDC)
	{
		// Blit sources pass through the source's world transform; the buffer
		// is read as it lies.
		const XFORM identity {1, 0, 0, 1, 0, 0};
		SetWorldTransform (drawDC, &identity);
		// Copies just the update rectangle; the rest of the shared buffer may hold the drawing of
		// earlier devices.
		RECT r = toRect (updateRect);
		BitBlt (targetDC, r.left, r.top, r.right - r.left, r.bottom - r.top, drawDC, r.left, r.top, SRCCOPY);
		// Also frees the buffer for the next window device, as it can be selected into one context
		// at a time.
		DeleteDC (drawDC);
	}
	if (window)
		ReleaseDC (window, targetDC);
	if (ownedDC)
		DeleteDC (ownedDC);
	if (alphaPattern)
		alphaPattern->release ();
	if (targetBitmap)
	{
		// Comes after all drawing has ended, since it settles the alpha of the whole bitmap.
		targetBitmap->finishDrawing ();
		targetBitmap->release ();
	}
}

GdiBitmap* GdiDrawDevice::getBackBuffer ()
{
	return backBuffer;
}

// The next buffered window device makes a new one.
void GdiDrawDevice::releaseBackBuffer ()
{
	if (backBuffer)
		backBuffer->release ();
	backBuffer = nullptr;
}

tresult GdiDrawDevice::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IDrawDevice::iid == iid)
	{
		addRef ();
		*obj = static_cast<IDrawDevice*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiDrawDevice::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiDrawDevice::release ()
{
	return FObject::release ();
}

// Gives the overlay, borrowed, with the current state, or null. For line drawing null means that
// GDI should do it: an opaque line of width 1 without antialiasing stays with GDI, one of width
// 1.5 goes to the overlay.
IDrawDevice* GdiDrawDevice::useOverlay (Overlay request)
{
	if (request == Overlay::kForLines && !state.antialias && alphaOf (state.lineColor) == 255 && state.lineWidth <= 1.0)
	{
		releaseOverlay ();
		return nullptr;
	}
	if (overlay)
	{
		// An ellipse or path may have switched antialiasing on in the overlay alone; this brings
		// it back to the state's value.
		overlay->setAntialias (state.antialias != 0);
		return overlay;
	}
	IGraphicsFactory* companion = Graphics::getGdiCompanion ();
	if (!companion)
		return nullptr;
	INativeGraphicsFactory* native = nullptr;
	if (companion->queryInterface (INativeGraphicsFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk
	    || !native)
		return nullptr;
	// With pen and brush gone, later setters find nothing to drop and can change the overlay in
	// place instead of losing it.
	dropPen ();
	dropBrush ();
	// Pixels GDI drew still have alpha 0 and would count as transparent when the overlay blends
	// over them.
	repairTargetAlpha ();
	overlay = native->createContextDrawDevice (drawDC, nullptr, 0, nullptr, nullptr);
	native->release ();
	if (!overlay)
		return nullptr;
	// A new device knows nothing of what was set here before, so it is given the whole drawing
	// state once.
	overlay->setFillColor (state.fillColor);
	overlay->setLineColor (state.lineColor);
	overlay->setLineWidth (state.lineWidth);
	overlay->setLineStyle (&state.lineStyle);
	overlay->concatTransform (state.transform);
	overlay->setAntialias (state.antialias != 0);
	return overlay;
}

void GdiDrawDevice::releaseOverlay ()
{
	if (!overlay)
		return;
	// The field is cleared first, so that nothing reached from the release finds the old device.
	IDrawDevice* old = overlay;
	overlay = nullptr;
	old->release ();
}

void GdiDrawDevice::dropPen ()
{
	if (!pen)
		return;
	releaseOverlay ();
	// GDI does not delete a pen that is selected in a context, so a stock pen takes its place
	// first.
	SelectObject (drawDC, GetStockObject (NULL_PEN));
	DeleteObject (pen);
	pen = nullptr;
}

void GdiDrawDevice::dropBrush ()
{
	if (!brush)
		return;
	releaseOverlay ();
	SelectObject (drawDC, GetStockObject (NULL_BRUSH));
	DeleteObject (brush);
	brush = nullptr;
}

// Makes the pen from the state on first use and keeps it selected; the setters drop it when
// colour, width or style change.
bool GdiDrawDevice::makePen ()
{
	if (pen)
		return true;
	releaseOverlay ();
	// Opaque black would leave alpha 0 in a bitmap, where the alpha repair
	// could not tell drawn pixels from untouched ones.
	COLORREF color = (state.lineColor == kOpaqueBlack && targetBitmap) ? RGB (0, 0, 1) : toColorRef (state.lineColor);
	int width = toInt (state.lineWidth);
	bool plain = state.lineStyle.isPlainSolid ();
	// Thin solid lines get a simple pen: width 2.9 is cut to 2, and 0.5 to 0, which GDI draws one
	// pixel wide. Wider or dashed lines need a geometric pen with caps and joins.
	if (plain && state.lineWidth < 3.0)
	{
		LOGPEN record {PS_SOLID, POINT {width, 0}, color};
		pen = CreatePenIndirect (&record);
	}
	else
	{
		DWORD style = PS_GEOMETRIC;
		switch (state.lineStyle.cap)
		{
		case 0: style |= PS_ENDCAP_FLAT; break;
		case 2: style |= PS_ENDCAP_SQUARE; break;
		default: style |= PS_ENDCAP_ROUND; break;
		}
		switch (state.lineStyle.join)
		{
		case 0: style |= PS_JOIN_MITER; break;
		case 2: style |= PS_JOIN_BEVEL; break;
		default: style |= PS_JOIN_ROUND; break;
		}
		DWORD dashes[kMaxPenDashes] = {};
		DWORD dashCount = 0;
		if (!plain)
		{
			style |= PS_USERSTYLE;
			int32 n = std::clamp<int32> (state.lineStyle.dashCount, 0, LineStyle::kMaxDashes);
			// Dash lengths are cut to whole numbers and negative ones become 0. The second bound
			// keeps the index within the local array.
			for (int32 i = 0; i < n && i < kMaxPenDashes; i++)
				dashes[dashCount++] = DWORD (std::max (0, toInt (state.lineStyle.dashes[i])));
		}
		LOGBRUSH solid {BS_SOLID, color, 0};
		pen = ExtCreatePen (style, DWORD (std::max (0, width)), &solid, dashCount, dashCount ? dashes : nullptr);
	}
	if (!pen)
		return false;
	SelectObject (drawDC, pen);
	return true;
}

// The selected brush also vouches for the pattern: a new fill colour drops the brush, and the next
// call then refills the pattern with that colour.
bool GdiDrawDevice::makeBrush ()
{
	if (brush)
		return true;
	releaseOverlay ();
	uint8 alpha = alphaOf (state.fillColor);
	// A fully transparent fill gets no brush, and the caller sees false.
	if (alpha == 0)
		return false;
	brush = CreateSolidBrush (toColorRef (state.fillColor));
	if (!brush)
		return false;
	SelectObject (drawDC, brush);
	if (alpha < 255)
	{
		if (!alphaPattern)
			alphaPattern = new (std::nothrow) GdiBitmap (kPatternSize, kPatternSize);
		if (!alphaPattern || !alphaPattern->getHandle ())
			return false;
		// Filled as opaque, because drawRect applies the alpha when blending; using it here too
		// would count it twice.
		alphaPattern->fillSolid (state.fillColor | 0xFF000000);
	}
	return true;
}

void GdiDrawDevice::markTouched ()
{
	if (targetBitmap)
		targetBitmap->markTouched ();
}

// For a window there is no bitmap and nothing to repair; the same holds for markTouched.
void GdiDrawDevice::repairTargetAlpha ()
{
	if (targetBitmap)
		targetBitmap->repairAlpha ();
}

tresult GdiDrawDevice::drawLine (const double from[2], const double to[2])
{
	// The overlay gets the exact coordinates; the GDI way below works on whole pixels.
	if (IDrawDevice* lines = useOverlay (Overlay::kForLines))
		return lines->drawLine (from, to);
	if (!makePen ())
		return kResultFalse;
	POINT points[2];
	toGdiLine (from, to, points[0], points[1]);
	Polyline (drawDC, points, 2);
	markTouched ();
	return kResultOk;
}

tresult GdiDrawDevice::drawRect (const double rect[4], uint32 mode)
{
	RECT r = toRect (rect);
	if (mode & kDrawFill)
	{
		releaseOverlay ();
		if (!makeBrush ())
			return kResultFalse;
		uint8 alpha = alphaOf (state.fillColor);
		if (alpha == 255 || !alphaPattern)
		{
			FillRect (drawDC, &r, brush);
			markTouched ();
		}
		else
		{
			// The blend mixes with what lies below, whose alpha must be right beforehand.
			repairTargetAlpha ();
			// A 16-pixel pattern stretched instead of a bitmap of the rectangle's size.
			int w = r.right - r.left, h = r.bottom - r.top;
			HDC patternDC = CreateCompatibleDC (drawDC);
			if (patternDC)
			{
				HGDIOBJ previous = SelectObject (patternDC, alphaPattern->getHandle ());
				BLENDFUNCTION blend {AC_SRC_OVER, 0, alpha, 0};
				// A rectangle 5 wide takes 5 columns of the pattern unstretched, one 100 wide
				// stretches all 16. The pattern has a single colour, so stretching does not show.
				// The constant alpha does the blending; the pattern's own alpha is not used.
				AlphaBlend (drawDC, r.left, r.top, w, h, patternDC, 0, 0, std::min (w, kPatternSize),
				            std::min (h, kPatternSize), blend);
				SelectObject (patternDC, previous);
				DeleteDC (patternDC);
			}
		}
	}
	if (mode & kDrawOutline)
	{
		// Any fill is already done, so the overlay is asked for the outline alone.
		if (IDrawDevice* lines = useOverlay (Overlay::kForLines))
			return lines->drawRect (rect, kDrawOutline);
		if (!makePen ())
			return kResultFalse;
		// Returning to the first point closes the outline, as Polyline leaves out the last pixel.
		// The outline includes the right and bottom edges, which FillRect excludes: a width of 10
		// is filled over 10 columns but outlined over 11.
		POINT points[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
		Polyline (drawDC, points, 5);
		markTouched ();
	}
	return kResultOk;
}

tresult GdiDrawDevice::drawEllipse (const double rect[4], uint32 mode)
{
	IDrawDevice* device = useOverlay (Overlay::kAlways);
	if (!device)
		return kResultFalse;
	// Curves are smoothed whatever the state says. The state itself stays unchanged, and the next
	// useOverlay call restores its setting.
	device->setAntialias (true);
	return device->drawEllipse (rect, mode);
}

tresult GdiDrawDevice::drawPath (IGraphicsPath* path, uint32 mode, const double* transform)
{
	IDrawDevice* device = useOverlay (Overlay::kAlways);
	if (!device)
		return kInvalidArgument;
	device->setAntialias (true);
	return device->drawPath (path, mode, transform);
}

tresult GdiDrawDevice::drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
                                 uint32 alignment)
{
	GdiFontFace* gdiFace = GdiFontFace::fromUnknown (face);
	if (!gdiFace || !gdiFace->getFont ())
		return kInvalidArgument;
	if (!text)
		return kResultOk;
	// GDI text is used only where the target's alpha does not count, so this branch needs no
	// markTouched.
	if (alphaOf (color) == 255 && (!targetBitmap || !targetBitmap->isAlphaValid ()))
	{
		releaseOverlay ();
		HGDIOBJ previousFont = SelectObject (drawDC, gdiFace->getFont ());
		SetTextColor (drawDC, toColorRef (color));
		SetBkMode (drawDC, TRANSPARENT);
		if (needsShaping (text))
		{
			// DT_NOPREFIX keeps an ampersand as a character, and DT_SINGLELINE is required for
			// bottom and centred placement. Without a left, right, top or bottom flag the text is
			// centred in that direction.
			UINT format = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE;
			if (alignment & kAlignLeft)
				format |= DT_LEFT;
			else if (alignment & kAlignRight)
				format |= DT_RIGHT;
			else
				format |= DT_CENTER;
			if (alignment & kAlignTop)
				format |= DT_TOP;
			else if (alignment & kAlignBottom)
				format |= DT_BOTTOM;
			else
				format |= DT_VCENTER;
			RECT r = toRect (rect);
			DrawTextW (drawDC, asWCHAR (text), -1, &r, format);
			SelectObject (drawDC, previousFont);
			return kResultOk;
		}
		// Each character goes where this context's extents put it: that is the
		// documented default spacing, yet Wine draws some fonts (Liberation
		// Sans) at advances of their own, wider or narrower than it measures.
		int length = 0;
		while (text[length])
			length++;
		std::vector<INT> distances (static_cast<size_t> (length));
		SIZE extent {};
		// An empty text skips the measuring and draws nothing.
		if (length > 0 &&
		    GetTextExtentExPointW (drawDC, asWCHAR (text), length, 0, nullptr, distances.data (), &extent))
		{
			// The extents are running totals and ExtTextOutW wants single advances: 7, 12, 20
			// becomes 7, 5, 8. Going backwards keeps each predecessor a total until it has been
			// subtracted.
			for (int i = length - 1; i > 0; i--)
				distances[size_t (i)] -= distances[size_t (i - 1)];
			RECT r = toRect (rect);
			int x = r.left;
			// Left wins over right if both flags are set. A text 31 wide centred in a box of 100
			// starts 34 from its left edge.
			if (!(alignment & kAlignLeft))
				x = (alignment & kAlignRight) ? r.right - extent.cx : r.left + halfDown (r.right - r.left - extent.cx);
			int y = r.top;
			if (!(alignment & kAlignTop))
				y = (alignment & kAlignBottom) ? r.bottom - extent.cy : r.top + halfDown (r.bottom - r.top - extent.cy);
			ExtTextOutW (drawDC, x, y, 0, nullptr, asWCHAR (text), UINT (length), distances.data ());
		}
		// The font belongs to the face, so it must not stay selected after the call.
		SelectObject (drawDC, previousFont);
		return kResultOk;
	}
	// GDI cannot draw translucent text, nor text whose alpha counts.
	IDrawDevice* device = useOverlay (Overlay::kAlways);
	if (!device)
		return kResultOk;
	// Opaque text in a bitmap stays recognisable as drawn by GDI+.
	if (targetBitmap && alphaOf (color) == 255)
		color = (color & 0x00FFFFFF) | 0xFE000000;
	// The overlay is given the face's twin instead of the GDI face; without a twin nothing is
	// drawn.
	if (IFontFace* twin = gdiFace->getTwin ())
		device->drawText (text, rect, twin, color, alignment);
	return kResultOk;
}

// Shared by the plain and the scaled drawing calls. Opaque sources at full alpha are copied,
// others are blended.
tresult GdiDrawDevice::blitBitmap (IPlatformBitmap* platformBitmap, const RECT& source, const RECT& destination,
                                   double alpha, bool scaled)
{
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (platformBitmap);
	if (!bitmap || !bitmap->getHandle ())
		return kResultFalse;
	releaseOverlay ();
	HDC memory = CreateCompatibleDC (drawDC);
	if (!memory)
		return kResultFalse;
	HGDIOBJ previous = SelectObject (memory, bitmap->getHandle ());
	// Selecting fails while the bitmap is held by another context, for example when a device is
	// drawing into it.
	if (!previous)
	{
		DeleteDC (memory);
		return kResultFalse;
	}
	// Settles the source's alpha after GDI drew into it; the answer chooses between copying and
	// blending below.
	bool translucent = bitmap->repairAlpha ();
	int sw = source.right - source.left, sh = source.bottom - source.top;
	// Unscaled drawing takes its size from the source, so the right and bottom of the destination
	// are not read.
	int dw = scaled ? destination.right - destination.left : sw;
	int dh = scaled ? destination.bottom - destination.top : sh;
	if (scaled)
	{
		SetStretchBltMode (drawDC, HALFTONE);
		// HALFTONE mode requires the brush origin to be set again afterwards, or the brush pattern
		// may be misaligned.
		SetBrushOrgEx (drawDC, 0, 0, nullptr);
	}
	if (!translucent && alpha == 1.0)
	{
		if (scaled)
		{
			StretchBlt (drawDC, destination.left, destination.top, dw, dh, memory, source.left, source.top, sw, sh,
			            SRCCOPY);
			markTouched ();
		}
		else
			BitBlt (drawDC, destination.left, destination.top, sw, sh, memory, source.left, source.top, SRCCOPY);
	}
	else
	{
		repairTargetAlpha ();
		// An alpha of 0.5 gives 127, and values outside 0 to 1 are limited. AC_SRC_ALPHA expects
		// premultiplied colours, which is how GdiBitmap stores them while its alpha is valid.
		BLENDFUNCTION blend {AC_SRC_OVER, 0, BYTE (std::clamp (toInt (alpha * 255), 0, 255)),
		                     BYTE (translucent ? AC_SRC_ALPHA : 0)};
		AlphaBlend (drawDC, destination.left, destination.top, dw, dh, memory, source.left, source.top, sw, sh, blend);
	}
	SelectObject (memory, previous);
	DeleteDC (memory);
	return kResultOk;
}

tresult GdiDrawDevice::drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
                                   double alpha)
{
	RECT s = toRect (source);
	RECT d {toInt (destination[0]), toInt (destination[1]), 0, 0};
	return blitBitmap (bitmap, s, d, alpha, false);
}

tresult GdiDrawDevice::drawBitmapScaled (IPlatformBitmap* bitmap, const double destination[4], double alpha)
{
	// For a null bitmap the size stays 0, and blitBitmap then refuses it.
	double size[2] = {};
	if (bitmap)
		bitmap->getSize (size);
	const double whole[4] = {0, 0, size[0], size[1]};
	return blitBitmap (bitmap, toRect (whole), toRect (destination), alpha, true);
}

tresult GdiDrawDevice::clearRect (const double rect[4])
{
	if (IDrawDevice* device = useOverlay (Overlay::kAlways))
		device->clearRect (rect);
	return kResultOk;
}

tresult GdiDrawDevice::setAntialias (bool on)
{
	// No pen or brush depends on this, so nothing is dropped.
	state.antialias = on ? 1 : 0;
	if (overlay)
		overlay->setAntialias (on);
	return kResultOk;
}

tresult GdiDrawDevice::setLineColor (uint32 color)
{
	// Setting the same colour again keeps the pen, which saves making a new one for each line.
	if (color != state.lineColor)
	{
		dropPen ();
		state.lineColor = color;
	}
	if (overlay)
		overlay->setLineColor (color);
	return kResultOk;
}

tresult GdiDrawDevice::setLineWidth (double width)
{
	if (width != state.lineWidth)
	{
		dropPen ();
		state.lineWidth = width;
	}
	if (overlay)
		overlay->setLineWidth (width);
	return kResultOk;
}

tresult GdiDrawDevice::setLineStyle (const LineStyle* style)
{
	// Null stands for the default style.
	LineStyle wanted = style ? *style : LineStyle ();
	if (wanted != state.lineStyle)
	{
		dropPen ();
		state.lineStyle = wanted;
	}
	if (overlay)
		overlay->setLineStyle (&state.lineStyle);
	return kResultOk;
}

tresult GdiDrawDevice::setFillColor (uint32 color)
{
	if (color != state.fillColor)
	{
		dropBrush ();
		state.fillColor = color;
	}
	if (overlay)
		overlay->setFillColor (color);
	return kResultOk;
}

tresult GdiDrawDevice::concatTransform (const double m[6])
{
	// The new matrix applies first, then the current one, so m works in the coordinates already
	// set up.
	concat (m, state.transform, state.transform);
	// The overlay took over the transform when it was made; the next one starts with the new
	// transform.
	releaseOverlay ();
	// SetWorldTransform fails unless the context is in advanced mode.
	SetGraphicsMode (drawDC, GM_ADVANCED);
	const double* t = state.transform;
	// GDI gets whole-pixel offsets while the state keeps the fractions: two shifts by 0.6 add up
	// to 1.2 and move by 1, where cutting each shift would give 0.
	XFORM world {float (t[0]), float (t[1]), float (t[2]), float (t[3]), float (toInt (t[4])), float (toInt (t[5]))};
	SetWorldTransform (drawDC, &world);
	SetMapMode (drawDC, MM_TEXT);
	return kResultOk;
}

// Replaces the current clip instead of intersecting with it. The region is in device units, so the
// world transform does not move it.
tresult GdiDrawDevice::setClipRect (const double rect[4])
{
	releaseOverlay ();
	std::memcpy (state.clipRect, rect, sizeof (state.clipRect));
	RECT r = toRect (rect);
	HRGN region = CreateRectRgn (r.left, r.top, r.right, r.bottom);
	if (region)
	{
		SelectClipRgn (drawDC, region);
		// SelectClipRgn works with a copy, so the region can be deleted at once.
		DeleteObject (region);
	}
	return kResultOk;
}

tresult GdiDrawDevice::saveState ()
{
	stateStack.push_back (state);
	return kResultOk;
}

// Goes through the setters, so pen and brush are remade only if a value really differs. Without a
// saved state it changes nothing.
tresult GdiDrawDevice::restoreState ()
{
	if (stateStack.empty ())
		return kResultFalse;
	State saved = stateStack.back ();
	// The line colour keeps its current value.
	setLineWidth (saved.lineWidth);
	setLineStyle (&saved.lineStyle);
	setFillColor (saved.fillColor);
	setAntialias (saved.antialias != 0);
	if (std::memcmp (saved.transform, state.transform, sizeof (state.transform)) != 0)
	{
		const double identity[6] = {1, 0, 0, 1, 0, 0};
		// concatTransform multiplies onto the current matrix; starting from identity, the result
		// is exactly the saved one.
		std::memcpy (state.transform, identity, sizeof (identity));
		concatTransform (saved.transform);
	}
	setClipRect (saved.clipRect);
	stateStack.pop_back ();
	return kResultOk;
}

IFastLines* GdiDrawDevice::createFastLines (int32 sizeHint)
{
	// The reverse of the line test in useOverlay: here the overlay would be used, so its own kind
	// of batch is asked for. If it gives none, a GDI batch serves instead.
	if (state.lineWidth > 1.0 || alphaOf (state.lineColor) != 255 || state.antialias)
	{
		if (IDrawDevice* lines = useOverlay (Overlay::kForLines))
			if (IFastLines* batch = lines->createFastLines (sizeHint))
				return batch;
	}
	return new (std::nothrow) GdiFastLines;
}

tresult GdiDrawDevice::drawFastLines (IFastLines* lines)
{
	// The kind of batch decides who draws it, whatever the state has become since the batch was
	// made.
	if (auto* batch = static_cast<GdiFastLines*> (engineObject (lines, GdiFastLines::classID ())))
	{
		releaseOverlay ();
		if (!makePen ())
			return kResultFalse;
		if (batch->countPoints () > 0)
		{
			// Every two points are one separate line, so 6 points make 3 polylines.
			PolyPolyline (drawDC, batch->getPoints (), batch->getCounts (), DWORD (batch->countPoints () / 2));
			markTouched ();
		}
		return kResultOk;
	}
	if (engineObject (lines, "GdiPlusFastLines"))
	{
		IDrawDevice* device = useOverlay (Overlay::kAlways);
		return device ? device->drawFastLines (lines) : kInvalidArgument;
	}
	return kInvalidArgument;
}

IFastRects* GdiDrawDevice::createFastRects (int32 /*sizeHint*/)
{
	// This device has no batches of rectangles; drawFastRects refuses them accordingly.
	return nullptr;
}

tresult GdiDrawDevice::drawFastRects (IFastRects* /*rects*/, uint32 /*mode*/)
{
	return kResultFalse;
}

//------------------------------------------------------------------------------
// GdiFastLines
//------------------------------------------------------------------------------

GdiFastLines::GdiFastLines () = default;

GdiFastLines::~GdiFastLines ()
{
	// The arrays come from realloc in grow, so they are freed with free, which accepts null for an
	// unused batch.
	std::free (points);
	std::free (counts);
}

tresult GdiFastLines::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFastLines::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFastLines*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiFastLines::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFastLines::release ()
{
	return FObject::release ();
}

tresult GdiFastLines::addLine (const double from[2], const double to[2])
{
	int32 pairs = pointCount / 2;
	// Both arrays are grown before anything is written. On failure the point count is unchanged
	// and the lines added so far stay usable.
	if (!grow (points, pointCapacity, pointCount + 2) || !grow (counts, countCapacity, pairs + 1))
		return kResultFalse;
	// With 4 points stored, the new line takes points 4 and 5 and entry 2 of the counts. The
	// coordinates are converted here, so drawing needs no further work per line.
	toGdiLine (from, to, points[pointCount], points[pointCount + 1]);
	counts[pairs] = 2;
	pointCount += 2;
	return kResultOk;
}
