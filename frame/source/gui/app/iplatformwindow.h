#pragma once
// IPlatformWindow: a framework window's native window, made by the platform
// layer on the first show. ILayeredWindow: what an overlay's native window
// does with a picture drawn off screen.

#include "base/fobject.h"

#include <windows.h>

class UBrush;
class UColor;
class UPoint;
class URect;
class UView;

class IPlatformWindow: public FUnknown
{
public:
	// Shows (activating unless the window never activates) or hides.
	virtual void show (bool state) = 0;
	virtual void setTitle (const char16* title) = 0;
	// Moves the native window to position and gives its client area the size.
	virtual void setFrame (const UPoint& position, const UPoint& clientSize) = 0;
	// Paints pending invalid areas now.
	virtual void update () = 0;
	// Centres the native window on its monitor's work area.
	virtual void center () = 0;
	virtual void bringToFront () = 0;
	virtual void enable (bool state) = 0;
	// Null: all.
	virtual void invalidate (const URect* rect) = 0;
	// Fills the area with the window's background colour now.
	virtual void eraseBackground (const URect& rect) = 0;
	// 0 normal, 1 minimized, 2 maximized.
	virtual void setShowState (int32 state) = 0;
	virtual HWND getNativeHandle () = 0;
	virtual void clientToScreen (UPoint& p) = 0;
	virtual void setStyleFlag (int32 mask, bool on) = 0;
	virtual void setBackgroundColor (const UBrush& brush) = 0;
	virtual void setOpacity (float opacity) = 0;
	// Scrolls the client area's part by delta; what is uncovered is invalidated.
	virtual void scroll (const URect& area, const UPoint& delta) = 0;
	// Between a document window inside the MDI client (client coordinates)
	// and a window of the target type (screen coordinates); nothing without
	// an MDI client.
	virtual void convertPoint (uint8 targetType, UPoint& p) = 0;
	// 0 runs a nested modal loop, 1 modal without a loop, 2 not modal.
	virtual void setModalState (int32 state) = 0;
	virtual int32 getModalState () = 0;
	// Takes (true) or releases the mouse capture for the native window.
	virtual void setMouseCapture (bool state) = 0;
	// A tip for the view's visible area; false without a tooltip control.
	virtual bool addTooltip (UView* view, const char16* text) = 0;
	virtual bool removeTooltip (UView* view) = 0;
	// A colour key for the window; predefined colour 1 takes it away.
	virtual void setTransparentColor (const UColor& color) = 0;
	// The normal frame of the native window; false when it has none.
	virtual bool getNormalRect (URect& frame) = 0;
	// Overlay windows: a memory DC of the client size to draw into, kept by
	// the window; null for other windows and an empty client area.
	virtual HDC getOffscreenDC () = 0;
};

class ILayeredWindow: public FUnknown
{
public:
	// Puts the picture of the source DC (the window's offscreen DC) on screen
	// with its per-pixel alpha.
	virtual void updateLayered (HDC source) = 0;

	static const FUID iid;
};
