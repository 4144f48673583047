#pragma once
// UPlatformCheckBox and UPlatformRadioButton: the check box and the radio
// button that native buttons show; checked while the value is not 0.

#include "gui/app/ucontrol.h"

// Reference counted like every view; GUI thread only. The title is the
// view's name.
class UPlatformCheckBox: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformCheckBox, UPlatformControl)

	// Without a value the control makes a 0/1 value of its own.
	UPlatformCheckBox (const URect& frame, UValue* value, const char8* title);
	UPlatformCheckBox ();
	UPlatformCheckBox (const UPlatformCheckBox& other);
	~UPlatformCheckBox () override;
	CmObject* clone () override;
};

class UPlatformRadioButton: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformRadioButton, UPlatformControl)

	static constexpr int32 kRadioStyle = 0x100;

	// Without a value the control makes a 0/1 value of its own.
	UPlatformRadioButton (const URect& frame, UValue* value, const char8* title);
	UPlatformRadioButton ();
	UPlatformRadioButton (const UPlatformRadioButton& other);
	~UPlatformRadioButton () override;
	CmObject* clone () override;
};
