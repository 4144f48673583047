#pragma once
// GdiPlusDrawDevice: the GDI+ engine's draw device. It keeps the pen, brush,
// line style and transform that operations set, snaps coordinates to whole
// pixels while antialiasing is off, and double-buffers window drawing through
// one process-wide back buffer.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>

#include <vector>

// A line's end points as drawn: ordered so that a horizontal line runs left to
// right and any other top to bottom; with antialiasing off snapped to pixels
// (a solid line ends half a pixel before its unrounded end, a dashed one on
// it; an even width moves the line one pixel down or right). out: x1, y1, x2, y2.
void snapGdiPlusLine (const double from[2], const double to[2], bool antialias, int32 lineWidth, bool dashed,
                      float out[4]);

// Made by the GDI+ factory, and by the GDI engine as the overlay of its
// context. GUI thread only.
class GdiPlusDrawDevice: public FObject, public IDrawDevice
{
public:
	DECLARE_FCLASS (GdiPlusDrawDevice, FObject)

	// Takes over the graphics. With an update area (x, y, width, height) the
	// device draws into the shared back buffer and copies that area to the
	// graphics when it ends. The context, when given, is deleted at the end;
	// the listener is told the drawing context then and is not held.
	GdiPlusDrawDevice (Gdiplus::GpGraphics* graphics, const int32* updateArea, HDC contextToDelete,
	                   IDrawDeviceListener* listener);
	~GdiPlusDrawDevice () override;

	// FUnknown: IDrawDevice, then FObject's.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IDrawDevice
	tresult drawLine (const double from[2], const double to[2]) override;
	// With antialiasing off x and y are rounded down; the size stays.
	tresult drawRect (const double rect[4], uint32 mode) override;
	tresult drawEllipse (const double rect[4], uint32 mode) override;
	// The transform, when given, replaces the device transform for this call.
	tresult drawPath (IGraphicsPath* path, uint32 mode, const double* transform) override;
	// In the given colour, placed by measuring (no clipping, no wrapping).
	tresult drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
	                  uint32 alignment) override;
	tresult drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
	                    double alpha) override;
	// An enlarging blit leaves out the outer row and column of the source.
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
	// Line width, line style, transform and the graphics' own state return;
	// line colour, fill colour and the antialias flag keep their values.
	tresult restoreState () override;
	IFastLines* createFastLines (int32 sizeHint) override;
	tresult drawFastLines (IFastLines* lines) override;
	IFastRects* createFastRects (int32 sizeHint) override;
	tresult drawFastRects (IFastRects* rects, uint32 mode) override;

	// The device transform (m11, m12, m21, m22, dx, dy).
	const double* getTransform () const { return transform; }
	bool isDoubleBuffered () const { return drawing != target; }

private:
	struct SavedState
	{
		Gdiplus::GraphicsState token;
		double lineWidth;
		LineStyle lineStyle;
		double transform[6];
	};

	void applyTransform (const double m[6]);
	void blit (Gdiplus::GpImage* image, const int32 destination[4], const int32 source[4], double alpha);

	Gdiplus::GpGraphics* drawing;  // owned
	Gdiplus::GpGraphics* target;   // owned
	int32 updateArea[4] = {0, 0, 0, 0};
	Gdiplus::GpPen* pen = nullptr;
	int32 lineWidth = 1;
	LineStyle lineStyle;
	Gdiplus::GpSolidFill* brush = nullptr;
	double transform[6] = {1, 0, 0, 1, 0, 0};
	bool antialias = false;
	std::vector<SavedState> savedStates;
	HDC contextToDelete;
	IDrawDeviceListener* listener;
};
