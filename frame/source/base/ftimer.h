#pragma once
// Timers: a target called every given number of milliseconds on the thread
// that made the timer, from that thread's message loop.

#include "base/fobject.h"

class Timer;

// Receives the ticks of a timer. Not an FUnknown: classes that want ticks
// implement it beside their other bases.
class ITimerTarget
{
public:
	virtual void onTimer (Timer* timer) = 0;

protected:
	~ITimerTarget () = default;
};

// The timer the system sees. Reference counted; releasing the last reference
// stops it. Timers are made, stopped and destroyed only on the thread whose
// message loop runs them (the GUI thread).
class Timer: public FObject
{
public:
	// A running timer whose one reference the caller owns, or null when the
	// system refuses a timer or memory runs out.
	static Timer* create (ITimerTarget* target, uint32 milliseconds);

	// Stops the timer for good; nothing for one that is not running.
	virtual void stop () = 0;
};

// A window-less thread timer of the window system. The target is not retained:
// it owns the timer, and releases it before it goes away.
class WinPlatformTimer: public Timer
{
public:
	// Starts at once; isRunning tells whether the system gave a timer.
	WinPlatformTimer (ITimerTarget* target, uint32 milliseconds);
	~WinPlatformTimer () override;

	void stop () override;

	bool isRunning () const { return timerId != 0; }
	// Timers running in the process now.
	static int32 countRunning ();
	// A tick of the system timer with this ID: calls the target of the live
	// timer that has it, unless ticks are off.
	static void tick (uint32 id);

protected:
	uint32 timerId;  // 0 when not running
	ITimerTarget* target;
};

// Turns the process's timer ticks off for its scope: ticks that fall due meanwhile
// are dropped, not kept for later. Restores the state it found, so guards nest.
class TimerTickGuard
{
public:
	TimerTickGuard ();
	~TimerTickGuard ();

	TimerTickGuard (const TimerTickGuard&) = delete;
	TimerTickGuard& operator= (const TimerTickGuard&) = delete;

private:
	bool saved;
};
