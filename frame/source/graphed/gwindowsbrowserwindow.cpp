/*
 * Fills a window with one label per open desktop window, once, in its constructor, so windows
 * opened or closed later do not change the list. The labels stack down from the top margin, and
 * the height is set last.
 */
#include "graphed/gwindowsbrowserwindow.h"

#include "gui/app/udesktop.h"
#include "gui/controls/ulabel.h"
#include "gui/draw/ugeometry.h"

#include <new>

namespace windowsbrowser_detail {
constexpr int32 kLineHeight = 18;
constexpr int32 kWidth = 260;
constexpr int32 kMargin = 8;
} // namespace windowsbrowser_detail

using namespace windowsbrowser_detail;

GWindowsBrowserWindow::GWindowsBrowserWindow ()
: UWindow (URect (100, 100, 100 + kWidth, 100 + 2 * kMargin), kCloseBox | kTitleBar | kEscapeCloses,
           "GWindowsBrowserWindow")
{
	int32 top = kMargin;
	for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
	{
		UWindow* window = gDesktop->getWindow (i);
		if (!window || window == this)
			continue;
		auto* line = new (std::nothrow)
		    ULabel (URect (kMargin, top, kWidth - kMargin, top + kLineHeight), window->getName ().text8 (), 0, 0);
		if (!line)
			continue;
		addView (line);
		top += kLineHeight;
		listed++;
	}
	// Three labels leave top at 8 + 3 * 18 = 62, which makes the height 70.
	setSize (UPoint (kWidth, top + kMargin));
}
