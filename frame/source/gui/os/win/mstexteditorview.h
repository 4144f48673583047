#pragma once
// MsTextEditorView: the native multi-line editor of a UTextEditorView, a
// "RichEdit20W" window when the rich-edit library loaded at start-up, else a
// plain "EDIT" window.

#include "gui/app/iplatformtexteditor.h"
#include "gui/os/win/mscontrol.h"

class UTextEditorView;

// Made by createPlatformControl for a UTextEditorView; reference counted like
// every MsControl, and owns its window. GUI thread only.
class MsTextEditorView: public MsControl, public ITextEditorView
{
public:
	DECLARE_CMCLASS (MsTextEditorView, MsControl)

	// The window at frame in parent, by the owner's style word: 0x1 a sunken
	// border, 0x2 word wrap (no horizontal scroll bar). Plain text, 500 undo
	// steps and no text limit with the rich-edit library. Subclassed.
	MsTextEditorView (UTextEditorView* owner, const URect& frame, HWND parent);

	// FUnknown: ITextEditorView, then what MsControl answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// The font's face, then (rich edit) its colour for the whole text.
	void setFont (UFont& font) override;

	// ITextEditorView
	void setBackgroundColor (const UColor& color) override;
	void setFont (const UFont& font) override;
	int32 getTextLength () override;
	void setText (const void* text, bool wide) override;
	// Does nothing on this platform: appended text reaches the value, not the editor.
	void appendText (const char16* /*text*/) override {}
	void getText (Buffer& out, bool wide) override;
	void setSelection (int32 start, int32 end) override;
	void selectLine (int32 line) override;
	int32 lineFromChar (int32 position) override;
	bool getSelection (int32* start, int32* end) override;
	bool getSelectedText (Buffer& out, bool wide) override;
	void setCursor (int32 position) override;
	int32 getCursor () override;
	bool find (const char16* text, int32 options, int32 reserved) override;
	bool performCommand (const char8* name) override;

	// Whether editors are made on rich edit (the library loaded).
	static bool isRichEdit ();

private:
	static LRESULT CALLBACK editorProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
	LRESULT handle (UINT message, WPARAM wParam, LPARAM lParam);
	// Sets the window text under the wait cursor rule.
	void setWindowText (const void* text, bool wide, int32 length);
};
