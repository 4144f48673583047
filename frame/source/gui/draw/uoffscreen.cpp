/*
 * Makes a draw device whose target is a bitmap, and makes it known to an owning view for as long
 * as it exists. Without a factory, platform bitmap or engine device, the constructor stops early.
 */
#include "gui/draw/uoffscreen.h"

#include "base/fclassregistry.h"
#include "gui/app/uview.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"

#include <new>

MetaClass UOffscreen::metaClass ("UOffscreen", nullptr, nullptr, &UPhysicalDrawDevice::metaClass);

UOffscreen::UOffscreen (UBitmap* bitmap, UView* owner)
: bitmap (bitmap)
{
	IGraphicsFactory* factory = getGraphicsFactory ();
	IPlatformBitmap* platformBitmap = bitmap ? bitmap->getPlatformBitmap () : nullptr;
	if (!factory || !platformBitmap)
		return;
	IDrawDevice* engine = factory->createBitmapDrawDevice (platformBitmap);
	if (!engine)
		return;
	setEngineDevice (engine);
	engine->release ();
	// Reached only with an engine device in place, so a failed construction leaves the view
	// untouched.
	if (owner)
	{
		view = owner;
		owner->setOffscreen (this, true);
		registered = true;
	}
}

UOffscreen::UOffscreen (const UOffscreen& other)
: UPhysicalDrawDevice (other)
, bitmap (other.bitmap)
, registered (other.registered)
{
}

UOffscreen::~UOffscreen ()
{
	if (registered && view)
		view->setOffscreen (this, false);
}

CmObject* UOffscreen::clone ()
{
	return new (std::nothrow) UOffscreen (*this);
}
