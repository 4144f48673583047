#pragma once
// IPlatformControl: the native control of the platform that shows a framework
// control (push button, check box, radio button, scroll bar, progress bar,
// text editor), and the platform's functions that make and measure them.

#include "base/fobject.h"

class UControl;
class URect;
class UValue;

// The framework control holds the interface while it is attached to a window
// and releases it when it leaves. GUI thread only. Rects are in window
// coordinates.
class IPlatformControl: public FUnknown
{
public:
	virtual void setText (const char16* text) = 0;
	virtual void setEnabled (bool state) = 0;
	// The control's value changed; the native control shows it.
	virtual void valueChanged (UValue* value) = 0;
	// Moves the native control; hides it while none of the control is in sight.
	virtual void setFrame (const URect& frame) = 0;
	// Repaints all of the native control; the rect is not looked at.
	virtual void invalidate (const URect& rect) = 0;
	virtual void setFocus () = 0;
	virtual void releaseFocus () = 0;
	// The control's style word changed.
	virtual void updateStyle () = 0;

	static const FUID iid;
};

// The native control for control at frame (window coordinates): the
// interface with the one reference the caller releases. Null when the
// control has no native window or is of no native kind.
IPlatformControl* createPlatformControl (UControl* control, const URect& frame);

// The size a native button needs for the control's title: the rect's width is
// fitted to the title and its height taken from the control's frame. False,
// rect unchanged, for a control that is no native button.
bool getPlatformButtonSize (UControl* control, URect& rect);
