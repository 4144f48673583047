#pragma once
// The process-wide animation list, driven by a 10 ms timer on the GUI thread,
// and the value animations it runs: a value moved from a start to an end over
// a duration through a translator, handed to a value target at every step.

#include "base/fobject.h"
#include "base/ftimer.h"
#include "gui/draw/ianimation.h"

// One task of the list; the entry retains the task, not the key.
class UAnimationEntry: public FObject
{
public:
	UAnimationEntry (IAnimationTask* target, const void* key, uint32 interval);
	~UAnimationEntry () override;

	IAnimationTask* target;
	const void* key;
	uint32 interval;        // 0 steps at every tick
	// Tick counts wrap after 49.7 days and may have their top bit set: "not
	// yet" is a flag of its own, never a value of the count.
	uint32 startTick = 0;   // valid once started
	uint32 lastTick = 0;    // valid once stepped
	bool started = false;
	bool stepped = false;
	bool removed = false;   // taken out while the list was being walked
	UAnimationEntry* next = nullptr;
};

class UAnimationList: public ITimerTarget
{
public:
	static UAnimationList& instance ();

	// Appends an entry; false only when the list's timer could not be made
	// (the entry stays and runs once a timer exists).
	static bool addTask (IAnimationTask* target, const void* key, uint32 interval);
	static void removeByKey (const void* key);
	static bool contains (const void* key);
	// Finishes the finishable entries of the key and removes them; true when
	// one was finished.
	static bool finishByKey (const void* key);
	static void removeAll ();

	// One step of every entry due; public for the timer and for tests.
	void onTimer (Timer* timer) override;

	bool hasTimer () const { return timer != nullptr; }
	int32 countEntries () const;

	UAnimationList () = default;
	~UAnimationList ();
	UAnimationList (const UAnimationList&) = delete;
	UAnimationList& operator= (const UAnimationList&) = delete;

private:
	// Starts or stops the timer to match the entries; false when one was
	// wanted and could not be made.
	bool updateTimer ();
	// Unlinks and releases the entries marked removed.
	void purge ();
	void remove (UAnimationEntry* entry);

	Timer* timer = nullptr;
	UAnimationEntry* first = nullptr;
	int32 walking = 0;
};

// Maps time to a value between a start and an end over a duration.
class UInterpolatingTranslatorBase: public FObject, public IValueTranslator
{
public:
	enum EndMode : int32
	{
		kStopAtEnd = 0,
		kRestart = 1,
		kBackOnce = 2,
		kBackAndForth = 3
	};

	DECLARE_FCLASS (UInterpolatingTranslatorBase, FObject)

	UInterpolatingTranslatorBase (double start, double end, uint32 duration, int32 endMode);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	int32 translate (uint32 elapsed, double& value) override;

	double getStartValue () const { return startValue; }
	double getEndValue () const { return endValue; }
	int32 getEndMode () const { return endMode; }

protected:
	// The value at the fraction u (0..1) of the duration.
	virtual double curve (double u) const = 0;

	double startValue;
	double endValue;
	uint32 duration;
	int32 endMode;
};

class ULinearTranslator: public UInterpolatingTranslatorBase
{
public:
	using UInterpolatingTranslatorBase::UInterpolatingTranslatorBase;

protected:
	double curve (double u) const override;
};

class UCurveTranslator: public UInterpolatingTranslatorBase
{
public:
	UCurveTranslator (double start, double control, double end, uint32 duration, int32 endMode);

protected:
	double curve (double u) const override;

	double controlValue;
};

class UEaseInOutTranslator: public UInterpolatingTranslatorBase
{
public:
	using UInterpolatingTranslatorBase::UInterpolatingTranslatorBase;

protected:
	double curve (double u) const override;
};

class UValueAnimation: public FObject, public IAnimationTask, public IFinishableAnimation
{
public:
	// Retains the target; takes over the caller's reference to the translator.
	UValueAnimation (IAnimationValueTarget* target, int32 tag, IValueTranslator* translator);
	~UValueAnimation () override;
	UValueAnimation (const UValueAnimation&) = delete;
	UValueAnimation& operator= (const UValueAnimation&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	bool tick (uint32 elapsed) override;
	bool finish () override;

private:
	IAnimationValueTarget* target;
	int32 tag;
	IValueTranslator* translator;
	double lastValue = 0.0;
};

// Registers a value animation under the key (interval 0); the list keeps it.
bool startValueAnimation (IAnimationValueTarget* target, int32 tag, IValueTranslator* translator, const void* key);
// Ease-in-out, linear and curved movements from start to end, ending there.
bool animateValue (IAnimationValueTarget* target, int32 tag, double start, double end, uint32 duration,
                   const void* key);
bool animateValueLinear (IAnimationValueTarget* target, int32 tag, double start, double end, uint32 duration,
                         const void* key);
bool animateValueCurve (IAnimationValueTarget* target, int32 tag, double start, double control, double end,
                        uint32 duration, const void* key);

// The names views use: the animations keyed by an owner.
inline void stopAnimationsOf (const void* owner)
{
	UAnimationList::removeByKey (owner);
}
inline bool isAnimating (const void* owner)
{
	return UAnimationList::contains (owner);
}
