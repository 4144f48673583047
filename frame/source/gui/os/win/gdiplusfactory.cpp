#include "gui/os/win/gdiplusfactory.h"

namespace Graphics {

GdiPlusFactory::GdiPlusFactory () = default;

GdiPlusFactory::~GdiPlusFactory () = default;

tresult GdiPlusFactory::queryInterface (const uint8* iid, void** obj)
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

uint32 GdiPlusFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFactory::release ()
{
	return FObject::release ();
}

IBitmapFactory* GdiPlusFactory::getBitmapFactory ()
{
	return nullptr;
}

IBitmapFilterFactory* GdiPlusFactory::getBitmapFilterFactory ()
{
	return nullptr;
}

IFontCollection* GdiPlusFactory::getFontCollection ()
{
	return nullptr;
}

IGraphicsPath* GdiPlusFactory::createPath ()
{
	return nullptr;
}

IDrawDevice* GdiPlusFactory::createBitmapDrawDevice (IPlatformBitmap* /*bitmap*/)
{
	return nullptr;
}

IDrawDevice* GdiPlusFactory::createWindowDrawDevice (HWND /*window*/, const double* /*updateRect*/)
{
	return nullptr;
}

IDrawDevice* GdiPlusFactory::createContextDrawDevice (HDC /*dc*/, const double* /*rect*/, uint32 /*flags*/,
                                              IDrawDeviceListener* /*listener*/)
{
	return nullptr;
}

IDrawDevice* GdiPlusFactory::createPermanentDrawDevice (HWND /*window*/, IPermanentDrawDevice* /*previous*/)
{
	return nullptr;
}

IFontFace* GdiPlusFactory::createFontFace (const LOGFONTW* /*font*/)
{
	return nullptr;
}

} // namespace Graphics
