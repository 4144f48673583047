#pragma once
// Window pixels and the seam to the drawing functions.
//
// Each window keeps a surface of 32-bit pixels (0xAARRGGBB, rows top-down, the
// size of its window rectangle), made on first use. The device contexts that
// GetDC, GetWindowDC and BeginPaint hand out are opaque handles naming a
// window, an origin in its surface and a clip; they are never reused. The
// drawing functions reach the pixels only through accessWindowDC, and may
// replace these handles with device contexts of their own by changing this
// header and paint_dc.cpp alone. Filling writes the colour bytes and leaves
// alpha as it was, as GDI does.

#include "window.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace winposix {

struct Surface
{
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;
};

// What a window DC gives the drawing code, under the window system's lock.
struct DCPixels
{
	uint32_t* pixels;       // the surface's first pixel
	int width;              // of the surface
	int height;
	POINT origin;           // DC coordinate (0, 0) in the surface
	SIZE area;              // the DC's area: client or window size
	std::vector<RECT> clip; // in DC coordinates, inside the area
};

// Runs draw with the DC's pixels under the lock (draw must not call the window
// system). False for an unknown DC or one whose window is gone.
bool accessWindowDC (HDC dc, const std::function<void (DCPixels&)>& draw);

// Fills a rectangle (DC coordinates) inside the clip with a brush: system
// colours given as (HBRUSH) (COLOR_x + 1), other brushes through the resolver
// that the drawing functions install. False when the brush has no colour.
bool fillWithBrush (HDC dc, const RECT& rect, HBRUSH brush);
void setBrushResolver (bool (*resolve) (HBRUSH brush, COLORREF* colour));
// The default system colours (COLORREF, 0x00BBGGRR).
COLORREF systemColour (int index);

// Lock released. A DC for a window's client area with the given clip (client
// coordinates; none: the whole area).
HDC makePaintDC (HWND window, const std::vector<RECT>* clip);

// Under the lock. The window is going away: its DCs become stale and its
// pixels are freed.
void dropWindowDCs (Window& w);
// Under the lock. The surface, made at the window rectangle's size if missing.
Surface& windowSurface (Window& w);
// Under the lock. Moves the client pixels inside rect (client coordinates) by
// (dx, dy); pixels moved outside rect are dropped.
void scrollClientPixels (Window& w, const RECT& rect, int dx, int dy);

} // namespace winposix
