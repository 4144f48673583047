#include "gui/os/win/platforminfo.h"

#include "base/fgeometry.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"

#include <windows.h>

constinit const FUID IPlatformInfo::iid (0x7C41D2A9, 0x35E84F06, 0xA1B3C85D, 0x62F09E14);

namespace {

BOOL CALLBACK appendMonitor (HMONITOR monitor, HDC, LPRECT, LPARAM)
{
	monitorList.add (monitor);
	return TRUE;
}

// The kept list follows the monitor count: rebuilt whenever the count changed.
void refreshMonitors (int32 count)
{
	if (monitorList.getCount () == count)
		return;
	monitorList.removeAll ();
	EnumDisplayMonitors (nullptr, nullptr, appendMonitor, 0);
}

bool monitorInfo (int32 index, MONITORINFO& info)
{
	if (index < 0 || index >= monitorList.getCount ())
		return false;
	info.cbSize = sizeof (MONITORINFO);
	return GetMonitorInfoW (monitorList.at (index), &info) != FALSE;
}

} // namespace

IPlatformInfo* PlatformInfo::instance ()
{
	static PlatformInfo* info = new PlatformInfo;
	return info;
}

tresult PlatformInfo::queryInterface (const uint8* iid, void** obj)
{
	if (IPlatformInfo::iid == iid)
	{
		*obj = static_cast<IPlatformInfo*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

int32 PlatformInfo::getMonitorCount ()
{
	int32 count = GetSystemMetrics (SM_CMONITORS);
	return count > 0 ? count : 1;
}

int32 PlatformInfo::getPrimaryMonitorIndex ()
{
	int32 count = getMonitorCount ();
	refreshMonitors (count);
	if (count < 2)
		return 0;
	for (int32 i = 0; i < monitorList.getCount (); i++)
	{
		MONITORINFO info {};
		if (monitorInfo (i, info) && (info.dwFlags & MONITORINFOF_PRIMARY))
			return i;
	}
	return 0;
}

bool PlatformInfo::getMonitorRect (int32 index, bool workArea, Rect& rect)
{
	refreshMonitors (getMonitorCount ());
	MONITORINFO info {};
	if (!monitorInfo (index, info))
		return false;
	const RECT& r = workArea ? info.rcWork : info.rcMonitor;
	rect = Rect (r.left, r.top, r.right, r.bottom);
	return true;
}

bool PlatformInfo::getScreenRect (Rect& rect)
{
	if (getMonitorCount () > 1)
	{
		int32 x = GetSystemMetrics (SM_XVIRTUALSCREEN);
		int32 y = GetSystemMetrics (SM_YVIRTUALSCREEN);
		rect = Rect (x, y, x + GetSystemMetrics (SM_CXVIRTUALSCREEN), y + GetSystemMetrics (SM_CYVIRTUALSCREEN));
	}
	else
		rect = Rect (0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN));
	return true;
}

bool PlatformInfo::getDesktopRect (Rect& rect)
{
	RECT client;
	if (getStartupMode () == 0 && frameWindow && GetClientRect (frameWindow, &client))
	{
		POINT topLeft {client.left, client.top};
		POINT bottomRight {client.right, client.bottom};
		ClientToScreen (frameWindow, &topLeft);
		ClientToScreen (frameWindow, &bottomRight);
		rect = Rect (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
		return true;
	}
	return getScreenRect (rect);
}

bool PlatformInfo::getWindowBorders (int32 windowType, uint8 style, Rect& borders)
{
	constexpr uint8 kFrameStyle = 0x80;
	if (!(style & kFrameStyle) || windowType < 0 || windowType > 3)
		return false;
	// Documents and dialogs have the raised edge, panels and popups the thin border.
	bool edge = windowType == 0 || windowType == 2;
	int32 side = GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (edge ? SM_CXEDGE : SM_CXBORDER);
	int32 bottom = GetSystemMetrics (SM_CYFRAME) + GetSystemMetrics (edge ? SM_CYEDGE : SM_CYBORDER);
	borders = Rect (side, bottom + GetSystemMetrics (SM_CYCAPTION), side, bottom);
	return true;
}
