#include "gui/draw/uactivewindowscope.h"

#include "gui/app/udesktop.h"
#include "gui/app/uview.h"

namespace {

bool isOnDesktop (const UWindow* window)
{
	for (int32 i = 0; i < gDesktop->countWindows (); i++)
		if (gDesktop->getWindow (i) == window)
			return true;
	return false;
}

} // namespace

UActiveWindowScope::UActiveWindowScope (UView* view)
{
	UWindow* window = view ? view->getWindow () : nullptr;
	if (!window || !gDesktop)
		return;
	engaged = true;
	previousWindow = gDesktop->getActiveWindow ();
	gDesktop->setActiveWindow (window);
}

UActiveWindowScope::~UActiveWindowScope ()
{
	// A scope that activated nothing must not deactivate the window that is
	// active at its end.
	if (!engaged || !gDesktop)
		return;
	// The pointer is not owned: a window destroyed while the mouse was tracked
	// has left the desktop and must not be touched.
	if (previousWindow && !isOnDesktop (previousWindow))
		return;
	gDesktop->setActiveWindow (previousWindow);
}
