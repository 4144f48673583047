#pragma once
// Graphics::GdiPlusFactory: the factory of the GDI+ engine. It starts GDI+ for
// the process while it lives and makes the engine's devices, paths, faces,
// bitmap factory and font collection.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

namespace Gdiplus {
class GpBitmap;
}

namespace Graphics {

// Identity object, handed out through its IGraphicsFactory with the creation
// reference. GDI+ state is process-wide: one factory exists at a time. GUI
// thread only.
class GdiPlusFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	DECLARE_FCLASS (GdiPlusFactory, FObject)

	// Starts GDI+ without its background thread and hooks its notifications.
	GdiPlusFactory ();
	// Deletes the shared back buffer, releases the kept members and shuts GDI+ down.
	~GdiPlusFactory () override;

	// FUnknown: IGraphicsFactory and INativeGraphicsFactory, then FObject's.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IGraphicsFactory
	IBitmapFactory* getBitmapFactory () override;
	// Made on the first request and kept.
	IBitmapFilterFactory* getBitmapFilterFactory () override;
	IFontCollection* getFontCollection () override;
	IGraphicsPath* createPath () override;
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap* bitmap) override;

	// INativeGraphicsFactory
	IDrawDevice* createWindowDrawDevice (HWND window, const double* updateRect) override;
	// The context is deleted with the device when flags bit 0 is set; rect is not used.
	IDrawDevice* createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
	                                      IDrawDeviceListener* listener, IDCTransfer* transfer) override;
	IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice* previous, IDCTransfer* transfer) override;
	// For null: the font selected into the screen's context.
	IFontFace* createFontFace (const LOGFONTW* font) override;

	// GDI+ runs between a factory's start-up and its shut-down.
	static bool isGdiPlusRunning ();
	// The back buffer of double-buffered window devices, or null.
	static Gdiplus::GpBitmap* getBackBuffer ();
	static void setBackBuffer (Gdiplus::GpBitmap* bitmap);

private:
	IBitmapFactory* bitmapFactory = nullptr;
	IFontCollection* fontCollection = nullptr;
	IBitmapFilterFactory* filterFactory = nullptr;
};

} // namespace Graphics

// The GDI+ object of class T behind the interface, recognised by its class
// name; null for an object of another engine. No reference is added.
template <class T>
T* gdiPlusObjectOf (FUnknown* unknown)
{
	void* obj = nullptr;
	if (!unknown || unknown->queryInterface (FObject::iid, &obj) != kResultOk || !obj)
		return nullptr;
	auto* object = static_cast<FObject*> (obj);
	object->release ();
	return object->isA (T::classID ()) ? static_cast<T*> (object) : nullptr;
}
