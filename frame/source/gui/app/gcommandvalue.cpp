/*
 * Ties a value to an editor command by making the command its owner, given directly or looked up
 * by category and name.
 */
#include "gui/app/gcommandvalue.h"

#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"

GCommandValue::GCommandValue (GCommand* command)
{
	if (command)
		setOwner (command, 0, false);
}

GCommandValue::GCommandValue (const char8* category, const char8* name)
{
	GCommandManager* manager = GCommandManager::instance ();
	if (GCommand* command = manager ? manager->findCommand (category, name) : nullptr)
		setOwner (command, 0, false);
}

GCommand* GCommandValue::getCommand ()
{
	CmObject* object = castToCmObject (owner);
	// The class check must come before the cast, as an owner can be another kind of object.
	return object && object->isKindOf (GCommand::classID ()) ? static_cast<GCommand*> (object) : nullptr;
}
