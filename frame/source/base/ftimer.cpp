#include "base/ftimer.h"

#include "base/tarray.h"

#include <windows.h>

#include <new>

namespace {

// The running timers; made with the first one and deleted with the last. No
// lock: only the thread whose loop runs the timers touches it.
TArray<WinPlatformTimer*>* liveTimers = nullptr;

// While off, ticks are dropped.
bool ticksOn = true;

} // namespace

void WinPlatformTimer::tick (uint32 id)
{
	if (!ticksOn || !liveTimers)
		return;
	for (int32 i = 0; i < liveTimers->getCount (); i++)
	{
		WinPlatformTimer* timer = liveTimers->at (i);
		if (timer->timerId != id)
			continue;
		// The target may release the timer, and so the list, inside onTimer:
		// neither is touched afterwards.
		if (timer->target)
			timer->target->onTimer (timer);
		return;
	}
}

// The window system calls it from DispatchMessageW with the ID that SetTimer gave.
static void CALLBACK timerProc (HWND, UINT, UINT_PTR id, DWORD)
{
	WinPlatformTimer::tick (static_cast<uint32> (id));
}

//------------------------------------------------------------------------------

Timer* Timer::create (ITimerTarget* target, uint32 milliseconds)
{
	WinPlatformTimer* timer = new (std::nothrow) WinPlatformTimer (target, milliseconds);
	if (timer && !timer->isRunning ())
	{
		timer->release ();
		return nullptr;
	}
	return timer;
}

//------------------------------------------------------------------------------

WinPlatformTimer::WinPlatformTimer (ITimerTarget* target, uint32 milliseconds)
: timerId (0)
, target (target)
{
	UINT_PTR id = SetTimer (nullptr, 0, milliseconds, &timerProc);
	if (id == 0)
		return;
	if (!liveTimers)
		liveTimers = new (std::nothrow) TArray<WinPlatformTimer*> (0, 10);
	if (!liveTimers || !liveTimers->add (this))
	{
		// A timer that is not in the list would never be found by a tick.
		KillTimer (nullptr, id);
		if (liveTimers && liveTimers->getCount () == 0)
		{
			delete liveTimers;
			liveTimers = nullptr;
		}
		return;
	}
	timerId = static_cast<uint32> (id);
}

WinPlatformTimer::~WinPlatformTimer ()
{
	stop ();
}

void WinPlatformTimer::stop ()
{
	if (timerId == 0)
		return;
	KillTimer (nullptr, timerId);
	if (liveTimers)
	{
		liveTimers->remove (this);
		if (liveTimers->getCount () == 0)
		{
			delete liveTimers;
			liveTimers = nullptr;
		}
	}
	timerId = 0;
}

int32 WinPlatformTimer::countRunning ()
{
	return liveTimers ? liveTimers->getCount () : 0;
}

//------------------------------------------------------------------------------

TimerTickGuard::TimerTickGuard ()
: saved (ticksOn)
{
	ticksOn = false;
}

TimerTickGuard::~TimerTickGuard ()
{
	ticksOn = saved;
}
