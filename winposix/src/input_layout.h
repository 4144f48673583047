#pragma once
// The US English keyboard layout, shared by the input functions.

#include "winposix/wintypes.h"

namespace winposix {

// VK_LSHIFT and VK_RSHIFT give VK_SHIFT, and so on for Ctrl and Alt.
UINT genericKey (UINT key);
// A key's scan code with 0xE000 for extended keys; 0 for none. Generic Shift,
// Ctrl and Alt give the left key's code; dedicated keys (Home, the arrows, ...)
// the extended code when extended is set, else the keypad's.
UINT scanFromKey (UINT key, bool extended);
// The virtual key of a scan code (0xE000 for extended keys), left and right told
// apart; keypad keys give digits while NumLock is on.
UINT keyFromScan (UINT scan, bool numLock);
// The character of a key without Ctrl and Alt; 0 for none.
char16_t keyCharacter (UINT key, bool shift, bool capsLock);
// The key (and whether with Shift) that types a character.
bool findCharacter (char16_t ch, UINT* key, bool* shift);

} // namespace winposix
