#pragma once
// ZlmrClipboard: the system clipboard as the views use it. It puts a text on
// the clipboard as text, through the platform's own edit control, so that
// every edit field of the process can paste it.
// Least version: the clipboard's other formats and reading (the converters).

#include "base/ftypes.h"

// GUI thread only.
class ZlmrClipboard
{
public:
	// False when the clipboard could not be reached; an empty text changes
	// nothing.
	static bool setText (const char16* text);
};
