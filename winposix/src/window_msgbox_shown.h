#pragma once
// A message box shown as a window for a person to answer (window_msgbox_shown.cpp).

#include "windows.h"

#include <string>
#include <vector>

namespace winposix {

// Shows the box modal to owner (already disabled by the caller) and runs its
// loop until a button is chosen; answers the button's ID. A WM_QUIT met on
// the way is put back and answers the default.
int showMessageBoxWindow (HWND owner, const std::u16string& text, const std::u16string& caption, UINT type,
                          const std::vector<int>& buttons, int defaultAnswer);

} // namespace winposix
