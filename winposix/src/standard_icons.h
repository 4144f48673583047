#pragma once
// The pixels of the standard message icons (IDI_ERROR, IDI_QUESTION,
// IDI_WARNING, IDI_INFORMATION).

#include "windows.h"

#include <cstdint>
#include <vector>

namespace winposix::standardicons {

// True for the four message icons' resource numbers.
bool isMessageIcon (WORD number);
// Square icon pixels (0xAARRGGBB, straight alpha, rows top-down) of the
// desktop's icon theme, or drawn when no theme has the icon; false for any
// other number.
bool pixels (WORD number, int size, std::vector<uint32_t>& argb);
// The drawn stand-in of a message icon.
void drawn (WORD number, int size, std::vector<uint32_t>& argb);

} // namespace winposix::standardicons
