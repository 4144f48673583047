#pragma once
// GUI timers: UTimer sends "Timer" to a target at a fixed interval on the GUI
// thread; DelayedMessage hands one message to a target after a delay, on an
// idle pass; and the tick functions compare 31-bit tick counts across the wrap.

#include "base/fthread.h"
#include "base/ftimer.h"
#include "collect/cmobject.h"

class CmContainer;
class FMessage;

// Reference counted; its owner keeps the one reference and ends the timer
// with stop. The target is not counted and may be null. GUI thread only.
class UTimer: public CmObject, public ITimerTarget
{
public:
	DECLARE_FCLASS (UTimer, CmObject)

	// Starts the platform timer at once (none when the system refuses one).
	UTimer (CmObject* target, int32 tag, int32 interval);
	~UTimer () override;

	// Restarts the period from now; a non-zero interval replaces the old one.
	// True when a platform timer runs.
	bool start (int32 newInterval);
	// Stops the timer and releases the owner's reference to this object.
	void stop ();
	// Stops the timer and keeps the object; true when one was running.
	bool cancel ();
	bool isRunning () const { return timer != nullptr; }

	// "Timer" with the object attribute "Timer" (this timer, not owned) to the target.
	void onTimer (Timer* platformTimer) override;
	// A new, running timer with the same target, tag and interval.
	CmObject* clone () override;

	CmObject* getTarget () const { return target; }
	int32 getTag () const { return tag; }
	int32 getInterval () const { return interval; }

private:
	CmObject* target;
	int32 tag;
	int32 interval;
	Timer* timer;
};

// A message delivered once to a target on the first idle pass at or after its
// due tick. It holds the reference it was made with itself and releases it
// once it has fired; releasing the last outside reference before that cancels
// it, and the object ends on the next idle pass. GUI thread only; the lock
// keeps the fired state and the pending list consistent.
class DelayedMessage: public CmObject
{
public:
	// Takes over the caller's reference to the message. Listens to the
	// controller's "Idle"; with a pending list, adds itself to it.
	DelayedMessage (CmObject* target, int32 delay, FMessage* message, CmContainer* pendingList);
	~DelayedMessage () override;

	// With the count at 1 nothing is destroyed now: the message is given up
	// and the object ends on the next idle pass. Answers 0 then.
	uint32 release () override;

	// "Idle": fires once the due tick is reached; 1. Other messages: 0.
	int32 handleMessage (FMessage* message) override;
	// Leaves the idle listeners and the pending list, delivers the message when
	// it was not given up, and releases the object's own reference.
	void fire ();

	bool isFired () const { return fired; }

private:
	FMessage* message;
	int32 dueTick;
	CmObject* target;
	FLock lock;
	bool fired;
	CmContainer* pendingList;
};

// The system tick count kept to 31 bits.
int32 getTicks ();
// The 31-bit tick count ms milliseconds from now.
int32 getTicksAfter (int32 ms);
// Whether 31-bit tick a comes after b: by less than 2^30 ahead, or far behind
// because the counter wrapped past b. Equal ticks: false.
bool isTickAfter (int32 a, int32 b);
// isTickAfter (getTicks (), t).
bool hasTickPassed (int32 t);
