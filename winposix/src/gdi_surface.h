#pragma once
// The seam through which the window system hands its pixel buffers to drawing.

#include "winposix/wingdi.h"

namespace winposix {

// A device context over pixel memory that its owner keeps: 32-bit pixels,
// rows top-down, 'stride' bytes apart. The window system wraps a window's
// buffer in one of these; DeleteDC ends it and leaves the memory alone.
HDC createSurfaceDC (void* pixels, int width, int height, int stride);
// Moves where the context's coordinate (0, 0) lies in its memory, and limits
// drawing to 'visible' (in memory coordinates; null: the whole memory), so
// that a child window can draw into its part of a shared buffer.
void setSurfaceDCOrigin (HDC dc, int x, int y, const RECT* visible);
// The size that GetDeviceCaps reports for the screen (HORZRES, VERTRES).
void setScreenSize (int width, int height);

} // namespace winposix
