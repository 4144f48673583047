#include "gui/os/win/gdifactory.h"

namespace Graphics {

GdiFactory::GdiFactory () = default;

GdiFactory::~GdiFactory () = default;

tresult GdiFactory::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IGraphicsFactory::iid == iid)
	{
		addRef ();
		*obj = static_cast<IGraphicsFactory*> (this);
		return kResultOk;
	}
	if (iid && INativeGraphicsFactory::iid == iid)
	{
		addRef ();
		*obj = static_cast<INativeGraphicsFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFactory::release ()
{
	return FObject::release ();
}

IBitmapFactory* GdiFactory::getBitmapFactory ()
{
	return nullptr;
}

IBitmapFilterFactory* GdiFactory::getBitmapFilterFactory ()
{
	return nullptr;
}

IFontCollection* GdiFactory::getFontCollection ()
{
	return nullptr;
}

IGraphicsPath* GdiFactory::createPath ()
{
	return nullptr;
}

IDrawDevice* GdiFactory::createBitmapDrawDevice (IPlatformBitmap* /*bitmap*/)
{
	return nullptr;
}

IDrawDevice* GdiFactory::createWindowDrawDevice (HWND /*window*/, const double* /*updateRect*/)
{
	return nullptr;
}

IDrawDevice* GdiFactory::createContextDrawDevice (HDC /*dc*/, const double* /*rect*/, uint32 /*flags*/,
                                              IDrawDeviceListener* /*listener*/)
{
	return nullptr;
}

IDrawDevice* GdiFactory::createPermanentDrawDevice (HWND /*window*/, IPermanentDrawDevice* /*previous*/)
{
	return nullptr;
}

IFontFace* GdiFactory::createFontFace (const LOGFONTW* /*font*/)
{
	return nullptr;
}

} // namespace Graphics
