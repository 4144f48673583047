#pragma once
// The grid popup: UGridLayout places equal cells in rows and columns,
// UGridView draws them through drawCell, which subclasses supply, and
// UGridOptionMenu is an option menu whose choices are such a grid, shown in a
// popup while the mouse button is held.

#include "gui/app/uview.h"
#include "gui/controls/uoptionmenu.h"

// Cell geometry. A value; order 1 runs the cells down the columns first.
class UGridLayout
{
public:
	UGridLayout (int16 columns, int16 count, int16 cellWidth, int16 cellHeight, int16 order);
	virtual ~UGridLayout () = default;

	virtual void getCellRect (URect& out, int16 index);
	// The join of every cell; (0, 0, 0, 0) without cells.
	virtual void getTotalRect (URect& out);
	int16 getCount () const { return count; }

protected:
	int16 columns;
	int16 count;
	int16 cellWidth;
	int16 cellHeight;
	int16 order;
};

// Answers the class names of UView. Reference counted like every view.
class UGridView: public UView, public UGridLayout
{
public:
	// Sized to the layout's total rectangle.
	UGridView (int16 columns, int16 count, int16 cellWidth, int16 cellHeight, int16 order);
	~UGridView () override;

	// Every cell, not highlighted; the subviews are not drawn.
	bool draw (const URect& rect) override;
	// Called with -1 too, which must draw nothing.
	virtual void drawCell (int32 index, bool highlighted) = 0;
};

// Shows the grid in a popup at the screen point while the mouse-button state
// stays as it was; answers the cell under the mouse when it changes, or -1.
int16 trackGridPopup (UGridView* gridView, const UPoint& screenPoint);

// Answers the class name "UOptionMenu". Reference counted like every view.
class UGridOptionMenu: public UOptionMenu
{
public:
	// Takes over the caller's reference to the grid view; the value's range
	// becomes 0 .. count - 1.
	UGridOptionMenu (const URect& frame, const char8* name, UGridView* gridView, UValue* value);
	~UGridOptionMenu () override;

	bool invalidAndRedraw (const URect& rect) override;
	// The grid below the menu; a chosen cell is set as a user edit.
	bool mouseDown (const UPoint& where) override;

	UGridView* getGridView () const { return gridView; }

private:
	UGridView* gridView;
};
