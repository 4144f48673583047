#include "gui/app/uwindow.h"

#include "gui/app/udesktop.h"

UWindow::UWindow (int32 windowType, uint32 windowStyle)
: type (windowType)
, style (windowStyle)
{
	if (gDesktop)
		gDesktop->addWindow (this);
}

UWindow::~UWindow ()
{
	if (gDesktop)
		gDesktop->removeWindow (this);
}

bool UWindow::isVisible () const
{
	return nativeHandle ? IsWindowVisible (nativeHandle) != FALSE : shown;
}

void UWindow::show ()
{
	shown = true;
	if (nativeHandle)
		ShowWindow (nativeHandle, SW_SHOWNA);
}

void UWindow::hide ()
{
	shown = false;
	if (nativeHandle)
		ShowWindow (nativeHandle, SW_HIDE);
}

int64 UWindow::getIntAttribute (const char8* name) const
{
	auto at = attributes.find (name);
	return at == attributes.end () ? 0 : at->second;
}

void UWindow::onMouse (int32 /*kind*/, const Point& /*where*/, uint32 /*buttons*/, uint32 /*modifiers*/) {}

void UWindow::activate ()
{
	if (nativeHandle)
		SetActiveWindow (nativeHandle);
	if (gDesktop)
		gDesktop->setActiveWindow (this);
}
