// The US English keyboard layout: scan codes (set 1) to virtual keys and back,
// and the characters of the keys.

#include "input_layout.h"

#include "windows.h"

namespace winposix {

namespace {

// Turns scan codes into virtual keys and back, and keys into the characters they type, by linear
// search over one constant table of US keys. Row order matters, because several keys and
// characters occur in more than one row and the first match usually decides. A small second table
// overlays the first for the keypad, whose digit keys share their scan codes with a navigation
// meaning and are told apart by NumLock. No state is kept here: callers pass in Shift, Caps Lock
// and NumLock, and a result of 0 or false means that no row matched.
struct ScanKey
{
	// The prefix separates keys that share a low byte: 0x1D is the left Ctrl, 0xE01D the right
	// one.
	UINT scan;   // with 0xE000 for extended keys
	UINT key;    // virtual key, left and right told apart
	// 0 marks a key that types nothing, such as F1 or an arrow; Enter, Tab, Backspace and Escape
	// carry their control codes.
	char16_t plain;
	char16_t shifted;
};

// The keys of a US keyboard. Keypad keys are listed with their NumLock-off
// meaning; the digits follow from NumLock.
const ScanKey keys[] = {
	{0x01, VK_ESCAPE, 0x1B, 0x1B},
	{0x02, '1', '1', '!'}, {0x03, '2', '2', '@'}, {0x04, '3', '3', '#'}, {0x05, '4', '4', '$'},
	{0x06, '5', '5', '%'}, {0x07, '6', '6', '^'}, {0x08, '7', '7', '&'}, {0x09, '8', '8', '*'},
	{0x0A, '9', '9', '('}, {0x0B, '0', '0', ')'},
	{0x0C, VK_OEM_MINUS, '-', '_'}, {0x0D, VK_OEM_PLUS, '=', '+'},
	{0x0E, VK_BACK, 0x08, 0x08}, {0x0F, VK_TAB, 0x09, 0x09},
	{0x10, 'Q', 'q', 'Q'}, {0x11, 'W', 'w', 'W'}, {0x12, 'E', 'e', 'E'}, {0x13, 'R', 'r', 'R'},
	{0x14, 'T', 't', 'T'}, {0x15, 'Y', 'y', 'Y'}, {0x16, 'U', 'u', 'U'}, {0x17, 'I', 'i', 'I'},
	{0x18, 'O', 'o', 'O'}, {0x19, 'P', 'p', 'P'},
	{0x1A, VK_OEM_4, '[', '{'}, {0x1B, VK_OEM_6, ']', '}'},
	{0x1C, VK_RETURN, 0x0D, 0x0D}, {0xE01C, VK_RETURN, 0x0D, 0x0D},
	{0x1D, VK_LCONTROL, 0, 0}, {0xE01D, VK_RCONTROL, 0, 0},
	{0x1E, 'A', 'a', 'A'}, {0x1F, 'S', 's', 'S'}, {0x20, 'D', 'd', 'D'}, {0x21, 'F', 'f', 'F'},
	{0x22, 'G', 'g', 'G'}, {0x23, 'H', 'h', 'H'}, {0x24, 'J', 'j', 'J'}, {0x25, 'K', 'k', 'K'},
	{0x26, 'L', 'l', 'L'},
	{0x27, VK_OEM_1, ';', ':'}, {0x28, VK_OEM_7, '\'', '"'}, {0x29, VK_OEM_3, '`', '~'},
	{0x2A, VK_LSHIFT, 0, 0}, {0x2B, VK_OEM_5, '\\', '|'},
	{0x2C, 'Z', 'z', 'Z'}, {0x2D, 'X', 'x', 'X'}, {0x2E, 'C', 'c', 'C'}, {0x2F, 'V', 'v', 'V'},
	{0x30, 'B', 'b', 'B'}, {0x31, 'N', 'n', 'N'}, {0x32, 'M', 'm', 'M'},
	{0x33, VK_OEM_COMMA, ',', '<'}, {0x34, VK_OEM_PERIOD, '.', '>'}, {0x35, VK_OEM_2, '/', '?'},
	{0xE035, VK_DIVIDE, '/', '/'},
	{0x36, VK_RSHIFT, 0, 0}, {0x37, VK_MULTIPLY, '*', '*'}, {0xE037, VK_SNAPSHOT, 0, 0},
	{0x38, VK_LMENU, 0, 0}, {0xE038, VK_RMENU, 0, 0},
	{0x39, VK_SPACE, ' ', ' '}, {0x3A, VK_CAPITAL, 0, 0},
	{0x3B, VK_F1, 0, 0}, {0x3C, VK_F2, 0, 0}, {0x3D, VK_F3, 0, 0}, {0x3E, VK_F4, 0, 0}, {0x3F, VK_F5, 0, 0},
	{0x40, VK_F6, 0, 0}, {0x41, VK_F7, 0, 0}, {0x42, VK_F8, 0, 0}, {0x43, VK_F9, 0, 0}, {0x44, VK_F10, 0, 0},
	{0xE045, VK_NUMLOCK, 0, 0}, {0x45, VK_PAUSE, 0, 0}, {0x46, VK_SCROLL, 0, 0},
	{0x47, VK_HOME, 0, 0}, {0xE047, VK_HOME, 0, 0}, {0x48, VK_UP, 0, 0}, {0xE048, VK_UP, 0, 0},
	{0x49, VK_PRIOR, 0, 0}, {0xE049, VK_PRIOR, 0, 0}, {0x4A, VK_SUBTRACT, '-', '-'},
	{0x4B, VK_LEFT, 0, 0}, {0xE04B, VK_LEFT, 0, 0}, {0x4C, VK_CLEAR, 0, 0},
	{0x4D, VK_RIGHT, 0, 0}, {0xE04D, VK_RIGHT, 0, 0}, {0x4E, VK_ADD, '+', '+'},
	{0x4F, VK_END, 0, 0}, {0xE04F, VK_END, 0, 0}, {0x50, VK_DOWN, 0, 0}, {0xE050, VK_DOWN, 0, 0},
	{0x51, VK_NEXT, 0, 0}, {0xE051, VK_NEXT, 0, 0}, {0x52, VK_INSERT, 0, 0}, {0xE052, VK_INSERT, 0, 0},
	{0x53, VK_DELETE, 0, 0}, {0xE053, VK_DELETE, 0, 0},
	{0x56, VK_OEM_102, '\\', '|'}, {0x57, VK_F11, 0, 0}, {0x58, VK_F12, 0, 0},
	{0xE05B, VK_LWIN, 0, 0}, {0xE05C, VK_RWIN, 0, 0}, {0xE05D, VK_APPS, 0, 0},
	{0x64, VK_F13, 0, 0}, {0x65, VK_F14, 0, 0}, {0x66, VK_F15, 0, 0}, {0x67, VK_F16, 0, 0},
	{0x68, VK_F17, 0, 0}, {0x69, VK_F18, 0, 0}, {0x6A, VK_F19, 0, 0}, {0x6B, VK_F20, 0, 0},
	{0x6C, VK_F21, 0, 0}, {0x6D, VK_F22, 0, 0}, {0x6E, VK_F23, 0, 0}, {0x76, VK_F24, 0, 0},
	{0xE010, VK_MEDIA_PREV_TRACK, 0, 0}, {0xE019, VK_MEDIA_NEXT_TRACK, 0, 0}, {0xE020, VK_VOLUME_MUTE, 0, 0},
	{0xE022, VK_MEDIA_PLAY_PAUSE, 0, 0}, {0xE024, VK_MEDIA_STOP, 0, 0}, {0xE02E, VK_VOLUME_DOWN, 0, 0},
	{0xE030, VK_VOLUME_UP, 0, 0},
};

// The keypad's digit keys: their scan code and the key NumLock off gives.
struct KeypadDigit
{
	// Has no 0xE000, so the separate navigation keys, such as Home at 0xE047, do not match and
	// keep their meaning under NumLock.
	UINT scan;
	UINT digit;
	UINT navigation;
};

const KeypadDigit keypad[] = {
	{0x52, VK_NUMPAD0, VK_INSERT}, {0x4F, VK_NUMPAD1, VK_END},  {0x50, VK_NUMPAD2, VK_DOWN},
	{0x51, VK_NUMPAD3, VK_NEXT},   {0x4B, VK_NUMPAD4, VK_LEFT}, {0x4C, VK_NUMPAD5, VK_CLEAR},
	{0x4D, VK_NUMPAD6, VK_RIGHT},  {0x47, VK_NUMPAD7, VK_HOME}, {0x48, VK_NUMPAD8, VK_UP},
	{0x49, VK_NUMPAD9, VK_PRIOR},  {0x53, VK_DECIMAL, VK_DELETE},
};

const ScanKey* byScan (UINT scan)
{
	for (const ScanKey& k : keys)
		if (k.scan == scan)
			return &k;
	return nullptr;
}

// Null for the generic VK_SHIFT, VK_CONTROL and VK_MENU and for the keypad digits, since none of
// them has a row.
const ScanKey* byKey (UINT key)
{
	// The main keys come first in the table, so VK_RETURN finds the main Enter.
	for (const ScanKey& k : keys)
		if (k.key == key)
			return &k;
	return nullptr;
}

} // namespace

UINT genericKey (UINT key)
{
	switch (key)
	{
	case VK_LSHIFT:
	case VK_RSHIFT: return VK_SHIFT;
	case VK_LCONTROL:
	case VK_RCONTROL: return VK_CONTROL;
	case VK_LMENU:
	case VK_RMENU: return VK_MENU;
	default: return key;
	}
}

UINT scanFromKey (UINT key, bool extended)
{
	switch (key)
	{
	// The table holds only left and right keys, so a generic key must be narrowed to the left one
	// or the search below would miss it.
	case VK_SHIFT: key = VK_LSHIFT; break;
	case VK_CONTROL: key = VK_LCONTROL; break;
	case VK_MENU: key = VK_LMENU; break;
	default: break;
	}
	// The keypad digits have no row in the main table and are answered here: VK_NUMPAD7 gives
	// 0x47, whatever extended says.
	for (const KeypadDigit& d : keypad)
		if (d.digit == key)
			return d.scan;
	const ScanKey* found = nullptr;
	// Remembers the first match but searches on for an extended row. VK_HOME meets 0x47 first and
	// gives 0xE047 only when extended is set; VK_DIVIDE has just one row, so it gives 0xE035
	// either way.
	for (const ScanKey& k : keys)
		if (k.key == key)
		{
			if (!found)
				found = &k;
			// Enter is the main key; the keypad's Enter is only its extended form.
			if (extended && (k.scan & 0xE000) && key != VK_RETURN)
				return k.scan;
		}
	return found ? found->scan : 0;
}

UINT keyFromScan (UINT scan, bool numLock)
{
	// Must come before the main table, which knows only the NumLock-off meaning: 0x47 gives
	// VK_NUMPAD7 here and VK_HOME below.
	if (numLock)
		for (const KeypadDigit& d : keypad)
			if (d.scan == scan)
				return d.digit;
	const ScanKey* k = byScan (scan);
	return k ? k->key : 0;
}

char16_t keyCharacter (UINT key, bool shift, bool capsLock)
{
	if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
		return static_cast<char16_t> ('0' + key - VK_NUMPAD0);
	if (key == VK_DECIMAL)
		return '.';
	const ScanKey* k = byKey (key);
	if (!k)
		return 0;
	// The virtual keys of letters equal the codes of the capitals, so this range picks out exactly
	// the keys that Caps Lock affects.
	bool letter = key >= 'A' && key <= 'Z';
	// The inequality works as an exclusive or: Shift with Caps Lock on turns 'A' back into 'a',
	// while the key '1' ignores Caps Lock and gives '!' only with Shift.
	return (shift != (letter && capsLock)) ? k->shifted : k->plain;
}

// Assumes Caps Lock is off. When nothing matches, key and shift are left as they were.
bool findCharacter (char16_t ch, UINT* key, bool* shift)
{
	for (const ScanKey& k : keys)
	{
		if (k.key == VK_DIVIDE || k.key == VK_MULTIPLY || k.key == VK_SUBTRACT || k.key == VK_ADD)
			continue;  // the main keys give these characters first
		// 0 is the table's mark for no character, so without the test of ch a search for 0 would
		// report the left Ctrl. Testing plain first means that a space, the same in both columns,
		// is reported without Shift.
		if (k.plain == ch && ch)
		{
			*key = k.key;
			*shift = false;
			return true;
		}
		if (k.shifted == ch && ch)
		{
			*key = k.key;
			*shift = true;
			return true;
		}
	}
	return false;
}

} // namespace winposix
