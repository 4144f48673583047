/*
 * Copies a command's visibility and first key onto a menu item; a command without the hideable
 * flag leaves the item's hidden state alone.
 */
#include "graphed/gapp.h"

#include "collect/cmlinkedlist.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/dialogs/umenu.h"

GApplication::GApplication (int32 mode, const char8* name) : UApplication (mode, name) {}

void GApplication::bindKeyCommand (UMenuItem* item, const char8* category, const char8* name)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* command = item && manager ? manager->findCommand (category, name) : nullptr;
	if (!command)
		return;
	if (command->hasHideableFlag ())
		item->setHidden (!command->isShown ());
	CmLinkedList bindings;
	// The first binding is read only when getKeyCommands reports true; otherwise the item keeps
	// its key code.
	if (manager->getKeyCommands (category, name, bindings))
		item->setKeyCode (static_cast<GKeyCommand*> (bindings.at (0))->getKey ());
}
