#include "graphed/gtreeview.h"

#include "base/fclassregistry.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/ucolumnlist.h"

#include <new>

bool GTreeViewer::relayoutNeeded = false;

namespace gtreeview_detail {

void collectRows (GTreeEntry* entry, int32& index, int32 wanted, GTreeEntry*& found)
{
	for (GTreeEntry* sub = entry ? entry->getFirstSubEntry () : nullptr; sub && !found; sub = sub->getNextEntry ())
	{
		if (index++ == wanted)
		{
			found = sub;
			return;
		}
		collectRows (sub, index, wanted, found);
	}
}

} // namespace gtreeview_detail

GTreeViewer::GTreeViewer (const URect& rect, GTreeInformer* newInformer, int32 newStyle)
: UView (rect, nullptr), informer (newInformer), focusEntry (nullptr), columns (nullptr), style (newStyle),
  viewerFlags (0)
{
	if (informer)
		informer->addRef ();
}

GTreeViewer::~GTreeViewer ()
{
	if (columns)
		columns->release ();
	if (informer)
		informer->release ();
}

GTree* GTreeViewer::getTree () const
{
	return informer ? informer->getTree () : nullptr;
}

void GTreeViewer::selectEntry (GTreeEntry* entry)
{
	focusEntry = entry;
	invalid ();
	notifyChange (1);
}

int32 GTreeViewer::countRows () const
{
	GTree* tree = getTree ();
	int32 count = 0;
	GTreeEntry* none = nullptr;
	gtreeview_detail::collectRows (tree ? tree->getRoot () : nullptr, count, -1, none);
	return count;
}

GTreeEntry* GTreeViewer::getEntryAtRow (int32 row) const
{
	GTree* tree = getTree ();
	int32 index = 0;
	GTreeEntry* found = nullptr;
	if (row >= 0)
		gtreeview_detail::collectRows (tree ? tree->getRoot () : nullptr, index, row, found);
	return found;
}

void GTreeViewer::fitToContent ()
{
	URect rect (frame);
	rect.rect.bottom = rect.rect.top + countRows () * kRowHeight;
	setFrame (rect, false);
}

void GTreeViewer::setColumnList (UColumnList* list)
{
	if (list)
		list->addRef ();
	if (columns)
		columns->release ();
	columns = list;
}

bool GTreeViewer::clickCell (GTreeEntry* entry, int32 column, const URect& cell)
{
	if (!entry)
		return false;
	if (column > 0 && informer && informer->openEntry (entry, cell, column, this, 0))
	{
		invalid ();
		return true;
	}
	selectEntry (entry);
	return true;
}

bool GTreeViewer::mouseDown (const UPoint& where)
{
	GTreeEntry* entry = getEntryAtRow (where.point.y / kRowHeight);
	if (!entry)
		return false;
	int32 column = columns ? columns->getColumnAtPosition (where.point.x) : 0;
	URect cell (0, where.point.y / kRowHeight * kRowHeight, getWidth (), (where.point.y / kRowHeight + 1) * kRowHeight);
	int32 left = 0;
	int32 right = 0;
	if (columns && column >= 0 && columns->getColumnRange (column, left, right))
	{
		cell.rect.left = left;
		cell.rect.right = right;
	}
	return clickCell (entry, column < 0 ? 0 : column, cell);
}

bool GTreeViewer::onKeyDown (const UKeyCode& key)
{
	constexpr uint8 kUpArrow = 12;
	constexpr uint8 kDownArrow = 14;
	if (key.virtualKey != kUpArrow && key.virtualKey != kDownArrow)
		return UView::onKeyDown (key);
	int32 row = -1;
	for (int32 r = 0; focusEntry && row < 0; r++)
	{
		GTreeEntry* entry = getEntryAtRow (r);
		if (!entry)
			break;
		if (entry == focusEntry)
			row = r;
	}
	row += key.virtualKey == kUpArrow ? -1 : 1;
	if (GTreeEntry* entry = getEntryAtRow (row < 0 ? 0 : row))
		selectEntry (entry);
	return true;
}

GTreeView::GTreeView (const URect& rect, GTreeInformer* informer, uint32 /*style*/, uint32 scrollStyle,
                      int32 /*barWidth*/)
: UScrollView (rect, static_cast<uint64> (static_cast<int64> (static_cast<int32> (scrollStyle | 0x80))), nullptr, 0)
{
	GTreeViewer* viewer =
	    new (std::nothrow) GTreeViewer (URect (0, 0, rect.rect.getWidth (), rect.rect.getHeight ()), informer, 0);
	if (viewer)
		setClient (viewer);
}

GTreeViewer* GTreeView::getViewer () const
{
	UView* client = getClient ();
	return client && client->isKindOf (GTreeViewer::classID ()) ? static_cast<GTreeViewer*> (client) : nullptr;
}

void GTreeView::setColumnList (UColumnList* list)
{
	if (GTreeViewer* viewer = getViewer ())
		viewer->setColumnList (list);
}

void GTreeView::setColumnHeader (UView* newHeader)
{
	if (header && removeView (header))
		header->release ();
	header = newHeader;
	if (header)
		addView (header);
}
