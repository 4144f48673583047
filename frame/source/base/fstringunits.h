#pragma once
// Unit-level helpers shared by the string sources (fstring*.cpp); not part of
// the framework's interface.

#include "base/ftypes.h"

namespace StringUnits {

constexpr uint32 kMaxTextLength = 0x3FFFFFFF;  // the 30 bits of the length field

// The shared empty texts that accessors answer instead of null.
extern const char8 kEmptyNarrowText[];
const char16* emptyWide ();

template <class Unit>
uint32 unitCount (const Unit* text)
{
	uint32 n = 0;
	if (text)
		while (n < kMaxTextLength && text[n])
			n++;
	return n;
}

// The length of the text, but at most limit units (limit < 0: no limit).
template <class Unit>
uint32 unitCount (const Unit* text, int32 limit)
{
	if (limit < 0)
		return unitCount (text);
	uint32 n = 0;
	while (n < static_cast<uint32> (limit) && text[n])
		n++;
	return n;
}

// A wide character as exactly one byte of the system ANSI code page; false when
// the code page lacks it.
bool toAnsiChar (char16 c, char8& out);
// A narrow character of the system ANSI code page as one UTF-16 unit.
bool toWideChar (char8 c, char16& out);

// The runtime library's wide character tests, which know all of Unicode.
bool runtimeIsWSpace (char16 c);
bool runtimeIsWAlpha (char16 c);
bool runtimeIsWAlnum (char16 c);

} // namespace StringUnits
