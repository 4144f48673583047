/*
 * Implements an integer value whose number picks an item of a menu, by flat position or, in tag
 * mode, by the item's tag. Lookup, stepping and text input branch on that mode, and user edits go
 * out through setIntAndEdit. The range is derived from the menu, so updateRange has to run again
 * after the items or the mode change; setMenu does this itself, as do the popup calls when popup
 * messages are on. buildMenu turns a value of another kind into a temporary menu by running
 * through its range.
 */
#include "gui/app/umenuvalue.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "gui/app/uvalueproxy.h"
#include "gui/dialogs/umenu.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr uint8 kMenuValueInterfaceBytes[16] = {0x25, 0x8B, 0x28, 0x26, 0x39, 0x9C, 0xDA, 0x43,
                                                0x9C, 0x4C, 0xA1, 0x2D, 0xB6, 0x82, 0x16, 0x0E};
constexpr uint8 kMenuValueClassID[16] = {0x53, 0x80, 0x2A, 0x71, 0x33, 0xD7, 0xEE, 0x4F,
                                         0xB1, 0xA3, 0x5C, 0xBD, 0xC1, 0x7D, 0x05, 0x32};

constexpr const char16* kSeparatorTitle = u"~-~";
constexpr const char16* kNoItemText = u" - ";

FUnknown* createMenuValue ()
{
	UMenuValue* value = new (std::nothrow) UMenuValue (nullptr, 0);
	// The class inherits FUnknown along more than one path, so the cast names the IValue path; a
	// plain conversion would be ambiguous.
	return value ? static_cast<IValue*> (value) : nullptr;
}

bool isSeparatorTitle (const String& title)
{
	return title.compare (ConstString (kSeparatorTitle), kCaseSensitive) == 0;
}

// The smallest and largest tag over the items that are no sub-menus.
void collectTagRange (UMenu* menu, bool& any, int32& low, int32& high)
{
	for (int32 i = 0; i < menu->countItems (); i++)
	{
		UMenuItem* item = menu->getItem (i);
		if (UMenu* sub = item->getSubMenu ())
		{
			collectTagRange (sub, any, low, high);
			continue;
		}
		int32 tag = item->getTag ();
		// The first tag found seeds both ends, so the initial zeros never count as tags: 5, 9 and
		// 7 give 5 to 9, not 0 to 9. The flag is passed on into sub-menus, so one range spans the
		// whole tree.
		low = any ? std::min (low, tag) : tag;
		high = any ? std::max (high, tag) : tag;
		any = true;
	}
}

} // namespace

constinit const FUID IMenuValue::iid (uint32 (0x26288B25), uint32 (0x9C3943DA), uint32 (0x9C4CA12D),
                                      uint32 (0xB682160E));

MetaClass UMenuValue::metaClass ("UMenuValue", &createMenuValue, kMenuValueClassID, &UIntValue::metaClass);

//------------------------------------------------------------------------
// UMenuValue
//------------------------------------------------------------------------

UMenuValue::UMenuValue (UMenu* newMenu, uint32 flags) : UIntValue (0, 1), menuFlags (flags)
{
	// The flags are already set at this point, which matters because setMenu ends in updateRange
	// and that reads the tag mode.
	setMenu (newMenu);
}

UMenuValue::UMenuValue (const UMenuValue& other)
: UIntValue (other), IMenuValue (), menu (other.menu), menuFlags (other.menuFlags)
{
	// Both values now point to the same menu and each destructor releases it, so the copy needs
	// its own reference.
	if (menu)
		menu->addRef ();
}

UMenuValue::~UMenuValue ()
{
	if (menu)
		menu->release ();
}

CmObject* UMenuValue::clone ()
{
	return new (std::nothrow) UMenuValue (*this);
}

tresult UMenuValue::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IMenuValue::iid == iid)
	{
		addRef ();
		*obj = static_cast<IMenuValue*> (this);
		return kResultOk;
	}
	return UIntValue::queryInterface (iid, obj);
}

void UMenuValue::tellOwner (const char8* messageId)
{
	CmObject* target = castToCmObject (owner);
	if (!target)
		return;
	FMessage* message = new (std::nothrow) FMessage (messageId);
	if (!message)
		return;
	message->setObject ("Value", this, false);
	target->handleMessage (message);
	message->release ();
}

void UMenuValue::beforePopup ()
{
	if ((menuFlags & kPopupMessages) && owner)
	{
		// The owner is told first because its handler may change the menu; the range is then taken
		// from the result.
		tellOwner ("MenuValueBeforePopup");
		updateRange ();
	}
	if ((menuFlags & kRefreshBeforePopup) && menu)
		menu->updateState ();
}

void UMenuValue::afterPopup ()
{
	if ((menuFlags & kPopupMessages) && owner)
	{
		tellOwner ("MenuValueAfterPopup");
		updateRange ();
	}
}

void UMenuValue::setMenu (UMenu* newMenu)
{
	// The new reference is taken before the old one is dropped, so passing the menu already held
	// cannot destroy it in between.
	if (newMenu)
		newMenu->addRef ();
	else
		newMenu = new (std::nothrow) UMenu (nullptr, 0, nullptr);
	if (menu)
		menu->release ();
	menu = newMenu;
	if (menu)
		menu->setFlag (UMenuItem::kNoMnemonics, true);
	updateRange ();
}

int32 UMenuValue::constrainValue (int32 v)
{
	// In tag mode the range holds just the lowest and highest tag. A number that belongs to no
	// item is kept as it is and simply selects nothing.
	return isTagMode () ? v : UIntValue::constrainValue (v);
}

int32 UMenuValue::currentPosition ()
{
	if (!isTagMode ())
		return value;
	UMenuItem* item = menu ? menu->findItem (value) : nullptr;
	return item ? menu->getFlatIndex (item) : -1;
}

void UMenuValue::step (int32 direction)
{
	if (!menu)
		return;
	int32 position = currentPosition ();
	// A tag that matches no item gives no place to step from. In flat mode -1 is a usable start:
	// an increment then tries position 0.
	if (position < 0 && isTagMode ())
		return;
	int32 count = menu->countFlatItems ();
	UMenuItem* item = nullptr;
	do
	{
		// Moves on until an item other than a separator turns up. With A, separator, B and
		// position 0, an increment passes 1 and lands on 2. Running off either end returns before
		// anything is set.
		position += direction;
		if (position < 0 || position >= count)
			return;
		item = menu->getFlatItem (position);
	} while (!item || item->isSeparator ());
	setIntAndEdit (isTagMode () ? item->getTag () : position);
}

void UMenuValue::decrement ()
{
	step (-1);
}

void UMenuValue::increment ()
{
	step (1);
}

UMenuItem* UMenuValue::getSelectedItem ()
{
	if (!menu)
		return nullptr;
	return isTagMode () ? menu->findItem (value) : menu->getFlatItem (value);
}

const String* UMenuValue::getSelectedItemExtraText ()
{
	UMenuItem* item = getSelectedItem ();
	return item ? &item->getName () : nullptr;
}

void UMenuValue::toString (String& text)
{
	// A formatter's text takes precedence; without a menu the caller's text is left untouched.
	if (formatterText (text) || !menu)
		return;
	UMenuItem* item = getSelectedItem ();
	if (item && !isSeparatorTitle (item->getTitle ()))
		text = item->getTitle ();
	else
		text = kNoItemText;
}

tresult UMenuValue::setText (const char16* text)
{
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	if (!menu || getMaxValue () == -1)
		return kResultFalse;
	ConstString wanted (text);
	int32 count = menu->countFlatItems ();
	for (int32 i = 0; i < count; i++)
	{
		UMenuItem* item = menu->getFlatItem (i);
		if (item && item->getTitle ().compare (wanted, kCaseSensitive) == 0)
		{
			// The match is stored in the form the mode expects: a title found at flat position 2
			// with tag 7 sets 7 in tag mode and 2 otherwise.
			setIntAndEdit (isTagMode () ? item->getTag () : i);
			return kResultOk;
		}
	}
	return kResultFalse;
}

IPlugMenu* UMenuValue::getMenuInterface ()
{
	return menu ? static_cast<IPlugMenu*> (menu) : nullptr;
}

void UMenuValue::updateRange ()
{
	if (isTagMode ())
	{
		bool any = false;
		int32 low = 0;
		int32 high = 0;
		if (menu)
			collectTagRange (menu, any, low, high);
		// A menu without items leaves both ends at 0 in tag mode.
		setMinValue (low);
		setMaxValue (high);
		return;
	}
	setMinValue (0);
	// An empty menu gives a maximum of -1, below the minimum. The test that follows then leaves
	// the value alone, since no position would be valid.
	setMaxValue (menu ? menu->countFlatItems () - 1 : -1);
	if (min <= max && value < min)
		setIntValue (min);
}

UMenuValue* UMenuValue::castToMenuValue (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UMenuValue::classID ()) ? static_cast<UMenuValue*> (cm) : nullptr;
}

UMenuValue* UMenuValue::castFrom (FUnknown* object)
{
	if (UMenuValue* direct = castToMenuValue (object))
		return direct;
	CmObject* cm = castToCmObject (object);
	if (!cm || !cm->isKindOf (UValueProxy::classID ()))
		return nullptr;
	UValue* target = static_cast<UValueProxy*> (cm)->getTarget ();
	// Follows one proxy only: a proxy whose target is another proxy gives null.
	return target ? castToMenuValue (static_cast<IValue*> (target)) : nullptr;
}

//------------------------------------------------------------------------
// buildMenu
//------------------------------------------------------------------------

UMenu* buildMenu (UValue* value, CmObject* target, int32 columns, bool noCheckMark)
{
	if (!value)
		return nullptr;
	if (UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value)))
	{
		UMenu* menu = menuValue->getMenu ();
		if (!menu)
			return nullptr;
		if (!noCheckMark)
		{
			// The own item list, not the flat one.
			int32 current = menuValue->getIntValue ();
			UMenuItem* item = menuValue->isTagMode () ? menu->findItem (current) : menu->getItem (current);
			if (item)
				item->setChecked (true);
		}
		// The caller releases the result in either case, so the value's own menu is handed out
		// with an extra reference, matching the one a new menu starts with.
		menu->addRef ();
		return menu;
	}

	// A single column is requested on the menu itself; for more columns the loop below marks
	// individual items.
	uint32 flags = UMenuItem::kNoMnemonics | (columns == 1 ? uint32 (UMenuItem::kColumnBreak) : 0u);
	UMenu* menu = new (std::nothrow) UMenu (nullptr, flags, nullptr);
	if (!menu)
		return nullptr;
	// The value runs through its range to name each item; nobody is told.
	bool notifying = !value->hasOptionBits (UValue::kNotificationOff);
	// The earlier state was noted above, so that a value whose notification was already off is not
	// switched on at the end.
	value->enableNotification (false);
	int32 saved = value->getIntValue ();
	int32 low = value->getMinValue ();
	int32 high = value->getMaxValue ();
	int32 count = 0;
	// The 64-bit counter lets the loop end when the maximum is INT32_MAX, where a 32-bit one would
	// overflow. An empty range, with the maximum below the minimum, yields an empty menu.
	for (int64 i = low; i <= high; i++, count++)
	{
		int32 n = static_cast<int32> (i);
		value->setIntValue (n);
		String text;
		value->toString (text);
		text.makeWide ();
		UMenuItem* item = menu->appendCommandItem (text.text16 (), n, target);
		if (!item)
			continue;
		// A separator at the very start or end divides nothing, so it is hidden; it stays in the
		// menu.
		if (item->isSeparator () && (n == low || n == high))
			item->setHidden (true);
		if (!noCheckMark && n == saved)
			item->setChecked (true);
		// Every columns-th item after the first starts a new column: with 3 columns and a range of
		// 0 to 7, items 3 and 6 do.
		if (columns > 1 && count > 0 && count % columns == 0)
			item->setFlag (UMenuItem::kColumnBreak, true);
	}
	// Must come before notification is switched back on, or listeners would hear of the restored
	// number.
	value->setIntValue (saved);
	if (notifying)
		value->enableNotification (true);
	return menu;
}

//------------------------------------------------------------------------
// UMenuValueRef
//------------------------------------------------------------------------

UMenuValueRef::UMenuValueRef (UMenuValue* menuValue) : value (menuValue)
{
	// No reference is taken, so the value has to outlive this object; the destructor calls it
	// again.
	if (value)
		value->beforePopup ();
}

UMenuValueRef::~UMenuValueRef ()
{
	if (value)
		value->afterPopup ();
}
