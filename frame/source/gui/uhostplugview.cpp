/*
 * Wraps a host view so that a plug-in can show and drive it through its own plug view interface.
 * Both generations forward to a UHostPlugViewPart, whose attach puts the view into a new child
 * window inside the plug-in's parent window and whose detach takes it out again and closes that
 * window. Resizing and focus changes need that window and fail while there is none. In startup
 * mode 3 the newer class sends keys to the global controller and focus changes to the desktop;
 * otherwise both go to the child window.
 */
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

// Keeps value in field with a reference, releasing what the field held.
template <class Interface>
void keep (Interface*& field, Interface* value)
{
	// The new reference is taken before the old one is dropped: if value is the object already
	// held and its count is 1, releasing first would destroy it.
	if (value)
		value->addRef ();
	if (field)
		field->release ();
	field = value;
}

template <class Interface>
void addReference (Interface* object)
{
	if (object)
		object->addRef ();
}

template <class Interface>
void releaseReference (Interface* object)
{
	if (object)
		object->release ();
}

} // namespace hostplugview

//------------------------------------------------------------------------------
// UHostPlugViewPart
//------------------------------------------------------------------------------
UHostPlugViewPart::UHostPlugViewPart (const UHostPlugViewPart& other)
: childWindow (other.childWindow), hostView (other.hostView)
{
	hostplugview::addReference (childWindow);
	hostplugview::addReference (hostView);
}

UHostPlugViewPart::~UHostPlugViewPart ()
{
	hostplugview::releaseReference (childWindow);
	hostplugview::releaseReference (hostView);
}

tresult UHostPlugViewPart::attach (void* parent)
{
	if (childWindow || !hostView)
		return kResultFailed;
	// Tied to all sides, so that the view follows when setExtent resizes the window.
	hostView->setAttachment (UView::kAttachAll);
	// The window sits at the parent's origin and takes only the view's size: a view at 10, 20,
	// 110, 70 gives a window of 0, 0, 100, 50.
	const Rect& frame = hostView->getFrame ().rect;
	auto* window = new (std::nothrow)
	    UChildWindow (static_cast<HWND> (parent), URect (0, 0, frame.getWidth (), frame.getHeight ()), 0, "");
	if (!window)
		return kResultFailed;
	// The window takes a reference of its own.
	hostView->addRef ();
	// The reference added above stands for the window's hold on the view; detach gives it back
	// once removeView succeeds.
	window->addView (hostView);
	if (hostView->isKindOf ("UBaseView"))
		if (IController* controller = static_cast<UBaseView*> (hostView)->getController ())
			window->setController (controller);
	window->show ();
	// Stored after show, so the part still counts as detached while the window is first being
	// shown.
	childWindow = window;
	return kResultOk;
}

tresult UHostPlugViewPart::detach ()
{
	if (!childWindow)
		return kResultFailed;
	// The view leaves the window before the window closes, so it can be attached again later. The
	// release undoes the addRef of attach, and only if the window did give the view up.
	if (hostView && childWindow->removeView (hostView))
		hostView->release ();
	UChildWindow* closing = childWindow;
	// Cleared before closing: a call that comes in while the window closes finds the part
	// detached, and a nested detach fails instead of closing twice.
	childWindow = nullptr;
	// Closing releases the window's own reference.
	closing->closeWindow ();
	return kResultOk;
}

tresult UHostPlugViewPart::getExtent (int32* rect) const
{
	if (!rect)
		return kInvalidArgument;
	const URect* frame = childWindow ? &childWindow->getFrame () : hostView ? &hostView->getFrame () : nullptr;
	if (!frame)
		return kResultFailed;
	// Only the size is told: a frame of 30, 40, 230, 140 is answered as 0, 0, 200, 100.
	rect[0] = rect[1] = 0;
	rect[2] = frame->rect.getWidth ();
	rect[3] = frame->rect.getHeight ();
	return kResultOk;
}

tresult UHostPlugViewPart::setExtent (const int32* rect)
{
	if (!childWindow)
		return kResultFailed;
	if (!rect)
		return kInvalidArgument;
	// The window keeps its top left corner and takes only the size from rect: at 5, 5, given 100,
	// 100, 300, 250, it becomes 5, 5, 205, 155.
	const Rect& frame = childWindow->getFrame ().rect;
	childWindow->setFrame (URect (frame.left, frame.top, frame.left + rect[2] - rect[0], frame.top + rect[3] - rect[1]),
	                       true);
	return kResultOk;
}

UView* UHostPlugViewPart::takeView ()
{
	UView* view = hostView;
	// The reference moves out with the pointer, so nothing is released. From here on attach fails
	// and wheel answers kResultFalse.
	hostView = nullptr;
	return view;
}

//------------------------------------------------------------------------------
// UHostPlugView
//------------------------------------------------------------------------------
UHostPlugView::UHostPlugView (UView* view) : part (view) {}

UHostPlugView::UHostPlugView (const UHostPlugView& other)
: part (other.part), hostFrame (other.hostFrame), resizable (other.resizable)
{
	hostplugview::addReference (hostFrame);
}

UHostPlugView::~UHostPlugView ()
{
	hostplugview::releaseReference (hostFrame);
}

tresult UHostPlugView::queryInterface (const uint8* iid, void** obj)
{
	if (obj && isPlugId (iid, INativePlugView::iid))
	{
		// The caller receives a counted pointer. The cast to INativePlugView matters, since that
		// base lies at a different address than the CmObject base.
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

UHostPlugView* UHostPlugView::fromPlugView (FUnknown* plugView)
{
	CmObject* object = castToCmObject (plugView);
	// The object behind the interface may be of another class, so its class is tested before the
	// downcast.
	return object && object->isKindOf (classID ()) ? static_cast<UHostPlugView*> (object) : nullptr;
}

tresult UHostPlugView::supportsWindowType (const char8*)
{
	// Any type name is accepted; attachToParent ignores the type as well and takes the parent for
	// an HWND.
	return kResultOk;
}

tresult UHostPlugView::attachToParent (void* parent, const char8*)
{
	return part.attach (parent);
}

tresult UHostPlugView::detach ()
{
	return part.detach ();
}

tresult UHostPlugView::wheel (float distance)
{
	// Needs the host view and the desktop but not the child window, so being attached is not
	// tested.
	if (!part.hostView || !gDesktop)
		return kResultFalse;
	UPoint where;
	part.hostView->getMousePosition (where);
	return gDesktop->onMouseWheel (0.0, distance, where, part.hostView) ? kResultOk : kResultFalse;
}

tresult UHostPlugView::key (char16 character, int32 keyCode, int32 modifiers, bool down)
{
	// The key code and the modifiers keep their low 8 bits only: a key code of 0x141 arrives as
	// 0x41.
	UKeyCode key (character, static_cast<uint8> (keyCode), static_cast<uint8> (modifiers));
	// In startup mode 3 the global controller hears of the modifiers first and then of the key,
	// attached or not. In other modes the key needs the child window.
	if (gApplication && gApplication->getStartupMode () == 3 && gController)
	{
		gController->setModifier (key.modifiers, down);
		bool handled = down ? gController->onKeyDown (key) : gController->onKeyUp (key);
		return handled ? kResultOk : kResultFalse;
	}
	if (!part.childWindow)
		return kResultFalse;
	bool handled = down ? part.childWindow->onKeyDown (key) : part.childWindow->onKeyUp (key);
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
	return part.getExtent (rect);
}

tresult UHostPlugView::setExtent (int32* rect)
{
	return part.setExtent (rect);
}

tresult UHostPlugView::setFocused (bool state)
{
	UChildWindow* window = part.childWindow;
	if (!window)
		return kResultFailed;
	// Without a desktop, mode 3 falls back to telling the window directly.
	if (gApplication && gApplication->getStartupMode () == 3 && gDesktop)
		gDesktop->onWindowActivated (window, state);
	else if (state)
		window->focusGained ();
	else
		window->focusLost ();
	return kResultOk;
}

tresult UHostPlugView::setHostFrame (INativePlugFrame* frame)
{
	// A null frame drops the old one, after which requestResize answers kResultFalse.
	hostplugview::keep (hostFrame, frame);
	return kResultOk;
}

tresult UHostPlugView::isResizable ()
{
	return resizable ? kResultOk : kResultFalse;
}

tresult UHostPlugView::constrainExtent (int32*)
{
	// The proposed rectangle is neither read nor changed; the answer only tells whether the view
	// can be resized at all.
	return isResizable ();
}

//------------------------------------------------------------------------------
// UHostPlugViewObsolete
//------------------------------------------------------------------------------
UHostPlugViewObsolete::UHostPlugViewObsolete (UView* view) : part (view) {}

UHostPlugViewObsolete::UHostPlugViewObsolete (const UHostPlugViewObsolete& other)
: part (other.part), hostFrame (other.hostFrame)
{
	hostplugview::addReference (hostFrame);
}

UHostPlugViewObsolete::~UHostPlugViewObsolete ()
{
	hostplugview::releaseReference (hostFrame);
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

UHostPlugViewObsolete* UHostPlugViewObsolete::fromPlugView (FUnknown* plugView)
{
	CmObject* object = castToCmObject (plugView);
	return object && object->isKindOf (classID ()) ? static_cast<UHostPlugViewObsolete*> (object) : nullptr;
}

tresult UHostPlugViewObsolete::attachToParent (void* parent)
{
	return part.attach (parent);
}

tresult UHostPlugViewObsolete::detach ()
{
	return part.detach ();
}

// There is no special path for startup mode 3 here, so keys need an attached window. Character
// 0x41 stays 0x41, while 0xE9 becomes -23 and then 0xFFE9.
tresult UHostPlugViewObsolete::key (int32 character, int32 keyCode, int32 modifiers, bool down)
{
	if (!part.childWindow)
		return kResultFalse;
	// The old interface carries one byte of the character, widened with its sign.
	UKeyCode key (static_cast<char16> (static_cast<int8> (character)), static_cast<uint8> (keyCode),
	              static_cast<uint8> (modifiers));
	bool handled = down ? part.childWindow->onKeyDown (key) : part.childWindow->onKeyUp (key);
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
	return part.setExtent (rect);
}

tresult UHostPlugViewObsolete::setFocused (bool state)
{
	if (!part.childWindow)
		return kResultFailed;
	// Goes straight to the window in any startup mode, unlike the newer class.
	if (state)
		part.childWindow->focusGained ();
	else
		part.childWindow->focusLost ();
	return kResultOk;
}

tresult UHostPlugViewObsolete::getExtent (int32* rect)
{
	return part.getExtent (rect);
}

tresult UHostPlugViewObsolete::setHostFrame (INativePlugFrameOld* frame)
{
	hostplugview::keep (hostFrame, frame);
	return kResultOk;
}
