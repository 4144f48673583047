#include "graphed/gkeycommandimport.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/utranslator.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace gkeycommandimport_detail {

// The longest line kept, as the reader's 1024-byte buffer holds it.
constexpr size_t kLineBytes = 1023;

// The text form's lines, read from the stream one chunk at a time: a file
// that is no key-commands text is refused after its first chunk, not after
// all of it was read into memory.
class LineReader
{
public:
	explicit LineReader (FStream* stream) : stream (stream) { stream->rewind (); }

	bool atEnd () { return position >= filled && !refill (); }

	// A line ends after a line feed, at a NUL, or after 1024 bytes, the last
	// of which is lost. A carriage return before the line feed ends the text;
	// a bare line feed stays in it.
	std::string readLine ()
	{
		std::string line;
		bool ended = false;
		while (!atEnd () && line.size () < kLineBytes)
		{
			char8 c = chunk[position++];
			if (c == 0)
			{
				ended = true;
				break;
			}
			line.push_back (c);
			if (c == '\n')
			{
				ended = true;
				break;
			}
		}
		if (!ended && line.size () == kLineBytes && !atEnd ())
			position++;
		if (line.size () >= 2 && line.compare (line.size () - 2, 2, "\r\n") == 0)
			line.resize (line.size () - 2);
		return line;
	}

private:
	bool refill ()
	{
		if (streamEnded)
			return false;
		int32 got = 0;
		if (stream->read (chunk, sizeof (chunk), &got) != 0 || got <= 0)
		{
			streamEnded = true;
			return false;
		}
		filled = std::min (size_t (got), sizeof (chunk));
		position = 0;
		return true;
	}

	FStream* stream;
	char8 chunk[4096];
	size_t filled = 0;
	size_t position = 0;
	bool streamEnded = false;
};

// The line cut at its double quotes, empty pieces dropped.
std::vector<std::string> piecesOf (const std::string& line)
{
	std::vector<std::string> pieces;
	size_t start = 0;
	for (;;)
	{
		size_t quote = line.find ('"', start);
		std::string piece = line.substr (start, quote == std::string::npos ? std::string::npos : quote - start);
		if (!piece.empty ())
			pieces.push_back (piece);
		if (quote == std::string::npos)
			break;
		start = quote + 1;
	}
	return pieces;
}

// The key text of piece 4 as the version reads it.
std::string keyTextOf (std::string piece, float version)
{
	if (!piece.empty () && (piece[0] == '\n' || piece[0] == '\r'))
		return std::string ();
	// Version 1.0 files wrote the keypad keys by their character alone.
	if (version <= 1.0f && (piece == "/" || piece == "*" || piece == "-" || piece == "+" || piece == "."))
		piece = "Pad " + piece;
	// Shift with an arrow key is never imported.
	if (piece.find ("Arrow") != std::string::npos && piece.find ("Shift") != std::string::npos)
		return std::string ();
	return piece;
}

void showRefusal (const char16* message)
{
	UAlertController::showAlert (FTranslationTable::lookup (message), 0, nullptr, nullptr, nullptr, nullptr);
}

bool restoreTree (GCommandManager& manager, FStream* stream, const char8* rootName)
{
	stream->rewind ();
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	if (!tree)
		return false;
	bool read;
	{
		FAttrXmlContext context (stream, false);
		read = context.read (rootName, tree);
	}
	return read && manager.restoreAttributes (tree);
}

} // namespace gkeycommandimport_detail

using namespace gkeycommandimport_detail;

FFileType& getKeyCommandsFileType ()
{
	static FFileType type (u"Key Commands File", u"TEXT", u"key", u"key", nullptr, nullptr);
	return type;
}

FFileType& getMacroCommandsFileType ()
{
	static FFileType type (u"Macro Commands File", u"TEXT", u"mac", u"mac", nullptr, nullptr);
	return type;
}

// Built with the start-up objects, as the selector's list needs them.
static FFileType& keyCommandsFileTypeMade = getKeyCommandsFileType ();
static FFileType& macroCommandsFileTypeMade = getMacroCommandsFileType ();

KeyCommandsText readKeyCommandsText (GCommandManager& manager, FStream* stream)
{
	if (!stream)
		return KeyCommandsText::kNotKeyCommands;
	LineReader reader (stream);
	if (reader.readLine ().empty ())
		return KeyCommandsText::kNotKeyCommands;
	std::string header = reader.readLine ();
	if (header.empty () || header.compare (0, 19, "# Key Commands File") != 0)
		return KeyCommandsText::kNotKeyCommands;
	std::string versionLine = reader.readLine ();
	if (versionLine.empty ())
		return KeyCommandsText::kWrongVersion;
	float version = 0;
	if (versionLine.compare (0, 10, "# Version:") == 0)
		if (std::sscanf (versionLine.c_str (), "# Version: %f", &version) != 1)
			version = 0;
	if (!(version > 0) || version > 1.1f)
		return KeyCommandsText::kWrongVersion;

	bool firstEntry = true;
	std::string category, name, keyText;
	while (!reader.atEnd ())
	{
		std::string line = reader.readLine ();
		if (!line.empty () && line[0] == '#')
			continue;
		std::vector<std::string> pieces = piecesOf (line);
		if (pieces.size () > 0)
		{
			category = pieces[0];
			name.clear ();
		}
		if (pieces.size () > 2)
		{
			name = pieces[2];
			keyText.clear ();
		}
		if (pieces.size () > 4)
			keyText = keyTextOf (pieces[4], version);
		GCommand* command = manager.findCommand (category.c_str (), name.c_str ());
		if (!command)
			continue;
		if (firstEntry)
		{
			// The file replaces the whole set: a command it does not name keeps no key.
			firstEntry = false;
			manager.clearKeyCommands ();
		}
		String text (keyText.c_str ());
		text.makeWide ();
		UKeyCode key;
		key.fromString (text.text16 (), false);
		manager.removeKeyCommandForKey (key);
		manager.addKeyCommand (category.c_str (), name.c_str (), key);
		GCommandManager::updateMenuShortcuts (command, key);
	}
	return KeyCommandsText::kAccepted;
}

bool importKeyCommandsFile (GCommandManager* manager, FPath* path)
{
	if (!manager || !path || !nativeFileSystem)
		return false;
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
	if (!stream)
		return false;
	bool result;
	if (path->getFileType ().getExtension () == getMacroCommandsFileType ().getExtension ())
		result = restoreTree (*manager, stream, "MacroCommands");
	else if (restoreTree (*manager, stream, "KeyCommands"))
		result = true;
	else
	{
		KeyCommandsText outcome = readKeyCommandsText (*manager, stream);
		nativeFileSystem->closeStream (stream);
		if (outcome == KeyCommandsText::kNotKeyCommands)
			showRefusal (u"This is not a key commands file!");
		else if (outcome == KeyCommandsText::kWrongVersion)
			showRefusal (u"Cannot import this version of key commands file!");
		return outcome == KeyCommandsText::kAccepted;
	}
	nativeFileSystem->closeStream (stream);
	return result;
}

bool importKeyCommands (GCommandManager* manager)
{
	if (!manager)
		return false;
	CmLinkedList types;
	types.append (&getKeyCommandsFileType ());
	types.append (&getMacroCommandsFileType ());
	FNPath* path = selectFileDialog (FTranslationTable::lookup (u"Import Key Commands"), &types, 0, nullptr, 0, nullptr);
	if (!path)
		return false;
	bool result = importKeyCommandsFile (manager, path);
	path->release ();
	return result;
}
