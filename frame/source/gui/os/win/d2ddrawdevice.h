#pragma once
// D2DDrawDevice: the Direct2D engine's draw device over one render target (a
// window, a device context or a WIC bitmap), and BltTransfer, which copies a
// finished offscreen onto a device context.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <vector>

struct ID2D1Bitmap;
struct ID2D1DrawingStateBlock;
struct ID2D1RenderTarget;
struct ID2D1SolidColorBrush;
struct ID2D1StrokeStyle;
class WICBitmap;

// Copies the source context onto the destination rectangle of a context it
// does not own, then hands the destination on to the next transfer, if any.
class BltTransfer: public FObject, public IDCTransfer
{
public:
	DECLARE_FCLASS (BltTransfer, FObject)

	// rect: x, y, width, height. Neither the context nor next is held.
	BltTransfer (HDC destination, const double rect[4], IDCTransfer* next);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	void transfer (HDC source) override;

private:
	HDC destination;
	double rect[4];
	IDCTransfer* next;
};

// One device per render target; GUI thread only. Answers IDrawDevice and
// IPermanentDrawDevice with the same interface.
class D2DDrawDevice: public FObject, public IPermanentDrawDevice
{
public:
	DECLARE_FCLASS (D2DDrawDevice, FObject)

	enum Mode : uint32
	{
		kPerPass = 1,        // drawing begins and ends with beginDraw and endDraw
		kOwnedTransfer = 2,  // an offscreen whose transfer is an owned BltTransfer
		kClipPushed = 4
	};

	// Takes over the caller's reference to the target and, with kOwnedTransfer,
	// to the transfer. dc, when given, is deleted with the device. Without
	// kPerPass drawing begins at once.
	D2DDrawDevice (ID2D1RenderTarget* target, uint32 mode, HDC dc, IDCTransfer* transfer);
	// Ends a pass that began at construction, which hands an offscreen to the
	// transfer.
	~D2DDrawDevice () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IDrawDevice. Without a brush that can be made, 1 and nothing drawn.
	tresult drawLine (const double from[2], const double to[2]) override;
	tresult drawRect (const double rect[4], uint32 mode) override;
	tresult drawEllipse (const double rect[4], uint32 mode) override;
	// kInvalidArgument for a path of another engine. Always antialiased.
	tresult drawPath (IGraphicsPath* path, uint32 mode, const double* transform) override;
	// 1 in every case.
	tresult drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
	                  uint32 alignment) override;
	// 0 in every case; bitmaps of other engines are not drawn.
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
	// Replaces the clip: clips do not nest.
	tresult setClipRect (const double rect[4]) override;
	// Brush colours and the clip are not saved. 1 in every case.
	tresult saveState () override;
	tresult restoreState () override;
	// No batches on this engine.
	IFastLines* createFastLines (int32 sizeHint) override;
	tresult drawFastLines (IFastLines* lines) override;
	IFastRects* createFastRects (int32 sizeHint) override;
	tresult drawFastRects (IFastRects* rects, uint32 mode) override;

	// IPermanentDrawDevice. endDraw answers 1 on a device that began at construction.
	tresult beginDraw () override;
	tresult endDraw () override;
	tresult resize (const double size[2]) override;
	tresult scrollRect (const double rect[4], double dx, double dy) override;

	ID2D1RenderTarget* getRenderTarget () const { return target; }
	ID2D1StrokeStyle* getStrokeStyle () const { return strokeStyle; }
	const double* getTransform () const { return transform; }
	uint32 getMode () const { return mode; }
	// Bitmaps holding a device bitmap of this device; kept by WICBitmap.
	void addBitmap (WICBitmap* bitmap);
	void removeBitmap (WICBitmap* bitmap);

private:
	struct SavedDrawState;

	ID2D1SolidColorBrush* makeBrush (ID2D1SolidColorBrush*& brush, uint32 color);
	void setTargetTransform (const double m[6]);
	tresult finishPass ();

	ID2D1RenderTarget* target;
	ID2D1Bitmap* scrollBitmap = nullptr;
	ID2D1SolidColorBrush* textBrush = nullptr;
	ID2D1SolidColorBrush* fillBrush = nullptr;
	ID2D1SolidColorBrush* strokeBrush = nullptr;
	ID2D1StrokeStyle* strokeStyle = nullptr;
	float lineWidth = 1.0f;
	LineStyle lineStyle;
	double transform[6] = {1, 0, 0, 1, 0, 0};
	bool antialias = false;
	std::vector<WICBitmap*> bitmaps;
	std::vector<SavedDrawState*> states;
	uint32 mode;
	HDC dc;
	IDCTransfer* transfer;
};
