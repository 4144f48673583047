/*
 * Keeps an ordered list of referenced menus and mirrors those not hidden into a native menu bar
 * while that bar exists. realize builds the native bar from the list, unrealize drops it, and list
 * changes in between go through showMenu. The kPresent flag on a menu records that it sits in the
 * native bar, and native positions are counted from that flag, so flag and bar have to change
 * together. Keys and native commands are offered to the menus in list order until one takes them.
 * Components work on the same list through IPlugMenuBar.
 */
#include "gui/dialogs/umenubar.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmcontainer.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/dialogs/umenu.h"
#include "gui/os/win/uwindowsplatformmenu.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr uint8 kPlugMenuBarBytes[16] = {0x71, 0xAC, 0x76, 0xD1, 0x46, 0x05, 0xA3, 0x47,
                                         0x85, 0xB4, 0x95, 0x1A, 0xC8, 0xF9, 0x5A, 0xA8};

// Components reach the main menu bar by the interface identifier.
FUnknown* mainPlugMenuBar ()
{
	UMenuBar* bar = gController ? gController->getMenuBar () : nullptr;
	if (!bar)
		return nullptr;
	bar->addRef ();
	return static_cast<IPlugMenuBar*> (bar);
}

// The menus of a bar as they were when it was made.
class MenuIterator: public CmIterator
{
public:
	// Works on its own copy of the list, so menus added or removed later do not shift it. The
	// pointers carry no reference, so the menus have to outlive the iterator.
	explicit MenuIterator (std::vector<UMenu*> list) : CmIterator (nullptr), menus (std::move (list)) {}

	bool done () const override { return at < 0 || at >= static_cast<int32> (menus.size ()); }
	CmObject* next () override
	{
		CmObject* object = current ();
		if (!done ())
			at++;
		return object;
	}
	CmObject* previous () override
	{
		// Reads first, then steps, as next does. With three menus, last and three calls give
		// indexes 2, 1 and 0; then at is -1 and null follows. Past either end neither direction
		// moves until first or last is called.
		CmObject* object = current ();
		if (!done ())
			at--;
		return object;
	}
	CmObject* current () const override { return done () ? nullptr : menus[static_cast<size_t> (at)]; }
	void first () override { at = 0; }
	void last () override { at = static_cast<int32> (menus.size ()) - 1; }

private:
	std::vector<UMenu*> menus;
	int32 at = 0;
};

} // namespace

constinit const FUID IPlugMenuBar::iid (0xD176AC71, 0x054647A3, 0x85B4951A, 0xC8F95AA8);

MetaClass UMenuBar::metaClass ("UMenuBar", nullptr, nullptr, &CmObject::metaClass);
namespace {
MetaClass plugMenuBarRecord (nullptr, &mainPlugMenuBar, kPlugMenuBarBytes, &UMenuBar::metaClass);
}

UMenuBar* castToMenuBar (FUnknown* object)
{
	CmObject* cm = castToCmObject (object);
	return cm && cm->isKindOf (UMenuBar::classID ()) ? static_cast<UMenuBar*> (cm) : nullptr;
}

// nativeBar is left out and starts null, so kAttached is cleared to match; kLocked is copied.
UMenuBar::UMenuBar (const UMenuBar& other)
: CmObject (),
  IPlugMenuBar (),
  flags (other.flags & ~kAttached),
  menus (other.menus),
  window (other.window),
  windowMenu (other.windowMenu),
  applicationMenu (other.applicationMenu)
{
	// The menus stay the source's children; the copy only holds them.
	for (UMenu* menu : menus)
		menu->addRef ();
	// The copy keeps the window menu current as the source does; its end
	// leaves the desktop again.
	if (windowMenu && gDesktop)
		gDesktop->addDependent (this);
}

CmObject* UMenuBar::clone ()
{
	return new (std::nothrow) UMenuBar (*this);
}

CmIterator* UMenuBar::newIterator () const
{
	return new (std::nothrow) MenuIterator (menus);
}

UMenuBar::~UMenuBar ()
{
	// The desktop link and the native bar go first, while the list is still filled, because
	// unrealize walks it.
	leaveDesktop ();
	unrealize ();
	std::vector<UMenu*> old;
	old.swap (menus);
	for (UMenu* menu : old)
	{
		// A menu shared with a copied bar may have another parent, which has to stay.
		if (menu->getParent () == this)
			menu->setParent (nullptr);
		menu->release ();
	}
}

bool UMenuBar::addMenu (UMenu* menu)
{
	return insertMenu (menu, nullptr);
}

bool UMenuBar::insertMenu (UMenu* menu, UMenu* before)
{
	if (!menu)
		return false;
	// With a null before the search result is not used; a before that is not listed yields the
	// end, so both cases append.
	auto at = std::find (menus.begin (), menus.end (), before);
	menus.insert (before ? at : menus.end (), menu);
	menu->setParent (this);
	// Comes after the insertion because showMenu counts the position from the list.
	if (nativeBar && !menu->isHidden ())
		showMenu (menu, true);
	return true;
}

bool UMenuBar::setApplicationMenu (UMenu* menu)
{
	if (!menu)
		return false;
	// A plain pointer; the reference goes into the list through addMenu. The flag is set first so
	// that it is in place when the menu is realized.
	applicationMenu = menu;
	menu->setFlag (UMenuItem::kFixedState, true);
	return addMenu (menu);
}

bool UMenuBar::removeMenu (UMenu* menu)
{
	auto at = std::find (menus.begin (), menus.end (), menu);
	// An unlisted menu also answers true, though no reference passes to the caller; removePlugMenu
	// checks the list itself for that reason.
	if (at == menus.end ())
		return true;
	// The menu must still be in the list here, or nativePosition would count the present menus
	// behind it as well.
	if (nativeBar)
		showMenu (menu, false);
	menus.erase (at);
	if (menu->getParent () == this)
		menu->setParent (nullptr);
	if (applicationMenu == menu)
		applicationMenu = nullptr;
	// The caller may release the window menu now: nothing may still reach it.
	if (windowMenu == menu)
		leaveDesktop ();
	return true;
}

bool UMenuBar::addWindowMenu (UMenu* menu)
{
	if (!menu || windowMenu)
		return false;
	addMenu (menu);
	windowMenu = menu;
	if (gDesktop)
		gDesktop->addDependent (this);
	return true;
}

void UMenuBar::leaveDesktop ()
{
	// windowMenu also marks that the bar is registered with the desktop, so a second call does
	// nothing.
	if (!windowMenu)
		return;
	windowMenu = nullptr;
	if (gDesktop)
		gDesktop->removeDependent (this);
}

void UMenuBar::showMenu (UMenu* menu, bool show)
{
	if (!nativeBar || !menu)
		return;
	if (!show)
	{
		// kPresent is cleared when the native bar gave the item up and set below when it took it,
		// so a repeated call neither removes nor inserts twice.
		if (menu->hasFlag (UMenuItem::kPresent) && nativeBar->removeItem (menu, nativePosition (menu)))
			menu->setFlag (UMenuItem::kPresent, false);
		menu->unrealize ();
	}
	else
	{
		assignMenuMnemonics ();
		menu->realize ();
		if (!menu->hasFlag (UMenuItem::kPresent) && nativeBar->insertItem (menu, nativePosition (menu), 0))
			menu->setFlag (UMenuItem::kPresent, true);
	}
	nativeBar->redraw (window);
}

bool UMenuBar::setLocked (bool state)
{
	if (isLocked () == state)
		return true;
	setFlag (kLocked, state);
	if (nativeBar)
		nativeBar->setLocked (state);
	for (UMenu* menu : menus)
	{
		menu->setFlag (UMenuItem::kLocked, state);
		if (!state)
			if (IPlatformMenu* native = menu->getPlatformMenu ())
				native->refreshItem (menu);
	}
	if (nativeBar)
		nativeBar->redraw (window);
	return true;
}

UMenu* UMenuBar::findMenuByHandle (uintptr_t handle) const
{
	for (UMenu* menu : menus)
		if (menu->getNativeHandle () == handle)
			return menu;
	return nullptr;
}

UMenu* UMenuBar::findMenuByName (const char8* name) const
{
	for (UMenu* menu : menus)
		if (menu->hasName (name))
			return menu;
	return nullptr;
}

// Empty parts are skipped, so "File//Recent" and "File/Recent/" find the same menu as
// "File/Recent"; a null path or a lone slash gives null.
UMenu* UMenuBar::findMenuByPath (const char8* path) const
{
	std::string text (path ? path : "");
	UMenu* found = nullptr;
	size_t start = 0;
	bool first = true;
	while (start <= text.size ())
	{
		size_t end = text.find ('/', start);
		if (end == std::string::npos)
			end = text.size ();
		std::string part = text.substr (start, end - start);
		start = end + 1;
		if (part.empty ())
			continue;
		if (first)
			found = findMenuByName (part.c_str ());
		else
		{
			UMenuItem* item = found->findItemByName (part.c_str ());
			found = item ? item->getSubMenu () : nullptr;
		}
		first = false;
		if (!found)
			return nullptr;
	}
	return found;
}

bool UMenuBar::cleanUpMenus ()
{
	if (nativeBar)
		nativeBar->setUpdating (false);
	for (UMenu* menu : menus)
		if (!menu->hasFlag (UMenuItem::kNoCleanUp))
			menu->cleanUp ();
	if (nativeBar)
	{
		nativeBar->setUpdating (true);
		nativeBar->redraw (window);
	}
	return true;
}

bool UMenuBar::performKey (const UKeyCode& key)
{
	if (hasFlag (kNoNativeBar) && key.virtualKey == 56 && key.character == 0)
		return true;
	// Runs over a copy because performing an item may add or remove menus.
	for (UMenu* menu : std::vector<UMenu*> (menus))
		if (menu->performKey (key))
			return true;
	return false;
}

tresult UMenuBar::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IPlugMenuBar::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugMenuBar*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

IPlugMenu* UMenuBar::getPlugMenu (int32 index)
{
	UMenu* menu = getMenu (index);
	return menu ? static_cast<IPlugMenu*> (menu) : nullptr;
}

IPlugMenu* UMenuBar::findPlugMenu (const char8* path)
{
	UMenu* menu = findMenuByPath (path);
	return menu ? static_cast<IPlugMenu*> (menu) : nullptr;
}

tresult UMenuBar::addPlugMenu (IPlugMenu* plugMenu)
{
	UMenu* menu = UMenu::fromInterface (plugMenu);
	if (!menu)
		return kResultFalse;
	// addMenu takes over a reference, and the component keeps its own.
	menu->addRef ();
	addMenu (menu);
	return kResultOk;
}

tresult UMenuBar::removePlugMenu (IPlugMenu* plugMenu)
{
	UMenu* menu = UMenu::fromInterface (plugMenu);
	if (!menu || std::find (menus.begin (), menus.end (), menu) == menus.end ())
		return kResultFalse;
	removeMenu (menu);
	// This is the list's reference, which removeMenu handed back.
	menu->release ();
	return kResultOk;
}

tresult UMenuBar::updatePlugMenus ()
{
	cleanUpMenus ();
	return 1;
}

void UMenuBar::assignMenuMnemonics ()
{
	std::vector<UMenuItem*> list (menus.begin (), menus.end ());
	assignMnemonics (list.data (), static_cast<int32> (list.size ()));
}

// Counts the present menus ahead of the given one. With A present, B hidden and C new, C gets
// position 1, not its list index 2.
int32 UMenuBar::nativePosition (const UMenu* menu) const
{
	int32 position = 0;
	for (UMenu* other : menus)
	{
		if (other == menu)
			break;
		if (other->hasFlag (UMenuItem::kPresent))
			position++;
	}
	return position;
}

void UMenuBar::realize ()
{
	realize (window);
}

bool UMenuBar::realize (UWindow* newWindow)
{
	window = newWindow;
	if (!nativeBar)
	{
		assignMenuMnemonics ();
		if (!hasFlag (kNoNativeBar))
			nativeBar = createPlatformMenu (this);
		if (nativeBar)
		{
			for (UMenu* menu : menus)
			{
				if (menu->isHidden ())
					continue;
				menu->realize ();
				// The flags set so far decide the position, so menus are appended in turn and
				// hidden ones leave no gap. kPresent has to be clear beforehand, as unrealize
				// leaves it.
				if (nativeBar->insertItem (menu, nativePosition (menu), 0))
					menu->setFlag (UMenuItem::kPresent, true);
			}
			nativeBar->attach (window);
			nativeBar->redraw (window);
		}
	}
	setFlag (kAttached, true);
	return true;
}

void UMenuBar::unrealize ()
{
	if (nativeBar)
	{
		// The native bar goes as a whole, so the flags are cleared without removing the items
		// singly.
		for (UMenu* menu : menus)
		{
			menu->unrealize ();
			menu->setFlag (UMenuItem::kPresent, false);
		}
		nativeBar->detach (window);
		nativeBar->release ();
		nativeBar = nullptr;
	}
	setFlag (kAttached, false);
}

bool UMenuBar::onMenuOpen (HMENU menu)
{
	if (!nativeBar || !menu)
		return false;
	for (UMenu* each : menus)
		if (IPlatformMenu* native = each->getPlatformMenu ())
			if (native->ownsHandle (menu))
			{
				each->updateState ();
				return true;
			}
	return false;
}

bool UMenuBar::onCommand (uintptr_t handle, uint32 itemId)
{
	if (!isRealized ())
		return false;
	for (UMenu* menu : menus)
		if (UMenuItem* item = menu->findByNativeId (handle, itemId))
		{
			// The edit commands go to the text being edited first.
			int32 tag = item->getTag ();
			// Tags 8 to 15 are offered to the active text field first. If there is none, the
			// message cannot be made or the field answers 0, the item is selected as usual.
			UView* field = gDesktop ? gDesktop->getActiveTextField () : nullptr;
			if (field && tag >= 8 && tag <= 15)
			{
				TRefHolder<UMenuItem> keep (item);
				FMessage* message = new (std::nothrow) FMessage ("MenuSelect");
				int32 handled = 0;
				if (message)
				{
					message->setInt64 ("Tag", tag);
					handled = field->handleMessage (message);
					message->release ();
				}
				if (handled != 0)
					return true;
			}
			item->select ();
			return true;
		}
	return false;
}

UMenu* UMenuBar::getMenu (int32 index) const
{
	if (index < 0 || index >= countMenus ())
		return nullptr;
	return menus[static_cast<size_t> (index)];
}
