/*
 * Keeps menus as trees of items and, while a menu is realized, mirrors them in a native menu.
 * realize builds the native side from the top down, kPresent marks items that have a native entry,
 * and the setters pass later changes on through sendChange. A chosen item runs from popup or
 * performKey through select to its handler as "MenuSelect"; updateState asks the same handler with
 * "MenuCanSelect" whether the item is enabled. A menu holds a reference to each item in its list.
 * Components use the same objects through the IPlug interfaces, where UPluginMenuTarget turns
 * handler messages into target calls.
 */
#include "gui/dialogs/umenu.h"

#include "base/fattributetable.h"
#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/app/languagetable.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <new>

namespace {

// An identifier from its 16 bytes in stored order, constant-initialised.
constexpr FUID idFromBytes (const uint8 (&b)[16])
{
	// The first three fields are stored low byte first, the rest high byte first. Bytes 00 to 07
	// give 0x03020100 and 0x05040706, and bytes 08 to 0B give 0x08090A0B.
	return FUID (uint32 (b[0]) | uint32 (b[1]) << 8 | uint32 (b[2]) << 16 | uint32 (b[3]) << 24,
	             uint32 (b[4]) << 16 | uint32 (b[5]) << 24 | uint32 (b[6]) | uint32 (b[7]) << 8,
	             uint32 (b[8]) << 24 | uint32 (b[9]) << 16 | uint32 (b[10]) << 8 | uint32 (b[11]),
	             uint32 (b[12]) << 24 | uint32 (b[13]) << 16 | uint32 (b[14]) << 8 | uint32 (b[15]));
}

constexpr uint8 kPlugMenuItemBytes[16] = {0x93, 0x94, 0x2E, 0x62, 0x65, 0x00, 0xF6, 0x41,
                                          0xB1, 0xDF, 0x3C, 0xC2, 0x22, 0x93, 0xCC, 0xE6};
constexpr uint8 kPlugMenuBytes[16] = {0x04, 0x09, 0xEF, 0x12, 0xEE, 0x61, 0xBC, 0x43,
                                      0x81, 0xEF, 0xD6, 0x28, 0x35, 0x44, 0xBC, 0xB1};
constexpr uint8 kPlugPopupMenuBytes[16] = {0xE1, 0xA5, 0x7A, 0xCD, 0x7D, 0x8C, 0x41, 0x43,
                                           0xAA, 0x35, 0xED, 0x30, 0x19, 0x17, 0x1C, 0x07};

// A title of 100 characters stays whole; one of 120 is cut to 96 and three dots, 99 in all.
constexpr int32 kMaxTitleLength = 100;
constexpr int32 kCutTitleLength = 96;
constexpr const char16* kSeparatorTitle = u"~-~";

// Item ids are process-wide and reused. The set is never destroyed: items
// released at exit still give their ids back.
IDSet& itemIds ()
{
	static IDSet* ids = new IDSet (100, 256);
	return *ids;
}

// Components create empty items and menus by the interface identifiers.
FUnknown* createPlugMenuItem ()
{
	// The caller receives the creation reference. The cast names the base through which the object
	// is handed out as FUnknown.
	UMenuItem* item = new (std::nothrow) UCommandMenuItem (nullptr, 0, nullptr, nullptr, 0);
	return item ? static_cast<IPlugMenuItem*> (item) : nullptr;
}

FUnknown* createPlugMenu ()
{
	UMenu* menu = new (std::nothrow) UMenu (nullptr, 0, nullptr);
	return menu ? static_cast<IPlugMenu*> (menu) : nullptr;
}

} // namespace

constinit const FUID IPlugMenuItem::iid = idFromBytes (kPlugMenuItemBytes);
constinit const FUID IPlugMenu::iid = idFromBytes (kPlugMenuBytes);
constinit const FUID IPlugPopupMenu::iid = idFromBytes (kPlugPopupMenuBytes);
constinit const FUID IPlugMenuTarget::iid (0x5C1E0B37, 0x9A4D4F26, 0x8E7B21D4, 0x63F0A95B);

MetaClass UMenuItem::metaClass ("UMenuItem", nullptr, nullptr, &CmObject::metaClass);
MetaClass UMenu::metaClass ("UMenu", nullptr, nullptr, &UMenuItem::metaClass);
MetaClass UCommandMenuItem::metaClass ("UCommandMenuItem", nullptr, nullptr, &UMenuItem::metaClass);
MetaClass UPluginMenuTarget::metaClass ("UPluginMenuTarget", nullptr, nullptr, &CmObject::metaClass);
namespace {
MetaClass plugMenuItemRecord (nullptr, &createPlugMenuItem, kPlugMenuItemBytes, &UCommandMenuItem::metaClass);
MetaClass plugMenuRecord (nullptr, &createPlugMenu, kPlugMenuBytes, &UMenu::metaClass);
}

UMenuItem* castToMenuItem (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UMenuItem::classID ()) ? static_cast<UMenuItem*> (cm) : nullptr;
}

UMenu* castToMenu (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UMenu::classID ()) ? static_cast<UMenu*> (cm) : nullptr;
}

UPluginMenuTarget* castToPluginMenuTarget (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UPluginMenuTarget::classID ()) ? static_cast<UPluginMenuTarget*> (cm) : nullptr;
}

GCommand* castToCommand (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (GCommand::classID ()) ? static_cast<GCommand*> (cm) : nullptr;
}

namespace {

bool isDoubleByteMode ()
{
	return isDoubleByteLanguage (LanguageSettings::instance ()->getUILanguageIndex ());
}

// The key the title was translated from; null when there is none.
const char16* untranslatedKey (const String& title)
{
	FTranslationTable* table = FTranslationTable::instance ();
	return table && !title.isEmpty () ? table->findKey (title.text16 ()) : nullptr;
}

char16 upper (char16 c)
{
	return c >= u'a' && c <= u'z' ? static_cast<char16> (c - u'a' + u'A') : c;
}

bool isAsciiLetterOrDigit (char16 c)
{
	return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

// Gives each item the first ASCII letter or digit of its title that no earlier item uses,
// regardless of case. "Open", "Options" and "Print" get O, p and r. The result depends on the
// whole list and its order, so the callers run it over all items again whenever one is added or
// shown.
void assignMnemonics (UMenuItem* const* items, int32 count)
{
	bool doubleByte = isDoubleByteMode ();
	std::vector<char16> used;
	for (int32 i = 0; i < count; i++)
	{
		UMenuItem* item = items[i];
		String source;
		// In a double-byte language the title may have no ASCII letters, so the letter comes from
		// the untranslated key or, failing that, from the command's name.
		if (!doubleByte)
			source = item->getTitle ();
		else if (const char16* key = untranslatedKey (item->getTitle ()))
			source.assign (key);
		else if (GCommand* command = castToCommand (item->getHandler ()))
			source = command->getName ();
		source.makeWide ();
		const char16* text = source.text16 ();
		char16 found = 0;
		for (int32 at = 0; text && text[at]; at++)
		{
			char16 c = text[at];
			if (isAsciiLetterOrDigit (c) && std::find (used.begin (), used.end (), upper (c)) == used.end ())
			{
				found = doubleByte ? upper (c) : c;
				break;
			}
		}
		if (found)
		{
			if (!item->hasFlag (UMenuItem::kNoMnemonics) && item->getMnemonic () != found)
				item->setMnemonic (found);
			// The letter is taken even when the item refuses mnemonics, so later items do not get
			// it either.
			used.push_back (upper (found));
		}
		else if (!item->hasFlag (UMenuItem::kNoMnemonics) && item->getMnemonic () != 0)
			item->setMnemonic (0);
	}
}

//------------------------------------------------------------------------
// UMenuItem
//------------------------------------------------------------------------

UMenuItem::UMenuItem (const char16* text, uint32 itemFlags, CmObject* itemIcon)
: flags (itemFlags & kFixedState ? itemFlags : itemFlags | kEnabled), id (itemIds ().allocateId ()), icon (itemIcon)
{
	// The id was taken from the shared set in the initializer and goes back in the destructor.
	// Unless kFixedState is given, the item starts enabled whatever the flags say; with it, the
	// creator must pass kEnabled itself.
	setTitle (text);
	if (icon)
		icon->addRef ();
}

UMenuItem::UMenuItem (const UMenuItem& other)
: CmObject (),
  IPlugMenuItem (),
  title (other.title),
  name (other.name),
  mnemonic (other.mnemonic),
  flags (other.flags),
  id (other.id),
  parent (other.parent),
  icon (other.icon),
  ownsId (false)
{
	// The copy has the same id but does not own it, so the id is given back once, by the original.
	// The parent is copied as well, although the parent's list does not contain the copy.
	// Attributes are left out.
	if (icon)
		icon->addRef ();
}

UMenuItem::~UMenuItem ()
{
	if (icon)
		icon->release ();
	if (ownsId)
		itemIds ().freeId (id);
	delete attributes;
}

tresult UMenuItem::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlugMenuItem::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugMenuItem*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

void UMenuItem::setEnabled (bool state)
{
	if (isEnabled () == state)
		return;
	// An item with kCannotDisable can be switched off only while it is also locked; enabling is
	// not restricted.
	if (!state && hasFlag (kCannotDisable) && !hasFlag (kLocked))
		return;
	setFlag (kEnabled, state);
	sendChange (kEnabledChanged);
}

void UMenuItem::setIcon (CmObject* newIcon)
{
	if (newIcon == icon)
		return;
	// The new icon is secured before the old one is let go, in case the old one holds the last
	// reference to it.
	if (newIcon)
		newIcon->addRef ();
	if (icon)
		icon->release ();
	icon = newIcon;
	// An entry already in a native menu shows the new icon.
	UMenu* menu = getParentMenu ();
	if (hasFlag (kPresent) && menu && menu->getPlatformMenu ())
		menu->getPlatformMenu ()->refreshItem (this);
}

void UMenuItem::setTitle (const char16* text)
{
	ConstString wanted (text ? text : u"");
	// An equal title is still assigned when it is stored narrow, so that it is wide afterwards and
	// text16 can be used on it.
	if (wanted.compare (title, kCaseSensitive) == 0 && title.isWideString ())
		return;
	if (wanted.length () > kMaxTitleLength)
	{
		title.assign (wanted.text16 (), kCutTitleLength);
		title.append (u"...");
	}
	else
		title.assign (wanted.text16 ());
	sendChange (kTitleChanged);
}

void UMenuItem::setMnemonic (char16 c)
{
	if (hasFlag (kNoMnemonics) || mnemonic == c)
		return;
	mnemonic = c;
	sendChange (kMnemonicChanged);
}

void UMenuItem::setHidden (bool state)
{
	if (hasFlag (kFixedVisibility) || isHidden () == state)
		return;
	// The flag changes before the native menu is told, so whoever reads the item during the update
	// sees the new state.
	setFlag (kHidden, state);
	// A hidden item is not in the native menu: showing it puts it back.
	UMenu* menu = getParentMenu ();
	if (!menu)
	{
		if (auto* bar = dynamic_cast<UMenuBar*> (parent))
			bar->showMenu (castToMenu (static_cast<CmObject*> (this)), !state);
		return;
	}
	// Hiding first asks the native menu to change the entry; only if it refuses is the entry taken
	// out. Removal clears kPresent, and that is what lets a later call with false insert the entry
	// again.
	if (state && hasFlag (kPresent) && !sendChange (kHiddenChanged))
		menu->showItem (this, false);
	else if (!state && !hasFlag (kPresent))
		menu->showItem (this, true);
}

// Passes one kind of change to the native bar or menu that shows the item. True also covers the
// case that there is nothing to update; false means the native side refused, which setHidden
// answers by removing the entry.
bool UMenuItem::sendChange (int32 change)
{
	// Only items present in a native menu have anything to tell.
	if (!hasFlag (kPresent))
		return true;
	if (UMenuBar* bar = castToMenuBar (parent))
	{
		IPlatformMenu* nativeBar = bar->getPlatformMenu ();
		if (!nativeBar)
			return true;
		if (!nativeBar->updateItem (this, change))
			return false;
		// A changed entry of a window's menu bar does not show until the bar is drawn again.
		nativeBar->redraw (bar->getWindow ());
		return true;
	}
	UMenu* menu = getParentMenu ();
	if (!menu || !menu->getPlatformMenu ())
		return true;
	return menu->getPlatformMenu ()->updateItem (this, change);
}

UMenu* UMenuItem::getParentMenu () const
{
	// Null for an item without a parent and also for one that stands directly in a menu bar.
	return castToMenu (parent);
}

void UMenuItem::setCheckedExclusive ()
{
	UMenu* menu = getParentMenu ();
	if (!menu)
		return;
	// All items of the menu are cleared, this one included, before it is checked, so at most one
	// is checked at the end.
	for (int32 i = 0; i < menu->countItems (); i++)
		menu->getItem (i)->setChecked (false);
	setChecked (true);
}

int32 UMenuItem::getIndexInParent () const
{
	UMenu* menu = getParentMenu ();
	if (!menu)
		return -1;
	for (int32 i = 0; i < menu->countItems (); i++)
		if (menu->getItem (i) == this)
			return i;
	// Reached by a copied item, whose parent link names a menu that lists only the original.
	return -1;
}

bool UMenuItem::hasFixedState () const
{
	if (hasFlag (kFixedState))
		return true;
	// A fixed state is inherited: one menu with the flag anywhere above fixes everything below it.
	for (UMenu* menu = getParentMenu (); menu; menu = menu->getParentMenu ())
		if (menu->hasFlag (kFixedState))
			return true;
	return false;
}

FSortedAttributeTable& UMenuItem::useAttributes ()
{
	// The table is made at first use, so most of an item's life can pass without one; the
	// destructor deletes it.
	if (!attributes)
		attributes = new FSortedAttributeTable;
	return *attributes;
}

UMenuItem* UMenuItem::fromInterface (FUnknown* unknown)
{
	return castToMenuItem (unknown);
}

int32 UMenuItem::getType ()
{
	// The submenu test comes first, so a menu is reported as such whatever its title is.
	if (getSubMenu ())
		return kSubMenu;
	return isSeparator () ? kSeparator : kPlain;
}

tresult UMenuItem::setTitleText (const char16* text)
{
	setTitle (text);
	return kResultOk;
}

IPlugMenu* UMenuItem::getParentPlugMenu ()
{
	UMenu* menu = getParentMenu ();
	return menu ? static_cast<IPlugMenu*> (menu) : nullptr;
}

int32 UMenuItem::getState ()
{
	return (isEnabled () ? kStateEnabled : 0) | (isChecked () ? kStateChecked : 0);
}

tresult UMenuItem::setState (int32 state)
{
	bool enable = (state & kStateEnabled) != 0;
	bool check = (state & kStateChecked) != 0;
	// setEnabled may decline to disable an item marked kCannotDisable; the result is kResultOk all
	// the same.
	if (enable != isEnabled ())
		setEnabled (enable);
	if (check != isChecked ())
		setChecked (check);
	return kResultOk;
}

tresult UMenuItem::setTarget (IPlugMenuTarget* target)
{
	if (!target)
	{
		setHandler (nullptr, false);
		return kResultOk;
	}
	UPluginMenuTarget* wrapper = new (std::nothrow) UPluginMenuTarget (target);
	if (!wrapper)
		return kResultFailed;
	// The item takes the wrapper's only reference.
	if (!setHandler (wrapper, true))
		wrapper->release ();
	return kResultOk;
}

IPlugMenuTarget* UMenuItem::getTarget ()
{
	CmObject* handler = getHandler ();
	// A handler set in another way is no wrapper and has no target to return, so the answer is
	// null.
	if (!handler || !handler->isKindOf (UPluginMenuTarget::classID ()))
		return nullptr;
	return static_cast<UPluginMenuTarget*> (handler)->getTarget ();
}

//------------------------------------------------------------------------
// UMenu
//------------------------------------------------------------------------

UMenu::UMenu (const char16* text, uint32 menuFlags, CmObject* menuIcon) : UMenuItem (text, menuFlags, menuIcon)
{
	items.reserve (10);
}

UMenu::UMenu (const UMenu& other) : UMenuItem (other), IPlugMenu (), items (other.items)
{
	// The copy lists the same item objects with a reference of its own. Their parent remains the
	// original menu, which is why the destructor and removeItem clear a parent only when it is
	// this menu.
	for (UMenuItem* item : items)
		item->addRef ();
}

UMenu::~UMenu ()
{
	// Whoever keeps menus (the window manager) lets go of this one.
	if (gApplication)
		gApplication->removeObject (this);
	// The native side goes first, since unrealize walks the items and resets their flags.
	unrealize ();
	std::vector<UMenuItem*> old;
	// The list is emptied before the items are released, so code that runs during a release finds
	// no half-destroyed entries in this menu.
	old.swap (items);
	for (UMenuItem* item : old)
	{
		if (item->getParent () == this)
			item->setParent (nullptr);
		item->release ();
	}
}

CmObject* UMenu::clone ()
{
	return new (std::nothrow) UMenu (*this);
}

tresult UMenu::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlugMenu::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugMenu*> (this);
		return kResultOk;
	}
	if (iid && IPlugPopupMenu::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugPopupMenu*> (this);
		return kResultOk;
	}
	return UMenuItem::queryInterface (iid, obj);
}

bool UMenu::updateState ()
{
	if (hasFlag (kLocked))
		return false;
	if (!hasFixedState ())
	{
		// The loop runs over a copy of the list because a handler may change the menu while it
		// answers.
		for (UMenuItem* item : std::vector<UMenuItem*> (items))
		{
			if (item->updateState ())
				item->setEnabled (true);
			else if (!item->getSubMenu ())
				item->setEnabled (false); // a sub-menu has set its own state
		}
		CmObject* p = getParent ();
		// A menu is enabled when it has items, even if all of them are disabled. One that stands
		// directly in the menu bar keeps the state it has.
		if (!p || !p->isKindOf (UMenuBar::classID ()))
			setEnabled (!items.empty ());
	}
	return isEnabled ();
}

void UMenu::realize ()
{
	if (realized)
		return;
	// Mnemonics are set before the native entries exist, so the entries are inserted with them and
	// no separate updates are sent.
	assignMnemonics (items.data (), countItems ());
	platformMenu = createPlatformMenu (this);
	if (!platformMenu)
		return;
	// Set only once a native menu exists; after a failed creation the menu stays unrealized and a
	// later call tries again.
	realized = true;
	for (UMenuItem* item : items)
		if (!item->isHidden ())
			addNative (item);
	platformMenu->complete ();
}

void UMenu::unrealize ()
{
	if (!realized)
		return;
	// Submenus are unrealized on the way down, and clearing kPresent stops sendChange from
	// addressing entries that are about to vanish.
	for (UMenuItem* item : items)
	{
		item->unrealize ();
		item->setFlag (kPresent, false);
	}
	// The whole native menu goes at once.
	platformMenu->release ();
	platformMenu = nullptr;
	realized = false;
}

void UMenu::addNative (UMenuItem* item)
{
	// A submenu builds its own native menu first, so that it is there when its entry is inserted.
	// If the insertion fails, kPresent stays clear and the item does not count in native
	// positions.
	item->realize ();
	if (platformMenu->insertItem (item, getNativePosition (item), 0))
		item->setFlag (kPresent, true);
}

int32 UMenu::getNativePosition (const UMenuItem* item) const
{
	// Only present items before this one count. If A, B and C are listed and B is hidden and
	// absent, C has list index 2 but native position 1.
	int32 position = 0;
	for (UMenuItem* other : items)
	{
		if (other == item)
			break;
		if (other->hasFlag (kPresent))
			position++;
	}
	return position;
}

uintptr_t UMenu::getNativeHandle () const
{
	return platformMenu ? platformMenu->getNativeHandle () : 0;
}

UMenuItem* UMenu::findByNativeId (uintptr_t handle, uint32 itemId) const
{
	for (UMenuItem* item : items)
	{
		if (item->isHidden ())
			continue;
		if (UMenu* sub = item->getSubMenu ())
		{
			if (UMenuItem* found = sub->findByNativeId (handle, itemId))
				return found;
		}
		else if (item->getId () == itemId && getNativeHandle () == handle)
			return item;
	}
	return nullptr;
}

// Shows the menu at a point and returns the flat index of the chosen item, or -1 when the menu is
// empty or nothing was chosen. With outItem the caller gets the item and no message is sent;
// otherwise the item is selected here. outTag and outItem are written only after a choice.
int32 UMenu::popup (const UPoint& where, int32 checkIndex, int32* outTag, int32 preselectTag, UMenuItem** outItem)
{
	if (items.empty ())
		return -1;
	if (checkIndex != -1)
		if (UMenuItem* checked = getItem (checkIndex))
			checked->setChecked (true);
	// A handler may release the menu while it runs, so the menu holds itself until the last line.
	addRef ();
	bool wasRealized = realized;
	realize ();
	if (gController)
		gController->setInMenu (true);
	if (preselectTag != kNoPreselect && platformMenu)
		if (UMenuItem* preselected = findItem (preselectTag))
			for (UMenuItem* at = preselected; at && at != this;)
			{
				UMenu* menu = at->getParentMenu ();
				if (!menu)
					break;
				if (IPlatformMenu* native = menu->getPlatformMenu ())
					native->setDefaultItem (0, static_cast<uint32> (menu->getNativePosition (at)));
				at = menu;
			}
	UMenuItem* chosen = platformMenu ? platformMenu->trackPopup (this, where, 0) : nullptr;
	int32 result = -1;
	if (chosen)
	{
		// Selecting can remove the item from its menu; this reference keeps it until the work is
		// done. It is given back below, so an item passed out through outItem is borrowed.
		chosen->addRef ();
		// The keys may have changed while the menu was open.
		if (gController)
			gController->refreshModifiers ();
		if (outTag)
			*outTag = chosen->getTag ();
		// Taken before select, because the handler may change the menu and with it the index.
		result = getFlatIndex (chosen);
		if (outItem)
			*outItem = chosen;
		else
			chosen->select ();
		chosen->release ();
	}
	if (gController)
		gController->setInMenu (false);
	// A menu that had no native side before loses it again; one that was realized already keeps
	// it.
	if (!wasRealized)
		unrealize ();
	release ();
	return result;
}

namespace {

// Whether menu is sub or lies anywhere below it. Searched down the items: an
// item in two menus keeps only the last as its parent, so the way up misses
// the others.
bool holds (UMenu* sub, UMenu* menu)
{
	if (sub == menu)
		return true;
	for (int32 i = 0; i < sub->countItems (); i++)
		if (UMenu* inner = sub->getItem (i)->getSubMenu ())
			if (holds (inner, menu))
				return true;
	return false;
}

// A menu placed in itself or in one of its own sub-menus would make every
// walk (count, find, realize, keys) recurse without end.
bool isMenuOrParentOf (UMenuItem* item, UMenu* menu)
{
	UMenu* sub = item->getSubMenu ();
	return sub && holds (sub, menu);
}

} // namespace

// Takes over the caller's reference in every case: a refused item is released here and must not be
// used after a null result. An index below 0 or past the end appends.
UMenuItem* UMenu::insertItem (UMenuItem* item, int32 index)
{
	if (!item)
		return nullptr;
	if (isMenuOrParentOf (item, this))
	{
		item->release ();
		return nullptr;
	}
	// A submenu follows the menu it is put into, so mnemonics are off throughout or not at all at
	// the moment of insertion.
	if (item->getSubMenu ())
		item->setFlag (kNoMnemonics, hasFlag (kNoMnemonics));
	if (index < 0 || index >= countItems ())
		items.push_back (item);
	else
		items.insert (items.begin () + index, item);
	item->setParent (this);
	if (realized && !item->isHidden ())
	{
		// The new item is in the list already, so it gets its mnemonic and its native position
		// together with the others.
		assignMnemonics (items.data (), countItems ());
		addNative (item);
	}
	return item;
}

bool UMenu::removeItem (UMenuItem* item)
{
	auto at = std::find (items.begin (), items.end (), item);
	if (at == items.end ())
		return true;
	if (realized && item->hasFlag (kPresent))
	{
		// The native entry goes while the item is still listed, because getNativePosition counts
		// the entries before it.
		if (platformMenu->removeItem (item, getNativePosition (item)))
			item->setFlag (kPresent, false);
		item->unrealize ();
	}
	items.erase (at);
	if (item->getParent () == this)
		item->setParent (nullptr);
	// This may be the last reference, so a caller without one of its own must not touch the item
	// afterwards.
	item->release ();
	return true;
}

bool UMenu::removeAllItems ()
{
	// removeItem erases a listed item in any case, even if the native removal fails, so the loop
	// ends.
	while (!items.empty ())
		removeItem (items.front ());
	return true;
}

void UMenu::showItem (UMenuItem* item, bool show)
{
	// Without a native menu nothing needs doing here: realize reads the hidden flags when it
	// builds one.
	if (!realized || !item)
		return;
	if (!show && item->hasFlag (kPresent))
	{
		if (platformMenu->removeItem (item, getNativePosition (item)))
			item->setFlag (kPresent, false);
		item->unrealize ();
	}
	else if (show && !item->hasFlag (kPresent))
	{
		assignMnemonics (items.data (), countItems ());
		addNative (item);
	}
}

UMenuItem* UMenu::getItem (int32 index) const
{
	if (index < 0 || index >= countItems ())
		return nullptr;
	return items[static_cast<size_t> (index)];
}

UMenuItem* UMenu::findItem (int32 tag) const
{
	// The menu's own items are searched before any submenu, so a direct item wins over a nested
	// one with the same tag. Separators are passed over, as their tag of 0 would match a search
	// for 0.
	for (UMenuItem* item : items)
		if (!item->isSeparator () && item->getTag () == tag)
			return item;
	for (UMenuItem* item : items)
		if (UMenu* sub = item->getSubMenu ())
			if (UMenuItem* found = sub->findItem (tag))
				return found;
	return nullptr;
}

UMenuItem* UMenu::findItemById (uint32 itemId) const
{
	// Goes down in list order, entering a submenu right after testing its own id.
	for (UMenuItem* item : items)
	{
		if (item->getId () == itemId)
			return item;
		if (UMenu* sub = item->getSubMenu ())
			if (UMenuItem* found = sub->findItemById (itemId))
				return found;
	}
	return nullptr;
}

UMenuItem* UMenu::findItemByName (const char8* text) const
{
	for (UMenuItem* item : items)
		if (item->hasName (text))
			return item;
	return nullptr;
}

bool UMenuItem::hasName (const char8* text) const
{
	ConstString wanted (text);
	if (!name.isEmpty ())
		return name.compare (wanted, kCaseInsensitive) == 0;
	// An item without a name goes by the key its title was translated from, so it can be found by
	// the same name in every language. The derived name is not stored here.
	String derived;
	deriveName (derived);
	return derived.compare (wanted, kCaseInsensitive) == 0;
}

void UMenuItem::deriveName (String& out) const
{
	if (const char16* key = untranslatedKey (title))
		out.assign (key);
	else
		out = title;
}

bool UMenuItem::getPath (String& path)
{
	std::vector<const String*> names;
	UMenuItem* at = this;
	while (true)
	{
		// The derived name is stored because the list keeps pointers to it; from then on a new
		// title no longer changes the name.
		if (at->name.isEmpty ())
			at->deriveName (at->name);
		names.push_back (&at->name);
		UMenu* up = at->getParentMenu ();
		if (!up)
			break;
		at = up;
	}
	bool inBar = castToMenuBar (at->getParent ()) != nullptr;
	path.assign (inBar ? u"/MainMenu/" : u"");
	path.makeWide ();
	// Names were gathered from the item upwards and are written in reverse: "/MainMenu/File/Open"
	// with true below a menu bar, "File/Open" with false elsewhere.
	for (auto name = names.rbegin (); name != names.rend (); ++name)
	{
		if (name != names.rbegin ())
			path.append (u"/");
		path.append (**name);
	}
	return inBar;
}

UMenuItem* UMenu::findItemByTitle (const char16* text) const
{
	ConstString wanted (text);
	for (UMenuItem* item : items)
		if (item->getTitle ().compare (wanted, kCaseSensitive) == 0)
			return item;
	return nullptr;
}

bool UMenu::flatWalk (int32& index, const UMenuItem* wanted, UMenuItem*& found) const
{
	// Counts flat items down: stops at the wanted item, or at index 0 when
	// no item is wanted.
	for (UMenuItem* item : items)
	{
		if (UMenu* sub = item->getSubMenu ())
		{
			// The counter is shared with the submenu, whose items take the place of the submenu
			// itself. For A, a submenu with B and C, then D, index 2 drops to 1 at A and 0 at B,
			// so C is found.
			if (sub->flatWalk (index, wanted, found))
				return true;
			continue;
		}
		if (wanted ? item == wanted : index == 0)
		{
			found = item;
			return true;
		}
		index--;
	}
	return false;
}

int32 UMenu::countFlatItems () const
{
	int32 count = 0;
	// Counts as flatWalk does: submenus give their contents but not themselves, and separators and
	// hidden items are included. A, a submenu with B and C, then D make 4.
	for (UMenuItem* item : items)
		count += item->getSubMenu () ? item->getSubMenu ()->countFlatItems () : 1;
	return count;
}

UMenuItem* UMenu::getFlatItem (int32 index) const
{
	if (index < 0)
		return nullptr;
	UMenuItem* found = nullptr;
	flatWalk (index, nullptr, found);
	return found;
}

int32 UMenu::getFlatIndex (const UMenuItem* item) const
{
	// flatWalk never compares a submenu with the wanted item, so a menu has no flat index.
	if (!item || item->isKindOf (UMenu::classID ()))
		return -1;
	int32 counter = 0;
	UMenuItem* found = nullptr;
	if (!flatWalk (counter, item, found))
		return -1;
	// The walk counted down from 0 over the items before it.
	return -counter;
}

int32 UMenu::countAllItems () const
{
	// Submenus count as well as their contents: A, a submenu with B and C, then D make 5, one more
	// than countFlatItems gives.
	int32 count = countItems ();
	for (UMenuItem* item : items)
		if (UMenu* sub = item->getSubMenu ())
			count += sub->countAllItems ();
	return count;
}

int32 UMenu::countVisibleItems () const
{
	int32 count = 0;
	for (UMenuItem* item : items)
	{
		if (UMenu* sub = item->getSubMenu ())
			count += sub->countVisibleItems ();
		else if (!item->isHidden ())
			count++;
	}
	return count;
}

bool UMenu::performKey (const UKeyCode& key)
{
	for (UMenuItem* item : std::vector<UMenuItem*> (items))
	{
		UKeyCode itemKey;
		// isEqual normalizes both keys, so 'a' and virtual key 145 match. The first match in list
		// order wins, submenus being searched where they stand.
		if (item->getKeyCode (itemKey) && itemKey.isEqual (key))
		{
			item->select ();
			return true;
		}
		if (UMenu* sub = item->getSubMenu ())
			if (sub->performKey (key))
				return true;
	}
	return false;
}

bool UMenu::hasSelectableItem ()
{
	if (hasFlag (kLocked) || hasFlag (kHidden))
		return false;
	if (hasFixedState ())
		return isEnabled ();
	// Asks the items as updateState does but leaves their enabled flags alone, and stops at the
	// first that can be selected.
	for (UMenuItem* item : std::vector<UMenuItem*> (items))
	{
		if (UMenu* sub = item->getSubMenu ())
		{
			if (sub->hasSelectableItem ())
				return true;
		}
		else if (item->updateState ())
			return true;
	}
	return false;
}

bool UMenu::cleanUp ()
{
	if (hasFlag (kNoCleanUp))
		return true;
	for (UMenuItem* item : items)
	{
		UMenu* sub = item->getSubMenu ();
		if (!sub || sub->hasFlag (kNoCleanUp))
			continue;
		// The submenu is cleaned before it is counted: one that holds nothing but separators has
		// them hidden first and then counts 0. Submenus are only hidden here and not shown again.
		sub->cleanUp ();
		if (sub->countVisibleItems () == 0 && !sub->hasFlag (kFixedVisibility) && !sub->isHidden ())
			sub->setHidden (true);
	}

	// A separator needs a visible item that is no separator before it.
	UMenuItem* previous = nullptr;
	// Separators come after the submenus because their place depends on what is still visible.
	// Separator, A, separator, separator, B, separator leaves A, one separator and B; the last one
	// is hidden after the loop.
	for (UMenuItem* item : items)
	{
		if (item->isSeparator () && !item->hasFlag (kFixedVisibility))
		{
			bool wanted = previous && !previous->isSeparator ();
			if (item->isHidden () == wanted)
				item->setHidden (!wanted);
		}
		if (!item->isHidden ())
			previous = item;
	}
	if (previous && previous->isSeparator () && !previous->hasFlag (kFixedVisibility))
		previous->setHidden (true);
	return true;
}

UMenuItem* UMenu::insertCommandItem (int32 index, const char16* text, int32 tag, CmObject* handler, CmObject* itemIcon,
                                     uint32 itemFlags)
{
	if (!text)
		return nullptr;
	UCommandMenuItem* item = new (std::nothrow) UCommandMenuItem (text, tag, handler, itemIcon, itemFlags);
	return item ? insertItem (item, index) : nullptr;
}

void UMenu::appendCommandItems (const char16* const* titles)
{
	if (!titles)
		return;
	// The list of titles must end with a null pointer.
	for (; *titles; titles++)
		appendCommandItem (*titles, 0, nullptr);
}

UMenu* UMenu::fromInterface (FUnknown* unknown)
{
	return castToMenu (unknown);
}

// Builds a new menu of fresh items rather than sharing the old ones, leaving out hidden items and
// those the filter or the options reject. The caller owns the result. It is null without a source
// or, with kDropEmpty, when nothing is left, which also removes empty submenus on every level.
UMenu* UMenu::createFilteredCopy (UMenu* source, uint32 copyFlags, int32 options, CmObjectFilter* filter)
{
	if (!source)
		return nullptr;
	UMenu* copy = new (std::nothrow) UMenu (source->getTitle ().text16 (), copyFlags, source->getIcon ());
	if (!copy)
		return nullptr;
	for (UMenuItem* item : std::vector<UMenuItem*> (source->items))
	{
		if (item->isHidden ())
			continue;
		if (UMenu* sub = item->getSubMenu ())
		{
			if (UMenu* subCopy = createFilteredCopy (sub, copyFlags, options, filter))
				copy->appendItem (subCopy);
			continue;
		}
		if (filter && !filter->accept (item))
			continue;
		// A separator without a handler answers false here, so it is dropped too unless its state
		// is fixed and enabled.
		if ((options & kOnlyEnabled) && !item->updateState ())
			continue;
		// The copy uses the same handler without a reference, so the handler must live as long as
		// the copy. Key codes are not carried over.
		UMenuItem* made = copy->appendCommandItem (item->getTitle ().text16 (), item->getTag (), item->getHandler (),
		                                          item->getIcon ());
		if (made && item->isChecked ())
			made->setChecked (true);
	}
	if ((options & kDropEmpty) && copy->countItems () == 0)
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

tresult UMenu::popUp (int32 x, int32 y, int32 checkIndex, int32* outTag, int32 preselectTag)
{
	// kResultFalse covers both an empty menu and one closed without a choice.
	return popup (UPoint (x, y), checkIndex, outTag, preselectTag) >= 0 ? kResultOk : kResultFalse;
}

tresult UMenu::insertPlugItem (IPlugMenuItem* plugItem, int32 index)
{
	if (!plugItem)
		return insertCommandItem (index, kSeparatorTitle, 0, nullptr) ? kResultOk : kResultFailed;
	UMenuItem* item = UMenuItem::fromInterface (plugItem);
	// Tested here as well because insertItem would release the item on refusal, while the
	// component's reference must stay untouched.
	if (!item || isMenuOrParentOf (item, this))
		return kInvalidArgument;
	// The component keeps its own reference; the menu takes one of its own.
	item->addRef ();
	insertItem (item, index);
	return kResultOk;
}

UMenuItem* UMenu::addCommand (const char8* category, const char8* commandName, const char16* text, int32 index,
                             int32 tag, CmObject* itemIcon)
{
	if (!category || !*category || !commandName || !*commandName)
		return nullptr;
	GCommandManager* manager = GCommandManager::instance ();
	if (!manager)
		return nullptr;
	// The command registered already, or a new one with this title.
	GCommand* command = manager->addCommand (category, commandName, text, UKeyCode ());
	if (!command)
		return nullptr;
	String title (text ? text : u"");
	if (title.isEmpty ())
		title = command->getTitle ();
	title.makeWide ();
	uint32 itemFlags = 0;
	// A command that cannot be hidden gives an item whose visibility is fixed; otherwise a command
	// not shown at present starts hidden.
	if (!command->isHideable ())
		itemFlags = UMenuItem::kFixedVisibility;
	else if (!command->isShown ())
		itemFlags = UMenuItem::kHidden;
	UCommandMenuItem* item = new (std::nothrow) UCommandMenuItem (title.text16 (), tag, command, itemIcon, itemFlags);
	if (!item)
		return nullptr;
	// The first key bound to the command, a letter shown in upper case.
	CmLinkedList bindings;
	if (manager->getKeyCommands (category, commandName, bindings))
	{
		UKeyCode key = static_cast<GKeyCommand*> (bindings.at (0))->getKey ();
		if (key.character >= u'a' && key.character <= u'z')
			key.character = static_cast<char16> (key.character - 32);
		item->setKeyCode (key);
	}
	return insertItem (item, index);
}

IPlugMenuItem* UMenu::addCommand (const char8* category, const char8* commandName, int32 index)
{
	UMenuItem* item = addCommand (category, commandName, nullptr, index);
	return item ? static_cast<IPlugMenuItem*> (item) : nullptr;
}

tresult UMenu::removePlugItem (IPlugMenuItem* plugItem)
{
	UMenuItem* item = UMenuItem::fromInterface (plugItem);
	if (!item)
		return kInvalidArgument;
	// An item that is not in this menu is left alone, and the result is still kResultOk.
	removeItem (item);
	return kResultOk;
}

tresult UMenu::removeAllPlugItems ()
{
	removeAllItems ();
	return kResultOk;
}

IPlugMenuItem* UMenu::findPlugItem (int32 tag)
{
	UMenuItem* item = findItem (tag);
	return item ? static_cast<IPlugMenuItem*> (item) : nullptr;
}

IPlugMenuItem* UMenu::getPlugItem (int32 index)
{
	UMenuItem* item = getItem (index);
	return item ? static_cast<IPlugMenuItem*> (item) : nullptr;
}

IPlugMenuItem* UMenu::getFlatPlugItem (int32 index)
{
	UMenuItem* item = getFlatItem (index);
	return item ? static_cast<IPlugMenuItem*> (item) : nullptr;
}

int32 UMenu::getFlatPlugIndex (IPlugMenuItem* plugItem)
{
	UMenuItem* item = UMenuItem::fromInterface (plugItem);
	return item ? getFlatIndex (item) : -1;
}

//------------------------------------------------------------------------
// UCommandMenuItem
//------------------------------------------------------------------------

UCommandMenuItem::UCommandMenuItem (const char16* text, int32 itemTag, CmObject* itemHandler, CmObject* itemIcon,
                                    uint32 itemFlags)
: UMenuItem (text, itemFlags, itemIcon), handler (itemHandler), tag (itemTag)
{
	// A creator's flags never claim a handler the item does not own.
	setFlag (kOwnsHandler, false);
}

UCommandMenuItem::UCommandMenuItem (const UCommandMenuItem& other)
: UMenuItem (other), handler (other.handler), tag (other.tag), keyCode (other.keyCode)
{
	// Each copy of an item that owns its handler needs a reference of its own, since every one of
	// them releases it in the destructor.
	if (handler && hasFlag (kOwnsHandler))
		handler->addRef ();
}

UCommandMenuItem::~UCommandMenuItem ()
{
	if (handler && hasFlag (kOwnsHandler))
		handler->release ();
}

CmObject* UCommandMenuItem::clone ()
{
	return new (std::nothrow) UCommandMenuItem (*this);
}

bool UCommandMenuItem::isSeparator () const
{
	// The title alone decides, so setting this text turns an item into a separator and another
	// text turns it back.
	return title.compare (ConstString (kSeparatorTitle), kCaseSensitive) == 0;
}

void UCommandMenuItem::setChecked (bool state)
{
	if (isChecked () == state)
		return;
	setFlag (kChecked, state);
	sendChange (kCheckedChanged);
}

// With owned the item takes over the caller's reference and adds none; otherwise the handler is
// borrowed and must outlive its use here.
bool UCommandMenuItem::setHandler (CmObject* newHandler, bool owned)
{
	CmObject* old = hasFlag (kOwnsHandler) ? handler : nullptr;
	// The new handler is in place before the old one is released, so code run by that release does
	// not find the old one here.
	handler = newHandler;
	setFlag (kOwnsHandler, owned && newHandler);
	if (old && old != newHandler)
		old->release ();
	return true;
}

void UCommandMenuItem::setKeyCode (const UKeyCode& key)
{
	// The fields are compared as they stand, not with isEqual, so a change of form alone, such as
	// 'a' to 'A', is stored and sent on.
	if (key.character == keyCode.character && key.virtualKey == keyCode.virtualKey && key.modifiers == keyCode.modifiers)
		return;
	keyCode = key;
	sendChange (kKeyChanged);
}

bool UCommandMenuItem::getKeyCode (UKeyCode& key) const
{
	// Modifiers alone are no key; the caller's key is then left unchanged.
	if (keyCode.character == 0 && keyCode.virtualKey == 0)
		return false;
	key = keyCode;
	return true;
}

// Sends the handler a message with the item and its tag and returns its answer, or 0 without a
// handler or when no message could be made.
int32 UCommandMenuItem::tellHandler (const char8* messageId)
{
	if (!handler)
		return 0;
	// The handler may drop the item from its menu while it answers.
	TRefHolder<CmObject> keep (this);
	FMessage* message = new (std::nothrow) FMessage (messageId);
	if (!message)
		return 0;
	message->setObject ("MenuItem", this, false);
	message->setInt64 ("Tag", tag);
	int32 result = handler->handleMessage (message);
	message->release ();
	return result;
}

bool UCommandMenuItem::updateState ()
{
	if (hasFlag (kFixedState))
		return isEnabled ();
	if (!handler)
		return false;
	// The answer 1 enables the item, 100 keeps the state it has, and anything else disables it.
	// UPluginMenuTarget sends 100 when its target does not implement the question.
	int32 answer = tellHandler ("MenuCanSelect");
	if (answer == 100)
		return isEnabled ();
	return answer == 1;
}

bool UCommandMenuItem::select ()
{
	if (handler)
		tellHandler ("MenuSelect");
	return true;
}

//------------------------------------------------------------------------
// UPluginMenuTarget
//------------------------------------------------------------------------

UPluginMenuTarget::UPluginMenuTarget (IPlugMenuTarget* menuTarget) : target (menuTarget)
{
	if (target)
		target->addRef ();
}

UPluginMenuTarget::~UPluginMenuTarget ()
{
	if (target)
		target->release ();
}

int32 UPluginMenuTarget::handleMessage (FMessage* message)
{
	bool selecting = message->isMessage ("MenuSelect");
	// The answer follows the codes that updateState reads. Without a target the result is -1,
	// which it takes as disabled.
	if (!selecting && !message->isMessage ("MenuCanSelect"))
		return 0;
	if (!target)
		return -1;
	UMenuItem* item = castToMenuItem (message->getObject ("MenuItem"));
	if (selecting)
	{
		if (item)
			target->execute (static_cast<IPlugMenuItem*> (item));
		return 1;
	}
	if (!item)
		return 0;
	// kResultOk becomes 1 and kNotImplemented becomes 100, so a target that does not decide leaves
	// the item as it is; every other result disables it.
	tresult answer = target->update (static_cast<IPlugMenuItem*> (item));
	if (answer == kResultOk)
		return 1;
	return answer == kNotImplemented ? 100 : 0;
}
