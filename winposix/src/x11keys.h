#pragma once
// X keysyms to virtual keys (x11keys.cpp).

#include "windows.h"

namespace winposix::display {

struct KeyMapping
{
	UINT virtualKey = 0;  // 0: the key has no virtual key
	bool extended = false;
	WORD scan = 0;        // 0: the scan code the virtual key has
};

// The virtual key of an X key: its keysym without modifiers (unshifted) and
// with Shift (shifted), and its keycode.
KeyMapping mapKey (unsigned long unshifted, unsigned long shifted, unsigned int keycode);

} // namespace winposix::display
