#pragma once
// GCommandValue: an on/off value whose owner is a command of the editor
// framework, so that a control bound to it reports its edits to the command.

#include "gui/app/uvalue.h"

class GCommand;

// The command is not counted: it must outlive the value while attached.
class GCommandValue: public UValue
{
public:
	DECLARE_FCLASS (GCommandValue, UValue)

	// A null command leaves the value without owner; tag 0.
	explicit GCommandValue (GCommand* command);
	// The command found by the command manager; none without a match.
	GCommandValue (const char8* category, const char8* name);

	// The owner when it is a command; borrowed.
	GCommand* getCommand ();
};
