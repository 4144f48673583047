#pragma once
// PlatformInfo: the machine's monitors, the screen, the area the application
// may use and the frame sizes of native windows.

#include "base/fobject.h"

#include <windows.h>

struct Rect;
class IBitmapFactory;
class IPlatformBitmap;
class String;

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
	// 32 for a selector of 0 or more; else the screen's bits per pixel.
	virtual int32 getScreenDepth (int32 selector) = 0;
	// False when the system cannot tell; the string then stays as it was.
	virtual bool getUserName (String& name) = 0;
	virtual bool getComputerName (String& name) = 0;
	// "Win32".
	virtual bool getPlatformName (String& name) = 0;
	// "Windows" and the release ("Windows XP"); "Windows" alone for releases it
	// does not know.
	virtual bool getSystemName (String& name) = 0;
	virtual bool getSystemVersion (uint32& major, uint32& minor, uint32& build) = 0;
	// Shows the text of the calling thread's last system error in a message
	// box; nothing when the system has no text for it.
	virtual void showLastError () = 0;
	// New: a copy of the screen area made by the factory's engine; null for an
	// empty area or when no copy could be made.
	virtual IPlatformBitmap* captureScreen (IBitmapFactory* factory, const Rect& area) = 0;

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
	int32 getScreenDepth (int32 selector) override;
	bool getUserName (String& name) override;
	bool getComputerName (String& name) override;
	bool getPlatformName (String& name) override;
	bool getSystemName (String& name) override;
	bool getSystemVersion (uint32& major, uint32& minor, uint32& build) override;
	void showLastError () override;
	IPlatformBitmap* captureScreen (IBitmapFactory* factory, const Rect& area) override;

	// 0 to 8 for the releases getSystemName names (6 is XP), 9 for any other;
	// worked out once.
	static int32 getWindowsVersionIndex ();
	// The index of a version as GetVersionExW tells it.
	static int32 versionIndexOf (uint32 platform, uint32 major, uint32 minor);

	// Takes the monitor functions from USER32 by name (the wide monitor
	// information on NT, the narrow one on the older family); without all of
	// them one primary monitor covering the screen answers. Done on first use;
	// true when all were found.
	static bool loadMonitorFunctions ();
	static HMONITOR monitorFromPoint (POINT point, DWORD flags);
	static HMONITOR monitorFromWindow (HWND window, DWORD flags);
	// cbSize says whether the device name is wanted (MONITORINFOEXW).
	static bool getMonitorInfo (HMONITOR monitor, MONITORINFO& info);
};
