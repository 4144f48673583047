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

void UDesktop::setActiveWindow (UWindow* window)
{
	if (window == activeWindow)
		return;
	if (window && (window->getWindowType () == UWindow::kPopup || window->getWindowType () == UWindow::kFullScreen))
		return;
	activeWindow = window;
}
