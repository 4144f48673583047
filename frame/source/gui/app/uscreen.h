#pragma once
// UScreen: the physical draw device through which a window (or the desktop)
// is drawn on the screen. A window shares one screen among all who hold it:
// the screen registers itself as the window's draw device without a reference
// and drops the registration when it goes.

#include "gui/draw/uphysicaldrawdevice.h"

#include <windows.h>

class URect;
class UWindow;

class UScreen: public UPhysicalDrawDevice
{
public:
	DECLARE_CMCLASS (UScreen, UPhysicalDrawDevice)

	// window or null, native handle or null, clip rect or null.
	UScreen (UWindow* window, HWND nativeHandle, const URect* clip);
	// On a device context someone else painted into being (owner-drawn menu
	// items); no window.
	UScreen (HDC context, const URect& rect);
	UScreen (const UScreen& other);
	~UScreen () override;

	// A copy that shares the engine device.
	CmObject* clone () override;

	UWindow* getScreenWindow () const { return window; }
	// The window ends before the screen: forget it.
	void windowGone () { window = nullptr; view = nullptr; }

private:
	UWindow* window = nullptr;
	HDC layeredSource = nullptr;  // an overlay's offscreen picture, handed over at the end
};
