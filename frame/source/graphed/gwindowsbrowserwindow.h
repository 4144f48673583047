#pragma once
// GWindowsBrowserWindow: a window that lists the open windows by name.

#include "gui/app/uwindow.h"

// Made by the window menu's "Windows..." item and shown, or run modally;
// reference counted like every window. GUI thread only.
class GWindowsBrowserWindow: public UWindow
{
public:
	DECLARE_FCLASS (GWindowsBrowserWindow, UWindow)

	// A line per desktop window open now, in the desktop's order.
	GWindowsBrowserWindow ();

	int32 getWindowType () const override { return kFloating; }
	int32 countListed () const { return listed; }

	GWindowsBrowserWindow (const GWindowsBrowserWindow&) = delete;
	GWindowsBrowserWindow& operator= (const GWindowsBrowserWindow&) = delete;

private:
	int32 listed = 0;
};
