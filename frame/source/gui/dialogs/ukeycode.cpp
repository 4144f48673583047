/*
 * Converts key codes to and from shortcut text, in English or in the user's language, and maps
 * positions of a keyboard grid to scan codes and characters. Named keys are numbered by their
 * place in one name table, letters and digits by their character plus 80, so both kinds fit one
 * byte. The translated names live in file-wide tables that buildKeyNameTables fills; until then
 * translated key names are neither written nor recognised.
 */
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/ukeynamesreset.h"

#include "base/fonetime.h"
#include "base/fstring.h"
#include "gui/app/uctrler.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"

#include <cstring>

namespace {

constexpr int32 kNumKeyNames = 71;

// A key's number is its place here plus one: "Backspace" is 1, "Space" 7, "F1" 40. Entries must
// keep their places, because normalize and fromString use 7 for the blank directly and the
// translated names run parallel.
const char8* const kKeyNames[kNumKeyNames] = {
    "Backspace", "Tab", "Clear", "Return", "Pause", "Esc", "Space", "Next", "End", "Home",
    "Left Arrow", "Up Arrow", "Right Arrow", "Down Arrow", "PgUp", "PgDown", "Select", "Print", "Enter",
    "Print Screen", "Insert", "Del", "Help", "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5", "Pad6", "Pad7",
    "Pad8", "Pad9", "Pad *", "Pad +", "Separator", "Pad -", "Pad .", "Pad /", "F1", "F2", "F3", "F4", "F5",
    "F6", "F7", "F8", "F9", "F10", "F11", "F12", "NumLock", "Scroll", "Shift", "Ctrl", "Alt", "Equals",
    "AppKey", "Play", "Stop", "Prev", "Next", "VolUp", "VolDown", "F13", "F14", "F15", "F16", "F17", "F18",
    "F19"};

// Modifier bits in the order they are written.
const uint8 kModifierOrder[4] = {UKeyCode::kControl, UKeyCode::kMeta, UKeyCode::kAlt, UKeyCode::kShift};

// Empty until the start-up procedure fills them; never rebuilt.
String translatedKeyNames[kNumKeyNames];
int32 translatedKeyCount = 0;
String translatedModifierNames[4];
int32 translatedModifierCount = 0;

const uint8 kGrid[5][18] = {
    {0x00, 0x56, 0x29, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x48, 0x45, 0x00},
    {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00},
    {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x2B, 0x47, 0x48, 0x49, 0x00},
    {0x3A, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x1C, 0x4B, 0x4C, 0x4D, 0x4A, 0x00},
    {0x2A, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x4F, 0x50, 0x51, 0x4E, 0x00, 0x00}};

// Lower-case letters are refused, so fromString raises the character before it asks.
bool isLetterOrDigit (char16 c)
{
	return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

char16 upperAscii (char16 c)
{
	return c >= u'a' && c <= u'z' ? static_cast<char16> (c - 32) : c;
}

// The translated name of the entry, or null while the tables are not built.
const String* translatedKeyName (int32 index)
{
	return index < translatedKeyCount ? &translatedKeyNames[index] : nullptr;
}

// The text up to "[Key]" when it stands after at least one character.
void cutKeySuffix (String& text)
{
	// "Home[Key]" becomes "Home". A marker at position 0 stays, as cutting there would leave no
	// name.
	int32 at = text.findNext (0, ConstString ("[Key]"));
	if (at > 0)
		text.remove (static_cast<uint32> (at));
}

bool textContains (const String& text, const String& part)
{
	// An empty part counts as not contained, so a modifier with an empty translated name sets no
	// bit.
	return !part.isEmpty () && text.findNext (0, part) >= 0;
}

OneTimeProcedure keyNameTablesStartup (true, &buildKeyNameTables, "UKeyCode", 50);

} // namespace

const char8* UKeyCode::getKeyName (uint8 key)
{
	return key >= 1 && key <= kNumKeyNames ? kKeyNames[key - 1] : nullptr;
}

char16 UKeyCode::virtualKeyCharacter (uint8 key)
{
	if (key < 128)
		return 0;
	// 145 gives 65, the letter A; 138 gives 58, which is neither letter nor digit, so the result
	// is 0.
	char16 c = static_cast<char16> (key - 80);
	return isLetterOrDigit (c) ? c : 0;
}

void UKeyCode::toString (String& result, bool translated, bool modifiersOnly) const
{
	result.assign ("");
	UKeyCode key = *this;
	// Normalizing a copy makes a plain 'a' and virtual key 145 write the same text.
	key.normalize ();

	if (key.modifiers != 0)
	{
		bool wrote = false;
		for (int32 i = 0; i < 4; i++)
		{
			uint8 bit = kModifierOrder[i];
			if ((key.modifiers & bit) == 0)
				continue;
			if (wrote)
				result.append ("+");
			if (translated)
			{
				if (i < translatedModifierCount)
					result.append (translatedModifierNames[i]);
			}
			else
				result.append (UController::getModifierText (bit));
			wrote = true;
		}
		// The names end here without a plus sign, which is added only in front of a key.
		if (modifiersOnly)
			return;
		if (wrote)
			result.append ("+");
	}
	else if (modifiersOnly)
		return;

	char16 keyCharacter = virtualKeyCharacter (key.virtualKey);
	if (keyCharacter != 0)
		result.append (keyCharacter);
	else if (key.virtualKey != 0)
	{
		if (translated)
		{
			if (const String* name = translatedKeyName (key.virtualKey - 1))
				result.append (*name);
		}
		else if (const char8* name = getKeyName (key.virtualKey))
			result.append (name);
	}

	if (key.virtualKey == 0 && key.character != 0)
		result.append (key.character);
	// Modifiers without a key have left a trailing plus sign by now, so the text is emptied again.
	if (key.virtualKey == 0 && key.character == 0)
		result.assign ("");
}

void UKeyCode::fromString (const char16* text, bool translated)
{
	character = 0;
	virtualKey = 0;
	modifiers = 0;
	if (!text || text[0] == 0)
		return;

	String all (text);
	if (translated)
	{
		for (int32 i = 0; i < translatedModifierCount; i++)
			if (textContains (all, translatedModifierNames[i]))
				modifiers |= kModifierOrder[i];
	}
	else
		modifiers = static_cast<uint8> (UController::parseModifierText (all.text8 ()));

	int32 length = all.length ();
	int32 start = 0;
	if (modifiers != 0)
	{
		// The key follows the last plus sign: in "Ctrl+Shift+A" that sign is at 10 and the key
		// starts at 11. With no plus sign the modifier name is itself the key, so "Shift" becomes
		// virtual key 54 without modifiers.
		int32 last = all.findPrev (length - 1, u'+');
		if (last < 0)
			modifiers = 0;
		else if (last == length - 1)
		{
			// "Ctrl++": the last "+" is the key.
			int32 before = last > 0 ? all.findPrev (last - 1, u'+') : -1;
			// For that text last is 5 and before is 4, so the key text starts at 5.
			start = before < 0 ? 0 : before + 1;
		}
		else
			start = last + 1;
	}

	String part (text + start);
	for (int32 i = 0; i < kNumKeyNames; i++)
	{
		if (translated)
		{
			const String* name = translatedKeyName (i);
			if (!name || !(*name == part))
				continue;
			virtualKey = static_cast<uint8> (i + 1);
			return;
		}
		if (part == kKeyNames[i])
		{
			virtualKey = static_cast<uint8> (i + 1);
			character = virtualKey == 7 ? u' ' : 0;
			return;
		}
	}

	if (part.length () == 1)
	{
		character = part.charAt16 (0);
		char16 upper = upperAscii (character);
		// 'a' gives 65 + 80 = 145 while character stays 'a'; a character such as '+' keeps virtual
		// key 0.
		if (isLetterOrDigit (upper))
			virtualKey = static_cast<uint8> ((upper + 80) & 255);
		else if (upper == u' ')
			virtualKey = 7;
	}
}

uint32 UKeyCode::getGridScanCode (uint32 row, uint32 column)
{
	return row < 5 && column < 18 ? kGrid[row][column] : 0;
}

bool UKeyCode::findGridPosition (uint32 scanCode, uint32& row, uint32& column)
{
	// The first match row by row wins: 0x1E gives row 3, column 1. Without a match row and column
	// stay untouched.
	for (uint32 r = 0; r < 5; r++)
		for (uint32 c = 0; c < 18; c++)
			if (kGrid[r][c] == scanCode)
			{
				row = r;
				column = c;
				return true;
			}
	return false;
}

char16 UKeyCode::getGridCharacter (const KeyPosition& position)
{
	uint32 scanCode = getGridScanCode (position.row, position.column);
	IPlatformEvents* events = MsEventHandler::instance ();
	char16 c = events ? static_cast<char16> (events->charFromScanCode (scanCode)) : 0;
	return c >= u'A' && c <= u'Z' ? static_cast<char16> (c + 32) : c;
}

const char16* UKeyCode::getGridCharacterText (const KeyPosition& position)
{
	static char16 buffer[2];
	// Two results cannot be held at once, since both pointers name the same buffer.
	buffer[0] = upperAscii (getGridCharacter (position));
	buffer[1] = 0;
	return buffer;
}

void forgetKeyNameTables ()
{
	// Resetting the counts is enough: lookups stop at the count, and the next build overwrites the
	// old strings.
	translatedKeyCount = 0;
	translatedModifierCount = 0;
}

bool buildKeyNameTables ()
{
	// The count is both the fill position and the mark that the table is built, so a repeated call
	// changes nothing.
	if (translatedKeyCount == 0)
		for (int32 i = 0; i < kNumKeyNames; i++)
		{
			String key (kKeyNames[i]);
			key.append ("[Key]");
			String name (FTranslationTable::lookup (key.text16 ()));
			cutKeySuffix (name);
			translatedKeyNames[translatedKeyCount++] = name;
		}
	if (translatedModifierCount == 0)
		for (int32 i = 0; i < 4; i++)
		{
			String key (UController::getModifierText (kModifierOrder[i]));
			key.append ("[Key]");
			String name (FTranslationTable::lookup (key.text16 ()));
			cutKeySuffix (name);
			translatedModifierNames[translatedModifierCount++] = name;
		}
	return true;
}
