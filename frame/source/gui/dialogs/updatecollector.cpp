#include "gui/dialogs/updatecollector.h"

#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

UpdateCollector::UpdateCollector (UView* view, bool invalidate)
{
	if (view)
		window = view->getWindow ();
	if (window)
	{
		wasCollecting = window->isCollectingUpdates ();
		window->updatePlacement (true);
	}
	if (view && invalidate)
		view->invalid ();
}

UpdateCollector::~UpdateCollector ()
{
	if (!window)
		return;
	// An inner scope leaves collection on: only the outermost one draws.
	if (!wasCollecting)
	{
		window->updatePlacement (false);
		window->update ();
	}
	window = nullptr;
}
