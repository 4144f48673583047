#pragma once
// Graphics::D2DFactory: the factory of the Direct2D engine, which draws through
// Direct2D, lays out text through DirectWrite and keeps bitmaps in WIC. The
// libraries are loaded by name at the first availability check.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

struct ID2D1Factory;
struct IDWriteFactory;
struct IWICImagingFactory;
struct IUnknown;

namespace Graphics {

// The engine's libraries, one record per process.
struct D2DLibrary
{
	ID2D1Factory* d2dFactory = nullptr;
	IDWriteFactory* writeFactory = nullptr;
	IWICImagingFactory* wicFactory = nullptr;
	HMODULE d2dModule = nullptr;
	HMODULE writeModule = nullptr;
};

D2DLibrary& d2dLibrary ();
// Set while both libraries are loaded.
bool isD2DLoaded ();

// Loads the libraries and makes both factories on the first call; true when
// both factories exist. Initialises COM on the calling thread once both
// libraries loaded.
bool isD2DAvailable ();
// Releases the factories, ends COM for the thread and unloads the libraries.
void shutdownD2D ();

// Every COM reference of the engine goes through here: released only while the
// libraries are loaded (the code behind it is gone afterwards), dropped in any case.
void releaseD2DObject (IUnknown* object);
template <class T>
void releaseD2D (T*& object)
{
	if (object)
		releaseD2DObject (object);
	object = nullptr;
}

// Identity object, handed out through its IGraphicsFactory with the creation
// reference. Made only after isD2DAvailable answered true; its destruction
// unloads the libraries. GUI thread only.
class D2DFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	static FClassName classID () { return "Graphics::D2DFactory"; }
	FClassName className () const override { return classID (); }
	bool isA (FClassName cid) const override { return isKindOf (cid, false); }
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		if (FObject::isEqualClassName (cid, classID ()))
			return true;
		return askBaseClass ? FObject::isKindOf (cid, true) : false;
	}

	D2DFactory () = default;
	// Releases the bitmap factory and the font collection, shuts the libraries
	// down, then releases the filter factory.
	~D2DFactory () override;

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
	// Always null: windows get their permanent device.
	IDrawDevice* createWindowDrawDevice (HWND window, const double* updateRect) override;
	IDrawDevice* createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
	                                      IDrawDeviceListener* listener, IDCTransfer* transfer) override;
	IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice* previous, IDCTransfer* transfer) override;
	IFontFace* createFontFace (const LOGFONTW* font) override;

private:
	IBitmapFactory* bitmapFactory = nullptr;
	IFontCollection* fontCollection = nullptr;
	IBitmapFilterFactory* filterFactory = nullptr;
};

} // namespace Graphics

// The Direct2D engine's object of class T behind the interface, recognised by
// its class name; null for an object of another engine. No reference is added.
template <class T>
T* d2dObjectOf (FUnknown* unknown)
{
	void* obj = nullptr;
	if (!unknown || unknown->queryInterface (FObject::iid, &obj) != kResultOk || !obj)
		return nullptr;
	auto* object = static_cast<FObject*> (obj);
	object->release ();
	return object->isA (T::classID ()) ? static_cast<T*> (object) : nullptr;
}
