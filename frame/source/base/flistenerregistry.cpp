/*
 * Keeps raw pointers to the listeners in one lazily made, lock-guarded vector. Constructors append
 * and the destructor erases, so the list owns nothing and an entry goes when its object does.
 * Resetting, counting and lookup take the same lock, so none of them sees a half-made change.
 */
#include "base/flistenerregistry.h"

#include "base/fthread.h"

#include <algorithm>
#include <vector>

namespace listenerregistry {

struct Registry
{
	FLock lock {"listener registry"};
	std::vector<FListener*> listeners;
};

// Made on first use and kept to the end of the process: listeners in static
// objects may unregister after every other static is gone.
Registry& registry ()
{
	static Registry* instance = new Registry;
	return *instance;
}

void add (FListener* listener)
{
	Registry& r = registry ();
	FGuard guard (r.lock);
	r.listeners.push_back (listener);
}

void remove (FListener* listener)
{
	Registry& r = registry ();
	FGuard guard (r.lock);
	auto at = std::find (r.listeners.begin (), r.listeners.end (), listener);
	// A pointer that is not listed is ignored.
	if (at != r.listeners.end ())
		r.listeners.erase (at);
}

} // namespace listenerregistry

FListener::FListener ()
{
	listenerregistry::add (this);
}

// A copy has an address of its own and so needs its own entry; nothing is taken from the other.
FListener::FListener (const FListener& /*other*/)
{
	listenerregistry::add (this);
}

FListener::~FListener ()
{
	listenerregistry::remove (this);
}

void FListenerRegistry::resetAll ()
{
	listenerregistry::Registry& r = listenerregistry::registry ();
	FGuard guard (r.lock);
	for (FListener* listener : r.listeners)
		listener->reset ();
}

int32 FListenerRegistry::countListeners ()
{
	listenerregistry::Registry& r = listenerregistry::registry ();
	FGuard guard (r.lock);
	return int32 (r.listeners.size ());
}

bool FListenerRegistry::isRegistered (const FListener* listener)
{
	listenerregistry::Registry& r = listenerregistry::registry ();
	FGuard guard (r.lock);
	return std::find (r.listeners.begin (), r.listeners.end (), listener) != r.listeners.end ();
}
