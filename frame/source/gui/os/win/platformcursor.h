#pragma once
// PlatformCursor: the native side of a framework cursor. It holds one Windows
// cursor handle and makes it the current cursor. Reference counted; the
// framework cursor keeps it by reference. GUI thread only.

#include "collect/cmobject.h"

#include <windows.h>

class UBitmap;
class UPoint;

class IPlatformCursor: public FUnknown
{
public:
	// Makes the cursor current (the arrow when it has no handle); answers the
	// previous cursor.
	virtual HCURSOR apply () = 0;

	static const FUID& iid;
};

class PlatformCursor: public CmObject, public IPlatformCursor
{
public:
	DECLARE_CMCLASS (PlatformCursor, CmObject)

	// owns: the handle is destroyed with this object.
	PlatformCursor (HCURSOR handle, bool owns);
	~PlatformCursor () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// A second object for the same handle that never destroys it.
	CmObject* clone () override;

	HCURSOR apply () override;
	HCURSOR getHandle () const { return cursorHandle; }

	// Each answers a new reference, or null when no cursor could be made.
	// A standard number outside the table gives the arrow; not owned.
	static IPlatformCursor* createSystemCursor (int32 number);
	static IPlatformCursor* createBitmapCursor (UBitmap* bitmap, const UPoint& hotspot);
	// 1 bit per pixel planes, rows top-down, (width + 15) / 16 * 2 bytes a row.
	static IPlatformCursor* createMaskCursor (const void* andPlane, const void* xorPlane, const UPoint& size,
	                                          const UPoint& hotspot);
	// Counts show and hide requests as the platform does.
	static void showCursor (bool show);

	PlatformCursor& operator= (const PlatformCursor&) = delete;

private:
	HCURSOR cursorHandle;
	bool ownsHandle;
};
