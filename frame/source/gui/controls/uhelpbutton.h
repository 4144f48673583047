#pragma once
// UHelpButton: the push button that opens a help topic, named by its help
// locator, through the process-wide online help.

#include "gui/controls/utextbutton.h"

// Reference counted like every view; GUI thread only. The button owns its
// value's notifications (owner binding, not a dependent): a press sets the
// value to 1, and that edit asks for the help. The window keeps its own copy
// of the locator, also after the button has gone.
class UHelpButton: public UTextButton
{
public:
	DECLARE_CMCLASS (UHelpButton, UTextButton)

	// A null title: the translated "Help". A null locator: none.
	UHelpButton (const URect& frame, const char16* title, const char8* locator);
	UHelpButton ();
	// The base control and the locator.
	UHelpButton (const UHelpButton& other);
	~UHelpButton () override;
	CmObject* clone () override;

	// Only the own value's change to non-zero acts, and only while online
	// help exists: the own locator, else the window's; the base's update is
	// not called.
	void objectChanged (CmObject* object, int32 message) override;
	// A non-empty locator becomes the window's, so that F1 shows it too.
	bool attachedToWindow (UView* parentView) override;

	// Also the window's locator while the button is in a window.
	void setHelpLocator (const char8* locator);
	const char8* getHelpLocator () const { return helpLocator.text8 (); }

protected:
	FString helpLocator;
};
