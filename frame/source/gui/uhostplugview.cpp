#include "gui/uhostplugview.h"

#include "base/fclassregistry.h"
#include "gui/app/uapp.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uchildwindow.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ukeycode.h"

#include <new>

MetaClass UHostPlugView::metaClass ("UHostPlugView", nullptr, nullptr, &CmObject::metaClass);
MetaClass UHostPlugViewObsolete::metaClass ("UHostPlugViewObsolete", nullptr, nullptr, &CmObject::metaClass);

namespace hostplugview {

// The framework object behind an interface of this process, else null; no
// reference kept.
FObject* frameworkObject (FUnknown* unknown)
{
	FObject* object = nullptr;
	if (!unknown || unknown->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return nullptr;
	object->release ();
	return object;
}

// A child window inside the plug-in's parent that shows the view; null
// without a parent.
UChildWindow* openChildWindow (void* parent, UView* view)
{
	view->setAttachment (UView::kAttachAll);
	const Rect& frame = view->getFrame ().rect;
	auto* window = new (std::nothrow) UChildWindow (static_cast<HWND> (parent), URect (0, 0, frame.getWidth (), frame.getHeight ()), 0, "");
	if (!window)
		return nullptr;
	// The window takes a reference of its own.
	view->addRef ();
	window->addView (view);
	if (view->isKindOf ("UBaseView"))
		if (IController* controller = static_cast<UBaseView*> (view)->getController ())
			window->setController (controller);
	window->show ();
	return window;
}

void closeChildWindow (UChildWindow*& window, UView* view)
{
	if (view && window->removeView (view))
		view->release ();
	UChildWindow* closing = window;
	window = nullptr;
	// Closing releases the window's own reference.
	closing->closeWindow ();
}

tresult setExtent (UChildWindow* window, const int32* rect)
{
	if (!window)
		return kResultFailed;
	if (!rect)
		return kInvalidArgument;
	const Rect& frame = window->getFrame ().rect;
	window->setFrame (URect (frame.left, frame.top, frame.left + rect[2] - rect[0], frame.top + rect[3] - rect[1]), true);
	return kResultOk;
}

tresult getExtent (UChildWindow* window, UView* view, int32* rect)
{
	if (!rect)
		return kInvalidArgument;
	const URect* frame = window ? &window->getFrame () : view ? &view->getFrame () : nullptr;
	if (!frame)
		return kResultFailed;
	rect[0] = rect[1] = 0;
	rect[2] = frame->rect.getWidth ();
	rect[3] = frame->rect.getHeight ();
	return kResultOk;
}

} // namespace hostplugview

//------------------------------------------------------------------------------
// UHostPlugView
//------------------------------------------------------------------------------
UHostPlugView::UHostPlugView (UView* view) : hostView (view) {}

UHostPlugView::UHostPlugView (const UHostPlugView& other)
: childWindow (other.childWindow), hostView (other.hostView), hostFrame (other.hostFrame), resizable (other.resizable)
{
	if (childWindow)
		childWindow->addRef ();
	if (hostView)
		hostView->addRef ();
	if (hostFrame)
		hostFrame->addRef ();
}

UHostPlugView::~UHostPlugView ()
{
	if (childWindow)
		childWindow->release ();
	if (hostView)
		hostView->release ();
	if (hostFrame)
		hostFrame->release ();
}

tresult UHostPlugView::queryInterface (const uint8* iid, void** obj)
{
	if (obj && isPlugId (iid, INativePlugView::iid))
	{
		addRef ();
		*obj = static_cast<INativePlugView*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UHostPlugView::clone ()
{
	return new (std::nothrow) UHostPlugView (*this);
}

tresult UHostPlugView::requestResize (int32* rect)
{
	return hostFrame ? hostFrame->requestResize (this, rect) : kResultFalse;
}

UView* UHostPlugView::takeView ()
{
	UView* view = hostView;
	hostView = nullptr;
	return view;
}

UHostPlugView* UHostPlugView::fromPlugView (FUnknown* plugView)
{
	FObject* object = hostplugview::frameworkObject (plugView);
	return object && object->isKindOf (classID ()) ? static_cast<UHostPlugView*> (object) : nullptr;
}

tresult UHostPlugView::supportsWindowType (const char8*)
{
	return kResultOk;
}

tresult UHostPlugView::attachToParent (void* parent, const char8*)
{
	if (childWindow || !hostView)
		return kResultFailed;
	childWindow = hostplugview::openChildWindow (parent, hostView);
	return childWindow ? kResultOk : kResultFailed;
}

tresult UHostPlugView::detach ()
{
	if (!childWindow)
		return kResultFailed;
	hostplugview::closeChildWindow (childWindow, hostView);
	return kResultOk;
}

tresult UHostPlugView::wheel (float distance)
{
	if (!hostView || !gDesktop)
		return kResultFalse;
	UPoint where;
	hostView->getMousePosition (where);
	return gDesktop->onMouseWheel (0.0, distance, where, hostView) ? kResultOk : kResultFalse;
}

tresult UHostPlugView::key (char16 character, int32 keyCode, int32 modifiers, bool down)
{
	UKeyCode key (character, static_cast<uint8> (keyCode), static_cast<uint8> (modifiers));
	if (gApplication && gApplication->getStartupMode () == 3 && gController)
	{
		gController->setModifier (key.modifiers, down);
		bool handled = down ? gController->onKeyDown (key) : gController->onKeyUp (key);
		return handled ? kResultOk : kResultFalse;
	}
	if (!childWindow)
		return kResultFalse;
	bool handled = down ? childWindow->onKeyDown (key) : childWindow->onKeyUp (key);
	return handled ? kResultOk : kResultFalse;
}

tresult UHostPlugView::keyDown (char16 character, int32 keyCode, int32 modifiers)
{
	return key (character, keyCode, modifiers, true);
}

tresult UHostPlugView::keyUp (char16 character, int32 keyCode, int32 modifiers)
{
	return key (character, keyCode, modifiers, false);
}

tresult UHostPlugView::getExtent (int32* rect)
{
	return hostplugview::getExtent (childWindow, hostView, rect);
}

tresult UHostPlugView::setExtent (int32* rect)
{
	return hostplugview::setExtent (childWindow, rect);
}

tresult UHostPlugView::setFocused (bool state)
{
	if (!childWindow)
		return kResultFailed;
	if (gApplication && gApplication->getStartupMode () == 3 && gDesktop)
		gDesktop->onWindowActivated (childWindow, state);
	else if (state)
		childWindow->focusGained ();
	else
		childWindow->focusLost ();
	return kResultOk;
}

tresult UHostPlugView::setHostFrame (INativePlugFrame* frame)
{
	if (frame)
		frame->addRef ();
	if (hostFrame)
		hostFrame->release ();
	hostFrame = frame;
	return kResultOk;
}

tresult UHostPlugView::isResizable ()
{
	return resizable ? kResultOk : kResultFalse;
}

tresult UHostPlugView::constrainExtent (int32*)
{
	return isResizable ();
}

//------------------------------------------------------------------------------
// UHostPlugViewObsolete
//------------------------------------------------------------------------------
UHostPlugViewObsolete::UHostPlugViewObsolete (UView* view) : hostView (view) {}

UHostPlugViewObsolete::UHostPlugViewObsolete (const UHostPlugViewObsolete& other)
: childWindow (other.childWindow), hostView (other.hostView), hostFrame (other.hostFrame)
{
	if (childWindow)
		childWindow->addRef ();
	if (hostView)
		hostView->addRef ();
	if (hostFrame)
		hostFrame->addRef ();
}

UHostPlugViewObsolete::~UHostPlugViewObsolete ()
{
	if (childWindow)
		childWindow->release ();
	if (hostView)
		hostView->release ();
	if (hostFrame)
		hostFrame->release ();
}

tresult UHostPlugViewObsolete::queryInterface (const uint8* iid, void** obj)
{
	if (obj && (isPlugId (iid, INativePlugViewOld::iid) || isPlugId (iid, INativePlugViewOld2::iid)))
	{
		addRef ();
		*obj = static_cast<INativePlugViewOld2*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UHostPlugViewObsolete::clone ()
{
	return new (std::nothrow) UHostPlugViewObsolete (*this);
}

UView* UHostPlugViewObsolete::takeView ()
{
	UView* view = hostView;
	hostView = nullptr;
	return view;
}

UHostPlugViewObsolete* UHostPlugViewObsolete::fromPlugView (FUnknown* plugView)
{
	FObject* object = hostplugview::frameworkObject (plugView);
	return object && object->isKindOf (classID ()) ? static_cast<UHostPlugViewObsolete*> (object) : nullptr;
}

tresult UHostPlugViewObsolete::attachToParent (void* parent)
{
	if (childWindow || !hostView)
		return kResultFailed;
	childWindow = hostplugview::openChildWindow (parent, hostView);
	return childWindow ? kResultOk : kResultFailed;
}

tresult UHostPlugViewObsolete::detach ()
{
	if (!childWindow)
		return kResultFailed;
	hostplugview::closeChildWindow (childWindow, hostView);
	return kResultOk;
}

tresult UHostPlugViewObsolete::key (int32 character, int32 keyCode, int32 modifiers, bool down)
{
	if (!childWindow)
		return kResultFalse;
	// The old interface carries one byte of the character, widened with its sign.
	UKeyCode key (static_cast<char16> (static_cast<int8> (character)), static_cast<uint8> (keyCode),
	              static_cast<uint8> (modifiers));
	bool handled = down ? childWindow->onKeyDown (key) : childWindow->onKeyUp (key);
	return handled ? kResultOk : kResultFalse;
}

tresult UHostPlugViewObsolete::keyDown (int32 character, int32 keyCode, int32 modifiers)
{
	return key (character, keyCode, modifiers, true);
}

tresult UHostPlugViewObsolete::keyUp (int32 character, int32 keyCode, int32 modifiers)
{
	return key (character, keyCode, modifiers, false);
}

tresult UHostPlugViewObsolete::setExtent (int32* rect)
{
	return hostplugview::setExtent (childWindow, rect);
}

tresult UHostPlugViewObsolete::setFocused (bool state)
{
	if (!childWindow)
		return kResultFailed;
	if (state)
		childWindow->focusGained ();
	else
		childWindow->focusLost ();
	return kResultOk;
}

tresult UHostPlugViewObsolete::getExtent (int32* rect)
{
	return hostplugview::getExtent (childWindow, hostView, rect);
}

tresult UHostPlugViewObsolete::setHostFrame (INativePlugFrameOld* frame)
{
	if (frame)
		frame->addRef ();
	if (hostFrame)
		hostFrame->release ();
	hostFrame = frame;
	return kResultOk;
}
