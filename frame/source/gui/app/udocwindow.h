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
	// The own colour when one was set, else the scheme's pop-up and panel colour.
	UColor getBackgroundColor () const override;
};

// Covers one whole monitor, task bar area included. With style bit 0x20000
// or 0x40000 a right click or Escape closes it.
class UFullScreenWindow: public UWindow
{
public:
	DECLARE_FCLASS (UFullScreenWindow, UWindow)
	// Named "FullScreen"; loses the resize, title and frame bits. A negative
	// monitor gives monitor 0.
	UFullScreenWindow (int32 style, int32 monitor);
	int32 getWindowType () const override { return kFullScreen; }
	// Takes the monitor's full rect; false, leaving the frame, when the
	// desktop has no rect for the index.
	bool moveToMonitor (int32 index) override;
	// The monitor that holds the point in screen coordinates, else the first.
	bool moveToMonitorAt (const UPoint& where);
	int32 getMonitorIndex () override { return monitor >= 0 ? monitor : UWindow::getMonitorIndex (); }
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;

private:
	bool closesItself () const { return hasStyle (kReturnCloses | kEscapeCloses); }

	int32 monitor = -1;
};
