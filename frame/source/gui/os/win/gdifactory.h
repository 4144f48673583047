#pragma once
// Graphics::GdiFactory: the factory of the GDI engine, the default engine. It
// starts a GDI+ factory as its companion for what GDI cannot do: paths,
// image decoding, and antialiased, wide or translucent drawing.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

class GdiBitmapFactory;
class GdiFontCollection;

namespace Graphics {

// Identity object, handed out through its IGraphicsFactory with the creation
// reference. Keeps its bitmap factory and font collection once made; its end
// releases the shared back buffer. GUI thread only.
class GdiFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	DECLARE_FCLASS (GdiFactory, FObject)

	// Makes and publishes the companion (none when it cannot be made).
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
	// The companion's path; null without a companion.
	IGraphicsPath* createPath () override;
	// Only a GdiBitmap with a section.
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap* bitmap) override;

	// INativeGraphicsFactory
	// Double-buffered when the update rectangle is not empty.
	IDrawDevice* createWindowDrawDevice (HWND window, const double* updateRect) override;
	IDrawDevice* createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
	                                      IDrawDeviceListener* listener, IDCTransfer* transfer) override;
	// None: callers draw through window devices.
	IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice* previous, IDCTransfer* transfer) override;
	IFontFace* createFontFace (const LOGFONTW* font) override;

	// The companion engine's factory, borrowed; null when it could not be made.
	IGraphicsFactory* getCompanion () const { return companion; }

private:
	GdiBitmapFactory* bitmapFactory = nullptr;
	GdiFontCollection* fontCollection = nullptr;
	IGraphicsFactory* companion = nullptr;
	IBitmapFilterFactory* filterFactory = nullptr;
};

// The companion of the living GDI factory, reachable where no factory is at
// hand (text drawing, font registration); null when there is none. Borrowed.
IGraphicsFactory* getGdiCompanion ();

} // namespace Graphics
