/*
 * Passes input, window and edit events on to the listeners of one shared recorder. It registers
 * with UEventHandlerRegistry for its first input listener and leaves with the last; it takes
 * editSink, if free, when an edit listener is added. Mouse and key events go through offer, which
 * stops at the first listener that answers kResultOk, while window and edit events go through
 * tellAll, which does not stop. A listed listener is held by a reference, given back on removal or
 * by the destructor.
 */
#include "gui/app/uieventrecorder.h"

#include "base/fclassregistry.h"
#include "base/fsingleton.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"

#include <new>

// constinit fills the IDs before any dynamic initialisation runs, so metaClass below can read the
// bytes in its own static initialiser.
constinit const FUID IUIEditListener::iid (0x68F665EE, 0xF5F74CBA, 0xB9B48E22, 0x0FDB5B1C);
constinit const FUID IUIEventRecorder::iid (0x69367430, 0x9297465D, 0xA953F7CA, 0x4DC8BAD1);

IUIEditListener* UIEventRecorder::editSink = nullptr;

namespace {

FObject* theRecorder = nullptr;

} // namespace

// Known by class ID only: a client asks the factory for exactly this class.
MetaClass UIEventRecorder::metaClass (nullptr, &UIEventRecorder::createInstance, IUIEventRecorder::iid.bytes ());

UIEventRecorder::UIEventRecorder () = default;

UIEventRecorder::~UIEventRecorder ()
{
	// The registry holds no reference to its handlers, so the recorder has to leave it before it
	// is destroyed, or the next event would call a dead object. The count tells whether it is
	// registered at all.
	if (inputListeners.getCount () > 0)
		UEventHandlerRegistry::removeHandler (this);
	if (editSink == static_cast<IUIEditListener*> (this))
		editSink = nullptr;
	for (int32 i = 0; i < inputListeners.getCount (); i++)
		inputListeners.at (i)->release ();
	inputListeners.removeAll ();
	for (int32 i = 0; i < editListeners.getCount (); i++)
		editListeners.at (i)->release ();
	editListeners.removeAll ();
	if (theRecorder == this)
		theRecorder = nullptr;
}

UIEventRecorder* UIEventRecorder::instance (bool create)
{
	return getSingletonInstance<UIEventRecorder> (theRecorder, create);
}

FUnknown* UIEventRecorder::createInstance ()
{
	// Every client gets the same recorder; the added reference is the one the client owns.
	UIEventRecorder* recorder = instance (true);
	if (!recorder)
		return nullptr;
	recorder->addRef ();
	return static_cast<IUIEventRecorder*> (recorder);
}

// The cast to the base asked for comes before the pointer becomes void*, since bases of one object
// may lie at different addresses.
tresult UIEventRecorder::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IUIEventRecorder::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUIEventRecorder*> (this);
		return kResultOk;
	}
	if (iid && IUIEditListener::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUIEditListener*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult UIEventRecorder::addInputListener (IUIInputListener* listener)
{
	// A null entry would be called for every later event.
	if (!listener)
		return kInvalidArgument;
	// The reference is taken only once the listener is in the list, so a failed add leaves nothing
	// to undo.
	if (!inputListeners.add (listener))
		return kResultFalse;
	listener->addRef ();
	if (inputListeners.getCount () == 1)
		UEventHandlerRegistry::addHandler (this);
	return kResultOk;
}

tresult UIEventRecorder::removeInputListener (IUIInputListener* listener)
{
	if (!listener || !inputListeners.remove (listener))
		return kInvalidArgument;
	if (inputListeners.getCount () == 0)
		UEventHandlerRegistry::removeHandler (this);
	// Released last: this may destroy the listener, and by then the list and the registration are
	// settled.
	listener->release ();
	return kResultOk;
}

tresult UIEventRecorder::addEditListener (IUIEditListener* listener)
{
	if (!listener)
		return kInvalidArgument;
	if (!editListeners.add (listener))
		return kResultFalse;
	listener->addRef ();
	// A sink that is already set stays in place; likewise, removal clears editSink only when it
	// points to this recorder.
	if (!editSink)
		editSink = this;
	return kResultOk;
}

tresult UIEventRecorder::removeEditListener (IUIEditListener* listener)
{
	if (!listener || !editListeners.remove (listener))
		return kInvalidArgument;
	if (editListeners.getCount () == 0 && editSink == static_cast<IUIEditListener*> (this))
		editSink = nullptr;
	listener->release ();
	return kResultOk;
}

// Both walks go by index and read the count before every step, so listeners
// may come and go from inside their calls. The recorder, and each listener
// during its own call, is held so that a removal there frees neither.
template <typename F>
bool UIEventRecorder::offer (F f)
{
	TRefHolder<FObject> keep (this);
	for (int32 i = 0; i < inputListeners.getCount (); i++)
	{
		TRefHolder<IUIInputListener> listener (inputListeners.at (i));
		// kResultOk ends the walk, so later listeners do not see the event. The true goes back to
		// the registry, which still calls its other handlers.
		if (f (listener.get ()) == kResultOk)
			return true;
	}
	return false;
}

template <typename L, typename F>
void UIEventRecorder::tellAll (TArray<L*>& list, F f)
{
	TRefHolder<FObject> keep (this);
	for (int32 i = 0; i < list.getCount (); i++)
	{
		TRefHolder<L> listener (list.at (i));
		f (listener.get ());
	}
}

tresult UIEventRecorder::onCommand (const char8* category, const char8* name, const char16* title)
{
	// What the listeners answer is dropped; the caller gets kResultOk in any case.
	tellAll (editListeners, [&] (IUIEditListener* l) { l->onCommand (category, name, title); });
	return kResultOk;
}

tresult UIEventRecorder::onAction (const char8* category, const char8* name, const char16* title,
                                   const char16* description)
{
	tellAll (editListeners, [&] (IUIEditListener* l) { l->onAction (category, name, title, description); });
	return kResultOk;
}

tresult UIEventRecorder::onValueEdit (IValue* value)
{
	tellAll (editListeners, [&] (IUIEditListener* l) { l->onValueEdit (value); });
	return kResultOk;
}

tresult UIEventRecorder::notify (int32 first, int32 second)
{
	tellAll (editListeners, [&] (IUIEditListener* l) { l->notify (first, second); });
	return kResultOk;
}

namespace {

IWindow* windowInterface (UWindow* window)
{
	return window ? window->getIWindow () : nullptr;
}

} // namespace

bool UIEventRecorder::onMouseDown (UWindow* window, uint16 buttons)
{
	// The position is read once before the walk, so every listener gets the same coordinates even
	// if the mouse moves meanwhile. Without a window the press is still offered, with a null
	// window interface.
	UPoint where;
	if (window)
		window->getMousePosition (where);
	return offer ([&] (IUIInputListener* l) {
		return l->onMouseDown (windowInterface (window), where.point.x, where.point.y, buttons);
	});
}

bool UIEventRecorder::onMouseUp (UWindow* window, uint16 buttons)
{
	UPoint where;
	if (window)
		window->getMousePosition (where);
	return offer ([&] (IUIInputListener* l) {
		return l->onMouseUp (windowInterface (window), where.point.x, where.point.y, buttons);
	});
}

bool UIEventRecorder::onMouseMove (UWindow* window)
{
	// Unlike a press or release, a move without a window is dropped.
	if (!window)
		return false;
	UPoint where;
	window->getMousePosition (where);
	return offer ([&] (IUIInputListener* l) {
		return l->onMouseMove (windowInterface (window), where.point.x, where.point.y);
	});
}

bool UIEventRecorder::onMouseWheel (UWindow* window, int32 x, int32 y, int32 horizontal, int32 vertical)
{
	return offer ([&] (IUIInputListener* l) {
		return l->onMouseWheel (windowInterface (window), x, y, horizontal, vertical);
	});
}

bool UIEventRecorder::onKeyDown (const UKeyCode& key)
{
	return offer ([&] (IUIInputListener* l) { return l->onKeyDown (key.character, key.virtualKey, key.modifiers); });
}

bool UIEventRecorder::onKeyUp (const UKeyCode& key)
{
	return offer ([&] (IUIInputListener* l) { return l->onKeyUp (key.character, key.virtualKey, key.modifiers); });
}

void UIEventRecorder::onWindowMoved (UWindow* window)
{
	// As with a press, the position is read once, and an event without a window still reaches the
	// listeners.
	UPoint position;
	if (window)
		window->getPosition (position);
	tellAll (inputListeners, [&] (IUIInputListener* l) {
		l->onWindowMoved (windowInterface (window), position.point.x, position.point.y);
	});
}

void UIEventRecorder::onWindowSized (UWindow* window)
{
	UPoint size;
	if (window)
		window->getSize (size);
	tellAll (inputListeners, [&] (IUIInputListener* l) {
		l->onWindowSized (windowInterface (window), size.point.x, size.point.y);
	});
}

void UIEventRecorder::onWindowOpened (UWindow* window, bool opened)
{
	tellAll (inputListeners, [&] (IUIInputListener* l) { l->onWindowOpened (windowInterface (window), opened); });
}
