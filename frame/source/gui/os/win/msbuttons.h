#pragma once
// The native buttons of text buttons, check boxes and radio buttons: "BUTTON"
// windows subclassed with MsControl::buttonProc.

#include "gui/os/win/mscontrol.h"

class UPlatformCheckBox;
class UPlatformRadioButton;
class UTextButton;

// A push button, the default push button while its owner is the default button.
class MsTextButton: public MsControl
{
public:
	DECLARE_CMCLASS (MsTextButton, MsControl)

	MsTextButton (UTextButton* owner, const URect& frame, HWND parent);

	// The default or the plain push-button style, redrawn.
	void updateStyle () override;
	// The value becomes 1.
	void clicked () override;
};

// An automatic check box: checked while the value is not 0.
class MsCheckBox: public MsControl
{
public:
	DECLARE_CMCLASS (MsCheckBox, MsControl)

	MsCheckBox (UPlatformCheckBox* owner, const URect& frame, HWND parent);

	void valueChanged (UValue* value) override;
	// The value goes to its minimum when above it, else to its maximum.
	void clicked () override;
};

// A radio button: checked while the value is not 0.
class MsRadioButton: public MsControl
{
public:
	DECLARE_CMCLASS (MsRadioButton, MsControl)

	MsRadioButton (UPlatformRadioButton* owner, const URect& frame, HWND parent);

	void valueChanged (UValue* value) override;
	// The value becomes 1.
	void clicked () override;
};
