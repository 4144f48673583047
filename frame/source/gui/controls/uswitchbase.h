#pragma once
// USwitchBase: the common base of bitmap switches and buttons. It keeps the
// switch's filmstrip, picks the frame for the value and the interaction state
// and turns clicks and Return/Enter into value changes by the switch's mode.

#include "gui/app/ucontrol.h"

class FMessage;
class UBitmap;
struct UKeyCode;

// Reference counted like every view; GUI thread only. The low byte of the
// style word is the mode, the bits above it are options.
class USwitchBase: public UControl
{
public:
	DECLARE_CMCLASS (USwitchBase, UControl)

	// Modes (the low byte), then option bits.
	enum Style : int32
	{
		kPush = 0,
		kOnOff = 1,
		kOn = 2,
		kOff = 3,
		kButton = 4,
		kIncrement = 5,
		kMenu = 6,
		kCommandMenu = 7,
		kRepeat = 8,
		kMultiple = 9,
		kNotify = 10,
		kPostMessage = 11,
		kModeMask = 0xFF,
		kImmediate = 0x100,
		kHideInactive = 0x200,
		kRollover = 0x400,
		kNoDraw = 0x800,
		kModifiedClick = 0x1000,
		kClickThrough = 0x2000,
		kDragTransparent = 0x4000,
		kShaped = 0x8000,
		kScheme = 0x10000,
		kFireCommand = 0x20000,
		kRespectWidth = 0x80000,
		kRespectHeight = 0x100000,
		kInvert = 0x200000,
		kOffOnRemove = 0x400000,
		kBlend = 0x800000,
		kAutoWidth = 0x1000000,
		kAutoTextColor = 0x2000000,
		kAllCaps = 0x4000000
	};

	// Repeat pacing of a held "repeat" switch, and the pressed time of a key.
	static constexpr uint32 kFirstRepeatDelay = 650;
	static constexpr uint32 kRepeatDelay = 50;
	static constexpr uint32 kKeyPressTime = 130;

	// A plain boolean value of its own.
	USwitchBase (const URect& frame, UBitmap* bitmap, int32 style);
	// A null value makes the plain boolean value.
	USwitchBase (const URect& frame, UValue* value, UBitmap* bitmap, int32 style);
	USwitchBase ();
	// Shares the bitmaps.
	USwitchBase (const USwitchBase& other);
	~USwitchBase () override;

	// The style word of a "style" text: the mode of the first mode word that
	// stands whole, or-ed with every option word that does.
	static int32 parseStyle (const char8* text);

	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool removedFromWindow (UView* parentView) override;

	// Return and Enter; true when the key was consumed.
	virtual bool handleScrollKey (const UKeyCode& key);
	// Drawn after the view when it can take the focus.
	virtual void showFocus (bool focused);
	// False with "dragtransparent".
	bool canJoinGroup () override;
	// Counted; null takes the bitmap away.
	virtual void setBitmap (UBitmap* newBitmap);
	// A copy of the bitmap at alpha / 255 opacity.
	virtual void setBitmapAlpha (uint8 alpha);

	// Borrowed.
	UBitmap* getBitmap () const { return bitmap; }
	int32 getMode () const { return style & kModeMask; }
	int32 getStateCount ();
	int32 getState ();
	int32 getSubFrameIndex ();
	int32 getFrameIndex ();
	int32 getFrameHeight ();
	int32 getFramesPerState () const { return (style & kRollover) ? 3 : 2; }
	bool isMultiStep ();
	// The desaturated bitmap from the shared cache; null without a bitmap.
	UBitmap* getInactiveBitmap ();
	// "Switch Mouse Down" to the value's owner; false without one.
	bool sendMouseDownMessage ();
	// Stretches the bitmap to the view for "respectwidth" / "respectheight".
	void fitBitmapToView ();

	bool isPressed () const { return (viewFlags & kHighlighted) != 0; }

protected:
	// The live input that the mouse loops read; tests replace these.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	// One round of event processing inside a loop; false ends the loop.
	virtual bool trackMouse ();
	virtual uint32 currentTicks ();
	virtual void pause (uint32 milliseconds);

	void setPressed (bool state);
	void redrawWhole ();
	void returnInactiveBitmap ();
	// Step or maximum, as a press of the switch sets it.
	void pressValue ();
	// Back to the minimum after a press unless the value steps or fires.
	void releaseValue ();
	void waitForRelease ();

	UBitmap* bitmap = nullptr;
	UBitmap* inactiveBitmap = nullptr;
};
