// The setup dialog of a customisable view.

#include "gui/views/ucustomviewsetup.h"

#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/ucustomviewsettings.h"
#include "storage/fpresetpool.h"
#include "storage/upresetlistvalue.h"

#include <cstring>
#include <new>
#include <vector>

namespace customviewsetup_detail {

constexpr uint32 kListStyle = 0x200012;
constexpr int32 kListRowHeight = 16;
constexpr int32 kTitleInset = 3;
constexpr int32 kUnavailableColor = 7;  // a 50 % grey
// A change of the value with this tag closes the dialog, whatever number the value holds.
constexpr int32 kCloseTag = 1;

// False for a null element, which sends createView on to the base class.
bool hasName (UIViewElement* element, const char8* name)
{
	return element && std::strcmp (element->getName ().text8 (), name) == 0;
}

} // namespace customviewsetup_detail

using namespace customviewsetup_detail;

//------------------------------------------------------------------------------
// UCustomItemListDef
//------------------------------------------------------------------------------

UCustomItemListDef::UCustomItemListDef (UCustomViewSettings* settingsToUse, bool hidden)
: settings (settingsToUse), showsHidden (hidden)
{
	// The list keeps its own count on the settings, as the table may hold the list longer than the
	// controller does. Null settings are allowed and give a list without rows.
	if (settings)
		settings->addRef ();
}

UCustomItemListDef::UCustomItemListDef (const UCustomItemListDef& other)
: UMatrixDef (other), settings (other.settings), showsHidden (other.showsHidden)
{
	// The copy needs a count of its own, since each destructor releases one.
	if (settings)
		settings->addRef ();
}

UCustomItemListDef::~UCustomItemListDef ()
{
	if (settings)
		settings->release ();
}

CmObject* UCustomItemListDef::clone ()
{
	return new (std::nothrow) UCustomItemListDef (*this);
}

// A row is not an index into the settings: it counts only the items that are not fixed, are
// available and have the hidden state this list shows. With A shown, B hidden, C fixed and D
// shown, all available, the visible list has A in row 0 and D in row 1, and the hidden list has B
// in row 0. Rows therefore shift as soon as a flag or the order changes. Null for a row outside
// the list.
UCustomSettingsItem* UCustomItemListDef::itemAt (int32 row) const
{
	if (!settings || row < 0)
		return nullptr;
	for (int32 i = 0; i < settings->countItems (); i++)
	{
		UCustomSettingsItem* item = settings->getItem (i);
		if (item->isFixed () || !settings->isItemAvailable (item) || item->isHidden () != showsHidden)
			continue;
		if (row-- == 0)
			return item;
	}
	return nullptr;
}

int32 UCustomItemListDef::countRows () const
{
	// Asks for rows until one is null, and each request scans the items from the start, so the
	// cost grows with the square of the item count.
	int32 count = 0;
	while (itemAt (count))
		count++;
	return count;
}

void UCustomItemListDef::refresh (bool clearSelection)
{
	UMatrixView* view = getMatrixView ();
	// Without a table there is nothing to bring up to date; createView calls again once it has
	// made one.
	if (!view)
		return;
	const int32 count = countRows ();
	if (view->getRowCount () == count)
	{
		if (clearSelection)
			view->selectNone ();
	}
	else
		view->setRowCount (count);
}

bool UCustomItemListDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	UCustomSettingsItem* item = itemAt (row);
	if (column != 0 || !item)
		return true;
	// Widens a copy, so the item's own title keeps its form.
	String text (item->title);
	text.makeWide ();
	URect r (rect);
	r.rect.left += kTitleInset;
	UFont& font = port.getFont ();
	const UColor saved (font.getColor ());
	const bool grey = !settings->isItemAvailable (item) && saved == UColor (0);
	if (grey)
	{
		UFont greyFont (font);
		greyFont.setColor (UColor (kUnavailableColor));
		port.setFont (greyFont);
	}
	port.drawStringInRect (text.text16 (), r, 0x1, 0);
	if (grey)
	{
		UFont restored (port.getFont ());
		restored.setColor (saved);
		port.setFont (restored);
	}
	return true;
}

//------------------------------------------------------------------------------
// UCustomViewSetupController
//------------------------------------------------------------------------------

UCustomViewSetupController::UCustomViewSetupController (const char8* name, UCustomViewSettings* settingsToUse)
: UDialogController (name, settingsToUse), values (new UValueContainer), settings (settingsToUse)
{
	if (settings)
	{
		settings->addRef ();
		// As a dependent the controller hears in objectChanged when a preset has been applied to
		// the settings.
		settings->addDependent (this);
	}
	const struct
	{
		const char8* name;
		int32 tag;
	} commands[] = {{"showItems", kShowItems}, {"hideItems", kHideItems}, {"moveUp", kMoveUp}, {"moveDown", kMoveDown}};
	// Each command is a value whose tag selects the action in objectChanged.
	for (const auto& c : commands)
		if (UValue* value = values->addPlainValue (static_cast<CmObject*> (this), c.tag, c.name))
			value->addDependent (this);
}

UCustomViewSetupController::~UCustomViewSetupController ()
{
	// Relies on the four command tags lying between kShowItems and kMoveDown. The dependency is
	// dropped before the container goes, so a value held elsewhere keeps no pointer to this
	// object.
	for (int32 tag = kShowItems; tag <= kMoveDown; tag++)
		if (UValue* value = values->findValue (tag))
			value->removeDependent (this);
	values->release ();
	if (presetController)
		presetController->release ();
	if (visibleList)
		visibleList->release ();
	if (hiddenList)
		hiddenList->release ();
	if (settings)
	{
		// Must come before the release, which may give up the last count.
		settings->removeDependent (this);
		settings->release ();
	}
}

UValue* UCustomViewSetupController::getValue (const char8* name)
{
	if (UValue* value = values->getValue (name))
		return value;
	return UDialogController::getValue (name);
}

IController* UCustomViewSetupController::getController (const char8* name)
{
	if (!name || std::strcmp (name, "Preset") != 0)
		return UDialogController::getController (name);
	// Made on the first request and kept for later ones. Settings without a name have no preset
	// list, so the answer stays null.
	if (!presetController && settings && !settings->getName ().isEmpty ())
	{
		FPresetList* list = FPresetPool::instance ()->getPresetList (settings->getName (), 0, nullptr);
		if (list)
			presetController =
			    new (std::nothrow) UPresetController (new UPresetListValue (settings->asStateAccess (), list, UPresetListValue::getPlugStateHandler (), 0));
	}
	return presetController ? presetController->asController () : nullptr;
}

UView* UCustomViewSetupController::createView (UIViewElement* element, UIDescription* description)
{
	const bool visible = hasName (element, "visibleItems");
	if (!visible && !hasName (element, "hiddenItems"))
		return UDialogController::createView (element, description);
	auto* list = new (std::nothrow) UCustomItemListDef (settings, !visible);
	if (!list)
		return nullptr;
	// If the element is built again, the new list replaces the kept one, whose reference is given
	// up first.
	UCustomItemListDef*& kept = visible ? visibleList : hiddenList;
	if (kept)
		kept->release ();
	kept = list;
	list->addRef ();  // the table takes over the first reference
	URect frame;
	element->getSizeRect (frame);
	auto* view = new (std::nothrow) UMatrixView (frame, customviewsetup_detail::kListStyle, 0, list, nullptr, 0, 0);
	if (!view)
		return nullptr;
	view->setRowHeight (kListRowHeight);
	// Only possible after the table exists, because refresh finds it through the list.
	list->refresh (true);
	return view;
}

void UCustomViewSetupController::refreshLists (bool clearSelection)
{
	if (visibleList)
		visibleList->refresh (clearSelection);
	if (hiddenList)
		hiddenList->refresh (clearSelection);
}

void UCustomViewSetupController::itemsChanged ()
{
	// A choice made by hand belongs to no variant, so the current one is dropped before the view
	// is built anew. Callers have already checked that settings is not null.
	settings->setCurrentVariant (-1);
	settings->rebuildView ();
}

bool UCustomViewSetupController::toggleSelected (UCustomItemListDef* list)
{
	UMatrixView* view = list ? list->getMatrixView () : nullptr;
	if (!view || !settings)
		return false;
	// Collected before any flag changes, because each change shifts the rows. With rows 0 and 1
	// selected, flipping row 0 at once would move the second item to row 0, and itemAt (1) would
	// return the one after it.
	std::vector<UCustomSettingsItem*> chosen;
	for (int32 row = 0; row < view->getRowCount (); row++)
		if (view->isRowSelected (row))
			if (UCustomSettingsItem* item = list->itemAt (row))
				if (!item->isFixed ())
					chosen.push_back (item);
	// One flip serves both directions, as a list holds items of a single hidden state.
	for (UCustomSettingsItem* item : chosen)
		item->setHidden (!item->isHidden ());
	if (chosen.empty ())
		return false;
	refreshLists (false);
	itemsChanged ();
	return true;
}

bool UCustomViewSetupController::moveSelected (bool up)
{
	UMatrixView* view = visibleList ? visibleList->getMatrixView () : nullptr;
	if (!view || !settings)
		return false;
	int32 first = -1;
	int32 last = -1;
	for (int32 row = 0; row < view->getRowCount (); row++)
		if (view->isRowSelected (row))
		{
			if (first < 0)
				first = row;
			last = row;
		}
	if (first < 0)
		return false;
	// The anchor is the row next to the selection. With rows 2 and 4 selected, moving up takes row
	// 1 as anchor and the two items end in rows 1 and 2, so gaps close. At the top or bottom the
	// anchor is null and nothing moves.
	UCustomSettingsItem* anchor = visibleList->itemAt (up ? first - 1 : last + 1);
	if (!anchor)
		return false;
	CmLinkedList moved;
	// The list only borrows the items, which the settings own.
	moved.ownership = 0;
	for (int32 row = first; row <= last; row++)
		if (view->isRowSelected (row))
			if (UCustomSettingsItem* item = visibleList->itemAt (row))
				if (!item->isFixed ())
					moved.add (item);
	if (up)
		settings->moveBefore (anchor, moved);
	else
		settings->moveAfter (anchor, moved);
	{
		UpdateCollector collector (view, false);
		view->selectNone ();
		// The items now have other rows, so they are found by identity and selected again; a
		// repeated command then moves the same items.
		for (int32 row = 0; row < visibleList->countRows (); row++)
			if (moved.containsIdentical (visibleList->itemAt (row)))
			{
				view->selectRow (row);
				view->makeCellVisible (0, row);
			}
	}
	itemsChanged ();
	return true;
}

void UCustomViewSetupController::objectChanged (CmObject* object, int32 message)
{
	if (!object)
		return;
	if (object == static_cast<CmObject*> (settings))
	{
		// The whole setup may have been replaced, so the old selection no longer means the same
		// items.
		refreshLists (true);
		return;
	}
	if (!object->isKindOf ("UValue") || message != UValue::kChanged)
	{
		UDialogController::objectChanged (object, message);
		return;
	}
	auto* value = static_cast<UValue*> (object);
	const int32 tag = value->getTag ();
	if (tag == kCloseTag)
	{
		closeDialog ();
		return;
	}
	// The command values act when they are set, not when they fall back.
	if (value->getIntValue () == 0)
		return;
	switch (tag)
	{
	// Showing acts on the selection in the hidden list, hiding on that in the visible one.
	case kShowItems: toggleSelected (hiddenList); break;
	case kHideItems: toggleSelected (visibleList); break;
	case kMoveUp: moveSelected (true); break;
	case kMoveDown: moveSelected (false); break;
	default: UDialogController::objectChanged (object, message); break;
	}
}
