#pragma once
// Small helpers for container view tests: plain child views, a window that
// counts as opened and visible, and frames compared as rects.

#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<< (std::ostream& out, const Rect& r)
{
	return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

inline UView* plainView (const Rect& r, bool shown = true)
{
	auto* view = new UView (URect (r), nullptr);
	if (!shown)
		view->hide ();
	return view;
}

inline Rect frameOf (const UView* view)
{
	return view->getFrame ().rect;
}

// Opened and visible without a native window, so that visibility queries and
// the open-window test answer as on screen.
class OpenedTestWindow: public UWindow
{
public:
	OpenedTestWindow () : UWindow (URect (0, 0, 800, 600), 0, "test")
	{
		setWindowFlag (kOpened, true);
		viewFlags |= kShown;
	}
	bool isVisible () const override { return true; }
};
