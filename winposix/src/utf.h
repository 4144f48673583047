#pragma once
// UTF-16 <-> UTF-8 for path texts. POSIX names are bytes: a byte that is not
// part of valid UTF-8 travels as a lone surrogate U+DC80..U+DCFF and comes back
// as the same byte, so every name on disk can be reached through a wide path.

#include <string>
#include <string_view>

namespace winposix {

std::string utf16ToUtf8 (std::u16string_view text);
std::u16string utf8ToUtf16 (std::string_view text);

// Length of a zero-terminated wide text; 0 for null.
size_t wideLength (const char16_t* text);

} // namespace winposix
