#pragma once
// UActiveWindowScope: keeps a control's window the desktop's active window
// while the control follows the mouse after a click.

class UView;
class UWindow;

// A stack object for one mouse-tracking loop: made with the control's view,
// it activates the view's window and, at its end, activates again whatever
// window was active before (none included). Nested scopes restore in reverse
// order. GUI thread only.
class UActiveWindowScope
{
public:
	// A view without a window, or no desktop: the scope changes nothing, now
	// or at its end.
	explicit UActiveWindowScope (UView* view);
	// A previous window that is not among the desktop's windows at the end
	// (destroyed meanwhile) is not restored.
	~UActiveWindowScope ();

	UActiveWindowScope (const UActiveWindowScope&) = delete;
	UActiveWindowScope& operator= (const UActiveWindowScope&) = delete;

private:
	UWindow* previousWindow = nullptr;  // not owned
	bool engaged = false;
};
