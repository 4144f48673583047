#pragma once
// Document files of the editor tests, named as the program sees them.

#include <string>

namespace documenttesting {

// "/tmp/a.doc" as "Z:\tmp\a.doc".
inline std::u16string windowsText (const std::string& posix)
{
	std::u16string text = u"Z:";
	for (char c : posix)
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	return text;
}

} // namespace documenttesting
