#pragma once
// MsProgressBar: the native progress control of a UPlatformProgressBar.

#include "gui/os/win/mscontrol.h"

class UPlatformProgressBar;

// Shows the value's position from 0 to 100, or in marquee mode steps once
// per value change.
class MsProgressBar: public MsControl
{
public:
	DECLARE_CMCLASS (MsProgressBar, MsControl)

	MsProgressBar (UPlatformProgressBar* owner, const URect& frame, HWND parent);

	void valueChanged (UValue* value) override;
	// Marquee mode follows the owner's style word.
	void updateStyle () override;

	bool isMarquee () const { return marquee; }

protected:
	void applyMarquee ();

	bool marquee = false;
};
