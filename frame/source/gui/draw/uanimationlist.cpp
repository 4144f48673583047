/*
 * Runs all registered tasks from one shared timer and supplies the value animations built on it.
 * Adding a task appends a retained entry and makes sure a timer exists; at each timer call the
 * entries that are due are ticked with the time since their first step, and a false answer marks
 * them removed. Marked entries are unlinked by purge once no walk is in progress, and updateTimer
 * then drops the timer if no live entry remains. A value animation turns the elapsed time into a
 * value through its translator and hands it to its target.
 */
#include "gui/draw/uanimationlist.h"

#include "base/fonetime.h"

#include <windows.h>

#include <cmath>
#include <new>

namespace {

// Clearing the list also drops the timer, since updateTimer then counts no live entry.
bool removeAllAtExit ()
{
	UAnimationList::removeAll ();
	return true;
}

OneTimeProcedure animationTimerExit (false, &removeAllAtExit, "AnimationTimer", 50);

} // namespace

// ---- UAnimationEntry ------------------------------------------------------------------------------------------

UAnimationEntry::UAnimationEntry (IAnimationTask* newTarget, const void* newKey, uint32 newInterval)
: target (newTarget)
, key (newKey)
, interval (newInterval)
{
	if (target)
		target->addRef ();
}

UAnimationEntry::~UAnimationEntry ()
{
	if (target)
		target->release ();
}

// ---- UAnimationList -------------------------------------------------------------------------------------------

UAnimationList& UAnimationList::instance ()
{
	static UAnimationList list;
	return list;
}

UAnimationList::~UAnimationList ()
{
	if (timer)
	{
		timer->stop ();
		timer->release ();
		timer = nullptr;
	}
	// Entries left at exit are dropped without releasing their tasks: their
	// objects may already be gone with the other statics.
}

bool UAnimationList::addTask (IAnimationTask* target, const void* key, uint32 interval)
{
	UAnimationList& list = instance ();
	auto* entry = new (std::nothrow) UAnimationEntry (target, key, interval);
	if (!entry)
		return false;
	// Appending at the tail keeps the order of registration. A task added from within a tick is
	// reached in the same walk, because onTimer reads the next pointer after the tick.
	UAnimationEntry** tail = &list.first;
	while (*tail)
		tail = &(*tail)->next;
	*tail = entry;
	return list.updateTimer ();
}

void UAnimationList::removeByKey (const void* key)
{
	UAnimationList& list = instance ();
	// Entries are marked first and unlinked by purge. When a task calls this from its tick, purge
	// does nothing and the walk in onTimer skips the marked entries.
	for (UAnimationEntry* entry = list.first; entry; entry = entry->next)
		if (entry->key == key && !entry->removed)
			entry->removed = true;
	list.purge ();
	list.updateTimer ();
}

bool UAnimationList::contains (const void* key)
{
	for (UAnimationEntry* entry = instance ().first; entry; entry = entry->next)
		if (entry->key == key && !entry->removed)
			return true;
	return false;
}

bool UAnimationList::finishByKey (const void* key)
{
	UAnimationList& list = instance ();
	bool finished = false;
	// finish calls into foreign code that may come back to removeByKey; the raised counter keeps
	// the entries linked until this loop is through.
	list.walking++;
	for (UAnimationEntry* entry = list.first; entry; entry = entry->next)
	{
		if (entry->key != key || entry->removed || !entry->target)
			continue;
		IFinishableAnimation* finishable = nullptr;
		if (entry->target->queryInterface (IFinishableAnimation::iid, reinterpret_cast<void**> (&finishable)) !=
		        kResultOk ||
		    !finishable)
			continue;
		bool done = finishable->finish ();
		finishable->release ();
		// An entry whose finish reports false stays registered and goes on ticking.
		if (done)
		{
			entry->removed = true;
			finished = true;
		}
	}
	list.walking--;
	list.purge ();
	list.updateTimer ();
	return finished;
}

void UAnimationList::removeAll ()
{
	UAnimationList& list = instance ();
	for (UAnimationEntry* entry = list.first; entry; entry = entry->next)
		entry->removed = true;
	list.purge ();
	list.updateTimer ();
}

int32 UAnimationList::countEntries () const
{
	int32 count = 0;
	for (UAnimationEntry* entry = first; entry; entry = entry->next)
		if (!entry->removed)
			count++;
	return count;
}

void UAnimationList::onTimer (Timer* /*timer*/)
{
	// Differences of tick counts are taken unsigned, so they stay right when
	// the count wraps.
	const uint32 now = static_cast<uint32> (GetTickCount ());
	walking++;
	for (UAnimationEntry* entry = first; entry; entry = entry->next)
	{
		if (entry->removed)
			continue;
		if (!entry->target)
		{
			entry->removed = true;  // nothing to step
			continue;
		}
		if (!entry->started)
		{
			// Time counts from the first step, not from addTask, so the first tick gets an elapsed
			// time of 0.
			entry->startTick = now;
			entry->started = true;
		}
		// The first step is not delayed by the interval. With interval 100 and a last step at
		// 1000, a call at 1090 is skipped and one at 1100 steps. Across a wrap, 0x0000000A -
		// 0xFFFFFFF0 gives 26.
		if (entry->stepped && entry->interval != 0 && now - entry->lastTick < entry->interval)
			continue;
		entry->lastTick = now;
		entry->stepped = true;
		// Entry and task are held for the step: the step may remove its own
		// entry or others.
		entry->addRef ();
		IAnimationTask* task = entry->target;
		task->addRef ();
		bool goOn = task->tick (now - entry->startTick);
		task->release ();
		if (!goOn)
			entry->removed = true;
		entry->release ();
	}
	walking--;
	purge ();
	updateTimer ();
}

void UAnimationList::purge ()
{
	// walking counts nested walks; unlinking waits for the outermost one, whose loop still needs
	// the next pointers.
	if (walking > 0)
		return;
	// Unlink first, release afterwards: a task's destructor may come back here.
	UAnimationEntry* dropped = nullptr;
	UAnimationEntry** link = &first;
	// link addresses the pointer that leads to the entry, so removing the first entry needs no
	// special case.
	while (*link)
	{
		UAnimationEntry* entry = *link;
		if (entry->removed)
		{
			*link = entry->next;
			entry->next = dropped;
			dropped = entry;
		}
		else
			link = &entry->next;
	}
	while (dropped)
	{
		// Read before the release, which may destroy the entry.
		UAnimationEntry* next = dropped->next;
		dropped->release ();
		dropped = next;
	}
}

// Has to follow each change of the entries. The result is false just when a timer was wanted and
// could not be made.
bool UAnimationList::updateTimer ()
{
	bool wanted = countEntries () > 0;
	if (wanted && !timer)
	{
		timer = Timer::create (this, 10);
		return timer != nullptr;
	}
	if (!wanted && timer)
	{
		Timer* old = timer;
		// Cleared before the timer is stopped, so that a call coming back here finds no timer to
		// release twice.
		timer = nullptr;
		old->stop ();
		old->release ();
	}
	return true;
}

// ---- Translators ----------------------------------------------------------------------------------------------

UInterpolatingTranslatorBase::UInterpolatingTranslatorBase (double start, double end, uint32 newDuration,
                                                            int32 newEndMode)
: startValue (start)
, endValue (end)
, duration (newDuration)
, endMode (newEndMode)
{
}

tresult UInterpolatingTranslatorBase::queryInterface (const uint8* iid, void** obj)
{
	if (IValueTranslator::iid == iid)
	{
		addRef ();
		*obj = static_cast<IValueTranslator*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

int32 UInterpolatingTranslatorBase::translate (uint32 elapsed, double& value)
{
	// Also guards the divisions below. UValueAnimation::tick ends on kNoValue without setting a
	// value.
	if (duration == 0)
		return kNoValue;
	uint32 t = elapsed;
	// An elapsed time equal to the duration still runs the curve at 1 and reports kRunning; the
	// final answer comes with a later tick. For duration 200, 200 is running and 210 is final.
	if (t > duration)
	{
		switch (endMode)
		{
			case kStopAtEnd:
				value = endValue;
				return kFinal;
			case kRestart:
				t = t % duration;
				break;
			case kBackOnce:
			case kBackAndForth:
			{
				// Even cycles run forward, odd ones back. With duration 200, 250 is cycle 1 and
				// gives t = 200 - 50 = 150; at 400 cycle 2 begins, where kBackOnce ends on the
				// start value.
				uint32 cycles = t / duration;
				if (endMode == kBackOnce && cycles > 1)
				{
					value = startValue;
					return kFinal;
				}
				t = (cycles % 2 == 0) ? t % duration : duration - t % duration;
				break;
			}
			default:
				break;
		}
	}
	value = curve (static_cast<double> (t) / static_cast<double> (duration));
	return kRunning;
}

double ULinearTranslator::curve (double u) const
{
	return (1.0 - u) * startValue + u * endValue;
}

UCurveTranslator::UCurveTranslator (double start, double control, double end, uint32 newDuration, int32 newEndMode)
: UInterpolatingTranslatorBase (start, end, newDuration, newEndMode)
, controlValue (control)
{
}

double UCurveTranslator::curve (double u) const
{
	// A quadratic Bezier curve: the control value pulls the path without being reached as a rule.
	// Start 0, control 100 and end 0 give 50 at u = 0.5.
	return (1.0 - u) * (1.0 - u) * startValue + 2.0 * u * (1.0 - u) * controlValue + u * u * endValue;
}

double UEaseInOutTranslator::curve (double u) const
{
	// Two cubic halves that meet in the middle value, slow at both ends. From 0 to 100, u = 0.25
	// gives 6.25, u = 0.5 gives 50 and u = 0.75 gives 93.75.
	double middle = (startValue + endValue) / 2.0;
	if (u < 0.5)
	{
		double cube = 8.0 * u * u * u;
		return (1.0 - cube) * startValue + cube * middle;
	}
	double w = std::pow (2.0 * u - 2.0, 3.0) + 1.0;
	return middle * (1.0 - w) + w * endValue;
}

// ---- UValueAnimation ------------------------------------------------------------------------------------------

UValueAnimation::UValueAnimation (IAnimationValueTarget* newTarget, int32 newTag, IValueTranslator* newTranslator)
: target (newTarget)
, tag (newTag)
, translator (newTranslator)
{
	if (target)
		target->addRef ();
}

UValueAnimation::~UValueAnimation ()
{
	if (translator)
		translator->release ();
	if (target)
		target->release ();
}

tresult UValueAnimation::queryInterface (const uint8* iid, void** obj)
{
	if (IAnimationTask::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAnimationTask*> (this);
		return kResultOk;
	}
	if (IFinishableAnimation::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFinishableAnimation*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool UValueAnimation::tick (uint32 elapsed)
{
	if (!target || !translator)
		return false;
	double value = 0.0;
	int32 result = translator->translate (elapsed, value);
	if (result != IValueTranslator::kRunning && result != IValueTranslator::kFinal)
		return false;
	// lastValue begins as 0, so a start value of 0 would look unchanged; the test for elapsed 0
	// delivers it all the same. Later repeats of a value are not sent again.
	bool changed = elapsed == 0 || value != lastValue;
	lastValue = value;
	// A target that refuses the value ends the animation.
	if (changed && !target->setAnimationValue (tag, value))
		return false;
	return result == IValueTranslator::kRunning;
}

bool UValueAnimation::finish ()
{
	if (!target || !translator)
		return false;
	// Only an interpolation that stops at its end has an end to jump to.
	auto* interpolating = dynamic_cast<UInterpolatingTranslatorBase*> (translator);
	if (!interpolating || interpolating->getEndMode () != UInterpolatingTranslatorBase::kStopAtEnd)
		return false;
	// The result is the target's answer, on which finishByKey decides whether to remove the entry.
	return target->setAnimationValue (tag, interpolating->getEndValue ());
}

// ---- Starting value animations --------------------------------------------------------------------------------

bool startValueAnimation (IAnimationValueTarget* target, int32 tag, IValueTranslator* translator, const void* key)
{
	auto* animation = new (std::nothrow) UValueAnimation (target, tag, translator);
	if (!animation)
	{
		// The caller has given its reference away, so it must be released here when no animation
		// can take it over.
		if (translator)
			translator->release ();
		return false;
	}
	bool result = UAnimationList::addTask (static_cast<IAnimationTask*> (animation), key, 0);
	// The list entry holds its own reference; from here on it alone keeps the animation alive.
	animation->release ();
	return result;
}

bool animateValue (IAnimationValueTarget* target, int32 tag, double start, double end, uint32 duration,
                   const void* key)
{
	// End mode 0 is kStopAtEnd, which lets finishByKey jump to the end value. If the translator
	// could not be allocated, the animation ends at its first tick.
	return startValueAnimation (target, tag, new (std::nothrow) UEaseInOutTranslator (start, end, duration, 0), key);
}

bool animateValueLinear (IAnimationValueTarget* target, int32 tag, double start, double end, uint32 duration,
                         const void* key)
{
	return startValueAnimation (target, tag, new (std::nothrow) ULinearTranslator (start, end, duration, 0), key);
}

bool animateValueCurve (IAnimationValueTarget* target, int32 tag, double start, double control, double end,
                        uint32 duration, const void* key)
{
	return startValueAnimation (target, tag,
	                            new (std::nothrow) UCurveTranslator (start, control, end, duration, 0), key);
}
