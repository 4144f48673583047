#pragma once
// UTextEdit: the editable one-line text field. While it is edited a native
// edit field lies over its text; when editing ends the typed text goes to
// the value. ULabeledTextEdit: a field that shows a grey hint while empty.

#include "gui/controls/utextdisplay.h"

class IPlatformTextEdit;
class UBitmap;

// Identity object, reference counted like every view; GUI thread only.
class UTextEdit: public UTextDisplay
{
public:
	DECLARE_CMCLASS (UTextEdit, UTextDisplay)

	UTextEdit (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth);
	// Over a new string value holding the text.
	UTextEdit (const URect& frame, int32 style, const char16* text, const char8* title, int32 fieldWidth);
	UTextEdit ();
	// Not editing.
	UTextEdit (const UTextEdit& other);
	// An open edit field is dropped without committing.
	~UTextEdit () override;

	CmObject* clone () override;

	// While editing, a new text of the value replaces the field's.
	void objectChanged (CmObject* object, int32 message) override;
	// "SyncValue"; while editing, the Edit menu items are the field's.
	int32 handleMessage (FMessage* message) override;
	bool draw (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	bool removedFromWindow (UView* parentView) override;
	// Ignored while editing.
	void setValue (UValue* newValue) override;
	void setStyle (int32 newStyle) override;
	bool isPlugTarget () const override { return true; }
	// While editing, the field's text.
	void getText (String& text) override;
	// While editing, into the field; otherwise committed to the value.
	void setText (const char16* text) override;
	// The field's text changed (a character or a paste).
	virtual void textEdited ();

	// Opens the edit field over the text; true when one is open.
	bool beginEdit ();
	// Closes it; commit hands the text to the value (unchanged text only
	// when ended by a key, or with "always-notify").
	void endEdit (bool commit, bool byKey);
	bool isEditing () const { return editControl != nullptr; }
	// The field accepts typing: the value is enabled.
	bool isEditable () const;
	void setSelection (int32 start, int32 end);
	// False when not editing.
	bool getSelection (int32& start, int32& end);
	// Borrowed; null when not editing.
	IPlatformTextEdit* getEditControl () const { return editControl; }

protected:
	void applyStyleFlags ();
	void commitText (const char16* text);

	IPlatformTextEdit* editControl = nullptr;
};

class ULabeledTextEdit: public UTextEdit
{
public:
	DECLARE_CMCLASS (ULabeledTextEdit, UTextEdit)

	enum { kHover = 0x1000000 };

	// The field keeps a reference to the bitmap; either may be null.
	ULabeledTextEdit (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth,
	                  UBitmap* bitmap, const char16* hint);
	ULabeledTextEdit (const URect& frame, int32 style, const char16* text, const char8* title, int32 fieldWidth,
	                  UBitmap* bitmap, const char16* hint);
	ULabeledTextEdit ();
	ULabeledTextEdit (const ULabeledTextEdit& other);
	~ULabeledTextEdit () override;

	CmObject* clone () override;

	// The hint over an empty, unfocused field under the mouse.
	bool draw (const URect& rect) override;
	// With the style exactly "hover": the highlight follows the mouse.
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;

	void setLabelString (const char16* text);
	void setLabelBitmap (UBitmap* bitmap);
	const String& getLabelString () const { return labelString; }
	int32 getLabelStringWidth () const { return labelStringWidth; }
	int32 getLabelBitmapWidth () const { return labelBitmapWidth; }

private:
	UBitmap* labelBitmap = nullptr;
	String labelString;
	int32 labelBitmapWidth = 0;
	int32 labelStringWidth = 0;
};
