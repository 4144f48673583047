#include "graphed/gcommandmanager.h"

#include "graphed/gcommand.h"

#include <cstring>
#include <new>

namespace {

FObject* theManager = nullptr;

bool textIs (const String& text, const char8* expected)
{
	const char8* own = text.text8 ();
	return std::strcmp (own ? own : "", expected) == 0;
}

} // namespace

GCommandManager::GCommandManager () : commands (0, 10)
{
	commands.ownership = 2;
}

GCommandManager::~GCommandManager ()
{
	commands.removeAll ();
}

GCommandManager* GCommandManager::instance ()
{
	if (!theManager && !isShuttingDown ())
	{
		theManager = new (std::nothrow) GCommandManager ();
		if (theManager)
			addSingleton (&theManager);
	}
	return static_cast<GCommandManager*> (theManager);
}

bool GCommandManager::addCommand (GCommand* command)
{
	if (!command || commands.indexOf (command) >= 0)
		return false;
	return commands.add (command);
}

bool GCommandManager::removeCommand (GCommand* command)
{
	return command && commands.remove (command);
}

GCommand* GCommandManager::findCommand (const char8* category, const char8* name) const
{
	if (!category || !name)
		return nullptr;
	for (int32 i = 0; i < commands.getCount (); i++)
	{
		auto* command = static_cast<GCommand*> (commands.at (i));
		if (textIs (command->getCategory (), category) && textIs (command->getName (), name))
			return command;
	}
	return nullptr;
}
