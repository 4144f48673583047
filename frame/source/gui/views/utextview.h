#pragma once
// UTextView: a static multi-line text, wrapped and aligned in the view in its
// own font. It can size itself to the text, follow a string value, and, when
// editable, edit the text in a modal dialog and copy it from its context menu.

#include "gui/app/uview.h"
#include "gui/draw/ufont.h"

class FMessage;

// The text is the view's name. GUI thread only.
class UTextView: public UView
{
public:
	DECLARE_CMCLASS (UTextView, UView)

	enum Style : uint32
	{
		kLeft = 0x1,
		kRight = 0x2,
		kTop = 0x10,
		kBottom = 0x20,
		kWordWrap = 0x40,
		kEdit = 0x1000,
		kFitString = 0x2000,
		kAutoSize = 0x4000
	};

	UTextView ();
	// The frame's size is the least size automatic sizing keeps; a value
	// supplies the text at once and is followed; maxWidth > 0 is where
	// automatic sizing wraps.
	UTextView (const URect& frame, const char8* text, uint32 style, UValue* value, int32 maxWidth);
	// The value is shared with a reference of the copy's own.
	UTextView (const UTextView& other);
	~UTextView () override;

	CmObject* clone () override;
	// The value's change (message 1) sets its text.
	void objectChanged (CmObject* object, int32 message) override;
	// With "edit": "ContextMenu" gains "Copy" (2); "MenuSelect" of tag 1 copies
	// the text (1). Otherwise 0.
	int32 handleMessage (FMessage* message) override;
	// Draws the text; subviews are not drawn.
	bool passRectToSubviews (const URect& rect) override;
	// With "edit" opens the edit dialog; otherwise as any view.
	bool mouseDown (const UPoint& where) override;
	// A different text is stored and drawn at once; the size stays.
	void setName (const char8* text) override;
	bool sizeChanged (const URect& oldSize) override;
	// Fits the view to the text (the margins are not used).
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	// With "auto-size" the view fits the text in the new font.
	virtual void setFont (const UFont& value);

	// The same as setName, for a wide text.
	void setText (const char16* text);
	// The text as a wide text.
	String getText () const;
	const UFont& getFont () const { return font; }
	uint32 getStyle () const { return style; }
	// Empty means the whole view.
	void setTextRect (const URect& rect) { textRect = rect; }
	const URect& getTextRect () const { return textRect; }
	// Receives "Text Edit" with "TextView" after an edit; not retained.
	void setEditListener (CmObject* listener) { editListener = listener; }
	UValue* getValue () const { return value; }
	int32 getMinWidth () const { return minWidth; }
	int32 getMinHeight () const { return minHeight; }
	int32 getMaxWidth () const { return maxWidth; }

private:
	// Stores the text and redraws when it differs.
	void applyText (const String& text);
	// Sets the frame through the parent when there is one.
	void changeFrame (const URect& rect);

	URect textRect;
	UFont font;
	uint32 style = 0;
	CmObject* editListener = nullptr;
	UValue* value = nullptr;
	int32 minWidth = 0;
	int32 minHeight = 0;
	int32 maxWidth = 0;
};
