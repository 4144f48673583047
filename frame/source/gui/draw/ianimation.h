#pragma once
// The interfaces of the animation list: a task stepped by the list, a task
// that can jump to its end, a receiver of animated values and a mapping from
// time to value.

#include "base/funknown.h"

class IAnimationTask: public FUnknown
{
public:
	// One step, elapsed milliseconds since the first; false drops the task.
	virtual bool tick (uint32 elapsed) = 0;

	static const FUID iid;
};

class IFinishableAnimation: public FUnknown
{
public:
	// Jumps to the end at once; true when that was done.
	virtual bool finish () = 0;

	static const FUID iid;
};

class IAnimationValueTarget: public FUnknown
{
public:
	// Each new value; false stops the animation.
	virtual bool setAnimationValue (int32 tag, double value) = 0;

	static const FUID iid;
};

class IValueTranslator: public FUnknown
{
public:
	enum Result : int32
	{
		kNoValue = 0,  // stop
		kRunning = 1,
		kFinal = 2
	};
	virtual int32 translate (uint32 elapsed, double& value) = 0;

	static const FUID iid;
};
