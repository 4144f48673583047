#pragma once
// UValueBox: a number field that shows its value's text and steps the value
// with arrows, keys, the wheel and the mouse.

#include "gui/controls/utextedit.h"

class URationalValue;
class UUpDownBox;

struct UKeyCode;
class UDrawPort;

// Identity object, reference counted like every view; GUI thread only. The
// mouse loops run inside the mouse handlers on the controller's live input.
class UValueBox: public UTextEdit
{
public:
	DECLARE_CMCLASS (UValueBox, UTextEdit)

	// Style bits (besides those of the text display).
	enum Style : int32
	{
		kNoUpDown = 0x1000000,
		kPopupSlider = 0x2000000,
		kPopupVertiSlider = 0x4000000,
		kNoSlider = 0x8000000,
		kHorizValueBar = 0x10000000,
		kBilinear = 0x20000000,
		kCloseAfterChange = 0x40000000,
		kAltPopupHorizSlider = int32 (0x80000000)
	};

	// A null value gives the box its own UIntValue (0, 100).
	UValueBox (const URect& frame, int32 style, UValue* value, const char8* name, int32 options);
	// Its own UIntValue (minimum, maximum) at initial, with no change pending.
	UValueBox (const URect& frame, int32 style, int32 initial, int32 minimum, int32 maximum, const char8* name,
	           int32 options);
	UValueBox ();
	UValueBox (const UValueBox& other);
	~UValueBox () override;

	CmObject* clone () override;
	// The value bar follows a change of the value at once.
	void objectChanged (CmObject* object, int32 message) override;
	// The frame, arrows, value bar and title, then the text.
	bool draw (const URect& rect) override;
	// The frame round text, arrows and bar, the arrows, the bar and the title.
	void drawDecoration (const URect& rect) override;
	// "Wheel" is always handled.
	int32 handleMessage (FMessage* message) override;
	bool onKeyDown (const UKeyCode& key) override;
	// Presses on the text area: the mouse mode decides.
	bool mouseDown (const UPoint& where) override;
	// Presses on the arrows reach mouseClick.
	bool mouseDownOutside (const UPoint& where) override;
	bool isFocusable () const override;
	void sizeToFit () override;
	// A titled box fits its frame to the text, the title and the arrows; the
	// margins are not used.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	virtual bool handleScrollKey (const UKeyCode& key);
	// No focus mark.
	virtual void showFocus (bool /*focused*/) {}
	// A press on the arrows or the value bar (frame coordinates).
	virtual bool mouseClick (const UPoint& where);
	bool canJoinGroup () override { return true; }

	// The construction steps for a default-constructed box; true.
	bool initialize ();
	void beginEdit ();
	// Closes the window with "close-after-change".
	void endEdit ();
	// Changes the value by delta steps; callers bracket it with an edit.
	void step (int32 delta);
	void setRightClickable (bool state);
	// Shows the popup slider for the value and runs it until it closes.
	virtual void openPopupSlider (bool horizontal);

	static int32 getMouseMode ();
	static void setMouseMode (int32 mode);
	// The mouse mode as the preference "Value Box/Time Control Mode" under
	// Editing / Controls; nothing without the preference manager.
	static void registerMouseModePreference ();

protected:
	// Live input, overridden by tests that script the mouse.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool trackMouse ();
	// The buttons and modifier keys of the press being handled.
	virtual uint16 pressButtons ();
	virtual uint32 pressModifiers ();
	virtual bool isDoubleClick ();
	virtual void pause (uint32 milliseconds);

	void construct ();
	bool reversed ();
	bool trackArrows ();
	bool trackMiddleButton (const UPoint& where);
	bool repeatClicks (bool up);
	bool dragSteps ();
	// The 3-pixel handle of the value bar at the value's position.
	Rect getHandleRect (const Rect& bar);
	int32 dataFieldBorder ();
	// What a title beside the box takes of its width.
	int32 titleRoom ();
	// The size rect widened over the arrows and the value bar.
	Rect getBoxRect () const;
	// pressed: 0 none, 1 the upper arrow, 2 the lower.
	void drawArrows (UDrawPort& port, int32 pressed);
	void drawValueBar (UDrawPort& port);
};

// A rational value shown as text between two up-down boxes that step its
// numerator (left) and denominator (right). Identity object, reference
// counted like every view; GUI thread only. The three subviews belong to the
// view tree; the fields are plain links. A copy shares the subviews of the box
// it was copied from, whose up-down boxes report to that box: the copy holds
// a reference to it.
class URationalValueBox: public UTextDisplay
{
public:
	DECLARE_CMCLASS (URationalValueBox, UTextDisplay)

	// A null value gives the box its own URationalValue.
	URationalValueBox (const URect& frame, int32 style, const char8* name, URationalValue* value);
	URationalValueBox (const URationalValueBox& other);
	~URationalValueBox () override;

	// The rational value follows its up-down boxes (tags 6 and 7), and they
	// follow it.
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	// Only the subviews are drawn.
	bool passRectToSubviews (const URect& rect) override { return UView::passRectToSubviews (rect); }
	bool invalidAndRedraw (const URect& /*rect*/) override { return true; }
	void setStyle (int32 newStyle) override;
	bool canJoinGroup () override { return true; }
	void setFont (const UFont& newFont) override;
	void setTextAlignment (int32 flags);
	void setBackground (const UBrush& brush);

	// Borrowed.
	UValue* getNumeratorValue () const;
	UValue* getDenominatorValue () const;
	void setNumeratorValue (UValue* numerator);
	void setDenominatorValue (UValue* denominator);

	UTextEdit* getEditField () const { return editField; }
	UUpDownBox* getNumeratorBox () const { return numeratorBox; }
	UUpDownBox* getDenominatorBox () const { return denominatorBox; }

protected:
	// The bound rational value, also behind a proxy; null for any other.
	URationalValue* rationalValue ();

	UTextEdit* editField = nullptr;
	UUpDownBox* numeratorBox = nullptr;
	UUpDownBox* denominatorBox = nullptr;

private:
	URationalValueBox* copiedFrom = nullptr;  // held
};
