#pragma once
// UIEventRecorder lets an outside client (a component module) follow what the
// user does: input events through IUIInputListener, which may swallow them,
// and commands, recorded actions and value edits through IUIEditListener.
// Values, the command code and the action processor call editSink.

#include "base/fobject.h"
#include "base/tarray.h"
#include "gui/app/ueventhandlerregistry.h"

class IValue;
class IWindow;
class MetaClass;

// Answers are not used.
class IUIEditListener: public FUnknown
{
public:
	virtual tresult onCommand (const char8* category, const char8* name, const char16* title) = 0;
	virtual tresult onAction (const char8* category, const char8* name, const char16* title,
	                          const char16* description) = 0;
	// At the start, at each step and at the end of an edit; null allowed.
	virtual tresult onValueEdit (IValue* value) = 0;
	virtual tresult notify (int32 first, int32 second) = 0;

	static const FUID iid;
};

// Implemented by outside listeners. window is the window's IWindow, passed
// without a reference. An answer of 0 consumes the event: later listeners,
// the window and its views do not get it. Moves, sizes and openings cannot
// be consumed.
class IUIInputListener: public FUnknown
{
public:
	// x, y: the window's mouse position; buttons: left 1, middle 2, right 4.
	virtual tresult onMouseDown (IWindow* window, int32 x, int32 y, uint16 buttons) = 0;
	virtual tresult onMouseUp (IWindow* window, int32 x, int32 y, uint16 buttons) = 0;
	virtual tresult onMouseMove (IWindow* window, int32 x, int32 y) = 0;
	// window may be null.
	virtual tresult onMouseWheel (IWindow* window, int32 x, int32 y, int32 horizontal, int32 vertical) = 0;
	virtual tresult onWindowMoved (IWindow* window, int32 x, int32 y) = 0;
	virtual tresult onWindowSized (IWindow* window, int32 width, int32 height) = 0;
	// opened: true when first shown, false when closing; window may be null.
	virtual tresult onWindowOpened (IWindow* window, bool opened) = 0;
	virtual tresult onKeyDown (int32 character, int32 virtualKey, int32 modifiers) = 0;
	virtual tresult onKeyUp (int32 character, int32 virtualKey, int32 modifiers) = 0;
};

// The client's side of the recorder. Each list holds a reference on its
// listeners and keeps duplicates; removal takes the first occurrence.
class IUIEventRecorder: public FUnknown
{
public:
	// 0; 0x80070057 for null.
	virtual tresult addInputListener (IUIInputListener* listener) = 0;
	// 0; 0x80070057 when the listener is not registered (nothing changes).
	virtual tresult removeInputListener (IUIInputListener* listener) = 0;
	virtual tresult addEditListener (IUIEditListener* listener) = 0;
	virtual tresult removeEditListener (IUIEditListener* listener) = 0;

	// Also the recorder's class ID.
	static const FUID iid;
};

// The one recorder, made only when a client asks the class factory for it by
// class ID and kept by the singleton list until exit. While it has input
// listeners its event handler is registered with UEventHandlerRegistry; while
// it has edit listeners it is the edit sink. GUI thread only.
class UIEventRecorder: public FObject, public IUIEventRecorder, public IUIEditListener, public IEventHandler
{
public:
	DECLARE_FCLASS (UIEventRecorder, FObject)

	UIEventRecorder ();
	// Leaves the registry and the sink and releases every listener.
	~UIEventRecorder () override;

	// The recorder, made first when create is set and the object model is not
	// shutting down; null otherwise. No reference for the caller.
	static UIEventRecorder* instance (bool create);
	// The class factory's create function: the recorder's IUIEventRecorder
	// with a reference for the caller, or null.
	static FUnknown* createInstance ();

	// IUIEventRecorder and IUIEditListener; the event handler is not offered.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IUIEventRecorder
	tresult addInputListener (IUIInputListener* listener) override;
	tresult removeInputListener (IUIInputListener* listener) override;
	tresult addEditListener (IUIEditListener* listener) override;
	tresult removeEditListener (IUIEditListener* listener) override;

	// IUIEditListener: handed to every edit listener; answers 0.
	tresult onCommand (const char8* category, const char8* name, const char16* title) override;
	tresult onAction (const char8* category, const char8* name, const char16* title,
	                  const char16* description) override;
	tresult onValueEdit (IValue* value) override;
	tresult notify (int32 first, int32 second) override;

	// IEventHandler: true when an input listener consumed the event.
	bool onMouseDown (UWindow* window, uint16 buttons) override;
	bool onMouseUp (UWindow* window, uint16 buttons) override;
	bool onMouseMove (UWindow* window) override;
	bool onMouseWheel (UWindow* window, int32 x, int32 y, int32 horizontal, int32 vertical) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void onWindowMoved (UWindow* window) override;
	void onWindowSized (UWindow* window) override;
	void onWindowOpened (UWindow* window, bool opened) override;

	int32 countInputListeners () const { return inputListeners.getCount (); }
	int32 countEditListeners () const { return editListeners.getCount (); }

	// The recorder's own listener while it has edit listeners, else null.
	// Not counted.
	static IUIEditListener* editSink;
	static MetaClass metaClass;

private:
	TArray<IUIInputListener*> inputListeners {0, 10};
	TArray<IUIEditListener*> editListeners {0, 10};

	// Asks the input listeners in order until one answers 0.
	template <typename F>
	bool offer (F f);
	// Calls f on every listener of the list, answers ignored.
	template <typename L, typename F>
	void tellAll (TArray<L*>& list, F f);
};
