/*
 * Converts modifier key bits to a text such as "Shift+Ctrl" (bits 5) and back.
 */
#include "gui/app/uctrler.h"

#include <cstring>

// The result lives in one static buffer that the next call overwrites.
const char8* UController::getModifierText (uint32 bits)
{
	static char8 buffer[32];
	static const struct
	{
		uint32 bit;
		const char8* name;
	} names[] = {{1, "Shift"}, {4, "Ctrl"}, {2, "Alt"}, {8, "Meta"}};

	buffer[0] = 0;
	for (const auto& entry : names)
	{
		if ((bits & entry.bit) == 0)
			continue;
		if (buffer[0] != 0)
			std::strcat (buffer, "+");
		std::strcat (buffer, entry.name);
	}
	return buffer;
}

// Matches substrings; "Control" sets 8 while "Ctrl" sets 4, so "Control+Command" gives 12.
uint32 UController::parseModifierText (const char8* text)
{
	if (!text)
		return 0;
	uint32 bits = 0;
	if (std::strstr (text, "Shift"))
		bits |= 1;
	if (std::strstr (text, "Alt") || std::strstr (text, "Option"))
		bits |= 2;
	if (std::strstr (text, "Ctrl") || std::strstr (text, "Command"))
		bits |= 4;
	if (std::strstr (text, "Meta") || std::strstr (text, "Control"))
		bits |= 8;
	return bits;
}
