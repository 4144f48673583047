#pragma once
// UTextEditorView: the multi-line text editor control. The platform's native
// editor (ITextEditorView) holds the live text; the view binds it to a
// UTextEditorValue and its buffer, and adds fonts, key commands and finding.

#include "base/fstring.h"
#include "gui/app/ucontrol.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"

class Buffer;
class ITextEditorView;
class UTextEditorBuffer;

// Reference counted like every view; GUI thread only. Without a window there
// is no native editor: the text operations do nothing and the queries answer
// 0 or false.
class UTextEditorView: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UTextEditorView, UPlatformControl)

	enum Style : int32
	{
		kBorder = 0x1,
		kWordWrap = 0x2,
		kSyncOnDetach = 0x4,  // the text goes back to the value when the view leaves its window
		kSyncOnFocus = 0x8,   // ... and when it loses the focus, with a change
		kTypingMessages = 0x40  // keys send "TextEditTyping" to the value's owner
	};

	// Over a new value that wraps the buffer (its encoding detected first).
	UTextEditorView (const URect& frame, UTextEditorBuffer* buffer, int32 style);
	// Null binds a new value with a new wide buffer.
	UTextEditorView (const URect& frame, UValue* value, int32 style);
	UTextEditorView (const URect& frame, int32 style);
	UTextEditorView (const URect& frame, const char8* name, UValue* value, int32 style);
	UTextEditorView ();
	UTextEditorView (const UTextEditorView& other);
	// Unbinds the buffer.
	~UTextEditorView () override;
	CmObject* clone () override;

	// The value's message 1 shows the value.
	void objectChanged (CmObject* object, int32 message) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusLost () override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;
	bool canJoinGroup () override { return false; }

	// Null unless the value is a UTextEditorValue.
	UTextEditorBuffer* getBuffer () const;
	// False, nothing changed, unless the value is a UTextEditorValue.
	bool setBuffer (UTextEditorBuffer* buffer, bool keepText);
	void updateFromValue ();
	void updateValue ();

	void setBackgroundColor (const UColor& color);
	void setFont (const UFont& font);
	void setText (const void* text, bool wide);
	void appendText (const char16* text);
	// Empties out, then fills it in out's own width.
	void getText (UTextEditorBuffer& out);
	int32 getTextLength ();
	void setSelection (int32 start, int32 end);
	bool getSelection (int32* start, int32* end);
	// Always UTF-16.
	bool getSelectedText (Buffer& out);
	void selectLine (int32 line);
	void selectCurrentLine ();
	void setCursor (int32 position);
	int32 getCursor ();

	// options: bit 0 match case, bit 1 whole word.
	bool find (const char16* text, int32 options);
	// "Text not found." when the editor finds nothing; false without a find text.
	bool findNext ();
	const String& getFindText () const { return findText; }
	int32 getFindOptions () const { return findOptions; }
	const UFont& getFont () const { return font; }
	UColor getBackgroundColor () const override { return backgroundColor; }

	// A command whose keys the view hands to the command manager like "Find".
	static void addEditorCommand (const char8* category, const char8* name);

private:
	bool init ();
	// A new reference to the native editor's interface, or null.
	ITextEditorView* editor () const;

	String findText;
	int32 findOptions = 0;
	UFont font;
	UColor backgroundColor;
};
