#pragma once
// UUpDownBox: a drawn pair of arrow buttons that steps its value with
// auto-repeat, or one arrow button that acts as a momentary switch.

#include "gui/app/ucontrol.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"

class UDrawPort;

// Reference counted like every view; GUI thread only. Shows no text. The
// mouse loops run inside mouseDown on the live input of the controller.
class UUpDownBox: public UControl
{
public:
	DECLARE_CMCLASS (UUpDownBox, UControl)

	// Style bits.
	enum Style : int32
	{
		kStacked = 0x1,       // upper button up, lower down
		kSideBySide = 0x2,    // right button up, left down (when kStacked is clear)
		kArrowUp = 0x4,       // single-button arrows, the first set bit counts
		kArrowDown = 0x8,
		kArrowLeft = 0x10,
		kArrowRight = 0x20,
		kInvisible = 0x40,    // draws nothing; the mouse still works
		kAutoRepeat = 0x80,   // single button: repeats while held
		kLed = 0x100
	};

	// A null value gives the control's default value.
	UUpDownBox (const URect& frame, int32 style, UValue* value, const char8* name);
	UUpDownBox ();
	UUpDownBox (const UUpDownBox& other);
	~UUpDownBox () override;

	CmObject* clone () override;
	bool draw (const URect& rect) override;
	// Nothing, and true, while invisible.
	bool invalidAndRedraw (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;

	// One step through the value's controller interface; nothing at the end
	// of the range.
	virtual void stepDown ();
	virtual void stepUp ();

	const UColor& getArrowColor () const { return arrowColor; }
	void setArrowColor (const UColor& color) { arrowColor = color; }
	const UBrush& getBackground () const { return background; }
	void setBackground (const UBrush& brush) { background = brush; }

protected:
	// Live input, overridden by tests that script the mouse.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	// Processes pending input; false when the application ends.
	virtual bool trackMouse ();

	bool isTwoButton () const { return (style & (kStacked | kSideBySide)) != 0; }
	void trackTwoButtons ();
	void trackSingleButton ();
	// 1 the up half, -1 the down half, 0 outside both.
	int32 halfAt (const UPoint& where) const;
	void drawPressed (const Rect& area);

	UColor arrowColor;
	UBrush background;
};
