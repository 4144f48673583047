#pragma once
// UPlatformProgressBar: a progress bar shown by the native progress control.

#include "gui/app/ucontrol.h"

class UTimer;

// Reference counted like every view; GUI thread only.
class UPlatformProgressBar: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformProgressBar, UPlatformControl)

	// Style bits.
	enum Style : int32
	{
		kMarquee = 0x4  // a moving block instead of the value's position
	};

	UPlatformProgressBar (const URect& frame, UValue* value, int32 style);
	// Makes its own UProgressIntValue, of which it keeps the only reference.
	UPlatformProgressBar (const URect& frame, int32 style);
	UPlatformProgressBar ();
	UPlatformProgressBar (const UPlatformProgressBar& other);
	// Stops the marquee timer.
	~UPlatformProgressBar () override;
	CmObject* clone () override;

	// "Timer": the native control steps its marquee; handled.
	int32 handleMessage (FMessage* message) override;
	// While the marquee runs, changes of the own value are not followed.
	void objectChanged (CmObject* object, int32 message) override;
	// Hands the style to the native control and starts or stops the timer.
	void setStyle (int32 newStyle) override;
	bool isInteractive () override { return false; }

	// Marquee without a timer: a 50 ms timer to this control is made; no
	// marquee: the timer is stopped and deleted.
	void updateTimer ();
	// Borrowed; null while no marquee runs.
	UTimer* getMarqueeTimer () const { return timer; }

	bool isMarquee () { return (getStyle () & kMarquee) != 0; }

private:
	UTimer* timer = nullptr;
};
