#include "graphed/ucrosshaircursor.h"

#include "gui/app/uview.h"
#include "gui/app/uwindow.h"

namespace {

bool crossHairEnabled = true;
int32 crossHairMaskWidth = 2;

} // namespace

UCrossHairCursor::UCrossHairCursor (UView* view, uint32 style) : view (view), style (style) {}

void UCrossHairCursor::applySettings () { halfWidth = crossHairMaskWidth; }

void UCrossHairCursor::show ()
{
	if (isShown ())
		return;
	state |= 0x1;
	invalidate (0);
}

void UCrossHairCursor::hide ()
{
	if (!isShown ())
		return;
	state &= ~0x1u;
	invalidate (0x4);
}

void UCrossHairCursor::setPosition (const UPoint& p)
{
	if (p == position)
		return;
	// Lines that do not move stay as they are.
	keepLines = (p.point.y == position.point.y ? 0x1 : 0) | (p.point.x == position.point.x ? 0x2 : 0);
	if (isShown ())
		invalidate (keepLines | 0x4);
	position = p;
	if (isShown ())
		invalidate (keepLines);
	keepLines = 0;
}

void UCrossHairCursor::redraw (const URect&) {}

void UCrossHairCursor::getLineRects (URect& horizontal, URect& vertical)
{
	URect visible;
	if (view)
		view->getVisibleRect (visible);
	const Rect& v = visible.rect;
	int32 m = halfWidth;
	int32 x = position.point.x;
	int32 y = position.point.y;
	vertical.rect = (style & kNoVerticalLine) ? Rect () : Rect (x - m, v.top, x + 2 * m, v.bottom);
	horizontal.rect = (style & kNoHorizontalLine) ? Rect () : Rect (v.left, y - m, v.right, y + 2 * m);
}

void UCrossHairCursor::invalidate (uint32 mask)
{
	if (!view)
		return;
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	if (!(mask & 0x1) && !horizontal.rect.isEmpty ())
		view->invalidRect (horizontal);
	if (!(mask & 0x2) && !vertical.rect.isEmpty ())
		view->invalidRect (vertical);
	if (!(mask & 0x4))
		if (UWindow* window = view->getWindow ())
			window->update ();
}

bool UCrossHairCursor::isEnabled () { return crossHairEnabled; }
void UCrossHairCursor::setEnabled (bool state) { crossHairEnabled = state; }
