// Window surfaces and the drawing contexts over them.

#include "display.h"
#include "gdi.h"
#include "paint_dc.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace winposix {

namespace {

// Hands out cairo drawing contexts over window pixels and records each in a table keyed by its
// handle, so that it can follow its window. newDC registers a context, attach points it at the
// window's current memory, origin and visible area, and releasing it, ending its painting or
// losing the window takes it back. Drawing lands in a surface's `pixels`; pixelsDrawn then copies
// finished parts to `shown` and tells the display. Table and surfaces are shared between threads,
// so they are handled under the user lock.
struct WindowDC
{
	HWND window;
	bool wholeWindow;
	bool own;
	bool clipped;            // limited to `clip` (painting)
	std::vector<RECT> clip;  // client coordinates
	bool orphaned = false;   // its window is gone
	cairo_surface_t* surface = nullptr;  // what it was given last: tells it from a context made
	                                     // later at the same address after a stray DeleteDC
};

// Under the lock.
std::unordered_map<HDC, WindowDC>& dcTable ()
{
	// Allocated once and never destroyed, so calls made while static objects are torn down still
	// find the table.
	static auto* t = new std::unordered_map<HDC, WindowDC>;
	return *t;
}

// What a context of an empty window draws into: nothing is visible in it.
uint32_t emptyPixel[1];

// Shifts each rectangle by offset, then cuts it to limit. With offset (4, 30) and limit {4, 30,
// 104, 130}, {0, 0, 50, 20} becomes {4, 30, 54, 50}, which cairo takes as x 4, y 30, width 50,
// height 20. The caller owns the region.
cairo_region_t* regionOf (const std::vector<RECT>& rects, POINT offset, const RECT& limit)
{
	cairo_region_t* region = cairo_region_create ();
	for (const RECT& r : rects)
	{
		RECT in = rectIntersection (offsetRect (r, offset.x, offset.y), limit);
		if (rectEmpty (in))
			continue;
		cairo_rectangle_int_t c {in.left, in.top, width (in), height (in)};
		cairo_region_union_rectangle (region, &c);
	}
	return region;
}

// Under the lock. Points the context at the window's pixels as they are now,
// with its origin and visible area. False when the context is no longer ours.
bool attach (HDC handle, WindowDC& entry, Window* w)
{
	gdi::DC* dc = gdi::toDC (handle);
	if (!dc || dc->ownSurface != entry.surface)
		return false;
	// These defaults stay for a missing window, an orphaned entry or an empty surface: one dummy
	// pixel and an empty visible area.
	uint32_t* pixels = emptyPixel;
	int sw = 1, sh = 1;
	RECT visible {0, 0, 0, 0};
	POINT origin {0, 0};
	if (w && !entry.orphaned)
	{
		Surface& s = windowSurface (*w);
		if (s.width > 0 && s.height > 0)
		{
			pixels = s.pixels.data ();
			sw = s.width;
			sh = s.height;
			RECT all {0, 0, sw, sh};
			if (entry.wholeWindow || w->isDesktop ())
				visible = all;
			else
			{
				// Both rectangles share one coordinate system, so the difference is the frame's
				// size: a window at left 100 with its client at 104 gives origin x 4.
				origin = {w->client.left - w->rect.left, w->client.top - w->rect.top};
				visible = rectIntersection (offsetRect (w->client, -w->rect.left, -w->rect.top), all);
			}
		}
	}
	// The cairo surface only borrows the pixel memory, so it is made anew when the address or size
	// differs and kept otherwise.
	if (!dc->ownSurface || cairo_image_surface_get_data (dc->ownSurface) != reinterpret_cast<unsigned char*> (pixels) ||
	    cairo_image_surface_get_width (dc->ownSurface) != sw || cairo_image_surface_get_height (dc->ownSurface) != sh)
	{
		if (dc->ownSurface)
			cairo_surface_destroy (dc->ownSurface);
		dc->ownSurface = cairo_image_surface_create_for_data (reinterpret_cast<unsigned char*> (pixels),
		                                                      CAIRO_FORMAT_ARGB32, sw, sh, sw * 4);
		dc->surface = dc->ownSurface;
		// Must follow the new surface, or the next attach would take the context for a stranger's
		// and refuse it.
		entry.surface = dc->ownSurface;
	}
	setSurfaceDCOrigin (handle, origin.x, origin.y, &visible);
	// The clip is stored in client coordinates and shifted by the fresh origin each time, so it
	// stays right when the frame changes.
	if (entry.clipped && !rectEmpty (visible))
	{
		cairo_region_t* area = regionOf (entry.clip, origin, visible);
		cairo_region_destroy (dc->visible);
		dc->visible = area;
	}
	return true;
}

// Under the lock. What a context drew is shown on the display (once it is
// released, or its painting ends).
void showDrawn (const WindowDC& entry)
{
	if (!display::active () || entry.orphaned)
		return;
	Window* w = lookupWindow (entry.window);
	if (!w)
		return;
	if (entry.wholeWindow)
	{
		pixelsDrawn (*w, {0, 0, width (w->rect), height (w->rect)});
		return;
	}
	RECT client = offsetRect (w->client, -w->rect.left, -w->rect.top);
	if (!entry.clipped)
	{
		pixelsDrawn (*w, client);
		return;
	}
	// The clip is in client coordinates, pixelsDrawn wants window ones: each rectangle moves by
	// the client's corner and is cut to the client area.
	for (const RECT& r : entry.clip)
		pixelsDrawn (*w, rectIntersection (offsetRect (r, client.left, client.top), client));
}

// Under the lock. A new context for the window.
HDC newDC (Window& w, bool whole, bool own, const std::vector<RECT>* clip)
{
	HDC dc = createSurfaceDC (emptyPixel, 1, 1, 4);
	if (!dc)
		return nullptr;
	WindowDC entry {w.handle, whole, own, clip != nullptr, clip ? *clip : std::vector<RECT> {}};
	// Set before attach, which compares it with the context's surface and would otherwise refuse.
	entry.surface = gdi::toDC (dc)->ownSurface;
	attach (dc, entry, &w);
	dcTable ()[dc] = std::move (entry);
	return dc;
}

// A null window means the desktop. A CS_OWNDC window answers one lasting client context, made on
// first request; asking for the whole window makes a new one even there.
HDC getDC (HWND window, bool whole)
{
	UserLock lock;
	Window* w = window ? findWindow (window) : &desktop ();
	if (!w)
		return nullptr;
	if (!whole && w->cls && (w->cls->style & CS_OWNDC))
	{
		if (!w->ownDC)
			w->ownDC = newDC (*w, false, true, nullptr);
		return w->ownDC;
	}
	return newDC (*w, whole, false, nullptr);
}

// Under the lock. Every context of the window follows its pixels and client area.
void reattachAll (Window& w)
{
	auto& table = dcTable ();
	for (auto it = table.begin (); it != table.end ();)
	{
		if (it->second.window == w.handle && !it->second.orphaned && !attach (it->first, it->second, &w))
			it = table.erase (it);  // deleted behind our back
		else
			++it;
	}
}

} // namespace

Surface& windowSurface (Window& w)
{
	if (!w.surface)
	{
		w.surface = std::make_unique<Surface> ();
		// A rectangle with negative extent counts as size 0. `shown` gets the same size as
		// `pixels`, so one index serves both.
		w.surface->width = std::max<LONG> (0, width (w.rect));
		w.surface->height = std::max<LONG> (0, height (w.rect));
		w.surface->pixels.resize (static_cast<size_t> (w.surface->width) * w.surface->height);
		w.surface->shown.resize (w.surface->pixels.size ());
	}
	return *w.surface;
}

void resizeSurface (Window& w)
{
	if (w.surface)
	{
		Surface& old = *w.surface;
		int newWidth = std::max<LONG> (0, width (w.rect)), newHeight = std::max<LONG> (0, height (w.rect));
		if (newWidth != old.width || newHeight != old.height)
		{
			// The pixels keep their place from the window's top-left corner.
			auto keep = [&] (decltype (old.pixels)& from) {
				decltype (old.pixels) pixels (static_cast<size_t> (newWidth) * newHeight);
				int rows = std::min (newHeight, old.height), columns = std::min (newWidth, old.width);
				// Row by row, because the row length changes: widening from 3 to 5 pixels moves
				// row 1 from index 3 to index 5, and the added pixels stay zero.
				for (int y = 0; y < rows; y++)
					std::copy_n (from.begin () + static_cast<ptrdiff_t> (y) * old.width, columns,
					             pixels.begin () + static_cast<ptrdiff_t> (y) * newWidth);
				from.swap (pixels);
			};
			keep (old.pixels);
			keep (old.shown);
			old.width = newWidth;
			old.height = newHeight;
		}
	}
	// Needed even at an unchanged size, as the client area may have moved within the window. After
	// a resize the old memory is already freed, so the contexts must be pointed at the new one
	// before anything draws through them.
	reattachAll (w);
}

void dropWindowDCs (Window& w)
{
	auto& table = dcTable ();
	for (auto it = table.begin (); it != table.end ();)
	{
		if (it->second.window != w.handle)
		{
			++it;
			continue;
		}
		it->second.orphaned = true;
		// An own context ends with its window. Others are pointed at the dummy pixel and keep
		// their entry, so a later ReleaseDC still finds them.
		if (it->second.own || !attach (it->first, it->second, nullptr))
		{
			if (it->second.own && gdi::toDC (it->first) && gdi::toDC (it->first)->ownSurface == it->second.surface)
				DeleteDC (it->first);
			it = table.erase (it);
			continue;
		}
		++it;
	}
	w.ownDC = nullptr;
	// Freed last, once the loop has turned the contexts away from this memory.
	w.surface.reset ();
}

void pixelsDrawn (Window& w, const RECT& area)
{
	// The desktop is never shown: its large surface stays untouched.
	if (w.isDesktop () || !w.surface)
		return;
	Surface& s = *w.surface;
	// Cutting to the surface keeps the row copies below inside both buffers.
	RECT r = rectIntersection (area, {0, 0, s.width, s.height});
	if (rectEmpty (r))
		return;
	for (LONG y = r.top; y < r.bottom; y++)
	{
		size_t at = static_cast<size_t> (y) * s.width + r.left;
		std::copy_n (s.pixels.begin () + at, width (r), s.shown.begin () + at);
	}
	display::pixelsChanged (w, r);
}

void scrollClientPixels (Window& w, const RECT& rect, int dx, int dy)
{
	Surface& s = windowSurface (w);
	LONG ox = w.client.left - w.rect.left, oy = w.client.top - w.rect.top;
	RECT area = rectIntersection (offsetRect (rect, ox, oy), {0, 0, s.width, s.height});
	if (rectEmpty (area))
		return;
	// Source and target overlap, so reading from a copy keeps moved pixels from being moved twice.
	// In an area 10 wide with dx 3, column 7 would land on 10 and is dropped, while columns 0 to 2
	// keep their old content.
	auto copy = s.pixels;
	for (LONG y = area.top; y < area.bottom; y++)
		for (LONG x = area.left; x < area.right; x++)
		{
			LONG tx = x + dx, ty = y + dy;
			if (tx >= area.left && tx < area.right && ty >= area.top && ty < area.bottom)
				s.pixels[static_cast<size_t> (ty) * s.width + tx] = copy[static_cast<size_t> (y) * s.width + x];
		}
	pixelsDrawn (w, area);
}

bool copyIntoWindow (Window& w, HDC source, POINT at)
{
	gdi::DC* dc = gdi::toDC (source);
	if (!dc || !dc->surface)
		return false;
	Surface& s = windowSurface (w);
	// Cairo requires a flush before its pixel memory is read directly.
	cairo_surface_flush (dc->surface);
	const unsigned char* data = cairo_image_surface_get_data (dc->surface);
	int sw = cairo_image_surface_get_width (dc->surface), sh = cairo_image_surface_get_height (dc->surface);
	int stride = cairo_image_surface_get_stride (dc->surface);
	for (int y = 0; y < s.height; y++)
	{
		// `at` is the source position of the window's corner. With at.x = -2, window columns 0 and
		// 1 have no source and stay as they were; column 2 reads source column 0.
		int sy = at.y + y;
		if (sy < 0 || sy >= sh)
			continue;
		for (int x = 0; x < s.width; x++)
		{
			int sx = at.x + x;
			if (sx >= 0 && sx < sw)
				memcpy (&s.pixels[static_cast<size_t> (y) * s.width + x], data + static_cast<ptrdiff_t> (sy) * stride + sx * 4, 4);
		}
	}
	pixelsDrawn (w, {0, 0, s.width, s.height});
	return true;
}

HDC makePaintDC (HWND window, const std::vector<RECT>& clip, bool ownDC)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return nullptr;
	if (ownDC && w->cls && (w->cls->style & CS_OWNDC))
	{
		if (!w->ownDC)
			w->ownDC = newDC (*w, false, true, nullptr);
		auto it = dcTable ().find (w->ownDC);
		if (it == dcTable ().end ())
			return nullptr;
		// The lasting context is narrowed in place, and attach applies the clip; endPaintDC lifts
		// it again.
		it->second.clipped = true;
		it->second.clip = clip;
		attach (it->first, it->second, w);
		return w->ownDC;
	}
	return newDC (*w, false, false, &clip);
}

void endPaintDC (HWND window, HDC dc)
{
	{
		UserLock lock;
		auto it = dcTable ().find (dc);
		if (it == dcTable ().end ())
			return;
		if (it->second.own)
		{
			// Comes before the clip is cleared, since the clip decides which pixels are shown.
			showDrawn (it->second);
			// The own context draws on the whole client area again.
			it->second.clipped = false;
			it->second.clip.clear ();
			attach (dc, it->second, lookupWindow (it->second.window));
			return;
		}
	}
	// Reached after the block above has let go of the lock, which ReleaseDC takes itself.
	ReleaseDC (window, dc);
}

} // namespace winposix

using namespace winposix;

HDC GetDC (HWND window) { return getDC (window, false); }
HDC GetWindowDC (HWND window) { return getDC (window, true); }

// The window argument is ignored: the table knows the context's window. Answers 0 for an unknown
// context or one whose surface is no longer the recorded one.
int ReleaseDC (HWND, HDC dc)
{
	UserLock lock;
	auto& table = dcTable ();
	auto it = table.find (dc);
	if (it == table.end ())
		return 0;
	if (it->second.own)  // a class's own context stays with its window
		return 1;
	// Drawn pixels are shown while the entry still exists; it is erased below.
	showDrawn (it->second);
	gdi::DC* d = gdi::toDC (dc);
	bool ours = d && d->ownSurface == it->second.surface;
	table.erase (it);
	if (ours)
		DeleteDC (dc);
	return ours ? 1 : 0;
}

// Null once the window is gone, even while the context awaits its release.
HWND WindowFromDC (HDC dc)
{
	UserLock lock;
	auto it = dcTable ().find (dc);
	if (it == dcTable ().end () || it->second.orphaned)
		return nullptr;
	return lookupWindow (it->second.window) ? it->second.window : nullptr;
}
