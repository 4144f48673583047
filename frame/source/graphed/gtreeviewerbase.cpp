/*
 * Supplies what tree viewers share: finding rows, focus, selection, frame size, scrolling, change
 * handling and type-ahead. Rows are not stored; newRowIterator yields the visible entries in
 * order, and findRow walks it to match an entry with its number, so most operations first complete
 * a GRowInfo and then hand it to the row methods. The tree, the column list and the edit control
 * report to objectChanged, which repairs focus and selection before resizing and repainting.
 * Type-ahead keeps one iterator alive between calls, from getStartItem until selectItem ends it.
 */
#include "graphed/gtreeviewerbase.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditor.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/uscrollview.h"

#include <algorithm>

MetaClass GTreeViewerBase::metaClass ("GTreeViewerBase", nullptr, nullptr, &GViewer::metaClass);

bool GTreeViewerBase::trackingCancelled = false;

//------------------------------------------------------------------------------
// IKeySelectorClient
//------------------------------------------------------------------------------
bool IKeySelectorClient::getStartItem (int32& index, int32&, String& text)
{
	// A walk left over from a search that never reached selectItem is dropped here, so at most one
	// is alive for a client.
	delete keyWalk;
	keyWalk = nullptr;
	// This can fail and still leave a walk behind: getFirstText stores the iterator before it
	// looks at the title, and an empty title makes it return false. That is why the failure branch
	// deletes keyWalk.
	bool found = getFirstText (index, keyWalk, text);
	if (!found)
	{
		// The selector asks nothing more after a failed start.
		delete keyWalk;
		keyWalk = nullptr;
	}
	return found;
}

bool IKeySelectorClient::getNextItem (int32& index, int32, String& text)
{
	// Without a successful start keyWalk is null and the answer is simply false.
	return keyWalk && getNextText (index, keyWalk, text);
}

void IKeySelectorClient::selectItem (int32 index, int32)
{
	// Ends the search: the walk must still stand on the entry to select, because selectFound takes
	// the entry from it and then deletes it.
	selectFound (index, keyWalk);
	keyWalk = nullptr;
}

//------------------------------------------------------------------------------
// Construction and destruction
//------------------------------------------------------------------------------
GTreeViewerBase::GTreeViewerBase (const URect& frame, GTreeInformer* newInformer, int32 viewerKind)
: GViewer (frame, nullptr), informer (newInformer)
{
	// The viewer holds a counted reference to the informer and enters itself in two places: the
	// informer's viewer list and the tree's dependents. The destructor undoes all three, so a
	// further registration made here needs its counterpart there.
	if (informer)
	{
		informer->addRef ();
		informer->getViewers ().add (this);
		if (GTree* tree = informer->getTree ())
			tree->addDependent (this);
	}
	setFocusable (true);
	setSelection (createSelection ());
	columns = new UColumnList (3);
	// The informer fills the new list. If it declines, or there is no informer, columns goes back
	// to null, which the rest of the class takes as one area without columns.
	if (!informer || !informer->getColumns (nullptr, columns, viewerKind))
	{
		columns->release ();
		columns = nullptr;
	}
	else
		columns->addDependent (this);
}

// Creates no selection or column list and registers nowhere; the row measures stay 0 until
// something sets them.
GTreeViewerBase::GTreeViewerBase () : GViewer ()
{
	indentWidth = 0;
	rowHeight = 0;
	leftMargin = 0;
	topMargin = 0;
	dragModifiers[0] = dragModifiers[1] = 0;
}

// The copy registers with the informer and the column list on its own, so
// that its destructor undoes only what it did; an edit control and a key
// selector belong to the original.
GTreeViewerBase::GTreeViewerBase (const GTreeViewerBase& other)
: GViewer (other), indentWidth (other.indentWidth), rowHeight (other.rowHeight), informer (other.informer),
  styleFlags (other.styleFlags), columns (other.columns), focusEntry (other.focusEntry), editEntry (other.editEntry),
  editColumn (other.editColumn), editRow (other.editRow), editRect (other.editRect), leftMargin (other.leftMargin),
  topMargin (other.topMargin)
{
	dragModifiers[0] = other.dragModifiers[0];
	dragModifiers[1] = other.dragModifiers[1];
	if (informer)
	{
		informer->addRef ();
		informer->getViewers ().add (this);
		if (GTree* tree = informer->getTree ())
			tree->addDependent (this);
	}
	if (columns)
	{
		columns->addRef ();
		columns->addDependent (this);
	}
	// The selection is built for this viewer and not shared, since a GTreeSelection is tied to the
	// viewer passed to it. The focus entry, by contrast, was copied above.
	setSelection (createSelection ());
}

GTreeViewerBase::~GTreeViewerBase ()
{
	setEditControl (nullptr);
	// objectChanged may have posted a ResetEditControl message to this viewer; it must not be
	// delivered once the object is gone.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
	delete keyWalk;
	keyWalk = nullptr;
	if (informer)
	{
		// The tree is reached through the informer, so its dependency has to be removed before the
		// informer is released.
		if (GTree* tree = informer->getTree ())
			tree->removeDependent (this);
		informer->getViewers ().removeIdentical (this);
		informer->release ();
		informer = nullptr;
	}
	if (columns)
	{
		columns->removeDependent (this);
		columns->release ();
		columns = nullptr;
		// The rows' own measure is gone with the subclass: only the
		// parent's size is kept.
		if (hasPlatformWindow ())
		{
			if (UView* parentView = getParent ())
			{
				URect f (getFrame ());
				f.rect.right = f.rect.left + std::max (getWidth (), parentView->getWidth ());
				f.rect.bottom = f.rect.top + std::max (getHeight (), parentView->getHeight ());
				parentView->setSubviewFrame (this, f, true);
			}
			redraw ();
		}
	}
	if (keySelector)
	{
		keySelector->release ();
		keySelector = nullptr;
	}
}

GTree* GTreeViewerBase::getTree () const { return informer ? informer->getTree () : nullptr; }

GSelection* GTreeViewerBase::createSelection () { return new GTreeSelection (this); }

// Takes over the caller's reference: no addRef happens here, yet the selector is released on
// replacement and in the destructor. Null removes the current one.
void GTreeViewerBase::setKeySelector (UKeySelector* selector)
{
	if (keySelector)
		keySelector->release ();
	keySelector = selector;
}

// The option bits forbid rather than allow: a set bit means the action is off, and without an
// informer everything is permitted. The bits live in the informer, so viewers sharing one share
// these settings too.
bool GTreeViewerBase::canRenameEntries () const { return !informer || !(informer->getOptions () & 0x1); }
bool GTreeViewerBase::clickSelectsAlone () const { return !informer || !(informer->getOptions () & 0x2); }
bool GTreeViewerBase::canMoveEntries () const { return !informer || !(informer->getOptions () & 0x4); }

namespace gtreeviewerbase_detail {

// Callers pass their "can" state as clear, because allowing something clears its forbidding bit.
// With options 0x5, setCanRenameEntries (true) leaves 0x4, and passing false restores 0x5. Does
// nothing without an informer.
void setInformerOption (GTreeInformer* informer, int32 flag, bool clear)
{
	if (informer)
		informer->setOptions (clear ? (informer->getOptions () & ~flag) : (informer->getOptions () | flag));
}

} // namespace gtreeviewerbase_detail

void GTreeViewerBase::setCanRenameEntries (bool state) { gtreeviewerbase_detail::setInformerOption (informer, 0x1, state); }
void GTreeViewerBase::setClickSelectsAlone (bool state) { gtreeviewerbase_detail::setInformerOption (informer, 0x2, state); }
void GTreeViewerBase::setCanMoveEntries (bool state) { gtreeviewerbase_detail::setInformerOption (informer, 0x4, state); }

void GTreeViewerBase::setFullRowSelection (bool state)
{
	uint32 flags = getViewerFlags ();
	setViewerFlags (state ? (flags | kFullRowSelection) : (flags & ~uint32 (kFullRowSelection)));
}

void GTreeViewerBase::setSelectedRowDrawing (bool state) { GTreeAppearance::selectedRowDrawing = state; }

GActionProcessorBase* GTreeViewerBase::findActionProcessor () const
{
	// With an edit controller its processor decides, even when it has none.
	if (GEditController* edit = getEditController ())
		return edit->getActionProcessor ();
	return GActionProcessorBase::getMain ();
}

//------------------------------------------------------------------------------
// Rows
//------------------------------------------------------------------------------
GTreeIterator* GTreeViewerBase::newRowIterator () { return nullptr; }

// Does nothing for an entry without a visible row. Bit 0x200 counts only once the entry is built
// and adjusts the frame; bit 0x100 asks for painting. So 0x300 on a built entry resizes and
// repaints the whole view, while 0x100 alone on an entry that has not moved repaints just its row.
void GTreeViewerBase::redrawChangedRow (GTreeEntry* entry, int32 message)
{
	GRowInfo r;
	r.entry = entry;
	if (!findRow (r))
		return;
	bool rebuiltOnDemand = entry->isBuilt () && (message & 0x200);
	if (rebuiltOnDemand)
		updateFrameSize (true, true);
	if (message & 0x100)
	{
		if (rebuiltOnDemand || entry->isMoved ())
			redraw ();
		else
			redrawRow (r);
	}
}

// Works in both directions: with an entry set it looks for the row number, with a null entry it
// looks for the entry at row.row. The depth is filled in as well. It counts from 0 at the top, so
// row 2 is the third entry yielded and a negative row is never found. On failure the structure
// stays as it was. Each call is a linear walk, which matters inside loops.
bool GTreeViewerBase::findRow (GRowInfo& row)
{
	GTreeIterator* walk = newRowIterator ();
	if (!walk)
		return false;
	int32 count = 0;
	bool found = false;
	while (!walk->done ())
	{
		GTreeEntry* e = walk->current ();
		if (row.entry ? e == row.entry : count == row.row)
		{
			if (row.entry)
				row.row = count;
			else
				row.entry = e;
			row.depth = walk->depth ();
			found = true;
			break;
		}
		count++;
		walk->next ();
	}
	delete walk;
	return found;
}

int32 GTreeViewerBase::rowOfEntry (GTreeEntry* entry)
{
	GRowInfo r;
	r.entry = entry;
	// The null test is needed because findRow would take a null entry as a search by row number.
	return entry && findRow (r) ? r.row : -1;
}

bool GTreeViewerBase::rowAt (const UPoint& where, GTreeEntry** entry, int32* row)
{
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	if (!findRow (r))
		return false;
	if (entry)
		*entry = r.entry;
	if (row)
		*row = r.row;
	return true;
}

bool GTreeViewerBase::rowAtPoint (const UPoint& where, GRowInfo& row)
{
	row.row = rowAtY (where.point.y);
	row.depth = 0;
	// An entry left over from earlier use would turn the lookup into a search for that entry, so
	// it is cleared first.
	row.entry = nullptr;
	return findRow (row);
}

bool GTreeViewerBase::rowAtScrollPoint (UScrollView* view, const UPoint& where, GTreeEntry** entry, int32* row)
{
	UView* client = view ? view->getClient () : nullptr;
	if (!client || !client->isKindOf ("GTreeViewerBase"))
		return false;
	// The point arrives in the scroll view's coordinates and goes through window coordinates into
	// the client's, so the scroll offset is accounted for.
	UPoint p (where);
	view->localToWindow (p);
	client->windowToLocal (p);
	return static_cast<GTreeViewerBase*> (client)->rowAt (p, entry, row);
}

bool GTreeViewerBase::getRowCell (GRowInfo& row, URect& rect) { return findRow (row) && getRowRect (row, rect); }

void GTreeViewerBase::selectRowAt (int32 row, bool select)
{
	GRowInfo r;
	r.row = row;
	URect cell;
	if (!findRow (r) || !getRowRect (r, cell))
		return;
	// Without kMultiSelect the selection is exclusive, so the row replaces what was selected.
	if (select)
		selectRow (r, cell, !hasStyle (kMultiSelect));
	else
		deselectRow (r, cell);
}

void GTreeViewerBase::redrawEntryRow (GTreeEntry* entry, int32 row)
{
	if (!entry && row < 0)
		return;
	GRowInfo r;
	r.row = row;
	r.entry = entry;
	// Either the entry or the row may be missing (null or negative) and is looked up; when both
	// are given they are trusted to match and no walk is made.
	if (!entry || row < 0)
		findRow (r);
	redrawRow (r);
}

void GTreeViewerBase::horizontalArrow (bool) {}
void GTreeViewerBase::expandKey (bool) {}

//------------------------------------------------------------------------------
// Focus
//------------------------------------------------------------------------------
void GTreeViewerBase::setFocusRow (GRowInfo& row, bool scroll, bool select)
{
	{
		// The inner block ends the collector's life before Entry Selected goes out, so the window
		// handles the message after the collected updates are done.
		UpdateCollector collect (this, false);
		if (hasPlatformWindow () && scroll)
			scrollToRow (row.row);
		// Measured after scrolling, since the rectangle is passed on to selectRow.
		URect cell;
		getRowRect (row, cell);
		if (select)
			selectRow (row, cell, true);
		else
		{
			focusEntry = row.entry;
			redraw ();
		}
	}
	if (sendsEntrySelected ())
		sendEntrySelected (row.entry);
}

void GTreeViewerBase::setFocusEntry (GTreeEntry* entry, bool redrawOld, bool scroll, bool select)
{
	// An entry without a visible row, for instance below a collapsed parent, leaves the focus
	// unchanged. Only a null entry clears it, after the old row was redrawn without its mark if
	// redrawOld is set.
	if (entry)
	{
		GRowInfo r;
		r.entry = entry;
		if (findRow (r))
			setFocusRow (r, scroll, select);
		return;
	}
	if (hasPlatformWindow () && redrawOld)
		focusLost ();
	focusEntry = nullptr;
}

void GTreeViewerBase::focusGained ()
{
	// While updates are being collected no separate repaint of the row is started.
	if (focusEntry && !hasStyle (kQuietFocus) && !isCollectingUpdates ())
		redrawEntry (focusEntry);
	GViewer::focusGained ();
}

void GTreeViewerBase::focusLost ()
{
	if (focusEntry && !hasStyle (kQuietFocus) && isVisible ())
	{
		// Drawn without the focus mark.
		GTreeEntry* saved = focusEntry;
		focusEntry = nullptr;
		redrawEntry (saved);
		focusEntry = saved;
	}
	GViewer::focusLost ();
}

bool GTreeViewerBase::redrawEntry (GTreeEntry* entry)
{
	GRowInfo r;
	r.entry = entry;
	if (!entry || !findRow (r))
	{
		GTreeAppearance::selectedRowDrawing = false;
		return true;
	}
	URect cell;
	if (getRowRect (r, cell))
	{
		// The negative inset enlarges the cell by one on each side, so that marks drawn on its
		// border are repainted too.
		cell.rect.inset (-1);
		invalidRect (cell);
		// Painting happens at once unless updates are being collected. focusLost depends on this:
		// it clears focusEntry only for the duration of the call.
		if (!isCollectingUpdates ())
			if (UWindow* window = getWindow ())
				window->update ();
	}
	return true;
}

void GTreeViewerBase::sendEntrySelected (GTreeEntry* entry)
{
	UWindow* window = entry ? getWindow () : nullptr;
	if (!window)
		return;
	// The message lives on the stack, so it is handled directly and not posted. Nothing is sent
	// for a null entry or outside a window.
	FMessage message ("Entry Selected");
	message.setObject ("Viewer", this, false);
	message.setObject ("Entry", entry, false);
	window->handleMessage (&message);
}

//------------------------------------------------------------------------------
// Whole-selection operations
//------------------------------------------------------------------------------
void GTreeViewerBase::selectAll (bool select)
{
	// Notification is off during the changes, so dependents are not told about each single entry.
	// Only entries with a row are added; those below collapsed parents stay unselected.
	GSelection* selection = getSelection ();
	selection->setNotify (false);
	selection->removeAll ();
	if (select)
		if (GTreeIterator* walk = newRowIterator ())
		{
			while (!walk->done ())
				selection->add (walk->next ());
			delete walk;
		}
	selection->setNotify (true);
	redraw ();
}

namespace gtreeviewerbase_detail {

// The selection's item at an index as indexed access yields it: the entry's
// data object, the informer's replacement for it, or null for an entry
// without one.
CmObject* selectedItemAt (GSelection* selection, int32 index)
{
	// Walks from the start on every call. The index counts from 0 and must be below the
	// selection's count, because past the end the last entry would be taken.
	CmIterator* it = selection->newEntryIterator ();
	CmObject* stored = nullptr;
	for (int32 i = 0; i <= index && !it->done (); i++)
		stored = it->next ();
	delete it;
	auto* entry = static_cast<GTreeEntry*> (stored);
	if (!entry || !entry->getDataObject ())
		return nullptr;
	if (selection->isKindOf ("GTreeSelection"))
		return static_cast<GTreeSelection*> (selection)->yieldFor (entry);
	return entry->getDataObject ();
}

} // namespace gtreeviewerbase_detail

void GTreeViewerBase::invertSelection ()
{
	GSelection* selection = getSelection ();
	selection->setNotify (false);
	GTreeIterator* walk = newRowIterator ();
	if (!walk)
		return;
	// Counts the previously selected entries still to be matched. It falls with each removal but
	// does not rise with additions, so entries added during the walk do not lengthen the search.
	int32 n = selection->getCount ();
	while (!walk->done ())
	{
		GTreeEntry* e = walk->next ();
		CmObject* data = e->getDataObject ();
		bool matched = false;
		for (int32 i = 0; i < n && !matched; i++)
			if (gtreeviewerbase_detail::selectedItemAt (selection, i) == data)
			{
				selection->remove (e);
				n--;
				matched = true;
			}
		if (!matched)
			selection->add (e);
	}
	delete walk;
	selection->setNotify (true);
	redraw ();
}

bool GTreeViewerBase::getSelectionRect (GSelection*, URect& rect)
{
	rect.rect = Rect (0, 0, 0, 0);
	// The first cell is assigned and only later ones are joined; joining with the zero rectangle
	// would stretch the result to the origin. Selected entries without a row are skipped, and with
	// none left the rectangle stays empty though the result is true. The argument is ignored in
	// favour of the viewer's own selection.
	bool any = false;
	CmIterator* it = getSelection ()->newEntryIterator ();
	while (!it->done ())
	{
		GRowInfo r;
		r.entry = static_cast<GTreeEntry*> (it->next ());
		URect cell;
		if (r.entry && findRow (r) && getRowRect (r, cell))
		{
			if (any)
				rect.rect.join (cell.rect);
			else
				rect.rect = cell.rect;
			any = true;
		}
	}
	delete it;
	return true;
}

//------------------------------------------------------------------------------
// Layout and scrolling
//------------------------------------------------------------------------------
bool GTreeViewerBase::updateFrameSize (bool useDataRect, bool countRows)
{
	URect r;
	getSize (r);
	// With columns and no useDataRect the width is the columns' total, and the height changes only
	// with countRows. A row height of 18, 10 rows and a top margin of 2 give 184. In all other
	// cases computeDataRect measures and countRows has no effect.
	if (columns && !useDataRect)
	{
		r.rect.right = r.rect.left + columns->getTotalWidth ();
		if (countRows)
			r.rect.bottom = r.rect.top + rowHeight * rowCount () + 2 * topMargin;
	}
	else
		computeDataRect (r);
	int32 width = r.rect.getWidth ();
	int32 height = r.rect.getHeight ();
	UView* parentView = getParent ();
	if (parentView)
	{
		// The view never gets smaller than its parent, so a short tree still fills the area: 184
		// high in a parent of 300 becomes 300.
		width = std::max (width, parentView->getWidth ());
		height = std::max (height, parentView->getHeight ());
	}
	URect f (getFrame ());
	f.rect.right = f.rect.left + width;
	f.rect.bottom = f.rect.top + height;
	if (parentView)
		parentView->setSubviewFrame (this, f, true);
	else
		setFrame (f, true);
	return true;
}

void GTreeViewerBase::setMargins (int32 left, int32 top)
{
	// Only stores the values; the frame follows at the next updateFrameSize, which counts the top
	// margin twice, above and below the rows.
	leftMargin = left;
	topMargin = top;
}

void GTreeViewerBase::getMargins (int32& left, int32& top) const
{
	left = leftMargin;
	top = topMargin;
}

// Adds its own reference, so the caller keeps its own. Null is allowed and switches to one area
// without columns; the list already in use returns false and changes nothing.
bool GTreeViewerBase::setColumnList (UColumnList* list)
{
	if (list == columns)
		return false;
	if (columns)
	{
		columns->removeDependent (this);
		columns->release ();
	}
	columns = list;
	if (list)
	{
		// The tree column stays first.
		if (list->getColumnCount () > 0 && isKindOf ("GTreeViewer"))
			if (UColumn* column = list->findColumn (0))
				column->setFlag (UColumn::kMovable, false);
		list->addRef ();
		list->addDependent (this);
	}
	if (hasPlatformWindow ())
	{
		updateFrameSize (true, false);
		redraw ();
	}
	return true;
}

namespace gtreeviewerbase_detail {

// The deferred changes of the enclosing scroll view's vertical value, so that
// the visible part is current.
void flushVerticalScroll (UView* view)
{
	UView* scroller = view->getScrollView ();
	if (!scroller || !scroller->isKindOf ("UScrollView"))
		return;
	if (IValue* value = static_cast<UScrollView*> (scroller)->getVScrollValue ())
		if (UpdateHandler* handler = UpdateHandler::instance (false))
			handler->flushDeferredChanges (value);
}

} // namespace gtreeviewerbase_detail

void GTreeViewerBase::scrollToRow (int32 row)
{
	// Pending scroll changes must be applied first, or the visible rectangle read next would be
	// outdated.
	gtreeviewerbase_detail::flushVerticalScroll (this);
	URect visible;
	getVisibleRect (visible);
	int32 top = rowTop (row);
	int32 bottom = top + rowHeight;
	if (top >= visible.rect.top && bottom <= visible.rect.bottom)
		return;
	// Left and right come from the visible part, so only vertical scrolling results.
	makeRectVisible (URect (visible.rect.left, top, visible.rect.right, bottom), 0);
}

void GTreeViewerBase::showEntry (GTreeEntry* entry, bool withRowsBelow)
{
	if (!entry)
		return;
	if (withRowsBelow && isKindOf ("GTreeViewer"))
	{
		gtreeviewerbase_detail::flushVerticalScroll (this);
		GRowInfo r;
		r.entry = entry;
		URect cell;
		if (!getRowCell (r, cell))
			return;
		// The entry's rows below are added to its cell, 3 rows of 18 making it 54 higher; a
		// negative count is taken as 0.
		cell.rect.bottom += std::max<int32> (entry->getRowCount (), 0) * rowHeight;
		URect visible;
		getVisibleRect (visible);
		if (!visible.rect.rectInside (cell.rect))
			makeRectVisible (cell, 0);
		return;
	}
	int32 row = rowOfEntry (entry);
	if (row >= 0)
		scrollToRow (row);
}

bool GTreeViewerBase::revealEntries (GTreeEntryPredicate* filter, bool collapseFirst)
{
	GTree* tree = getTree ();
	CmLinkedList found;
	// When nothing matches, the method leaves before touching expansion, selection or focus.
	if (!tree || !tree->collectEntries (filter, &found) || found.isEmpty ())
		return false;
	if (collapseFirst)
		tree->expandAll (false);
	GSelection* selection = getSelection ();
	selection->setNotify (false);
	selection->removeAll ();
	for (int32 i = 0; i < found.getCount (); i++)
	{
		auto* e = static_cast<GTreeEntry*> (found.at (i));
		selection->add (e);
		// Every collapsed ancestor is expanded, since an entry has a row only when its parents are
		// open.
		for (GTreeEntry* up = e->getParentEntry (); up; up = up->getParentEntry ())
			if (!up->isExpanded ())
				tree->setExpanded (up, true);
	}
	selection->setNotify (true);
	// The frame must cover the newly opened rows before scrolling to one of them. The focus is
	// then set directly, without an Entry Selected message.
	updateFrameSize (true, true);
	auto* first = static_cast<GTreeEntry*> (found.at (0));
	focusEntry = first;
	redraw ();
	scrollToRow (rowOfEntry (first));
	return true;
}

void GTreeViewerBase::expandAll (bool expand)
{
	if (GTree* tree = getTree ())
	{
		tree->expandAll (expand);
		// The viewer is itself a dependent of the tree, so this notification leads back to
		// objectChanged, which resizes and repaints.
		tree->notifyChange (1);
	}
}

bool GTreeViewerBase::attachedToWindow (UView* parentView)
{
	updateFrameSize (true, true);
	adaptDialogBackground ();
	return GViewer::attachedToWindow (parentView);
}

//------------------------------------------------------------------------------
// Change handling
//------------------------------------------------------------------------------
void GTreeViewerBase::objectChanged (CmObject* changed, int32 message)
{
	GTree* tree = getTree ();
	if (changed && changed == tree)
	{
		// Selected entries that left the tree empty the whole selection.
		CmLinkedList left;
		GSelection* selection = getSelection ();
		CmIterator* it = selection->newEntryIterator ();
		while (!it->done ())
			left.append (it->next ());
		delete it;
		bool focusMet = false;
		// Walks all entries, not just the visible rows, so collapsing a branch costs neither focus
		// nor selection. Focus and selected entries are only compared by address here, as they may
		// no longer exist. The loop stops early once the focus and every selected entry were met.
		GTreeIterator walk (tree, GTreeIterator::kAllEntries);
		while (!walk.done ())
		{
			GTreeEntry* e = walk.next ();
			left.removeIdentical (e);
			if (focusEntry && e == focusEntry)
				focusMet = true;
			if (focusMet && left.isEmpty ())
				break;
		}
		if (!focusMet)
			focusEntry = nullptr;
		if (!left.isEmpty ())
			selection->removeAll ();
		updateFrameSize (true, true);
		invalid ();
		return;
	}
	if (changed && changed == columns)
	{
		if (columns->hasFlag (UColumnList::kSortingChanged) && tree && tree->getRoot ())
		{
			// The key is the column number plus one, so that its sign can carry the direction even
			// for the first column: column 0 gives 1 or -1, column 2 descending gives -3.
			auto key = static_cast<int16> (columns->getSortingColumnNumber () + 1);
			if (columns->hasFlag (UColumnList::kDescending))
				key = static_cast<int16> (-key);
			tree->getRoot ()->setSortKey (key);
			tree->sortAll ();
			redraw ();
		}
		else
		{
			// Only the width follows the columns here; the number of rows has not changed, so the
			// height is kept.
			updateFrameSize (false, false);
			redraw ();
		}
		return;
	}
	if (changed && editControl && changed == editControl)
	{
		if (!hasStyle (kQuietFocus) && gMessenger)
		{
			UValue* value = editControl->getValue ();
			auto* reset = new FMessage ("ResetEditControl");
			reset->setInt64 ("Tag", value->getTag ());
			if (!value->isEnabled ())
				reset->setInt64 ("Canceled", 1);
			// Posted rather than handled now, so the edit control is not reset while it is still
			// sending this notification.
			gMessenger->post (static_cast<CmObject*> (this), reset, false);
		}
		return;
	}
	if (changed && editControl && changed == editControl->getValue ())
	{
		// Just the name column leads to a rename. Changes of the value that fail these tests still
		// end here and do not reach GViewer.
		if (message != 2 && editState == -1000 && informer && editColumn == informer->getNameColumn ())
			commitRename (static_cast<CmObject*> (editControl->getValue ()));
		return;
	}
	GViewer::objectChanged (changed, message);
}

//------------------------------------------------------------------------------
// Type-ahead
//------------------------------------------------------------------------------
namespace gtreeviewerbase_detail {

// Starts the walk again at the top, over the first row with "hideRoot".
void restartWalk (GTreeIterator* walk, bool hideRoot)
{
	walk->reset ();
	if (hideRoot && !walk->done ())
		walk->next ();
}

bool titleOf (GTree* tree, GTreeEntry* entry, String& text)
{
	const char16* title = tree && entry ? tree->getEntryTitle (entry) : nullptr;
	text.assign (title ? title : u"");
	// An empty title counts as no text, so the callers report false for such a row.
	return !text.isEmpty ();
}

} // namespace gtreeviewerbase_detail

// Starts at the focus entry's row, or at the top if there is no focus or it has no row. On success
// the caller owns the iterator; it is also handed over when the title is empty, but not when there
// are no rows.
bool GTreeViewerBase::getFirstText (int32& index, GTreeIterator*& walk, String& text)
{
	GTreeIterator* rows = newRowIterator ();
	if (!rows)
		return false;
	if (rows->done ())
	{
		delete rows;
		return false;
	}
	index = 0;
	walk = rows;
	if (focusEntry)
	{
		while (!rows->done () && rows->current () != focusEntry)
		{
			rows->next ();
			index++;
		}
		if (!rows->done ())
			return gtreeviewerbase_detail::titleOf (getTree (), rows->current (), text);
		gtreeviewerbase_detail::restartWalk (rows, hasStyle (kHideRoot));
		index = 0;
	}
	return gtreeviewerbase_detail::titleOf (getTree (), rows->current (), text);
}

bool GTreeViewerBase::getNextText (int32& index, GTreeIterator*& walk, String& text)
{
	if (!walk)
		return false;
	walk->next ();
	index++;
	// The walk wraps around and has no end of its own, so the key selector has to decide when to
	// stop. With 5 rows, no hidden root and the focus on row 3, the indexes run 3, 4, 0, 1 and so
	// on.
	if (walk->done ())
	{
		gtreeviewerbase_detail::restartWalk (walk, hasStyle (kHideRoot));
		index = 0;
	}
	return gtreeviewerbase_detail::titleOf (getTree (), walk->current (), text);
}

void GTreeViewerBase::selectFound (int32 index, GTreeIterator*& walk)
{
	// A negative index selects nothing. Otherwise the entry comes from the walk's position and
	// index serves only as this test; the walk is deleted either way.
	if (index >= 0 && walk && !walk->done ())
	{
		GRowInfo r;
		r.entry = walk->current ();
		if (findRow (r))
			setFocusRow (r, true, true);
	}
	delete walk;
	walk = nullptr;
}
