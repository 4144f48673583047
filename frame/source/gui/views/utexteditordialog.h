#pragma once
// UTextEditorDialog: the modal dialog that edits a text.
// Least version: MsTextEditorView, the native editor; without it the dialog
// is never confirmed: running it answers cancelled and the text stays as it
// was given.

#include "base/fstring.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"

// GUI thread only.
class UTextEditorDialog
{
public:
	// frame in screen coordinates.
	UTextEditorDialog (const char16* title, const URect& frame);

	void setFont (const UFont& value) { font = value; }
	void setText (const char16* value) { text.assign (value); }
	// True when the user confirmed the edit.
	bool runModal ();
	const String& getText () const { return text; }
	const String& getTitle () const { return title; }
	const URect& getFrame () const { return frame; }

private:
	String title;
	URect frame;
	UFont font;
	String text;
};
