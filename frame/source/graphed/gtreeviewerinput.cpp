// GTreeViewerBase: clicks, keys and the edit commands.

#include "graphed/gtreeviewerbase.h"

#include "base/fbitset.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreecommand.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/idatasource.h"
#include "gui/app/uctrler.h"
#include "gui/app/urubberband.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/clipboardhelpers.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>

namespace gtreeviewerinput_detail {

// Values compared with a key's virtualKey. kReturn and kEnter are separate keys: both trigger the
// window's default action, but only kReturn activates the focused entry.
enum Keys : uint8
{
	kReturn = 4,
	kEscape = 6,
	kEnd = 9,
	kHome = 10,
	kLeft = 11,
	kUp = 12,
	kRight = 13,
	kDown = 14,
	kPageUp = 15,
	kPageDown = 16,
	kEnter = 19
};

// Without a controller no modifier counts as held, so clicks are treated as plain ones.
uint32 heldModifiers () { return gController ? gController->getModifiers () : 0; }

const char16* tr (const char16* key) { return FTranslationTable::lookup (key); }

// The first and the last entry of the selection's list; null when empty.
void selectionEnds (GSelection* selection, GTreeEntry*& first, GTreeEntry*& last)
{
	// The order is that of the selection's list, not of the rows, so the first entry may lie below
	// the last. Callers use the first as the fixed anchor and, for Shift arrows, the last as the
	// moving end. With one entry selected both are the same.
	first = last = nullptr;
	CmIterator* it = selection->newEntryIterator ();
	while (!it->done ())
	{
		auto* e = static_cast<GTreeEntry*> (it->next ());
		if (!first)
			first = e;
		last = e;
	}
	delete it;
}

// Accepts a null band, so trackClick needs no test for views without one. The destructor erases
// and releases the band on each way out of the tracking loop, including the early return on
// Escape.
class RubberBandHolder
{
public:
	explicit RubberBandHolder (URubberBand* band) : band (band) {}
	~RubberBandHolder ()
	{
		if (band)
		{
			band->erase ();
			band->release ();
		}
	}
	RubberBandHolder (const RubberBandHolder&) = delete;
	RubberBandHolder& operator= (const RubberBandHolder&) = delete;
	void hide ()
	{
		if (band)
			band->erase ();
	}
	void show ()
	{
		if (band)
			band->draw ();
	}
	void moveTo (const UPoint& p)
	{
		if (band)
			band->track (p);
	}

private:
	URubberBand* band;
};

} // namespace gtreeviewerinput_detail

//------------------------------------------------------------------------------
// Clicks
//------------------------------------------------------------------------------
bool GTreeViewerBase::trackClick (const UPoint& where, bool forDrag)
{
	// Returns true when the click is used up and false when the pointer ended on the row it
	// started on. GTreeViewer::mouseDown goes on to opening and renaming only after false.
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	URect cell;
	if (!findRow (r) || !getRowRect (r, cell))
		return true;
	if (columns)
		editColumn = columns->getColumnAtPosition (where.point.x);
	GSelection* selection = getSelection ();
	bool multi = hasStyle (kMultiSelect);

	// Ctrl and Meta toggle one entry and don't track the mouse. In a drag a selected entry must
	// stay selected, or it would be missing from what is dragged.
	if (multi && (gtreeviewerinput_detail::heldModifiers () & (UKeyCode::kControl | UKeyCode::kMeta)))
	{
		focusEntry = r.entry;
		if (selection->contains (r.entry))
		{
			if (!forDrag)
				deselectRow (r, cell);
		}
		else
		{
			selectRow (r, cell, false);
			if (sendsEntrySelected ())
				sendEntrySelected (r.entry);
		}
		redraw ();
		return true;
	}

	const int32 pressedRow = r.row;
	// Unless the informer lets selections span folders, a range takes in only rows at the depth of
	// the pressed one. The rows of an expanded folder between two siblings are skipped, being one
	// level deeper.
	const int32 pressedDepth = r.depth;
	int32 anchorRow = pressedRow;
	bool crossDepth = informer && (informer->getOptions () & GTreeInformer::kSpanningSelection);
	// Marks rows inside the Shift range that were selected before the click, so that shrinking the
	// range later doesn't deselect them.
	BitSet keptRows;
	if (!selection->isKindOf ("GTreeSelection"))
		return true;
	URubberBand* newBand = nullptr;
	if (hasStyle (kRubberSelect))
	{
		URect at (where.point.x, where.point.y, where.point.x, where.point.y);
		newBand = new URubberBand (this, at, at, 0x8028);
		newBand->draw ();
	}
	gtreeviewerinput_detail::RubberBandHolder band (newBand);
	trackingCancelled = false;
	// The value -1 marks the first pass of the loop, which decides between a Shift range and a
	// plain selection. Later passes only adjust the range.
	int32 previousRow = -1;
	int32 previousColumn = -1;
	auto depthMatches = [&] (int32 depth) { return crossDepth || depth == pressedDepth; };

	// Each pass first brings the selection in line with the row in r, then reads the mouse to find
	// the row for the next pass.
	for (;;)
	{
		URect visible;
		getVisibleRect (visible);
		// On the same row only a change of column matters, and only for the focused entry.
		if (r.row == previousRow)
		{
			if (columns && editColumn != previousColumn && r.entry == focusEntry)
			{
				band.hide ();
				redrawRow (r);
			}
		}
		else
		{
			// The band is erased before any row is painted and shown again once the pass has read
			// the mouse.
			band.hide ();
			getRowRect (r, cell);
			if (!multi)
				selectRow (r, cell, true);
			else if (previousRow == -1 && (gtreeviewerinput_detail::heldModifiers () & UKeyCode::kShift))
			{
				GTreeEntry* anchor = nullptr;
				GTreeEntry* last = nullptr;
				gtreeviewerinput_detail::selectionEnds (selection, anchor, last);
				// Without a selection, or if the first selected entry has no row, the pressed row
				// is its own anchor.
				anchorRow = anchor ? rowOfEntry (anchor) : -1;
				if (anchorRow < 0)
					anchorRow = pressedRow;
				int32 n = rowCount ();
				keptRows.setBitCount (static_cast<uint32> (std::max (n, 0)));
				int32 low = std::min (pressedRow, anchorRow);
				int32 high = std::max (pressedRow, anchorRow);
				selection->setNotify (false);
				// Goes through all rows once: selected rows inside the range are marked as kept,
				// unselected ones are added, and selected rows outside are dropped. With rows 2, 4
				// and 7 selected, anchor 2 and a click on 5, rows 2 and 4 are marked, 3 and 5 are
				// added and 7 is dropped.
				for (int32 i = 0; i < n; i++)
				{
					GRowInfo row;
					row.row = i;
					URect rowCell;
					if (!findRow (row))
						break;
					getRowRect (row, rowCell);
					bool selected = selection->contains (row.entry);
					if (i >= low && i <= high && depthMatches (row.depth))
					{
						if (selected)
							keptRows.setBit (static_cast<uint32> (i));
						else
							selectRow (row, rowCell, false);
					}
					else if (selected)
						deselectRow (row, rowCell);
				}
				selection->setNotify (true);
			}
			else if (previousRow == -1)
			{
				anchorRow = pressedRow;
				selectRow (r, cell, true);
				if (sendsEntrySelected ())
					sendEntrySelected (r.entry);
			}
			else
			{
				int32 newRow = r.row;
				int32 oldRow = previousRow;
				int32 a = anchorRow;
				// Rows outside the span between the old and the new pointer row can't change, so
				// only that span is visited, however long the range is.
				for (int32 i = std::min (newRow, oldRow); i <= std::max (newRow, oldRow); i++)
				{
					// A row leaves when the pointer moves back past it towards the anchor or
					// across it. With anchor 4, going from row 6 to row 2, rows 5 and 6 leave.
					bool leaves = (i < a && newRow > oldRow && i < newRow) || (i > a && newRow <= oldRow && i > newRow);
					// A row enters when the pointer moves away from the anchor over it. In the
					// same move from 6 to 2 with anchor 4, rows 2 and 3 enter; the anchor row
					// itself does neither.
					bool enters = (i < a && newRow <= oldRow && i < oldRow) || (i > a && newRow > oldRow && i > oldRow);
					if (!leaves && !enters)
						continue;
					GRowInfo row;
					row.row = i;
					URect rowCell;
					if (!findRow (row))
						continue;
					getRowRect (row, rowCell);
					bool selected = selection->contains (row.entry);
					// A bit outside the set reads as clear.
					if (leaves && selected && !keptRows.getBit (static_cast<uint32> (i)))
						deselectRow (row, rowCell);
					else if (enters && !selected && depthMatches (row.depth))
						selectRow (row, rowCell, false);
				}
			}
			// The focus follows the pointer only onto selected rows. The old entry is redrawn
			// while focusEntry is null, so it is painted without the focus, and the new one is
			// painted after it has been set.
			if (focusEntry != r.entry && selection->contains (r.entry))
			{
				if (GTreeEntry* old = focusEntry)
				{
					focusEntry = nullptr;
					redrawEntry (old);
				}
				focusEntry = r.entry;
				redrawRow (r);
			}
		}
		previousRow = r.row;
		previousColumn = editColumn;

		UPoint p;
		getMousePosition (p);
		GRowInfo next;
		next.row = rowAtY (p.point.y);
		// If the pointer is over no row, the last valid one is kept, so dragging below the tree
		// leaves the range ending where it was.
		if (findRow (next))
			r = next;
		if (columns)
			editColumn = columns->getColumnAtPosition (p.point.x);
		// Outside the visible part the view is scrolled towards the pointer, with the band erased
		// meanwhile.
		if (!visible.rect.pointInside (p.point))
		{
			band.hide ();
			if (makePointVisible (p, 1))
				getVisibleRect (visible);
			band.show ();
		}
		band.moveTo (p);
		// Escape ends the tracking but doesn't undo it: what has been selected so far stays
		// selected.
		if (gController && gController->isEscapePressed ())
			return true;
		// The loop goes on only while the button is down and the controller keeps processing
		// events. kSinglePass ends it after one pass, and trackingCancelled lets code run by those
		// events stop it.
		if (!isMouseDown () || !gController || !gController->processEvents () || hasStyle (kSinglePass) ||
		    trackingCancelled)
			break;
	}
	return r.row != pressedRow;
}

bool GTreeViewerBase::mouseUp (const UPoint&) { return true; }

bool GTreeViewerBase::onMouseEnter (const UPoint&) { return editControl == nullptr; }

bool GTreeViewerBase::onMouseMove (const UPoint& where)
{
	// Positions without a row are reported too, so the informer learns when the pointer leaves the
	// rows.
	if (hasStyle (kHoverReports) && informer)
	{
		GRowInfo r;
		r.row = rowAtY (where.point.y);
		findRow (r);
		int32 column = columns ? columns->getColumnAtPosition (where.point.x) : -1;
		informer->hoverChanged (r.entry, r.row, column);
	}
	return editControl == nullptr;
}

bool GTreeViewerBase::onMouseLeave (const UPoint&)
{
	if (hasStyle (kHoverReports) && informer)
		informer->hoverChanged (nullptr, -1, -1);
	return true;
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
bool GTreeViewerBase::onKeyDown (const UKeyCode& key) { return keyDown (key); }

bool GTreeViewerBase::keyDown (const UKeyCode& key)
{
	using Key = gtreeviewerinput_detail::Keys;
	// The key selector is asked first and can take any key, including the arrows, before the tree
	// sees it.
	if (keySelector && keySelector->onKey (key))
		return true;
	uint8 vk = key.virtualKey;
	uint8 mods = key.modifiers;
	if ((vk == Key::kLeft || vk == Key::kRight) && mods == 0)
	{
		// With no focus yet, the first arrow key goes to the first row instead of expanding or
		// collapsing.
		if (!focusEntry)
		{
			GRowInfo first;
			first.row = 0;
			if (!findRow (first))
				return false;
			setFocusRow (first, true, true);
			return true;
		}
		horizontalArrow (vk == Key::kLeft);
		return true;
	}
	// Matches typed characters without modifiers. A plus that arrives with Shift among its
	// modifiers fails this test and ends up at the informer.
	if ((key.character == u'+' || key.character == u'-') && vk == 0 && mods == 0)
	{
		expandKey (key.character == u'+');
		return true;
	}
	if ((vk == Key::kHome || vk == Key::kEnd) && mods == 0)
	{
		GRowInfo r;
		// In an empty tree End asks for row -1 and Home for row 0; findRow finds neither, and the
		// key is reported as not handled.
		r.row = vk == Key::kHome ? 0 : rowCount () - 1;
		if (!findRow (r))
			return false;
		if (r.entry != focusEntry)
			setFocusRow (r, true, true);
		return true;
	}
	if (vk == Key::kUp || vk == Key::kDown || vk == Key::kPageUp || vk == Key::kPageDown)
		return arrowKey (key);
	if ((vk == Key::kReturn || vk == Key::kEnter) && mods == 0)
	{
		// The default action goes before activating the entry. The key is reported as not handled
		// even though the action was sent.
		if (hasStyle (kDefaultAction))
		{
			sendWindowAction (1);
			return false;
		}
		if (focusEntry && vk == Key::kReturn)
			return activateFocusEntry ();
		return false;
	}
	if (vk == Key::kEscape)
	{
		UWindow* window = getWindow ();
		if (window && window->isKindOf ("UPopupWindow"))
		{
			// Nothing of the view is used after the popup has been closed; the method returns at
			// once.
			window->closeWindow ();
			return true;
		}
		return false;
	}
	return focusEntry && informer ? informer->keyDown (focusEntry, this, key) : false;
}

bool GTreeViewerBase::arrowKey (const UKeyCode& key)
{
	using Key = gtreeviewerinput_detail::Keys;
	uint8 vk = key.virtualKey;
	uint8 mods = key.modifiers;
	const uint8 shiftOrCtrl = UKeyCode::kShift | UKeyCode::kControl;
	// Other modifiers are refused only when neither Shift nor Ctrl is held with them.
	if (mods && !(mods & shiftOrCtrl))
		return false;
	// In a single-selection view the modified arrows do nothing, but they are taken so that no one
	// else acts on them.
	if ((mods & shiftOrCtrl) && !hasStyle (kMultiSelect))
		return true;
	setEditControl (nullptr);
	if (!focusEntry)
	{
		GRowInfo first;
		first.row = 0;
		if (findRow (first))
			setFocusRow (first, true, true);
		return true;
	}
	bool up = vk == Key::kUp || vk == Key::kPageUp;
	bool paging = vk == Key::kPageUp || vk == Key::kPageDown;
	int32 page = 1;
	if (paging)
	{
		URect visible;
		getVisibleRect (visible);
		// A page is the number of whole rows that fit: 200 units at a row height of 18 give 11. A
		// row height of zero gives 0, which later counts as no movement.
		page = rowHeight > 0 ? visible.rect.getHeight () / rowHeight : 0;
	}
	int32 n = rowCount ();

	if (mods & UKeyCode::kShift)
	{
		GSelection* selection = getSelection ();
		GTreeEntry* anchor = nullptr;
		GTreeEntry* last = nullptr;
		gtreeviewerinput_detail::selectionEnds (selection, anchor, last);
		int32 lastRow = rowOfEntry (last);
		if (lastRow < 0)
		{
			redraw ();
			return true;
		}
		int32 anchorRow = rowOfEntry (anchor);
		bool anchorPassed = anchorRow >= 0 && anchorRow <= lastRow;
		GRowInfo lastInfo;
		lastInfo.row = lastRow;
		findRow (lastInfo);
		URect lastCell;
		getRowRect (lastInfo, lastCell);
		if (paging)
		{
			scrollToRow (lastRow);
			focusEntry = last;
			selectRow (lastInfo, lastCell, false);
			redraw ();
			return true;
		}
		int32 nextRow = up ? lastRow - 1 : lastRow + 1;
		if (nextRow < 0 || nextRow >= n)
		{
			redraw ();
			return true;
		}
		GRowInfo nextInfo;
		nextInfo.row = nextRow;
		if (!findRow (nextInfo))
		{
			redraw ();
			return true;
		}
		URect nextCell;
		getRowRect (nextInfo, nextCell);
		scrollToRow (nextRow);
		// The range shrinks when its moving end heads for the anchor. With anchor 3 and end 6, Up
		// drops row 6 and focuses 5; with anchor 6 and end 3, Down drops row 3 and focuses 4. With
		// a single entry Up doesn't shrink, since that would leave nothing selected.
		bool shrinks = up ? (anchorPassed && last != anchor) : !anchorPassed;
		if (shrinks)
		{
			deselectRow (lastInfo, lastCell);
			focusEntry = nextInfo.entry;
		}
		else
		{
			if (GTreeEntry* old = focusEntry)
			{
				GRowInfo oldInfo;
				oldInfo.entry = old;
				focusEntry = nullptr;
				if (findRow (oldInfo))
					redrawRow (oldInfo);
			}
			selectRow (nextInfo, nextCell, false);
			focusEntry = nextInfo.entry;
		}
		redraw ();
		return true;
	}

	int32 focusRow = rowOfEntry (focusEntry);
	if (mods & UKeyCode::kControl)
	{
		if (paging)
			return true;
		// Ctrl moves the focus by one row, held within the first and last row, and leaves the
		// selection alone. The Toggle Selection command can then add or remove the focused entry.
		int32 target = focusRow < 0 ? 0 : (up ? std::max (focusRow - 1, 0) : std::min (focusRow + 1, n - 1));
		GRowInfo r;
		r.row = target;
		if (findRow (r))
			setFocusEntry (r.entry, false, false, false);
		redraw ();
		return true;
	}
	if (focusRow < 0)
		return true;
	int32 target = focusRow;
	// Paging stops at the ends: from row 3 with a page of 11, Page Up gives 0, and from row 15 of
	// 20 Page Down gives 19. Single steps aren't limited here; the test below rejects those that
	// leave the tree.
	switch (vk)
	{
	case Key::kUp: target = focusRow - 1; break;
	case Key::kDown: target = focusRow + 1; break;
	case Key::kPageUp: target = std::max (focusRow - page, 0); break;
	default: target = std::min (focusRow + page, n - 1); break;
	}
	if (target < 0 || target >= n || target == focusRow)
		return true;
	GRowInfo r;
	r.row = target;
	if (findRow (r))
		setFocusRow (r, true, true);
	return true;
}

void GTreeViewerBase::sendWindowAction (int32 tag)
{
	UWindow* window = getWindow ();
	if (!window)
		return;
	// As a control with the tag would report it.
	auto* value = new UValue;
	value->setTag (tag);
	value->setEnabled (false);
	window->objectChanged (value, 1);
	// Gives up the reference from new once the window has been told.
	value->release ();
}

//------------------------------------------------------------------------------
// Messages and edit commands
//------------------------------------------------------------------------------
int32 GTreeViewerBase::handleMessage (FMessage* message)
{
	if (!message)
		return GViewer::handleMessage (message);
	if (message->isMessage ("ResetEditControl"))
	{
		resetEditControl (message);
		return 1;
	}
	if (message->isMessage ("ContextMenu"))
	{
		CmObject* where = message->getObject ("Where");
		if (where && where->isKindOf ("UPoint") && gController && gController->getMouseButtons () == 4)
		{
			const UPoint& p = *static_cast<UPoint*> (where);
			takeFocus ();
			GRowInfo r;
			// A context click on an unselected row selects that row and returns 0 without passing
			// the message on. On a selected row the selection is kept and the base class handles
			// the message.
			if (rowAtPoint (p, r) && !getSelection ()->contains (r.entry))
			{
				trackClick (p, false);
				return 0;
			}
		}
		return GViewer::handleMessage (message);
	}
	bool interpret = message->isMessage ("Interpret");
	// Asking whether a command is possible and carrying it out share one path. The last argument
	// tells them apart.
	if (interpret || message->isMessage ("CanInterpret"))
	{
		CmObject* object = message->getObject ("Action");
		if (!object || !object->isKindOf ("GAction"))
			return GViewer::handleMessage (message);
		return interpretAction (message, static_cast<GAction*> (object), !interpret);
	}
	return GViewer::handleMessage (message);
}

// With canOnly set, the commands handled here must return before they change anything, since such
// a call is just a question.
int32 GTreeViewerBase::interpretAction (FMessage* message, GAction* action, bool canOnly)
{
	const String& category = action->getCategory ();
	const String& name = action->getName ();
	int32 options = informer ? informer->getOptions () : 0;
	bool multi = hasStyle (kMultiSelect);
	GSelection* selection = getSelection ();
	if (category == "Navigate" && name == "Toggle Selection")
	{
		if (!multi)
			return 0;
		if (canOnly)
			return 1;
		GRowInfo r;
		r.entry = focusEntry;
		URect cell;
		if (focusEntry && getRowCell (r, cell))
		{
			if (selection->contains (focusEntry))
				deselectRow (r, cell);
			else
				selectRow (r, cell, false);
		}
		return 2;
	}
	if (!(category == "Edit"))
		return GViewer::handleMessage (message);
	if (name == "Delete")
		return (options & GTreeInformer::kNoDeleting) ? -1 : deleteSelected (action, canOnly);
	if (name == "Select All" || name == "Invert Selection")
	{
		if (!multi)
			return 0;
		if (canOnly)
			return 1;
		if (name == "Select All")
			selectAll (true);
		else
			invertSelection ();
		return 2;
	}
	if (name == "Select None")
	{
		// The style that keeps the selection when empty space is clicked also turns this command
		// off.
		if (hasStyle (kKeepSelection))
			return 0;
		if (canOnly)
			return selection && !selection->isEmpty () ? 1 : 0;
		selectAll (false);
		return 1;
	}
	if (name == "Copy")
	{
		if (!selection || !(options & GTreeInformer::kCopyAllowed))
			return -1;
		if (selection->isEmpty ())
			return 0;
		IDataContainer* converter = nullptr;
		CmIterator* it = selection->newIterator ();
		bool any = false;
		while (!it->done ())
		{
			CmObject* object = it->next ();
			if (!object || !object->isKindOf ("CmObject"))
				continue;
			any = true;
			// One usable object is enough to answer the question, so the loop stops before a
			// converter is created.
			if (canOnly)
				break;
			// Created with the first usable object, so a selection without one leaves the
			// clipboard as it was.
			if (!converter)
				converter = createDataConverter ();
			if (converter)
				converter->addObject (object);
		}
		delete it;
		if (canOnly)
			return any ? 1 : 0;
		if (converter)
			copyObjectToClipboard (castToCmObject (converter));
		return 1;
	}
	if (name == "Paste")
	{
		if (!selection || !(options & GTreeInformer::kPasteAllowed) || !focusEntry)
			return -1;
		return paste (action, canOnly);
	}
	if (name == "Open")
	{
		if (!focusEntry || (options & GTreeInformer::kNoDrops))
			return 0;
		if (canOnly)
			return 1;
		openFocusEntry ();
		return 1;
	}
	if (name == "Rename")
	{
		if (!focusEntry || (options & GTreeInformer::kNoRenaming))
			return canOnly ? 0 : GViewer::handleMessage (message);
		if (canOnly)
			return 1;
		GRowInfo r;
		r.entry = focusEntry;
		URect cell;
		getRowCell (r, cell);
		return beginEdit (focusEntry, cell) ? 1 : 0;
	}
	return canOnly ? 0 : GViewer::handleMessage (message);
}

int32 GTreeViewerBase::paste (GAction* action, bool canOnly)
{
	GTree* tree = getTree ();
	if (!tree || !informer)
		return 0;
	// No clipboard counts as an empty one.
	IDataSource* content = getClipboardContent ();
	int32 count = content ? content->countObjects () : 0;
	CmLinkedList accepted;
	// Runs from the last object to the first, so the accepted list is in reverse: a, b, c on the
	// clipboard become c, b, a.
	for (int32 i = count - 1; i >= 0; i--)
	{
		CmObject* object = content->getObject (i);
		if (!object)
			continue;
		// Each object is tested in a list of its own, so one the tree refuses doesn't keep out the
		// others.
		CmLinkedList one;
		one.append (object);
		if (!tree->canInsert (focusEntry, &one))
			continue;
		if (canOnly)
			return 1;
		accepted.append (object);
	}
	if (canOnly)
		return 0;
	CmLinkedList prepared;
	bool asked = !accepted.isEmpty ();
	// The informer turns the accepted objects into those to insert. If it prepares none, its
	// answer alone decides the result.
	bool answer = asked && informer->prepareObjects (&accepted, &prepared);
	if (prepared.isEmpty ())
		return answer ? 1 : 0;
	// A built folder takes the objects directly through the tree. Elsewhere each object becomes an
	// insert command in the action, which needs an action processor to perform it.
	if (focusEntry->isBuilt ())
	{
		if (!tree->addObjects (focusEntry, &prepared))
			return 0;  // the tree refused them: nothing was inserted
		tree->deferChange (1);
	}
	else if (GActionProcessorBase* processor = findActionProcessor ())
	{
		for (int32 i = 0; i < prepared.getCount (); i++)
			action->addOperation (new GTreeInsertCommand (tree, focusEntry, prepared.at (i), nullptr, false), false);
		processor->performAction (action, gtreeviewerinput_detail::tr (u"Insert"));
	}
	else
		return 0;  // nothing was inserted
	return 1;
}

void GTreeViewerBase::openFocusEntry ()
{
	GRowInfo r;
	r.entry = focusEntry;
	URect cell;
	getRowCell (r, cell);
	int32 nameColumn = informer->getNameColumn ();
	if (columns)
	{
		int32 left = 0;
		int32 right = 0;
		if (columns->getColumnRange (nameColumn, left, right))
		{
			cell.rect.left = left;
			cell.rect.right = right;
		}
	}
	setEditTarget (focusEntry, nameColumn);
	// The result is dropped: unlike activateFocusEntry, this command doesn't fall back to renaming
	// or toggling.
	informer->openEntry (focusEntry, cell, nameColumn, this, 4);
}

int32 GTreeViewerBase::deleteSelected (GAction* action, bool canOnly)
{
	GSelection* selection = getSelection ();
	GTree* tree = getTree ();
	if (!selection || selection->isEmpty () || !tree || !informer)
		return 0;
	if (canOnly)
		return 1;
	// Counts the rows down to the first selected one before anything is removed, so the focus can
	// return to that place afterwards.
	int32 first = 0;
	if (GTreeIterator* walk = newRowIterator ())
	{
		int32 index = 0;
		while (!walk->done ())
		{
			if (selection->contains (walk->next ()))
			{
				first = index;
				break;
			}
			index++;
		}
		delete walk;
	}
	CmLinkedList listed;
	GTreeEntry* firstParent = nullptr;
	bool haveFirst = false;
	bool mixed = false;
	CmIterator* it = selection->newEntryIterator ();
	while (!it->done ())
	{
		auto* e = static_cast<GTreeEntry*> (it->next ());
		// The root can't be deleted and is passed over, even when it is selected with others.
		if (!e || e == tree->getRoot ())
			continue;
		GTreeEntry* parentEntry = e->getParentEntry ();
		if (!haveFirst)
		{
			firstParent = parentEntry;
			haveFirst = true;
		}
		else if (parentEntry != firstParent &&
		         ((firstParent && firstParent->isBuilt ()) || (parentEntry && parentEntry->isBuilt ())))
		{
			mixed = true;
			break;
		}
		listed.append (e);
	}
	delete it;
	if (listed.isEmpty ())
		return 1;
	int32 removed = informer->removeEntries (&listed);
	// A result of 1 means the informer has removed the entries, and 0 leaves it to the code below.
	// Any other value ends the command with focus and selection untouched.
	if (removed != 1)
	{
		if (removed != 0)
			return 1;
		// Runs backwards, so taking an item out doesn't shift those still to be tested.
		for (int32 i = listed.getCount () - 1; i >= 0; i--)
			if (!tree->canRemoveEntry (static_cast<GTreeEntry*> (listed.at (i)), 0))
				listed.removeAt (i);
		if (mixed || listed.isEmpty ())
			return 1;
		if (firstParent && firstParent->isBuilt ())
		{
			if (!tree->removeEntries (&listed))
				return 1;
			tree->deferChange (1);
		}
		else if (GActionProcessorBase* processor = findActionProcessor ())
		{
			// Without an action from the caller one is made here, and only that one is released
			// after it has been performed.
			GAction* target = action;
			if (!target)
				target = new GAction;
			for (int32 i = 0; i < listed.getCount (); i++)
				target->addOperation (new GTreeRemoveCommand (tree, static_cast<GTreeEntry*> (listed.at (i)), false),
				                      false);
			processor->performAction (target, gtreeviewerinput_detail::tr (u"Remove"));
			if (target != action)
				target->release ();
		}
	}
	// Pending tree changes are delivered now, since rowCount and findRow below have to see the
	// tree without the removed entries.
	if (UpdateHandler* handler = UpdateHandler::instance (false))
		handler->flushDeferredChanges (nullptr);
	selection->setNotify (false);
	selection->removeAll ();
	focusEntry = nullptr;
	int32 n = rowCount ();
	GRowInfo r;
	// The focus goes to the row that moved into the gap, or to the last one if the gap was at the
	// end. With 8 rows and rows 5 to 7 removed, 5 remain and min (5, 4) gives row 4. In an empty
	// tree row 0 isn't found and there is no focus.
	r.row = n > 0 ? std::min (first, n - 1) : 0;
	if (findRow (r))
		setFocusRow (r, true, true);
	selection->setNotify (true);
	return 1;
}

void GTreeViewerBase::newFolder (GTreeEntry* parent)
{
	GTree* tree = getTree ();
	if (!parent || !tree)
		return;
	// No object is passed, just a name, so the command creates the entry itself.
	auto* command = new GTreeInsertCommand (tree, parent, nullptr, gtreeviewerinput_detail::tr (u"New Folder"), false);
	command->perform (gtreeviewerinput_detail::tr (u"Create Folder"), findActionProcessor ());
	// Has to be fetched before the command is released. It is null if nothing was created, and
	// then there is no entry to focus or edit.
	GTreeEntry* created = command->getCreatedEntry ();
	command->release ();
	if (!created)
		return;
	// The new entry gets its row through the deferred changes, so they are flushed before the row
	// is looked up.
	if (UpdateHandler* handler = UpdateHandler::instance (false))
		handler->flushDeferredChanges (nullptr);
	GRowInfo r;
	r.entry = created;
	URect cell;
	if (findRow (r) && getRowRect (r, cell))
	{
		setFocusRow (r, true, true);
		// Editing starts right away, so the default name can be replaced at once.
		beginEdit (created, cell);
	}
}
