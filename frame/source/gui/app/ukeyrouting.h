#pragma once
// The framework's key codes and modifier names as the key routing and the
// shortcut texts use them, and the small helpers around UKeyCode.

#include "gui/dialogs/ukeycode.h"

// The framework's own key numbering, independent of the platform's. Code 8
// and code 62 share the name "Next".
enum UKeyCodes : uint8
{
	kKeyBackspace = 1,
	kKeyTab = 2,
	kKeyClear = 3,
	kKeyReturn = 4,
	kKeyPause = 5,
	kKeyEscape = 6,
	kKeySpace = 7,
	kKeyNext = 8,
	kKeyEnd = 9,
	kKeyHome = 10,
	kKeyLeft = 11,
	kKeyUp = 12,
	kKeyRight = 13,
	kKeyDown = 14,
	kKeyPageUp = 15,
	kKeyPageDown = 16,
	kKeySelect = 17,
	kKeyPrint = 18,
	kKeyEnter = 19,
	kKeySnapshot = 20,
	kKeyInsert = 21,
	kKeyDelete = 22,
	kKeyHelp = 23,
	kKeyNumPad0 = 24,  // to kKeyNumPad0 + 9
	kKeyMultiply = 34,
	kKeyAdd = 35,
	kKeySeparator = 36,
	kKeySubtract = 37,
	kKeyDecimal = 38,
	kKeyDivide = 39,
	kKeyF1 = 40,  // to kKeyF1 + 11 (F12)
	kKeyNumLock = 52,
	kKeyScroll = 53,
	kKeyShift = 54,
	kKeyControl = 55,
	kKeyAlt = 56,
	kKeyEquals = 57,
	kKeyContextMenu = 58,
	kKeyMediaPlay = 59,
	kKeyMediaStop = 60,
	kKeyMediaPrevious = 61,
	kKeyMediaNext = 62,
	kKeyVolumeUp = 63,
	kKeyVolumeDown = 64,
	kKeyF13 = 65  // to kKeyF13 + 6 (F19)
};

// modifiers << 24 | virtualKey << 16 | character; 0 is no key.
uint32 packKeyCode (const UKeyCode& key);
UKeyCode unpackKeyCode (uint32 packed);

// Character 0 with Shift, Ctrl or Alt as the key.
bool isModifierOnlyKey (const UKeyCode& key);

// Modifier bits named anywhere in text (case-sensitive): "Shift" 0x01,
// "Alt" or else "Option" 0x02, "Ctrl" or else "Command" 0x04, "Meta" or else
// "Control" 0x08. Null gives 0.
uint32 parseModifiers (const char16* text);

// "Shift", "Ctrl", "Alt", "Meta" in this order joined by "+"; 0 gives "".
// The text lives in one process-wide buffer that the next call overwrites
// (GUI thread only).
const char16* modifiersToText (uint32 bits);
