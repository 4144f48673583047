#pragma once
// GCommandManager: the process-wide register of the editor framework's
// commands, where values and menus find a command by category and name.

#include "collect/cmarray.h"
#include "collect/cmobject.h"

class CmContainer;
class GCommand;
class GKeyCommand;
struct UKeyCode;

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

	// ---- Key commands ----
	// Binds the key to the command (category, name); the first binding of a
	// key wins, so a key bound already is refused (false). A key of no
	// character and no virtual key binds nothing (true).
	bool addKeyCommand (const char8* category, const char8* name, const UKeyCode& key);
	// The binding of the key, in the order bindings are kept (by category,
	// then name); borrowed; null when the key is not bound.
	GKeyCommand* findKeyCommand (const UKeyCode& key) const;
	// Adds the bindings of the command (category, name) to the list, in the
	// order they are kept; false when it has none.
	bool getKeyCommands (const char8* category, const char8* name, CmContainer& list) const;
	// ---- End of key commands ----

private:
	CmArray commands;
	// ---- Key commands ----
	CmArray keyCommands;  // owning, of GKeyCommand
	// ---- End of key commands ----
};
