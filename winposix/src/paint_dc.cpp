// Window surfaces and window device contexts.

#include "paint_dc.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace winposix {

namespace {

struct WindowDC
{
	HWND window;
	bool wholeWindow;
	bool own;
	bool hasClip;
	std::vector<RECT> clip;  // DC coordinates
};

struct DCTable
{
	std::unordered_map<uintptr_t, WindowDC> dcs;
	uintptr_t next = 0x20000;
};

DCTable& dcTable ()
{
	static DCTable* t = new DCTable;
	return *t;
}

std::atomic<bool (*) (HBRUSH, COLORREF*)> brushResolver {nullptr};

LONG width (const RECT& r) { return r.right - r.left; }
LONG height (const RECT& r) { return r.bottom - r.top; }

// Under the lock.
HDC newDC (Window& w, bool whole, bool own, const std::vector<RECT>* clip)
{
	DCTable& t = dcTable ();
	HDC dc = reinterpret_cast<HDC> (t.next);
	t.next += 4;
	WindowDC entry {w.handle, whole, own, clip != nullptr, clip ? *clip : std::vector<RECT> {}};
	t.dcs.emplace (reinterpret_cast<uintptr_t> (dc), std::move (entry));
	return dc;
}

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

uint32_t toPixel (COLORREF c)
{
	// COLORREF is 0x00BBGGRR; pixels are 0xAARRGGBB.
	return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

Surface& windowSurface (Window& w)
{
	if (!w.surface)
	{
		w.surface = std::make_unique<Surface> ();
		w.surface->width = std::max<LONG> (0, width (w.rect));
		w.surface->height = std::max<LONG> (0, height (w.rect));
		w.surface->pixels.assign (static_cast<size_t> (w.surface->width) * w.surface->height, 0);
	}
	return *w.surface;
}

void resizeSurface (Window& w)
{
	if (!w.surface)
		return;  // made when first needed
	Surface& old = *w.surface;
	int newWidth = std::max<LONG> (0, width (w.rect)), newHeight = std::max<LONG> (0, height (w.rect));
	if (newWidth == old.width && newHeight == old.height)
		return;
	// The pixels keep their place from the window's top-left corner.
	std::vector<uint32_t> pixels (static_cast<size_t> (newWidth) * newHeight, 0);
	int rows = std::min (newHeight, old.height), columns = std::min (newWidth, old.width);
	for (int y = 0; y < rows; y++)
		std::copy_n (old.pixels.begin () + static_cast<ptrdiff_t> (y) * old.width, columns,
		             pixels.begin () + static_cast<ptrdiff_t> (y) * newWidth);
	old.pixels.swap (pixels);
	old.width = newWidth;
	old.height = newHeight;
}

void dropWindowDCs (Window& w)
{
	std::erase_if (dcTable ().dcs, [&w] (const auto& entry) { return entry.second.window == w.handle; });
	w.ownDC = nullptr;
	w.surface.reset ();
}

void scrollClientPixels (Window& w, const RECT& rect, int dx, int dy)
{
	Surface& s = windowSurface (w);
	LONG ox = w.client.left - w.rect.left, oy = w.client.top - w.rect.top;
	RECT area = rectIntersection (offsetRect (rect, ox, oy), {0, 0, s.width, s.height});
	if (rectEmpty (area))
		return;
	std::vector<uint32_t> copy = s.pixels;
	for (LONG y = area.top; y < area.bottom; y++)
		for (LONG x = area.left; x < area.right; x++)
		{
			LONG tx = x + dx, ty = y + dy;
			if (tx >= area.left && tx < area.right && ty >= area.top && ty < area.bottom)
				s.pixels[static_cast<size_t> (ty) * s.width + tx] = copy[static_cast<size_t> (y) * s.width + x];
		}
}

bool accessWindowDC (HDC dc, const std::function<void (DCPixels&)>& draw)
{
	UserLock lock;
	auto it = dcTable ().dcs.find (reinterpret_cast<uintptr_t> (dc));
	if (it == dcTable ().dcs.end ())
		return false;
	const WindowDC& entry = it->second;
	Window* w = lookupWindow (entry.window);
	if (!w)
		return false;
	Surface& s = windowSurface (*w);
	DCPixels pixels {s.pixels.data (), s.width, s.height, {0, 0}, {s.width, s.height}, {}};
	if (!entry.wholeWindow && !w->isDesktop ())
	{
		pixels.origin = {w->client.left - w->rect.left, w->client.top - w->rect.top};
		pixels.area = {width (w->client), height (w->client)};
	}
	RECT area {0, 0, pixels.area.cx, pixels.area.cy};
	if (entry.hasClip)
	{
		for (const RECT& r : entry.clip)
			if (RECT in = rectIntersection (r, area); !rectEmpty (in))
				pixels.clip.push_back (in);
	}
	else if (!rectEmpty (area))
		pixels.clip.push_back (area);
	draw (pixels);
	return true;
}

COLORREF systemColour (int index)
{
	static const COLORREF colours[] = {
		0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
		0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
		0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
	};
	if (index < 0 || index >= static_cast<int> (sizeof (colours) / sizeof (colours[0])))
		return 0;
	return colours[index];
}

void setBrushResolver (bool (*resolve) (HBRUSH, COLORREF*)) { brushResolver = resolve; }

bool fillWithBrush (HDC dc, const RECT& rect, HBRUSH brush)
{
	COLORREF colour;
	uintptr_t value = reinterpret_cast<uintptr_t> (brush);
	if (value >= 1 && value <= COLOR_INFOBK + 1)
		colour = systemColour (static_cast<int> (value - 1));
	else if (auto resolve = brushResolver.load (); !resolve || !resolve (brush, &colour))
		return false;
	uint32_t rgb = toPixel (colour);
	return accessWindowDC (dc, [&] (DCPixels& p) {
		for (const RECT& c : p.clip)
		{
			RECT r = rectIntersection (c, rect);
			for (LONG y = r.top; y < r.bottom; y++)
				for (LONG x = r.left; x < r.right; x++)
				{
					uint32_t& px = p.pixels[static_cast<size_t> (y + p.origin.y) * p.width + (x + p.origin.x)];
					px = (px & 0xFF000000u) | rgb;
				}
		}
	});
}

HDC makePaintDC (HWND window, const std::vector<RECT>* clip)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return nullptr;
	return newDC (*w, false, false, clip);
}

} // namespace winposix

using namespace winposix;

HDC GetDC (HWND window) { return getDC (window, false); }
HDC GetWindowDC (HWND window) { return getDC (window, true); }

int ReleaseDC (HWND, HDC dc)
{
	UserLock lock;
	DCTable& t = dcTable ();
	auto it = t.dcs.find (reinterpret_cast<uintptr_t> (dc));
	if (it == t.dcs.end ())
		return 0;
	if (!it->second.own)  // a class's own DC stays with its window
		t.dcs.erase (it);
	return 1;
}

HWND WindowFromDC (HDC dc)
{
	UserLock lock;
	auto it = dcTable ().dcs.find (reinterpret_cast<uintptr_t> (dc));
	if (it == dcTable ().dcs.end ())
		return nullptr;
	return lookupWindow (it->second.window) ? it->second.window : nullptr;
}
