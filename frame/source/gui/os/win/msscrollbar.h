#pragma once
// MsScrollBar: the native scroll bar of a UScrollBar.

#include "gui/os/win/mscontrol.h"

class UScrollBar;

// Shows the bar's value with its page size, and turns the scroll codes the
// parent receives into value changes. While a gesture runs (from its first
// scroll code to SB_ENDSCROLL) changes of the value do not move the bar.
class MsScrollBar: public MsControl
{
public:
	DECLARE_CMCLASS (MsScrollBar, MsControl)

	MsScrollBar (UScrollBar* owner, const URect& frame, HWND parent);

	// The scroll information, unless a gesture runs.
	void valueChanged (UValue* value) override;

	// A scroll code (WM_HSCROLL, WM_VSCROLL); false when the owner is no
	// scroll bar or is in no window.
	bool scroll (int32 code);
	bool isScrolling () const { return scrolling; }

protected:
	UScrollBar* getScrollBar () const;
	void updateScrollInfo ();
	// An FMessage without attributes to the holding window.
	void tellWindow (const char8* messageID);

	bool scrolling = false;
};
