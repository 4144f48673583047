#pragma once
// UTextSwitch: a bitmap switch that shows its name as a caption.

#include "gui/controls/ubitmapswitch.h"

// Least version: the caption's font, drawing and automatic width and the
// in-place editor of the text switches; until then it is a USwitch named by
// its caption.
//
// Reference counted like every view; GUI thread only. The caption is the
// view's name.
class UTextSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UTextSwitch, USwitch)

	// Its own plain value.
	UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style);
	// On the given value; null makes its own plain value.
	UTextSwitch (const URect& frame, UBitmap* bitmap, const char8* text, int32 style, UValue* value);
	UTextSwitch ();
	UTextSwitch (const UTextSwitch& other);
	~UTextSwitch () override;
	CmObject* clone () override;
};
