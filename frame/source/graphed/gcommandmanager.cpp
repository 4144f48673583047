#include "graphed/gcommandmanager.h"

#include "graphed/gcommand.h"
#include "graphed/gkeycommand.h"
#include "gui/dialogs/ukeycode.h"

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

GCommandManager::GCommandManager () : commands (0, 10), keyCommands (0, 10)
{
	commands.ownership = 2;
	keyCommands.ownership = 2;
}

GCommandManager::~GCommandManager ()
{
	keyCommands.removeAll ();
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

// ---- Key commands ----

namespace {

int32 compareTexts (const String& a, const String& b)
{
	const char8* x = a.text8 ();
	const char8* y = b.text8 ();
	return std::strcmp (x ? x : "", y ? y : "");
}

} // namespace

bool GCommandManager::addKeyCommand (const char8* category, const char8* name, const UKeyCode& key)
{
	if (key.character == 0 && key.virtualKey == 0)
		return true;
	if (findKeyCommand (key))
		return false;
	GKeyCommand* binding = new (std::nothrow) GKeyCommand (category, name, key);
	if (!binding)
		return false;
	// Kept by category, then name, so the keys of one command lie together.
	int32 at = 0;
	for (; at < keyCommands.getCount (); at++)
	{
		auto* other = static_cast<GKeyCommand*> (keyCommands.at (at));
		int32 order = compareTexts (other->getCategory (), binding->getCategory ());
		if (order == 0)
			order = compareTexts (other->getName (), binding->getName ());
		if (order > 0)
			break;
	}
	bool added = keyCommands.insertAt (at, binding);
	binding->release ();
	return added;
}

bool GCommandManager::getKeyCommands (const char8* category, const char8* name, CmContainer& list) const
{
	if (!category || !name)
		return false;
	bool found = false;
	for (int32 i = 0; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (textIs (binding->getCategory (), category) && textIs (binding->getName (), name))
			found = list.add (binding) || found;
	}
	return found;
}

GKeyCommand* GCommandManager::findKeyCommand (const UKeyCode& key) const
{
	uint32 code = GKeyCommand::keyCode (key);
	for (int32 i = 0; i < keyCommands.getCount (); i++)
	{
		auto* binding = static_cast<GKeyCommand*> (keyCommands.at (i));
		if (binding->getCode () == code)
			return binding;
	}
	return nullptr;
}
