#pragma once
// UHelpButton: the push button that opens a help topic, named by its help
// locator, through the process-wide online help.

#include "gui/controls/utextbutton.h"

// Reference counted like every view; GUI thread only. The button owns its
// value's notifications (owner binding, not a dependent): a press sets the
// value to 1, and that edit asks for the help.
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
	// help exists: the own locator, else none is shown.
	void objectChanged (CmObject* object, int32 message) override;

	void setHelpLocator (const char8* locator);
	const char8* getHelpLocator () const { return helpLocator.text8 (); }

protected:
	// The online help of the process. This program has none, so both
	// answer that nothing is there.
	virtual bool hasOnlineHelp () { return false; }
	virtual bool showHelp (const char8* /*locator*/) { return false; }

	FString helpLocator;
};
