#include "gui/dialogs/umenubar.h"

#include "gui/dialogs/umenu.h"

UMenuBar::~UMenuBar ()
{
	std::vector<UMenu*> old;
	old.swap (menus);
	for (UMenu* menu : old)
	{
		if (menu->getParent () == this)
			menu->setParent (nullptr);
		menu->release ();
	}
}

void UMenuBar::addMenu (UMenu* menu)
{
	if (!menu)
		return;
	menus.push_back (menu);
	menu->setParent (this);
}

UMenu* UMenuBar::getMenu (int32 index) const
{
	if (index < 0 || index >= countMenus ())
		return nullptr;
	return menus[static_cast<size_t> (index)];
}
