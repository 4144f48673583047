/*
 * Runs the dialog in which the user shows, hides, reorders and resizes the columns of a table. The
 * controller holds two column lists: the one being edited, which the dialog's table draws row by
 * row, and another that is either the untouched state for Cancel or the target for OK. Button and
 * width input arrives in objectChanged as value changes and is applied to the edited list. The
 * controller is also a dependent of that list, so the list's own notifications come back to
 * objectChanged and repaint the table.
 */
#include "gui/views/ucolumnscontroller.h"

#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ustandarddialog.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/ucolumnlist.h"

#include <new>

MetaClass UColumnsController::metaClass ("UColumnsController", nullptr, nullptr, &UValueContainer::metaClass);

namespace {

constexpr int32 kColumnsBoxSize = 13;
constexpr int32 kColumnsCheckBoxKind = 7;
constexpr int32 kColumnsMarkColor = 13;          // "datafieldfore"
constexpr int32 kColumnsFixedMarkColor = 21;     // "labelcolorinactive"
constexpr uint32 kColumnsTableStyle = 0x2E00012;

// The control names tie the template to the controller: createView answers for "columns", and the
// button and edit names are the ones registered in addValues. Rename them in both places together.
const char8 kChooseColumnsDescription[] =
    "<template name=\"chooseColumnsDlg\" title=\"Choose Columns\">"
    " <col style=\"equalsize\">"
    "  <decor style=\"dialogframe\">"
    "   <col>"
    "    <row><label title=\"Select the columns you want to display.\"/></row>"
    "    <row>"
    "     <view name=\"columns\" size=\"0,0,200,300\"/>"
    "     <col margin=\"0\" style=\"equalsize\">"
    "      <button name=\"up\" title=\"Move Up\"/>"
    "      <button name=\"down\" title=\"Move Down\"/>"
    "      <button name=\"show\" title=\"Show\"/>"
    "      <button name=\"hide\" title=\"Hide\"/>"
    "     </col>"
    "    </row>"
    "    <row>"
    "     <label title=\"Width of selected column (in pixels):\"/>"
    "     <edit name=\"width\" style=\"border\" size=\"0,0,40,0\"/>"
    "    </row>"
    "   </col>"
    "  </decor>"
    "  <align style=\"right\" attach=\"all\">"
    "   <row attach=\"bottom left right\" margin=\"0\">"
    "    <button name=\"ok\" title=\"OK\" attach=\"right\"/>"
    "    <button name=\"cancel\" title=\"Cancel\" attach=\"right\"/>"
    "   </row>"
    "  </align>"
    " </col>"
    "</template>";

// Copies the arrangement into the list written to, which keeps its own
// settings name (where its arrangement is stored) and width provider: the
// copies have neither.
void columnsWriteBack (UColumnList& target, const UColumnList& source)
{
	// A copy, not a reference, because assign overwrites the target's name.
	String name (target.getName ());
	UColumnList::IWidthProvider* provider = target.getWidthProvider ();
	target.assign (source);
	target.setWidthProvider (provider);
	// setName would restore the arrangement stored under the name and so undo the assignment just
	// made.
	target.setSettingsName (name);
}

} // namespace

//------------------------------------------------------------------------
// UColumnsDialogDef
//------------------------------------------------------------------------

UColumnsDialogDef::UColumnsDialogDef (UColumnsController* owner) : controller (owner) {}

UColumnsDialogDef::~UColumnsDialogDef () = default;

// A table row is a position in the edited list, so the rows follow the column order without a
// mapping of their own. A row outside the list yields no column and draws nothing.
bool UColumnsDialogDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	UColumnList* list = controller ? controller->getEdited () : nullptr;
	UColumn* c = list ? list->getColumnAt (row) : nullptr;
	if (!c)
		return false;
	if (column == 0)
	{
		const Rect& r = rect.rect;
		// Centres the box in the cell: in a cell 20 wide starting at 0, (20 - 13) / 2 gives left 3
		// and right 16. The mark below is inset by 3 on each side, from 6 to 13.
		int32 left = r.left + (r.getWidth () - kColumnsBoxSize) / 2;
		int32 top = r.top + (r.getHeight () - kColumnsBoxSize) / 2;
		URect box (left, top, left + kColumnsBoxSize, top + kColumnsBoxSize);
		if (UScheme* scheme = UScheme::getMainScheme ())
		{
			scheme->drawElement (&port, box, kColumnsCheckBoxKind, nullptr);
			if (c->isVisible ())
			{
				URect mark (box.rect.left + 3, box.rect.top + 3, box.rect.right - 3, box.rect.bottom - 3);
				// Grey for a column that cannot be hidden.
				int32 color = c->isHideable () ? kColumnsMarkColor : kColumnsFixedMarkColor;
				scheme->drawCheckMark (&port, mark, scheme->getStandardColor (color));
			}
		}
	}
	else if (column == 1)
		port.drawStringInRect (c->getTitle ().text16 (), rect, 0x1, 0);
	return true;
}

bool UColumnsDialogDef::editCell (const URect&, int32 column, int32 row, bool)
{
	UColumnList* list = controller ? controller->getEdited () : nullptr;
	if (!list || row < 0 || row >= list->getColumnCount ())
		return false;
	// A single click toggles only in the check box column; on the title it takes a double click.
	if (column == 0 || (gController && gController->isDoubleClick ()))
		controller->toggleVisible (row);
	return true;
}

bool UColumnsDialogDef::selectRow (int32 row)
{
	if (controller)
		controller->updateButtons (row);
	return true;
}

//------------------------------------------------------------------------
// UColumnsController
//------------------------------------------------------------------------

UColumnsController::UColumnsController (UColumnList* list, bool live) : editLive (live)
{
	addValues ();
	if (!list)
		return;
	// In live mode the caller's list is edited directly and the copy keeps the state to return to
	// on Cancel. Otherwise the copy is edited and the caller's list stays unchanged until OK. The
	// caller's list gets an extra reference in both cases, matching the releases in the
	// destructor.
	if (editLive)
	{
		list->addRef ();
		edited = list;
		other = new (std::nothrow) UColumnList (*list);
	}
	else
	{
		edited = new (std::nothrow) UColumnList (*list);
		list->addRef ();
		other = list;
	}
	if (edited)
		edited->addDependent (this);
}

UColumnsController::UColumnsController (const UColumnsController& other_)
: UValueContainer (other_)
, editLive (other_.editLive)
, edited (other_.edited)
, other (other_.other)
, table (other_.table)
{
	// The copy shares both lists with its source instead of cloning them, so it needs its own
	// references and its own registration as dependent.
	if (edited)
	{
		edited->addRef ();
		edited->addDependent (this);
	}
	if (other)
		other->addRef ();
}

UColumnsController::~UColumnsController ()
{
	if (edited)
	{
		// Unregister before giving up the reference, while the list is certain to exist.
		edited->removeDependent (this);
		edited->release ();
	}
	if (other)
		other->release ();
}

CmObject* UColumnsController::clone ()
{
	return new (std::nothrow) UColumnsController (*this);
}

void UColumnsController::addValues ()
{
	FUnknown* self = static_cast<FObject*> (this);
	addPlainValue (self, kUpTag, "up");
	addPlainValue (self, kDownTag, "down");
	addPlainValue (self, kShowTag, "show");
	addPlainValue (self, kHideTag, "hide");
	addPlainValue (self, kOkTag, "ok");
	addPlainValue (self, kCancelTag, "cancel");
	addIntValue (0, 10000, self, kWidthTag, "width");
}

void UColumnsController::runDialog ()
{
	// The current wizard is saved before the new one is created and put back afterwards, so
	// opening this dialog leaves it as it was.
	UIWizard* previous = UIWizard::current;
	TRefHolder<UIWizard> builder (new (std::nothrow) UIWizard, false);
	UIWizard::current = previous;
	if (!builder)
		return;
	builder->addDescriptionText (kChooseColumnsDescription);
	UStandardDialog::runTemplate ("chooseColumnsDlg", asController (), 0, nullptr, builder, nullptr, 0);
}

UView* UColumnsController::createView (UIViewElement* element, UIDescription* description)
{
	// Only the first "columns" element gets the table; other elements, and a second request once
	// the table exists, go to the base class.
	if (!element || element->getName () != "columns" || table)
		return UValueContainer::createView (element, description);
	URect rect;
	element->getSizeRect (rect);
	return createTable (rect);
}

UMatrixView* UColumnsController::createTable (const URect& rect)
{
	if (table)
		return nullptr;
	// These are the dialog table's own two columns, check box and title, not the columns being
	// edited. Their order matches the column indexes 0 and 1 tested in drawCell.
	auto* columns = new (std::nothrow) UColumnList (3);
	if (!columns)
		return nullptr;
	const uint32 options = UColumnList::kNotSortable | UColumnList::kNotHideable;
	columns->addColumn (20, nullptr, -1, options, nullptr);
	columns->addColumn (100, nullptr, -1, options, nullptr);
	table = new (std::nothrow) UMatrixView (rect, kColumnsTableStyle, 0, new (std::nothrow) UColumnsDialogDef (this),
	                                        columns, 16, 0);
	// Set once: the dialog's actions move, hide or resize columns but do not add or remove them.
	if (table)
		table->setRowCount (edited ? edited->getColumnCount () : 0);
	return table;
}

int32 UColumnsController::getSelectedRow () const
{
	return table ? table->getFirstSelectedRow () : -1;
}

// Width, Show and Hide follow the row passed in, Up and Down the table's selection. With four
// columns, row 0 cannot go up and row 3 cannot go down, since 3 < 3 fails.
void UColumnsController::updateButtons (int32 row)
{
	UColumn* c = edited ? edited->getColumnAt (row) : nullptr;
	if (!c)
		return;
	setIntValue (kWidthTag, c->getWidth ());
	setEnabled (kShowTag, !c->isVisible ());
	setEnabled (kHideTag, c->isVisible ());
	int32 selected = getSelectedRow ();
	setEnabled (kUpTag, c->isMovable () && selected > 0);
	setEnabled (kDownTag, c->isMovable () && selected < edited->getColumnCount () - 1);
}

void UColumnsController::toggleVisible (int32 row)
{
	UColumn* c = edited ? edited->getColumnAt (row) : nullptr;
	if (!c)
		return;
	if (c->isHideable ())
	{
		// The set is indexed by column number, not by row, because positions change with moves.
		// With columns 0 and 2 visible, toggling number 2 leaves {0}.
		BitSet set;
		edited->getVisibleSet (set);
		set.toggleBit (uint32 (c->getNumber ()));
		edited->setVisibleColumns (set);
	}
	updateButtons (row);
}

void UColumnsController::closeDialog ()
{
	if (gDesktop)
		if (UWindow* window = gDesktop->findWindowByController (asController ()))
			window->close ();
}

void UColumnsController::objectChanged (CmObject* changed, int32 message)
{
	// The null test keeps a null sender from matching when there is no edited list.
	if (changed && changed == edited)
	{
		if (table && table->getWindow ())
		{
			table->invalid ();
			table->getWindow ()->update ();
		}
		return;
	}
	auto* value = dynamic_cast<UValue*> (changed);
	// Values that do not belong to this controller are left to the base class.
	if (!value || indexOf (value) < 0)
	{
		UValueContainer::objectChanged (changed, message);
		return;
	}
	switch (value->getTag ())
	{
		case kOkTag:
			// In live mode the list already holds the changes, so OK only closes.
			if (!editLive && other && edited)
			{
				columnsWriteBack (*other, *edited);
				other->notifyChange (1);
			}
			closeDialog ();
			break;
		case kCancelTag:
			// In live mode the saved copy is put back and dependents are told; otherwise the
			// edited copy is simply not written back.
			if (editLive && other && edited)
			{
				columnsWriteBack (*edited, *other);
				edited->notifyChange (1);
			}
			closeDialog ();
			break;
		case kUpTag:
		case kDownTag:
		{
			// Only a non-zero value acts, so a button value returning to 0 does not move the
			// column again.
			if (value->getIntValue () == 0 || !table || !edited)
				break;
			int32 row = getSelectedRow ();
			if (row < 0)
				break;
			int32 to = value->getTag () == kUpTag ? row - 1 : row + 1;
			if (to < 0 || to >= table->getRowCount ())
				break;
			if (edited->moveColumn (row, to))
			{
				// The selection follows the moved column: moving row 2 up selects row 1, and
				// another press moves the same column on to row 0.
				table->selectRow (to);
				table->makeCellVisible (0, to);
			}
			break;
		}
		case kShowTag:
		case kHideTag:
			// Both buttons toggle; updateButtons enables just the one that fits the column's
			// present state.
			if (value->getIntValue () != 0 && table && getSelectedRow () >= 0)
				toggleVisible (getSelectedRow ());
			break;
		case kWidthTag:
			// The selected row is turned into a column number, which setColumnWidth expects.
			// Without a selection the row is -1, getColumnAt returns null and the width is
			// ignored.
			if (table && edited)
				if (UColumn* c = edited->getColumnAt (getSelectedRow ()))
					edited->setColumnWidth (c->getNumber (), value->getIntValue ());
			break;
		default: break;
	}
}
