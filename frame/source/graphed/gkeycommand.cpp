#include "graphed/gkeycommand.h"

#include "gui/dialogs/ukeycode.h"

GKeyCommand::GKeyCommand (const char8* category, const char8* name, const UKeyCode& key)
: category (category ? category : ""), name (name ? name : ""), code (keyCode (key))
{
}

CmObject* GKeyCommand::clone ()
{
	auto* copy = new GKeyCommand (category.text8 (), name.text8 (), UKeyCode ());
	copy->code = code;
	return copy;
}

UKeyCode GKeyCommand::getKeyCode () const
{
	return UKeyCode (static_cast<char16> (code & 0xFFFF), static_cast<uint8> (code >> 16), static_cast<uint8> (code >> 24));
}

uint32 GKeyCommand::keyCode (const UKeyCode& key)
{
	UKeyCode normal = key;
	normal.normalize ();
	return static_cast<uint32> (normal.modifiers) << 24 | static_cast<uint32> (normal.virtualKey) << 16 |
	       normal.character;
}
