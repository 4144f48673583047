#pragma once
// Ready-made containers of one text editor view: UTextEditorWindow, a
// document window of a buffer; UTextEditorPanel, the same as a panel; and
// UTextEditorDialog, a modal OK/Cancel dialog that edits a text.

#include "base/fstring.h"
#include "gui/app/udocwindow.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/draw/ufont.h"

class UTextEditorBuffer;
class UTextEditorView;

// The editor is the first subview, attached to all four sides and focused.
// Both answer "ModelCompare" with 1 for the editor's own buffer. GUI thread only.
class UTextEditorWindow: public UDocWindow
{
public:
	DECLARE_FCLASS (UTextEditorWindow, UDocWindow)

	// An empty frame opens at 50, 50 with size 500 x 400. The font is copied.
	UTextEditorWindow (const URect& frame, const char8* title, UTextEditorBuffer* buffer, int32 viewStyle,
	                   const UFont* font);

	void setFont (const UFont& font);
	int32 handleMessage (FMessage* message) override;
};

class UTextEditorPanel: public UPanel
{
public:
	DECLARE_FCLASS (UTextEditorPanel, UPanel)

	// The panel's background is predefined brush 1.
	UTextEditorPanel (UWindow* parent, const char8* title, UTextEditorBuffer* buffer, int32 viewStyle,
	                  const UFont* font);

	void setFont (const UFont& font);
	int32 handleMessage (FMessage* message) override;
};

// Create it, give it font and text, run it modally; when it was not
// cancelled, getText answers the edited text. GUI thread only.
class UTextEditorDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UTextEditorDialog, UModalDialog)

	// frame in screen coordinates. The editor always has a border; with view
	// style 0x8 ("sync-on-focus") OK takes the edited text before it closes.
	UTextEditorDialog (const URect& frame, const char16* title, int32 viewStyle);

	// The editor shows it at once while the dialog is open.
	void setText (const char16* text);
	// The editor's text while the dialog is open, else the stored one.
	const char16* getText ();
	void setFont (const UFont& font);
	bool isCancelled () const { return cancelled; }
	UTextEditorView* getEditor () const { return editor; }

	// OK (tag 1) and Cancel (tag -1).
	void objectChanged (CmObject* object, int32 message) override;
	bool attachedToWindow (UView* parentView) override;

private:
	bool isEditorShown () const;

	UTextEditorView* editor = nullptr;  // a subview
	UFont font;
	FString text;
	bool cancelled = true;
};

// "ModelCompare" for a window whose first subview is the editor: 1 when the
// message's "Model" is the editor's buffer.
int32 compareTextEditorModel (UWindow* window, FMessage* message);
