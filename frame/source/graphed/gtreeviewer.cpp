// GTreeViewer: construction, the row model, the drawing of the outline and
// the tooltips of labels cut by a fixed tree column.

#include "graphed/gtreeviewer.h"

#include "base/fclassregistry.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>
#include <new>

MetaClass GTreeViewer::metaClass ("GTreeViewer", nullptr, nullptr, &GTreeViewerBase::metaClass);

GTreeEntry* GTreeViewer::pendingFolder = nullptr;
bool GTreeViewer::relayoutNeeded = false;

namespace gtreeviewer_detail {

// The style word bits the constructor's argument may set.
constexpr uint32 kArgumentBits = 0x7FFFFF;
// Left out of the plain copy of the style argument, because setTypeAhead has to set the bit and
// create the key selector together.
constexpr uint32 kTypeAheadBit = 0x800;
// GTreeView reads this bit of the same argument as the request for a column header; the viewer
// clears it in its own style word.
constexpr uint32 kTreeViewBit = 0x4;

// The cached row count is an int16: -1 means "not known".
int16 clampRowCount (int32 count) { return static_cast<int16> (std::min (count, 32767)); }

// Zero without an informer, a font or a title, so callers can add the result unchecked. The font
// is the shared object that getLabelFont refills, hence it is used at once and not kept.
int32 labelWidth (GTreeInformer* informer, const char16* title)
{
	UFont* font = informer ? informer->getAppearance ().getLabelFont () : nullptr;
	return font && title ? font->getStringWidth (title) : 0;
}

} // namespace gtreeviewer_detail

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
GTreeViewer::GTreeViewer (const URect& frame, GTreeInformer* newInformer, uint32 style)
: GTreeViewerBase (frame, newInformer, 0)
{
	using namespace gtreeviewer_detail;
	// The argument's bit 0 hides leaves, the word's bit 0 shows them.
	styleFlags = ((style & kArgumentBits) ^ kShowLeaves) & ~(kTreeViewBit | kTypeAheadBit);
	if (style & kTypeAheadBit)
		setTypeAhead (true);
	if (hasStyle (kColumnLines) && hasStyle (kRowLines))
		setMargins (0, 0);
	// Creating a viewer changes the tree itself: either everything is expanded or at least the
	// root, so that the first level shows.
	if (GTree* tree = getTree ())
	{
		if (hasStyle (kExpandAll))
			tree->expandAll (true);
		else if (tree->getRoot ())
			tree->setExpanded (tree->getRoot (), true);
	}
}

GTreeViewer::GTreeViewer () : GTreeViewerBase () {}

GTreeViewer::GTreeViewer (const GTreeViewer& other) : GTreeViewerBase (other), currentFolder (other.currentFolder) {}

GTreeViewer::~GTreeViewer () {}

CmObject* GTreeViewer::clone () { return new (std::nothrow) GTreeViewer (*this); }

// Keeps the style bit and the key selector in step. Switching on twice keeps the existing
// selector.
void GTreeViewer::setTypeAhead (bool on)
{
	setStyle (gtreeviewer_detail::kTypeAheadBit, on);
	if (on)
	{
		if (!getKeySelector ())
			setKeySelector (new UKeySelector (static_cast<IKeySelectorClient*> (this)));
	}
	else
		setKeySelector (nullptr);
}

// The drop target is kept in the informer, so the viewers of one informer share it.
GTreeEntry* GTreeViewer::getDropTarget () { return informer ? informer->getDropTarget () : nullptr; }

//------------------------------------------------------------------------------
// Rows
//------------------------------------------------------------------------------
GTreeIterator* GTreeViewer::newRowIterator ()
{
	GTree* tree = getTree ();
	if (!tree || !tree->getRoot ())
		return nullptr;
	// 57 is 32 + 16 + 8 + 1: ask the informer, enter expanded entries only, descend. 58 has
	// kFoldersOnly (2) in place of the 1 and so leaves out the leaves. The caller deletes the
	// iterator.
	auto* walk = new GTreeIterator (tree, showsLeaves () ? 57 : 58);
	// A hidden root is stepped over, yet its sub entries keep depth 1.
	if (hasStyle (kHideRoot) && !walk->done ())
		walk->next ();
	return walk;
}

int32 GTreeViewer::rowCount ()
{
	GTreeIterator* walk = newRowIterator ();
	int32 count = 0;
	for (; walk && !walk->done (); walk->next ())
		count++;
	delete walk;
	return count;
}

int32 GTreeViewer::rowTop (int32 index) { return rowHeight * index + topMargin; }

// The inverse of rowTop: with a row height of 18 and a top margin of 2, row 3 starts at 56, and 56
// to 73 give 3 again. The result is not checked against the number of rows.
int32 GTreeViewer::rowAtY (int32 y)
{
	// Truncates toward zero: the top margin belongs to row 0.
	return rowHeight > 0 ? (y - topMargin) / rowHeight : -1;
}

int32 GTreeViewer::treeColumnX ()
{
	if (!columns || !informer)
		return 0;
	int32 left = 0;
	int32 right = 0;
	return columns->getColumnRange (informer->getNameColumn (), left, right) ? left : 0;
}

// Needs row, depth and entry filled in. The rectangle covers icon and label only, not the full
// width of the view; an entry without a title has none.
bool GTreeViewer::getRowRect (GRowInfo& row, URect& rect)
{
	GTree* tree = getTree ();
	const char16* title = tree && row.entry ? tree->getEntryTitle (row.entry) : nullptr;
	if (!title)
		return false;
	int32 left = indentX (row.depth) + treeColumnX ();
	int32 top = rowTop (row.row);
	rect.rect = Rect (left, top, left + iconWidth (row.entry) + gtreeviewer_detail::labelWidth (informer, title) + 4,
	                  top + rowHeight);
	return true;
}

// Measures every visible entry, so the cost grows with the number of expanded rows. For 11 entries
// with a hidden root, a row height of 18 and a top margin of 2, the height is 18 * 10 + 4 = 184.
bool GTreeViewer::computeDataRect (URect& rect)
{
	GTree* tree = getTree ();
	int32 widest = 0;
	int32 count = 0;
	if (tree && tree->getRoot ())
	{
		GTreeIterator walk (tree, showsLeaves () ? 57 : 58);
		while (!walk.done ())
		{
			// Read before next, which moves the walk on and with it the depth.
			int32 depth = walk.depth ();
			GTreeEntry* e = walk.next ();
			int32 x = indentX (depth) + iconWidth (e);
			if (const char16* title = tree->getEntryTitle (e))
				x += gtreeviewer_detail::labelWidth (informer, title) + 4;
			widest = std::max (widest, x);
			count++;
		}
	}
	if (hasStyle (kHideRoot) && count > 0)
		count--;
	rect.rect = Rect (0, 0, widest, rowHeight * count + 2 * topMargin);
	if (columns && columns->getColumnCount () > 1)
	{
		// The name column is widened before the total is taken, so that the total includes its new
		// width. A fixed tree column keeps its width, and its labels may be cut.
		if (!hasStyle (kFixedTreeColumn) && informer)
			columns->setColumnWidth (informer->getNameColumn (), leftMargin + widest);
		rect.rect.right = columns->getTotalWidth ();
	}
	return true;
}

// Counts the visible rows under an expanded entry. With toLastChild the rows below the last
// visible child are left out, which gives the length of the vertical tree line. For children A
// with 2 rows below it and B with 5, the result is 1 + 2 + 1 = 4, otherwise 9.
int32 GTreeViewer::countRowsBelow (GTreeEntry* entry, bool toLastChild)
{
	GTree* tree = getTree ();
	if (!entry || !tree || !entry->isExpanded ())
		return 0;
	bool foldersOnly = !showsLeaves ();
	int32 count = 0;
	// Neither 33 nor 35 contains kDescend, so the walk stays on the direct children; deeper levels
	// come from the recursion, which adds 0 for a collapsed child.
	GTreeIterator walk = GTreeIterator::GTreeIteratorFromEntry (tree, entry, foldersOnly ? 35 : 33);
	while (!walk.done ())
	{
		GTreeEntry* child = walk.next ();
		count++;
		if (child->hasSubEntries () && (!toLastChild || hasLaterVisibleSibling (child, foldersOnly)))
			count += countRowsBelow (child, false);
	}
	return count;
}

// Must apply the same tests as the iterator filter in countRowsBelow, or the tree line would end
// at the wrong child.
bool GTreeViewer::hasLaterVisibleSibling (GTreeEntry* entry, bool foldersOnly)
{
	for (GTreeEntry* s = entry ? entry->getNextEntry () : nullptr; s; s = s->getNextEntry ())
		if ((!informer || informer->acceptEntry (s)) && (!foldersOnly || s->isFolder ()))
			return true;
	return false;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool GTreeViewer::draw (const URect& update)
{
	if (!informer)
		return true;
	UDrawPort port (this);
	GTreeAppearance& look = informer->getAppearance ();
	// The port gets a copy, because getLabelFont refills one shared object on each call and
	// measuring a label calls it again.
	if (UFont* font = look.getLabelFont ())
		port.setFont (UFont (*font));
	if (!hasStyle (kTransparent))
	{
		if (const UBrush* background = look.getBackground ())
			port.setBrush (*background);
		port.fillRect (update);
	}
	// Lines go over the background but under the cells, which are drawn last.
	drawColumnLines (update);
	drawRowLines (update);
	const Rect& u = update.rect;
	if (columns && columns->getVisibleColumnCount () >= 2)
	{
		int32 x = 0;
		for (int32 i = 0; i < columns->getColumnCount (); i++)
		{
			UColumn* column = columns->getColumnAt (i);
			if (!column || !column->isVisible ())
				continue;
			// Visible widths add up to the column edges: after widths of 100 and 60 the second
			// column spans 100 to 160, or 159 with column lines, which leaves the last pixel to
			// the line.
			int32 left = x;
			x += column->getWidth ();
			URect area (left, 0, hasStyle (kColumnLines) ? x - 1 : x, getHeight ());
			if (area.rect.right >= u.left)
				drawColumn (port, area, update, column->getNumber ());
			if (x > getWidth () || x > u.right)
				break;
		}
	}
	else
	{
		// Column -1 stands for a view without separate columns: the outline takes the full width.
		drawColumn (port, URect (0, 0, getWidth (), getHeight ()), update, -1);
		setSelectedRowDrawing (false);
	}
	return true;
}

// Draws one column for all rows that touch the update area. Rows above it are still walked,
// because their vertical lines may reach down into it.
void GTreeViewer::drawColumn (UDrawDevice& port, const URect& area, const URect& update, int32 column)
{
	GTree* tree = getTree ();
	if (!tree || !tree->getRoot () || !informer || rowHeight <= 0)
		return;
	const Rect& u = update.rect;
	const int32 h = rowHeight;
	const int32 h2 = h / 2;
	const bool hideRoot = hasStyle (kHideRoot);
	const bool lines = !hasStyle (kNoTreeLines);
	const int32 lowered = hasStyle (kRowLines) ? 1 : 0;
	const bool treeCells = column < 0 || column == informer->getNameColumn ();
	GTreeAppearance& look = informer->getAppearance ();
	UPen linePen (look.lineColor);
	auto line = [&port, &linePen] (int32 x1, int32 y1, int32 x2, int32 y2) {
		port.setPen (linePen);
		port.moveTo (UPoint (x1, y1));
		port.lineTo (UPoint (x2, y2));
	};

	GTreeIterator walk (tree, showsLeaves () ? 57 : 58);
	int32 index = 0;
	// A hidden root is placed one row above the margin, so its first child lands on the margin:
	// with 2 and 18 the root is at -16 and the child at 2.
	int32 y = topMargin - (hideRoot ? h : 0);
	while (!walk.done ())
	{
		const int32 d = walk.depth ();
		GTreeEntry* e = walk.next ();
		const bool reaches = y + h > u.top;
		int32 x = area.rect.left;
		if (treeCells)
		{
			x = indentX (d) + area.rect.left;
			if (lines && reaches && d > 0)
			{
				// The line starts at the parent's vertical line and moves one pixel right when cy
				// is odd: y 20 and h 18 give cy 29, so it does here.
				int32 cy = y + h2;
				line (x - indentWidth + 10 + (cy % 2 != 0 ? 1 : 0), cy, x, cy);
			}
			if (tree->canExpand (e, !showsLeaves ()))
			{
				int32 n = e->getRowCount ();
				// -1 means not counted yet. The count is stored in the entry and reused by later
				// drawing, so it has to go back to -1 whenever the rows below change.
				if (n == -1)
				{
					n = countRowsBelow (e, true);
					e->setRowCount (gtreeviewer_detail::clampRowCount (n));
				}
				if (n > 0)
				{
					// The line starts under the entry's row, or at the update area's top if that
					// is lower, and ends in the middle of row n below it. With y 20, h 18 and n 4,
					// y2 is 20 + 90 - 9 = 101, and the row at 92 has its middle there. Both ends
					// are then rounded to even values, here 100.
					int32 y1 = std::max (d == 0 && hideRoot ? y : y + h, u.top);
					int32 y2 = y + h * (n + 1) - h2;
					if (lines && y2 > y1)
						line (x + 10, y1 - y1 % 2, x + 10, y2 - y2 % 2);
				}
			}
			if (reaches && d > 0 && !hasStyle (kExpandAll))
				drawExpander (port, UPoint (x, y + lowered), e->isExpanded ());
		}
		if (reaches && (d > 0 || !hideRoot))
		{
			URect cell (x, y + lowered, area.rect.right, y + h);
			// The clip keeps a long label or cell text out of the next column; the old clip is put
			// back for the lines of the following rows.
			URect savedClip;
			port.getClipRect (savedClip);
			port.setClipRect (cell);
			if (!treeCells)
				informer->drawCell (e, dynamic_cast<UDrawPort*> (&port), cell, column, index);
			else
			{
				drawRowCell (port, cell, e, false, true);
				setSelectedRowDrawing (false);
			}
			port.setClipRect (savedClip);
		}
		// Tree lines run only downwards from their entry, so entries further down cannot reach the
		// update area.
		if (y - h > u.bottom)
			break;
		index++;
		y += h;
	}
}

void GTreeViewer::drawExpander (UDrawDevice& port, const UPoint& at, bool expanded)
{
	if (!informer)
		return;
	GTreeAppearance& look = informer->getAppearance ();
	// Own icons are used only as a pair, fitted into the indent to the left of the point; with one
	// of them missing the scheme draws its box.
	if (look.collapsedBoxIcon && look.expandedBoxIcon)
	{
		const Point& p = at.point;
		UBitmap::drawFitted (port, expanded ? look.expandedBoxIcon : look.collapsedBoxIcon,
		                     URect (p.x - indentWidth, p.y, p.x, p.y + rowHeight), false);
		return;
	}
	URect box;
	expanderBox (at, box);
	if (UScheme* scheme = getScheme ())
		scheme->drawExpansionBox (&port, box, expanded, look.lineColor, look.expanderColor, UColor (0));
}

//------------------------------------------------------------------------------
// Tooltips
//------------------------------------------------------------------------------
bool GTreeViewer::hasTooltip () const
{
	// Only a fixed tree column can cut labels in normal layout, since computeDataRect otherwise
	// widens the column to the widest row.
	return columns && columns->getColumnCount () > 1 && hasStyle (kFixedTreeColumn);
}

// Leaves text untouched when there is nothing to show: outside the name column, below the last
// row, or when the label fits.
void GTreeViewer::getTooltip (FString& text, const UPoint& where)
{
	if (!hasTooltip () || !informer)
		return;
	int32 nameColumn = informer->getNameColumn ();
	if (columns->getColumnAtPosition (where.point.x) != nameColumn)
		return;
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	GTree* tree = getTree ();
	if (!tree || !findRow (r))
		return;
	const char16* title = tree->getEntryTitle (r.entry);
	int32 left = 0;
	int32 right = 0;
	if (!title || !columns->getColumnRange (nameColumn, left, right))
		return;
	// The same sum as in getRowRect without the column's left edge, compared with the column
	// width. Indent 40, icon 20 and label 70 need 134, so a column of 120 gets the tooltip.
	int32 needed = indentX (r.depth) + iconWidth (r.entry) + gtreeviewer_detail::labelWidth (informer, title) + 4;
	if (needed > right - left)
		text.assign (title);
}
