#include "gui/app/ueventhandlerregistry.h"

#include <algorithm>

UEventHandlerRegistry* UEventHandlerRegistry::instance = nullptr;
IEventHandler* UEventHandlerRegistry::dispatcher = nullptr;

UEventHandlerRegistry::~UEventHandlerRegistry ()
{
	if (instance == this)
	{
		instance = nullptr;
		dispatcher = nullptr;
	}
}

bool UEventHandlerRegistry::addHandler (IEventHandler* handler)
{
	if (!instance)
	{
		instance = new UEventHandlerRegistry;
		dispatcher = instance;
	}
	instance->add (handler);
	return true;
}

void UEventHandlerRegistry::removeHandler (IEventHandler* handler)
{
	if (!instance)
		return;
	instance->remove (handler);
	if (instance->countHandlers () == 0)
		releaseInstance ();
}

bool UEventHandlerRegistry::releaseInstance ()
{
	if (UEventHandlerRegistry* registry = instance)
	{
		instance = nullptr;
		dispatcher = nullptr;
		registry->release ();
	}
	return true;
}

void UEventHandlerRegistry::remove (IEventHandler* handler)
{
	auto at = std::find (handlers.begin (), handlers.end (), handler);
	if (at != handlers.end ())
		handlers.erase (at);
}

template <typename F>
bool UEventHandlerRegistry::broadcast (F f)
{
	// Kept alive while the walk runs, also when the last handler goes.
	addRef ();
	bool result = false;
	for (size_t i = 0; i < handlers.size (); i++)
		if (f (handlers[i]))
			result = true;
	release ();
	return result;
}

bool UEventHandlerRegistry::onMouseDown (UWindow* window, uint16 buttons)
{
	return broadcast ([&] (IEventHandler* h) { return h->onMouseDown (window, buttons); });
}

bool UEventHandlerRegistry::onMouseUp (UWindow* window, uint16 buttons)
{
	return broadcast ([&] (IEventHandler* h) { return h->onMouseUp (window, buttons); });
}

bool UEventHandlerRegistry::onMouseMove (UWindow* window)
{
	return broadcast ([&] (IEventHandler* h) { return h->onMouseMove (window); });
}

void UEventHandlerRegistry::onMouseExit (UWindow* window)
{
	broadcast ([&] (IEventHandler* h) {
		h->onMouseExit (window);
		return false;
	});
}

bool UEventHandlerRegistry::onMouseWheel (UWindow* window, int32 x, int32 y, int32 horizontal, int32 vertical)
{
	return broadcast ([&] (IEventHandler* h) { return h->onMouseWheel (window, x, y, horizontal, vertical); });
}

bool UEventHandlerRegistry::onKeyDown (const UKeyCode& key)
{
	return broadcast ([&] (IEventHandler* h) { return h->onKeyDown (key); });
}

bool UEventHandlerRegistry::onKeyUp (const UKeyCode& key)
{
	return broadcast ([&] (IEventHandler* h) { return h->onKeyUp (key); });
}

void UEventHandlerRegistry::onWindowMoved (UWindow* window)
{
	broadcast ([&] (IEventHandler* h) {
		h->onWindowMoved (window);
		return false;
	});
}

void UEventHandlerRegistry::onWindowSized (UWindow* window)
{
	broadcast ([&] (IEventHandler* h) {
		h->onWindowSized (window);
		return false;
	});
}

void UEventHandlerRegistry::onWindowOpened (UWindow* window, bool opened)
{
	broadcast ([&] (IEventHandler* h) {
		h->onWindowOpened (window, opened);
		return false;
	});
}

void UEventHandlerRegistry::onActivate (bool active)
{
	broadcast ([&] (IEventHandler* h) {
		h->onActivate (active);
		return false;
	});
}
