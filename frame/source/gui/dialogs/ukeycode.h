#pragma once
// UKeyCode: one key with its modifiers, as the key routing passes it on and
// as shortcuts name it.

#include "base/ftypes.h"

class String;

// A position in the keyboard grid of PC scan codes.
struct KeyPosition
{
	uint32 row = 0;
	uint32 column = 0;

	bool operator== (const KeyPosition& other) const { return row == other.row && column == other.column; }
	bool operator!= (const KeyPosition& other) const { return !(*this == other); }
};

struct UKeyCode
{
	enum Modifier : uint8
	{
		kShift = 1,
		kAlt = 2,
		kControl = 4,
		kMeta = 8
	};

	char16 character = 0;  // 0 when the key is given by its virtual key
	uint8 virtualKey = 0;  // 1..71 named keys; 128 and above letters and digits (upper case + 80)
	uint8 modifiers = 0;

	UKeyCode () = default;
	UKeyCode (char16 c, uint8 key, uint8 mods) : character (c), virtualKey (key), modifiers (mods) {}

	// The canonical form: letters, digits and the blank by their virtual key;
	// Shift alone with a character that has no case counts as part of it.
	void normalize ()
	{
		char16 upper = toUpper (character);
		char16 lower = toLower (character);
		character = upper;
		if (virtualKey == 0)
		{
			if ((upper >= u'0' && upper <= u'9') || (upper >= u'A' && upper <= u'Z'))
				virtualKey = static_cast<uint8> ((upper + 80) & 255);
			else if (upper == u' ')
				virtualKey = 7;
		}
		if (virtualKey != 0)
			character = 0;
		if (modifiers == kShift && virtualKey == 0 && upper == lower && character != 0)
			modifiers = 0;
	}

	bool isEqual (const UKeyCode& other) const
	{
		UKeyCode a = *this;
		UKeyCode b = other;
		a.normalize ();
		b.normalize ();
		return a.virtualKey == b.virtualKey && a.character == b.character && a.modifiers == b.modifiers;
	}
	bool isNotEqual (const UKeyCode& other) const { return !isEqual (other); }

	// modifiers << 24 | virtualKey << 16 | character.
	uint32 toInt () const { return (uint32 (modifiers) << 24) | (uint32 (virtualKey) << 16) | character; }
	void fromInt (uint32 value)
	{
		modifiers = static_cast<uint8> (value >> 24);
		virtualKey = static_cast<uint8> (value >> 16);
		character = static_cast<char16> (value & 0xFFFF);
	}

	// The text form ("Ctrl+Shift+A", "Alt+F1"), in the user's language when
	// translated; with modifiersOnly just the modifier names. A key code
	// without key writes as the empty text.
	void toString (String& result, bool translated, bool modifiersOnly = false) const;
	// Never fails: what it cannot read stays 0. Not normalized.
	void fromString (const char16* text, bool translated);

	// The letter or digit a virtual key of 128 and above stands for; 0 else.
	static char16 virtualKeyCharacter (uint8 key);

	// The keyboard grid: 5 rows of 18 scan codes (set 1), 0 where no key is.
	static uint32 getGridScanCode (uint32 row, uint32 column);
	static bool findGridPosition (uint32 scanCode, uint32& row, uint32& column);
	// The grid key's character under the current keyboard layout, a letter in
	// lower case.
	static char16 getGridCharacter (const KeyPosition& position);
	// The same, a letter in upper case, in a shared buffer that the next
	// call overwrites.
	static const char16* getGridCharacterText (const KeyPosition& position);

	// The English name of a named virtual key (1..71); null for others.
	static const char8* getKeyName (uint8 key);

private:
	static char16 toUpper (char16 c) { return c >= u'a' && c <= u'z' ? static_cast<char16> (c - 32) : c; }
	static char16 toLower (char16 c) { return c >= u'A' && c <= u'Z' ? static_cast<char16> (c + 32) : c; }
};

// Fills the translated key and modifier names from the translation table
// ("Home[Key]" and the like); registered as a start-up procedure.
bool buildKeyNameTables ();
