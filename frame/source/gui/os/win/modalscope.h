#pragma once
// The owner of system dialogs and message boxes, and the scope that keeps the
// program's other windows disabled while one is open; the frame's activation
// and the MDI client's background.

#include "base/ftypes.h"

#include <windows.h>

// Picks an owner when window is none; a window already set stays.
void getDialogOwner (HWND& window);

// Brackets a system dialog or message box: the outermost scope disables the
// enabled, visible tool windows of the owner's thread and the last one to end
// enables them again. Scopes nest; the desktop counts the modal levels.
class ModalScope
{
public:
	explicit ModalScope (HWND& owner);
	~ModalScope ();

	ModalScope (const ModalScope&) = delete;
	ModalScope& operator= (const ModalScope&) = delete;

private:
	HWND savedOverride;
};

// While a framework window is modal, system dialogs are owned by it.
void setDialogParentOverride (HWND window);
HWND getDialogParentOverride ();

// Mode 0: makes the frame the active window.
void activateFrame ();
void enableFrame (bool state);
// Mode 0: restores a minimized frame and brings it to the foreground.
void bringFrameToFront ();
// Mode 0: paints the MDI client's background in the colour (0xAARRGGBB); false in other modes.
bool setMdiBackgroundColor (uint32 color);
void deleteMdiBackgroundBrush ();

// The windows the outermost scope disabled (for tests).
int32 countModalToolWindows ();
