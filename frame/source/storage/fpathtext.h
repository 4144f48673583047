#pragma once
// Small helpers of the path classes for editing path texts (internal).

#include "base/fstring.h"

#include <string>

namespace pathtext {

// The wide text of a string; empty for null.
inline std::u16string of (const ConstString& text)
{
	return std::u16string (text.text16 ());
}

// Compares without regard to case, character by character.
inline bool equalNoCase (const std::u16string& a, const std::u16string& b)
{
	if (a.size () != b.size ())
		return false;
	for (size_t i = 0; i < a.size (); i++)
		if (ConstString::toLower (a[i]) != ConstString::toLower (b[i]))
			return false;
	return true;
}

inline bool isLetter (char16 c)
{
	return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace pathtext
