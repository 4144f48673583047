#pragma once
// UPlatformProgressBar: a progress bar shown by the native progress control.

#include "gui/app/ucontrol.h"

// Reference counted like every view; GUI thread only.
class UPlatformProgressBar: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UPlatformProgressBar, UPlatformControl)

	// Style bits.
	enum Style : int32
	{
		kMarquee = 0x4  // a moving block instead of the value's position
	};

	UPlatformProgressBar (const URect& frame, UValue* value, int32 style);
	UPlatformProgressBar ();
	UPlatformProgressBar (const UPlatformProgressBar& other);
	~UPlatformProgressBar () override;
	CmObject* clone () override;

	bool isMarquee () { return (getStyle () & kMarquee) != 0; }
};
