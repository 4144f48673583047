#pragma once
// USlider: the linear value control; a handle moves along a horizontal or
// vertical track and shows the value's normalised position.

#include "gui/app/ucontrol.h"

class UDrawPort;
class UWindow;

// State of one mouse tracking of a slider; one per slider.
struct SliderTracking
{
	// Makes the slider's window active and restores the previous one.
	class WindowGuard
	{
	public:
		explicit WindowGuard (UView* view);
		~WindowGuard ();

	private:
		UWindow* previous = nullptr;
	};

	~SliderTracking () { delete windowGuard; }

	int32 mode = 0;
	UPoint point;
	URect handleRect;
	int32 grab = 0;
	float current = 0.f;
	bool rampActive = false;
	WindowGuard* windowGuard = nullptr;
	bool firstStep = false;
	uint32 lastStepTime = 0;
	int32 stepDelay = 500;
	uint32 now = 0;
	float step = 0.f;
	float bigStep = 0.f;
	int32 offset = 0;
	bool onHandle = false;
	int32 travel = 0;
	float lastPosition = 0.f;
	float startPosition = 0.f;
	float defaultPosition = 0.f;
	bool hasDefault = false;
};

class USlider: public UControl
{
public:
	DECLARE_CMCLASS (USlider, UControl)

	enum Styles : int32
	{
		kVertical = 0x1,
		kVerticalSmall = 0x2,
		kVerticalSmallReversed = 0x4,
		kHorizontal = 0x8,
		kHorizontalSmall = 0x10,
		kHorizontalSmallReversed = 0x20,
		kNoReverse = 0x40,
		kJump = 0x80,
		kTouch = 0x100,
		kRamp = 0x200,
		kBorder = 0x400,
		kPopup = 0x800,
		kVolume = 0x1000,
		kMouseTransparent = 0x2000,
		kRelative = 0x4000,
		kMessageLoop = 0x8000,
		kLightStripLinear = 0x20000,
		kLightStripLinearMax = 0x40000,
		kLightStripBilinear = 0x80000,
		kLightStripAuto = 0x100000,
		kShowAutomatedState = 0x200000
	};

	enum MouseMode : int32
	{
		kModeJump = 0,
		kModeTouch = 1,
		kModeRamp = 2,
		kModeRelative = 3
	};

	USlider (const URect& frame, int32 style, UValue* value);
	USlider (const URect& frame, int32 style, int32 initial, int32 minimum, int32 maximum);
	USlider (const URect& frame, int32 style, int32 initial, int32 minimum, int32 maximum, int32 defaultValue);
	USlider ();
	// The copy starts idle with a tracking record of its own.
	USlider (const USlider& other);
	~USlider () override;

	virtual int32 getHandleSize () { return handleSize; }
	virtual void setHandleSize (int32 size) { handleSize = size; }
	virtual void drawBackground (UDrawPort& port, const URect& updateRect, int32 reserved);
	virtual void drawHandle (UDrawPort& port, const URect& handleRect, int32 reserved);
	virtual void calcHandleRect (URect& result, float position, int32* travel);
	virtual bool calcLightStripRect (const URect& handleRect, URect& result);

	void objectChanged (CmObject* object, int32 message) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool draw (const URect& rect) override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override { return true; }
	bool onMouseLeave (const UPoint& where) override { return !tracking; }
	void onIdle (uint32 ticks) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;
	bool onKeyDown (const UKeyCode& key) override;
	void sizeToFit () override;

	bool isVertical () const { return (style & 0x7) != 0; }
	bool hasRamps () const { return (style & kRamp) && (style & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall)); }
	bool isTracking () const { return tracking; }
	bool isMessageLoop () const { return messageLoop; }
	void setMessageLoop (bool state) { messageLoop = state; }
	float getCachedPosition () const { return cachedPosition; }
	const SliderTracking& getTracking () const { return *trackingState; }

	// Position from a point along the track; the value's own position when
	// the track has no length, so that no number that is not one reaches it.
	float calcPositionFromPoint (const UPoint& point, int32 travel, bool fine, float lastPosition, int32 grab);

	// The process-wide mouse mode for sliders without a mode in their style.
	static void setSliderMode (int16 mode);
	static int16 getSliderMode ();

protected:
	void initHandleSize ();
	bool isLightStrip () const;
	// The value's reversed-display flag, unless "no-reverse".
	bool valueReversed () const;
	bool displayReversed () const;
	void trackMouse (const UPoint& where);
	bool rampStep (const UPoint& where);
	void endTracking ();

	int32 handleSize = 16;
	float cachedPosition = 0.f;
	bool messageLoop = false;
	bool tracking = false;
	SliderTracking* trackingState = nullptr;
};
