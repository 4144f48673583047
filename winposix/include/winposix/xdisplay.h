#pragma once
// Showing the windows on an X display.

namespace winposix {

// The program's entry asks this first: with DISPLAY set and WINPOSIX_HEADLESS
// unset or empty, the windows are shown on that display and take its input.
// False when the program stays headless (no display, or it cannot be used).
bool showWindowsOnDisplayFromEnvironment ();

} // namespace winposix
