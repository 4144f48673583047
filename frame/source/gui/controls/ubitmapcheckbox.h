#pragma once
// UBitmapCheckBox and UBitmapRadioButton: check box and radio button whose
// box is a frame of a six-frame vertical strip: off, off pressed, off
// disabled, on, on pressed, on disabled. Both answer the class name
// "UCheckBoxBase".

#include "gui/controls/ucheckbox.h"

class UBitmap;

// Reference counted like every view; GUI thread only. The bitmap is counted;
// without one the box is not drawn and is 0 wide.
class UBitmapCheckBox: public UCheckBoxBase
{
public:
	UBitmapCheckBox (const URect& frame, UValue* value, const char8* title, UBitmap* bitmap);
	// Shares the bitmap.
	UBitmapCheckBox (const UBitmapCheckBox& other);
	~UBitmapCheckBox () override;
	CmObject* clone () override;

	void drawBox (UDrawPort& port) override;
	int32 getBoxWidth () override;

	// Borrowed.
	UBitmap* getBitmap () const { return bitmap; }
	// The strip frame for the current state: 3 when on, else 0; plus 2 when
	// disabled, else plus 1 while pressed.
	int32 getFrameIndex ();

protected:
	UBitmap* bitmap = nullptr;
};

class UBitmapRadioButton: public UBitmapCheckBox
{
public:
	UBitmapRadioButton (const URect& frame, UValue* value, const char8* title, UBitmap* bitmap);
	UBitmapRadioButton (const UBitmapRadioButton& other);
	CmObject* clone () override;
};
