#include "ptrackloftapplication.h"

#include <atomic>

// The flags are plain bytes because the progress dialog writes the cancel byte
// through a pointer; every access from this code goes through atomic_ref.

bool PTrackloftApplication::isAlertShowing () const
{
	return std::atomic_ref<bool> (const_cast<bool&> (alertShowing)).load ();
}

void PTrackloftApplication::setAlertShowing (bool showing)
{
	std::atomic_ref<bool> (alertShowing).store (showing);
	if (!showing)
		alertAnswered.set ();
}

bool PTrackloftApplication::isCancelRequested () const
{
	return std::atomic_ref<bool> (const_cast<bool&> (cancelRequested)).load ();
}

void PTrackloftApplication::setCancelRequested (bool requested)
{
	FGuard guard (cancelLock);
	std::atomic_ref<bool> (cancelRequested).store (requested);
}

void PTrackloftApplication::waitWhileAlertShowing ()
{
	// The event is auto-reset: a wake-up that finds the flag set again (a
	// second question) simply waits once more. The time limit only guards
	// against a lost wake-up; the flag decides.
	while (isAlertShowing ())
		alertAnswered.waitFor (100);
}
