#pragma once
// UTextButton: the push button with a title that dialogs use, shown by a
// native push button.

#include "gui/app/ucontrol.h"

// Reference counted like every view; GUI thread only. The title is the
// view's name.
class UTextButton: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UTextButton, UPlatformControl)

	// A null value: the control's own value.
	UTextButton (const URect& frame, UValue* value, const char8* title, int32 style);
	UTextButton ();
	// Takes the default flag along.
	UTextButton (const UTextButton& other);
	~UTextButton () override;
	CmObject* clone () override;

	// The dialog's default button: the native button switches between the
	// default and the plain push-button style.
	void setDefault (bool state);
	bool isDefault () const { return defaultButton; }
	bool canBeDefault () const { return true; }

	void setDefaultLook (bool state) override { setDefault (state); }
	bool hasDefaultLook () override { return isDefault (); }
	bool canBeDefaultControl () override { return canBeDefault (); }

protected:
	bool defaultButton = false;
};
