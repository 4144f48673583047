#pragma once
// The stand-in's program entry reads the font configuration while the program
// starts: Windows has its fonts ready, fontconfig reads its files first.

namespace winposix {

// Starts reading the font configuration on a thread of its own; the first
// font the program asks for waits for it. Once per process.
void prepareFontsInBackground ();
// Waits for that thread; call before the process ends.
void waitForPreparedFonts ();

} // namespace winposix
