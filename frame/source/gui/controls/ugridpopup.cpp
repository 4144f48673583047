/*
 * Lays out equal cells in a grid and lets the user pick one while the mouse-button state is
 * unchanged. The grid view takes its size from the layout once, at construction. trackGridPopup
 * then lends that view to a temporary window, polls the mouse in a blocking loop and hit-tests the
 * same cell rectangles. The option menu starts this from mouseDown and writes only a non-negative
 * result to its value.
 */
#include "gui/controls/ugridpopup.h"

#include "base/fthread.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"

#include <new>

namespace gridpopup_impl {

constexpr uint32 kGridFirstSleep = 100;
constexpr int32 kPopupOffsetY = 18;
constexpr int32 kGridMenuStyle = 0x10;
constexpr int32 kGridWhite = 1;

} // namespace gridpopup_impl

using namespace gridpopup_impl;

//------------------------------------------------------------------------------
// UGridLayout
//------------------------------------------------------------------------------
UGridLayout::UGridLayout (int16 columns, int16 count, int16 cellWidth, int16 cellHeight, int16 order)
: columns (columns < 1 ? int16 (1) : columns), count (count), cellWidth (cellWidth), cellHeight (cellHeight), order (order)
{
}

void UGridLayout::getCellRect (URect& out, int16 index)
{
	// The constructor raises columns to at least 1, so the divisions below cannot divide by zero.
	int32 left, top;
	if (order == 1)
	{
		// With order 1, columns is the number of cells in one vertical run: with 4, index 6 of 20
		// by 10 cells goes to column 1, row 2, so left 20, top 20.
		left = (index / columns) * cellWidth;
		top = (index % columns) * cellHeight;
	}
	else
	{
		// With 4 columns, index 6 of 20 by 10 cells goes to column 2, row 1, so left 40, top 10.
		left = (index % columns) * cellWidth;
		top = (index / columns) * cellHeight;
	}
	out = URect (left, top, left + cellWidth, top + cellHeight);
}

void UGridLayout::getTotalRect (URect& out)
{
	out = URect (0, 0, 0, 0);
	for (int16 i = 0; i < count; i++)
	{
		URect cell;
		getCellRect (cell, i);
		out.rect.join (cell.rect);
	}
}

//------------------------------------------------------------------------------
// UGridView
//------------------------------------------------------------------------------
UGridView::UGridView (int16 columns, int16 count, int16 cellWidth, int16 cellHeight, int16 order)
: UView (URect (), ""), UGridLayout (columns, count, cellWidth, cellHeight, order)
{
	URect total;
	// During construction virtual calls stop at this class, so a subclass override of the cell
	// geometry does not affect this size.
	getTotalRect (total);
	setFrame (total, false);
	sizeToFit ();
}

UGridView::~UGridView () = default;

bool UGridView::draw (const URect&)
{
	UDrawPort port (this);
	for (int32 i = 0; i < count; i++)
		drawCell (i, false);
	return true;
}

int16 trackGridPopup (UGridView* gridView, const UPoint& screenPoint)
{
	if (!gridView || !gController)
		return -1;
	URect rect (screenPoint.point.x, screenPoint.point.y, screenPoint.point.x + gridView->getFrame ().rect.getWidth (),
	            screenPoint.point.y + gridView->getFrame ().rect.getHeight ());
	if (gDesktop)
		rect.rect.moveInside (gDesktop->getRect ().rect);
	auto* popup = new (std::nothrow) UPopupWindow (rect, 0, "");
	if (!popup)
		return -1;
	popup->setBackgroundColor (UBrush (kGridWhite));
	// Held until after removeView, so the grid view stays alive for as long as the loop uses it.
	gridView->addRef ();
	popup->addView (gridView);
	popup->show ();

	FThread::sleep (kGridFirstSleep);
	// Sampled after the pause: a button still held ends the loop on its release, one already up
	// ends it at the next press.
	uint16 buttons = gController->getPhysicalMouseButtons ();
	int32 chosen = -1;
	while (gController->getPhysicalMouseButtons () == buttons && gController->flushEvents ())
	{
		UPoint where;
		// From the screen: the window answers only while another one has the mouse.
		if (!gDesktop || !gDesktop->getMousePosition (where))
			break;
		gridView->screenToLocal (where);
		int32 hit = -1;
		for (int16 i = 0; i < gridView->getCount (); i++)
		{
			URect cell;
			gridView->getCellRect (cell, i);
			if (cell.rect.pointInside (where.point))
			{
				hit = i;
				break;
			}
		}
		if (hit >= 0)
		{
			if (hit != chosen)
			{
				// On the first hit chosen is still -1, so drawCell has to accept that index.
				gridView->drawCell (chosen, false);
				gridView->drawCell (hit, true);
				chosen = hit;
			}
		}
		else
		{
			// Leaving the grid clears the choice, so ending the loop out here answers -1.
			gridView->drawCell (chosen, false);
			chosen = -1;
		}
	}
	// The window keeps the grid view only while it shows it.
	TRefHolder<UPopupWindow> hold (popup, true);
	popup->removeView (gridView);
	gridView->release ();
	popup->hide ();
	popup->close ();
	gController->flushAllEvents ();
	return static_cast<int16> (chosen);
}

//------------------------------------------------------------------------------
// UGridOptionMenu
//------------------------------------------------------------------------------
UGridOptionMenu::UGridOptionMenu (const URect& frame, const char8* name, UGridView* gridView, UValue* value)
: UOptionMenu (frame, kGridMenuStyle, value, name, 0), gridView (gridView)
{
	this->value->setMinValue (0);
	this->value->setMaxValue (gridView ? gridView->getCount () - 1 : -1);
}

UGridOptionMenu::~UGridOptionMenu ()
{
	if (gridView)
		gridView->release ();
}

bool UGridOptionMenu::invalidAndRedraw (const URect& rect)
{
	return UView::invalidAndRedraw (rect);
}

bool UGridOptionMenu::mouseDown (const UPoint&)
{
	// Local to the menu, so the grid opens at its left edge wherever the click was.
	UPoint below (0, kPopupOffsetY);
	localToScreen (below);
	int16 index = trackGridPopup (gridView, below);
	// A cancelled popup leaves the value untouched and sends no edit.
	if (index >= 0)
		value->setIntAndEdit (index);
	return true;
}
