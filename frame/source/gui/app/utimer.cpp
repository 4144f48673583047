/*
 * Calls targets back later, either from a platform timer or from the controller's idle passes, and
 * does the tick arithmetic for such waits. UTimer owns at most one platform timer and turns its
 * callbacks into messages. DelayedMessage has no timer: each idle message checks its state until
 * fire runs, and release and fire agree through the fired flag under the lock.
 */
#include "gui/app/utimer.h"

#include "gui/app/uctrler.h"

#include "base/fmessage.h"
#include "collect/cmcontainer.h"

#include <windows.h>

// ---- UTimer ---------------------------------------------------------------------------------------------------

UTimer::UTimer (CmObject* target, int32 tag, int32 interval)
: target (target)
, tag (tag)
, interval (interval)
, timer (Timer::create (this, static_cast<uint32> (interval)))
{
}

UTimer::~UTimer ()
{
	cancel ();
}

bool UTimer::start (int32 newInterval)
{
	cancel ();
	// Zero keeps the stored interval: a 500 ms timer restarted with 0 runs at 500 again.
	if (newInterval != 0)
		interval = newInterval;
	timer = Timer::create (this, static_cast<uint32> (interval));
	return timer != nullptr;
}

void UTimer::stop ()
{
	cancel ();
	// This may destroy the object, so no member may be touched afterwards.
	release ();
}

bool UTimer::cancel ()
{
	if (!timer)
		return false;
	Timer* running = timer;
	// Cleared before the release, so a nested cancel finds nothing left to stop.
	timer = nullptr;
	running->release ();
	return true;
}

void UTimer::onTimer (Timer* /*platformTimer*/)
{
	if (!target)
		return;
	// The target may stop this timer while it handles the message.
	FMessage* message = new FMessage ("Timer");
	message->setObject ("Timer", this, false);
	// After this call only the local message is used, because a stop in the handler may have
	// destroyed this timer.
	target->handleMessage (message);
	message->release ();
}

CmObject* UTimer::clone ()
{
	return new UTimer (target, tag, interval);
}

// ---- DelayedMessage -------------------------------------------------------------------------------------------

DelayedMessage::DelayedMessage (CmObject* target, int32 delay, FMessage* message, CmContainer* pendingList)
: message (message)
, dueTick (static_cast<int32> (GetTickCount () + static_cast<uint32> (delay)))
, target (target)
, lock ("FLock")
, fired (false)
, pendingList (pendingList)
{
	if (gController)
		gController->addIdleListener (this);
	if (pendingList)
		pendingList->add (this);
}

DelayedMessage::~DelayedMessage ()
{
	if (message)
		message->release ();
}

uint32 DelayedMessage::release ()
{
	if (getRefCount () == 1)
	{
		FGuard guard (lock);
		fired = true;
		return 0;
	}
	return CmObject::release ();
}

int32 DelayedMessage::handleMessage (FMessage* idle)
{
	if (!idle || !idle->isMessage ("Idle"))
		return 0;
	bool given = false;
	{
		FGuard guard (lock);
		given = fired;
	}
	// Wrap-safe: the full 32-bit counts, not a plain signed comparison, so a
	// due tick past 0x7FFFFFFF does not fire at once.
	bool due = static_cast<int32> (GetTickCount () - static_cast<uint32> (dueTick)) >= 0;
	// With a due tick of 0x10 and a count of 0xFFFFFFF0 the difference is -32, so it waits; at
	// 0x18 it is 8, so it fires.
	if (given || due)
		fire ();
	return 1;
}

void DelayedMessage::fire ()
{
	bool deliver = false;
	lock.lock ();
	if (gController)
		gController->removeIdleListener (this);
	if (!fired)
	{
		fired = true;
		deliver = true;
		if (pendingList)
		{
			// The list's release on removal must not end this object yet.
			if (pendingList->ownership == 1 || pendingList->ownership == 2)
				addRef ();
			// The extra reference lifts a count of 1 to 2, so a release by the list takes the
			// ordinary path instead of the give-up path.
			pendingList->remove (this);
		}
	}
	// The target is called with the lock open.
	lock.unlock ();
	if (deliver && target && message)
		target->handleMessage (message);
	if (message)
	{
		message->release ();
		message = nullptr;
	}
	// The object's own reference, released the ordinary way.
	CmObject::release ();
}

// ---- Tick functions -------------------------------------------------------------------------------------------

int32 getTicks ()
{
	return static_cast<int32> (GetTickCount () & 0x7FFFFFFF);
}

int32 getTicksAfter (int32 ms)
{
	return static_cast<int32> ((GetTickCount () + static_cast<uint32> (ms)) & 0x7FFFFFFF);
}

bool isTickAfter (int32 a, int32 b)
{
	// The larger tick is later up to a distance of 2^30; beyond that the smaller one has wrapped.
	// For a = 5 and b = 0x7FFFFFFB the distance is 0x7FFFFFF6, so a is later, by 10 ticks.
	if (a > b)
		return static_cast<int64> (a) - b <= 0x40000000;
	if (a < b)
		return static_cast<int64> (b) - a > 0x40000000;
	return false;
}

bool hasTickPassed (int32 t)
{
	return isTickAfter (getTicks (), t);
}
