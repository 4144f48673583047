#pragma once
// GKeyCommand: one key bound to one command, known by the command's category
// and name and by the key's code.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "gui/dialogs/ukeycode.h"

// Identity object, reference counted; owned by the command manager's list of
// bindings (or of pending bindings). GUI thread only.
class GKeyCommand: public CmObject
{
public:
	DECLARE_CMCLASS (GKeyCommand, CmObject)

	// A zero key, code 0 and empty texts.
	GKeyCommand ();
	// Null texts give empty ones. The key is kept as passed, except that an
	// upper-case letter among the characters 0-255 is kept in lower case; the
	// code is keyCode of the key as passed.
	GKeyCommand (const char8* category, const char8* name, const UKeyCode& key);

	const String& getCategory () const { return category; }
	const String& getName () const { return name; }
	const UKeyCode& getKey () const { return key; }
	uint32 getCode () const { return code; }
	// Rebinds the key to another command name (the manager's rename).
	void setName (const char8* text);

	// Equal bindings belong to the same command: category and name, not the key.
	bool isEqual (CmObject* other) override;
	// Category first, then name, so that the keys of one command lie together.
	int32 compare (CmObject* other) override;
	// Two archive texts (category, name), then three key bytes: a character
	// above 255 as its low byte, its high byte and the modifiers | 0x80 (the
	// virtual key is not kept); any other as character, virtual key, modifiers.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	CmObject* clone () override;

	// The code of a key in its canonical form (UKeyCode::normalize):
	// modifiers << 24 | virtual key << 16 | character.
	static uint32 keyCode (const UKeyCode& key);

private:
	UKeyCode key;
	uint32 code = 0;
	String category;
	String name;
};
