#pragma once
// GdiPlusGraphicsPath and its builder: the paths of the GDI+ engine, which the
// GDI engine uses as its own.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>

// An empty GDI+ path with the alternate fill mode. GUI thread only.
class GdiPlusGraphicsPath: public FObject, public IGraphicsPath
{
public:
	DECLARE_FCLASS (GdiPlusGraphicsPath, FObject)

	GdiPlusGraphicsPath ();
	~GdiPlusGraphicsPath () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IGraphicsPath
	IPathAccessor* openAccessor () override;
	// 1, rect untouched, when GDI+ fails.
	tresult getBounds (double rect[4]) override;

	Gdiplus::GpPath* getPath () const { return path; }

private:
	Gdiplus::GpPath* path = nullptr;
};

// Adds to a path that must outlive it; the path is complete after each call.
class GdiPlusPathAccessor: public FObject, public IPathAccessor
{
public:
	DECLARE_FCLASS (GdiPlusPathAccessor, FObject)

	explicit GdiPlusPathAccessor (Gdiplus::GpPath* path);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IPathAccessor. GDI+ fills every figure of a filled path, so filled has no effect.
	tresult beginFigure (const double point[2], bool filled) override;
	tresult endFigure (bool close) override;
	tresult addLine (const double to[2]) override;
	tresult addBezier (const double control1[2], const double control2[2], const double end[2]) override;

private:
	Gdiplus::GpPath* path;  // borrowed
	double current[2] = {0, 0};
};
