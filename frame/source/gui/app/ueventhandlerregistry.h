#pragma once
// IEventHandler and UEventHandlerRegistry: objects that see input and window
// events before windows and views do. Event sources call only dispatcher
// (null while nothing is registered).

#include "base/tarray.h"
#include "collect/cmobject.h"

struct UKeyCode;
class UWindow;

// Plain interface: no reference counting and no slot beyond the eleven
// events, so handlers are never deleted through it. The defaults do nothing.
class IEventHandler
{
public:
	virtual bool onMouseDown (UWindow*, uint16 /*buttons*/) { return false; }
	virtual bool onMouseUp (UWindow*, uint16 /*buttons*/) { return false; }
	virtual bool onMouseMove (UWindow*) { return false; }
	virtual void onMouseExit (UWindow*) {}
	virtual bool onMouseWheel (UWindow*, int32 /*x*/, int32 /*y*/, int32 /*horizontal*/, int32 /*vertical*/)
	{
		return false;
	}
	virtual bool onKeyDown (const UKeyCode&) { return false; }
	virtual bool onKeyUp (const UKeyCode&) { return false; }
	virtual void onWindowMoved (UWindow*) {}
	virtual void onWindowSized (UWindow*) {}
	virtual void onWindowOpened (UWindow*, bool /*opened*/) {}
	virtual void onActivate (bool /*active*/) {}

protected:
	~IEventHandler () = default;
};

// The handler list holds no references; every handler is called for every
// event in registration order, also after one answered true. The registry
// exists only while a handler is registered.
class UEventHandlerRegistry: public CmObject, public IEventHandler
{
public:
	DECLARE_FCLASS (UEventHandlerRegistry, CmObject)

	// Becomes the dispatcher.
	UEventHandlerRegistry ();
	~UEventHandlerRegistry () override;

	// Makes the registry when there is none, then appends the handler (a
	// second registration is called twice). Answers true.
	static bool addHandler (IEventHandler* handler);
	// Removes the first registration of the handler; the last one gone
	// releases the registry.
	static void removeHandler (IEventHandler* handler);
	// Releases the registry, handlers or not; also run at exit. Answers true.
	static bool releaseInstance ();

	// A wheel distance as the handlers get it: cut toward zero (2.9 is 2,
	// -0.5 is 0), held within int32.
	static int32 wheelDistance (double distance);

	int32 countHandlers () const { return handlers.getCount (); }
	void add (IEventHandler* handler) { handlers.add (handler); }
	void remove (IEventHandler* handler) { handlers.remove (handler); }

	// A registry with the same handlers that does not become the dispatcher.
	CmObject* clone () override;

	bool onMouseDown (UWindow* window, uint16 buttons) override;
	bool onMouseUp (UWindow* window, uint16 buttons) override;
	bool onMouseMove (UWindow* window) override;
	void onMouseExit (UWindow* window) override;
	bool onMouseWheel (UWindow* window, int32 x, int32 y, int32 horizontal, int32 vertical) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void onWindowMoved (UWindow* window) override;
	void onWindowSized (UWindow* window) override;
	void onWindowOpened (UWindow* window, bool opened) override;
	void onActivate (bool active) override;

	static UEventHandlerRegistry* instance;
	static IEventHandler* dispatcher;

private:
	UEventHandlerRegistry (const UEventHandlerRegistry& other);

	TArray<IEventHandler*> handlers {0, 10};

	// Calls f on every handler; the count is read anew before every step.
	template <typename F>
	bool broadcast (F f);
};
