#include "gui/draw/uphysicaldrawdevice.h"

#include "base/fclassregistry.h"
#include "gui/os/win/igraphics.h"

MetaClass UPhysicalDrawDevice::metaClass ("UPhysicalDrawDevice", nullptr, nullptr, &CmObject::metaClass);

UPhysicalDrawDevice::UPhysicalDrawDevice (const UPhysicalDrawDevice& other)
: CmObject ()
, view (other.view)
{
	setEngineDevice (other.engineDevice);
}

UPhysicalDrawDevice::~UPhysicalDrawDevice ()
{
	setEngineDevice (nullptr);
}

void UPhysicalDrawDevice::setEngineDevice (IDrawDevice* device)
{
	if (device)
		device->addRef ();
	if (engineDevice)
		engineDevice->release ();
	engineDevice = device;
}
