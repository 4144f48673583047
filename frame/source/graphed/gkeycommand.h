#pragma once
// GKeyCommand: a key bound to a command, known by the command's category and
// name and by the key's code.

#include "base/fstring.h"
#include "collect/cmobject.h"

struct UKeyCode;

// Identity object, reference counted; owned by the command manager's list of
// bindings. GUI thread only.
class GKeyCommand: public CmObject
{
public:
	DECLARE_FCLASS (GKeyCommand, CmObject)

	// Null texts give empty ones; code is keyCode of the key.
	GKeyCommand (const char8* category, const char8* name, const UKeyCode& key);

	const String& getCategory () const { return category; }
	const String& getName () const { return name; }
	uint32 getCode () const { return code; }
	// The key in its canonical form.
	UKeyCode getKeyCode () const;

	CmObject* clone () override;

	// The code of a key in its canonical form (UKeyCode::normalize):
	// modifiers << 24 | virtual key << 16 | character.
	static uint32 keyCode (const UKeyCode& key);

private:
	String category;
	String name;
	uint32 code = 0;
};
