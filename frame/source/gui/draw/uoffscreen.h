#pragma once
// UOffscreen: a physical draw device drawing into a bitmap. With an owner
// view the view learns of it for as long as the device draws.

#include "gui/draw/uphysicaldrawdevice.h"

class UBitmap;

class UOffscreen: public UPhysicalDrawDevice
{
public:
	DECLARE_CMCLASS (UOffscreen, UPhysicalDrawDevice)

	// Draws nothing when the bitmap has no platform bitmap or there is no
	// graphics factory; the owner is then not told either.
	UOffscreen (UBitmap* bitmap, UView* owner = nullptr);
	// Takes over the registered flag: the end of either copy clears the
	// owner's offscreen.
	UOffscreen (const UOffscreen& other);
	~UOffscreen () override;

	CmObject* clone () override;

	UBitmap* getBitmap () const { return bitmap; }
	bool isRegistered () const { return registered; }

private:
	UBitmap* bitmap = nullptr;  // not owned
	bool registered = false;
};
