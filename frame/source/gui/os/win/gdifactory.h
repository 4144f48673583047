#pragma once
// Graphics::GdiFactory: the factory of the GDI engine. So far it makes no engine
// objects: every creating operation answers null.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

namespace Graphics {

// Identity object, handed out through its IGraphicsFactory with the creation
// reference. GUI thread only.
class GdiFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	DECLARE_FCLASS (GdiFactory, FObject)

	GdiFactory ();
	~GdiFactory () override;

	// FUnknown: IGraphicsFactory and INativeGraphicsFactory, then FObject's.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IGraphicsFactory
	IBitmapFactory* getBitmapFactory () override;
	IBitmapFilterFactory* getBitmapFilterFactory () override;
	IFontCollection* getFontCollection () override;
	IGraphicsPath* createPath () override;
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap* bitmap) override;

	// INativeGraphicsFactory
	IDrawDevice* createWindowDrawDevice (HWND window, const double* updateRect) override;
	IDrawDevice* createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
	                                      IDrawDeviceListener* listener) override;
	IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice* previous) override;
	IFontFace* createFontFace (const LOGFONTW* font) override;
};

} // namespace Graphics
