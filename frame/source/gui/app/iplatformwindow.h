#pragma once
// IPlatformWindow: a framework window's native window, made by the platform
// layer on the first show.

#include "base/fobject.h"

#include <windows.h>

class UBrush;
class UColor;
class UPoint;
class URect;

class IPlatformWindow: public FUnknown
{
public:
	// Shows (activating unless the window never activates) or hides.
	virtual void show (bool state) = 0;
	virtual void setTitle (const char16* title) = 0;
	// Moves and/or sizes; either pointer may be null.
	virtual void setBounds (const UPoint* position, const UPoint* clientSize) = 0;
	// Paints pending invalid areas now.
	virtual void update () = 0;
	// Centres the native window on its monitor's work area.
	virtual void center () = 0;
	virtual void bringToFront () = 0;
	virtual void enable (bool state) = 0;
	// Null: all.
	virtual void invalidate (const URect* rect) = 0;
	virtual void redrawNow (const URect* rect) = 0;
	// 0 normal, 1 minimized, 2 maximized.
	virtual void setShowState (int32 state) = 0;
	virtual HWND getNativeHandle () = 0;
	virtual void clientToScreen (UPoint& p) = 0;
	virtual void setStyleFlag (int32 mask, bool on) = 0;
	virtual void setBackgroundColor (const UBrush& brush) = 0;
	virtual void setOpacity (float opacity) = 0;
	// 0 runs a nested modal loop, 1 modal without a loop, 2 not modal.
	virtual void setModalState (int32 state) = 0;
	virtual int32 getModalState () = 0;
	// Takes (true) or releases the mouse capture for the native window.
	virtual void setCapture (bool state) = 0;
	virtual void setTransparencyColor (const UColor& color) = 0;
	// The normal frame of the native window; false when it has none.
	virtual bool getRestoredPlacement (URect& frame) = 0;
};
