#pragma once
// GCommandManager: the process-wide register of the editor framework's
// commands, where values and menus find a command by category and name.

#include "collect/cmarray.h"
#include "collect/cmobject.h"

class GCommand;

// One per process, made on first use and released at exit. Belongs to the
// GUI thread.
class GCommandManager: public CmObject
{
public:
	DECLARE_FCLASS (GCommandManager, CmObject)

	GCommandManager ();
	~GCommandManager () override;

	// Borrowed; null once shutdown has begun.
	static GCommandManager* instance ();

	// Keeps a reference; false for null or a command already registered.
	bool addCommand (GCommand* command);
	bool removeCommand (GCommand* command);
	// The first command of that category and name (exact, case-sensitive);
	// borrowed; null when none or either text is null.
	GCommand* findCommand (const char8* category, const char8* name) const;
	int32 countCommands () const { return commands.getCount (); }

private:
	CmArray commands;
};
