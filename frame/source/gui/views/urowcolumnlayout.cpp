// The row/column engine's modes: stacking, clipping, aligning a clipped
// stack, wrapping, equal cells, attached shares, proportional fit and table
// columns. All arithmetic is integer arithmetic truncating toward zero.

#include "gui/views/urowcolumnlayout.h"

#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/views/urowcolumn.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Computes child frames for a row/column view, with the style bits choosing the mode and the
// metrics, cell pitch and offset feeding the arithmetic. Control enters through layout,
// viewSizeChanged or fitToChildren; stacking may go on to resize the view and its ancestors or,
// with clipping, to hide children that do not fit and align the rest. Aligning and wrapping share
// two steps: distributeFreeSpace turns spare room into stretch, gap and centring, and placeInLine
// applies them child by child with a running position. The busy flag and suspended layout stop the
// passes that such resizing would set off again.
bool isInOpenWindow (UView* view)
{
	UWindow* window = view->getWindow ();
	return window && window->hasWindowFlag (UWindow::kOpened);
}

bool isShown (const UView* view)
{
	return (view->getViewFlags () & UView::kShown) != 0;
}

// A copy: moving a child may run code that changes the list.
std::vector<UView*> childrenOf (const UView* view)
{
	return view->getSubviews ();
}

void setChildFrame (UView* child, const Rect& r)
{
	child->setFrame (URect (r), true);
}

Rect withOffset (Rect r, const Point& offset)
{
	r.left += offset.x;
	r.right += offset.x;
	r.top += offset.y;
	r.bottom += offset.y;
	return r;
}

} // namespace

void URowColumnLayout::setMetrics (int32 mH, int32 mV, int32 sH, int32 sV)
{
	// Only stores the numbers; the caller has to run a layout for them to show.
	marginH = mH;
	marginV = mV;
	spacingH = sH;
	spacingV = sV;
}

void URowColumnLayout::setUniformMetrics (int32 horizontal, int32 vertical)
{
	setMetrics (horizontal, vertical, horizontal, vertical);
}

//------------------------------------------------------------------------------
// Entry points
//------------------------------------------------------------------------------
void URowColumnLayout::layout (UView* view)
{
	if (!view)
		return;
	// An empty view is left alone until its window is open. After that, stacking can shrink it to
	// its margins when the last child has gone.
	if (view->countSubviews () == 0 && !isInOpenWindow (view))
		return;
	if (busy)
		return;
	// The modes exclude each other and are tried in this order, so a style with two of these bits
	// runs the earlier one. Both parent-dependent modes fall back to plain stacking while the view
	// has no parent.
	if (style & kWordWrap)
	{
		wrapChildren (view);
		if (style & kClip)
			clipChildren (view);
		return;
	}
	if (style & kEqualSizeAttached)
	{
		divideEqually (view);
		return;
	}
	if (style & kTable)
	{
		// Stacking comes first to place the rows; the column pass then works on the cells inside
		// them.
		stackChildren (view);
		alignTableColumns (view);
		return;
	}
	if (style & kFitInParent)
	{
		if (view->getParent ())
			fitInParent (view);
		else
			stackChildren (view);
		return;
	}
	if (style & kFitInParentAttached)
	{
		if (view->getParent ())
			shareAttached (view);
		else
			stackChildren (view);
		return;
	}
	stackChildren (view);
	if (style & kSizeWindow)
	{
		// The ancestors' fits come back here; busy turns those passes away.
		busy = true;
		// The walk fits each ancestor in turn, from the inside out, and ends at the first one that
		// refuses to grow.
		for (UView* ancestor = view->getParent (); ancestor && !ancestor->isNoGrowth ();
		     ancestor = ancestor->getParent ())
			ancestor->sizeToSubviews (0, 0);
		busy = false;
	}
}

void URowColumnLayout::viewSizeChanged (UView* view, const URect& oldSize)
{
	if (!view)
		return;
	if (style & kSizeDependent)
	{
		layout (view);
		return;
	}
	// Without a size-dependent mode the children keep their places when the view is resized, so
	// only what fits along the stacking direction has to be decided again.
	bool mainChanged = isHorizontal () ? oldSize.rect.getWidth () != view->getWidth ()
	                                   : oldSize.rect.getHeight () != view->getHeight ();
	if (mainChanged && (style & kClip))
		clipChildren (view);
}

void URowColumnLayout::fitToChildren (UView* view, int32 extraH, int32 extraV)
{
	if (!view)
		return;
	// The other branch names UView explicitly: a virtual call would arrive at
	// URowColumn::sizeToSubviews, which calls this method again without end.
	if (style & kWordWrap)
		fitWrapped (view);
	else
		view->UView::sizeToSubviews (marginH + extraH, marginV + extraV);
}

void URowColumnLayout::setOwnFrame (UView* view, const URect& r)
{
	// While suspended, URowColumn::sizeChanged returns at once, so the new frame does not start
	// another layout of the same view. A parent that shares out its space also reads this state
	// and leaves the size alone.
	view->suspendLayout (true, false);
	if (UView* parent = view->getParent ())
		parent->setSubviewFrame (view, r, true);
	else
		view->setFrame (r, true);
	view->suspendLayout (false, false);
}

//------------------------------------------------------------------------------
// Stacking and clipping
//------------------------------------------------------------------------------
void URowColumnLayout::stackChildren (UView* view)
{
	bool horizontal = isHorizontal ();
	int32 extentH = 0, extentV = 0;
	int32 pos = horizontal ? marginH : marginV;
	std::vector<UView*> children = childrenOf (view);
	for (UView* child : children)
	{
		Rect r = child->getFrame ().rect;
		// Empty frames take no room and no spacing, so they leave no gap in the stack.
		if (r.isEmpty ())
			continue;
		// With clipping, hidden children are stacked as well: they need a position so that
		// clipChildren can tell when they fit again.
		if (!isShown (child) && !(style & kClip))
			continue;
		if (horizontal)
		{
			r.moveTo (Point (pos, marginV));
			// A cell pitch of 0 or more replaces the child's own size in the advance. With pitch
			// 30 and spacing 2, a child at 4 puts the next one at 36, however wide it is.
			pos = spacingH + (cellPitch >= 0 ? r.left + cellPitch : r.right);
		}
		else
		{
			r.moveTo (Point (marginH, pos));
			pos = spacingV + (cellPitch >= 0 ? r.top + cellPitch : r.bottom);
		}
		// Measured before the offset is added, so shifting the contents does not change the size
		// the view takes.
		extentH = std::max (extentH, r.right);
		extentV = std::max (extentV, r.bottom);
		setChildFrame (child, withOffset (r, offset));
	}
	if (style & kEqualSize)
	{
		// A second pass is needed because the largest extent is known only once every child has
		// been placed.
		for (UView* child : children)
		{
			Rect r = child->getFrame ().rect;
			if (horizontal)
				r.bottom = extentV;
			else
				r.right = extentH;
			// The child's own subviews follow the new size.
			child->suspendLayout (false, true);
			setChildFrame (child, r);
		}
	}
	if ((style & kResizeParents) && view->getParent ())
	{
		// The parent's fit may resize this view, which must not lead back into a layout here.
		view->suspendLayout (true, false);
		view->getParent ()->sizeToSubviews (0, 0);
		view->suspendLayout (false, false);
	}
	if (!(style & kClip))
	{
		URect r (view->getFrame ());
		// The extent already holds the leading margin, so only the trailing one is added. With
		// margin 4, spacing 2 and widths 10 and 20, the children span 4 to 14 and 16 to 36, and
		// the view becomes 40 wide.
		r.rect.right = r.rect.left + marginH + extentH;
		r.rect.bottom = r.rect.top + marginV + extentV;
		setOwnFrame (view, r);
	}
	else
	{
		// Clipping has to come first, because alignment counts only the children that are still
		// visible.
		clipChildren (view);
		alignChildren (view);
	}
}

void URowColumnLayout::clipChildren (UView* view)
{
	if (view->countSubviews () == 0 || busy)
		return;
	bool horizontal = isHorizontal ();
	// Only the trailing margin is taken off, since child positions already include the leading
	// one.
	int32 limit = horizontal ? view->getWidth () - marginH : view->getHeight () - marginV;
	Rect bounds (0, 0, view->getWidth (), view->getHeight ());
	int32 first = -1;
	for (UView* child : childrenOf (view))
	{
		Rect r = child->getFrame ().rect;
		bool visible = child->isVisible ();
		int32 start = horizontal ? r.left : r.top;
		int32 farEnd = horizontal ? r.right : r.bottom;
		// All children that start at the same place as the first one count as the first line.
		if (first == -1)
			first = start;
		bool overflow = false;
		// The first line stays unless "clipfirst" says otherwise.
		if ((style & kClipFirst) || start > first)
			overflow = (cellPitch >= 0 ? start + cellPitch : farEnd) > limit;
		// Catches children the limit test passes, such as one shifted before the view's start,
		// whose far end is small but which does not meet the view at all.
		if (style & kStretchAny)
		{
			Rect inner (r.left, r.top, r.right - 1, r.bottom - 1);
			if (!inner.intersects (bounds))
				overflow = true;
		}
		// Visibility follows from the fit alone: a child that fits is shown again even if other
		// code had hidden it.
		if (overflow)
		{
			if (style & kClip)
				child->hide ();
		}
		else if (!visible)
			child->show ();
	}
}

//------------------------------------------------------------------------------
// Free space and lines
//------------------------------------------------------------------------------
void URowColumnLayout::distributeFreeSpace (int32 used, int32 clientW, int32 clientH, bool horizontalAxis,
                                            int32 count, Distribution& d) const
{
	int32& centre = horizontalAxis ? d.centreH : d.centreV;
	int32& gap = horizontalAxis ? d.gapH : d.gapV;
	int32& stretch = horizontalAxis ? d.stretchH : d.stretchV;
	// The used length counts the leading margin while the client size does not, so the margin is
	// taken out again. With margin 5, client width 100 and used 65, 40 are free.
	int32 free = (horizontalAxis ? clientW : clientH) - (used - (horizontalAxis ? marginH : marginV));
	if (free < 0)
	{
		// Too little room makes a negative stretch that shrinks the children: -20 over three
		// children gives -6 each, truncated toward zero. Gaps and centring stay 0.
		if ((style & kStretchViews) && count >= 1)
			stretch = free / count;
		return;
	}
	if (free == 0)
		return;
	// Each margin, each gap and each child is one share. With 40 free, three children and all
	// three stretch styles there are 2 + 2 + 3 = 7 shares: each child gets 40 / 7 = 5, leaving 25
	// for 4 shares; each gap gets 6, leaving 13; the centring offset is 6.
	int32 shares = (style & kStretchMargin) ? 2 : 0;
	if ((style & kStretchSpacing) && count >= 2)
		shares += count - 1;
	if ((style & kStretchViews) && count >= 1)
	{
		shares += count;
		stretch = free / shares;
		free -= stretch * count;
		shares -= count;
	}
	if ((style & kStretchSpacing) && count >= 2)
	{
		gap = free / shares;
		free -= gap * (count - 1);
	}
	if (style & kStretchMargin)
		centre = free / 2;
}

Rect URowColumnLayout::placeInLine (UView* child, int32& x, int32& y, int32& cell, int32 clientW, int32 clientH,
                                    const Distribution& d) const
{
	// The position and the cell size are updated for the next call, so children must be passed in
	// order. A cell of -1 takes its size from the first child, and that size then sets the
	// distance between all lines.
	Rect r = child->getFrame ().rect;
	bool stretchViews = (style & kStretchViews) != 0;
	if (stretchViews)
	{
		// Stretched children grow from a common base size.
		r.right = r.left + 10;
		r.bottom = r.top + 10;
	}
	if (isHorizontal ())
	{
		// A line is a column, filled top to bottom.
		if (cell == -1)
			cell = r.getWidth ();
		int32 h = r.getHeight () + d.stretchV;
		// The first child of a line stays there even if it is too long, otherwise it would be
		// pushed on to ever new lines. With margin 5, client height 100, spacing 5 and children 40
		// high, y runs 5, 50, 95; 95 + 40 passes 105, so the third child starts a new column.
		if (y != marginV + d.centreV && y + h > marginV + clientH + d.centreV)
		{
			x += spacingH + cell + d.gapH + d.stretchH;
			y = marginV + d.centreV;
		}
		r.moveTo (Point (x, y));
		y += spacingV + h + d.gapV;
		if (stretchViews)
		{
			r.right = r.left + cell + d.stretchH;
			r.bottom = r.top + h;
		}
	}
	else
	{
		// A line is a row, filled left to right.
		if (cell == -1)
			cell = r.getHeight ();
		int32 w = r.getWidth () + d.stretchH;
		// The same rule with the axes exchanged: a child at the row's start is never wrapped.
		if (x != marginH + d.centreH && x + w > marginH + clientW + d.centreH)
		{
			x = marginH + d.centreH;
			y += spacingV + cell + d.gapV + d.stretchV;
		}
		r.moveTo (Point (x, y));
		x += spacingH + w + d.gapH;
		if (stretchViews)
		{
			r.right = r.left + w;
			r.bottom = r.top + cell + d.stretchV;
		}
	}
	return r;
}

void URowColumnLayout::alignChildren (UView* view)
{
	if (!(style & kStretchAny))
		return;
	std::vector<UView*> visible;
	Rect u;
	for (UView* child : childrenOf (view))
		if (child->isVisible ())
		{
			visible.push_back (child);
			u.join (child->getFrame ().rect);
		}
	int32 n = static_cast<int32> (visible.size ());
	int32 cw = view->getWidth () - 2 * marginH;
	int32 ch = view->getHeight () - 2 * marginV;
	// A group that already fills the client area exactly has nothing to share out.
	if (u.getWidth () == cw && u.getHeight () == ch)
		return;
	bool horizontal = isHorizontal ();
	Distribution d;
	if (horizontal)
		distributeFreeSpace (marginH + u.getWidth (), cw, ch, true, n, d);
	else
		distributeFreeSpace (marginV + u.getHeight (), cw, ch, false, n, d);

	int32& crossStretch = horizontal ? d.stretchV : d.stretchH;
	int32& crossCentre = horizontal ? d.centreV : d.centreH;
	int32 free = horizontal ? ch - u.getHeight () : cw - u.getWidth ();
	// Across the stack there is a single line, so its whole shortage goes to the one stretch
	// value.
	if (free < 0 && (style & kStretchViews))
		crossStretch = free;
	if (free > 0)
	{
		int32 ends = (style & kStretchMargin) ? 2 : 0;
		if (style & kStretchViews)
		{
			// The line is one share beside the two margins. With 30 free and both styles, the line
			// grows by 10, 20 remain, and the centring offset is 10.
			crossStretch = free / (ends + 1);
			free -= crossStretch;
		}
		if (style & kStretchMargin)
			crossCentre = free / 2;
	}

	int32 x = marginH + d.centreH;
	int32 y = marginV + d.centreV;
	int32 cell = cellPitch;
	for (UView* child : visible)
		setChildFrame (child, placeInLine (child, x, y, cell, cw, ch, d));
}

//------------------------------------------------------------------------------
// Wrapping
//------------------------------------------------------------------------------
void URowColumnLayout::wrapChildren (UView* view)
{
	// The first child is read below without another test, so an empty view must not get past this
	// point.
	if (view->countSubviews () == 0 || busy)
		return;
	bool horizontal = isHorizontal ();
	std::vector<UView*> children = childrenOf (view);
	int32 x = marginH, y = marginV;
	int32 cw = view->getWidth () - 2 * marginH;
	int32 ch = view->getHeight () - 2 * marginV;
	int32 cell = cellPitch;
	Distribution d;
	int32 perLine = 0;
	int32 n = static_cast<int32> (children.size ());
	Rect firstFrame = children.front ()->getFrame ().rect;

	if (style & kWrapKeepsAspect)
	{
		int32 cellW = firstFrame.getWidth () + spacingH;
		int32 cellH = firstFrame.getHeight () + spacingV;
		if (cellW > 0 && cellH > 0)
		{
			// One spacing is added because the last cell in a line needs none after it; the result
			// is at least 1, which keeps the divisions below valid.
			int32 columns = cw + spacingH > cellW ? (cw + spacingH) / cellW : 1;
			int32 rows = ch + spacingV > cellH ? (ch + spacingV) / cellH : 1;
			int32 a = horizontal ? rows : columns;
			int32 b = horizontal ? columns : rows;
			// Picks a count per line that follows the proportions of the view, measured in cells.
			// Six children with room for 5 columns and 3 rows, filled in rows, give the root of 6
			// * 5 / 3, about 3.2, rounded up to 4.
			perLine = static_cast<int32> (std::ceil (std::sqrt (static_cast<double> (n) * a / b)));
			if (perLine > a)
				perLine = a;
			// The fewest children per line that still give as few lines.
			int32 lines = (n + perLine - 1) / perLine;
			// In the same example 4 per line need two lines, and 3 per line need two as well, so 3
			// is taken; 2 would need three lines. The division is not reached with a count of 1,
			// where the divisor would be 0.
			while (perLine > 1 && (n + perLine - 2) / (perLine - 1) == lines)
				perLine--;
		}
	}

	bool aligned = (style & kStretchAny) != 0;
	if (aligned)
	{
		int32 lines = 1;
		int32 used = 0;
		if (perLine > 0)
		{
			lines = (n + perLine - 1) / perLine;
			int32 mainSize = horizontal ? firstFrame.getWidth () : firstFrame.getHeight ();
			int32 mainSpacing = horizontal ? spacingH : spacingV;
			// The spacing after the last line is taken off and the leading margin added, the form
			// distributeFreeSpace expects.
			used = lines * (mainSize + mainSpacing) - mainSpacing + (horizontal ? x : y);
		}
		else
		{
			int32 tx = x, ty = y, tcell = cell;
			int32 previous = -1;
			Distribution none;
			Rect last;
			// A trial run with copies of the position and no shares; no child is moved, only the
			// number of lines and their total extent are found.
			for (UView* child : children)
			{
				last = placeInLine (child, tx, ty, tcell, cw, ch, none);
				int32 farEnd = horizontal ? last.bottom : last.right;
				// A far end that does not grow is taken as the start of a new line: ends of 40, 80
				// and 40 count as two lines.
				if (farEnd <= previous)
					lines++;
				previous = farEnd;
			}
			used = horizontal ? last.right : last.bottom;
		}
		// This shares the room across the lines, with lines in place of children. The room along
		// each line is shared out separately below.
		distributeFreeSpace (used, cw, ch, horizontal, lines, d);
		x = marginH + d.centreH;
		y = marginV + d.centreV;
	}

	int32 next = 0;
	for (int32 line = 0; next < n; line++)
	{
		int32 count;
		// With a fixed count, lines after the first are not measured again and keep the shares
		// worked out for the first one.
		if (line > 0 && perLine > 0)
		{
			count = perLine;
			if (horizontal)
			{
				x += spacingH + d.gapH + cell;
				y = marginV + d.centreV;
			}
			else
			{
				x = marginH + d.centreH;
				y += spacingV + d.gapV + cell;
			}
		}
		else if (aligned)
		{
			Point lineStart (x, y);
			if (line > 0)
				lineStart = Point (x + spacingH + d.gapH + cell, y + spacingV + d.gapV + cell);
			// Along the line every line gets its own share.
			if (horizontal)
				d.centreV = d.gapV = d.stretchV = 0;
			else
				d.centreH = d.gapH = d.stretchH = 0;
			int32 tx = x, ty = y, tcell = cell;
			int32 previous = 0;
			count = 0;
			for (int32 i = next; i < n; i++)
			{
				Rect r = placeInLine (children[i], tx, ty, tcell, cw, ch, d);
				int32 farEnd = horizontal ? r.bottom : r.right;
				if (farEnd <= previous)
					break;
				count++;
				previous = farEnd;
				if (perLine > 0 && count == perLine)
					break;
			}
			// The room is split among this line's own children, so a short line can get larger
			// shares than a full one.
			distributeFreeSpace (previous, cw, ch, !horizontal, count, d);
			if (horizontal)
			{
				x = lineStart.x;
				y = marginV + d.centreV;
			}
			else
			{
				x = marginH + d.centreH;
				y = lineStart.y;
			}
		}
		else
			count = perLine > 0 ? perLine : 1;

		// At least one child is placed in each turn, otherwise the outer loop would not advance.
		count = std::max (count, 1);
		// The last line may hold fewer children than the count, so the end of the list is tested
		// too.
		for (int32 placed = 0; placed < count && next < n; placed++, next++)
		{
			UView* child = children[next];
			setChildFrame (child, withOffset (placeInLine (child, x, y, cell, cw, ch, d), offset));
		}
	}
}

void URowColumnLayout::fitWrapped (UView* view)
{
	if (view->countSubviews () == 0 || busy)
		return;
	bool horizontal = isHorizontal ();
	int32 extent = 0;
	for (UView* child : childrenOf (view))
	{
		// Children hidden by clipping are brought back, because the view is about to grow around
		// all of them.
		if (!child->isVisible ())
			child->show ();
		const Rect& r = child->getFrame ().rect;
		extent = std::max (extent, horizontal ? r.right : r.bottom);
	}
	// Only the direction in which lines are added is fitted. The other size decides where lines
	// wrap and has to stay.
	URect r (view->getFrame ());
	if (horizontal)
		r.rect.right = r.rect.left + marginH + extent;
	else
		r.rect.bottom = r.rect.top + marginV + extent;
	setOwnFrame (view, r);
}

//------------------------------------------------------------------------------
// Cells, shares and fits
//------------------------------------------------------------------------------
void URowColumnLayout::divideEqually (UView* view)
{
	std::vector<UView*> children = childrenOf (view);
	// Leaves before the division by the number of children.
	if (children.empty ())
		return;
	bool horizontal = isHorizontal ();
	Rect client (marginH, marginV, view->getWidth () - marginH, view->getHeight () - marginV);
	int32 mainMargin = horizontal ? marginH : marginV;
	double step = static_cast<double> (horizontal ? client.getWidth () : client.getHeight ()) /
	              static_cast<double> (children.size ());
	for (size_t i = 0; i < children.size (); i++)
	{
		// Each end uses the same formula as the next start, so rounding leaves no gaps or
		// overlaps. Three cells in 100 with no margin become 0 to 33, 33 to 66 and 66 to 100.
		auto start = static_cast<int32> (mainMargin + static_cast<double> (i) * step);
		auto end = static_cast<int32> (mainMargin + static_cast<double> (i + 1) * step);
		Rect r = horizontal ? Rect (start, client.top, end, client.bottom) : Rect (client.left, start, client.right, end);
		setChildFrame (children[i], withOffset (r, offset));
	}
}

void URowColumnLayout::shareAttached (UView* view)
{
	// Holds back the view's own layout while its children are being resized.
	view->suspendLayout (true, false);
	bool horizontal = isHorizontal ();
	Rect client (marginH, marginV, view->getWidth () - marginH, view->getHeight () - marginV);
	int32 avail = horizontal ? client.getWidth () : client.getHeight ();
	uint32 both = horizontal ? (UView::kAttachLeft | UView::kAttachRight) : (UView::kAttachTop | UView::kAttachBottom);
	std::vector<UView*> children = childrenOf (view);
	int32 count = 0;
	for (UView* child : children)
	{
		uint32 bits = child->getViewFlags () & both;
		const Rect& r = child->getFrame ().rect;
		// Children attached at both ends share the room; one attached at a single end keeps its
		// size, which is taken from that room first.
		if (bits == both)
			count++;
		else if (bits)
			avail -= horizontal ? r.getWidth () : r.getHeight ();
	}
	// The division drops the remainder: 100 among three children gives 33 each and leaves 1 unused
	// at the end. Without a stretching child the share is not used.
	int32 share = count > 0 ? avail / count : 0;
	Point pos (client.left, client.top);
	for (UView* child : children)
	{
		Rect r = child->getFrame ().rect;
		r.moveTo (pos);
		bool stretches = (child->getViewFlags () & both) == both;
		if (horizontal)
		{
			if (stretches)
				r.right = r.left + share;
			r.bottom = r.top + client.getHeight ();
			// The position moves on by the size just given, so the children lie edge to edge
			// without spacing.
			pos.x += r.getWidth ();
		}
		else
		{
			if (stretches)
				r.bottom = r.top + share;
			r.right = r.left + client.getWidth ();
			pos.y += r.getHeight ();
		}
		setChildFrame (child, r);
	}
	view->suspendLayout (false, false);
}

void URowColumnLayout::fitInParent (UView* view)
{
	bool horizontal = isHorizontal ();
	const Rect& frame = view->getFrame ().rect;
	int32 extent = horizontal ? frame.getWidth () : frame.getHeight ();
	int32 mainSpacing = horizontal ? spacingH : spacingV;
	uint32 farBit = horizontal ? UView::kAttachRight : UView::kAttachBottom;
	int32 total = 0, stretchSum = 0;
	std::vector<UView*> taking;
	for (UView* child : childrenOf (view))
	{
		const Rect& r = child->getFrame ().rect;
		// The same children are left out as in stacking. The list kept here makes the second pass
		// place exactly those that were counted.
		if (r.isEmpty () || (!isShown (child) && !(style & kClip)))
			continue;
		taking.push_back (child);
		int32 size = horizontal ? r.getWidth () : r.getHeight ();
		total += mainSpacing + size;
		if (child->getViewFlags () & farBit)
			stretchSum += size;
	}
	// Room for the stretching children is what they hold now plus whatever is left over. With
	// extent 200, no spacing, a fixed 40 and stretching children of 20 and 60, this is 200 - 120 +
	// 80 = 160.
	int32 avail = extent - total + stretchSum;
	int32 pos = horizontal ? marginH : marginV;
	for (UView* child : taking)
	{
		Rect r = child->getFrame ().rect;
		if (child->getViewFlags () & farBit)
		{
			int32 size = horizontal ? r.getWidth () : r.getHeight ();
			// Stretching children keep their proportions: in that example 160 / 80 doubles them to
			// 40 and 120. The sum is not 0 here, as a child with the attach bit has added its own
			// size to it.
			auto scaled = static_cast<int32> (static_cast<double> (avail) / stretchSum * size);
			if (horizontal)
				r.right = r.left + scaled;
			else
				r.bottom = r.top + scaled;
		}
		if (horizontal)
		{
			r.moveTo (Point (pos, marginV));
			pos = mainSpacing + r.right;
		}
		else
		{
			r.moveTo (Point (marginH, pos));
			pos = mainSpacing + r.bottom;
		}
		setChildFrame (child, withOffset (r, offset));
	}
}

void URowColumnLayout::alignTableColumns (UView* view)
{
	std::vector<int32> widths;
	widths.reserve (10);
	std::vector<URowColumn*> rows;
	// Other children are not rows and stay as stacked; the class test is also what makes the cast
	// valid.
	for (UView* child : childrenOf (view))
		if (child->isKindOf ("URowColumn"))
			rows.push_back (static_cast<URowColumn*> (child));
	for (URowColumn* row : rows)
	{
		bool rowHorizontal = (row->getLayout ().getStyle () & kHorizontal) != 0;
		const std::vector<UView*>& cells = row->getSubviews ();
		// Finds the largest size for each column over all rows. Rows with cells of 30, 50 and 40,
		// 20 give 40 and 50. The list grows to the longest row, so the second pass can index it
		// for any cell.
		for (size_t k = 0; k < cells.size (); k++)
		{
			const Rect& r = cells[k]->getFrame ().rect;
			int32 size = rowHorizontal ? r.getWidth () : r.getHeight ();
			if (k < widths.size ())
				widths[k] = std::max (widths[k], size);
			else
				widths.push_back (size);
		}
	}
	for (URowColumn* row : rows)
	{
		bool rowHorizontal = (row->getLayout ().getStyle () & kHorizontal) != 0;
		// A copy this time, because resizing a cell may run code that changes the row's list.
		std::vector<UView*> cells = row->getSubviews ();
		for (size_t k = 0; k < cells.size (); k++)
		{
			Rect r = cells[k]->getFrame ().rect;
			if (rowHorizontal)
				r.right = r.left + widths[k];
			else
				r.bottom = r.top + widths[k];
			setChildFrame (cells[k], r);
		}
	}
}
