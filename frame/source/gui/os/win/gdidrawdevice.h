#pragma once
// GdiDrawDevice: the GDI engine's draw device, drawing with GDI into a
// window, a device context or a GdiBitmap, and handing what GDI cannot do
// (antialiased, wide or translucent lines, ellipses, paths, clearing, and
// translucent text) to a device of the GDI+ companion laid over the same
// context. GdiFastLines: its batch of line segments.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <vector>

class GdiBitmap;

// Made for one drawing pass and released at its end: double-buffered pixels
// reach the window and pixels drawn into a bitmap get valid alpha then. A
// window device with an update rectangle draws into the one process-wide
// back buffer. Holds a reference to its target bitmap, none to its listener.
// GUI thread only.
class GdiDrawDevice: public FObject, public IDrawDevice
{
public:
	DECLARE_FCLASS (GdiDrawDevice, FObject)

	// dc is the target context. updateRect (x, y, width, height) or null;
	// ownedDC is deleted and window gets its context back when the device ends.
	GdiDrawDevice (HDC dc, HWND window, const double* updateRect, HDC ownedDC, IDrawDeviceListener* listener,
	               GdiBitmap* targetBitmap);
	~GdiDrawDevice () override;

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IDrawDevice
	tresult drawLine (const double from[2], const double to[2]) override;
	tresult drawRect (const double rect[4], uint32 mode) override;
	tresult drawEllipse (const double rect[4], uint32 mode) override;
	tresult drawPath (IGraphicsPath* path, uint32 mode, const double* transform) override;
	tresult drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
	                  uint32 alignment) override;
	tresult drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
	                    double alpha) override;
	tresult drawBitmapScaled (IPlatformBitmap* bitmap, const double destination[4], double alpha) override;
	tresult clearRect (const double rect[4]) override;
	tresult setAntialias (bool on) override;
	tresult setLineColor (uint32 color) override;
	tresult setLineWidth (double width) override;
	tresult setLineStyle (const LineStyle* style) override;
	tresult setFillColor (uint32 color) override;
	tresult concatTransform (const double m[6]) override;
	tresult setClipRect (const double rect[4]) override;
	tresult saveState () override;
	tresult restoreState () override;
	IFastLines* createFastLines (int32 sizeHint) override;
	tresult drawFastLines (IFastLines* lines) override;
	IFastRects* createFastRects (int32 sizeHint) override;
	tresult drawFastRects (IFastRects* rects, uint32 mode) override;

	// Where GDI draws: the target context, or a memory context on the back buffer.
	HDC getDrawDC () const { return drawDC; }

	// The shared back buffer, borrowed; null before the first double-buffered
	// device. The GDI factory's end releases it.
	static GdiBitmap* getBackBuffer ();
	static void releaseBackBuffer ();

private:
	struct State
	{
		double lineWidth = 1.0;
		uint32 lineColor = 0;
		LineStyle lineStyle;
		uint32 fillColor = 0;
		uint8 antialias = 0;
		double clipRect[4] = {};
		double transform[6] = {1, 0, 0, 1, 0, 0};
	};

	enum class Overlay
	{
		kForLines,  // only when GDI cannot draw the lines
		kAlways
	};

	// The GDI+ device over drawDC, made when missing; null when GDI draws
	// (lines) or there is no companion.
	IDrawDevice* useOverlay (Overlay request);
	// Flushes what GDI+ drew, before GDI touches drawDC.
	void releaseOverlay ();
	void dropPen ();
	void dropBrush ();
	[[nodiscard]] bool makePen ();
	[[nodiscard]] bool makeBrush ();
	void markTouched ();
	void repairTargetAlpha ();
	// Unscaled (scaled: the whole bitmap stretched) blit of a GdiBitmap.
	tresult blitBitmap (IPlatformBitmap* bitmap, const RECT& source, const RECT& destination, double alpha,
	                    bool scaled);

	HDC drawDC;
	HDC targetDC;
	HDC ownedDC;
	HWND window;
	double updateRect[4] = {};
	IDrawDevice* overlay = nullptr;
	IDrawDeviceListener* listener;
	GdiBitmap* targetBitmap;
	HBRUSH brush = nullptr;
	GdiBitmap* alphaPattern = nullptr;
	HPEN pen = nullptr;
	State state;
	std::vector<State> stateStack;
};

// Line segments as integer point pairs, converted as drawLine converts them.
class GdiFastLines: public FObject, public IFastLines
{
public:
	DECLARE_FCLASS (GdiFastLines, FObject)

	GdiFastLines ();
	~GdiFastLines () override;

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFastLines: 1 when the batch cannot grow.
	tresult addLine (const double from[2], const double to[2]) override;

	const POINT* getPoints () const { return points; }
	const DWORD* getCounts () const { return counts; }
	int32 countPoints () const { return pointCount; }
	int32 getPointCapacity () const { return pointCapacity; }

private:
	int32 pointCapacity = 0;
	POINT* points = nullptr;
	int32 countCapacity = 0;
	DWORD* counts = nullptr;
	int32 pointCount = 0;
};

// The end points of a GDI line: ordered left to right (else top to bottom),
// truncated, and a horizontal or vertical line reaches to the ceiling of its
// far end, since GDI leaves out the last pixel.
void toGdiLine (const double from[2], const double to[2], POINT& a, POINT& b);
// Whether the text holds characters that are shaped, joined, combined or
// reordered (complex scripts, combining marks, Hangul jamo, variation
// selectors, direction controls): GDI text then goes through DrawTextW whole.
bool needsShaping (const char16* text);
