#include "gui/uhostplugview.h"

#include "gui/app/uview.h"

UHostPlugView::UHostPlugView (UView* view) : view (view)
{
	if (view)
		view->addRef ();
}

UHostPlugView::~UHostPlugView ()
{
	if (view)
		view->release ();
}

tresult UHostPlugView::queryInterface (const uint8* iid, void** obj)
{
	if (iid && INativePlugView::iid == iid)
	{
		addRef ();
		*obj = static_cast<INativePlugView*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult UHostPlugView::supportsWindowType (const char8*) { return kResultFalse; }
tresult UHostPlugView::attachToParent (void*, const char8*) { return kNotImplemented; }
tresult UHostPlugView::detach () { return kNotImplemented; }
tresult UHostPlugView::wheel (float) { return kResultFalse; }
tresult UHostPlugView::keyDown (char16, int16, int16) { return kResultFalse; }
tresult UHostPlugView::keyUp (char16, int16, int16) { return kResultFalse; }

tresult UHostPlugView::getExtent (int32* rect)
{
	if (!rect || !view)
		return kResultFalse;
	rect[0] = rect[1] = 0;
	rect[2] = view->getWidth ();
	rect[3] = view->getHeight ();
	return kResultOk;
}

tresult UHostPlugView::setExtent (int32* rect)
{
	if (!rect || !view)
		return kResultFalse;
	const Rect& frame = view->getFrame ().rect;
	view->setFrame (URect (frame.left, frame.top, frame.left + rect[2] - rect[0], frame.top + rect[3] - rect[1]));
	return kResultOk;
}

tresult UHostPlugView::setFocused (bool) { return kResultOk; }
tresult UHostPlugView::setHostFrame (INativePlugFrame*) { return kResultOk; }

tresult UHostPlugView::isResizable ()
{
	return resizable ? kResultOk : kResultFalse;
}

tresult UHostPlugView::constrainExtent (int32*) { return kResultOk; }

UHostPlugViewObsolete::UHostPlugViewObsolete (UView* view) : view (view)
{
	if (view)
		view->addRef ();
}

UHostPlugViewObsolete::~UHostPlugViewObsolete ()
{
	if (view)
		view->release ();
}
