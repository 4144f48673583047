#pragma once
// USizeHandleView: a small view that resizes its window when dragged, like
// a size grip placed anywhere in a view tree.

#include "gui/app/uview.h"

// Answers the class names of UView. GUI thread only; a drag is a modal loop
// inside mouseDown.
class USizeHandleView: public UView
{
public:
	// horizontal: -1 moves the left edge, +1 the right edge, 0 neither;
	// vertical likewise with the top and bottom edges.
	USizeHandleView (const URect& frame, int32 horizontal, int32 vertical);
	~USizeHandleView () override;

	bool mouseDown (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;

	int32 getHorizontal () const { return horizontal; }
	int32 getVertical () const { return vertical; }

protected:
	int32 horizontal;
	int32 vertical;

	// The resize cursor for the directions; false when the handle cannot size.
	bool updateCursor ();
	bool canSize ();
};
