#pragma once
// UKeyCode: one key with its modifiers, as the key routing passes it on and
// as shortcuts name it.

#include "base/ftypes.h"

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

private:
	static char16 toUpper (char16 c) { return c >= u'a' && c <= u'z' ? static_cast<char16> (c - 32) : c; }
	static char16 toLower (char16 c) { return c >= u'A' && c <= u'Z' ? static_cast<char16> (c + 32) : c; }
};
