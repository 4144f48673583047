#pragma once
// Paths of the Direct2D engine: a Direct2D path geometry, written once through
// its sink; releasing the sink completes the path.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

struct ID2D1PathGeometry;
struct ID2D1GeometrySink;

class D2DPathGeometry: public FObject, public IGraphicsPath
{
public:
	DECLARE_FCLASS (D2DPathGeometry, FObject)

	// Takes over the caller's reference.
	explicit D2DPathGeometry (ID2D1PathGeometry* geometry);
	~D2DPathGeometry () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// New; null once the geometry was opened before.
	IPathAccessor* openAccessor () override;
	tresult getBounds (double rect[4]) override;

	ID2D1PathGeometry* getGeometry () const { return geometry; }

private:
	ID2D1PathGeometry* geometry;
};

class D2DGeometrySink: public FObject, public IPathAccessor
{
public:
	DECLARE_FCLASS (D2DGeometrySink, FObject)

	// Takes over the caller's reference.
	explicit D2DGeometrySink (ID2D1GeometrySink* sink);
	// Closes the sink, which completes the geometry.
	~D2DGeometrySink () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// Direct2D reports errors of the figures only when the sink closes.
	tresult beginFigure (const double point[2], bool filled) override;
	tresult endFigure (bool close) override;
	tresult addLine (const double to[2]) override;
	tresult addBezier (const double control1[2], const double control2[2], const double end[2]) override;

private:
	ID2D1GeometrySink* sink;
};
