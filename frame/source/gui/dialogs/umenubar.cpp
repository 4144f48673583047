#include "gui/dialogs/umenubar.h"

#include "gui/dialogs/umenu.h"
#include "gui/os/win/uwindowsplatformmenu.h"

#include <algorithm>
#include <string>

UMenuBar::~UMenuBar ()
{
	unrealize ();
	std::vector<UMenu*> old;
	old.swap (menus);
	for (UMenu* menu : old)
	{
		if (menu->getParent () == this)
			menu->setParent (nullptr);
		menu->release ();
	}
}

constinit const FUID IPlugMenuBar::iid (0x71AC76D1, 0x4605A347, 0x85B4951A, 0xC8F95AA8);

bool UMenuBar::addMenu (UMenu* menu)
{
	return insertMenu (menu, nullptr);
}

bool UMenuBar::insertMenu (UMenu* menu, UMenu* before)
{
	if (!menu)
		return false;
	auto at = std::find (menus.begin (), menus.end (), before);
	menus.insert (before ? at : menus.end (), menu);
	menu->setParent (this);
	if (nativeBar && !menu->isHidden ())
		showMenu (menu, true);
	return true;
}

bool UMenuBar::setApplicationMenu (UMenu* menu)
{
	if (!menu)
		return false;
	applicationMenu = menu;
	menu->setFlag (UMenuItem::kFixedState, true);
	return addMenu (menu);
}

bool UMenuBar::removeMenu (UMenu* menu)
{
	auto at = std::find (menus.begin (), menus.end (), menu);
	if (at == menus.end ())
		return true;
	if (nativeBar)
		showMenu (menu, false);
	menus.erase (at);
	if (menu->getParent () == this)
		menu->setParent (nullptr);
	if (applicationMenu == menu)
		applicationMenu = nullptr;
	return true;
}

void UMenuBar::showMenu (UMenu* menu, bool show)
{
	if (!nativeBar || !menu)
		return;
	if (!show)
	{
		if (menu->hasFlag (UMenuItem::kPresent) && nativeBar->removeItem (menu, nativePosition (menu)))
			menu->setFlag (UMenuItem::kPresent, false);
		menu->unrealize ();
	}
	else
	{
		menu->realize ();
		if (!menu->hasFlag (UMenuItem::kPresent) && nativeBar->insertItem (menu, nativePosition (menu), 0))
			menu->setFlag (UMenuItem::kPresent, true);
	}
	nativeBar->redraw (window);
}

bool UMenuBar::setLocked (bool state)
{
	if (locked == state)
		return true;
	locked = state;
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
	menu->release ();
	return kResultOk;
}

tresult UMenuBar::updatePlugMenus ()
{
	cleanUpMenus ();
	return 1;
}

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
		nativeBar = createPlatformMenu (this);
		if (nativeBar)
		{
			for (UMenu* menu : menus)
			{
				if (menu->isHidden ())
					continue;
				menu->realize ();
				if (nativeBar->insertItem (menu, nativePosition (menu), 0))
					menu->setFlag (UMenuItem::kPresent, true);
			}
			nativeBar->attach (window);
			nativeBar->redraw (window);
		}
	}
	realized = true;
	return true;
}

void UMenuBar::unrealize ()
{
	if (nativeBar)
	{
		for (UMenu* menu : menus)
		{
			menu->unrealize ();
			menu->setFlag (UMenuItem::kPresent, false);
		}
		nativeBar->detach (window);
		nativeBar->release ();
		nativeBar = nullptr;
	}
	realized = false;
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
	if (!realized)
		return false;
	for (UMenu* menu : menus)
		if (UMenuItem* item = menu->findByNativeId (handle, itemId))
		{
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
