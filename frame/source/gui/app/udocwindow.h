#pragma once
// The window kinds a base view opens itself in: document window, panel,
// dialog and full-screen window. Each differs from UWindow by its type here;
// the full-screen window also covers a whole monitor.

#include "gui/app/uwindow.h"
#include "gui/dialogs/umodaldialog.h"

class UDocWindow: public UWindow
{
public:
	DECLARE_FCLASS (UDocWindow, UWindow)
	UDocWindow (const URect& size, int32 style, const char8* name) : UWindow (size, style, name) {}
	int32 getWindowType () const override { return kDocument; }
};

class UPanel: public UWindow
{
public:
	DECLARE_FCLASS (UPanel, UWindow)
	UPanel (const URect& size, int32 style, const char8* name) : UWindow (size, style, name) {}
	int32 getWindowType () const override { return kFloating; }
};

class UFullScreenWindow: public UWindow
{
public:
	DECLARE_FCLASS (UFullScreenWindow, UWindow)
	// A negative monitor leaves the window where the rect puts it.
	UFullScreenWindow (const URect& size, int32 style, const char8* name, int32 monitor);
	int32 getWindowType () const override { return kFullScreen; }
	// Covers the monitor's full rect; false when there is no such monitor.
	bool moveToMonitor (int32 index) override;
	int32 getMonitorIndex () override { return monitor >= 0 ? monitor : UWindow::getMonitorIndex (); }

private:
	int32 monitor = -1;
};
