#pragma once
// UModalDialog: the window class of every dialog. It keeps a default button
// that Return and Enter press and that shows the default look while no other
// button has the focus, gives the buttons shortcut letters, closes on Escape
// and adds the standard button row and the help button.

#include "gui/app/uwindow.h"

class UControl;

// GUI thread only; reference counted like every window.
class UModalDialog: public UWindow
{
public:
	DECLARE_FCLASS (UModalDialog, UWindow)

	// Dialog style bits every dialog gets besides the caller's.
	static constexpr int32 kDialogStyle = 0x804F0;

	// The window gets the style plus the dialog bits and asks to be centred;
	// its scheme becomes the current-scheme override, so that views built
	// afterwards use it.
	UModalDialog (const URect& size, int32 style, const char16* title);
	UModalDialog (const URect& size, int32 style, const char8* title);
	// Drops the default button and every message still posted to the dialog.
	~UModalDialog () override;

	int32 getWindowType () const override { return kModal; }
	// Scheme colour 18 unless the window has a background of its own.
	UColor getBackgroundColor () const override;
	// Chooses the default button and the shortcut letters, then opens; the
	// default button takes the focus when nothing else has it.
	bool show () override;
	bool onKeyDown (const UKeyCode& key) override;
	int32 handleMessage (FMessage* message) override;
	// Value changes reported to the dialog go on to the window's controller.
	void objectChanged (CmObject* object, int32 message) override;

	// The old button loses the default look; the new one is kept with a
	// reference and gets it. Null removes the default button.
	void setDefaultButton (UControl* button);
	UControl* getDefaultButton () const { return defaultButton; }

	// After runModal: lets the caller's reference go, closing the dialog
	// first when the run ended with it still open. Closing drops the run's
	// reference, or the caller's when no run took one.
	void releaseAfterRun ();

	// Depth first: each control before its own subviews; null when no
	// control in view's tree has the tag.
	static UControl* findControlByTag (UView* view, int32 tag);

	// The OK (and, unless cancelTag is -2, Cancel) button row under the
	// content; the OK button becomes the default button. firstButton, when
	// given, receives the OK button's position in dialog coordinates.
	void addButtonRow (int32 actionTag, int32 cancelTag, const char8* helpId, UPoint* firstButton = nullptr);
	// Puts the content (its reference taken over) at the scheme's margin,
	// sizes the dialog to it and adds the OK and Cancel row (tags 1 and -1).
	void setContent (UView* content);
	// The help button at the lower left; only with online help.
	void addHelpButton (const char8* helpId);

protected:
	// The control marked as standard default control (the mark goes), else
	// the button whose lower-left corner lies lowest, then leftmost.
	void chooseDefaultButton ();
	// Each button gets the first free letter of its title as its shortcut.
	void assignMnemonics ();
	// Sets the control's value to its maximum as an edit.
	static void press (UControl* control);

	UControl* defaultButton = nullptr;

private:
	void initDialog (int32 style);

	UScheme* previousOverride = nullptr;
};
