#pragma once
// NativeControl: a control of the platform (button, check box, progress bar,
// scroll bar, text editor) that shows a framework platform control, and the
// factory that picks its kind.

#include "base/fobject.h"

class URect;
class UPlatformControl;
class UValue;

// Reference counted; the platform control holds the one reference while it
// is attached to a window. GUI thread only. Rects are in window coordinates.
class NativeControl: public FObject
{
public:
	// The kind of native control the control's class asks for, placed at
	// rect; the caller receives the reference. Null when the platform has no
	// native control for it.
	static NativeControl* create (UPlatformControl* control, const URect& rect);

	// The control's name.
	virtual void setText (const char8* text) = 0;
	virtual void enable (bool state) = 0;
	virtual void showValue (UValue* value) = 0;
	virtual void setBounds (const URect& rect) = 0;
	virtual void repaint (const URect& rect) = 0;
	virtual void takeFocus () = 0;
	virtual void releaseFocus () = 0;
};
