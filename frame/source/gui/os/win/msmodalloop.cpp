/*
 * Runs a nested message loop until the platform window reports a modal state other than 0.
 * Meanwhile the thread's other visible windows are disabled, and messages take the shell's usual
 * dispatch path. Afterwards those windows and the previous activation are restored.
 */
#include "gui/os/win/msmodalloop.h"

#include "gui/app/iplatformwindow.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/mseventhandler.h"

#include <vector>

namespace {

struct DisableWalk
{
	HWND modal;
	std::vector<HWND> disabled;
};

BOOL CALLBACK disableOther (HWND window, LPARAM data)
{
	DisableWalk& walk = *reinterpret_cast<DisableWalk*> (data);
	if (window != walk.modal && IsWindowEnabled (window) && IsWindowVisible (window))
	{
		EnableWindow (window, FALSE);
		// Only windows disabled here are listed, so one that was already disabled stays so
		// afterwards.
		walk.disabled.push_back (window);
	}
	return TRUE;
}

} // namespace

void MsModalLoop::run (HWND window, IPlatformWindow* platformWindow)
{
	if (!platformWindow)
		return;
	if (gDesktop)
		gDesktop->changeModalCount (true);
	HWND previousActive = GetActiveWindow ();
	DisableWalk walk {window, {}};
	EnumThreadWindows (GetCurrentThreadId (), &disableOther, reinterpret_cast<LPARAM> (&walk));
	if (window)
	{
		BringWindowToTop (window);
		SetActiveWindow (window);
	}

	MSG message {};
	while (platformWindow->getModalState () == 0)
	{
		BOOL got = GetMessageW (&message, nullptr, 0, 0);
		if (got <= 0)
		{
			// The outer loop must see the quit as well.
			if (got == 0)
				PostQuitMessage (static_cast<int> (message.wParam));
			break;
		}
		// waitForDoubleClick reads the shell's current message, so it must be set before the
		// dispatch.
		MsEventHandler::object ()->setCurrentMessage (message);
		MsEventHandler::object ()->dispatchMessage (message, false);
	}

	// Enabled before the activation below, since the previous window may be among them.
	for (HWND disabled : walk.disabled)
		if (IsWindow (disabled))
			EnableWindow (disabled, TRUE);
	if (previousActive && IsWindow (previousActive))
		SetActiveWindow (previousActive);
	if (gDesktop)
		gDesktop->changeModalCount (false);
}
