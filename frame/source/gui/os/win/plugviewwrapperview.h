#pragma once
// PlugViewWrapperView: the small native child window "Plugin View" inside a
// framework window, into which an embedded plug-in view draws.

#include "base/funknown.h"

#include <windows.h>

class INativePlugView;
class UView;
struct URect;

// The platform view interface of the holder. Its last release destroys the
// native window.
class IPlatformPlugView: public FUnknown
{
public:
	virtual HWND getNativeHandle () = 0;
	// Window coordinates; the native window moves only when they differ.
	virtual void setRect (const URect& rect) = 0;
	// "HWND".
	virtual const char8* getPlatformType () = 0;
	// Attaches the owner's plug-in view again with the native window parked
	// meanwhile, then restores its parent.
	virtual void reattach () = 0;
	// Drops the keyboard focus when it lies inside the native window.
	virtual void releaseFocus () = 0;
	// kNotImplemented: the owner attaches the plug view to the native handle itself.
	virtual tresult attach (INativePlugView* plugView) = 0;

	static const FUID iid;
};

// The holder for a view inside a window with a native window, with one
// reference for the caller; null without one. The window class is registered
// on first use and unregistered at exit.
IPlatformPlugView* createPluginViewWindow (UView* view);
