#pragma once
// UPhysicalDrawDevice: a draw device that stands on a graphics-engine device.
// The drawing operations come with the draw devices; what exists here is the
// view the device belongs to and the counted engine device.

#include "collect/cmobject.h"

class IDrawDevice;
class UView;

class UPhysicalDrawDevice: public CmObject
{
public:
	DECLARE_CMCLASS (UPhysicalDrawDevice, CmObject)

	UPhysicalDrawDevice () = default;
	// Shares the other's engine device (a reference of its own).
	UPhysicalDrawDevice (const UPhysicalDrawDevice& other);
	~UPhysicalDrawDevice () override;

	UView* getView () const { return view; }
	IDrawDevice* getEngineDevice () const { return engineDevice; }
	// Keeps a reference to the new device and releases the old one.
	void setEngineDevice (IDrawDevice* device);

	UPhysicalDrawDevice& operator= (const UPhysicalDrawDevice&) = delete;

protected:
	UView* view = nullptr;
	IDrawDevice* engineDevice = nullptr;
};
