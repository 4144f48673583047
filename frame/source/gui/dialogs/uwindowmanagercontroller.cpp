// The layout organizer: its controller, its two tables and how the window
// manager opens it.

#include "gui/dialogs/uwindowmanagercontroller.h"

#include "base/fclassregistry.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include <new>
#include <vector>

namespace organizer_detail {

FTranslatedString nameTitle ("Name");
FTranslatedString lockedTitle ("Locked");
FTranslatedString idTitle ("ID");
FTranslatedString globalTitle ("Workspace Presets (Global)");
FTranslatedString projectTitle ("Workspace Presets (in Project)");
FTranslatedString activeNotRemoved ("The active workspace cannot be removed!");
FTranslatedString undefinedTitle ("Undefined");
FTranslatedString okButton ("OK");

constexpr uint32 kTableStyle = 0x24200016;
// In the workspace table the row number takes this color while IDs are in use and the ID takes it
// while they are not, so exactly one of the two is dimmed at a time.
constexpr int32 kDimmedColor = 7;

// Ties the name under which getValue finds a value to the tag that objectChanged switches on. A
// new control needs a record here, a tag and a case there.
struct ValueRecord
{
	const char8* name;
	int32 tag;
};
// Made in this order; the switches after the buttons.
const ValueRecord valueRecords[] = {
    {"newWorkspace", UWindowManagerController::kNewWorkspace},
    {"removeWorkspace", UWindowManagerController::kRemoveWorkspace},
    {"activateWorkspace", UWindowManagerController::kActivateWorkspace},
    {"newLayout", UWindowManagerController::kNewLayout},
    {"removeLayout", UWindowManagerController::kRemoveLayout},
    {"restoreLayout", UWindowManagerController::kRestoreLayout},
    {"workspace2layout", UWindowManagerController::kWorkspaceToLayout},
    {"layout2workspace", UWindowManagerController::kLayoutToWorkspace},
    {"ok", UWindowManagerController::kOk},
    {"useIDs", UWindowManagerController::kUseIDs},
    {"keepOpen", UWindowManagerController::kKeepOpen},
    {"projectLayouts", UWindowManagerController::kProjectLayouts},
    {"autoInstantiateLayouts", UWindowManagerController::kAutoInstantiate},
};

// The instance is dereferenced without a check, so a manager must exist whenever a table counts,
// draws or changes rows. The controller's destructor asks peekInstance instead, because there the
// manager may already be gone.
UWindowManager& manager ()
{
	return *UWindowManager::instance ();
}

bool usesIDs ()
{
	return manager ().hasFlag (UWindowManager::kUseLayoutIDs);
}

int32 countFor (bool workspaces)
{
	return workspaces ? manager ().getWorkspaceCount () : manager ().getLayoutCount ();
}

// The selected rows of a table, first to last.
std::vector<int32> selectedRows (UMatrixView* table)
{
	// The rows are copied out before a caller acts on them. A change report from the manager can
	// end in refreshList, which may clear the selection, and a loop reading the live selection
	// would then miss the remaining rows. A null table gives an empty result.
	std::vector<int32> rows;
	for (int32 row = 0; table && row < table->getRowCount (); row++)
		if (table->isRowSelected (row))
			rows.push_back (row);
	return rows;
}

bool elementNamed (UIViewElement* element, const char8* name)
{
	return element && element->getName () == ConstString (name);
}

} // namespace organizer_detail

using namespace organizer_detail;

MetaClass UWindowManagerController::metaClass ("UWindowManagerController", &createFObject<UWindowManagerController>,
                                               nullptr, &FController::metaClass);

//------------------------------------------------------------------------------
// Opening
//------------------------------------------------------------------------------
void UWindowManager::openOrganizer ()
{
	// One organizer at a time: an open one is found by its controller's class name and brought
	// forward. The string must stay the same as the name given to metaClass above.
	if (UWindow* open = gDesktop ? gDesktop->findWindowByControllerClass ("UWindowManagerController") : nullptr)
	{
		open->activate ();
		return;
	}
	UIWizard* builder = UIWizard::getInstance ();
	auto* controller = new (std::nothrow) UWindowManagerController;
	// Either part may be absent. The controller then still holds the reference from new, which has
	// to be given back before leaving.
	if (!builder || !controller)
	{
		if (controller)
			controller->release ();
		return;
	}
	UView* view = builder->createViewFromTemplate ("WindowLayoutManager", controller->asController (), 0);
	// A template whose root is not a UBaseView opens no window; the releases below still run, so
	// neither the view nor the controller keeps this function's reference.
	if (auto* base = dynamic_cast<UBaseView*> (view))
	{
		if (UWindow* window = base->openWindow (2, true, true))
		{
			if (gDesktop)
			{
				gDesktop->addOwnedWindow (window);
				gDesktop->restoreWindowFocus (window);
			}
		}
	}
	// The window holds the view now.
	if (view)
		view->release ();
	// Gives back the reference from new. From here on the controller lives as long as the window
	// refers to it.
	controller->release ();
}

//------------------------------------------------------------------------------
// UWindowManagerController
//------------------------------------------------------------------------------
UWindowManagerController::UWindowManagerController () : values (new UValueContainer)
{
	// The values have to exist before the switches below can be set, since those are addressed by
	// tag. Each is created with this controller as its owner, and its changes are handled in
	// objectChanged.
	for (const ValueRecord& record : valueRecords)
		values->addPlainValue (asController (), record.tag, record.name);
	UWindowManager& windows = manager ();
	setValueInactive (kUseIDs, windows.hasFlag (UWindowManager::kUseLayoutIDs));
	// Unlike the other three switches this one has no flag in the manager: it starts as true each
	// time the organizer is opened and is not remembered.
	setValueInactive (kKeepOpen, true);
	setValueInactive (kProjectLayouts, windows.hasFlag (UWindowManager::kUseProjectLayouts));
	setValueInactive (kAutoInstantiate, windows.hasFlag (UWindowManager::kAutoInstantiate));
	// Registered last, so that a report from the manager finds the values and switches already set
	// up.
	windows.addDependent (this);
}

UWindowManagerController::~UWindowManagerController ()
{
	// The manager may have been destroyed first; then there is no list left to leave.
	if (UWindowManager* windows = UWindowManager::peekInstance ())
		windows->removeDependent (this);
	values->release ();
}

UValue* UWindowManagerController::getValue (const char8* name)
{
	if (UValue* value = values->getValue (name))
		return value;
	return FController::getValue (name);
}

UView* UWindowManagerController::createView (UIViewElement* element, UIDescription*)
{
	// The element's name in the template decides which table is made; null is the answer for other
	// names. The member keeps a plain pointer without a reference of its own. A template lacking
	// one of the lists leaves its member null, which is why the other methods test both tables.
	bool workspaces = elementNamed (element, "workspaceList");
	if (!workspaces && !elementNamed (element, "layoutList"))
		return nullptr;
	URect size;
	element->getSizeRect (size);
	UMatrixView* table = createListView (size, workspaces);
	(workspaces ? workspaceList : layoutList) = table;
	return table;
}

UView* UWindowManagerController::verifyView (UView* view, UIViewElement* element)
{
	// The class is checked before the cast, as the name alone does not prove that the view is a
	// label. The title can be set at once because the constructor has already set the
	// kProjectLayouts switch.
	if (view && elementNamed (element, "layoutsTitle") && view->isKindOf ("ULabel"))
	{
		titleLabel = static_cast<ULabel*> (view);
		updateTitle ();
	}
	return view;
}

UMatrixView* UWindowManagerController::createListView (URect rect, bool workspaces)
{
	// The columns must be added in the order of UWindowLayoutListDef::Columns, because drawCell
	// and clickCell switch on the column index. The ID column comes last, so leaving it out for
	// the layouts does not shift the others.
	auto* columns = new UColumnList (2);
	columns->addColumn (25, u"#", 15);
	columns->addColumn (185, nameTitle.get (), 50);
	columns->addColumn (55, lockedTitle.get (), 15);
	if (workspaces)
		columns->addColumn (25, idTitle.get (), 15);
	auto* def = new UWindowLayoutListDef (workspaces);
	auto* table = new UMatrixView (rect, kTableStyle, 0, def, columns, 16, 0);
	// The count is taken straight from countFor rather than through refreshList, which recognises
	// the workspace table by the member that createView sets only after this method returns.
	table->setRowCount (countFor (workspaces));
	int32 active = workspaces ? manager ().getActiveWorkspaceIndex () : manager ().getActiveLayoutIndex ();
	if (active >= 0)
		table->selectRow (active);
	// The data source reads the switch itself, so a double click or Return in the table follows
	// the current state of kKeepOpen without asking the controller.
	def->setKeepOpenValue (values->findValue (kKeepOpen));
	return table;
}

void UWindowManagerController::refreshList (UMatrixView* table)
{
	if (!table)
		return;
	// A table other than workspaceList is counted against the layouts.
	int32 wanted = countFor (table == workspaceList);
	// With an unchanged count the rows are just redrawn and the selection stays. With a different
	// count it is cleared, since an index may now mean another entry: if entry 1 of five is
	// removed, a selected row 3 would show the former row 4.
	if (table->getRowCount () == wanted)
		table->invalid ();
	else
	{
		table->setRowCount (wanted);
		table->selectNone ();
	}
}

UValue* UWindowManagerController::findValue (int32 tag)
{
	return values->findValue (tag);
}

void UWindowManagerController::updateTitle ()
{
	// Called from verifyView and on each change of the project switch; without the label in the
	// template there is nothing to title.
	if (titleLabel)
		titleLabel->setName16 (isValueInactive (kProjectLayouts) ? projectTitle.get () : globalTitle.get ());
}

void UWindowManagerController::closeOrganizer ()
{
	// Either table leads to the same window. Closing it can drop the reference that keeps this
	// controller alive, so callers make this their last step and touch no member afterwards.
	UMatrixView* table = layoutList ? layoutList : workspaceList;
	if (UWindow* window = table ? table->getWindow () : nullptr)
		window->close ();
}

void UWindowManagerController::createEntry (bool workspace)
{
	UMatrixView* table = workspace ? workspaceList : layoutList;
	if (!table)
		return;
	// A negative index means that nothing was created; the table and its selection are then left
	// as they are.
	int32 index = workspace ? manager ().newWorkspace (false) : manager ().newLayout (false);
	if (index < 0)
		return;
	// The row has to exist in the table before it can be scrolled to, selected and edited. The new
	// entry becomes the sole selection, and its name editor opens right away.
	refreshList (table);
	table->makeCellVisible (UWindowLayoutListDef::kNameColumn, index);
	table->selectNone ();
	table->selectRow (index);
	int32 left = 0;
	int32 right = 0;
	table->getColumns ()->getColumnRange (UWindowLayoutListDef::kNameColumn, left, right);
	int32 height = table->getRowHeight ();
	// The editor covers the name cell of the new row. With a row height of 16, index 3 gives a
	// rectangle from 48 to 64 between the column's left and right edges.
	if (auto* def = dynamic_cast<UWindowLayoutListDef*> (table->getMatrixDef ()))
		def->beginNameEdit (URect (left, index * height, right, (index + 1) * height), index);
}

void UWindowManagerController::removeSelected (bool workspace)
{
	UMatrixView* table = workspace ? workspaceList : layoutList;
	if (!table)
		return;
	std::vector<int32> rows = selectedRows (table);
	bool refused = false;
	// Goes from the last row to the first, because a removal moves the later entries up. With rows
	// 1 and 3 selected, removing 1 first would make index 3 point to the entry that used to be row
	// 4.
	for (auto row = rows.rbegin (); row != rows.rend (); ++row)
	{
		bool removed = workspace ? manager ().removeWorkspace (*row) : manager ().removeLayout (*row);
		// Just a refused workspace is remembered; a layout that could not be removed is passed
		// over silently. The alert follows after the loop, so several refusals give one message.
		refused = refused || (workspace && !removed);
	}
	if (refused)
		UAlertController::showAlert (activeNotRemoved.get (), UAlertController::kWarning, okButton.get (), nullptr,
		                             nullptr, nullptr);
	// Done directly instead of through refreshList, which would keep the selection if the count
	// had not changed, as after a refusal.
	table->setRowCount (countFor (workspace));
	table->selectNone ();
}

void UWindowManagerController::objectChanged (CmObject* object, int32 message)
{
	// The manager reports without saying which list changed, so both tables are brought up to
	// date.
	if (object == UWindowManager::peekInstance ())
	{
		refreshList (workspaceList);
		refreshList (layoutList);
		if (UWindow* window = layoutList ? layoutList->getWindow () : nullptr)
			window->update ();
		return;
	}
	if (!object || !object->isKindOf ("UValue"))
	{
		FController::objectChanged (object, message);
		return;
	}
	auto* value = static_cast<UValue*> (object);
	int32 tag = value->getTag ();
	// Relies on the numbering of Tags: 0 to 5 are buttons, while 10 and 11 are named singly. A
	// button's value also changes when it goes back up, and without the test below the action
	// would run twice. The switches 6, 7, 8 and 12 react to both states.
	bool isButton = tag <= kRestoreLayout || tag == kLayoutToWorkspace || tag == kWorkspaceToLayout;
	// A button acts as it goes down.
	if (isButton && value->getIntValue () != value->getMaxValue ())
		return;
	bool on = value->getIntValue () > 0;
	switch (tag)
	{
		case kNewWorkspace:
		case kNewLayout:
			createEntry (tag == kNewWorkspace);
			break;
		case kRemoveWorkspace:
		case kRemoveLayout:
			removeSelected (tag == kRemoveWorkspace);
			break;
		case kActivateWorkspace:
		case kRestoreLayout:
		{
			UMatrixView* table = tag == kActivateWorkspace ? workspaceList : layoutList;
			// Activation takes one entry, so just the first of several selected rows counts; -1
			// stands for no table.
			int32 row = table ? table->getFirstSelectedRow () : -1;
			if (row < 0)
				break;
			if (tag == kActivateWorkspace)
				manager ().activateWorkspace (row);
			else
				manager ().activateLayout (row);
			if (!isValueInactive (kKeepOpen))
				closeOrganizer ();
			break;
		}
		case kUseIDs:
			manager ().setUseLayoutIDs (on);
			// No rows change, but the number and ID columns are drawn differently depending on
			// this setting.
			if (workspaceList)
				workspaceList->invalid ();
			break;
		case kProjectLayouts:
			// The manager has to change lists first, since refreshList then asks it for the new
			// count. The title names the list now shown.
			manager ().setUseProjectLayouts (on);
			refreshList (layoutList);
			updateTitle ();
			break;
		case kOk:
			// Comes before closing, which may end the life of this controller.
			manager ().updateMenus ();
			closeOrganizer ();
			break;
		case kLayoutToWorkspace:
			// Works on a copy of the selected rows and leaves the tables alone; they are refreshed
			// when the manager reports its change to objectChanged.
			if (workspaceList && layoutList)
				for (int32 row : selectedRows (layoutList))
					manager ().layoutToWorkspace (row);
			break;
		case kWorkspaceToLayout:
			if (workspaceList && layoutList)
				for (int32 row : selectedRows (workspaceList))
					manager ().workspaceToLayout (row);
			break;
		case kAutoInstantiate:
			manager ().setAutoInstantiate (on);
			break;
		default:
			break;
	}
}

//------------------------------------------------------------------------------
// UWindowLayoutListDef
//------------------------------------------------------------------------------
UWindowLayoutListDef::UWindowLayoutListDef (bool workspaces) : workspaces (workspaces) {}

UWindowLayoutListDef::~UWindowLayoutListDef () = default;

bool UWindowLayoutListDef::isLocked (int32 row) const
{
	// A row without an entry counts as not locked.
	UWindowLayout* entry = workspaces ? manager ().getWorkspaceAt (row) : manager ().getLayoutAt (row);
	return entry && entry->isLocked ();
}

int32 UWindowLayoutListDef::getID (int32 row) const
{
	return workspaces ? manager ().getWorkspaceId (row) : manager ().getLayoutId (row);
}

bool UWindowLayoutListDef::keepsOpen () const
{
	// Without a value from setKeepOpenValue the organizer closes after an activation.
	return keepOpenValue && keepOpenValue->getIntValue () > 0;
}

bool UWindowLayoutListDef::getRowText (int32 row, String& text)
{
	// The text is set in either case; false just tells that the name is empty. drawCell and
	// beginNameEdit ignore the answer and go on with an empty string.
	text = workspaces ? manager ().getWorkspaceName (row) : manager ().getLayoutName (row);
	return !text.isEmpty ();
}

bool UWindowLayoutListDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	UFont font (port.getFont ());
	// Puts the original font back after each text, so that the dimmed color does not carry over to
	// what the port draws next.
	auto drawText = [&] (const String& text, const URect& box, int32 alignment, bool dimmed) {
		UFont shown (font);
		if (dimmed)
			shown.setColor (UColor (kDimmedColor));
		port.setFont (shown);
		port.drawStringInRect (text.text16 (), box, alignment, 0);
		port.setFont (font);
	};
	switch (column)
	{
		case kNumberColumn:
		{
			// The mark of the active workspace is filled before the number is drawn, otherwise it
			// would cover it.
			if (workspaces && row == manager ().getActiveWorkspaceIndex ())
			{
				URect mark (rect);
				mark.rect.inset (1);
				UScheme* scheme = matrixView ? matrixView->getScheme () : UScheme::currentOrDefault ();
				if (scheme)
					port.setBrush (UBrush (scheme->getStandardColor (19)));
				port.fillRect (mark);
			}
			String number;
			number.printf ("%d", row + 1);
			URect box (rect);
			box.rect.right -= 3;
			drawText (number, box, 2, workspaces && usesIDs ());
			break;
		}
		case kNameColumn:
		{
			String name;
			getRowText (row, name);
			URect box (rect);
			box.rect.left += 3;
			drawText (name, box, 1, false);
			break;
		}
		case kLockColumn:
		{
			URect box (rect);
			box.rect.inset (2);
			// Makes the box square at the left edge of the column: a cell 16 high, inset by 2,
			// leaves a box of 12 by 12. The cross for a locked entry is inset once more.
			box.setWidth (box.rect.getHeight ());
			UScheme* main = UScheme::getMainScheme ();
			port.setBrush (UBrush (main ? main->getStandardColor (28) : UColor ()));
			port.fillRect (box);
			port.frameRect (box);
			if (isLocked (row))
			{
				URect cross (box);
				cross.rect.inset (2);
				port.setPen (UPen (18));
				port.moveTo (UPoint (cross.rect.left, cross.rect.top));
				port.lineTo (UPoint (cross.rect.right, cross.rect.bottom));
				port.moveTo (UPoint (cross.rect.left, cross.rect.bottom));
				port.lineTo (UPoint (cross.rect.right, cross.rect.top));
			}
			break;
		}
		case kIdColumn:
		{
			// A negative ID means undefined. It shows as a dash while IDs are in use and as an
			// empty cell otherwise.
			int32 id = getID (row);
			String text;
			if (id >= 0)
				text.printf ("%d", id);
			else if (usesIDs ())
				text.assign ("-");
			URect box (rect);
			box.rect.left += 3;
			drawText (text, box, 1, !usesIDs ());
			break;
		}
		default:
			break;
	}
	return true;
}

bool UWindowLayoutListDef::editCell (const URect& cellRect, int32 column, int32 row, bool)
{
	return clickCell (cellRect, column, row, false);
}

bool UWindowLayoutListDef::clickCell (const URect& rect, int32 column, int32 row, bool edit)
{
	if (row < 0)
		return false;
	// Single clicks, double clicks and edit requests all arrive here, and each column picks what
	// it reacts to. The answer is true for every row from 0 on, even when the column did nothing.
	bool doubleClick = gController && gController->isDoubleClick ();
	switch (column)
	{
		case kNumberColumn:
			if (doubleClick && !edit)
				activateRow (row);
			break;
		case kNameColumn:
			if (edit || doubleClick)
			{
				URect box (rect);
				box.rect.left += 3;
				beginNameEdit (box, row);
			}
			break;
		case kLockColumn:
			// Applies to all selected rows, not just the clicked one. Each entry is toggled for
			// itself, so a locked and an unlocked entry swap states rather than becoming equal.
			if (!edit)
				for (int32 selected : selectedRows (matrixView))
				{
					if (workspaces)
						manager ().toggleWorkspaceLock (selected);
					else
						manager ().toggleLayoutLock (selected);
				}
			break;
		case kIdColumn:
			if (!edit && usesIDs ())
				showIdMenu (rect, row);
			break;
		default:
			break;
	}
	return true;
}

void UWindowLayoutListDef::showIdMenu (const URect& rect, int32 row)
{
	auto* menu = new (std::nothrow) UMenu (nullptr, 0, nullptr);
	if (!menu)
		return;
	// The positions matter below: 0 is the undefined item, 1 the separator, and the digits 1 to 9
	// take positions 2 to 10.
	menu->appendCommandItem (undefinedTitle.get (), 0, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	for (int32 k = 1; k <= 9; k++)
	{
		String number;
		number.printf ("%d", k);
		menu->appendCommandItem (number.text16 (), 0, nullptr);
	}
	int32 id = getID (row);
	// The digit k sits at position k + 1, so ID 4 checks item 5. An ID outside 1 to 9 checks the
	// undefined item.
	int32 checked = id >= 1 && id <= 9 ? id + 1 : 0;
	UPoint where (rect.rect.left, rect.rect.bottom);
	// The cell rectangle is in the coordinates of the table's client view, while the menu needs a
	// place on the screen.
	if (matrixView)
		if (UView* client = matrixView->getClientView ())
			client->localToScreen (where);
	int32 chosen = menu->popup (where, checked);
	menu->release ();
	// Negative means that nothing was chosen, and 1 is the separator.
	if (chosen < 0 || chosen == 1)
		return;
	// The reverse of the step above: item 5 gives ID 4, and item 0 gives -1, which clears the ID.
	int32 newId = chosen - 1;
	if (workspaces)
		manager ().setWorkspaceId (row, newId);
	else
		manager ().setLayoutId (row, newId);
}

void UWindowLayoutListDef::beginNameEdit (const URect& rect, int32 row)
{
	String name;
	getRowText (row, name);
	auto* field = new (std::nothrow) UTextEdit (rect, 0, name.text16 (), nullptr, -1);
	if (!field)
		return;
	if (UScheme* scheme = field->getScheme ())
	{
		UFont font (scheme->getFont (11));
		font.setColor (scheme->getStandardColor (28));
		field->setFont (font);
	}
	field->setAlignment (1);
	// The tag carries the row to objectChanged, where the new name arrives: row 12 is sent as 1012
	// and read back as 12.
	field->setValueOwner (this, kFirstNameTag + row);
	// The table takes over the field; without a table it is released here.
	if (matrixView)
		matrixView->setEditControl (field, true);
	else
		field->release ();
}

void UWindowLayoutListDef::objectChanged (CmObject* object, int32 message)
{
	if (!object || !object->isKindOf ("UStringValue"))
	{
		UMatrixDef::objectChanged (object, message);
		return;
	}
	auto* value = static_cast<UValue*> (object);
	int32 tag = value->getTag ();
	// Accepts the tags 1000 to 1999, that is the rows 0 to 999.
	if (tag < kFirstNameTag || tag > kFirstNameTag + 999)
		return;
	String name;
	value->toString (name);
	if (workspaces)
		manager ().renameWorkspace (tag - kFirstNameTag, name.text16 ());
	else
		manager ().renameLayout (tag - kFirstNameTag, name.text16 ());
}

void UWindowLayoutListDef::activateRow (int32 row)
{
	if (workspaces)
		manager ().activateWorkspace (row);
	else
		manager ().activateLayout (row);
	UWindow* organizer = matrixView ? matrixView->getWindow () : nullptr;
	if (!organizer)
		return;
	// The organizer is activated last, after the document window has been placed and updated, so
	// that it ends up as the active window. In the other case closing is the final step, and
	// nothing here is used after it.
	if (keepsOpen ())
	{
		if (UWindow* document = gDesktop ? gDesktop->findWindowByType (UWindow::kDocument) : nullptr)
		{
			document->updatePlacement (false);
			document->update ();
		}
		organizer->activate ();
	}
	else
		organizer->close ();
}

bool UWindowLayoutListDef::onKey (const UKeyCode& key)
{
	if (key.virtualKey == kKeyReturn || key.virtualKey == kKeyEnter)
	{
		// activateRow may close the window, so the table is not touched again after it.
		int32 row = matrixView ? matrixView->getFirstSelectedRow () : -1;
		if (row >= 0)
			activateRow (row);
		return true;
	}
	if (key.virtualKey == kKeyEscape)
	{
		if (UWindow* organizer = matrixView ? matrixView->getWindow () : nullptr)
			organizer->close ();
		return false;
	}
	return false;
}
