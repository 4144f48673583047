#pragma once
// UKnob: the rotary value control and the knob mode that all knobs share.

#include "gui/app/ucontrol.h"

class UActiveWindowScope;
class UDrawPort;

// State of one mouse drag of a knob; one per knob, reset at each mouse-down.
struct KnobTrackingState
{
	KnobTrackingState () = default;
	~KnobTrackingState ();
	KnobTrackingState (const KnobTrackingState&) = delete;
	KnobTrackingState& operator= (const KnobTrackingState&) = delete;

	UPoint lastMousePoint;
	bool linear = false;
	bool fine = false;
	bool relative = false;
	float step = 1.f;
	bool firstMove = false;
	UPoint startPoint;
	float startValue = 0.f;
	float currentValue = 0.f;
	double turnCosine = 0.0;
	double turnSine = 0.0;
	float referenceValue = 0.f;
	float jumpLimit = 0.f;
	UActiveWindowScope* windowScope = nullptr;  // owned
};

// A circular control: the value is an angle on a 270-degree arc from half
// past seven clockwise to half past four, or on the whole circle from six
// o'clock. The plain knob draws a grey circle and a line to the value; the
// bitmap knobs replace only the drawing. Reference counted like every view;
// GUI thread only.
class UKnob: public UControl
{
public:
	DECLARE_CMCLASS (UKnob, UControl)

	// Style bits of the knob family.
	enum Styles : int32
	{
		kPopupSlider = 0x2,
		kAlphaDial = 0x4,
		kInvert = 0x8,
		kLinear = 0x10,
		kNoDraw = 0x20,
		kSizable = 0x40,
		kShaped = 0x80,
		kRotateHandle = 0x100,
		kShowValue = 0x200,
		kRollover = 0x400,
		kCentered = 0x800
	};

	// Knob modes.
	enum Modes : int16
	{
		kCircular = 0,
		kRelativeCircular = 1,
		kLinearMode = 2
	};

	// A null value binds the control's default value. The radius is half the
	// width of rect, once and for all.
	UKnob (const URect& rect, int32 style, UValue* value);
	// The copy is idle and has a tracking record of its own.
	UKnob (const UKnob& other);
	~UKnob () override;

	// A horizontal "Wheel" turns the knob like a vertical one.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override { return tracking; }
	bool onMouseLeave (const UPoint& where) override { return !tracking; }
	void onIdle (uint32 ticks) override;
	// Within the circle inscribed in the knob's own area.
	bool isInside (const UPoint& where) const override;
	bool removedFromWindow (UView* parent) override;

	// The plain knob draws its whole background again.
	virtual void eraseHandle (UDrawPort& port, bool force);
	virtual void drawBackground (UDrawPort& port, bool force);
	virtual void drawHandle (UDrawPort& port, const UPoint& point, bool force);

	// The handle point for the value (null: the knob's own value).
	void valueToPoint (UPoint& point, UValue* value = nullptr);
	// The value as shown ("invert" not undone) for a point in view
	// coordinates; never clamped.
	float pointToValue (const UPoint& point) const;
	// Stores 1 - v under "invert"; with notify as an edit.
	void setKnobValue (float v, bool notify, UValue* value = nullptr);
	float getKnobValue (UValue* value = nullptr);
	static float getLinearStep (bool fine) { return fine ? 0.0005f : 0.005f; }

	bool isTracking () const { return tracking; }
	int32 getRadius () const { return radius; }
	const UPoint& getLastHandlePoint () const { return lastHandlePoint; }
	const KnobTrackingState& getTrackingState () const { return *trackingState; }
	// The 360-degree dial: "alphaDial" or a wrapping value.
	bool isFullCircle () const;

	// How every knob follows the mouse, read at each mouse-down: 0 circular,
	// 1 relative circular, 2 linear. Set by the "knobmode" of a description.
	static int16 knobMode;

protected:
	void beginTracking (const UPoint& where);
	// One step of the drag; where stands in for the mouse position when the
	// window cannot tell it.
	void trackMouse (const UPoint& where);
	void endTracking ();
	// Opens the popup slider on the value at anchor (screen coordinates).
	virtual void openPopup (const UPoint& anchor);
	static uint32 currentModifiers ();

	UPoint lastHandlePoint;
	int32 radius = 0;
	bool tracking = false;
	KnobTrackingState* trackingState = nullptr;
};
