#include "gui/app/udesktop.h"

#include "gui/app/uwindow.h"

#include "gui/draw/ugeometry.h"

#include <algorithm>

UDesktop* gDesktop = nullptr;

UDesktop::UDesktop ()
{
	gDesktop = this;
}

UDesktop::~UDesktop ()
{
	if (gDesktop == this)
		gDesktop = nullptr;
}

void UDesktop::addWindow (UWindow* window)
{
	if (window && std::find (windows.begin (), windows.end (), window) == windows.end ())
		windows.insert (windows.begin (), window);
}

void UDesktop::removeWindow (UWindow* window)
{
	windows.erase (std::remove (windows.begin (), windows.end (), window), windows.end ());
	if (activeWindow == window)
		activeWindow = nullptr;
	if (mouseWindow == window)
		mouseWindow = nullptr;
	if (captureWindow == window)
		captureWindow = nullptr;
}

UWindow* UDesktop::getWindow (int32 index) const
{
	return index >= 0 && index < countWindows () ? windows[static_cast<size_t> (index)] : nullptr;
}

UWindow* UDesktop::findWindow (HWND handle) const
{
	if (!handle)
		return nullptr;
	for (UWindow* window : windows)
		if (window->getNativeHandle () == handle)
			return window;
	return nullptr;
}

UWindow* UDesktop::findWindowByType (int32 type) const
{
	for (UWindow* window : windows)
		if (window->getWindowType () == type)
			return window;
	return nullptr;
}

std::vector<UWindow*> UDesktop::collectWindows (int32 type) const
{
	std::vector<UWindow*> found;
	for (UWindow* window : windows)
		if (window->getWindowType () == type)
			found.push_back (window);
	return found;
}

void UDesktop::setActiveWindow (UWindow* window)
{
	if (window == activeWindow)
		return;
	if (window && (window->getWindowType () == UWindow::kPopup || window->getWindowType () == UWindow::kFullScreen))
		return;
	activeWindow = window;
}

namespace {

struct MonitorWalk
{
	int32 wanted;
	int32 index = 0;
	bool found = false;
	MONITORINFO info {};
};

BOOL CALLBACK countMonitor (HMONITOR, HDC, LPRECT, LPARAM data)
{
	reinterpret_cast<MonitorWalk*> (data)->index++;
	return TRUE;
}

BOOL CALLBACK findMonitor (HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
	auto* walk = reinterpret_cast<MonitorWalk*> (data);
	if (walk->index++ != walk->wanted)
		return TRUE;
	walk->info.cbSize = sizeof (MONITORINFO);
	walk->found = GetMonitorInfoW (monitor, &walk->info) != FALSE;
	return FALSE;
}

} // namespace

int32 UDesktop::getMonitorCount () const
{
	MonitorWalk walk {-1};
	EnumDisplayMonitors (nullptr, nullptr, countMonitor, reinterpret_cast<LPARAM> (&walk));
	return walk.index;
}

bool UDesktop::getMonitorRect (int32 index, URect& rect, bool workArea) const
{
	if (index < 0)
		return false;
	MonitorWalk walk {index};
	EnumDisplayMonitors (nullptr, nullptr, findMonitor, reinterpret_cast<LPARAM> (&walk));
	if (!walk.found)
		return false;
	const RECT& r = workArea ? walk.info.rcWork : walk.info.rcMonitor;
	rect.rect = Rect (r.left, r.top, r.right, r.bottom);
	return true;
}

int32 UDesktop::getMonitorIndex (const UPoint& p) const
{
	int32 count = getMonitorCount ();
	for (int32 i = 0; i < count; i++)
	{
		URect r;
		if (getMonitorRect (i, r, false) && r.rect.pointInside (p.point))
			return i;
	}
	return -1;
}
