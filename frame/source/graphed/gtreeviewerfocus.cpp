// GTreeViewer: clicks on expanders, labels and cells, the horizontal arrow
// keys, the focus entry and current folder, the selection of rows and the
// reaction to changes of the tree.

#include "graphed/gtreeviewer.h"

#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/uctrler.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/views/ucolumnlist.h"

#include <vector>

namespace gtreeviewerfocus_detail {

// Has to stay equal to kDown in the key table of gtreeviewerinput.cpp, because horizontalArrow
// sends this code through onKeyDown to reach arrowKey.
constexpr uint8 kDownArrow = 14;

// Without an informer no option bit is set, so tests such as !(options & kNoMoving) read as
// permitted.
int32 optionsOf (GTreeInformer* informer) { return informer ? informer->getOptions () : 0; }

// Shows the controller's wait cursor for its lifetime when asked to.
class WaitCursor
{
public:
	// The flag also records that a controller existed, so the destructor switches the cursor back
	// only if this object switched it on.
	explicit WaitCursor (bool show) : shown (show && gController)
	{
		if (shown)
			gController->setWaitCursor (true);
	}
	~WaitCursor ()
	{
		if (shown)
			gController->setWaitCursor (false);
	}
	WaitCursor (const WaitCursor&) = delete;
	WaitCursor& operator= (const WaitCursor&) = delete;

private:
	bool shown;
};

// Switches a selection's notification off and restores its state.
class QuietSelection
{
public:
	// The selection must not be null, since it is used at once. The old state is read in the
	// initializer list, before the body turns notification off.
	explicit QuietSelection (GSelection* selection) : selection (selection), was (selection->isNotifying ())
	{
		selection->setNotify (false);
	}
	// Putting back the saved state instead of plain true lets guards nest: an inner one ends with
	// notification still off for the outer one.
	~QuietSelection () { selection->setNotify (was); }
	QuietSelection (const QuietSelection&) = delete;
	QuietSelection& operator= (const QuietSelection&) = delete;

private:
	GSelection* selection;
	bool was;
};

// Keeps a view alive for the scope.
class HeldView
{
public:
	// mouseDown calls out to the informer, the window and an event loop. The extra reference keeps
	// the view's members usable until mouseDown returns, even if one of those calls drops the
	// view.
	explicit HeldView (UView* view) : view (view) { view->addRef (); }
	~HeldView () { view->release (); }
	HeldView (const HeldView&) = delete;
	HeldView& operator= (const HeldView&) = delete;

private:
	UView* view;
};

bool isDoubleClick () { return gController && gController->isDoubleClick (); }
bool isDragGesture () { return gController && gController->isDragGesture (); }

} // namespace gtreeviewerfocus_detail

namespace tvfocus = gtreeviewerfocus_detail;

bool GTreeViewer::viewerIsOpen () { return hasPlatformWindow (); }

//------------------------------------------------------------------------------
// Current folder and focus
//------------------------------------------------------------------------------
void GTreeViewer::moveCurrentFolder (GTreeEntry* entry)
{
	// Writes to the old folder, so that entry must still exist. Code that learns an entry is gone
	// sets currentFolder to null itself instead of coming through here. A null argument just
	// closes the current folder.
	if (currentFolder)
		currentFolder->setFlag (GTreeEntry::kOpen, false);
	currentFolder = entry;
	if (entry)
	{
		if (GTree* tree = getTree ())
			tree->setOpen (entry, true);
		else
			entry->setFlag (GTreeEntry::kOpen, true);
	}
}

// Collapses the parents of the entry, but neither the entry itself nor the topmost one, which has
// no parent. For root/A/B/C, called with C, it closes B and then A, and root stays expanded.
void GTreeViewer::collapseBranch (GTreeEntry* entry)
{
	GTree* tree = getTree ();
	for (GTreeEntry* up = entry ? entry->getParentEntry () : nullptr; tree && up && up->getParentEntry ();
	     up = up->getParentEntry ())
		tree->setExpanded (up, false);
}

// Gathers the chain from the bottom up and then walks it in reverse, so the outermost ancestor is
// expanded first. For root/A/B/C, called with C, the order is root, A, B; C keeps its own state.
void GTreeViewer::expandAncestors (GTreeEntry* entry)
{
	GTree* tree = getTree ();
	std::vector<GTreeEntry*> ancestors;
	for (GTreeEntry* up = entry ? entry->getParentEntry () : nullptr; up; up = up->getParentEntry ())
		ancestors.push_back (up);
	for (auto it = ancestors.rbegin (); tree && it != ancestors.rend (); ++it)
		tree->setExpanded (*it, true);
}

void GTreeViewer::setCurrentFolder (GTreeEntry* entry, bool keepOpen)
{
	// Choosing the current folder again does nothing unless keepOpen is set; then the expansion,
	// the selection and the scrolling are done once more.
	if (!entry || (entry == currentFolder && !keepOpen))
		return;
	// keepOpen spares the old branch from being collapsed, while the open flag moves to the new
	// folder in both cases. The collapse must come before expandAncestors: done later, it would
	// close ancestors that the old and the new folder share.
	if (!keepOpen && currentFolder)
	{
		currentFolder->setFlag (GTreeEntry::kOpen, false);
		collapseBranch (currentFolder);
		currentFolder = nullptr;
	}
	moveCurrentFolder (entry);
	expandAncestors (entry);
	focusEntry = entry;
	{
		GSelection* selection = getSelection ();
		// Replacing the selection takes two steps. With notification off, objectChanged isn't run
		// for the state in between, and the deferChange below reports the change instead.
		tvfocus::QuietSelection quiet (selection);
		selection->removeAll ();
		selection->add (entry);
	}
	deferChange (1);
	if (viewerIsOpen ())
	{
		// Expanding and collapsing have changed the number of rows, so the frame is brought up to
		// date before a row is looked up and scrolled to.
		updateFrameSize (true, true);
		scrollToRow (rowOfEntry (entry));
		redraw ();
	}
}

void GTreeViewer::setFocusRow (GRowInfo& row, bool scroll, bool select) { GTreeViewerBase::setFocusRow (row, scroll, select); }

void GTreeViewer::setFocusEntry (GTreeEntry* entry, bool collapseOld, bool scrollTo, bool select)
{
	// An entry that already has the focus is left alone whatever the other arguments say, so
	// scrollTo and select have no effect for it.
	if (entry == focusEntry)
		return;
	if (!entry)
	{
		// Losing the focus closes the current folder only if that folder was itself the focus;
		// with the focus on a leaf, the leaf's folder stays current. The selection isn't touched
		// here, so mouseDown clears it separately.
		if (currentFolder == focusEntry)
			moveCurrentFolder (nullptr);
		focusEntry = nullptr;
		return;
	}
	if (currentFolder)
		currentFolder->setFlag (GTreeEntry::kOpen, false);
	// Runs before expandAncestors, which reopens whatever part of the old branch the new entry
	// also lies in. With kExpandAll nothing may be collapsed.
	if (focusEntry && collapseOld && !hasStyle (kExpandAll))
		collapseBranch (focusEntry);
	focusEntry = entry;
	// The flag is cleared already: only the pointer moves.
	currentFolder = nullptr;
	// A leaf makes its parent the current folder. A leaf without a parent leaves no current folder
	// at all.
	if (entry->isFolder ())
		moveCurrentFolder (entry);
	else if (GTreeEntry* parentEntry = entry->getParentEntry ())
		moveCurrentFolder (parentEntry);
	expandAncestors (entry);
	{
		GSelection* selection = getSelection ();
		tvfocus::QuietSelection quiet (selection);
		// Without select the focus moves alone and the selected entries stay as they are. The Ctrl
		// arrows in arrowKey rely on this.
		if (select)
		{
			selection->removeAll ();
			selection->add (entry);
		}
		else
			redraw ();
		deferChange (1);
	}
	if (viewerIsOpen () && scrollTo)
	{
		updateFrameSize (true, true);
		int32 row = rowOfEntry (entry);
		// A negative row means the entry has no row at present, so there is nothing to scroll to.
		if (row >= 0)
			scrollToRow (row);
		redraw ();
	}
}

//------------------------------------------------------------------------------
// Selection
//------------------------------------------------------------------------------
void GTreeViewer::showRowCell (GRowInfo& row, URect& cell, bool fromDeselect)
{
	if (cell.rect.isEmpty () || !viewerIsOpen ())
		return;
	// Bands run across the whole view, so the repainted area is widened from the cell to the full
	// width.
	bool bands = hasStyle (kSelectionBands);
	URect area (cell);
	if (fromDeselect)
		area.rect.bottom += 1;
	if (bands)
	{
		area.rect.left = 0;
		area.rect.right = getWidth ();
	}
	// Decides between painting now and invalidating. Deselecting paints now unless the view is
	// transparent or uses bands; selecting paints now unless updates are being collected or bands
	// are used. A deselection that has to be invalidated is still pushed out at once through the
	// window's update.
	bool drawNow = fromDeselect ? !hasStyle (kTransparent) && !bands : !isCollectingUpdates () && !bands;
	if (!drawNow)
	{
		invalidRect (area);
		if (fromDeselect)
			if (UWindow* window = getWindow ())
				window->update ();
		return;
	}
	UDrawPort port (this);
	// Deselecting has to wipe the old highlight first. The fill also covers the column and row
	// lines, so both are drawn again before the cell.
	if (fromDeselect && informer)
	{
		if (const UBrush* background = informer->getAppearance ().getBackground ())
			port.setBrush (*background);
		port.fillRect (area);
		drawColumnLines (area);
		drawRowLines (area);
	}
	drawRowCell (port, cell, row.entry, false, true);
	setSelectedRowDrawing (false);
}

void GTreeViewer::selectRow (GRowInfo& row, URect& cell, bool exclusive)
{
	GTreeEntry* entry = row.entry;
	if (!entry)
		return;
	GSelection* selection = getSelection ();
	// Folders mix only when the informer allows it.
	if (!(tvfocus::optionsOf (informer) & GTreeInformer::kSpanningSelection) && focusEntry &&
	    focusEntry->getParentEntry () != entry->getParentEntry ())
		exclusive = true;
	// The plain add leaves focusEntry to the caller. It needs a focus entry: with none, even a
	// non-exclusive call goes on below and replaces the selection.
	if (!exclusive && focusEntry)
	{
		selection->add (entry);
		showRowCell (row, cell, false);
		return;
	}
	// The entry is focused and selected already. If three entries are selected, the other two are
	// dropped; if it is the only one, nothing is changed or redrawn.
	if (exclusive && entry == focusEntry && selection->contains (entry))
	{
		if (selection->getCount () > 1)
		{
			{
				tvfocus::QuietSelection quiet (selection);
				selection->removeAll ();
				selection->add (entry);
			}
			redraw ();
		}
		return;
	}
	UpdateCollector collect (this, false);
	selection->setNotify (false);
	selection->removeAll ();
	// Stays null while the folder opens, so a tree change that reaches objectChanged in the
	// meantime finds no focus to move.
	focusEntry = nullptr;
	// Selecting a leaf leaves the current folder as it was, unlike setFocusEntry, which switches
	// to the leaf's parent.
	if (entry->isFolder ())
	{
		tvfocus::WaitCursor wait (true);
		moveCurrentFolder (entry);
	}
	focusEntry = entry;
	selection->add (entry);
	redraw ();
	selection->setNotify (true);
}

void GTreeViewer::deselectRow (GRowInfo& row, URect& cell)
{
	// The cell is repainted only if the selection really held the entry. The focus stays where it
	// is.
	if (row.entry && getSelection ()->remove (row.entry))
		showRowCell (row, cell, true);
}

void GTreeViewer::selectAll (bool select)
{
	// Clearing, and selecting across folders where the informer allows it, is left to the base
	// class. Otherwise the selection must stay within one folder, and the first selected entry
	// decides which; with nothing selected there is no folder to fill.
	if ((tvfocus::optionsOf (informer) & GTreeInformer::kSpanningSelection) || !select)
	{
		GTreeViewerBase::selectAll (select);
		return;
	}
	GSelection* selection = getSelection ();
	GTree* tree = getTree ();
	CmIterator* it = selection->newEntryIterator ();
	auto* first = it->done () ? nullptr : static_cast<GTreeEntry*> (it->next ());
	delete it;
	if (!first || !tree)
		return;
	GTreeEntry* folder = first;
	// An entry without a data object is taken as the folder whose entries get selected. One with a
	// data object stands for its siblings, so the walk starts from its parent: with b selected in
	// F, the entries the walk finds in F are selected.
	if (!first->getDataObject ())
	{
		if (!first->hasSubEntries ())
			return;
		// Cleared so that the walk below gives the focus to the first child it adds. In the
		// sibling case an existing focus is kept.
		focusEntry = nullptr;
		selection->removeAll ();
		if (!first->isExpanded ())
		{
			tree->setExpanded (first, true);
			updateFrameSize (true, true);
		}
	}
	else if (!(folder = first->getParentEntry ()))
		return;
	{
		tvfocus::QuietSelection quiet (selection);
		selection->setNotify (false);
		selection->removeAll ();
		GTreeIterator walk = GTreeIterator::GTreeIteratorFromEntry (tree, folder, showsLeaves () ? 49 : 51);
		while (!walk.done ())
		{
			GTreeEntry* child = walk.next ();
			selection->add (child);
			if (!focusEntry)
				focusEntry = child;
		}
		selection->setNotify (true);
	}
	redraw ();
}

// Repaints across the visible width and has the window update at once, so the row is already right
// while trackClick is still inside its own loop.
void GTreeViewer::redrawRow (GRowInfo& row)
{
	URect visible;
	getVisibleRect (visible);
	int32 top = rowTop (row.row);
	invalidRect (URect (visible.rect.left, top, visible.rect.right, top + rowHeight));
	if (UWindow* window = getWindow ())
		window->update ();
}

//------------------------------------------------------------------------------
// Expansion
//------------------------------------------------------------------------------
bool GTreeViewer::toggleFocusExpansion ()
{
	GTree* tree = getTree ();
	if (hasStyle (kExpandAll) || !focusEntry || !tree || focusEntry == tree->getRoot ())
		return false;
	bool was = focusEntry->isExpanded ();
	{
		// The wait cursor is for expanding an entry that has no entries below it yet; collapsing
		// and opening a filled one do without it.
		tvfocus::WaitCursor wait (!was && !focusEntry->hasAnySubEntry ());
		tree->setExpanded (focusEntry, !was);
	}
	// setExpanded may leave the state as it was, so it is read again. The result tells
	// activateFocusEntry whether anything happened.
	if (focusEntry->isExpanded () == was)
		return false;
	updateFrameSize (true, true);
	redraw ();
	return true;
}

bool GTreeViewer::hitExpander (const UPoint& where, GRowInfo& row)
{
	GTree* tree = getTree ();
	if (!tree || !row.entry || row.depth < 1 || hasStyle (kExpandAll) || !tree->canExpand (row.entry, !showsLeaves ()))
		return false;
	URect box;
	expanderBox (UPoint (indentX (row.depth), rowTop (row.row)), box);
	// A negative inset enlarges the box to make it easier to hit: edges at 10 and 20 move to 8 and
	// 22.
	box.rect.inset (-2);
	// The box was computed relative to the tree column, while the click is in view coordinates.
	int32 shift = treeColumnX ();
	box.rect.left += shift;
	box.rect.right += shift;
	if (!box.rect.pointInside (where.point))
		return false;
	GTreeEntry* entry = row.entry;
	// The informer can take over the click; the entry is then left alone here and the click counts
	// as handled.
	if (informer && informer->expanderClicked (entry))
		return true;
	// Collapsing would hide the focus inside this entry, so the entry first takes over selection,
	// focus and current folder. The selection is silenced for the swap, hence the explicit
	// notifyChange.
	if (entry->isExpanded () && focusEntry && entry->contains (focusEntry, true))
	{
		GSelection* selection = getSelection ();
		{
			tvfocus::QuietSelection quiet (selection);
			selection->removeAll ();
			selection->add (entry);
		}
		focusEntry = entry;
		moveCurrentFolder (entry);
		notifyChange (1);
	}
	{
		tvfocus::WaitCursor wait (!entry->isExpanded () && !entry->hasAnySubEntry ());
		tree->setExpanded (entry, !entry->isExpanded ());
		updateFrameSize (true, true);
		redraw ();
	}
	return true;
}

bool GTreeViewer::toggleAt (const UPoint& where)
{
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	return findRow (r) && hitExpander (where, r);
}

void GTreeViewer::focusParent ()
{
	GTreeEntry* parentEntry = focusEntry ? focusEntry->getParentEntry () : nullptr;
	if (!parentEntry)
		return;
	GRowInfo r;
	r.entry = parentEntry;
	URect cell;
	// Here the row is looked up by entry, not by number. A parent without a row, such as a hidden
	// root, leaves the focus where it is.
	if (!findRow (r))
		return;
	getRowRect (r, cell);
	scrollToRow (r.row);
	selectRow (r, cell, true);
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
void GTreeViewer::horizontalArrow (bool left)
{
	setEditControl (nullptr);
	GTreeEntry* entry = focusEntry;
	GTree* tree = getTree ();
	if (!entry || !tree)
		return;
	// Left collapses an expanded entry and otherwise moves to its parent. With kExpandAll nothing
	// can be collapsed, so it goes straight to the parent.
	if (left)
	{
		if (entry->isExpanded () && !hasStyle (kExpandAll))
			toggleFocusExpansion ();
		else
			focusParent ();
		return;
	}
	// When there is nothing to expand, right acts as an unmodified down arrow. On an expanded
	// folder that leads to its first entry, which is the next row.
	if (!entry->isExpanded () && tree->canExpand (entry, !showsLeaves ()))
		toggleFocusExpansion ();
	else
		onKeyDown (UKeyCode (0, tvfocus::kDownArrow, 0));
}

void GTreeViewer::expandKey (bool expand)
{
	setEditControl (nullptr);
	GTree* tree = getTree ();
	if (!focusEntry || !tree)
		return;
	// Plus acts only on a collapsed entry and minus only on an expanded one, so repeating a key
	// doesn't toggle back. Neither key moves the focus.
	if (expand ? !focusEntry->isExpanded () && tree->canExpand (focusEntry, !showsLeaves ())
	           : focusEntry->isExpanded () && !hasStyle (kExpandAll))
		toggleFocusExpansion ();
}

bool GTreeViewer::activateFocusEntry ()
{
	if (!focusEntry || !informer)
		return false;
	int32 options = informer->getOptions ();
	// With kNoDrops the informer isn't asked to open the entry, and activating it just toggles its
	// expansion.
	if (options & GTreeInformer::kNoDrops)
		return toggleFocusExpansion ();
	GRowInfo r;
	r.entry = focusEntry;
	URect rowRect;
	getRowCell (r, rowRect);
	// Two rectangles are needed: the cell is narrowed to the name column for the informer, and the
	// full one is kept for beginEdit.
	URect cell (rowRect);
	int32 nameColumn = informer->getNameColumn ();
	int32 left = 0;
	int32 right = 0;
	if (columns && columns->getColumnRange (nameColumn, left, right))
	{
		cell.rect.left = left;
		cell.rect.right = right;
	}
	setEditTarget (focusEntry, nameColumn);
	// The attempts run in a fixed order, and the first that succeeds ends the call: the informer
	// opens the entry, then its name is edited, then its expansion is toggled.
	if (informer->openEntry (focusEntry, cell, nameColumn, this, 4))
		return true;
	if (!(options & GTreeInformer::kNoRenaming) && beginEdit (focusEntry, rowRect))
		return true;
	return toggleFocusExpansion ();
}

//------------------------------------------------------------------------------
// Clicks
//------------------------------------------------------------------------------
bool GTreeViewer::mouseDown (const UPoint& where)
{
	if (UView::mouseDown (where))
		return true;
	tvfocus::HeldView hold (this);
	setEditControl (nullptr);
	const int32 options = tvfocus::optionsOf (informer);
	const uint32 held = gController ? gController->getModifiers () : 0;
	bool dragWithModifiers = false;
	if (hasStyle (kMultiSelect) && (held & (UKeyCode::kShift | UKeyCode::kControl)))
	{
		// All the drag modifiers must be held, and moving must be permitted by style or informer,
		// before the gesture is tested.
		uint32 dragMods = getDragModifiers (1);
		if ((held & dragMods) == dragMods && (hasStyle (kModifierDrag) || !(options & GTreeInformer::kNoMoving)))
			dragWithModifiers = tvfocus::isDragGesture ();
		bool selectable = !columns || !informer ||
		                  informer->canSelectInColumn (columns->getColumnAtPosition (where.point.x));
		if (selectable)
		{
			// In a drag trackClick leaves an already selected entry selected, and control goes on
			// to dragSelectedRows below. Without a drag the modified click is complete here.
			trackClick (where, dragWithModifiers);
			if (!dragWithModifiers)
				return true;
		}
	}

	GRowInfo r;
	r.row = rowAtY (where.point.y);
	URect rect;
	if (!findRow (r) || !getRowRect (r, rect))
	{
		// A click outside the rows clears focus and selection unless the style keeps them. Both
		// calls are needed, since a null focus doesn't empty the selection.
		if (hasStyle (kKeepSelection))
			return true;
		setFocusEntry (nullptr, false, false, false);
		selectAll (false);
		return false;
	}
	// Tested before any selecting, so opening or closing an entry doesn't also select its row.
	if (hitExpander (where, r))
		return true;
	if (!informer)
		return true;

	int32 column = 0;
	if (columns)
	{
		column = columns->getColumnAtPosition (where.point.x);
		// A click past the columns counts for column 0 or for the last visible column, depending
		// on the style.
		if (column < 0)
			column = hasStyle (kClickPastLastColumn) ? 0
			                                         : columns->getVisibleColumnNumber (columns->getVisibleColumnCount () - 1);
	}
	URect label (rect);
	// The label begins after the icon, so a click on the icon doesn't start a rename.
	label.rect.left += iconWidth (r.entry);
	GSelection* selection = getSelection ();
	const bool selectable = informer->canSelectInColumn (column);
	if (selectable)
	{
		// Read before the calls below change the selection: a rename may start only on a row that
		// was selected before this press.
		bool wasSelected = selection->contains (r.entry);
		if (r.entry->isEditable () && !(options & GTreeInformer::kNoMoving) &&
		    (rect.rect.pointInside (where.point) || hasStyle (kClickAnywhere)))
		{
			// An unselected row is selected alone before the drag starts, while pressing a
			// selected row keeps the whole selection for dragging.
			if (!wasSelected)
				selectRow (r, rect, true);
			if (dragWithModifiers || tvfocus::isDragGesture ())
			{
				dragSelectedRows ();
				return true;
			}
		}
		GTreeEntry* parentEntry = r.entry->getParentEntry ();
		// Also read ahead of the selection change. If the parent is built, the row is looked up
		// again by number afterwards, because the entry in r may not be the one shown there any
		// more.
		bool parentBuiltOnDemand = parentEntry && parentEntry->isBuilt ();
		// True means the click is used up, for instance because the pointer ended on another row.
		// False means it stayed on its row, so opening or renaming may follow.
		if (trackClick (where, false))
			return true;
		if (hasStyle (kDefaultAction) && tvfocus::isDoubleClick ())
		{
			sendWindowAction (1);
			return true;
		}
		if (parentBuiltOnDemand)
		{
			GRowInfo again;
			again.row = r.row;
			if (!findRow (again) || !getRowRect (again, rect))
				return true;
			r = again;
			label = rect;
			label.rect.left += iconWidth (r.entry);
		}
		if (wasSelected && label.rect.pointInside (where.point))
		{
			if ((options & GTreeInformer::kClickSelectsAlone) && selection->getCount () > 1)
			{
				selectRow (r, rect, true);
				return true;
			}
			if (!(options & GTreeInformer::kNoRenaming) && beginEdit (r.entry, rect))
				return true;
		}
	}

	const int32 nameColumn = informer->getNameColumn ();
	const bool doubleClicked = tvfocus::isDoubleClick ();
	if (!(options & GTreeInformer::kNoDrops))
	{
		// A single click on a name that may be edited isn't offered to the informer. Clicks in
		// other columns, double clicks and names that can't be changed are.
		bool ask = column != nameColumn || doubleClicked || (options & GTreeInformer::kNoRenaming);
		if (ask)
		{
			bool doubleClick = column == nameColumn && doubleClicked;
			setEditTarget (r.entry, column);
			URect cell (label);
			int32 left = 0;
			int32 right = 0;
			if (columns && columns->getColumnRange (column, left, right))
			{
				cell.rect.left = left;
				cell.rect.right = right;
			}
			// The informer is asked first in every case. Only if it declines a double click on the
			// name of the focused entry does that click toggle the expansion.
			if (!informer->openEntry (r.entry, cell, column, this, doubleClick ? 1 : 0) && doubleClick &&
			    r.entry == focusEntry && column == nameColumn)
				toggleFocusExpansion ();
			return true;
		}
	}
	else if (column == nameColumn && doubleClicked && r.entry == focusEntry)
	{
		toggleFocusExpansion ();
		return true;
	}
	if (selectable && hasStyle (kMultiSelect))
		selectRow (r, rect, true);
	return true;
}

//------------------------------------------------------------------------------
// Changes of the tree
//------------------------------------------------------------------------------
void GTreeViewer::objectChanged (CmObject* changed, int32 message)
{
	if (!changed)
	{
		GTreeViewerBase::objectChanged (changed, message);
		return;
	}
	GSelection* selection = getSelection ();
	if (changed == static_cast<CmObject*> (selection))
	{
		if (informer)
			informer->selectionChanged (this);
		notifyChange (1);
		return;
	}
	GTree* tree = getTree ();
	if (tree && changed == tree)
	{
		// The folder has left the tree, so its pointer is dropped without clearing its flag, and
		// before the base class reacts to the change.
		if (currentFolder && tree->indexOfEntry (currentFolder, 8) == -1)
			currentFolder = nullptr;
		GTreeViewerBase::objectChanged (changed, message);
		GTreeEntry* parentEntry = focusEntry ? focusEntry->getParentEntry () : nullptr;
		// The focus lies in a collapsed entry and moves up to one that is shown. With root
		// expanded and A and B collapsed below it, a focus inside B climbs from B to A and stops
		// there, because A's parent is expanded.
		if (parentEntry && !parentEntry->isExpanded ())
		{
			GTreeEntry* up = parentEntry;
			while (up->getParentEntry () && !up->getParentEntry ()->isExpanded ())
				up = up->getParentEntry ();
			GTreeViewerBase::setFocusEntry (up, false, true, true);
		}
		return;
	}
	if (!changed->isKindOf ("GTreeEntry"))
	{
		GTreeViewerBase::objectChanged (changed, message);
		return;
	}
	auto* entry = static_cast<GTreeEntry*> (changed);
	// This notice arrives while the entries below still exist. Pointers to them and their places
	// in the selection are dropped now, and pendingFolder remembers the entry if the current
	// folder was in its branch.
	if (entry->isRebuilding ())
	{
		setEditControl (nullptr);
		bool holdsFolder = currentFolder && (currentFolder == entry || entry->contains (currentFolder, true));
		pendingFolder = holdsFolder ? entry : nullptr;
		// An entry below goes with the rebuild: no pointer may stay on it.
		if (holdsFolder && currentFolder != entry)
			currentFolder = nullptr;
		if (focusEntry && entry->contains (focusEntry, true))
			focusEntry = nullptr;
		if (!selection->isEmpty () && entry->hasAnySubEntry () && tree)
		{
			GTreeIterator walk = GTreeIterator::GTreeIteratorFromEntry (tree, entry, GTreeIterator::kAllEntries);
			while (!walk.done ())
				selection->remove (walk.next ());
		}
		return;
	}
	if (pendingFolder)
	{
		// Taken out and cleared first, because opening the folder can change the tree and lead
		// back into this method. The remembered entry then becomes focus, current folder and sole
		// selection.
		GTreeEntry* folder = pendingFolder;
		pendingFolder = nullptr;
		{
			tvfocus::QuietSelection quiet (selection);
			selection->removeAll ();
			focusEntry = folder;
			moveCurrentFolder (folder);
			selection->add (folder);
		}
	}
	// A hidden root has no row to redraw, so the frame size is updated instead.
	if (hasStyle (kHideRoot) && tree && entry == tree->getRoot ())
	{
		updateFrameSize (true, true);
		if (message & 0x100)
			redraw ();
		return;
	}
	redrawChangedRow (entry, message);
}
