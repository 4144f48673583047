#pragma once
// Window pixels and the device contexts over them.
//
// Each window keeps a surface of 32-bit pixels (0xAARRGGBB, rows top-down, the
// size of its window rectangle), made on first use. GetDC, GetWindowDC and
// BeginPaint hand out real drawing contexts (createSurfaceDC) over that memory:
// coordinate (0, 0) lies at the client origin (or the window's corner), and
// drawing stays inside the client area and, while painting, inside the update
// region. When the window changes size or frame, its contexts follow; when it
// is destroyed they draw nowhere until they are released. Drawing writes the
// colour bytes and leaves alpha as it was, as GDI does.

#include "window.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace winposix {

inline LONG width (const RECT& r) { return r.right - r.left; }
inline LONG height (const RECT& r) { return r.bottom - r.top; }
inline bool sameRect (const RECT& a, const RECT& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Pixels start as zero straight from calloc: a large surface (the desktop's)
// costs no filling and no page touched until something draws there.
template <typename T>
struct ZeroedAllocator
{
	using value_type = T;
	ZeroedAllocator () = default;
	template <typename U>
	ZeroedAllocator (const ZeroedAllocator<U>&) {}
	T* allocate (size_t n)
	{
		void* p = std::calloc (n ? n : 1, sizeof (T));
		if (!p)
			std::abort ();  // no memory for a window's pixels: nothing sensible is left to do
		return static_cast<T*> (p);
	}
	void deallocate (T* p, size_t) { std::free (p); }
	// Made without a value: the memory is zero already.
	template <typename U>
	void construct (U* p) { ::new (static_cast<void*> (p)) U; }
	template <typename U, typename... Args>
	void construct (U* p, Args&&... args) { ::new (static_cast<void*> (p)) U (std::forward<Args> (args)...); }
	bool operator== (const ZeroedAllocator&) const { return true; }
	bool operator!= (const ZeroedAllocator&) const { return false; }
};

// Contexts draw into `pixels` with the lock released; the display thread reads
// `shown`, the pixels as their drawing thread last finished them, copied there
// under the lock (pixelsDrawn), so it never reads a frame being drawn.
struct Surface
{
	int width = 0;
	int height = 0;
	std::vector<uint32_t, ZeroedAllocator<uint32_t>> pixels;
	std::vector<uint32_t, ZeroedAllocator<uint32_t>> shown;
};

// Lock released. A context for a window's client area limited to the given
// clip (client coordinates). With ownDC, a CS_OWNDC window answers its own
// context (limited until endPaintDC); otherwise a new one.
HDC makePaintDC (HWND window, const std::vector<RECT>& clip, bool ownDC);
// Lock released. Ends a context from makePaintDC.
void endPaintDC (HWND window, HDC dc);

// Under the lock. The window is going away: its contexts draw nowhere from now
// on (its own context is deleted) and its pixels are freed.
void dropWindowDCs (Window& w);
// Under the lock. The surface, made at the window rectangle's size if missing.
Surface& windowSurface (Window& w);
// Under the lock, on the thread that drew them. The pixels inside area
// (coordinates of the window rectangle) are finished: they go to the shown
// frame, and the display is told.
void pixelsDrawn (Window& w, const RECT& area);
// Under the lock. Moves the client pixels inside rect (client coordinates) by
// (dx, dy); pixels moved outside rect are dropped.
void scrollClientPixels (Window& w, const RECT& rect, int dx, int dy);
// Under the lock. Copies pixels with their alpha from a context (at source)
// into the whole window surface (UpdateLayeredWindow). False for a context
// that is no drawing context.
bool copyIntoWindow (Window& w, HDC source, POINT at);

// The default system colours (COLORREF, 0x00BBGGRR); 0 for an unknown index.
COLORREF systemColour (int index);
// A system colour brush, (HBRUSH) (COLOR_x + 1), as the real brush of that
// colour; other brushes as they are.
HBRUSH resolveSystemBrush (HBRUSH brush);

} // namespace winposix
