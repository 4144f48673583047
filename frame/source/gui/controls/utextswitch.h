#pragma once
// UTextSwitch: a bitmap switch that shows its name as a caption, over its
// bitmap or on a button the scheme draws, sizes itself to the caption and
// edits it in place on a double click; UStateTextSwitch shows one of two
// texts by its state.

#include "gui/controls/ubitmapswitch.h"
#include "gui/draw/ufont.h"

class UColor;
class UStringValue;
class UTextEdit;

// Reference counted like every view; GUI thread only. The caption is the
// view's name; editValue holds it for the in-place editor.
class UTextSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UTextSwitch, USwitch)

	// Text flags of the caption drawing.
	static constexpr int32 kTextLeft = 0x1;
	static constexpr int32 kTextTop = 0x10;
	// The extra width of the automatic width, without and with text flags.
	static constexpr int32 kAutoWidthExtra = 25;
	static constexpr int32 kAutoWidthExtraFlagged = 10;
	// The editor's text-display style.
	static constexpr int32 kEditorStyle = 0x20;

	// Its own plain value; with style bit 0x4000 the caption is in the
	// scheme's "labelcolor".
	UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style);
	UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style, UValue* value);
	// The caption is the string value's current text; the value is counted.
	UTextSwitch (const URect& frame, UBitmap* bitmap, int32 style, UValue* value, UStringValue* text);
	UTextSwitch ();
	// Shares the edit value; no editor.
	UTextSwitch (const UTextSwitch& other);
	~UTextSwitch () override;

	// A change of the open editor ends the edit through "Remove EditControl".
	void objectChanged (CmObject* object, int32 message) override;
	// "Remove EditControl": the editor goes and its text becomes the name.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// A double click on an "edit" switch opens the in-place editor.
	bool mouseDown (const UPoint& where) override;
	// With "autowidth" the switch also gains "respectwidth" for good and
	// sizes itself to a changed name.
	void setName (const char8* text) override;
	// The automatic width; the margins are not used.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// Width of the name in the caption font.
	virtual int32 getTextWidth ();
	// The caption in the rectangle in the colour. A non-zero text offset adds
	// the left or top flag to the text flags for good.
	virtual void drawText (UDrawPort& port, const URect& rect, const UColor& color);

	void setFont (const UFont& newFont) { font = newFont; }
	const UFont& getFont () const { return font; }
	void setTextOffset (const UPoint& offset) { textOffset = offset; }
	const UPoint& getTextOffset () const { return textOffset; }
	void setTextFlags (int32 flags) { textFlags = flags; }
	int32 getTextFlags () const { return textFlags; }
	// Borrowed.
	UStringValue* getEditValue () const { return editValue; }
	// Borrowed; null while no edit is open.
	UTextEdit* getEditor () const { return editor; }

protected:
	// Whether the click under way is the second of a double click.
	virtual bool isDoubleClick ();
	// The name, in capitals with "allcaps".
	String getCaption () const;
	bool isOn ();
	bool isHighlighted ();
	void openEditor ();
	void removeEditor ();

	UFont font;
	UPoint textOffset;
	UStringValue* editValue = nullptr;
	UTextEdit* editor = nullptr;
	int32 textFlags = 0;
};

// A bitmap switch that draws one of two texts over its frame: the off text
// or the on text, each in its own font, inside a text rectangle.
class UStateTextSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UStateTextSwitch, USwitch)

	// Both fonts are the scheme's "dataXL" in opaque black; the text rectangle
	// covers the frame.
	UStateTextSwitch (const URect& frame, UBitmap* bitmap, const char8* offText, const char8* onText, int32 style);
	UStateTextSwitch (const URect& frame, UBitmap* bitmap, const char8* offText, const char8* onText, UValue* value,
	                  int32 style);
	UStateTextSwitch ();
	UStateTextSwitch (const UStateTextSwitch& other);

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	void setTextRect (const URect& rect);
	const URect& getTextRect () const { return textRect; }
	void setOnFont (const UFont& newFont) { onFont = newFont; }
	void setOffFont (const UFont& newFont) { offFont = newFont; }

protected:
	UFont onFont;
	UFont offFont;
	FString onText;
	FString offText;
	URect textRect;
};
