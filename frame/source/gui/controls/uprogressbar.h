#pragma once
// UProgressIntValue, the value that progress bars and progress dialogs bind
// to; UCustomProgressBar, a progress bar that the colour scheme draws; and
// ProgressBusyAnimation, its back-and-forth busy display.

#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/draw/uanimation.h"

class UDrawDevice;

// An integer value from 0 to 1 until its range is set. Setting it lets the
// GUI breathe (paints and, now and then, all pending messages), so progress
// shows during long work on the GUI thread; handlers of other messages may
// therefore run before the setter returns. GUI thread only.
class UProgressIntValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UProgressIntValue, UIntValue)

	UProgressIntValue ();
	// Range and value.
	UProgressIntValue (const UProgressIntValue& other);
	CmObject* clone () override;

	void setIntValue (int32 value) override;
};

// Moves a position from 0 to 1 and back by 0.03 every 40 ms and redraws its
// bar each time. Owned by the bar, which it does not hold; the bar stops it
// before it goes.
class ProgressBusyAnimation: public UAnimation
{
public:
	DECLARE_FCLASS (ProgressBusyAnimation, UAnimation)

	explicit ProgressBusyAnimation (UView* bar);

	bool step () override;
	// The default colour scheme draws the busy block at the position.
	void drawBar (UDrawDevice* port, const URect& area);

	float getPosition () const { return position; }
	bool isForward () const { return forward; }

private:
	float position;
	float stepSize;
	bool forward;
};

// Style bits of both progress bars; other bits have no effect on them.
enum ProgressBarStyle : int32
{
	kProgressFramed = 0x1,  // custom bar: a frame, the bar 2 pixels inside it
	kProgressNoText = 0x2,  // custom bar: no percentage text
	kProgressBusy = 0x4     // a busy display instead of the value
};

// Shows its value's position as a bar with "NN %" over it, or the busy
// animation while style kProgressBusy is set. Reference counted like every
// view; GUI thread only.
class UCustomProgressBar: public UControl
{
public:
	DECLARE_CMCLASS (UCustomProgressBar, UControl)

	UCustomProgressBar (const URect& frame, UValue* value, int32 style);
	// Makes its own UProgressIntValue, of which it keeps the only reference.
	UCustomProgressBar (const URect& frame, int32 style);
	UCustomProgressBar ();
	// Same value and style; its own animation.
	UCustomProgressBar (const UCustomProgressBar& other);
	~UCustomProgressBar () override;
	CmObject* clone () override;

	bool draw (const URect& rect) override;
	// Starts or stops the busy animation and redraws.
	void setStyle (int32 newStyle) override;
	bool isInteractive () override { return false; }

	// Style kProgressBusy without an animation: one is made and started;
	// without the style a running one is stopped and released.
	void updateAnimation ();
	// Borrowed; null while not busy.
	ProgressBusyAnimation* getBusyAnimation () const { return animation; }
	// Where the bar is drawn: the whole view, 2 pixels less on every side when framed.
	URect getBarArea ();

private:
	ProgressBusyAnimation* animation;
};
