#pragma once
// IEventHandler and UEventHandlerRegistry: objects that see input and window
// events before windows and views do. Event sources call only dispatcher
// (null while nothing is registered).

#include "collect/cmobject.h"

#include <vector>

struct UKeyCode;
class UWindow;

// Plain interface: no reference counting. The defaults do nothing.
class IEventHandler
{
public:
	virtual ~IEventHandler () = default;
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
};

// The handler list holds no references; every handler is called for every
// event in registration order.
class UEventHandlerRegistry: public CmObject, public IEventHandler
{
public:
	DECLARE_FCLASS (UEventHandlerRegistry, CmObject)

	~UEventHandlerRegistry () override;

	static bool addHandler (IEventHandler* handler);
	static void removeHandler (IEventHandler* handler);
	static bool releaseInstance ();

	int32 countHandlers () const { return static_cast<int32> (handlers.size ()); }
	void add (IEventHandler* handler) { handlers.push_back (handler); }
	void remove (IEventHandler* handler);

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
	std::vector<IEventHandler*> handlers;

	// Calls f on every handler; the count is read anew before every step.
	template <typename F>
	bool broadcast (F f);
};
