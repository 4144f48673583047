#pragma once
// USwitch: the ordinary bitmap switch, drawing the filmstrip frame that the
// value and the interaction state choose; optionally shaped (hit only on
// visible pixels) and blending (cross-fading between frames).

#include "gui/controls/uswitchbase.h"
#include "gui/draw/ianimation.h"

class UDrawPort;

// The images of one cross-fade. Reference counted; GUI thread only.
class USwitchBlendState: public CmObject
{
public:
	DECLARE_FCLASS (USwitchBlendState, CmObject)

	USwitchBlendState () = default;
	~USwitchBlendState () override;
	USwitchBlendState (const USwitchBlendState&) = delete;
	USwitchBlendState& operator= (const USwitchBlendState&) = delete;

	// Drops the three images.
	void clearImages ();

	int32 alpha = 0;
	int32 drawnAlpha = -1;
	UBitmap* from = nullptr;
	UBitmap* work = nullptr;
	UBitmap* to = nullptr;
	int32 lastFrame = -1;
};

class USwitch: public USwitchBase, public IAnimationValueTarget
{
public:
	DECLARE_CMCLASS (USwitch, USwitchBase)

	// The animation of a fade.
	static constexpr int32 kBlendAnimationId = 1234;
	static constexpr int32 kFadeUpTime = 200;
	static constexpr int32 kFadeDownTime = 800;

	// Both size the switch to its bitmap (or the scheme's button size when
	// there is no bitmap and the frame is empty).
	USwitch (const URect& frame, UBitmap* bitmap, int32 style);
	USwitch (const URect& frame, UValue* value, UBitmap* bitmap, int32 style);
	USwitch ();
	USwitch (const USwitch& other);
	~USwitch () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "GetOpticalClientRect" (with "Threshold"): the painted part of the top
	// frame as "OpticalClient". "Wheel" is refused.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	void getTooltip (FString& text, const UPoint& where) override;
	bool removedFromWindow (UView* parentView) override;

	// Flags with a bit of 5 draw the faded bitmap. False without a bitmap.
	virtual bool drawFrame (UDrawPort& port, int32 flags);
	virtual bool isShaped ();
	// False only where the current frame's pixel could be read and is fully
	// transparent; false also outside the filmstrip.
	virtual bool hitsVisiblePixel (const UPoint& where);

	// FUnknown: the animation framework's value target, then the rest.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return USwitchBase::addRef (); }
	uint32 release () override { return USwitchBase::release (); }

	// The animation framework's value target: the fade's progress 0..255.
	bool setAnimationValue (int32 animationId, double animationValue) override;
	// Mixes the fade at the value; at 255 the fade is over.
	void updateBlend (double animationValue);
	// Borrowed; null until the first frame change of a blending switch.
	USwitchBlendState* getBlendState () const { return blendState; }
	// How long a fade from one frame to the other runs.
	static int32 fadeTime (int32 oldFrame, int32 newFrame) { return newFrame > oldFrame ? kFadeUpTime : kFadeDownTime; }

protected:
	// A view-sized image of the frame; fully transparent for -1 or a frame
	// outside the filmstrip.
	UBitmap* copyFrame (int32 index);
	// Records the frame before an operation that may change it.
	int32 beginFrameWatch (int32 recordedFrame);
	// Starts a fade when the frame changed.
	void endFrameWatch (int32 oldFrame);
	// Runs the fade; without an animation engine it completes at once.
	virtual void startFade (int32 oldFrame, int32 newFrame);
	void sizeToBitmap ();

	USwitchBlendState* blendState = nullptr;
};
