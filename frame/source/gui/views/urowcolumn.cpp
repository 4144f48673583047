// The row/column container, its relayout triggers, and the slot list.

#include "gui/views/urowcolumn.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"

#include <algorithm>

// Connects a view's events to its layout engine: adding, inserting, removing, resizing and new
// metrics each change the view first and then let the engine place the children. The engine moves
// children and may resize the view itself, so the layout-suspended flag keeps those changes from
// starting another pass. The slot list builds on this by asking its provider for views, keeping
// subview positions equal to slot indexes, and passing its own size on to its parent.
MetaClass URowColumn::metaClass ("URowColumn", &createFObject<URowColumn>, nullptr, &UView::metaClass);

URowColumn::URowColumn () = default;

URowColumn::URowColumn (const URect& frame, uint32 style)
: UView (frame, nullptr)
, engine (style)
{}

URowColumn::URowColumn (const URowColumn& other)
: UView (other)
, engine (other.engine)
{}

CmObject* URowColumn::clone ()
{
	return new URowColumn (*this);
}

bool URowColumn::addView (UView* view)
{
	// The base's own insert, so that one pass runs.
	bool added = UView::insertView (countSubviews (), view);
	layout ();
	return added;
}

bool URowColumn::insertView (int32 index, UView* view)
{
	bool added = UView::insertView (index, view);
	layout ();
	return added;
}

bool URowColumn::removeView (UView* view)
{
	// Asked before the removal, because afterwards the view can no longer be found among the
	// subviews.
	bool wasSubview = indexOf (view) >= 0;
	bool removed = UView::removeView (view);
	if (removed && wasSubview)
		layout ();
	return removed;
}

bool URowColumn::sizeChanged (const URect& oldSize)
{
	// The engine sets this state while it resizes the view itself; going on would start a layout
	// from within a layout.
	if (viewFlags & kLayoutSuspended)
		return true;
	UView::sizeChanged (oldSize);
	engine.viewSizeChanged (this, oldSize);
	return true;
}

bool URowColumn::setSubviewFrame (UView* child, const URect& rect, bool redraw)
{
	if (child)
		child->setFrame (rect, redraw);
	// A child that suspended its own layout is in the middle of resizing itself. Laying out here
	// would share the space again and undo the size it just asked for.
	bool keepsItsGrowth = (engine.getStyle () & URowColumnLayout::kFitInParentAttached) && child &&
	                      child->isLayoutSuspended ();
	if (!keepsItsGrowth)
		layout ();
	return true;
}

void URowColumn::sizeToSubviews (int32 marginX, int32 marginY)
{
	engine.fitToChildren (this, marginX, marginY);
}

bool URowColumn::attachedToWindow (UView* parentView)
{
	layout ();
	return UView::attachedToWindow (parentView);
}

void URowColumn::setMargins (int32 marginX, int32 marginY, int32 spacingX, int32 spacingY)
{
	engine.setMetrics (marginX, marginY, spacingX, spacingY);
	layout ();
}

void URowColumn::setMarginsAndSpacing (int32 x, int32 y)
{
	engine.setUniformMetrics (x, y);
	layout ();
}

void URowColumn::layout ()
{
	engine.layout (this);
}

bool URowColumn::insertViewBefore (UView* view, UView* before)
{
	bool added = UView::insertView (countSubviews (), view);
	if (added && before)
	{
		auto at = std::find (subviews.begin (), subviews.end (), before);
		// The view is moved only if it really sits at the end. If before is not a subview, the
		// view simply stays last.
		if (at != subviews.end () && subviews.back () == view)
		{
			subviews.pop_back ();
			// Searched again after the list was shortened. If before is the view itself, this
			// finds nothing and the view goes back to the end.
			at = std::find (subviews.begin (), subviews.end (), before);
			subviews.insert (at, view);
		}
	}
	layout ();
	return added;
}

//------------------------------------------------------------------------------
// USlotRowColumn
//------------------------------------------------------------------------------
USlotRowColumn::USlotRowColumn (const URect& frame, int32 context, ISlotProvider* provider)
: URowColumn (frame, URowColumnLayout::kVertical)
, context (context)
, provider (provider)
{
	if (!provider)
		return;
	int32 count = provider->getSlotCount (context);
	bool metUsed = false;
	// Runs backwards so that trailing empty slots can be skipped, and inserts at the front to end
	// in ascending order. With five slots of which 0 and 2 are in use, 4 and 3 are passed over, 3
	// is added as the spare, then 2, 1 and 0 go in front. If all are empty, slot 0 alone is shown.
	for (int32 i = count - 1; i >= 0; i--)
	{
		bool empty = provider->isSlotEmpty (i, context);
		if (!metUsed)
		{
			if (empty && i != 0)
				continue;
			if (!empty)
			{
				metUsed = true;
				// One empty slot after the last one in use.
				if (i < count - 1)
					if (UView* next = provider->getSlotView (i + 1, context))
						addView (next);
			}
		}
		if (UView* view = provider->getSlotView (i, context))
			insertView (0, view);
	}
}

bool USlotRowColumn::updateSlot (int32 index)
{
	if (!provider)
		return false;
	int32 count = provider->getSlotCount (context);
	if (index < 0 || index >= count)
		return false;
	int32 shown = countSubviews ();
	if (!provider->isSlotEmpty (index, context))
	{
		// Only a slot at or past the last shown one needs more views. With slots 0 to 3 shown out
		// of eight, filling 3 adds 4, and filling 5 adds 4, 5 and then 6 as the spare.
		if (index >= shown - 1)
		{
			for (int32 i = shown; i <= index; i++)
				if (UView* view = provider->getSlotView (i, context))
					addView (view);
			if (index < count - 1)
				if (UView* view = provider->getSlotView (index + 1, context))
					addView (view);
		}
	}
	else
	{
		// Exactly one empty slot stays after the last one in use.
		while (countSubviews () >= 2 && provider->isSlotEmpty (countSubviews () - 1, context) &&
		       provider->isSlotEmpty (countSubviews () - 2, context))
		{
			UView* last = getLastSubview ();
			// Without this exit a refused removal would leave the count unchanged and the loop
			// would not end.
			if (!removeView (last))
				break;
			last->release ();
		}
	}
	fitParent ();
	return true;
}

void USlotRowColumn::fitParent ()
{
	UView* holder = getParent ();
	if (!holder)
		return;
	const Rect& f = holder->getFrame ().rect;
	// Nothing is passed on when the sizes already agree, which spares the ancestors a needless
	// layout.
	if (f.getWidth () == getWidth () && f.getHeight () == getHeight ())
		return;
	URect r (f.left, f.top, f.left + getWidth (), f.top + getHeight ());
	// Going through the grandparent lets a container there arrange its other children around the
	// new size.
	if (UView* grandparent = holder->getParent ())
		grandparent->setSubviewFrame (holder, r, true);
	else
		holder->setFrame (r, true);
}

int32 USlotRowColumn::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Update Slot"))
	{
		// The answer is 1 even for an index that updateSlot rejects.
		updateSlot (static_cast<int32> (message->getInt64 ("Index")));
		return 1;
	}
	return URowColumn::handleMessage (message);
}
