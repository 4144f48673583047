// GTreeViewerBase: in-place renaming, the drop target and the row geometry.

#include "graphed/gtreeviewerbase.h"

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
#include "gui/app/uctrler.h"
#include "gui/app/udragpack.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>

namespace gtreevieweredit_detail {

// One cell rectangle, one tag counter (-10000 until the first control) and
// one re-entrancy guard for every viewer of the process.
URect sharedEditCell;
// Counts down from -1000 once the first control is installed, so successive controls get -1000,
// -1001 and so on. resetEditControl relies on this to tell a message for the current control from
// one for an earlier control.
int32 editTagCounter = -10000;
bool installingEditControl = false;

UColor* listDialogBackColor = nullptr;
UColor* listBackColor = nullptr;

void makeNamedColors ()
{
	// Both colours are created together, so testing one covers both.
	if (!listBackColor)
	{
		listBackColor = new UColor ("listback", UColor (0));
		listDialogBackColor = new UColor ("listDialogBackColor", UColor (0));
	}
}

bool isFolderEntry (GTreeEntry* entry) { return entry->hasSubEntries (); }

} // namespace gtreevieweredit_detail

//------------------------------------------------------------------------------
// Opening, installing and ending an edit
//------------------------------------------------------------------------------
bool GTreeViewerBase::beginEdit (GTreeEntry* entry, const URect& cell)
{
	// editRect keeps a pointer beyond this call, so the cell is copied to static storage instead
	// of pointing at the caller's rectangle.
	gtreevieweredit_detail::sharedEditCell.rect = cell.rect;
	GTree* tree = getTree ();
	if (!entry || !tree || !informer || !entry->isEditable ())
		return false;
	if (CmObject* data = entry->getDataObject ())
		if (!informer->canRename (data))
			return false;
	const char16* title = tree->getEntryTitle (entry);
	if (!title)
		return false;
	String text (title);

	// State -1000 marks a rename opened here. Its text is synchronised and reported while
	// editEntry still names the old entry; after the assignments below it would go to the new one.
	if (editControl && editState == -1000)
	{
		FMessage sync ("SyncValue");
		editControl->handleMessage (&sync);
		objectChanged (editControl->getValue (), 1);
		setEditControl (nullptr);
	}
	editEntry = entry;
	editColumn = informer->getNameColumn ();
	editState = -1;

	Rect r (cell.rect);
	// The field starts 2 left of the label. A cell from 40 to 100 with a 20 wide icon gives a left
	// edge of 58; without columns the right edge is first 105, and as that is only 47 wide, it
	// becomes 118.
	r.left += iconWidth (entry) - 2;
	if (isKindOf ("GTreeViewer"))
	{
		int32 right = r.right + 5;
		if (columns)
		{
			URect visible;
			getVisibleRect (visible);
			// With several visible columns the field ends at its column's edge or the visible
			// edge, whichever is nearer; with one it runs to the visible edge. The limits below
			// can still push it further right.
			if (columns->getVisibleColumnCount () > 1)
			{
				int32 left = 0;
				int32 columnRight = 0;
				if (columns->getColumnRange (editColumn, left, columnRight))
					right = std::min (columnRight, visible.rect.right);
			}
			else
				right = visible.rect.right;
		}
		right = std::max (right, r.right + 5);
		if (right - r.left < 60)
			right = r.left + 60;
		r.right = right;
	}
	r.top -= 2;
	r.bottom += 2;

	auto* field = new UTextEdit (URect (r), 3, text.text16 (), nullptr, 0);
	field->setAlignment (1);
	// Has to precede the two assignments below, since ending an edit reads editRect for its
	// commit.
	setEditControl (nullptr);
	editRect = &gtreevieweredit_detail::sharedEditCell;
	editState = -1000;
	setEditControl (field);
	return true;
}

void GTreeViewerBase::setEditControl (UControl* control)
{
	// Committing, removing views and moving the focus can lead back here. A nested call returns at
	// once, so the outer one finishes with consistent state.
	if (gtreevieweredit_detail::installingEditControl)
		return;
	gtreevieweredit_detail::installingEditControl = true;
	if (UControl* old = editControl)
	{
		UValue* value = old->getValue ();
		// Keeps the value alive through the commit and the release of its control, because it is
		// still used after both.
		value->addRef ();
		// A disabled value marks a cancelled edit, set by resetEditControl: the control goes away
		// and nothing is written back.
		if (value->isEnabled ())
		{
			// The control must pass its current text to the value before the informer reads it.
			FMessage sync ("SyncValue");
			old->handleMessage (&sync);
			if (informer)
				informer->commitEdit (editEntry, editColumn, static_cast<CmObject*> (value),
				                      editRect ? *editRect : URect ());
		}
		// Copied now because the area is invalidated after the control has been removed.
		URect frame (old->getFrame ());
		// removeView hands the window's reference back to us.
		if (removeView (old))
			old->release ();
		invalidRect (frame);
		if (UpdateHandler* handler = UpdateHandler::instance (false))
			handler->cancelUpdates (static_cast<CmObject*> (value));
		// The viewer gave up focus while the control was open and has to be focusable again before
		// takeFocus below.
		setFocusable (true);
		old->removeDependent (this);
		editControl = nullptr;
		old->release ();
		value->release ();
		if (hasPlatformWindow ())
			takeFocus ();
	}
	editControl = control;
	if (control)
	{
		if (gtreevieweredit_detail::editTagCounter == -10000)
			gtreevieweredit_detail::editTagCounter = -1000;
		UValue* value = control->getValue ();
		if (UpdateHandler* handler = UpdateHandler::instance (false))
			handler->cancelUpdates (static_cast<CmObject*> (value));
		if (control->isKindOf ("UTextDisplay"))
		{
			// A text display takes on the look of the rows, so the edited title keeps the label
			// font and background. An alignment of 0 is replaced, any other is kept.
			auto* display = static_cast<UTextDisplay*> (control);
			if (display->getAlignment () == 0)
				display->setAlignment (1);
			if (informer)
			{
				if (const UBrush* background = informer->getAppearance ().getBackground ())
					display->setBackgroundBrush (*background);
				display->setFont (*informer->getAppearance ().getLabelFont ());
			}
		}
		// Two references are needed: the caller's, which editControl now holds, and this one for
		// the view list. Ending the edit releases both.
		control->addRef ();
		addView (control);
		// The new tag has to be in place before the control takes the focus, as messages about
		// this edit are matched by it.
		control->setValueOwner (static_cast<CmObject*> (this), gtreevieweredit_detail::editTagCounter--);
		control->addDependent (this);
		if (hasPlatformWindow ())
			control->takeFocus ();
		setFocusable (false);
	}
	gtreevieweredit_detail::installingEditControl = false;
}

void GTreeViewerBase::setEditControlFor (URect* cell, int32 state, UControl* control)
{
	// The open edit is ended first, because its commit still needs the old cell; only then may
	// cell and state be replaced.
	setEditControl (nullptr);
	editRect = cell;
	editState = state;
	setEditControl (control);
}

void GTreeViewerBase::setEditTarget (GTreeEntry* entry, int32 column)
{
	// The edit that ends next is committed to the entry and column stored here. The state is reset
	// to -1, so a caller that wants another state sets it afterwards.
	editEntry = entry;
	editColumn = column;
	editState = -1;
}

void GTreeViewerBase::resetEditControl (FMessage* message)
{
	// Messages with another tag concern some other control and are ignored.
	if (!editControl || editControl->getValue ()->getTag () != message->getInt64 ("Tag"))
		return;
	// Disabling the value is how the cancellation reaches setEditControl, which then skips the
	// commit.
	if (message->getInt64 ("Canceled") > 0)
		editControl->getValue ()->setEnabled (false);
	setEditControl (nullptr);
	// The edited row is remembered while a mouse button is still down and forgotten otherwise.
	if (!gController || gController->getPhysicalMouseButtons () == 0)
		editRow = -1;
}

void GTreeViewerBase::commitRename (FUnknown* valueUnknown)
{
	GTree* tree = getTree ();
	GTreeEntry* entry = editEntry;
	auto* value = static_cast<UValue*> (castToCmObject (valueUnknown));
	if (!tree || !entry || !value)
		return;
	const char16* title = tree->getEntryTitle (entry);
	String name (title ? title : u"");
	String text;
	value->toString (text);
	editState = -1;
	// An empty or unchanged name ends the rename without touching the entry or redrawing.
	if (text.isEmpty () || text == name)
		return;
	// For an entry with a data object the informer decides, and its refusal leaves the old name.
	// An entry without one is simply renamed.
	if (entry->getDataObject () && !informer->setEntryTitle (entry, text.text16 ()))
		return;
	entry->setName (text.text16 ());
	bool moved = false;
	// In a sorted tree the new name can change the entry's place among its siblings, which makes
	// redrawing one row insufficient.
	if (tree->hasTreeFlag (GTree::kSortedTree) && entry->getParentEntry ())
	{
		entry->getParentEntry ()->resort (tree, entry);
		moved = true;
	}
	updateFrameSize (true, true);
	if (entry->isBuilt ())
		moved = true;
	// When the entry stayed in place, only its strip across the full width is invalidated here and
	// the other viewers are redrawn; otherwise this viewer is redrawn with them.
	if (!moved && editRect)
		invalidRect (URect (0, editRect->rect.top, getWidth (), editRect->rect.bottom));
	redrawAllViewers (moved);
}

void GTreeViewerBase::redrawAllViewers (bool includingThis)
{
	if (!informer)
		return;
	// The loop runs over a local list, not the informer's own.
	CmLinkedList viewers (informer->getViewers ());
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		CmObject* viewer = viewers.at (i);
		if ((viewer != this || includingThis) && viewer && viewer->isKindOf ("UView"))
			static_cast<UView*> (viewer)->redraw ();
	}
}

//------------------------------------------------------------------------------
// The drop target
//------------------------------------------------------------------------------
void GTreeViewerBase::listDraggedObjects (UDragPack* pack, CmLinkedList& objects)
{
	// Appends the objects from the first source that applies: this viewer's current selection for
	// its own drag, a selection carried by the pack, or the pack's single items. The last are
	// taken from the end, so three items arrive as 2, 1, 0.
	if (pack->isSource (this))
	{
		CmIterator* it = getSelection ()->newIterator ();
		while (!it->done ())
			objects.append (it->next ());
		delete it;
		return;
	}
	if (auto* dragged = static_cast<GSelection*> (pack->getItem (0, "GSelection")))
	{
		CmIterator* it = dragged->newIterator ();
		while (!it->done ())
			objects.append (it->next ());
		delete it;
		return;
	}
	for (int32 i = pack->countItems () - 1; i >= 0; i--)
		if (CmObject* item = pack->getItem (i, "CmObject"))
			objects.append (item);
}

bool GTreeViewerBase::canDropOn (CmLinkedList& objects, GTreeEntry* entry, GTreeInformer* withInformer)
{
	if (!entry || !withInformer)
		return false;
	CmObject* data = entry->getDataObject ();
	// An entry with neither sub entries nor a data object can never be a target. Otherwise the
	// data object stands for the entry, if there is one.
	if (!gtreevieweredit_detail::isFolderEntry (entry) && !data)
		return false;
	CmObject* target = data ? data : entry;
	// The null object asks whether the target takes anything at all. After that, one accepted
	// object is enough, and an empty list is refused.
	if (!withInformer->canAcceptObjects (nullptr, target))
		return false;
	for (int32 i = 0; i < objects.getCount (); i++)
		if (withInformer->canAcceptObjects (objects.at (i), target))
			return true;
	return false;
}

namespace gtreevieweredit_detail {

// The feedback of a pack from this viewer is hidden while the rows redraw.
class FeedbackPause
{
public:
	FeedbackPause (UDragPack* pack, UView* viewer)
	: pack (pack && pack->isSource (viewer) && pack->isFeedbackShown () && pack->getFeedback () ? pack : nullptr)
	{
		// The member is null unless this viewer's feedback was really showing, and the parameter
		// hides it here, hence this->. The destructor thus brings back only what was hidden.
		if (this->pack)
			this->pack->hideFeedback ();
	}
	~FeedbackPause ()
	{
		if (pack)
			pack->showFeedback ();
	}
	FeedbackPause (const FeedbackPause&) = delete;
	FeedbackPause& operator= (const FeedbackPause&) = delete;

private:
	UDragPack* pack;
};

} // namespace gtreevieweredit_detail

bool GTreeViewerBase::acceptDrag (const UPoint& where, UDragPack* pack)
{
	if (!pack || !informer || (informer->getOptions () & GTreeInformer::kNoDrops))
		return false;
	int32 row = rowAtY (where.point.y);
	int32 n = rowCount ();
	if (n == 0)
		return false;
	CmLinkedList objects;
	listDraggedObjects (pack, objects);
	GTreeEntry* target = nullptr;
	// Outside the rows, as in the empty space below them, the root is the only candidate.
	if (row < 0 || row >= n)
	{
		GTree* tree = getTree ();
		GTreeEntry* root = tree ? tree->getRoot () : nullptr;
		if (root && canDropOn (objects, root, informer))
			target = root;
	}
	else
	{
		// The search climbs row by row, not parent by parent, so a sibling above can become the
		// target. If rows 5 and 4 refuse and row 3 accepts, a pointer on row 5 targets row 3; with
		// kDropOnRowOnly it ends at row 5 without a target.
		for (int32 i = row; i >= 0 && !target; i--)
		{
			GRowInfo r;
			r.row = i;
			if (!findRow (r))
				break;
			if (canDropOn (objects, r.entry, informer))
				target = r.entry;
			else if (hasStyle (kDropOnRowOnly))
				break;
		}
	}
	// Rows are redrawn only when the target changes, not at each mouse move.
	if (target != informer->getDropTarget ())
	{
		gtreevieweredit_detail::FeedbackPause pause (pack, this);
		if (GTreeEntry* old = informer->getDropTarget ())
		{
			// drawRowCell takes the highlight from the informer, so the target has to be cleared
			// before the old row is redrawn and set before the new one is.
			informer->setDropTarget (nullptr);
			redrawEntry (old);
		}
		informer->setDropTarget (target);
		if (target)
			redrawEntry (target);
	}
	return target != nullptr;
}

void GTreeViewerBase::hideDropTarget (UDragPack* pack)
{
	GTreeEntry* target = informer ? informer->getDropTarget () : nullptr;
	if (!target)
		return;
	gtreevieweredit_detail::FeedbackPause pause (pack, this);
	informer->setDropTarget (nullptr);
	redrawEntry (target);
	// The target is put back: this call only removes the highlight from the screen, and the
	// callers clear the target themselves.
	informer->setDropTarget (target);
}

bool GTreeViewerBase::onDragLeave (const UPoint& where, UDragPack* pack)
{
	bool answer = GViewer::onDragLeave (where, pack);
	hideDropTarget (pack);
	if (informer)
		informer->setDropTarget (nullptr);
	return answer;
}

// Answers 0 when nothing was dropped, 1 for a move, 2 for a copy or an insertion, or the
// informer's own nonzero result. In each branch the informer is asked first and the tree is
// changed here only if it declines.
int32 GTreeViewerBase::onDrop (const UPoint& where, UDragPack* pack)
{
	GTree* tree = getTree ();
	if (!pack || !informer || !tree)
		return 0;
	GTreeEntry* target = getDropTarget ();
	// Without a target from an earlier drag message, the drop position itself is tried.
	if (!target)
	{
		acceptDrag (where, pack);
		target = getDropTarget ();
	}
	hideDropTarget (pack);
	bool copy = pack->isCopy ();
	if (!target)
		return 0;
	informer->setDropTarget (nullptr);

	if (!pack->isSource (this))
	{
		CmLinkedList dragged;
		listDraggedObjects (pack, dragged);
		CmLinkedList accepted;
		for (int32 i = 0; i < dragged.getCount (); i++)
		{
			// Each object is tested in a list of its own, so one the tree refuses does not keep
			// out the others.
			CmLinkedList one;
			one.append (dragged.at (i));
			if (tree->canInsert (target, &one))
				accepted.append (dragged.at (i));
		}
		if (int32 handled = informer->dropObjects (&accepted, target, pack))
			return handled;
		CmLinkedList prepared;
		informer->prepareObjects (&accepted, &prepared);
		if (prepared.isEmpty ())
			return 0;
		// A built target gets its objects directly from the tree; any other is filled by insert
		// commands gathered in one action, which needs a processor.
		if (target->isBuilt ())
		{
			if (!tree->addObjects (target, &prepared))
				return 0;  // the tree refused them: nothing was dropped
			tree->deferChange (1);
		}
		else if (GActionProcessorBase* processor = findActionProcessor ())
		{
			auto* action = new GAction;
			for (int32 i = 0; i < prepared.getCount (); i++)
				action->addOperation (new GTreeInsertCommand (tree, target, prepared.at (i), nullptr, false), false);
			processor->performAction (action, FTranslationTable::lookup (u"Insert"));
			action->release ();
		}
		else
			return 0;  // nothing was dropped
		return 2;
	}

	CmLinkedList entries;
	bool onDemand = false;
	CmIterator* it = getSelection ()->newEntryIterator ();
	bool refused = false;
	while (!refused && !it->done ())
	{
		auto* e = static_cast<GTreeEntry*> (it->next ());
		GTreeEntry* parentEntry = e ? e->getParentEntry () : nullptr;
		// An entry without a parent, such as the root, refuses the whole drop, whereas one the
		// tree cannot copy or move to this target is merely left out.
		if (!parentEntry)
			refused = true;
		else if (parentEntry->isBuilt ())
			onDemand = true;
		else if (onDemand)
			refused = true;
		if (!refused && (copy ? tree->canCopy (e, target) : tree->canMove (e, target)))
			entries.append (e);
	}
	delete it;
	if (refused || entries.isEmpty ())
		return 0;
	if (copy ? informer->copyEntries (&entries, target) : informer->moveEntries (&entries, target))
		return copy ? 2 : 1;
	if (onDemand)
	{
		if (!tree->moveEntries (&entries, target))
			return 0;  // the tree refused the move: nothing was dropped
		tree->deferChange (1);
	}
	else if (GActionProcessorBase* processor = findActionProcessor ())
	{
		// A copy the informer does not take over is carried out as a move.
		auto* action = new GAction;
		// One command for each entry, all in a single action, so the processor handles the drop as
		// one step.
		for (int32 i = 0; i < entries.getCount (); i++)
			action->addOperation (
			    new GTreeMoveCommand (tree, static_cast<GTreeEntry*> (entries.at (i)), target, false), false);
		processor->performAction (action, FTranslationTable::lookup (u"Move"));
		action->release ();
	}
	else
		return 0;
	return 1;
}

//------------------------------------------------------------------------------
// Row geometry
//------------------------------------------------------------------------------
int32 GTreeViewerBase::iconWidth (GTreeEntry* entry)
{
	// The answer is 20 or 0, and both the label position and the rename field are derived from it.
	// The closed icon is asked for, so the width does not depend on the open state.
	if (hasStyle (kNoIcons) || !entry)
		return 0;
	CmObject* data = entry->getDataObject ();
	if (!data || !informer)
		return gtreevieweredit_detail::isFolderEntry (entry) ? 20 : 0;
	UBitmap* icon = nullptr;
	int32 answer = informer->getObjectIcon (data, false, icon);
	// Only an answer of 0 leads on to the entry icon and the folder test; anything other than 0
	// and 1 means no room for an icon.
	if (answer == 1)
		return 20;
	if (answer != 0)
		return 0;
	icon = nullptr;
	if (informer->getEntryIcon (entry, false, icon))
		return 20;
	return gtreevieweredit_detail::isFolderEntry (entry) ? 20 : 0;
}

void GTreeViewerBase::expanderBox (const UPoint& at, URect& box)
{
	UScheme* scheme = getScheme ();
	int32 w = scheme ? scheme->getMetric (17) : 9;
	int32 h = scheme ? scheme->getMetric (18) : 9;
	int32 left = at.point.x + (20 - w) / 2;
	int32 top = at.point.y + (rowHeight - h) / 2;
	// The box lies one indent left of the given point. With a 9 by 9 box, row height 16, indent 20
	// and the point (26, 32), it spans 12 to 21 across and 35 to 44 down.
	box.rect = Rect (left + 1 - indentWidth, top, left + w + 1 - indentWidth, top + h);
}

bool GTreeViewerBase::pointInExpander (const UPoint& where)
{
	GRowInfo r;
	r.row = rowAtY (where.point.y);
	GTree* tree = getTree ();
	// Rows at depth 0 have no expander, and style 0x8 removes it from all rows. findRow has to
	// succeed before r.entry is used.
	if (!tree || !findRow (r) || r.depth < 1 || hasStyle (0x8) || !tree->canExpand (r.entry, !hasStyle (0x1)))
		return false;
	URect box;
	expanderBox (UPoint (indentX (r.depth), rowTop (r.row)), box);
	// The negative inset enlarges the box, so a click just beside the expander still counts.
	box.rect.inset (-2);
	// The tree column's left edge: the visible columns before it.
	int32 columnX = 0;
	if (columns && informer)
	{
		int32 right = 0;
		if (!columns->getColumnRange (informer->getNameColumn (), columnX, right))
			columnX = 0;
	}
	box.rect.left += columnX;
	box.rect.right += columnX;
	const Point& p = where.point;
	// The right and bottom edges are outside the box.
	return p.x >= box.rect.left && p.x < box.rect.right && p.y >= box.rect.top && p.y < box.rect.bottom;
}

void GTreeViewerBase::adaptDialogBackground ()
{
	UWindow* window = getWindow ();
	if (!window || !informer)
		return;
	gtreevieweredit_detail::makeNamedColors ();
	if (window->getWindowType () != 2)
		return;
	const UBrush* background = informer->getAppearance ().getBackground ();
	// Only a background equal to the standard list colour is exchanged, so one chosen specially
	// for this viewer survives in a dialog.
	if (background && *background == UBrush (*gtreevieweredit_detail::listBackColor))
		informer->getAppearance ().setBackground (UBrush (*gtreevieweredit_detail::listDialogBackColor));
}
