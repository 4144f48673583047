/*
 * Passes mouse, key and window events on to a list of handlers, acting itself as the single
 * handler that the dispatcher pointer names. addHandler makes the shared registry on first use,
 * and removeHandler gives it up when the last handler has gone. The event methods all run through
 * broadcast, which does not stop at a handler that answers true.
 */
#include "gui/app/ueventhandlerregistry.h"

#include "base/fonetime.h"

#include <cmath>
#include <limits>
#include <new>

// Owns the creation reference, which releaseInstance gives back.
UEventHandlerRegistry* UEventHandlerRegistry::instance = nullptr;
// Borrowed: set by the default constructor and cleared when that registry is given up or
// destroyed.
IEventHandler* UEventHandlerRegistry::dispatcher = nullptr;

namespace {

bool releaseRegistry ()
{
	return UEventHandlerRegistry::releaseInstance ();
}

// A registry still holding handlers at shutdown goes then.
OneTimeProcedure registryExit (false, &releaseRegistry, "UEventHandlerRegistry", 50);

} // namespace

UEventHandlerRegistry::UEventHandlerRegistry ()
{
	dispatcher = this;
}

// A copy shares the handler pointers but becomes neither instance nor dispatcher, so no events are
// routed to it through them.
UEventHandlerRegistry::UEventHandlerRegistry (const UEventHandlerRegistry& other)
: CmObject ()
, IEventHandler ()
{
	UEventHandlerRegistry& source = const_cast<UEventHandlerRegistry&> (other);
	for (int32 i = 0; i < source.handlers.getCount (); i++)
		handlers.add (source.handlers.at (i));
}

UEventHandlerRegistry::~UEventHandlerRegistry ()
{
	// Both tests keep a copy, or a registry already replaced, from clearing the pointers of its
	// successor.
	if (dispatcher == this)
		dispatcher = nullptr;
	if (instance == this)
		instance = nullptr;
	handlers.removeAll ();
}

CmObject* UEventHandlerRegistry::clone ()
{
	return new (std::nothrow) UEventHandlerRegistry (*this);
}

bool UEventHandlerRegistry::addHandler (IEventHandler* handler)
{
	if (!instance)
		instance = new (std::nothrow) UEventHandlerRegistry;
	if (instance)
		instance->add (handler);
	return true;
}

void UEventHandlerRegistry::removeHandler (IEventHandler* handler)
{
	if (!instance)
		return;
	instance->remove (handler);
	// The next addHandler then makes a new registry.
	if (instance->countHandlers () == 0)
		releaseInstance ();
}

bool UEventHandlerRegistry::releaseInstance ()
{
	if (UEventHandlerRegistry* registry = instance)
	{
		// A walk in progress still holds the registry: it stops being the
		// dispatcher all the same.
		instance = nullptr;
		if (dispatcher == registry)
			dispatcher = nullptr;
		registry->release ();
	}
	return true;
}

int32 UEventHandlerRegistry::wheelDistance (double distance)
{
	// A plug-in may hand on any float; out of range it would not convert.
	if (std::isnan (distance))
		return 0;
	// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2; 3e9 is held at 2147483647. NaN had to go
	// first, because it fails both comparisons below and would reach the cast.
	double cut = std::trunc (distance);
	if (cut >= static_cast<double> (std::numeric_limits<int32>::max ()))
		return std::numeric_limits<int32>::max ();
	if (cut <= static_cast<double> (std::numeric_limits<int32>::min ()))
		return std::numeric_limits<int32>::min ();
	return static_cast<int32> (cut);
}

template <typename F>
bool UEventHandlerRegistry::broadcast (F f)
{
	// Kept alive while the walk runs, also when the last handler goes.
	addRef ();
	// Only ever turned to true, so a later handler answering false does not take back an earlier
	// answer. It is a local because the release below may delete the registry.
	bool result = false;
	// The count is read anew each step: a handler appended during the walk
	// is reached in it.
	for (int32 i = 0; i < handlers.getCount (); i++)
		if (f (handlers.at (i)))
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
	// These handlers answer nothing, but broadcast needs a bool from its function; false leaves
	// the unused result alone. The other events without an answer do the same.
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
