#pragma once
// Value animations: a number run from a start to an end value over a time,
// handed step by step to an animation target. Each animation has an owner,
// through which its code stops or asks about it.

#include "base/funknown.h"
#include "base/ftypes.h"

class CmObject;

// Receives the animated values. Not counted by the animations: the owner
// stops them before the target goes.
class IAnimationTarget: public FUnknown
{
public:
	// False when the target no longer takes the value.
	virtual bool setAnimatedValue (int32 id, double value) = 0;

	static const FUID iid;
};

// Runs from `from` to `to` in durationMs with a cubic ease-in-out: the end
// value is delivered exactly once, at the first step at or after the end.
// GUI thread only. False for a null target or owner.
bool animateValue (IAnimationTarget* target, int32 id, double from, double to, int32 durationMs, CmObject* owner);
// Ends the owner's animations without further steps.
void stopAnimationsOf (CmObject* owner);
bool isAnimating (CmObject* owner);
// Steps every animation to the tick count; the animations' timer calls it.
void stepAnimations (uint32 now);
