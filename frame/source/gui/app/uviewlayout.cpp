// View layout: frame changes with their invalidation, re-layout of subviews by
// their edge attachments, ancestor dependents, growing with the ancestors,
// stacks of views and saving and restoring a view tree's geometry.

#include "gui/app/uview.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

#include <algorithm>
#include <deque>
#include <new>

namespace {

// Attribute keys under which an ancestor keeps its dependents, one list for size changes and one
// for moves. A list is created on the first registration, so a view that nobody depends on has
// none.
const char8 kSizeDependents[] = "AncestorSizeDependents";
const char8 kMoveDependents[] = "AncestorMoveDependents";

// The elements of a dependent list, copied so that a callee may change it.
std::vector<UView*> dependentsOf (CmLinkedList* list)
{
	// A null list gives an empty vector, so callers can pass the result of a lookup unchecked. The
	// copy holds plain pointers and takes no references.
	std::vector<UView*> views;
	if (list)
		for (int32 i = 0, n = list->getCount (); i < n; i++)
			views.push_back (static_cast<UView*> (list->at (i)));
	return views;
}

// The persistent descendants (flag 0x1000), breadth-first.
std::vector<UView*> persistentDescendants (const UView& root)
{
	// The root itself is not part of the result, and children of views without the flag are still
	// searched. storeState and restoreState pair views with saved entries by position in this
	// order, so changing the traversal breaks the match with state already saved.
	std::vector<UView*> found;
	std::deque<const UView*> queue {&root};
	while (!queue.empty ())
	{
		const UView* view = queue.front ();
		queue.pop_front ();
		for (UView* child : view->getSubviews ())
		{
			if (child->getViewFlags () & UView::kSaveState)
				found.push_back (child);
			queue.push_back (child);
		}
	}
	return found;
}

bool isAttachedBothWays (const UView* view, bool vertical)
{
	// Both bits must be set: a view attached on one side only is shifted, while one attached on
	// both sides is stretched.
	uint32 both = vertical ? (UView::kAttachTop | UView::kAttachBottom) : (UView::kAttachLeft | UView::kAttachRight);
	return (view->getViewFlags () & both) == both;
}

// Leading and trailing edge of a rect along the axis.
int32& leading (Rect& r, bool vertical) { return vertical ? r.top : r.left; }
int32& trailing (Rect& r, bool vertical) { return vertical ? r.bottom : r.right; }

} // namespace

//------------------------------------------------------------------------------
// Frame and size
//------------------------------------------------------------------------------
bool UView::setFrame (const URect& r, bool redraw)
{
	// A fixed frame refuses the change and answers false. An unchanged frame answers true but
	// skips layout, invalidation and notifications.
	if (viewFlags & kFrameFixed)
		return false;
	if (r.rect == frame.rect)
		return true;
	// The old size is copied because sizeToFit overwrites it before sizeChanged needs it. oldFrame
	// below is only a reference to frame.rect, so whatever compares old with new has to run before
	// frame is assigned.
	URect oldSize (size);
	const Rect& oldFrame = frame.rect;
	const Rect& newFrame = r.rect;
	bool movedNow = newFrame.left != oldFrame.left || newFrame.top != oldFrame.top;
	if (parent && redraw)
	{
		if (movedNow)
		{
			parent->invalidRect (frame);
			parent->invalidRect (r);
		}
		else
		{
			// Only what one frame covers and the other does not. The strips
			// reach one pixel (plus any border outside the size rect) into the
			// old frame, so that a view drawing a right or bottom edge has
			// that edge redrawn: (10, 10, 110, 60) to (10, 10, 120, 60) gives
			// (109, 10, 120, 60).
			bool widerNew = newFrame.right > oldFrame.right;
			bool tallerNew = newFrame.bottom > oldFrame.bottom;
			// The strip beside the narrower width, as tall as whichever frame is the wider one.
			// Growing (0, 0, 100, 50) to (0, 0, 120, 70) gives (100, 0, 120, 70) before the left
			// edge is pulled in.
			Rect vertical (std::min (oldFrame.right, newFrame.right), oldFrame.top,
			               std::max (oldFrame.right, newFrame.right), widerNew ? newFrame.bottom : oldFrame.bottom);
			int32 horizontalRight = tallerNew ? newFrame.right : oldFrame.right;
			bool contains = (newFrame.right >= oldFrame.right && newFrame.bottom >= oldFrame.bottom) ||
			                (newFrame.right <= oldFrame.right && newFrame.bottom <= oldFrame.bottom);
			// When one frame contains the other, the vertical strip already covers the corner, so
			// the horizontal one stops at the smaller width: (0, 50, 100, 70) in the same example.
			// When one side grows and the other shrinks, it spans the width of the taller frame
			// instead.
			if (contains)
				horizontalRight = std::min (oldFrame.right, newFrame.right);
			Rect horizontal (oldFrame.left, std::min (oldFrame.bottom, newFrame.bottom), horizontalRight,
			                 std::max (oldFrame.bottom, newFrame.bottom));
			if (!vertical.isEmpty ())
			{
				vertical.left -= 1 + (oldFrame.getWidth () - oldSize.rect.right);
				parent->invalidRect (URect (vertical));
			}
			if (!horizontal.isEmpty ())
			{
				horizontal.top -= 1 + (oldFrame.getHeight () - oldSize.rect.bottom);
				parent->invalidRect (URect (horizontal));
			}
		}
	}
	// The order matters: the size follows the new frame, then sizeChanged lays out the subviews
	// from the difference to the old size, and dependents hear of it last, when the geometry below
	// this view is settled. The size dependents are told after a pure move too.
	frame = r;
	sizeToFit ();
	sizeChanged (oldSize);
	if (movedNow)
		moved ();
	notifySizeDependents ();
	return true;
}

bool UView::moved ()
{
	// If the hover view is this one or lies inside it, it has shifted under a pointer that may not
	// have moved itself, so a mouse move is posted for it.
	if (gDesktop)
		if (UWindow* window = gDesktop->getMouseWindow ())
			if (UView* hover = window->getHoverView ())
				if (hover == this || hover->hasAncestor (this))
					window->postMouseMove (hover);
	// Each dependent runs its own moved, which in turn reaches the dependents registered with it;
	// that recursion carries a move down the whole chain.
	CmLinkedList* list = getDependentList (kMoveDependents, false);
	for (UView* view : dependentsOf (list))
		view->moved ();
	notifyChange (12);
	return true;
}

bool UView::sizeChanged (const URect& oldSize)
{
	resizeSubviews (oldSize, subviews);
	notifyChange (11);
	return true;
}

void UView::resizeSubviews (const URect& oldSize, const std::vector<UView*>& list)
{
	if (viewFlags & kLayoutSuspended)
		return;
	// Only the difference between old and new size is applied, never an absolute layout, so a size
	// change that is skipped here is not made up for later.
	int32 dw = size.rect.getWidth () - oldSize.rect.getWidth ();
	int32 dh = size.rect.getHeight () - oldSize.rect.getHeight ();
	// A copy: a subview's re-layout may change the list.
	std::vector<UView*> views (list);
	for (UView* view : views)
	{
		uint32 flags = view->viewFlags;
		// With kResizeShownOnly a hidden subview keeps its frame and does not follow size changes
		// that happen while it is hidden.
		if ((viewFlags & kResizeShownOnly) && !(flags & kShown))
			continue;
		if (!(flags & (kAttachAll | kAlwaysResizeSubviews)))
			continue;
		URect r (view->frame);
		// With dw = 30, a subview spanning 10 to 50 goes to 40 to 80 when attached right only, and
		// to 10 to 80 when attached left and right. Attached left only, it stays. The vertical
		// axis works alike.
		if (flags & kAttachRight)
		{
			r.rect.right += dw;
			if (!(flags & kAttachLeft))
				r.rect.left += dw;
		}
		if (flags & kAttachBottom)
		{
			r.rect.bottom += dh;
			if (!(flags & kAttachTop))
				r.rect.top += dh;
		}
		if (r.rect != view->frame.rect)
			view->setFrame (r, (flags & kShown) != 0);
		else if (flags & kAlwaysResizeSubviews)
		{
			// The frame stayed, but the view re-lays its own subviews.
			URect own;
			// Passing the current size as the old one makes both differences zero, so attachments
			// further down move nothing, but nested views with kAlwaysResizeSubviews are still
			// reached.
			view->sizeChanged (view->getSize (own));
		}
	}
}

bool UView::setSubviewFrame (UView* view, const URect& rect, bool redrawNow)
{
	// The result is true even for a null view or one whose frame is fixed, so it does not tell
	// whether the frame changed.
	if (view)
		view->setFrame (rect, redrawNow);
	return true;
}

// Checks a proposed size n against the subviews that would stretch with it. On the first refusal n
// is corrected, the result is false and the remaining subviews are not asked, so a false answer
// means that n may need checking again.
bool UView::constrainSize (URect& n)
{
	int32 dw = n.rect.getWidth () - getWidth ();
	int32 dh = n.rect.getHeight () - getHeight ();
	for (UView* view : subviews)
	{
		uint32 flags = view->viewFlags;
		if (!(flags & kAttachAll))
			continue;
		URect r;
		view->getSize (r);
		Rect before = r.rect;
		// Only subviews attached on both sides of an axis change size along it; those that merely
		// shift are skipped below, as their size stays the same.
		if ((flags & kAttachLeft) && (flags & kAttachRight))
			r.rect.right += dw;
		if ((flags & kAttachTop) && (flags & kAttachBottom))
			r.rect.bottom += dh;
		if (r.rect == before)
			continue;
		URect asked (r);
		if (!view->constrainSize (asked))
		{
			// The stretching subview accepts another size: grow n by the
			// difference so that it gets that size.
			n.rect.right += asked.rect.getWidth () - r.rect.getWidth ();
			// If the view is to shrink from 100 to 80, a stretching subview of 60 is asked for 40.
			// If it answers 50, n becomes 10 wider, which is 90.
			n.rect.bottom += asked.rect.getHeight () - r.rect.getHeight ();
			return false;
		}
	}
	return true;
}

void UView::sizeToSubviews (int32 marginX, int32 marginY)
{
	Rect u;
	bool any = false;
	for (UView* view : subviews)
	{
		if (!(view->viewFlags & kShown))
			continue;
		any = true;
		u.join (view->frame.rect);
	}
	// With no shown subview the frame is left alone instead of collapsing to the margins.
	if (!any)
		return;
	URect r (frame);
	// The far edge of the union counts, not its height, so space above the first subview is kept.
	// A lowest edge at 80, a margin of 5 and a border of 2 between frame and size give a height of
	// 87. A negative margin leaves that axis unchanged.
	if (marginY >= 0)
		r.rect.bottom = r.rect.top + u.bottom + marginY + (frame.rect.getHeight () - size.rect.getHeight ());
	if (marginX >= 0)
		r.rect.right = r.rect.left + u.right + marginX + (frame.rect.getWidth () - size.rect.getWidth ());
	if (r.rect == frame.rect)
		return;
	// The subviews must not follow their attachments while the view grows
	// around them.
	bool wasSuspended = (viewFlags & kLayoutSuspended) != 0;
	viewFlags |= kLayoutSuspended;
	if (parent)
		parent->setSubviewFrame (this, r, isVisible ());
	else
		setFrame (r, false);
	// Puts back the earlier state instead of just clearing the flag, so a suspension set by the
	// caller survives.
	setFlag (kLayoutSuspended, wasSuspended);
}

void UView::sizeToFit ()
{
	// The size rect starts at (0, 0) and has the full extent of the frame, so with this version
	// the border terms computed from frame and size elsewhere are zero.
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
}

//------------------------------------------------------------------------------
// Growing with the ancestors
//------------------------------------------------------------------------------
bool UView::growBy (int32& dx, int32& dy)
{
	// The request climbs to the topmost view first, and each level grows on the way back. dx and
	// dy are in and out: they return what the topmost view really gained. A view with kNoGrowth
	// ends the climb and leaves them as asked.
	if (viewFlags & kNoGrowth)
		return false;
	if (parent)
	{
		// Fixed while the parent grows, so that its attachments leave it alone.
		viewFlags |= kFrameFixed;
		parent->growBy (dx, dy);
		viewFlags &= ~kFrameFixed;
		// Had the attachments already stretched this view along with the parent, adding dx here
		// would count the growth twice.
		URect r (frame);
		r.rect.right += dx;
		r.rect.bottom += dy;
		setFrame (r, true);
		return true;
	}
	int32 width = frame.rect.getWidth (), height = frame.rect.getHeight ();
	URect r (frame);
	r.rect.right += dx;
	r.rect.bottom += dy;
	setFrame (r, true);
	// A window may stop at its size limits.
	dx = frame.rect.getWidth () - width;
	dy = frame.rect.getHeight () - height;
	return true;
}

bool UView::setSizeGrowingAncestors (URect& n, bool suspendOwnLayout)
{
	// Only the extent of n is used; its position is ignored.
	int32 dx = n.rect.getWidth () - frame.rect.getWidth ();
	int32 dy = n.rect.getHeight () - frame.rect.getHeight ();
	if (suspendOwnLayout)
		viewFlags |= kLayoutSuspended;
	bool result = growBy (dx, dy);
	if (suspendOwnLayout)
		viewFlags &= ~kLayoutSuspended;
	// n reports the size actually reached, with its left and top unchanged. If growth was refused,
	// that is the present size.
	n.rect.right = n.rect.left + frame.rect.getWidth ();
	n.rect.bottom = n.rect.top + frame.rect.getHeight ();
	return result;
}

//------------------------------------------------------------------------------
// Ancestor dependents
//------------------------------------------------------------------------------
CmLinkedList* UView::getDependentList (const char8* key, bool create)
{
	// The list is returned without an added reference; it belongs to the attribute table, and
	// callers must not release it.
	if (attributes)
		if (CmObject* list = attributes->getObjectOfClass (key, "CmLinkedList"))
			return static_cast<CmLinkedList*> (list);
	if (!create)
		return nullptr;
	auto* list = new (std::nothrow) CmLinkedList;
	if (!list)
		return nullptr;
	list->ownership = 1;
	// On success the table adopts the list's reference. On failure it is still ours and has to be
	// released here.
	if (!useAttributes ().setObject (key, list, FSortedAttributeTable::kAdopt))
	{
		list->release ();
		return nullptr;
	}
	return list;
}

namespace {

void registerDependent (UView* view, UView* ancestor, const char8* key, uint32 dependentFlag, uint32 carrierFlag)
{
	// Builds a chain up to the topmost view. For V in A in B in window W, V is listed with A, A
	// with B and B with W, so a change of W can travel down to V through lists one level apart.
	while (view && ancestor)
	{
		if (CmLinkedList* list = ancestor->getDependentList (key, true))
		{
			// The reference goes to the list together with the view; it is taken back only if the
			// append fails.
			view->addRef ();
			if (!list->append (view))
				view->release ();
		}
		uint32 flags = ancestor->getViewFlags ();
		// An ancestor that is a dependent itself or already a carrier is linked to its parent, so
		// the chain above it exists. A second dependent of the same ancestor therefore ends the
		// climb here.
		if ((flags & dependentFlag) || (flags & carrierFlag) || !ancestor->getParent ())
			return;
		// The carrier flag also selects the setter, so the key, the dependent flag and the carrier
		// flag passed in must belong to the same kind, size or move.
		if (carrierFlag == UView::kSizeDependentCarrier)
			ancestor->setSizeDependentCarrier (true);
		else
			ancestor->setMoveDependentCarrier (true);
		view = ancestor;
		ancestor = ancestor->getParent ();
	}
}

void unregisterDependent (UView* view, UView* ancestor, const char8* key, uint32 dependentFlag, uint32 carrierFlag)
{
	while (view && ancestor)
	{
		CmLinkedList* list = ancestor->getDependentList (key, false);
		if (!list)
			return;
		list->removeIdentical (view);
		uint32 flags = ancestor->getViewFlags ();
		// The chain is taken down only as far as nobody needs it: the climb stops if the list
		// still has entries, if the ancestor is a dependent in its own right, or if it was no
		// carrier. Emptiness has to be tested after the removal.
		if (!list->isEmpty () || (flags & dependentFlag) || !(flags & carrierFlag))
			return;
		if (carrierFlag == UView::kSizeDependentCarrier)
			ancestor->setSizeDependentCarrier (false);
		else
			ancestor->setMoveDependentCarrier (false);
		view = ancestor;
		ancestor = ancestor->getParent ();
	}
}

} // namespace

void UView::registerSizeDependent (UView* view, UView* ancestor)
{
	registerDependent (view, ancestor, kSizeDependents, kAncestorSizeDependent, kSizeDependentCarrier);
}

void UView::unregisterSizeDependent (UView* view, UView* ancestor)
{
	unregisterDependent (view, ancestor, kSizeDependents, kAncestorSizeDependent, kSizeDependentCarrier);
}

void UView::registerMoveDependent (UView* view, UView* ancestor)
{
	registerDependent (view, ancestor, kMoveDependents, kAncestorMoveDependent, kMoveDependentCarrier);
}

void UView::unregisterMoveDependent (UView* view, UView* ancestor)
{
	unregisterDependent (view, ancestor, kMoveDependents, kAncestorMoveDependent, kMoveDependentCarrier);
}

void UView::notifySizeDependents ()
{
	// Carriers are told as well as the real dependents. One resize can reach a view several times,
	// since each view in between that gets a new frame notifies its own dependents too, so
	// ancestorSizeChanged must tolerate repeated calls.
	for (UView* view : dependentsOf (getDependentList (kSizeDependents, false)))
	{
		view->ancestorSizeChanged ();
		view->notifySizeDependents ();
	}
}

//------------------------------------------------------------------------------
// Stacks
//------------------------------------------------------------------------------
bool UView::collectViewsInLine (UView* view, int32 edge, std::vector<UView*>& list) const
{
	// Bit 0x1 of edge selects the vertical axis and bit 0x2 the side after the view, below or to
	// the right. The views found are appended to list, while the result says whether any other
	// subview overlaps the view, on whichever side it lies.
	bool vertical = (edge & 0x1) != 0;
	bool after = (edge & 0x2) != 0;
	const Rect& v = view->frame.rect;
	bool intersecting = false;
	std::vector<UView*> found;
	for (UView* s : subviews)
	{
		if (s == view)
			continue;
		const Rect& f = s->frame.rect;
		if (f.intersects (v))
			intersecting = true;
		// The comparisons include equality, so views that merely touch the column or row count as
		// in line.
		bool inLine = vertical ? (f.left <= v.right && f.right >= v.left) : (f.top <= v.bottom && f.bottom >= v.top);
		if (!inLine)
			continue;
		// A view starting level with the given one counts as after it. With edge 3 and a top of
		// 20, siblings with tops at 20 and 40 are taken and one at 0 is not.
		bool onSide = vertical ? (after ? f.top >= v.top : f.bottom <= v.bottom)
		                       : (after ? f.left >= v.left : f.right <= v.right);
		if (onSide)
			found.push_back (s);
	}
	// Nearest to the view first; equal keys keep the order they were found in.
	std::stable_sort (found.begin (), found.end (), [vertical, after] (UView* a, UView* b) {
		const Rect& x = a->getFrame ().rect;
		const Rect& y = b->getFrame ().rect;
		if (vertical)
			return after ? x.top < y.top : x.bottom > y.bottom;
		return after ? x.left < y.left : x.right > y.right;
	});
	list.insert (list.end (), found.begin (), found.end ());
	return intersecting;
}

bool UView::addViewAtEdge (UView* view, int32 spacing, int32 edge)
{
	if (!view)
		return false;
	std::vector<UView*> line;
	// The view's frame must be set beforehand, as it decides the place. If it overlaps no subview
	// there is room already, and nothing is shifted.
	if (subviews.empty () || !collectViewsInLine (view, edge, line))
		return addView (view);
	bool vertical = (edge & 0x1) != 0;
	bool after = (edge & 0x2) != 0;
	// Inserting a view of height 20 at the top with no spacing moves rows at 0 to 20 and 20 to 40
	// down to 20 to 40 and 40 to 60.
	int32 shift = (vertical ? view->frame.rect.getHeight () : view->frame.rect.getWidth ()) + spacing;
	for (size_t i = 0; i < line.size (); i++)
	{
		UView* s = line[i];
		URect r (s->frame);
		if (isAttachedBothWays (s, vertical))
		{
			// It gives up the room on its side facing the view; what lies
			// beyond it stays where it is.
			if (after)
				leading (r.rect, vertical) += shift;
			else
				trailing (r.rect, vertical) -= shift;
			// A copy, because leading and trailing take a modifiable Rect.
			Rect f = s->frame.rect;
			int32 limit = after ? trailing (f, vertical) : leading (f, vertical);
			// Only entries behind index i are erased, so the loop can go on with the shortened
			// list. With a shift of 20, a stretching view from 40 to 200 becomes 60 to 200, and
			// one starting at 200 drops out of the line and stays.
			line.erase (std::remove_if (line.begin () + static_cast<ptrdiff_t> (i) + 1, line.end (),
			                            [&] (UView* beyond) {
				                            Rect b = beyond->getFrame ().rect;
				                            return after ? leading (b, vertical) >= limit
				                                         : trailing (b, vertical) <= limit;
			                            }),
			            line.end ());
		}
		else
		{
			int32 delta = after ? shift : -shift;
			leading (r.rect, vertical) += delta;
			trailing (r.rect, vertical) += delta;
		}
		setSubviewFrame (s, r, true);
	}
	addView (view);
	return true;
}

// The counterpart of addViewAtEdge. The spacing argument is ignored, because the distance to close
// is read from the frames.
bool UView::removeViewAtEdge (UView* view, int32, int32 edge)
{
	if (!view)
		return false;
	std::vector<UView*> line;
	collectViewsInLine (view, edge, line);
	if (line.empty ())
		return removeView (view);
	bool vertical = (edge & 0x1) != 0;
	bool after = (edge & 0x2) != 0;
	Rect v = view->frame.rect;
	Rect first = line.front ()->frame.rect;
	// Measured between equal edges, so it includes the view's extent and any spacing: a view at 20
	// to 40 whose neighbour starts at 45 gives 25, which brings the neighbour to 20. The whole
	// line moves by this amount and keeps its inner distances.
	int32 gap = after ? leading (first, vertical) - leading (v, vertical) : trailing (v, vertical) - trailing (first, vertical);
	for (size_t i = 0; i < line.size (); i++)
	{
		UView* s = line[i];
		URect r (s->frame);
		if (isAttachedBothWays (s, vertical))
		{
			// It takes the room back on its side facing the view.
			if (after)
				leading (r.rect, vertical) -= gap;
			else
				trailing (r.rect, vertical) += gap;
			Rect f = s->frame.rect;
			int32 limit = after ? trailing (f, vertical) : leading (f, vertical);
			// Views past the stretching one were never displaced by the insertion, so they are
			// left out here too.
			line.erase (std::remove_if (line.begin () + static_cast<ptrdiff_t> (i) + 1, line.end (),
			                            [&] (UView* beyond) {
				                            Rect b = beyond->getFrame ().rect;
				                            return after ? leading (b, vertical) >= limit
				                                         : trailing (b, vertical) <= limit;
			                            }),
			            line.end ());
		}
		else
		{
			int32 delta = after ? -gap : gap;
			leading (r.rect, vertical) += delta;
			trailing (r.rect, vertical) += delta;
		}
		setSubviewFrame (s, r, true);
	}
	return removeView (view);
}

//------------------------------------------------------------------------------
// Saving and restoring state
//------------------------------------------------------------------------------
void UView::storeState (FAttributes& a)
{
	a.setObject ("ClientSize", new UPoint (getWidth (), getHeight ()), true);
	a.setObject ("FrameRect", new URect (frame), true);
	for (UView* view : persistentDescendants (*this))
	{
		auto* set = new FAttributes;
		view->storeAttributes (set);
		// The depth is stored only as a check: restoreState compares it with the view at the same
		// position.
		set->setInt64 ("View Depth", view->getDepth ());
		a.addToSubList ("SubViews", set);
	}
}

bool UView::restoreState (FAttributes& a)
{
	// The frame entry is required even though the client size takes precedence below; without it
	// nothing is changed.
	CmObject* frameObject = a.getObject ("FrameRect", "URect");
	if (!frameObject)
		return false;
	URect saved (static_cast<URect*> (frameObject)->rect);
	frameObject->release ();

	URect target (frame);
	bool apply = true;
	if (CmObject* sizeObject = a.getObject ("ClientSize", "UPoint"))
	{
		Point client = static_cast<UPoint*> (sizeObject)->point;
		sizeObject->release ();
		// The difference is added to the present frame, so the position and any border stay as
		// they are. A saved width of 400 against a present 500 gives a dx of -100.
		int32 dx = client.x - getWidth (), dy = client.y - getHeight ();
		apply = dx != 0 || dy != 0;
		target.rect.right += dx;
		target.rect.bottom += dy;
	}
	else
	{
		target = saved;
		// Without a client size the saved frame is used as it is, except for a hidden window,
		// which keeps its own.
		apply = !(isKindOf ("UWindow", true) && !isVisible ());
	}

	bool remembered = false;
	// Taken before the temporary change, since the view itself has to end up with the frame it
	// came with; only its descendants keep restored state.
	URect current (frame);
	if (apply && target.rect != frame.rect)
	{
		remembered = true;
		setFrame (target, false);
	}

	std::vector<UView*> views = persistentDescendants (*this);
	std::vector<FAttributes*> entries;
	while (FAttributes* entry = a.getNextFromSubList ("SubViews"))
		entries.push_back (entry);
	// State saved for another layout must not reach the wrong views.
	if (entries.size () == views.size ())
	{
		for (size_t i = 0; i < views.size (); i++)
		{
			int64 depth = -1;
			// The first missing or different depth ends the restoring. Views before it keep what
			// they have already received.
			if (!entries[i]->getInt64 ("View Depth", depth) || depth != views[i]->getDepth ())
				break;
			views[i]->restoreAttributes (entries[i]);
		}
	}
	// The entries are released on every path, including the one where the counts differ and none
	// was used.
	for (FAttributes* entry : entries)
		entry->release ();

	// The subviews, restored in the saved geometry, follow their attachments
	// into the current one.
	if (remembered)
		setFrame (current, false);
	// True means that a saved frame was found, not that the subviews took their state.
	return true;
}
