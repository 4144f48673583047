#pragma once
// UAnimation: an animation stepped picture by picture by the process-wide
// animation list; when it ends by itself it sends "AnimationDone" to its
// target and notifies its dependents.

#include "collect/cmobject.h"
#include "gui/draw/ianimation.h"

class UDrawDevice;
class URect;

class UAnimation: public CmObject, public IAnimationTask
{
public:
	DECLARE_FCLASS (UAnimation, CmObject)

	enum Flags : uint16
	{
		kRepeatMask = 0x000F,  // 0 plays one cycle, anything else repeats
		kModeMask = 0x00F0,    // 0x10 forward, 0x20 backward, 0x40 interrupt
		kForward = 0x0010,
		kBackward = 0x0020,
		kInterrupt = 0x0040,
		kDoneDrawDisable = 0x0100,
		kDoneDrawNothing = 0x0200,
		kStopped = 0x1000
	};

	// target: usually a view; not retained.
	explicit UAnimation (CmObject* target = nullptr, uint32 interval = 0);
	// Flags, interval and target; not registered.
	UAnimation (const UAnimation& other);
	~UAnimation () override;
	UAnimation& operator= (const UAnimation&) = delete;

	CmObject* clone () override;

	// FUnknown: IAnimationTask, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// Draws the current picture in place of a bitmap; false leaves the
	// drawing to the bitmap.
	virtual bool draw (UDrawDevice& /*port*/, const URect& /*source*/, const URect& /*dest*/) { return false; }
	// Sets the first picture before the animation is registered.
	virtual bool prepare () { return true; }
	// One picture on; false ends the animation.
	virtual bool step () { return false; }

	// IAnimationTask
	bool tick (uint32 elapsed) override;

	// Only a stopped animation starts; a natural end leaves it unstopped, so
	// it must be stopped before it can start again.
	bool start ();
	void stop ();
	// Asks the animation to end by its own rules.
	void stopAtEnd ();
	bool isStopped () const { return (flags & kStopped) != 0; }

	void setRepeat (uint16 word) { flags = uint16 ((flags & ~kRepeatMask) | (word & kRepeatMask)); }
	uint16 getRepeat () const { return flags & kRepeatMask; }
	void setMode (uint16 word) { flags = uint16 ((flags & ~kModeMask) | (word & kModeMask)); }
	uint16 getMode () const { return flags & kModeMask; }
	uint16 getFlags () const { return flags; }
	void setFlags (uint16 value) { flags = value; }
	uint32 getInterval () const { return interval; }
	void setInterval (uint32 milliseconds) { interval = milliseconds; }
	CmObject* getTarget () const { return target; }

	// Invalidates a view target; with updateWindow its window redraws at once.
	void invalidateTarget (bool updateWindow);

protected:
	uint16 flags = kStopped;
	uint32 interval = 0;
	CmObject* target = nullptr;
};

// What the scroll view and other views name the receiver of animated values.
using IAnimationTarget = IAnimationValueTarget;
