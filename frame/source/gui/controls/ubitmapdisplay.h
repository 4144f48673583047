#pragma once
// UBitmapDisplay: shows one frame of a bitmap strip per integer value, with an
// optional overlay, a dimmed look for a disabled value and blinking while the
// value is not 0.

#include "gui/app/ucontrol.h"

class UBitmap;
class UTimer;

// Holds a reference to each bitmap; owns its blink timer, which exists only
// while a blinking display's value is not 0. Never changes its value.
// Reference counted like every view; GUI thread only.
class UBitmapDisplay: public UControl
{
public:
	DECLARE_CMCLASS (UBitmapDisplay, UControl)

	enum Styles : int32
	{
		kInactiveDimmed = 0x1,
		kInactiveNoDraw = 0x2,
		kHorizontal = 0x4,
		kBlink = 0x8
	};

	static constexpr int32 kBlinkInterval = 350;

	// Any bitmap may be null; without a strip nothing is drawn.
	UBitmapDisplay (const URect& frame, UValue* value, UBitmap* strip, int32 style, UBitmap* overlay,
	                UBitmap* activeOverlay);
	// Its own references to the bitmaps; no blink timer.
	UBitmapDisplay (const UBitmapDisplay& other);
	~UBitmapDisplay () override;

	// A blinking display starts or stops its timer as the value leaves or
	// reaches 0.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is taken and does nothing; "Timer" turns the blink phase.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool canJoinGroup () override { return false; }

	virtual void setOverlay (UBitmap* bitmap);
	virtual void setActiveOverlay (UBitmap* bitmap);

	// Where the overlay lies relative to the centred position.
	void setOffset (const UPoint& offset) { overlayOffset = offset; }
	bool getBlinkPhase () const { return blinkPhase; }
	bool isBlinking () const { return blinkTimer != nullptr; }

private:
	void replace (TRefHolder<UBitmap>& slot, UBitmap* bitmap);
	void stopBlinking ();

	UPoint overlayOffset;
	TRefHolder<UBitmap> strip;
	TRefHolder<UBitmap> overlay;
	TRefHolder<UBitmap> activeOverlay;
	bool blinkPhase = false;
	UTimer* blinkTimer = nullptr;
};
