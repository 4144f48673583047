#pragma once
// UPlatformCheckBox and UPlatformRadioButton: the check box and the radio
// button that native buttons show; checked while the value is not 0.

#include "gui/app/ucontrol.h"

struct UKeyCode;

// Reference counted like every view; GUI thread only. The title is the
// view's name.
class UPlatformCheckBox: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformCheckBox, UPlatformControl)

	// Without a value the control makes a 0/1 value of its own. Fits its
	// width to the title at once.
	UPlatformCheckBox (const URect& frame, UValue* value, const char8* title);
	UPlatformCheckBox ();
	UPlatformCheckBox (const UPlatformCheckBox& other);
	~UPlatformCheckBox () override;
	CmObject* clone () override;

	bool onKeyDown (const UKeyCode& key) override;
	// The native button's width for the title, the left edge and the height
	// kept. Nothing for an empty title.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// Space toggles, in a modal dialog only.
	virtual bool handleScrollKey (const UKeyCode& key);
};

class UPlatformRadioButton: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformRadioButton, UPlatformControl)

	static constexpr int32 kRadioStyle = 0x100;

	// Without a value the control makes a 0/1 value of its own. Fits its
	// width to the title at once.
	UPlatformRadioButton (const URect& frame, UValue* value, const char8* title);
	UPlatformRadioButton ();
	UPlatformRadioButton (const UPlatformRadioButton& other);
	~UPlatformRadioButton () override;
	CmObject* clone () override;

	bool onKeyDown (const UKeyCode& key) override;
	// The native button's width for the title, placed by the style word's
	// bits 0x500 as a text button is by its attachment; the height kept.
	// Nothing for an empty title.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// Space switches on, in any window.
	virtual bool handleScrollKey (const UKeyCode& key);
};
