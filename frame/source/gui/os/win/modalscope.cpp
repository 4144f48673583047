/*
 * Chooses owners for system dialogs and keeps the tool windows disabled while one is open. The
 * outermost ModalScope fills the shared window list, nested scopes leave it alone, and the scope
 * that ends the desktop's modal state enables the listed windows again. Scopes must therefore end
 * in the reverse order of their creation. The other functions handle the frame's activation and
 * the MDI background brush.
 */
#include "gui/os/win/modalscope.h"

#include "base/tarray.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mseventhandler.h"

namespace {

HWND dialogParentOverride = nullptr;
TArray<HWND> modalToolWindows (10, 10);
HBRUSH mdiBackgroundBrush = nullptr;

// Mode 0 stops after the document window and leaves the frame to the caller; mode 3 tries a child
// window last, other modes a floating one.
UWindow* chooseOwner ()
{
	if (!gDesktop)
		return nullptr;
	int32 mode = getStartupMode ();
	if (UWindow* w = gDesktop->findWindowByType (UWindow::kModal))
		return w;
	if (UWindow* w = gDesktop->getActiveWindow ())
		return w;
	if (UWindow* w = gDesktop->findWindowByType (UWindow::kDocument))
		return w;
	if (mode == 0)
		return nullptr;
	return gDesktop->findWindowByType (mode == 3 ? UWindow::kChild : UWindow::kFloating);
}

BOOL CALLBACK collectToolWindow (HWND window, LPARAM)
{
	// A window that is already disabled stays off the list, so the end of the scope does not
	// enable it by mistake.
	if (window != frameWindow && IsWindowEnabled (window) && IsWindowVisible (window) &&
	    (GetWindowLongW (window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
		modalToolWindows.add (window);
	return TRUE;
}

} // namespace

void getDialogOwner (HWND& window)
{
	if (window)
		return;
	UWindow* owner = chooseOwner ();
	window = owner && owner->getNativeHandle () ? owner->getNativeHandle () : frameWindow;
}

ModalScope::ModalScope (HWND& owner)
: savedOverride (dialogParentOverride)
{
	dialogParentOverride = nullptr;
	getDialogOwner (owner);
	// Asked before enterModal, which adds this scope's own level.
	bool alreadyModal = gDesktop && gDesktop->isInModalState ();
	if (!alreadyModal)
	{
		modalToolWindows.removeAll ();
		if (owner)
		{
			EnumThreadWindows (GetWindowThreadProcessId (owner, nullptr), &collectToolWindow, 0);
			for (int32 i = 0; i < modalToolWindows.getCount (); i++)
				EnableWindow (modalToolWindows.at (i), FALSE);
		}
	}
	if (gDesktop)
		gDesktop->enterModal ();
}

ModalScope::~ModalScope ()
{
	if (gDesktop)
		gDesktop->leaveModal ();
	// Asked after leaveModal, so an inner scope still finds the outer level and enables nothing.
	if (!gDesktop || !gDesktop->isInModalState ())
		for (int32 i = 0; i < modalToolWindows.getCount (); i++)
			EnableWindow (modalToolWindows.at (i), TRUE);
	dialogParentOverride = savedOverride;
}

void setDialogParentOverride (HWND window)
{
	dialogParentOverride = window;
}

HWND getDialogParentOverride ()
{
	return dialogParentOverride;
}

int32 countModalToolWindows ()
{
	return modalToolWindows.getCount ();
}

void activateFrame ()
{
	if (getStartupMode () == 0)
		SetActiveWindow (frameWindow);
}

void enableFrame (bool state)
{
	EnableWindow (frameWindow, state);
	// Draws the title bar as active or inactive to match.
	SendMessageW (frameWindow, WM_NCACTIVATE, state, 0);
}

void bringFrameToFront ()
{
	if (getStartupMode () != 0)
		return;
	if (IsIconic (frameWindow))
		ShowWindow (frameWindow, SW_RESTORE);
	SetForegroundWindow (frameWindow);
}

bool setMdiBackgroundColor (uint32 color)
{
	if (getStartupMode () != 0)
		return false;
	// RGB puts red in the lowest byte: 0xFF112233 becomes 0x00332211, and alpha is dropped.
	HBRUSH brush = CreateSolidBrush (RGB ((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
	SetClassLongPtrW (mdiClientWindow, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR> (brush));
	// The old brush goes once the window class no longer refers to it.
	if (mdiBackgroundBrush)
		DeleteObject (mdiBackgroundBrush);
	mdiBackgroundBrush = brush;
	InvalidateRect (mdiClientWindow, nullptr, TRUE);
	return true;
}

void deleteMdiBackgroundBrush ()
{
	if (mdiBackgroundBrush)
		DeleteObject (mdiBackgroundBrush);
	mdiBackgroundBrush = nullptr;
}
