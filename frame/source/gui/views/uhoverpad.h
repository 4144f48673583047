#pragma once
// UHoverPad: an invisible control that sets its value while the mouse rests
// over it and returns it to 0 some time after the mouse left; HoverHandler,
// the one watcher per window that polls the mouse for all its pads.

#include "collect/cmarray.h"
#include "gui/app/ucontrol.h"

class UTimer;
class UWindow;

// Reference counted like every view; GUI thread only (everything runs
// through timer messages).
class UHoverPad: public UControl
{
public:
	DECLARE_CMCLASS (UHoverPad, UControl)

	// Style bits.
	enum Style : int32
	{
		kHesitate = 0x1,     // wait the show delay, else 1 ms
		kPersist = 0x2,      // wait the hide delay, else 1 ms
		kModified = 0x4,     // only while a modifier key is held
		kOffOnRemove = 0x8   // the value goes to 0 when the pad leaves its window
	};

	// Delays of 0 or less take 75 ms to show and 500 ms to hide.
	UHoverPad (const URect& frame, UValue* value, uint32 style, int32 showDelay, int32 hideDelay, int32 setting);
	UHoverPad (const UHoverPad& other);
	~UHoverPad () override;

	// "Timer" of the show or hide timer; "Wheel" is left to pass on.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// A false notification resets the pad first.
	bool passToSubviews (bool state) override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;
	// A pad's value stands for no plug-in value.
	bool canJoinGroup () override { return false; }

	bool isMouseOver () const { return (hoverState & kMouseOver) != 0; }
	// The hover bit only: the pad draws nothing, so nothing is redrawn.
	bool setMouseOver (bool state) override;
	bool isButtonDown () const { return (hoverState & kButtonDown) != 0; }
	void setButtonDown (bool state);
	bool hasShowTimer () const { return showTimer != nullptr; }
	// The value is not 0, or a show timer runs.
	bool isOnOrPending ();

	void startShowTimer ();
	void startHideTimer ();
	// Both timers dropped and the value back to 0.
	void reset ();

	void setLastPosition (const UPoint& where) { lastPosition = where; }
	int32 getShowDelay () const { return showDelay; }
	int32 getHideDelay () const { return hideDelay; }
	int32 getSetting () const { return setting; }

private:
	enum HoverState : uint32
	{
		kMouseOver = 0x1,
		kButtonDown = 0x2
	};
	enum TimerTag : int32
	{
		kShowTag = 1000,
		kHideTag = 2000
	};

	void showTimerFired ();
	void hideTimerFired ();
	void dropTimer (UTimer*& timer);
	void setValueAsEdit (int32 v);

	UTimer* showTimer = nullptr;
	UTimer* hideTimer = nullptr;
	int32 showDelay;
	int32 hideDelay;
	int32 setting;
	uint32 hoverState = 0;
	UPoint lastPosition;  // window coordinates
};

// Stored in its window's attributes as "HoverHandler" (the attributes own it).
// Holds no references to its pads: each takes itself out when it leaves the
// window. GUI thread only.
class HoverHandler: public CmObject
{
public:
	DECLARE_CMCLASS (HoverHandler, CmObject)

	explicit HoverHandler (UWindow* window);
	~HoverHandler () override;

	// The window's handler, made and stored when it has none; null without a
	// window or memory.
	static HoverHandler* forWindow (UWindow* window);

	void addPad (UHoverPad* pad);
	void removePad (UHoverPad* pad);
	int32 countPads () const { return pads.getCount (); }

	// "Timer" polls.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override { return nullptr; }

	// Compares the mouse with every pad and starts their timers.
	void poll ();

private:
	void resetAll ();

	UWindow* window;  // not counted: the window owns the handler
	UTimer* pollTimer;
	UPoint lastPosition;
	bool positionKnown = false;
	CmArray pads;
};
