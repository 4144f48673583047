/*
 * Runs all value animations from one list and one shared timer. Starting an animation appends an
 * entry and creates the timer if there is none; a tick reaches stepAnimations through the driver,
 * which works out the eased values and hands them to the targets. The timer is stopped once the
 * list is empty, while the driver is kept for the next one.
 */
#include "gui/draw/uvalueanimation.h"

#include "base/fmessage.h"
#include "collect/cmobject.h"
#include "gui/app/utimer.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

const FUID IAnimationTarget::iid (0x3C0B9E51, 0x7D2A4F18, 0x9B6E21C4, 0x58A0D7F3);

namespace {

constexpr int32 kStepInterval = 16;

struct Animation
{
	// Identifies an entry across changes of the list, where iterators and indices do not last.
	uint32 serial;
	IAnimationTarget* target;
	int32 id;
	double from;
	double to;
	uint32 duration;
	uint32 start;
	CmObject* owner;
};

// Cubic ease-in-out through the midpoint.
double ease (double t)
{
	// t = 0.25 gives 0.0625; t = 0.75 gives u = 0.5 and so 0.9375.
	if (t < 0.5)
		return 4 * t * t * t;
	double u = -2 * t + 2;
	return 1 - u * u * u / 2;
}

class AnimationDriver: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message || !message->isMessage ("Timer"))
			return 0;
		stepAnimations (GetTickCount ());
		return 1;
	}
};

std::vector<Animation> animations;
uint32 nextSerial = 1;
AnimationDriver* driver = nullptr;
UTimer* timer = nullptr;

void startTimer ()
{
	if (timer)
		return;
	if (!driver)
		driver = new (std::nothrow) AnimationDriver;
	if (driver)
		timer = new (std::nothrow) UTimer (driver, 0, kStepInterval);
}

void stopTimerWhenIdle ()
{
	if (!animations.empty () || !timer)
		return;
	timer->stop ();  // releases it
	timer = nullptr;
}

} // namespace

bool animateValue (IAnimationTarget* target, int32 id, double from, double to, int32 durationMs, CmObject* owner)
{
	if (!target || !owner)
		return false;
	// A negative duration becomes 0 and ends at the first step.
	animations.push_back ({nextSerial++, target, id, from, to, uint32 (std::max (durationMs, 0)), GetTickCount (), owner});
	startTimer ();
	return true;
}

void stopAnimationsOf (CmObject* owner)
{
	animations.erase (std::remove_if (animations.begin (), animations.end (),
	                                  [owner] (const Animation& a) { return a.owner == owner; }),
	                  animations.end ());
	stopTimerWhenIdle ();
}

bool isAnimating (CmObject* owner)
{
	return std::any_of (animations.begin (), animations.end (), [owner] (const Animation& a) { return a.owner == owner; });
}

void stepAnimations (uint32 now)
{
	// A target may start or stop animations while it takes its value: work
	// on a copy and skip the entries that are gone meanwhile.
	std::vector<Animation> running (animations);
	for (const Animation& a : running)
	{
		auto at = std::find_if (animations.begin (), animations.end (),
		                        [&a] (const Animation& b) { return b.serial == a.serial; });
		if (at == animations.end ())
			continue;
		// Unsigned subtraction stays right when the tick count wraps round to 0.
		uint32 elapsed = now - a.start;
		bool done = elapsed >= a.duration;
		// Erased before the target is called, so that code running there already finds this
		// animation gone. A duration of 0 ends here too, which keeps it out of the division below.
		if (done)
			animations.erase (at);
		double value = done ? a.to : a.from + (a.to - a.from) * ease (double (elapsed) / a.duration);
		a.target->setAnimatedValue (a.id, value);
	}
	stopTimerWhenIdle ();
}
