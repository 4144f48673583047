#include "gui/app/udocwindow.h"

#include "gui/app/udesktop.h"

UFullScreenWindow::UFullScreenWindow (const URect& size, int32 style, const char8* name, int32 monitorIndex)
: UWindow (size, style, name)
{
	if (monitorIndex >= 0)
		moveToMonitor (monitorIndex);
}

bool UFullScreenWindow::moveToMonitor (int32 index)
{
	URect area;
	if (!gDesktop || !gDesktop->getMonitorRect (index, area, false))
		return false;
	monitor = index;
	setFrame (area, true);
	return true;
}
