#pragma once
// ITextEditorView: the multi-line text editor of the platform that a
// UTextEditorView edits its text in.

#include "base/fobject.h"

class Buffer;
class UColor;
class UFont;

// Offered by the native control of a UTextEditorView beside IPlatformControl;
// the view asks for it on each use and releases it after. Positions are
// character positions. Texts handed in are NUL-terminated, narrow in the
// system code page or UTF-16, with "\n" line ends; texts handed out carry no
// carriage returns. Slot order is fixed. GUI thread only.
class ITextEditorView: public FUnknown
{
public:
	virtual void setBackgroundColor (const UColor& color) = 0;
	virtual void setFont (const UFont& font) = 0;
	virtual int32 getTextLength () = 0;
	// Null sets the empty text.
	virtual void setText (const void* text, bool wide) = 0;
	virtual void appendText (const char16* text) = 0;
	// Replaces out's content with the text and its terminator; nothing for an
	// empty editor.
	virtual void getText (Buffer& out, bool wide) = 0;
	virtual void setSelection (int32 start, int32 end) = 0;
	virtual void selectLine (int32 line) = 0;
	virtual int32 lineFromChar (int32 position) = 0;
	virtual bool getSelection (int32* start, int32* end) = 0;
	// False for an empty selection.
	virtual bool getSelectedText (Buffer& out, bool wide) = 0;
	// Also scrolls the cursor into view.
	virtual void setCursor (int32 position) = 0;
	virtual int32 getCursor () = 0;
	// options: 0x1 match case, 0x2 whole word. Searches on from the end of the
	// selection, once more from the start, and selects the match.
	virtual bool find (const char16* text, int32 options, int32 reserved) = 0;
	// "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Select None";
	// false for any other name.
	virtual bool performCommand (const char8* name) = 0;

	static const FUID iid;
};

// The platform layer's name for the same interface.
using IPlatformTextEditor = ITextEditorView;
