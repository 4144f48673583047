/*
 * Turns a press on the handle into a modal loop that resizes the enclosing window until the button
 * goes up. The mouse position and the window frame are captured once at the start, and the edges
 * that follow the mouse are derived from those two on each pass, so clamping in one pass does not
 * carry into the next. canSize gates both the cursor and the drag, and the two direction values
 * choose the edges that move.
 */
#include "gui/views/usizehandleview.h"

#include "gui/app/uctrler.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uactivewindowscope.h"

#include <windows.h>

USizeHandleView::USizeHandleView (const URect& frame, int32 horizontal, int32 vertical)
: UView (frame, nullptr)
, horizontal (horizontal)
, vertical (vertical)
{}

USizeHandleView::~USizeHandleView () = default;

bool USizeHandleView::canSize ()
{
	if (horizontal == 0 && vertical == 0)
		return false;
	UWindow* window = getWindow ();
	return window && !window->isMaximized ();
}

bool USizeHandleView::updateCursor ()
{
	if (!canSize ())
		return false;
	const char8* name = "size-vertical";
	// Equal signs mean the top left (-1, -1) or bottom right (1, 1) corner, which share one
	// diagonal; mixed signs take the other.
	if (horizontal != 0 && vertical != 0)
		name = vertical == horizontal ? "size-nw-se" : "size-sw-ne";
	else if (horizontal != 0)
		name = "size-horizontal";
	setCursorByName (name);
	return true;
}

bool USizeHandleView::onMouseEnter (const UPoint&)
{
	return updateCursor ();
}

namespace {

// Keeps one extent within its limits by moving the edge that follows the
// mouse's opposite side when the handle moves the leading edge.
void sizeHandleClamp (int32& lead, int32& trail, bool moveLead, int32 minimum, int32 maximum)
{
	// With lead 100, trail 150 and a minimum of 80, a moving lead goes to 70, while a moving trail
	// goes to 180.
	int32 extent = trail - lead;
	int32 limited = extent < minimum ? minimum : (extent > maximum ? maximum : extent);
	if (limited == extent)
		return;
	if (moveLead)
		lead = trail - limited;
	else
		trail = lead + limited;
}

} // namespace

bool USizeHandleView::mouseDown (const UPoint& where)
{
	if (!canSize ())
		return false;
	UWindow* window = getWindow ();
	TRefHolder<UWindow> hold (window);
	// The sized window is the current one for the drag; the previous one comes back.
	UActiveWindowScope current (this);
	const URect start (window->getFrame ());
	URect frame (start);
	URect limits;
	window->getSizeLimits (limits);
	const int32 minWidth = limits.rect.left, minHeight = limits.rect.top;
	const int32 maxWidth = limits.rect.right, maxHeight = limits.rect.bottom;

	UPoint startPoint (where);
	localToScreen (startPoint);
	UPoint last (startPoint);

	window->beginLiveResize ();
	while (isMouseButtonHeld ())
	{
		// Escape is read as a held key: the drag loop takes no key messages.
		if (GetAsyncKeyState (VK_ESCAPE) & 0x8000)
		{
			// The break still reaches endLiveResize, which must pair with beginLiveResize.
			window->setFrame (start, true);
			break;
		}
		UPoint mouse;
		if (!window->getMousePosition (mouse))
			break;
		// Compared in screen coordinates, because client coordinates shift when the left or top
		// edge moves the window's origin.
		window->clientToScreen (mouse);
		if (mouse == last)
		{
			if (gController)
				gController->flushEvents ();
			continue;
		}
		int32 dx = mouse.point.x - startPoint.point.x;
		int32 dy = mouse.point.y - startPoint.point.y;
		if (horizontal == -1)
			frame.rect.left = start.rect.left + dx;
		else if (horizontal == 1)
			frame.rect.right = start.rect.right + dx;
		if (vertical == -1)
			frame.rect.top = start.rect.top + dy;
		else if (vertical == 1)
			frame.rect.bottom = start.rect.bottom + dy;
		sizeHandleClamp (frame.rect.left, frame.rect.right, horizontal == -1, minWidth, maxWidth);
		sizeHandleClamp (frame.rect.top, frame.rect.bottom, vertical == -1, minHeight, maxHeight);
		window->setFrame (frame, true);
		last = mouse;
		if (gController)
			gController->flushEvents ();
		updateCursor ();
	}
	window->endLiveResize ();
	return true;
}
