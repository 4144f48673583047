#pragma once
// UCrossHairCursor: a vertical and a horizontal line through a point across
// the visible area of a view, and the process-wide settings it draws with.

#include "collect/cmobject.h"
#include "gui/draw/ugeometry.h"

class UView;

// Least version: UCrossHairCursor's drawing and its preference page; it keeps its place and what it covers.
// Identity object, reference counted; the view is not counted and must
// outlive it. GUI thread only.
class UCrossHairCursor: public CmObject
{
public:
	enum Style : uint32
	{
		kNoHorizontalLine = 0x1,
		kNoVerticalLine = 0x2
	};

	UCrossHairCursor (UView* view, uint32 style);

	virtual void applySettings ();
	virtual void show ();
	virtual void hide ();
	virtual void setPosition (const UPoint& p);
	virtual void redraw (const URect& dirty);
	// What the lines cover; an empty rectangle for a line the style leaves out.
	virtual void getLineRects (URect& horizontal, URect& vertical);
	// Mask: 0x1 not the horizontal line, 0x2 not the vertical one, 0x4 no
	// repaint at once.
	virtual void invalidate (uint32 mask);

	bool isShown () const { return (state & 0x1) != 0; }
	const UPoint& getPosition () const { return position; }
	uint32 getStyle () const { return style; }

	// The "enabled" setting: viewers show cross hairs at all (on at start).
	static bool isEnabled ();
	static void setEnabled (bool state);

private:
	UPoint position;
	UView* view;
	uint32 state = 0;
	uint32 keepLines = 0;
	uint32 style;
	int32 halfWidth = 0;
};
