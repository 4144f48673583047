#pragma once
// FListenerRegistry: the process-wide list of embedded listeners that can be
// told to reset what they keep; FListener, the embedded member that puts its
// holder on that list for as long as it lives.

#include "base/ftypes.h"

// Registers itself when made (copies too) and unregisters when destroyed.
// The holder answers reset. Not copied by assignment.
class FListener
{
public:
	FListener ();
	FListener (const FListener& other);
	FListener& operator= (const FListener&) { return *this; }
	virtual ~FListener ();

	virtual void reset () = 0;
};

// Any thread may register; resetAll calls each listener once under the lock,
// so a reset must not make or destroy listeners.
class FListenerRegistry
{
public:
	static void resetAll ();
	static int32 countListeners ();
	static bool isRegistered (const FListener* listener);
};
