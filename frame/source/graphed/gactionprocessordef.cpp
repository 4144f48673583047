/*
 * Feeds a table of undo actions with rows, cell text, painting and input handling, and keeps a
 * process-wide list of named action filters. The rows are a snapshot: rebuild walks the
 * processor's iterator for the controller's branch, keeps what passes the current filter and
 * derives where the execution line stands. Drawing, clicking and description editing read that
 * snapshot. Clicks and arrow keys do not alter it themselves; they make the processor undo or
 * redo, and the controller's message then reaches objectChanged, which rebuilds while the table is
 * visible.
 */
#include "graphed/gactionprocessordef.h"

#include "base/fclassregistry.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gactionprocessorcontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include <windows.h>

#include <new>

MetaClass GActionFilterItem::metaClass ("GActionFilterItem", &createFObject<GActionFilterItem>, nullptr,
                                        &CmObject::metaClass);
MetaClass GActionProcessorDef::metaClass ("GActionProcessorDef", &createFObject<GActionProcessorDef>, nullptr,
                                          &UMatrixDef::metaClass);

namespace gactionprocessordef_detail {

const char16* tr (const char16* key)
{
	return FTranslationTable::lookup (key);
}

// Made on first use and kept for the process.
CmArray* filterList ()
{
	// The array hangs on a pointer that is not deleted, so it still exists when filterListCleanup
	// empties it during static destruction.
	static CmArray* list = new CmArray (0, 10);
	return list;
}

// Emptied at exit, so that the items delete the filters they own.
struct FilterListCleanup
{
	~FilterListCleanup () { GActionFilterItem::removeAllFilters (); }
} filterListCleanup;

// The named colours of the execution line, each made once.
const UColor& lineColor ()
{
	static UColor* color = new UColor ("executionLineHandleColor", UColor (0));
	return *color;
}

const UColor& arrowColor ()
{
	static UColor* color = new UColor ("executionLineArrowColor", UColor (0));
	return *color;
}

// Text colour of an undone action.
constexpr int32 kUndoneTextColor = 9;
constexpr int32 kInset = 3;
// drawStringInRect: 1 left, 2 right; vertically centred without 0x10 or 0x20.
constexpr int32 kAlignLeft = 1;
constexpr int32 kAlignRight = 2;

} // namespace gactionprocessordef_detail

namespace gapdef = gactionprocessordef_detail;

//------------------------------------------------------------------------------
// GActionFilterItem
//------------------------------------------------------------------------------
GActionFilterItem::GActionFilterItem (IActionFilter* filter, bool ownsFilter, const char16* name)
: filter (filter), ownsFilter (ownsFilter), name (name ? name : u"")
{}

// Two owners would delete the filter twice: the copy only borrows it.
GActionFilterItem::GActionFilterItem (const GActionFilterItem& other)
: CmObject (), filter (other.filter), ownsFilter (false), name (other.name)
{}

GActionFilterItem::~GActionFilterItem ()
{
	if (ownsFilter)
		delete filter;
}

CmObject* GActionFilterItem::clone ()
{
	return new (std::nothrow) GActionFilterItem (*this);
}

// With ownsFilter set, the filter is taken over by the call itself, not by its success: it is
// deleted here when no item can be made, and by the item's destructor when the list refuses the
// item. The caller must not delete it afterwards.
void GActionFilterItem::addFilter (IActionFilter* filter, bool ownsFilter, const char16* name)
{
	CmArray* list = gapdef::filterList ();
	auto* item = new (std::nothrow) GActionFilterItem (filter, ownsFilter, name);
	if (!item)
	{
		if (ownsFilter)
			delete filter;
		return;
	}
	// The list takes over the item's reference.
	list->ownership = 1;
	if (!list->add (item))
		item->release ();
}

int32 GActionFilterItem::countFilters ()
{
	return gapdef::filterList ()->getCount ();
}

GActionFilterItem* GActionFilterItem::getItem (int32 index)
{
	CmArray* list = gapdef::filterList ();
	if (index < 0 || index >= list->getCount ())
		return nullptr;
	return cast (list->at (index));
}

IActionFilter* GActionFilterItem::getFilter (int32 index)
{
	// Null can mean a bad index or an item that was added with a null filter; getItem tells the
	// two apart.
	GActionFilterItem* item = getItem (index);
	return item ? item->filter : nullptr;
}

void GActionFilterItem::removeAllFilters ()
{
	gapdef::filterList ()->removeAll ();
}

GActionFilterItem* GActionFilterItem::cast (CmObject* object)
{
	return object && object->isKindOf ("GActionFilterItem") ? static_cast<GActionFilterItem*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// GActionProcessorDef
//------------------------------------------------------------------------------
GActionProcessorDef::GActionProcessorDef (GActionProcessorController* controller)
: lastExecutedRow (-1), controller (controller), rows (0, 10)
{
	// Must be set before the first add: rebuild adds actions without calling addRef, so keeping
	// them alive is left to the array.
	rows.ownership = 2;
	if (controller)
	{
		controller->addRef ();
		controller->addDependent (this);
	}
}

GActionProcessorDef::GActionProcessorDef (const GActionProcessorDef& other)
: UMatrixDef (other), lastExecutedRow (other.lastExecutedRow), controller (other.controller), rows (0, 10)
{
	rows.ownership = 2;
	// The snapshot is copied rather than rebuilt, so the copy shows the same rows and line
	// position until its own next rebuild.
	for (int32 i = 0; i < other.rows.getCount (); i++)
		rows.add (other.rows.at (i));
	if (controller)
	{
		controller->addRef ();
		controller->addDependent (this);
	}
}

GActionProcessorDef::~GActionProcessorDef ()
{
	rows.removeAll ();
	if (controller)
	{
		// The dependency goes first, because release may destroy the controller.
		controller->removeDependent (this);
		controller->release ();
	}
}

CmObject* GActionProcessorDef::clone ()
{
	return new (std::nothrow) GActionProcessorDef (*this);
}

GAction* GActionProcessorDef::getAction (int32 row) const
{
	// The table view has one row more than this array. With 5 actions, row 5 is the empty one and
	// gives null, which drawCell and jumpTo rely on.
	if (row < 0 || row >= rows.getCount ())
		return nullptr;
	return static_cast<GAction*> (rows.at (row));
}

UColumnList* GActionProcessorDef::createColumns ()
{
	auto* columns = new (std::nothrow) UColumnList (UColumnList::kSize);
	if (!columns)
		return nullptr;
	// The order must match the Column enum, since getCellText and cellClicked pick columns by
	// index.
	columns->addColumn (20, u"#", 10, UColumnList::kNoTranslation);
	columns->addColumn (150, gapdef::tr (u"Action"), 10, UColumnList::kNoTranslation);
	columns->addColumn (80, gapdef::tr (u"Time"), 10, UColumnList::kNoTranslation);
	columns->addColumn (80, gapdef::tr (u"State"), 10, UColumnList::kNoTranslation);
	columns->addColumn (250, gapdef::tr (u"Details"), 100, UColumnList::kNoTranslation);
	return columns;
}

void GActionProcessorDef::getCellText (GAction* action, int32 column, int32 row, String& text)
{
	text.assign (u"");
	if (!action)
		return;
	switch (column)
	{
		case kNumberColumn:
			text.printf ("%d", row + 1);
			break;
		case kActionColumn:
			text.assign (action->getTitle ());
			break;
		case kTimeColumn:
			action->getTime ().toString (text, true);
			break;
		case kStateColumn:
		{
			int32 state = action->getState ();
			if (state == IActionTarget::kExecuted)
				text.assign (gapdef::tr (u"Executed"));
			else if (state == IActionTarget::kUndone)
				text.assign (gapdef::tr (u"Undone"));
			else
				text.assign (u"~~~");
			// One successor is the plain continuation; only a fork is worth showing. An executed
			// action with three successors reads "Executed - Br: 3" when the texts are
			// untranslated.
			int32 branches = action->countSuccessors ();
			if (branches > 1)
			{
				String count;
				count.printf (" - Br: %d", branches);
				text.append (count);
			}
			break;
		}
		case kDetailsColumn:
			if (!action->getDescription (text))
				text.assign (u"");
			break;
		default:
			break;
	}
	// Numbers and branch counts are formatted from narrow literals, while drawCell reads text16.
	text.makeWide ();
}

bool GActionProcessorDef::isShowingActivePath () const
{
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	if (!processor)
		return false;
	// Branch -1 follows the active path, and an explicit number counts too when it names the
	// active branch. Only then are the line drawn and clicks and arrow keys allowed to move the
	// history.
	int32 branch = controller->getBranch ();
	return branch == -1 || branch == processor->getActiveBranch ();
}

bool GActionProcessorDef::rebuild ()
{
	if (matrixView)
		matrixView->setEditControl (nullptr, false);
	int32 oldCount = rows.getCount ();
	rows.removeAll ();

	IActionFilter* filter = controller ? controller->getCurrentFilter () : nullptr;
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	int32 executed = 0;
	if (processor)
	{
		if (IActionIterator* iterator = processor->newActionIterator (controller->getBranch ()))
		{
			while (!iterator->isDone ())
			{
				GAction* action = iterator->nextAction ();
				if (!action || (filter && !action->filter (filter, 0, nullptr)))
					continue;
				rows.add (action);
				if (action->getState () == IActionTarget::kExecuted)
					executed++;
			}
			iterator->release ();
		}
	}

	// Takes the executed rows to come first on the path. With 5 rows of which 3 are executed, the
	// result is 2 and the line runs under row 2; with none executed it is -1 and the line runs
	// along the top of row 0.
	int32 newLast = executed - 1;
	// Only the count and the line position are compared. Two branches that agree in both count as
	// unchanged, which is why objectChanged repaints on kBranchShown regardless.
	bool changed = newLast != lastExecutedRow || rows.getCount () != oldCount;
	lastExecutedRow = newLast;
	if (changed && matrixView)
	{
		matrixView->setRowCount (rows.getCount () + 1);
		if (lastExecutedRow >= 0)
			matrixView->makeCellVisible (0, lastExecutedRow);
	}
	return changed;
}

bool GActionProcessorDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	const Rect& cell = rect.rect;
	if (GAction* action = getAction (row))
	{
		UFont font (port.getFont ());
		if (action->getState () == IActionTarget::kExecuted && matrixView)
			font.setColor (getColor (UMatrixClient::kTextColor));
		else
			font.setColor (UColor (gapdef::kUndoneTextColor));
		port.setFont (font);
		String text;
		getCellText (action, column, row, text);
		port.drawStringInRect (text.text16 (), rect, column == kNumberColumn ? gapdef::kAlignRight : gapdef::kAlignLeft, gapdef::kInset);
	}

	// The line straddles the border of two rows, so both neighbours paint it and either can be
	// redrawn alone. With lastExecutedRow 2, row 2 draws it at its bottom and row 3 at its top;
	// with -1, only row 0 draws it.
	if (isShowingActivePath () && (row == lastExecutedRow || row == lastExecutedRow + 1))
	{
		bool below = row == lastExecutedRow;
		int32 y = below ? cell.bottom : cell.top;
		port.setBrush (UBrush (gapdef::lineColor ()));
		port.fillRect (URect (cell.left - 1, y - 1, cell.right + 1, y + 1));
		if (column == kNumberColumn)
		{
			// Each neighbour paints half of a triangle pointing right. In a cell 18 high, h is 6:
			// the tip lies 6 to the right on the line, and the base runs 6 up from it in the upper
			// row and 6 down in the lower.
			int32 h = cell.getHeight () / 3;
			UPolygon arrow;
			arrow.setStartPoint (cell.left, y);
			arrow.addPoint (cell.left + h, y);
			arrow.addPoint (cell.left, below ? y - h : y + h);
			port.setBrush (UBrush (gapdef::arrowColor ()));
			port.fillPolygon (arrow);
		}
	}
	return true;
}

bool GActionProcessorDef::cellClicked (const URect& rect, int32 column, int32 row, bool byKeyboard)
{
	// A single mouse click on the details falls through and moves the line like a click in another
	// column.
	if (column == kDetailsColumn && getAction (row) && (byKeyboard || (gController && gController->isDoubleClick ())))
	{
		String description;
		if (!getAction (row)->getDescription (description))
			description.assign (u"");
		description.makeWide ();
		if (auto* value = new (std::nothrow) UStringValue)
		{
			value->setString (description.text16 ());
			// The tag is how objectChanged recognises the finished edit.
			editValue (value, kDescriptionTag, 1, rect, nullptr);
		}
		return true;
	}
	if (!controller || !controller->getProcessor () || byKeyboard || !isShowingActivePath ())
		return false;

	// Jump, then follow the mouse until the button is released.
	TRefHolder<GActionProcessorDef> keep (this);
	int32 target = row;
	for (int32 turn = 0;; turn++)
	{
		// A negative target stands for the space under the last row and becomes the empty row.
		// With 5 actions the view has 6 rows, so the target is 5 and everything is redone.
		if (target < 0 && matrixView)
			target = matrixView->getRowCount () - 1;
		jumpTo (target);
		// Handling events can close the table, so keep holds this object and matrixView is tested
		// again after every pass.
		if (!pumpEvents () || liveMouseButtons () == 0 || !matrixView)
			return true;
		target = rowUnderMouse (target);
	}
}

void GActionProcessorDef::jumpTo (int32 target)
{
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	// The target is the row that ends up just below the line: 0 undoes all, and 3 leaves rows 0 to
	// 2 executed.
	if (!processor || target - 1 == lastExecutedRow)
		return;
	TRefHolder<GActionProcessor> hold (processor);
	// Has to be paired with setBusy (false) below, so the loop must be left by break and not by
	// return.
	processor->setBusy (true);
	// The stop is the history predecessor, not the row above, because a filter may hide the
	// actions between two rows. It is null for a first action and for the empty row; redoing
	// towards the empty row ends when redo fails.
	GAction* row = getAction (target);
	GAction* stop = row ? row->getPredecessor () : nullptr;
	bool undoing = target - 1 < lastExecutedRow;
	// At least one step: the processor may already stand at the stop action
	// when a row past the line is clicked ("redo all" from the root).
	do
	{
		if (!(undoing ? processor->undo () : processor->redo ()))
			break;
	} while (processor->getUndoAction () != stop);
	// Announces 1004: the table and the branch view rebuild once.
	processor->setBusy (false);
}

int32 GActionProcessorDef::rowUnderMouse (int32 keep)
{
	UMatrixClient* client = matrixView ? matrixView->getClientView () : nullptr;
	UPoint where;
	if (!client || !readMousePosition (where))
		return keep;
	int32 column = 0;
	int32 row = 0;
	URect cell;
	if (client->hitTest (where, column, row, cell))
		return row;
	URect visible;
	client->getVisibleRect (visible);
	const Rect& area = visible.rect;
	// No cell was hit although the mouse is inside the table, so it is over the space without
	// rows; cellClicked turns -1 into the last row.
	if (area.pointInside (where.point))
		return -1;
	if (where.point.x >= area.left && where.point.x < area.right && where.point.y <= area.top)
		return 0;
	return keep;
}

bool GActionProcessorDef::pumpEvents ()
{
	// Without a controller the answer is false, which ends the follow loop after one jump.
	return gController ? gController->processEvents () : false;
}

uint16 GActionProcessorDef::liveMouseButtons ()
{
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool GActionProcessorDef::readMousePosition (UPoint& where)
{
	// The screen's cursor: the table's window sees no moves outside itself.
	UMatrixClient* client = matrixView ? matrixView->getClientView () : nullptr;
	POINT screen;
	if (!client || !GetCursorPos (&screen))
		return false;
	where = UPoint (screen.x, screen.y);
	client->screenToLocal (where);
	return true;
}

void GActionProcessorDef::initColors ()
{
	// A name's position is the colour index it is stored under, so the order matters and the
	// loop's 8 must match the list.
	static const char8* const names[] = {
	    "mbResultMvBackColor",    "mbResultMvForeColor",  "mbResultMvSelectColor", "mbResultMvSelectTextColor",
	    "mbResultMvSortedTextColor", "mbResultMvLine1Color", "mbResultMvLine2Color", "mbResultMvFocusColor"};
	if (!matrixView)
		return;
	for (int32 i = 0; i < 8; i++)
		setColorFromScheme (i, names[i]);
	setColorFromScheme (UMatrixClient::kStripedRowColor, "mbResultMvStripedRowColor");
}

bool GActionProcessorDef::handleKey (const UKeyCode& key)
{
	if (key.modifiers != 0 || !controller)
		return false;
	int32 tag = 0;
	if (key.virtualKey == kKeyUp)
		tag = GActionProcessorController::kPerformUndo;
	else if (key.virtualKey == kKeyDown)
		tag = GActionProcessorController::kPerformRedo;
	else
		return false;
	// On an inactive branch the arrow keys change nothing but still count as handled.
	if (isShowingActivePath ())
	{
		if (UValue* value = controller->findValue (tag))
		{
			TRefHolder<GActionProcessorDef> keep (this);
			// Works the value like a push button: set, announced, then reset for the next key
			// press.
			value->setIntValue (1);
			value->performEdit ();
			value->setIntValue (0);
		}
	}
	return true;
}

void GActionProcessorDef::setMatrixView (UMatrixView* view)
{
	UMatrixDef::setMatrixView (view);
	if (UMatrixClient* client = view ? view->getClientView () : nullptr)
		client->setFocusable (true);
}

void GActionProcessorDef::setAttached (bool attached)
{
	// Messages that came while the table was not visible were skipped by objectChanged, so the
	// rows are listed afresh here.
	if (attached)
		rebuild ();
}

void GActionProcessorDef::focusChanged (bool focused)
{
	if (!matrixView)
		return;
	if (focused)
		if (UWindow* window = matrixView->getWindow ())
			window->setFocusView (matrixView->getClientView ());
	matrixView->invalid ();
}

void GActionProcessorDef::objectChanged (CmObject* changed, int32 message)
{
	if (changed && changed == static_cast<CmObject*> (controller))
	{
		if (message == GActionProcessorBase::kHistoryCleared || message == GActionProcessorBase::kMultiStepEnded)
			return;
		// rebuild must stay on the left of the "or": it then runs for kBranchShown too, instead of
		// being short-circuited away.
		if (matrixView && matrixView->isVisible ())
			if (rebuild () || message == GActionProcessorController::kBranchShown)
				matrixView->invalidateRow (-1);
		return;
	}
	if (changed && changed->isKindOf ("UStringValue") && static_cast<UValue*> (changed)->getTag () == kDescriptionTag)
	{
		// The edited action is found through the focus row, as the value carries no row of its
		// own.
		GAction* action = matrixView ? getAction (matrixView->getFocusRow ()) : nullptr;
		if (action)
		{
			String text;
			static_cast<UValue*> (changed)->toString (text);
			text.makeWide ();
			action->setDescription (text.text16 ());
		}
		return;
	}
	UMatrixDef::objectChanged (changed, message);
}
