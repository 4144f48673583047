// GTreeViewerBase: the row cells, icons, grid lines and the drag of the
// selected rows that the tree and folder viewers share.

#include "graphed/gtreeviewerbase.h"

#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/udragpack.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uoffscreen.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>

namespace gtreeviewerdrawing_detail {

// Both pointers are bare and counted nowhere, so the bitmaps have to outlive their use here or be
// replaced with null first. Each is tested separately in drawFolderGlyph: with just one set, the
// other state is still drawn as a polygon.
UBitmap* defaultClosedFolder = nullptr;
UBitmap* defaultOpenFolder = nullptr;

// Tells the drag pack which modifiers mean what: the first word answers the
// first question, the second word the second.
class DragModifierRecord: public UDragModifierHandler
{
public:
	DragModifierRecord (uint32 first, uint32 second) : first (first), second (second) {}
	// The whole modifier word has to match. With first at 4, a word of 5 is no copy, since the
	// extra bit makes it a different value.
	bool isCopy (uint32 modifiers) override { return modifiers == first; }
	bool isConstrain (uint32 modifiers) override { return modifiers == second; }

private:
	uint32 first;
	uint32 second;
};

} // namespace gtreeviewerdrawing_detail

void GTreeViewerBase::setDefaultFolderIcons (UBitmap* closed, UBitmap* open)
{
	gtreeviewerdrawing_detail::defaultClosedFolder = closed;
	gtreeviewerdrawing_detail::defaultOpenFolder = open;
}

//------------------------------------------------------------------------------
// Cells and icons
//------------------------------------------------------------------------------
int32 GTreeViewerBase::drawRowCell (UDrawDevice& port, const URect& cell, GTreeEntry* entry, bool ignoreSelection,
                                    bool drawFocus)
{
	// Returns the width used, icon plus label, or 0 when there is nothing to draw with. A title
	// measuring 50 beside a 20 wide icon gives a label of 54, a highlight from left + 20 to left +
	// 75 and a result of 74.
	GTree* tree = getTree ();
	if (!entry || !tree || !informer)
		return 0;
	GTreeAppearance& look = informer->getAppearance ();
	const char16* title = tree->getEntryTitle (entry);
	int32 icon = iconWidth (entry);
	int32 labelWidth = 0;
	const Rect& c = cell.rect;
	if (title && *title)
	{
		bool dropTarget = entry == informer->getDropTarget ();
		// The drop target is highlighted like a selected row even when it is not in the selection;
		// ignoreSelection turns off both.
		bool selected = !ignoreSelection && (getSelection ()->contains (entry) || dropTarget);
		// This static flag outlives the call and holds the state of the last titled cell drawn,
		// which is why createDragPicture clears it when it is done.
		GTreeAppearance::selectedRowDrawing = selected;
		UFont* font = look.getLabelFont ();
		BitmapFontTextDrawer measure (port, font, informer->getTextDrawer ());
		labelWidth = measure.getStringWidth (title) + 4;
		if (selected)
		{
			// The fill has to come before the text, which would otherwise be painted over. It
			// starts right of the icon, and the drop colour wins when the entry is also selected.
			port.setBrush (UBrush (dropTarget ? look.dropTargetColor : look.selectionColor));
			port.fillRect (URect (c.left + icon, c.top, c.left + icon + 1 + labelWidth, c.bottom));
		}
		drawEntryIcon (port, UPoint (c.left, c.top), entry);
		port.setFont (*font);
		port.drawStringInRect (title, URect (c.left + icon, c.top, c.right, c.bottom), 1, 0);
	}
	else if (icon > 0)
		drawEntryIcon (port, UPoint (c.left, c.top), entry);
	// The frame has the same rectangle as the highlight. The width test keeps an entry with
	// neither icon nor title from getting an empty frame.
	if (drawFocus && entry == focusEntry && icon + labelWidth > 0 && (isFocused () || hasStyle (kFocusAlways)))
	{
		port.setPen (UPen (look.focusFrameColor));
		port.frameRect (URect (c.left + icon, c.top, c.left + icon + 1 + labelWidth, c.bottom));
	}
	return icon + labelWidth;
}

bool GTreeViewerBase::drawEntryIcon (UDrawDevice& port, const UPoint& at, GTreeEntry* entry)
{
	// True means the caller has no missing icon to deal with, so a viewer without icons answers
	// true although nothing is painted.
	if (hasStyle (kNoIcons))
		return true;
	if (!entry || !informer)
		return false;
	bool open = entry->isOpen ();
	// In a tree viewer the open look can follow the row instead of the entry's own open state:
	// style 0x8 forces the closed icon, and style 0x1 shows an entry with sub entries open exactly
	// while it is expanded.
	if (isKindOf ("GTreeViewer"))
	{
		if (hasStyle (0x8))
			open = false;
		else if (hasStyle (0x1) && entry->hasSubEntries ())
			open = entry->isExpanded ();
	}
	UBitmap* bitmap = nullptr;
	int32 answer = 0;
	if (CmObject* data = entry->getDataObject ())
	{
		// A negative answer ends the search with no icon, zero passes on to the entry icon and
		// then the appearance's folder icons, and a positive one keeps the informer's bitmap.
		answer = informer->getObjectIcon (data, open, bitmap);
		if (answer < 0)
			return false;
		if (answer == 0)
			bitmap = nullptr;
	}
	if (answer == 0)
	{
		if (!informer->getEntryIcon (entry, open, bitmap))
			bitmap = nullptr;
		if (!bitmap)
		{
			const GTreeAppearance& look = informer->getAppearance ();
			// The open icon counts only when a closed one is set too; without an open icon the
			// closed one serves both states.
			if (look.closedFolderIcon)
				bitmap = open && look.openFolderIcon ? look.openFolderIcon : look.closedFolderIcon;
		}
	}
	if (bitmap)
	{
		const Point& p = at.point;
		UBitmap::drawFitted (port, bitmap, URect (p.x, p.y, p.x + 20, p.y + rowHeight), false);
		return true;
	}
	if (entry->hasSubEntries ())
		return drawFolderGlyph (port, at, open);
	return false;
}

bool GTreeViewerBase::drawFolderGlyph (UDrawDevice& port, const UPoint& at, bool open)
{
	const int32 x0 = at.point.x;
	if (UBitmap* icon = open ? gtreeviewerdrawing_detail::defaultOpenFolder : gtreeviewerdrawing_detail::defaultClosedFolder)
	{
		int32 w = icon->getWidth ();
		int32 h = icon->getHeight ();
		// An icon too large for the 20 by rowHeight slot is fitted into a square: 32 by 32 with a
		// row height of 16 becomes 16 by 16, placed 2 from the left. Smaller icons keep their size
		// and are centred.
		if (w >= 21 || h > rowHeight)
			w = h = std::min (20, rowHeight);
		int32 left = x0 + (20 - w) / 2;
		int32 top = at.point.y + (rowHeight - h) / 2;
		UBitmap::drawFitted (port, icon, URect (left, top, left + w, top + h), true);
		return true;
	}
	// The drawn folder is 12 high, so a row height of 16 puts it 2 below the row's top.
	const int32 y0 = at.point.y + (rowHeight - 12) / 2;
	const UColor& fill = informer ? informer->getAppearance ().folderColor : UColor (0);
	UPolygon outline;
	outline.setStartPoint (x0 + 3, y0 + 12);
	for (const auto& p : {Point (x0 + 17, y0 + 12), Point (x0 + 17, y0 + 3), Point (x0 + 8, y0 + 3), Point (x0 + 8, y0),
	                      Point (x0 + 3, y0), Point (x0 + 3, y0 + 12)})
		outline.addPoint (p.x, p.y);
	port.setBrush (UBrush (fill));
	port.setPen (UPen (0));
	port.fillPolygon (outline);
	port.framePolygon (outline);
	// The pen stays at the end of the line, and the lineTo calls that follow continue from there
	// to form a corner.
	auto line = [&port] (int32 x1, int32 y1, int32 x2, int32 y2) {
		port.moveTo (UPoint (x1, y1));
		port.lineTo (UPoint (x2, y2));
	};
	if (!open)
	{
		line (x0 + 17, y0 + 4, x0 + 4, y0 + 4);
		port.lineTo (UPoint (x0 + 4, y0 + 10));
	}
	line (x0 + 3, y0 + 11, x0 + 16, y0 + 11);
	port.lineTo (UPoint (x0 + 16, y0 + 4));
	// The flap is drawn last because it has to cover the lower part of the folder body.
	if (open)
	{
		UPolygon flap;
		flap.setStartPoint (x0, y0 + 6);
		for (const auto& p : {Point (x0 + 14, y0 + 6), Point (x0 + 17, y0 + 12), Point (x0 + 3, y0 + 12), Point (x0, y0 + 6)})
			flap.addPoint (p.x, p.y);
		port.fillPolygon (flap);
		port.framePolygon (flap);
	}
	return true;
}

//------------------------------------------------------------------------------
// Grid lines and selection bands
//------------------------------------------------------------------------------
void GTreeViewerBase::drawColumnLines (const URect& update)
{
	if (!hasStyle (kColumnLines) || !columns || columns->getVisibleColumnCount () < 2 || !informer)
		return;
	UDrawPort port (this);
	port.setPen (UPen (informer->getAppearance ().gridColor));
	const Rect& u = update.rect;
	// x is the running right edge of the visible columns. Widths of 100 and 50 give edges 100 and
	// 150, and lines at 99 and, only with kLastColumnLine, 149.
	int32 x = 0;
	int32 count = columns->getColumnCount ();
	for (int32 i = 0; i < count; i++)
	{
		UColumn* column = columns->getColumnAt (i);
		bool lastColumn = i == count - 1;
		if (!column->isVisible ())
		{
			if (lastColumn)
				break;
			continue;
		}
		x += column->getWidth ();
		if (lastColumn && !hasStyle (kLastColumnLine))
			break;
		// Columns left of the update area draw nothing, but their widths must still be added for
		// the later edges to be right.
		if (x >= u.left)
		{
			port.moveTo (UPoint (x - 1, u.top));
			port.lineTo (UPoint (x - 1, u.bottom));
		}
		if (x > u.right)
			break;
	}
}

void GTreeViewerBase::drawRowLines (const URect& update)
{
	bool lines = hasStyle (kRowLines);
	bool bands = hasStyle (kSelectionBands);
	if ((!lines && !bands) || !informer)
		return;
	const Rect& u = update.rect;
	int32 w = std::min (getWidth (), u.right);
	UDrawPort port (this);
	GTreeAppearance& look = informer->getAppearance ();
	if (bands)
		port.setBrush (UBrush (look.selectionBandColor));
	port.setPen (UPen (look.gridColor));
	// The walk starts at the first row even for an update far down, because k has to count along
	// with it to give rowTop the right row. It is ours to delete.
	GTreeIterator* walk = newRowIterator ();
	if (!walk)
		return;
	GSelection* selection = getSelection ();
	for (int32 k = 0; !walk->done (); k++)
	{
		GTreeEntry* e = walk->next ();
		// The top of the next row is the bottom of row k, so it serves as the lower edge of the
		// band and as the position of the line.
		int32 y = rowTop (k + 1);
		// The band goes first so that the grid line at its lower edge stays visible.
		if (bands && selection->contains (e))
		{
			Rect band (0, rowTop (k), w, y);
			if (band.intersects (u))
				port.fillRect (URect (band));
		}
		if (lines && y >= u.top)
		{
			port.moveTo (UPoint (u.right, y));
			port.lineTo (UPoint (u.left, y));
		}
		if (y > u.bottom)
			break;
	}
	delete walk;
}

//------------------------------------------------------------------------------
// Dragging the selected rows
//------------------------------------------------------------------------------
UBitmap* GTreeViewerBase::createDragPicture (const URect& bounds)
{
	const Rect& b = bounds.rect;
	// The caller gets a bitmap even when bounds is empty; it then just has nothing drawn on it.
	auto* bitmap = new UBitmap (UPoint (b.getWidth (), b.getHeight ()), 0);
	if (!b.isEmpty () && bitmap->getPlatformBitmap ())
	{
		auto* device = new UOffscreen (bitmap, this);
		CmIterator* it = getSelection ()->newEntryIterator ();
		while (!it->done ())
		{
			GRowInfo r;
			r.entry = static_cast<GTreeEntry*> (it->next ());
			URect cell;
			// findRow fills in the row from the entry. A selected entry without a row, for example
			// below a collapsed parent, is left out.
			if (r.entry && findRow (r) && getRowRect (r, cell))
			{
				// Moves the cell from view to bitmap coordinates: with bounds starting at 26, a
				// cell at 46 is drawn at 20.
				cell.rect.left -= b.left;
				cell.rect.right -= b.left;
				cell.rect.top -= b.top;
				cell.rect.bottom -= b.top;
				drawRowCell (*device, cell, r.entry, false, false);
			}
		}
		delete it;
		device->release ();
	}
	GTreeAppearance::selectedRowDrawing = false;
	return bitmap;
}

void GTreeViewerBase::dragSelectedRows ()
{
	GSelection* selection = getSelection ();
	auto* pack = new UDragPack (static_cast<CmObject*> (selection), this,
	                            hasStyle (kDragCopies) ? UDragPack::kOptionCopyAllowed : 0);
	// The order is swapped on purpose of the handler's parameters: index 1 is the copy word and
	// index 0 the constrain word. With the defaults 4 and 0, modifiers of 4 mean copy and no
	// modifiers mean constrain.
	pack->setModifierHandler (new gtreeviewerdrawing_detail::DragModifierRecord (dragModifiers[1], dragModifiers[0]));
	URect bounds;
	// Without a selection rectangle the drag starts with no picture.
	UBitmap* picture = getSelectionRect (selection, bounds) ? createDragPicture (bounds) : nullptr;
	UPoint offset (0, 0);
	pack->startDrag (picture, &offset);
	// The drag may have passed over this viewer and left a target in the informer, which would
	// keep its row highlighted.
	if (informer)
		informer->setDropTarget (nullptr);
	if (picture)
		picture->release ();
	pack->release ();
}
