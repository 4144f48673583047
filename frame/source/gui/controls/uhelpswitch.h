#pragma once
// UHelpSwitch: the text switch that opens a help topic, named by its help
// locator, through the process-wide online help.

#include "gui/controls/utextswitch.h"

// Reference counted like every view; GUI thread only. As the help button, it
// owns its value's notifications (owner binding, not a dependent), so only
// the user's edits reach it. Unlike the button it always gives the window its
// locator, an empty one too.
class UHelpSwitch: public UTextSwitch
{
public:
	DECLARE_CMCLASS (UHelpSwitch, UTextSwitch)

	// A "button" switch on its own value. A null title: the translated
	// "Help". A null locator: none.
	UHelpSwitch (const URect& frame, const char16* title, const char8* locator, UBitmap* bitmap);
	UHelpSwitch ();
	// The base control and the locator.
	UHelpSwitch (const UHelpSwitch& other);
	~UHelpSwitch () override;
	CmObject* clone () override;

	// Only the own value's change to non-zero acts, and only while online
	// help exists: the own locator, even an empty one; the base's update is
	// not called.
	void objectChanged (CmObject* object, int32 message) override;
	// The window takes the locator, even an empty one.
	bool attachedToWindow (UView* parentView) override;

	// Also the window's locator while the switch is in a window.
	void setHelpLocator (const char8* locator);
	const char8* getHelpLocator () const { return helpLocator.text8 (); }

protected:
	FString helpLocator;
};
