#pragma once
// UCheckBoxBase: the framework's own drawn check boxes and radio buttons: a
// box at the left edge and a one-line title, bound to a value they switch
// between its minimum (off) and maximum (on). The base does the state, the
// mouse, the space key, the title, the focus frame and the automatic width;
// the concrete classes draw the box. UCustomCheckBox draws a check mark,
// UCrossCheckBox a cross.

#include "gui/app/ucontrol.h"
#include "gui/draw/ufont.h"

class UDrawPort;
class UColor;
struct UKeyCode;

// Reference counted like every view; GUI thread only. The title is the
// view's name. "On" means the value's integer differs from its minimum.
class UCheckBoxBase: public UControl
{
public:
	DECLARE_CMCLASS (UCheckBoxBase, UControl)

	enum Flags : uint16
	{
		kRadio = 1,    // a click or Space only switches on
		kOwnFont = 2,  // the title in the own font instead of the scheme's "label"
		kPush = 4      // a click switches on and at once off again
	};

	// A null value: the control's own value. Fits its width at once.
	UCheckBoxBase (const URect& frame, UValue* value, const char8* title);
	UCheckBoxBase ();
	// The control, the font and the flags.
	UCheckBoxBase (const UCheckBoxBase& other);
	~UCheckBoxBase () override;
	CmObject* clone () override;

	// Draws the box, then the title; no background.
	bool passRectToSubviews (const URect& rect) override;
	// Tracks the mouse until the button goes up; always handled.
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	void drawFocus (bool focused) override;
	// Renames and fits the width.
	void setName (const char8* text) override;
	void setName16 (const char16* text) override;
	// Fits the width to the box and the title; the margins are not used.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// The default scheme's font of the index in colour and style; sets the
	// own-font flag and fits the width.
	virtual void setSchemeFont (int32 fontIndex, const UColor& color, int32 fontStyle);
	virtual void setFont (const UFont& newFont);
	virtual void drawBox (UDrawPort& port);
	virtual int32 getBoxWidth ();
	// Space; false when the key is not the check box's.
	virtual bool handleScrollKey (const UKeyCode& key);

	uint16 getFlags () const { return flags; }
	void setFlags (uint16 newFlags) { flags = newFlags; }
	const UFont& getFont () const { return font; }
	bool isOn ();
	bool isPressed () const { return (viewFlags & kHighlighted) != 0; }

protected:
	// The scheme's "label" font in the colour for the value's state, or the
	// own font.
	UFont getTitleFont ();
	// The font the width is measured in.
	UFont getMeasureFont ();
	void redrawWhole ();
	// The user's change by the flags' rules.
	void toggle ();
	void switchOn ();

	UFont font;
	uint16 flags = 0;
};

// 13 x 13 frame with a check mark; the default scheme's check box.
class UCustomCheckBox: public UCheckBoxBase
{
public:
	DECLARE_CMCLASS (UCustomCheckBox, UCheckBoxBase)

	UCustomCheckBox (const URect& frame, UValue* value, const char8* title);
	UCustomCheckBox ();
	UCustomCheckBox (const UCustomCheckBox& other);
	~UCustomCheckBox () override;
	CmObject* clone () override;

	void drawBox (UDrawPort& port) override;
	int32 getBoxWidth () override { return kBoxSize; }

	static constexpr int32 kBoxSize = 13;
};

// As UCustomCheckBox, with a cross for the mark. Answers the class name
// "UCheckBoxBase".
class UCrossCheckBox: public UCheckBoxBase
{
public:
	UCrossCheckBox (const URect& frame, UValue* value, const char8* title);
	UCrossCheckBox (const UCrossCheckBox& other);
	CmObject* clone () override;

	void drawBox (UDrawPort& port) override;
	int32 getBoxWidth () override { return UCustomCheckBox::kBoxSize; }
};
