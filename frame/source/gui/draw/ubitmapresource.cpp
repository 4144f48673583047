/*
 * Looks up a bitmap resource through the graphics factory's native loader and hands the result to
 * the UBitmap base; if a step of the lookup fails, the base keeps the state it had.
 */
#include "gui/draw/ubitmapresource.h"

#include "base/fclassregistry.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/mseventhandler.h"

#include <cstdint>
#include <new>

MetaClass UBitmapResource::metaClass ("UBitmapResource", &createFObject<UBitmapResource>, nullptr,
                                      &UBitmap::metaClass);

UBitmapResource::UBitmapResource () = default;

UBitmapResource::UBitmapResource (int32 id, void* module) : resourceId (id), module (module)
{
	load ();
}

UBitmapResource::UBitmapResource (const UBitmapResource& other)
: UBitmap (other), resourceId (other.resourceId), module (other.module)
{}

UBitmapResource::~UBitmapResource () = default;

CmObject* UBitmapResource::clone ()
{
	return new (std::nothrow) UBitmapResource (*this);
}

void UBitmapResource::load ()
{
	IGraphicsFactory* factory = getGraphicsFactory ();
	IBitmapFactory* bitmaps = factory ? factory->getBitmapFactory () : nullptr;
	INativeBitmapFactory* native = nullptr;
	if (!bitmaps
	    || bitmaps->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk)
		return;
	// The identifier is cut to 16 bits before it becomes a pointer, so ids must lie in 0 to 65535;
	// 65537 would ask for resource 1.
	HINSTANCE owner = module ? static_cast<HINSTANCE> (module) : instanceHandle;
	// An integer resource identifier travels in the name pointer.
	const auto* name = reinterpret_cast<const char16*> (uintptr_t (uint16 (resourceId)));
	IPlatformBitmap* loaded = native->loadBitmapFromResource (owner, name);
	// The queried interface came with a reference, which ends here whether or not the load
	// succeeded.
	native->release ();
	if (loaded)
	{
		// The base must hold its own reference by the time the loader's is dropped on the next
		// line.
		setPlatformBitmap (loaded);
		loaded->release ();
	}
}
