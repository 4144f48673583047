#pragma once
// UOverlayView: a view whose content lives in a native window of its own, a
// layered, click-through pop-up laid over its parent window exactly where
// the view's visible part is. In the view tree it is placed, hit-tested and
// given input like any view; it draws like a window.

#include "gui/app/uwindow.h"

// Identity object, reference counted like every view; GUI thread only. The
// native window exists while the view is attached inside a window that has
// one. Answers as a view, not as a window.
class UOverlayView: public UWindow
{
public:
	DECLARE_CMCLASS (UOverlayView, UView)

	enum { kType = 6 };

	explicit UOverlayView (const URect& frame);
	// A copy has no native window until it is attached.
	UOverlayView (const UOverlayView& other);

	CmObject* clone () override;

	// The parent window's pass does not draw it; its own window does.
	bool updateRect (const URect& rect) override;
	bool passToSubviews (bool state) override;
	// Clipped to the visible part; false without a native window.
	bool invalidRect (const URect& rect) override;
	// Shown and hidden with its parent; the native window stays as it is.
	bool show () override;
	bool hide () override;
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool setFrame (const URect& rect, bool redraw = true) override;
	bool moved () override;
	bool sizeChanged (const URect& oldSize) override;
	// Drawing and window coordinates are those of the native window, which
	// starts at the visible part: the view's offset is added.
	CmObject* getDrawDevice (UPoint& offset) override;
	bool getWindowOffset (UPoint& offset) override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;
	int32 getWindowType () const override { return kType; }

	// Registers the view class "overlayview" (the start-up procedure
	// "UOverlayView" does, priority 25); its creator reads "size".
	static bool registerViewClass ();

	// Moves the native window over the visible part.
	void updateNativeFrame ();
	// The visible part of the view in its parent window's coordinates.
	bool getVisibleWindowRect (URect& rect) const;
	// Minus the visible part's origin within the frame; (0, 0) unclipped.
	UPoint getViewOffset () const;
};
