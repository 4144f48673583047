#pragma once
// UAnimation: a timed animation. Only what an animated bitmap asks of one
// exists so far: drawing in the bitmap's place.

#include "collect/cmobject.h"

class UDrawDevice;
class URect;

class UAnimation: public CmObject
{
public:
	DECLARE_FCLASS (UAnimation, CmObject)

	// Draws in place of the bitmap it runs on; false leaves the drawing to
	// the bitmap.
	virtual bool draw (UDrawDevice& /*port*/, const URect& /*source*/, const URect& /*dest*/) { return false; }

	// ---- Flags, interval and target ----
	enum Flags : uint16
	{
		kRepeatMask = 0x000F,  // 0 plays one cycle, anything else repeats
		kModeMask = 0x00F0,    // 0x10 forward, 0x20 backward, 0x40 interrupt
		kStopped = 0x1000
	};

	// target: usually a view; not retained.
	explicit UAnimation (CmObject* target = nullptr) : target (target) {}

	void setRepeat (uint16 word) { flags = uint16 ((flags & ~kRepeatMask) | (word & kRepeatMask)); }
	uint16 getRepeat () const { return flags & kRepeatMask; }
	void setMode (uint16 word) { flags = uint16 ((flags & ~kModeMask) | (word & kModeMask)); }
	uint16 getMode () const { return flags & kModeMask; }
	uint16 getFlags () const { return flags; }
	uint32 getInterval () const { return interval; }
	void setInterval (uint32 milliseconds) { interval = milliseconds; }
	CmObject* getTarget () const { return target; }
	// ---- End of flags, interval and target ----

protected:
	// ---- Flags, interval and target ----
	uint16 flags = kStopped;
	uint32 interval = 0;
	CmObject* target = nullptr;
	// ---- End of flags, interval and target ----
};

// ---- Animation targets ----
// What an animation moves: one numbered parameter at a time. Shares the
// implementing object's reference count.
class IAnimationTarget: public FUnknown
{
public:
	virtual bool setAnimationValue (int32 parameter, double value) = 0;

	static const FUID iid;
};
// ---- End of animation targets ----
