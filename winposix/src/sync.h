#pragma once
// Waitable kernel objects. Every waitable's state is read and changed under one
// process-wide lock, so a wait for several objects can look at all of them and
// take them together. A waiting thread parks on its own condition variable; the
// thread that signals an object completes the waits that the new state lets
// through, taking the objects on the waiter's behalf (so a pulse or an
// auto-reset event reaches exactly the waiters it should).

#include "handles.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace winposix {

struct Waiter;

std::mutex& waitLock ();

struct Waitable : KernelObject
{
	// Both under waitLock. Whether a wait by that thread would be satisfied now,
	// and what satisfying it takes (the auto-reset, a count, ownership).
	// take answers whether it took an abandoned mutex.
	virtual bool signalledFor (DWORD threadId) const = 0;
	virtual bool take (DWORD /*threadId*/) { return false; }
	// Under waitLock: gives back what signalledFor reserved when the wait did
	// not take it after all (a wait for all that another object held up).
	virtual void letGo () {}
	// Whether the object changes in other processes too, unseen by this
	// process's waiters: a wait on it looks again now and then.
	virtual bool changesElsewhere () const { return false; }

	// Completes, in arrival order, the waits that the object's state now lets
	// through. Called under waitLock after the object became signalled.
	void wakeWaiters ();

	std::vector<Waiter*> waiters;  // under waitLock
};

// The object behind a pseudo-handle of the calling thread, retained; null for
// any other handle. (thread.cpp)
KernelObject* retainPseudoHandle (HANDLE handle);

} // namespace winposix
