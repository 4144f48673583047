#pragma once
// PlatformInfo: the machine's monitors, the screen, the area the application
// may use and the frame sizes of native windows.

#include "base/fobject.h"

struct Rect;

class IPlatformInfo: public FUnknown
{
public:
	// 1 when the platform cannot tell monitors apart.
	virtual int32 getMonitorCount () = 0;
	// 0 with fewer than two monitors or when none is marked primary.
	virtual int32 getPrimaryMonitorIndex () = 0;
	// False for an index outside the monitor list.
	virtual bool getMonitorRect (int32 index, bool workArea, Rect& rect) = 0;
	// The screen, or the whole virtual screen with several monitors.
	virtual bool getScreenRect (Rect& rect) = 0;
	// Standalone mode: the frame window's client area on the screen; else the screen.
	virtual bool getDesktopRect (Rect& rect) = 0;
	// Border sizes (left, top, right, bottom) of a framed native window of
	// type 0 to 3; false for anything else.
	virtual bool getWindowBorders (int32 windowType, uint8 style, Rect& borders) = 0;

	static const FUID iid;
};

class PlatformInfo: public FObject, public IPlatformInfo
{
public:
	DECLARE_FCLASS (PlatformInfo, FObject)

	// The process-wide service, made on first use.
	static IPlatformInfo* instance ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	int32 getMonitorCount () override;
	int32 getPrimaryMonitorIndex () override;
	bool getMonitorRect (int32 index, bool workArea, Rect& rect) override;
	bool getScreenRect (Rect& rect) override;
	bool getDesktopRect (Rect& rect) override;
	bool getWindowBorders (int32 windowType, uint8 style, Rect& borders) override;
};
