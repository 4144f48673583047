#pragma once
// Importing a set of key commands or of macros from a file the user picks:
// the attribute-tree forms "KeyCommands" and "MacroCommands", and the
// line-oriented text form of key-commands files.

#include "base/ftypes.h"

class FFileType;
class FPath;
class FStream;
class GCommandManager;

// What the text form's reader made of a file.
enum class KeyCommandsText : int32
{
	kAccepted = 0,       // entries applied (possibly none)
	kNotKeyCommands = 1,  // no text line before the header, or no header
	kWrongVersion = 2    // no version line, or a version outside 0 < v <= 1.1
};

// "Key Commands File" (key) and "Macro Commands File" (mac).
FFileType& getKeyCommandsFileType ();
FFileType& getMacroCommandsFileType ();

// Asks for a file with the file selector and imports it into the manager.
// True when a file was read and accepted; false when the user cancelled, the
// file cannot be opened or was refused (refusals of the text form show a
// warning). GUI thread; modal.
bool importKeyCommands (GCommandManager* manager);
// The same for a file already chosen.
bool importKeyCommandsFile (GCommandManager* manager, FPath* path);
// Reads the text form from the stream's start and applies its entries. The
// manager's key commands change only once an entry names a known command.
KeyCommandsText readKeyCommandsText (GCommandManager& manager, FStream* stream);
