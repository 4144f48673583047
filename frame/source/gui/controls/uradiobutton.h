#pragma once
// UCustomRadioButton: the framework's drawn radio button, a 13 x 13 circle
// with a dot; a click or Space only ever switches it on.

#include "gui/controls/ucheckbox.h"

// Reference counted like every view; GUI thread only.
class UCustomRadioButton: public UCheckBoxBase
{
public:
	DECLARE_CMCLASS (UCustomRadioButton, UCheckBoxBase)

	UCustomRadioButton (const URect& frame, UValue* value, const char8* title);
	UCustomRadioButton ();
	UCustomRadioButton (const UCustomRadioButton& other);
	~UCustomRadioButton () override;
	CmObject* clone () override;

	void drawBox (UDrawPort& port) override;
	int32 getBoxWidth () override { return UCustomCheckBox::kBoxSize; }
};
