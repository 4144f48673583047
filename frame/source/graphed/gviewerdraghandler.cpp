/*
 * Draws the outline of what is being dragged where it would land in a viewer, with an optional
 * text label and cross hair. The constructor works out how far the mouse lies from the landing
 * point; enter() then shows the feedback, move() repeats the same steps for a new mouse point and
 * leave() has the covered area updated. computePosition() turns a screen point into the landing
 * point from which the drawing methods paint. feedbackRect links the calls: it holds the area
 * painted last, which the next move() or leave() must refresh.
 */
#include "graphed/gviewerdraghandler.h"

#include "graphed/gselection.h"
#include "graphed/gviewer.h"
#include "gui/app/udragpack.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <memory>

namespace {

// Through (left, top), (right-1, top), (right-1, bottom-1), (left, bottom-1) and back.
void outline (UDrawPort& port, const Rect& r)
{
	port.moveTo (UPoint (r.left, r.top));
	port.lineTo (UPoint (r.right - 1, r.top));
	port.lineTo (UPoint (r.right - 1, r.bottom - 1));
	port.lineTo (UPoint (r.left, r.bottom - 1));
	port.lineTo (UPoint (r.left, r.top));
}

UColor colorWithAlpha (int32 predefined, uint16 alpha)
{
	UColor color (predefined);
	color.alpha = alpha;
	return color;
}

const UFont* labelFont (UView* view)
{
	UScheme* scheme = view ? view->getScheme () : nullptr;
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	return scheme ? &scheme->getFont (5) : nullptr;
}

} // namespace

GViewerDragHandler::GViewerDragHandler (GViewer* viewer, UDragPack* pack) : viewer (viewer), overlay (new UOverlayDrawing)
{
	overlay->setMode (UOverlayDrawing::kInvalidateOnly);
	if (!viewer || !pack)
		return;
	URect r;
	// For a foreign pack feedbackSize is a real width and height. For the viewer's own pack it is
	// the distance from the rectangle's top left corner to the landing point, and the size comes
	// from the pack's drag rectangle; drawFeedback() makes the same distinction.
	if (!isOwnPack (pack))
	{
		if (viewer->getObjectRect (pack, r))
			feedbackSize = UPoint (r.rect.getWidth (), r.rect.getHeight ());
		return;
	}
	if (!viewer->getSelectionRect (viewer->getSelection (), r))
		return;
	pack->setDragRect (r);
	UPoint origin (r.rect.left, r.rect.top);
	viewer->getDropOrigin (origin, pack, feedbackSize);
	const Point& s = pack->getStartPosition ().point;
	// Chosen so that the feedback starts exactly over the selection: with r.left 100, a press at x
	// 130 and a drop offset of 0, grabOffset is 30 and position 100. A later mouse x of 180 then
	// gives 150 before snapping.
	grabOffset.point.x = s.x - feedbackSize.point.x - r.rect.left;
	position.point.x = s.x - grabOffset.point.x;
	if (viewer->hasVerticalPlacement ())
	{
		grabOffset.point.y = s.y - feedbackSize.point.y - r.rect.top;
		position.point.y = s.y - grabOffset.point.y;
	}
	else
	{
		// The feedback follows the snapped mouse itself.
		UPoint t (pack->getStartPosition ());
		viewer->snapPoint (t, pack);
		// Example: selection top 40, press at y 57, snapped to 60. feedbackSize.y becomes 20,
		// grabOffset.y -3 and position.y 60, so the rectangle starts at 60 - 20 = 40.
		feedbackSize.point.y = t.point.y - r.rect.top;
		grabOffset.point.y = s.y - t.point.y;
		position.point.y = t.point.y;
	}
}

GViewerDragHandler::~GViewerDragHandler () { overlay->release (); }

bool GViewerDragHandler::isOwnPack (UDragPack* pack) const { return pack && pack->isSource (viewer); }

bool GViewerDragHandler::hideWhileScrolling () { return overlay->getMode () != UOverlayDrawing::kOverlayWindow; }

bool GViewerDragHandler::computePosition (UDragPack* pack, const UPoint& mouse, UPoint& out)
{
	UPoint p (mouse);
	viewer->screenToLocal (p);
	p.point.x -= grabOffset.point.x;
	if (viewer->hasVerticalPlacement ())
		p.point.y -= grabOffset.point.y;
	// Snapping follows the subtraction, so the landing point snaps and not the mouse; without
	// vertical placement y is still the mouse's own. The locks come last so that snapping cannot
	// shift a locked axis.
	viewer->snapPoint (p, pack);
	if (pack->isLockedVertical ())  // keep-x
		p.point.x = pack->getStartPosition ().point.x - grabOffset.point.x;
	if (pack->isLockedHorizontal ())  // keep-y
		p.point.y = pack->getStartPosition ().point.y - grabOffset.point.y;
	// Compared before out is written, since enter() and move() pass position itself as out.
	bool moved = p != position;
	out = p;
	return moved;
}

void GViewerDragHandler::drawFeedback (UDragPack* pack, URect& covered, bool draw)
{
	Rect r;
	if (isOwnPack (pack))
	{
		const Rect& dragged = pack->getDragRect ().rect;
		r.left = position.point.x - feedbackSize.point.x;
		// The top stops at 0 and the bottom is derived from it, so near the upper edge the
		// rectangle keeps its full height.
		r.top = std::max (position.point.y - feedbackSize.point.y, 0);
		r.right = r.left + dragged.getWidth ();
		r.bottom = r.top + dragged.getHeight ();
	}
	else
		r = Rect (position.point.x, position.point.y, position.point.x + feedbackSize.point.x,
		          position.point.y + feedbackSize.point.y);
	covered.rect = r;
	if (!draw)
		return;
	if (std::unique_ptr<UDrawPort> port {overlay->getDrawPort (viewer)})
	{
		bool windowMode = overlay->getMode () == UOverlayDrawing::kOverlayWindow;
		if (windowMode)
		{
			port->setBrush (UBrush (colorWithAlpha (1, 0x4CCC)));
			port->fillRect (URect (r));
			UPen light (colorWithAlpha (1, 0xCCCC));
			light.setWidth (3);
			port->setPen (light);
			outline (*port, r);
		}
		UPen dark (0);
		if (!windowMode)
			dark.setStyle (1);
		port->setPen (dark);
		outline (*port, r);
	}
	// Two more pixels on each side take in lines that spread past the rectangle, such as those of
	// the 3 wide pen.
	Rect grown = r;
	grown.inset (-2);
	feedbackRect.rect.join (grown);
}

bool GViewerDragHandler::getLabelRect (URect& r)
{
	if (dropText.isEmpty ())
		return false;
	const UFont* font = labelFont (nullptr);
	int32 width = 0;
	int32 height = 0;
	if (font)
	{
		UFont measured (*font);
		width = measured.getStringWidth (dropText.text16 ());
		UFontMetrics metrics;
		measured.getFontMetrics (metrics);
		height = metrics.height;
	}
	// For a text 60 wide and 12 high at mouse point (100, 50) the label is 70 by 16 and covers
	// (105, 31) to (175, 47).
	int32 grownWidth = width + 10;
	int32 grownHeight = height + 4;
	// The label's bottom edge lies 3 above the mouse point.
	int32 left = mousePoint.point.x + 5;
	int32 top = mousePoint.point.y - 3 - grownHeight;
	r.rect = Rect (left, top, left + grownWidth, top + grownHeight);
	return true;
}

void GViewerDragHandler::drawLabel (UDragPack*, UView* view, bool draw)
{
	URect r;
	if (!view || !getLabelRect (r))
		return;
	if (!draw)
	{
		view->invalidAndRedraw (r);
		return;
	}
	std::unique_ptr<UDrawPort> port {overlay->getDrawPort (view)};
	if (!port)
		return;
	port->setBrushColor (1);
	port->setPenColor (31);
	port->fillRect (r);
	port->frameRect (r);
	if (const UFont* font = labelFont (view))
	{
		UFont text (*font);
		text.setColor (UColor (0));
		port->setFont (text);
	}
	port->drawStringInRect (dropText.text16 (), r, 0, 0);
}

UDrawPort* GViewerDragHandler::getOverlayPort (UView* view) { return overlay->getDrawPort (view ? view : viewer); }

void GViewerDragHandler::updateOverlay (const URect& rect, bool flag, UView* view)
{
	overlay->update (rect, view ? view : viewer, flag);
}

void GViewerDragHandler::enter (UDragPack* pack, UView* target)
{
	UPoint m;
	pack->getLastPosition (m);
	computePosition (pack, m, position);
	if (showsCrossHair ())
		viewer->showCrossHair (position, pack, false, false, false);
	{
		std::unique_ptr<UDrawPort> held {getOverlayPort (nullptr)};
		feedbackRect = URect ();
		drawFeedback (pack, feedbackRect, true);
		mousePoint = m;
		viewer->screenToLocal (mousePoint);
		if (viewer->getDropText (position, pack, dropText))
			drawLabel (pack, viewer, true);
	}
	URect label;
	if (getLabelRect (label))
		feedbackRect.rect.join (label.rect);
	URect visible;
	viewer->getVisibleRect (visible);
	feedbackRect.rect.bound (visible.rect);
	if (target)
		targetFrame = target->getFrame ();
}

void GViewerDragHandler::move (UDragPack* pack, UView* target, const UPoint& mouse)
{
	bool windowMode = overlay->getMode () == UOverlayDrawing::kOverlayWindow;
	if (windowMode && target && target->getFrame ().rect != targetFrame.rect)
	{
		// feedbackRect is relative to the target, so when the target has moved the old area shifts
		// the other way: a frame going from left 0 to -20 gives dx 20, and local x 50 becomes 70,
		// the same place on screen.
		int32 dx = targetFrame.rect.left - target->getFrame ().rect.left;
		int32 dy = targetFrame.rect.top - target->getFrame ().rect.top;
		feedbackRect.rect = Rect (feedbackRect.rect.left + dx, feedbackRect.rect.top + dy,
		                          feedbackRect.rect.right + dx, feedbackRect.rect.bottom + dy);
	}
	// The feedback is redrawn whether or not the landing point moved.
	computePosition (pack, mouse, position);
	URect area (feedbackRect);
	URect visible;
	viewer->getVisibleRect (visible);
	URect n;
	drawFeedback (pack, n, false);
	area.rect.join (n.rect);
	viewer->getMousePosition (mousePoint);
	if (viewer->getDropText (position, pack, dropText))
	{
		getLabelRect (n);
		area.rect.join (n.rect);
	}
	if (showsCrossHair ())
		viewer->moveCrossHair (position, pack, false);
	area.rect.bound (visible.rect);

	std::unique_ptr<UDrawPort> held;
	if (windowMode)
		updateOverlay (area, true, target);
	else if (UWindow* window = target ? target->getWindow () : nullptr)
	{
		// The views under the old and the new feedback redraw at once.
		UPoint offset (0, 0);
		target->localToWindow (offset);
		URect inWindow (area.rect.left + offset.point.x, area.rect.top + offset.point.y,
		                area.rect.right + offset.point.x, area.rect.bottom + offset.point.y);
		held.reset (new UDrawPort (window));
		held->setClipRect (inWindow);
		window->passRectToSubviews (inWindow);
	}
	// Started afresh, so that it covers the new feedback and does not grow along the path of the
	// drag. With a drop text n holds the label's rectangle by now, which drawFeedback() does not
	// include.
	feedbackRect = URect ();
	drawFeedback (pack, feedbackRect, true);
	drawLabel (pack, viewer, true);
	feedbackRect.rect.join (n.rect);
	feedbackRect.rect.bound (visible.rect);
	if (target)
		targetFrame = target->getFrame ();
}

void GViewerDragHandler::leave (UDragPack*, UView* target)
{
	// The label's area is already part of feedbackRect, as enter() and move() join it, so one
	// update covers both.
	updateOverlay (feedbackRect, viewer->isMouseDown (), target);
	if (showsCrossHair ())
		viewer->hideCrossHair (false);
}
