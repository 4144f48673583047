/*
 * Shows the sub entries of one folder as rows of equal height and lets the user select, drag,
 * rename and edit them cell by cell. The rows are not cached: counting, measuring and drawing walk
 * a new iterator over the folder, which comes from the tree viewer followed or, without one, from
 * shownFolder. Changes arrive in objectChanged, which tells selection, tree viewer, column and
 * entry changes apart. A rebuild comes as two messages, and static fields carry focus and
 * selection from the first to the second. Clicks and keys offer a cell to the informer's openEntry
 * first and fall back on renaming or on opening a folder in the tree.
 */
#include "graphed/gfolderviewer.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/uscrollview.h"

#include <algorithm>
#include <new>

MetaClass GFolderViewer::metaClass ("GFolderViewer", nullptr, nullptr, &GTreeViewerBase::metaClass);

// State kept between the two messages of a rebuild, shared by all folder viewers and not held per
// view. The focus is remembered as a key from the informer or, when that key is 0, as a row
// number; -1 stands for no row.
CmObject* GFolderViewer::savedSelection = nullptr;
int32 GFolderViewer::savedFocusKey = 0;
int32 GFolderViewer::savedFocusRow = -1;
GTreeEntry* GFolderViewer::rebuiltFolder = nullptr;

namespace gfolderviewer_detail {

enum Keys : uint8
{
	kTab = 2,
	kUp = 12,
	kDown = 14,
	kPageUp = 15,
	kPageDown = 16
};

// The folder sub entries the informer's filter accepts.
constexpr int32 kFolderRows = 33;

int32 optionsOf (GTreeInformer* informer) { return informer ? informer->getOptions () : 0; }
bool isDoubleClick () { return gController && gController->isDoubleClick (); }
bool isDragGesture () { return gController && gController->isDragGesture (); }

// Gives 0 when the informer, its label font or the title is missing, so callers can add the result
// without a check of their own.
int32 labelWidth (GTreeInformer* informer, const char16* title)
{
	UFont* font = informer ? informer->getAppearance ().getLabelFont () : nullptr;
	return font && title ? font->getStringWidth (title) : 0;
}

// Creates the list on first use and returns null when memory runs out, so callers test the result.
// The address of the slot is registered, not just the object, so the slot must outlive the
// registration; a static member does.
CmLinkedList* savedSelectionList (CmObject*& slot)
{
	if (!slot)
	{
		slot = new (std::nothrow) CmLinkedList;
		if (!slot)
			return nullptr;
		FObject::addSingleton (reinterpret_cast<FObject**> (&slot));
	}
	return static_cast<CmLinkedList*> (slot);
}

// Shows the wait cursor for the length of a scope: the destructor takes it back on every way out.
// A copy would take it back too early, hence no copying.
class WaitCursor
{
public:
	WaitCursor ()
	{
		if (gController)
			gController->setWaitCursor (true);
	}
	~WaitCursor ()
	{
		if (gController)
			gController->setWaitCursor (false);
	}
	WaitCursor (const WaitCursor&) = delete;
	WaitCursor& operator= (const WaitCursor&) = delete;
};

} // namespace gfolderviewer_detail

namespace fvdetail = gfolderviewer_detail;

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
GFolderViewer::GFolderViewer (const URect& frame, GTreeViewer* newOwner)
: GTreeViewerBase (frame, newOwner ? newOwner->getInformer () : nullptr, 1)
{
	follow (newOwner);
	// No column holds the cell cursor yet; showFolder puts it on column 0.
	editColumn = -1;
	styleFlags |= kMultiSelect;
	setFullRowSelection (true);
}

// Follows no tree viewer: folder then answers shownFolder, and openInTree does nothing.
GFolderViewer::GFolderViewer (const URect& frame, GTreeInformer* informer) : GTreeViewerBase (frame, informer, 1)
{
	editColumn = -1;
	styleFlags |= kMultiSelect;
	setFullRowSelection (true);
}

GFolderViewer::GFolderViewer () : GTreeViewerBase () {}

// The base class and shownFolder are copied, but the owner goes through follow so that the copy
// has a reference of its own for its destructor to release.
GFolderViewer::GFolderViewer (const GFolderViewer& other) : GTreeViewerBase (other), shownFolder (other.shownFolder)
{
	follow (other.owner);
}

GFolderViewer::~GFolderViewer ()
{
	if (owner)
	{
		owner->removeDependent (this);
		owner->release ();
		owner = nullptr;
	}
}

CmObject* GFolderViewer::clone () { return new (std::nothrow) GFolderViewer (*this); }

// Overwrites owner without letting go of an earlier one, so it must run only on an object that
// follows nothing yet. The destructor undoes both calls.
void GFolderViewer::follow (GTreeViewer* newOwner)
{
	owner = newOwner;
	if (owner)
	{
		owner->addRef ();
		owner->addDependent (this);
	}
}

// With an owner this can already be the new folder while shownFolder still holds the old one;
// objectChanged compares the two to notice a switch.
GTreeEntry* GFolderViewer::folder () const { return owner ? owner->getCurrentFolder () : shownFolder; }

//------------------------------------------------------------------------------
// Rows
//------------------------------------------------------------------------------
GTreeIterator* GFolderViewer::newRowIterator ()
{
	// The caller deletes the iterator. Null means that there is no folder or no tree, which the
	// loops over rows treat as an empty folder.
	GTreeEntry* shown = folder ();
	GTree* tree = getTree ();
	if (!shown || !tree)
		return nullptr;
	return new GTreeIterator (GTreeIterator::GTreeIteratorFromEntry (tree, shown, fvdetail::kFolderRows));
}

int32 GFolderViewer::rowCount ()
{
	// The cost grows with the size of the folder, so moveEditCell reads the count once, before its
	// loop.
	GTreeIterator* walk = newRowIterator ();
	int32 count = 0;
	for (; walk && !walk->done (); walk->next ())
		count++;
	delete walk;
	return count;
}

// Rows start at 0 without a top margin: with a row height of 18, row 3 begins at 54, and rowAtY
// maps 60 back to 3.
int32 GFolderViewer::rowTop (int32 index) { return rowHeight * index; }

// The result can lie past the last row; mouseDown leaves that check to findRow. A row height of 0
// gives -1 instead of a division by zero.
int32 GFolderViewer::rowAtY (int32 y) { return rowHeight > 0 ? y / rowHeight : -1; }

// Uses row.row as given, so the caller must have filled it in, usually with findRow. With columns
// the rectangle covers the name column only, not the whole row. Otherwise it ends behind the
// label: margin 4, icon 16 and label 50 give a right edge of 4 + 16 + 50 + 4 = 74.
bool GFolderViewer::getRowRect (GRowInfo& row, URect& rect)
{
	int32 top = rowTop (row.row);
	int32 left = 0;
	int32 right = 0;
	if (columns && informer && columns->getColumnRange (informer->getNameColumn (), left, right))
	{
		rect.rect = Rect (leftMargin + left, top, right, top + rowHeight);
		return true;
	}
	GTree* tree = getTree ();
	const char16* title = tree && row.entry ? tree->getEntryTitle (row.entry) : nullptr;
	right = leftMargin + (row.entry ? iconWidth (row.entry) : 0);
	if (title)
		right += fvdetail::labelWidth (informer, title) + 4;
	rect.rect = Rect (leftMargin, top, right, top + rowHeight);
	return true;
}

bool GFolderViewer::computeDataRect (URect& rect)
{
	if (!folder ())
		return false;
	// With several columns the width is known from the list. With one column or none it is that of
	// the widest row, so titles have to be measured. Ten rows of height 18 with a top margin of 2
	// make the height 184 in both cases.
	if (columns && columns->getColumnCount () > 1)
	{
		rect.rect = Rect (0, 0, columns->getTotalWidth (), rowHeight * rowCount () + 2 * topMargin);
		return true;
	}
	// May be null, but then there is no iterator either and the loop that uses it does not run.
	GTree* tree = getTree ();
	int32 widest = 0;
	int32 count = 0;
	GTreeIterator* walk = newRowIterator ();
	while (walk && !walk->done ())
	{
		GTreeEntry* e = walk->next ();
		int32 width = leftMargin + iconWidth (e);
		if (const char16* title = tree->getEntryTitle (e))
			width += fvdetail::labelWidth (informer, title) + 4;
		widest = std::max (widest, width);
		count++;
	}
	delete walk;
	rect.rect = Rect (0, 0, widest, rowHeight * count + 2 * topMargin);
	return true;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool GFolderViewer::draw (const URect& update)
{
	if (!informer)
		return true;
	UDrawPort port (this);
	GTreeAppearance& look = informer->getAppearance ();
	if (!hasStyle (kTransparent))
	{
		if (const UBrush* background = look.getBackground ())
			port.setBrush (*background);
		port.fillRect (update);
	}
	// Lines are drawn before the rows, so the selection bands filled in drawFolderRow cover them.
	drawColumnLines (update);
	drawRowLines (update);
	GTreeIterator* walk = newRowIterator ();
	const Rect& u = update.rect;
	int32 width = std::min (getWidth (), u.right);
	for (int32 y = 0; walk && !walk->done (); y += rowHeight)
	{
		// Stops one row later than strictly needed: with height 18 and an update bottom of 100,
		// the row at 108 is still drawn and the one at 126 ends the loop.
		if (y - rowHeight > u.bottom)
			break;
		GTreeEntry* e = walk->next ();
		// Rows above the update area must be walked to reach the later ones but are not drawn.
		// With height 18 and an update top of 40, the first row drawn is the one at 36.
		if (y + rowHeight > u.top)
			drawFolderRow (port, e, y, width);
	}
	delete walk;
	return true;
}

// Paints one row whose top is y: first the selection band, then either a single cell or one cell
// for each visible column in reach. The clip is narrowed for the row and for each cell, and the
// caller's clip is put back at the end.
void GFolderViewer::drawFolderRow (UDrawDevice& port, GTreeEntry* entry, int32 y, int32 width)
{
	if (!informer || !entry)
		return;
	GTreeAppearance& look = informer->getAppearance ();
	// Null when the device is not a UDrawPort. The informer is then handed null, while the band,
	// the frames and the base class cells still go to the device itself.
	auto* drawPort = dynamic_cast<UDrawPort*> (&port);
	const int32 h = rowHeight;
	URect band (0, y, width, y + h);
	URect savedClip;
	port.getClipRect (savedClip);
	port.setClipRect (band);
	const int32 row = rowAtY (y);
	const bool bands = hasFullRowSelection ();
	const bool focusShown = entry == focusEntry && isFocused ();
	if (bands && getSelection ()->contains (entry))
	{
		// A state of the view rather than an argument, so it has to be set or cleared before the
		// cells are drawn, and it is cleared again after the row.
		setSelectedRowDrawing (true);
		port.setBrush (UBrush (look.selectionColor));
		port.fillRect (URect (0, y, getWidth (), y + h));
	}
	else
		setSelectedRowDrawing (false);

	if (!columns || columns->getColumnCount () < 2)
	{
		int32 drawn = drawRowCell (port, URect (leftMargin, y, width, y + h), entry, false, false);
		if (focusShown)
		{
			port.setPen (UPen (look.focusFrameColor));
			port.frameRect (URect (0, y, getWidth (), y + h));
		}
		// Column -1 tells the informer that no column list divides the row. Its part starts 11
		// pixels behind the width that drawRowCell returned.
		informer->drawCell (entry, drawPort, URect (leftMargin + drawn + 11, y, width, y + h), -1, row);
	}
	else
	{
		const int32 nameColumn = informer->getNameColumn ();
		int32 x = 0;
		// Hidden columns take no room. Visible ones of 100 and 60 give cells from 0 to 99 and from
		// 100 to 159. The loop ends once x has passed the right edge of the update.
		for (int32 i = 0; i < columns->getColumnCount () && x <= width; i++)
		{
			UColumn* column = columns->getColumnAt (i);
			if (!column || !column->isVisible ())
				continue;
			const int32 number = column->getNumber ();
			URect cell (x, y, x + column->getWidth () - 1, y + h);
			// Advanced before the edit cell can be skipped below; otherwise the cells after an
			// open edit field would shift to the left.
			x += column->getWidth ();
			Rect clip;
			cell.rect.intersect (band.rect, clip);
			port.setClipRect (URect (clip));
			if (isEditing () && editEntry == entry && editColumn == number)
				continue;  // the edit field draws this cell
			if (number == nameColumn)
			{
				// An entry with a data object lets the informer draw the name text, and only the
				// icon is added here. If the informer declines, or there is no data object,
				// drawRowCell draws the cell instead.
				bool drawn = false;
				if (entry->getDataObject ())
				{
					int32 icon = iconWidth (entry);
					URect text (cell);
					// With a margin of 4 and an icon of 16 the text starts 4 + 16 + 3 = 23 pixels
					// into the cell; without an icon it starts at 3.
					if (icon > 0)
						text.rect.left += leftMargin;
					text.rect.left += icon + 3;
					drawn = informer->drawCell (entry, drawPort, text, number, row);
					if (drawn)
						drawEntryIcon (port, UPoint (cell.rect.left + leftMargin, cell.rect.top), entry);
				}
				if (!drawn)
					drawRowCell (port, URect (leftMargin + cell.rect.left, y, cell.rect.right, y + h), entry, !bands,
					             false);
			}
			else
				informer->drawCell (entry, drawPort, cell, number, row);
			// With several columns the focus frame marks only the cell under the cell cursor, not
			// the whole row.
			if (focusShown && number == editColumn)
			{
				port.setPen (UPen (look.focusFrameColor));
				port.frameRect (cell);
			}
		}
	}
	setSelectedRowDrawing (false);
	port.setClipRect (savedClip);
}

//------------------------------------------------------------------------------
// Following the tree viewer
//------------------------------------------------------------------------------
int16 GFolderViewer::sortKeyOfColumns () const
{
	// One is added so that column 0 can carry a sign too: column 0 gives 1 ascending and -1
	// descending, column 3 descending gives -4. The column list must exist; callers check that.
	auto key = static_cast<int16> (columns->getSortingColumnNumber () + 1);
	return columns->isDescending () ? static_cast<int16> (-key) : key;
}

void GFolderViewer::showFolder (GTreeEntry* newFolder)
{
	GSelection* selection = getSelection ();
	// Selection and focus refer to entries of the folder being left, so both are dropped before
	// shownFolder changes.
	selection->removeAll ();
	focusEntry = nullptr;
	editColumn = 0;
	shownFolder = newFolder;
	bool listChanged = false;
	GTree* tree = getTree ();
	if (newFolder && tree)
	{
		tree->setOpen (newFolder, true);
		GRowInfo first;
		first.row = 0;
		if (findRow (first))
			focusEntry = first.entry;
		if (columns && informer)
		{
			CmObject* data = newFolder->getDataObject ();
			listChanged = informer->getColumns (data ? data : newFolder, columns, 1);
			if (columns->isSortable ())
			{
				int16 key = sortKeyOfColumns ();
				// The folder remembers the key it was last given, so coming back to it with the
				// same column and direction does not sort again.
				if (key != newFolder->getSortKey ())
				{
					fvdetail::WaitCursor wait;
					newFolder->setSortKey (key);
					newFolder->sortSubEntries (tree);
				}
			}
			if (listChanged)
				columns->notifyChange (1);
		}
	}
	if (hasPlatformWindow ())
	{
		updateFrameSize (true, true);
		// A changed column list was already announced above, so only an unchanged one is redrawn
		// from here.
		if (!listChanged)
			redraw ();
	}
	// Dependents such as GFolderTitleView fetch the new folder on this message, so it comes after
	// shownFolder is set.
	notifyChange (1);
}

// Selects the entry in the tree viewer. This view does not switch by itself: it follows when the
// owner announces a different current folder.
void GFolderViewer::openInTree (GTreeEntry* entry)
{
	GTree* tree = getTree ();
	if (!owner || !entry || !tree)
		return;
	GTreeEntry* parentEntry = entry->getParentEntry ();
	// A collapsed parent hides the entry's row, so it is expanded first, provided the parent
	// itself has a row. The owner's size is updated before the lookup because rows were added.
	if (parentEntry && !parentEntry->isExpanded () && owner->rowOfEntry (parentEntry) >= 0)
	{
		tree->setExpanded (parentEntry, true);
		owner->updateFrameSize (true, true);
		owner->redraw ();
	}
	GRowInfo r;
	r.entry = entry;
	URect rect;
	if (owner->findRow (r) && owner->getRowRect (r, rect))
	{
		owner->scrollToRow (r.row);
		owner->selectRow (r, rect, true);
	}
}

void GFolderViewer::objectChanged (CmObject* changed, int32 message)
{
	// Tested first, as the checks below compare or dereference the sender.
	if (!changed)
	{
		GTreeViewerBase::objectChanged (changed, message);
		return;
	}
	if (changed == static_cast<CmObject*> (getSelection ()))
	{
		if (informer)
			informer->selectionChanged (this);
		return;
	}
	if (owner && changed == static_cast<CmObject*> (owner))
	{
		// A folder that differs from the one last shown means a switch; any other change of the
		// owner goes to the base class.
		if (owner->getCurrentFolder () != shownFolder)
			showFolder (owner->getCurrentFolder ());
		else
			GTreeViewerBase::objectChanged (changed, message);
		return;
	}
	GTreeEntry* shown = folder ();
	if (columns && changed == columns && columns->hasFlag (UColumnList::kSortingChanged) && shown)
	{
		// When only the direction changed, reversing the existing order is enough and saves a full
		// sort.
		if (columns->hasFlag (UColumnList::kDirectionChanged))
			shown->reverseSubEntries ();
		else
		{
			fvdetail::WaitCursor wait;
			shown->setSortKey (sortKeyOfColumns ());
			shown->sortSubEntries (getTree ());
		}
		redraw ();
		// Sorting reorders the sub entries of the folder itself, which the tree viewer shows as
		// well.
		if (owner)
			owner->redraw ();
		return;
	}
	// The kind is checked because the cast that follows is unchecked.
	if (changed->isKindOf ("GTreeEntry"))
	{
		entryChanged (static_cast<GTreeEntry*> (changed), message);
		return;
	}
	GTreeViewerBase::objectChanged (changed, message);
}

// A rebuild takes two calls. While the entry reports that it is rebuilding, selection and focus
// are saved and rebuiltFolder is set. The next call from an entry that is not rebuilding finds
// rebuiltFolder and restores them. Without a pending rebuild the entry is either the shown folder,
// which updates the whole view, or another one, which affects at most its row.
void GFolderViewer::entryChanged (GTreeEntry* entry, int32 message)
{
	GTreeEntry* shown = folder ();
	GSelection* selection = getSelection ();
	CmLinkedList* saved = fvdetail::savedSelectionList (savedSelection);
	if (entry->isRebuilding ())
	{
		// Emptied even if nothing is selected now, so that a selection from an earlier rebuild
		// cannot come back.
		if (saved)
			saved->removeAll ();
		if (!selection->isEmpty ())
		{
			if (informer)
				informer->saveSelection (selection, saved);
			selection->removeAll ();
		}
		setEditControl (nullptr);
		savedFocusKey = 0;
		savedFocusRow = -1;
		rebuiltFolder = shown;
		if (focusEntry)
		{
			savedFocusKey = informer ? informer->saveFocus (focusEntry) : 0;
			// The row number is only a substitute for an informer that gives no key, or for having
			// no informer.
			if (!savedFocusKey)
				savedFocusRow = rowOfEntry (focusEntry);
			// An entry inside the one being rebuilt may not survive it, so the pointer is dropped;
			// the key or row stands in for it.
			if (focusEntry != entry && entry->contains (focusEntry, true))
				focusEntry = nullptr;
		}
		return;
	}
	if (rebuiltFolder)
	{
		if (rebuiltFolder == shown)
		{
			selection->removeAll ();
			// The size has to fit the new rows before scrollToRow is used further down.
			updateFrameSize (true, true);
			focusEntry = nullptr;
			GTreeEntry* restored = savedFocusKey && informer ? informer->restoreFocus (shown, savedFocusKey) : nullptr;
			// With a saved row of 4, the focus goes to whatever entry is in row 4 now, or nowhere
			// if there are fewer rows.
			if (!restored && savedFocusRow >= 0)
			{
				GRowInfo r;
				r.row = savedFocusRow;
				if (findRow (r))
					restored = r.entry;
			}
			if (saved && !saved->isEmpty () && informer)
				informer->restoreSelection (shown, selection, saved);
			if (restored)
			{
				focusEntry = restored;
				// If no saved selection came back, the restored focus entry becomes the selection.
				if (selection->isEmpty ())
					selection->add (restored);
				int32 row = rowOfEntry (restored);
				if (row >= 0)
					scrollToRow (row);
			}
			if (message & 0x100)
				redraw ();
		}
		else if (owner)
			owner->deferChange (1);
		// Cleared in both cases, or the next ordinary change would be taken for the end of a
		// rebuild.
		rebuiltFolder = nullptr;
		return;
	}
	if (!shown)
		return;
	if (entry == shown)
	{
		if (message & 0x200)
		{
			selection->removeAll ();
			focusEntry = nullptr;
		}
		updateFrameSize (true, true);
		if (message & 0x100)
			redraw ();
		return;
	}
	redrawChangedRow (entry, message);
}

//------------------------------------------------------------------------------
// Clicks
//------------------------------------------------------------------------------
bool GFolderViewer::mouseDown (const UPoint& where)
{
	if (UView::mouseDown (where))
		return true;
	// Ends an open edit before the row is looked up, since its result may change the rows.
	setEditControl (nullptr);
	const uint32 held = gController ? gController->getModifiers () : 0;
	// With Shift or Control held a click only changes the selection; it never drags or opens an
	// edit.
	if (held & (UKeyCode::kShift | UKeyCode::kControl))
	{
		trackClick (where, false);
		return true;
	}
	GSelection* selection = getSelection ();
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	// Checks whether the rows moved since a click opened a cell. If the edit began in row 5 and
	// its entry is now in row 2, the row under the mouse may not be the one aimed at, so the click
	// ends here. Setting editRow to -1 makes the check run once for each recorded row.
	if (selection->getCount () == 1 && editRow >= 0)
	{
		int32 recorded = editRow;
		editRow = -1;
		CmIterator* it = selection->newEntryIterator ();
		auto* selected = it->done () ? nullptr : static_cast<GTreeEntry*> (it->next ());
		delete it;
		int32 selectedRow = rowOfEntry (selected);
		if (selectedRow >= 0 && selectedRow != recorded)
			return true;
	}
	if (!findRow (r) || !informer)
		return true;
	const int32 options = informer->getOptions ();
	URect rect;
	getRowRect (r, rect);
	URect hit (rect);
	// Where names can be edited, only the icon counts as the grip for dragging, which leaves the
	// label free for starting an edit.
	if (!(options & GTreeInformer::kNoRenaming))
		hit.rect.right = hit.rect.left + iconWidth (r.entry);
	// Read before selectRow and trackClick can change the selection; the test for kClickAnywhere
	// below needs the earlier state.
	const bool wasSelected = selection->contains (r.entry);
	const bool inHit = hit.rect.pointInside (where.point) || hasStyle (kClickAnywhere);
	if (r.entry->isEditable () && !(options & GTreeInformer::kNoMoving) && inHit)
	{
		// The row is selected before the drag starts, because the drag takes the selected rows.
		if (!wasSelected)
			selectRow (r, rect, true);
		if (fvdetail::isDragGesture ())
		{
			dragSelectedRows ();
			return true;
		}
	}
	if (trackClick (where, false))
		return true;
	if (hasStyle (kDefaultAction) && fvdetail::isDoubleClick ())
	{
		sendWindowAction (1);
		return true;
	}
	bool editThisClick = true;
	bool doubleClick = false;
	if (!(options & GTreeInformer::kNoDrops))
	{
		const int32 nameColumn = informer->getNameColumn ();
		int32 column = 0;
		if (columns)
		{
			column = columns->getColumnAtPosition (where.point.x);
			// A click that hits no column counts as one on the name column.
			if (column < 0)
				column = nameColumn;
		}
		// In this style the first click on a row only selects it; a double click still opens the
		// cell.
		if (hasStyle (kClickAnywhere) && !wasSelected)
			editThisClick = false;
		doubleClick =
		    fvdetail::isDoubleClick () && ((column == nameColumn && inHit) || hasStyle (kClickAnywhere));
		GTreeEntry* parentEntry = r.entry->getParentEntry ();
		if (parentEntry && parentEntry->isBuilt ())
		{
			// Fetches the entry again by its row number instead of relying on the pointer from
			// before trackClick. If the row is gone, the click is finished.
			GRowInfo again;
			again.row = r.row;
			if (!findRow (again))
				return true;
			r = again;
			getRowRect (r, rect);
		}
		if (r.entry->getDataObject () && (editThisClick || doubleClick))
		{
			URect cell (rect);
			int32 left = 0;
			int32 right = 0;
			if (columns && columns->getColumnRange (column, left, right))
			{
				cell.rect.left = left;
				cell.rect.right = right;
			}
			setEditTarget (r.entry, column);
			int32 icon = iconWidth (r.entry);
			// Starts behind the icon, where drawFolderRow puts the text: rect.left already
			// contains the margin, so margin 4 and icon 16 give 23 here too.
			if (column == nameColumn && icon > 0)
				cell.rect.left = rect.rect.left + icon + 3;
			if (informer->openEntry (r.entry, cell, column, this, doubleClick ? 1 : 0))
			{
				// Recorded for the check at the start of the next click.
				editRow = r.row;
				return true;
			}
		}
	}
	// Renaming needs a click on the row's rectangle to the right of the icon, and it is tried only
	// after the informer has declined to open the cell.
	if (!(options & GTreeInformer::kNoRenaming) && !inHit && editThisClick && rect.rect.pointInside (where.point) &&
	    beginEdit (r.entry, rect))
		return true;
	if (doubleClick && r.entry->isFolder ())
		openInTree (r.entry);
	return true;
}

//------------------------------------------------------------------------------
// Keys and the cell cursor
//------------------------------------------------------------------------------
bool GFolderViewer::onKeyDown (const UKeyCode& key)
{
	using Key = fvdetail::Keys;
	const uint8 vk = key.virtualKey;
	const bool moves = vk == Key::kTab || vk == Key::kUp || vk == Key::kDown || vk == Key::kPageUp || vk == Key::kPageDown;
	if (moves && editControl)
	{
		// Remembered so that a style already set by someone else survives the temporary one.
		const bool quiet = hasStyle (kQuietFocus);
		setStyle (kQuietFocus, true);
		setEditControl (nullptr);
		// Changes left over from the closed edit are delivered now, so that moveEditCell looks up
		// rows in their final state.
		if (UpdateHandler* handler = UpdateHandler::instance (false))
			handler->flushDeferredChanges (nullptr);
		// The page keys close the edit without moving: moveEditCell finds the same cell as next
		// and returns.
		int32 direction = kPageDownStays;
		switch (vk)
		{
		case Key::kTab: direction = (key.modifiers & UKeyCode::kShift) ? kPreviousCell : kNextCell; break;
		case Key::kUp: direction = kCellAbove; break;
		case Key::kDown: direction = kCellBelow; break;
		case Key::kPageUp: direction = kPageUpStays; break;
		default: break;
		}
		moveEditCell (direction);
		setStyle (kQuietFocus, quiet);
		return true;
	}
	// Without an open edit Tab is reported as not handled, so that it stays free for other use.
	if (vk == Key::kTab)
		return false;
	return GTreeViewerBase::onKeyDown (key);
}

// Positions count among the visible columns only (hidden ones are skipped
// by the cursor), so every step lands on a cell that is drawn.
void GFolderViewer::moveEditCell (int32 direction)
{
	// The range test relies on kPreviousCell being the lowest direction and kPageDownStays the
	// highest.
	if (!focusEntry || direction < kPreviousCell || direction > kPageDownStays)
		return;
	GRowInfo focusRow;
	focusRow.entry = focusEntry;
	URect cell;
	if (!findRow (focusRow) || !getRowRect (focusRow, cell))
		return;
	const int32 startCursor = editColumn;
	const int32 count = columns ? columns->getVisibleColumnCount () : 1;
	const int32 rows = rowCount ();
	int32 position = columns ? columns->getVisiblePosition (editColumn) : 0;
	int32 row = focusRow.row;
	const int32 startPosition = position;
	const int32 startRow = row;
	const int32 options = fvdetail::optionsOf (informer);
	// With 5 rows, -1 becomes 4 and 5 becomes 0.
	auto wrapRow = [rows] (int32 r) { return r < 0 ? rows - 1 : (r >= rows ? 0 : r); };
	// Moves cell by cell until one accepts an edit. With 3 visible columns and 5 rows, the next
	// cell after position 2 in row 4 is position 0 in row 0.
	for (;;)
	{
		int32 nextPosition = position;
		int32 nextRow = row;
		switch (direction)
		{
		case kPreviousCell:
			if (position <= 0)
			{
				nextPosition = count - 1;
				nextRow = wrapRow (row - 1);
			}
			else
				nextPosition = position - 1;
			break;
		case kNextCell:
			if (position >= count - 1)
			{
				nextPosition = 0;
				nextRow = wrapRow (row + 1);
			}
			else
				nextPosition = position + 1;
			break;
		case kCellAbove: nextRow = wrapRow (row - 1); break;
		case kCellBelow: nextRow = wrapRow (row + 1); break;
		default: break;
		}
		// Reached by the page directions, and when wrapping leads back to the same cell, such as
		// moving down in a folder with one row.
		if (nextPosition == position && nextRow == row)
		{
			editColumn = startCursor;
			return;
		}
		position = nextPosition;
		if (nextRow != row)
		{
			// A new row becomes the focus row before its cell is opened, because openEntry and
			// beginEdit below work on focusEntry.
			row = nextRow;
			GRowInfo r;
			r.row = row;
			if (findRow (r) && getRowRect (r, cell))
				setFocusRow (r, true, true);
		}
		// Back at the start: no cell on the way took the edit.
		if (position == startPosition && row == startRow)
		{
			editColumn = startCursor;
			return;
		}
		if (columns)
		{
			// Positions and numbers differ once a column is hidden: with columns 0, 1 and 2 and
			// column 1 hidden, position 1 is number 2.
			int32 number = columns->getVisibleColumnNumber (position);
			int32 left = 0;
			int32 right = 0;
			if (columns->getColumnRange (number, left, right))
			{
				cell.rect.left = left;
				cell.rect.right = right;
			}
			editColumn = number;
		}
		else
			editColumn = 0;
		// A column wider than the visible area ends the move without opening an edit.
		if (!scrollColumnIntoView (position))
			return;
		// Set before the informer is asked, since drawFolderRow uses it with editColumn to leave
		// out the cell covered by the edit field.
		editEntry = focusEntry;
		if (!(options & GTreeInformer::kNoDrops) && informer &&
		    informer->openEntry (focusEntry, cell, editColumn, this, 2))
			return;
		if (informer && editColumn == informer->getNameColumn () && !(options & GTreeInformer::kNoRenaming))
		{
			URect field (cell);
			field.rect.left += leftMargin;
			if (beginEdit (focusEntry, field))
				return;
		}
	}
}

// Answers whether the column fits the visible width, not whether it scrolled: a column of 320 in a
// visible width of 300 gives false. Without columns there is nothing to scroll and the answer is
// true.
bool GFolderViewer::scrollColumnIntoView (int32 position)
{
	if (!columns)
		return true;
	int32 left = 0;
	int32 right = 0;
	int32 number = columns->getVisibleColumnNumber (position);
	if (number < 0 || !columns->getColumnRange (number, left, right))
		return false;
	URect visible;
	getVisibleRect (visible);
	if (left < visible.rect.left || right > visible.rect.right)
	{
		UView* parentView = getParent ();
		// The scroll view is looked for two levels up; in any other arrangement the view stays
		// where it is.
		UView* scroller = parentView ? parentView->getParent () : nullptr;
		if (scroller && scroller->isKindOf ("UScrollView"))
		{
			UScrollView::setPositionOf (static_cast<UScrollView*> (scroller)->getHValue (), left);
			// Delivers the scroll change at once, because the caller goes on to place an edit
			// field in the column.
			if (UpdateHandler* handler = UpdateHandler::instance (false))
				handler->flushDeferredChanges (nullptr);
		}
	}
	return right - left <= visible.rect.getWidth ();
}

void GFolderViewer::horizontalArrow (bool left)
{
	if (editControl || !columns || !focusEntry)
		return;
	int32 position = columns->getVisiblePosition (editColumn);
	const int32 last = columns->getVisibleColumnCount () - 1;
	// Leaving a row at either end wraps the column and then sends an up or down key. With 4
	// visible columns, right from position 3 goes to position 0 and one row down.
	uint8 follows = 0;
	if (left)
	{
		if (position <= 0)
		{
			position = last;
			follows = fvdetail::kUp;
		}
		else
			position--;
	}
	else if (position >= last)
	{
		position = 0;
		follows = fvdetail::kDown;
	}
	else
		position++;
	int32 number = columns->getVisibleColumnNumber (position);
	// Equal when only one column is visible; then just the row changes.
	if (number != editColumn)
	{
		editColumn = number;
		GRowInfo r;
		r.entry = focusEntry;
		if (findRow (r))
			redrawRow (r);
		scrollColumnIntoView (position);
	}
	// Sent last, so the new row is drawn with the cell cursor already in its new column.
	if (follows)
		keyDown (UKeyCode (0, follows, 0));
}

// Tries three things in order: the informer opens the cell, the name is edited, or a folder is
// opened in the tree. False means that none applied. Starting a rename counts as handled even if
// beginEdit refuses.
bool GFolderViewer::activateFocusEntry ()
{
	if (!focusEntry || !informer)
		return false;
	const int32 options = informer->getOptions ();
	GRowInfo r;
	r.entry = focusEntry;
	URect rowRect;
	getRowCell (r, rowRect);
	if (!editControl && !(options & GTreeInformer::kNoDrops))
	{
		URect cell (rowRect);
		int32 left = 0;
		int32 right = 0;
		if (columns && columns->getColumnRange (editColumn, left, right))
		{
			cell.rect.left = left;
			cell.rect.right = right;
		}
		setEditTarget (focusEntry, editColumn);
		if (informer->openEntry (focusEntry, cell, editColumn, this, 0))
			return true;
	}
	if (editColumn == informer->getNameColumn () && !(options & GTreeInformer::kNoRenaming))
	{
		beginEdit (focusEntry, rowRect);
		return true;
	}
	if (focusEntry->isFolder ())
	{
		openInTree (focusEntry);
		return true;
	}
	return false;
}

void GFolderViewer::focusParent ()
{
	if (owner)
		owner->focusParent ();
}

//------------------------------------------------------------------------------
// Selection
//------------------------------------------------------------------------------
void GFolderViewer::selectRow (GRowInfo& row, URect&, bool exclusive)
{
	GTreeEntry* entry = row.entry;
	if (!entry)
		return;
	GSelection* selection = getSelection ();
	const bool open = hasPlatformWindow ();
	if (exclusive)
	{
		// A focus entry outside the selection is cleared before its row is redrawn, so that the
		// row appears without the frame.
		if (focusEntry && !selection->contains (focusEntry))
		{
			GTreeEntry* old = focusEntry;
			focusEntry = nullptr;
			if (open)
				redrawEntry (old);
		}
		// The row is already the whole selection: leaving it untouched avoids emptying and
		// refilling it for nothing.
		if (selection->getCount () == 1 && selection->contains (entry))
		{
			if (open)
				redrawRow (row);
			return;
		}
		focusEntry = nullptr;
		selection->removeAll ();
		focusEntry = entry;
		redraw ();
	}
	// A row that was selected before is not drawn again; add reports whether anything changed.
	if (selection->add (entry) && open)
		redrawRow (row);
}

void GFolderViewer::deselectRow (GRowInfo& row, URect&)
{
	if (row.entry && getSelection ()->remove (row.entry) && hasPlatformWindow ())
		redrawRow (row);
}

void GFolderViewer::redrawRow (GRowInfo& row)
{
	URect visible;
	getVisibleRect (visible);
	int32 top = rowTop (row.row);
	// Rows below the visible part need no drawing, but they are still recorded while updates are
	// being collected.
	if (top > visible.rect.bottom && !isCollectingUpdates ())
		return;
	invalidRect (URect (visible.rect.left, top, visible.rect.right, top + rowHeight));
	if (UWindow* window = getWindow ())
		window->update ();
}

// Answers true even for null or for an entry without a row here.
bool GFolderViewer::redrawEntry (GTreeEntry* entry)
{
	GRowInfo r;
	r.entry = entry;
	if (entry && findRow (r))
		redrawRow (r);
	return true;
}

// Works on the view's own selection and ignores the one passed in. Selected rows 2 and 5 at height
// 18 give a band from 36 to 108; entries without a row are left out, and an empty selection gives
// an empty rectangle, also with true.
bool GFolderViewer::getSelectionRect (GSelection*, URect& rect)
{
	rect.rect = Rect (0, 0, 0, 0);
	bool any = false;
	CmIterator* it = getSelection ()->newEntryIterator ();
	while (!it->done ())
	{
		GRowInfo r;
		r.entry = static_cast<GTreeEntry*> (it->next ());
		if (!r.entry || !findRow (r))
			continue;
		Rect band (0, rowTop (r.row), getWidth (), rowTop (r.row) + rowHeight);
		// The first band replaces the zero rectangle instead of joining it, which would stretch
		// the result up to row 0.
		if (any)
			rect.rect.join (band);
		else
			rect.rect = band;
		any = true;
	}
	delete it;
	return true;
}

GTreeEntry* GFolderViewer::getDropTarget ()
{
	GTree* tree = getTree ();
	GTreeEntry* target = informer ? informer->getDropTarget () : nullptr;
	// The tree's root does not count as a target of its own; the shown folder takes its place.
	if (target && (!tree || target != tree->getRoot ()))
		return target;
	return folder ();
}

int32 GFolderViewer::handleMessage (FMessage* message)
{
	bool interpret = message && message->isMessage ("Interpret");
	if (interpret || (message && message->isMessage ("CanInterpret")))
	{
		CmObject* object = message->getObject ("Action");
		// A message without a GAction ends here with 0 and does not reach the base class; other
		// actions than Select All do.
		if (!object || !object->isKindOf ("GAction"))
			return 0;
		auto* action = static_cast<GAction*> (object);
		if (action->getCategory () == "Edit" && action->getName () == "Select All")
		{
			if (!interpret)
				return 0;
			selectAll (true);
			return 1;
		}
	}
	return GTreeViewerBase::handleMessage (message);
}

bool GFolderViewer::sizeChanged (const URect& oldSize)
{
	// Selection bands and single-column focus frames span the full width, so a new width makes the
	// whole view out of date, while a new height alone does not.
	if (size.rect.getWidth () != oldSize.rect.getWidth ())
		invalid ();
	return GTreeViewerBase::sizeChanged (oldSize);
}
