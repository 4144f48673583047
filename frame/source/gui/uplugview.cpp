/*
 * Hosts a plug-in's native view inside the host's view tree. Attaching hands the plug-in its frame
 * object, creates the native holder and puts the plug-in's view into it; removal undoes this, with
 * the plug-in detached before the holder goes. In between, size changes, focus, keys and the wheel
 * go down to the plug-in, while resize wishes come up through the nested frame and other requests
 * climb the parent views until a controller handles them. Calls from a live view into the plug-in
 * run through guarded, so callers set a default answer first and keep it if the plug-in throws.
 */
#include "gui/uplugview.h"

#include "base/fclassregistry.h"
#include "base/fcomponentdescription.h"
#include "base/fmessage.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/plugviewwrapperview.h"
#include "gui/uhostplugview.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UPlugView::metaClass ("UPlugView", nullptr, nullptr, &UView::metaClass);

UPlugView::UPlugView (const URect& frame, const char8* name, INativePlugView* plugView)
: UView (frame, name), plugView (plugView)
{
	setFocusable (true);
	// Views with native content follow their ancestors' moves and sizes.
	setAncestorSizeDependent (true);
	setAncestorMoveDependent (true);
}

// The copy gets its own plugFrame, bound to itself by the member initializer, so frame calls on it
// count references on the copy.
UPlugView::UPlugView (const UPlugView& other)
: UView (other), plugView (other.plugView), nativeHolder (other.nativeHolder), description (other.description)
{
	if (plugView)
		plugView->addRef ();
	if (nativeHolder)
		nativeHolder->addRef ();
}

UPlugView::~UPlugView ()
{
	if (nativeHolder)
		nativeHolder->release ();
	if (plugView)
		plugView->release ();
}

// The call hands its results out through captured references. Whatever it assigned before an
// exception stays assigned, so callers change their own data only after the plug-in has answered.
template <class Call>
bool UPlugView::guarded (Call call)
{
	try
	{
		call ();
		return true;
	}
	catch (...)
	{
		if (description)
		{
			String text (FTranslationTable::lookup (u"An exception occurred. Save your work and restart the "
			                                        u"application.\nThe exception was thrown because of the "
			                                        u"plug-in :\n\n"));
			text.append (description->getName ());
			text.makeWide ();
			UAlertController::showAlert (text.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
		}
		return false;
	}
}

tresult UPlugView::queryInterface (const uint8* iid, void** obj)
{
	if (obj && isPlugId (iid, INativePlugFrame::iid))
	{
		// The frame part forwards its counting to the view, so the reference is taken on the view
		// itself.
		addRef ();
		*obj = static_cast<INativePlugFrame*> (&plugFrame);
		return kResultOk;
	}
	return UView::queryInterface (iid, obj);
}

int32 UPlugView::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Wheel") || !plugView)
		return 0;
	// The axis is not looked at: a horizontal turn reaches the plug view too.
	float distance = static_cast<float> (message->getFloat ("Distance"));
	tresult answer = kResultFalse;
	if (!guarded ([&] { answer = plugView->wheel (distance); }))
		return 0;
	return answer == kResultOk ? 1 : 0;
}

CmObject* UPlugView::clone ()
{
	return new (std::nothrow) UPlugView (*this);
}

bool UPlugView::onKeyDown (const UKeyCode& key)
{
	tresult answer = kResultFalse;
	if (plugView)
		guarded ([&] { answer = plugView->keyDown (key.character, key.virtualKey, key.modifiers); });
	return answer == kResultOk;
}

bool UPlugView::onKeyUp (const UKeyCode& key)
{
	tresult answer = kResultFalse;
	if (plugView)
		guarded ([&] { answer = plugView->keyUp (key.character, key.virtualKey, key.modifiers); });
	return answer == kResultOk;
}

void UPlugView::focusGained ()
{
	if (plugView)
		guarded ([&] { plugView->setFocused (true); });
}

void UPlugView::focusLost ()
{
	if (plugView)
		guarded ([&] { plugView->setFocused (false); });
}

// A frame is relative to its parent, so the parent converts the origin and the size is kept. If
// the parent's conversion adds (100, 50), a frame of (10, 20, 210, 120) becomes (110, 70, 310,
// 170). A view without a parent keeps its frame as it is.
URect UPlugView::frameInWindow (const UView* view)
{
	const Rect& frame = view->getFrame ().rect;
	UPoint origin (frame.left, frame.top);
	if (UView* parent = view->getParent ())
		parent->localToWindow (origin);
	return URect (origin.point.x, origin.point.y, origin.point.x + frame.getWidth (), origin.point.y + frame.getHeight ());
}

void UPlugView::placeHolder ()
{
	if (nativeHolder)
		nativeHolder->setRect (frameInWindow (this));
}

bool UPlugView::moved ()
{
	placeHolder ();
	return UView::moved ();
}

bool UPlugView::sizeChanged (const URect& oldSize)
{
	UView::sizeChanged (oldSize);
	// The holder gets its new place before the plug-in is told the size, so the plug-in lays
	// itself out in a window that already fits.
	placeHolder ();
	if (plugView)
	{
		// The plug-in's rectangle starts at 0, 0, because it is relative to the holder and not to
		// the host window.
		int32 rect[4] = {0, 0, getWidth (), getHeight ()};
		guarded ([&] { plugView->setExtent (rect); });
	}
	return true;
}

bool UPlugView::constrainSize (URect& rect)
{
	if (!plugView)
		return true;
	// Stays true if the plug-in throws, which lets the proposed size through.
	bool unchanged = true;
	guarded ([&] {
		if (plugView->isResizable () == kResultOk)
		{
			// The plug-in works on a copy, so an exception in constrainExtent leaves rect
			// untouched.
			int32 proposed[4] = {rect.rect.left, rect.rect.top, rect.rect.right, rect.rect.bottom};
			plugView->constrainExtent (proposed);
			URect constrained (proposed[0], proposed[1], proposed[2], proposed[3]);
			unchanged = constrained.rect == rect.rect;
			rect = constrained;
			return;
		}
		// A view that cannot be resized keeps its own size.
		int32 own[4] = {0, 0, 0, 0};
		plugView->getExtent (own);
		// Left and top stay where they are. With an own size of 300 by 200, a proposal of (10, 10,
		// 400, 300) becomes (10, 10, 310, 210) and the answer is false.
		int32 width = own[2] - own[0];
		int32 height = own[3] - own[1];
		if (rect.rect.getWidth () == width && rect.rect.getHeight () == height)
			return;
		rect.rect.right = rect.rect.left + width;
		rect.rect.bottom = rect.rect.top + height;
		unchanged = false;
	});
	return unchanged;
}

bool UPlugView::attachedToWindow (UView* parentView)
{
	// The frame is set before the plug-in's view is attached, so that the plug-in can already ask
	// for a size while attaching.
	if (plugView)
		guarded ([&] { plugView->setHostFrame (&plugFrame); });
	if (UWindow* window = getWindow ())
		if (!window->getFocusView ())
			window->setFocusView (this);
	if (!nativeHolder)
		nativeHolder = createPluginViewWindow (this);
	if (nativeHolder)
	{
		nativeHolder->setRect (frameInWindow (this));
		if (plugView)
			guarded ([&] {
				// The holder may attach the plug view in its own way. Only when it answers
				// kNotImplemented is the plug view given the native handle to attach itself.
				if (nativeHolder->attach (plugView) == kNotImplemented)
					plugView->attachToParent (nativeHolder->getNativeHandle (), nativeHolder->getPlatformType ());
			});
	}
	return UView::attachedToWindow (parentView);
}

bool UPlugView::removedFromWindow (UView* parentView)
{
	if (nativeHolder)
		nativeHolder->releaseFocus ();
	if (plugView)
		guarded ([&] {
			// Detaching comes while the holder still exists, since the plug-in's view sits inside
			// its window.
			plugView->detach ();
			plugView->setHostFrame (nullptr);
		});
	if (nativeHolder)
	{
		// The member is cleared before the release, so that code reached from the release no
		// longer finds the holder.
		IPlatformPlugView* holder = nativeHolder;
		nativeHolder = nullptr;
		holder->release ();
	}
	return UView::removedFromWindow (parentView);
}

bool UPlugView::forwardRequest (int32 request, int32 argument, void* data, void* result)
{
	// The search starts at the parent, not at this view. A controller without the handler
	// interface, one that declines and one that throws are all passed over, and the walk goes on
	// outwards.
	for (UView* view = parent; view; view = view->getParent ())
	{
		IController* controller = nullptr;
		if (view->isKindOf ("UBaseView"))
			controller = static_cast<UBaseView*> (view)->getController ();
		else if (view->isKindOf ("UWindow"))
			controller = static_cast<UWindow*> (view)->getController ();
		IPlugViewRequestHandler* handler = nullptr;
		if (!controller || controller->queryInterface (IPlugViewRequestHandler::iid, reinterpret_cast<void**> (&handler)) != kResultOk ||
		    !handler)
			continue;
		bool handled = false;
		guarded ([&] { handled = handler->handleRequest (plugView, request, argument, data, result); });
		// Balances the reference from queryInterface on each round, whether or not the request was
		// handled.
		handler->release ();
		if (handled)
			return true;
	}
	return false;
}

bool UPlugView::canResize ()
{
	bool resizable = false;
	if (plugView)
		guarded ([&] { resizable = plugView->isResizable () == kResultOk; });
	return resizable;
}

tresult UPlugView::PlugFrame::requestResize (INativePlugView* view, int32* rect)
{
	if (!view || view != owner.plugView || !rect)
		return kResultFalse;
	const Rect& current = owner.frame.rect;
	// Only the size of rect counts; the view keeps its left and top. For a frame of (0, 0, 400,
	// 300) and a rect of {0, 0, 500, 350} the window below grows by dx = 100 and dy = 50.
	URect wanted (current.left, current.top, current.left + rect[2] - rect[0], current.top + rect[3] - rect[1]);
	if (wanted.rect == current)
		return kResultOk;
	// The differences have to be taken before setFrame, because current refers to the live frame
	// and would change with it.
	int32 dx = wanted.rect.getWidth () - current.getWidth ();
	int32 dy = wanted.rect.getHeight () - current.getHeight ();
	// With any other attachment the view's own frame is not set here; only the window is resized.
	if (owner.getAttachment () == 0)
		owner.setFrame (wanted, true);
	if (UWindow* window = owner.getWindow ())
	{
		const Rect& outer = window->getFrame ().rect;
		window->setFrame (URect (outer.left, outer.top, outer.right + dx, outer.bottom + dy), true);
	}
	return kResultOk;
}

UView* UPlugView::createViewForPlugView (INativePlugView* plugView)
{
	if (!plugView)
		return nullptr;
	bool resizable = false;
	try
	{
		// Asked before the host branch below, which releases the plug view. No UPlugView exists
		// yet to guard the call, hence the local try block; an exception counts as not resizable.
		resizable = plugView->isResizable () == kResultOk;
	}
	catch (...)
	{
	}
	UView* answer = nullptr;
	if (UHostPlugView* host = UHostPlugView::fromPlugView (plugView))
	{
		answer = host->takeView ();
		host->release ();
	}
	else
	{
		int32 extent[4] = {0, 0, 0, 0};
		bool supported = false;
		try
		{
			supported = plugView->supportsWindowType ("HWND") == kResultOk;
			if (supported)
				plugView->getExtent (extent);
		}
		catch (...)
		{
			supported = false;
		}
		// On this path the caller still owns its reference to plugView.
		if (!supported)
			return nullptr;
		answer = new (std::nothrow) UPlugView (URect (0, 0, extent[2] - extent[0], extent[3] - extent[1]), "", plugView);
	}
	if (answer && resizable)
		answer->useAttributes ().setInt ("CanResize", 1);
	return answer;
}

// Searches depth first and stops at the first hit. Each plug-in view met on the way is asked anew,
// so the answer can change between calls.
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
