#pragma once
// Direct2D objects of the stand-in shared between its files.

#include "module_com.h"

#include "d2d1.h"
#include "dwrite.h"

#include <vector>

namespace winposix {

extern const char* const kD2DModule;
extern const char* const kDWriteModule;

// The DirectWrite factory, with one reference; null when memory runs out.
IDWriteFactory* newDWriteFactory ();
// Whether a test made the module's factory function fail.
bool factoryFails (const char* entryPoint);

// One figure of a path geometry: its points in order, with each segment either
// a line (one point) or a cubic Bézier (three points).
struct D2DFigure
{
	bool filled = true;
	bool closed = false;
	D2D1_POINT_2F start {};
	struct Segment
	{
		bool bezier;
		D2D1_POINT_2F points[3];
	};
	std::vector<Segment> segments;
};

// Render targets and what the factory makes for them (direct2d_target.cpp).
HRESULT newStrokeStyle (const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes, UINT count,
                        ID2D1StrokeStyle** strokeStyle);
HRESULT newDrawingStateBlock (const D2D1_DRAWING_STATE_DESCRIPTION* description, ID2D1DrawingStateBlock** block);
HRESULT newWicBitmapTarget (IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                            ID2D1RenderTarget** renderTarget);
HRESULT newHwndTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties,
                       const D2D1_HWND_RENDER_TARGET_PROPERTIES* window, ID2D1HwndRenderTarget** renderTarget);
HRESULT newDCTarget (const D2D1_RENDER_TARGET_PROPERTIES* properties, ID2D1DCRenderTarget** renderTarget);

class StandInPathGeometry: public ModuleObject<ID2D1PathGeometry, IID_ID2D1PathGeometry>
{
public:
	StandInPathGeometry (): ModuleObject (kD2DModule) {}

	HRESULT QueryInterface (REFIID iid, void** object) override;
	HRESULT GetBounds (const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) override;
	HRESULT Open (ID2D1GeometrySink** sink) override;

	// Complete once its sink was closed.
	bool isComplete () const { return complete; }
	const std::vector<D2DFigure>& getFigures () const { return figures; }

private:
	friend class StandInGeometrySink;
	std::vector<D2DFigure> figures;
	bool opened = false;
	bool complete = false;
};

} // namespace winposix
