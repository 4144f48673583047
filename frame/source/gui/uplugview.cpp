#include "gui/uplugview.h"

constinit const FUID INativePlugView::iid (0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

UPlugView::UPlugView (const URect& frame, INativePlugView* newPlugView) : UView (frame, "Plugin View"), plugView (newPlugView)
{
	if (plugView)
		plugView->addRef ();
}

UPlugView::~UPlugView ()
{
	if (plugView)
		plugView->release ();
}

bool UPlugView::canResize () const
{
	return plugView && plugView->isResizable () == kResultOk;
}

bool UPlugView::containsResizable (UView* view)
{
	if (!view)
		return false;
	if (view->isKindOf (UPlugView::classID ()) && static_cast<UPlugView*> (view)->canResize ())
		return true;
	for (UView* child : view->getSubviews ())
		if (containsResizable (child))
			return true;
	return false;
}
