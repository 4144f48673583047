#pragma once
// UTextDisplay: the one-line text control. It shows its value's text with an
// optional unit, framed or not, with the view's name as a title beside the
// field, in the scheme's fonts and colours. The text edit, the password
// field and the other text controls build on its layout and colour rules.

#include "base/fstring.h"
#include "gui/app/ucontrol.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

class UColorValue;
class UDrawPort;

// Identity object, reference counted like every view; GUI thread only.
class UTextDisplay: public UControl
{
public:
	DECLARE_CMCLASS (UTextDisplay, UControl)

	// The style word: the words of the "style" attribute of text elements.
	enum Style : int32
	{
		kBorder = 0x1,
		kNoTitle = 0x2,
		kTitleRight = 0x4,
		kHideInactive = 0x8,
		kSizeDisplay = 0x10,
		kLed = 0x20,
		kAutoTextColor = 0x40,
		kFitString = 0x80,
		kNoNavigation = 0x100,
		kTransparent = 0x200,
		kShowDefault = 0x400,
		kDoubleClick = 0x800,
		kAutoTooltip = 0x1000,
		kNoDraw = 0x2000,
		kAcceptDrop = 0x4000,
		kFitPath = 0x8000,
		kRightClick = 0x10000,
		kAutoWidth = 0x20000,
		kAllCaps = 0x40000,
		kImmediate = 0x80000,
		kAlwaysNotify = 0x100000,
		kCloseOnReturnEscape = 0x200000,
		kNoFocusRightClick = 0x800000
	};

	// Justification of the text: the words of "just"; 0 centres both ways.
	enum Alignment : int32
	{
		kLeft = 0x1,
		kRight = 0x2,
		kTop = 0x10,
		kBottom = 0x20,
		kWordWrap = 0x40
	};

	enum DrawFlags : uint8
	{
		kOwnFont = 0x2,
		kOwnTitleColor = 0x4
	};

	// The title is the view's name. Without a value the display makes a
	// string value of its own. A negative field width is worked out from the
	// scheme; 0 gives the field the whole width.
	UTextDisplay (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth);
	// Field width 0; the scheme is not applied.
	UTextDisplay ();
	// Shares the background value.
	UTextDisplay (const UTextDisplay& other);
	~UTextDisplay () override;

	CmObject* clone () override;

	// Auto-sizes on a change of the value; redraws on a change of the
	// background value.
	void objectChanged (CmObject* object, int32 message) override;
	// The wheel never changes a text display.
	int32 handleMessage (FMessage* message) override;
	// The frame and title, then the background and the text, inside the field.
	bool draw (const URect& rect) override;
	// Offers the click to the value's owner as "TD Mouse Down" when the
	// control declines it.
	bool mouseDown (const UPoint& where) override;
	bool setEnabled (bool enable) override;
	// With "acceptdrop" (kAcceptDrop) a drag that carries text shows the copy
	// cursor, and dropped text becomes the display's text (a copy, 2).
	// Without it the display takes no part in drags.
	bool onDragEnter (const UPoint& where, UDragPack* pack) override;
	bool onDragLeave (const UPoint& where, UDragPack* pack) override;
	int32 onDrop (const UPoint& where, UDragPack* pack) override;
	// The mark beside the title.
	void drawFocus (bool focused) override;
	void setName (const char8* text) override;
	bool hasTooltip () const override;
	void getTooltip (FString& text, const UPoint& where) override;
	bool setFrame (const URect& rect, bool redraw = true) override;
	bool sizeChanged (const URect& oldSize) override;
	// layoutField.
	void sizeToFit () override;
	// Only for a plug target.
	bool getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName) override;
	UColor getBackgroundColor () const override;

	// The frame round the field and the title beside it.
	virtual void drawDecoration (const URect& rect);
	// One brush shared by all displays, recoloured on every call.
	virtual const UBrush& getBackgroundBrush ();
	// Resizes the frame to title and field, or (auto-sizing) to the text.
	virtual void autoSize (int32 extraWidth, int32 extraHeight);
	// Recomputes the field rectangle from the frame, the border and the field
	// width.
	virtual void layoutField ();
	// Whether the value may be mapped to a plug-in parameter.
	virtual bool isPlugTarget () const { return false; }

	virtual void setFont (const UFont& newFont);
	virtual void setAlignment (int32 bits) { alignment = static_cast<uint8> (bits); }
	// The display depends on it and keeps a reference; null for none.
	virtual void setBackgroundValue (UColorValue* colorValue);
	virtual void setBackgroundBrush (const UBrush& brush);
	// Limited to the frame width.
	virtual void setFieldWidth (int32 width);
	// The value's text; empty while the value is disabled under
	// "hide-inactive".
	virtual void getText (String& text);
	// To the value's text form while the value is enabled.
	virtual void setText (const char16* text);
	virtual void setUnit (const char16* text);
	// One font shared by all displays, filled anew on every call.
	virtual UFont& getDrawFont ();
	virtual void drawText (UDrawPort& port, const URect& rect);
	// A title is shown.
	virtual bool hasText () const;

	void setInset (const UPoint& point) { inset = point; }
	void setTitleColor (const UColor& color);
	int32 getAlignment () const { return alignment; }
	int32 getInsetY () const { return inset.point.y; }
	int32 getTextInsetX () const;
	// "autowidth" without "fit-string" and "fit-path".
	bool isAutoWidth () const;
	void setOwnFont (bool state);
	bool hasOwnFont () const { return (drawFlags & kOwnFont) != 0; }
	void setOwnTitleColor (bool state);
	bool hasOwnTitleColor () const { return (drawFlags & kOwnTitleColor) != 0; }
	bool isHighlighted () const { return (viewFlags & kMouseOver) != 0; }
	void applyFont (UDrawPort& port);
	void applyBackgroundBrush (UDrawPort& port);

	const UFont& getFont () const { return font; }
	int32 getFieldWidth () const { return fieldWidth; }
	// Frame coordinates; the title lies outside it.
	const URect& getFieldRect () const { return fieldRect; }
	const String& getUnit () const { return unit; }
	UColorValue* getBackgroundValue () const { return backgroundValue; }
	const UColor& getGadgetColor () const { return gadgetColor; }

protected:
	// The title as drawn and measured (upper case with "allcaps").
	void getTitle (String& title) const;
	int32 getTitleWidth () const;
	// The extra width of a border: 1 with "led", else both borders.
	int32 getBorderExtra (bool bothSides) const;
	// The text with its unit, as drawn.
	void getDisplayText (String& text);
	bool isValueShownInactive ();
	void drawTitle (UDrawPort& port, const URect& around);
	void applyScheme ();
	void changeFrameTo (const URect& rect);

	UFont font;
	UColor titleColor;
	uint8 alignment = 0;
	uint8 drawFlags = 0;
	UPoint inset;
	int32 fieldWidth = 0;
	String unit;
	UColor gadgetColor;
	UColorValue* backgroundValue = nullptr;
	URect fieldRect;
};
