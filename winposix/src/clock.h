#pragma once
// Links between the millisecond clock and the window system: message loops
// waiting for a timer on the test clock wake when a test moves the clock.

#include "winposix/wintypes.h"

namespace winposix {

// Whether GetTickCount runs on the test clock.
bool testClockActive ();
// The one listener, called after the test clock was set, moved or switched off.
void setClockListener (void (*listener) ());
// Sleep on the test clock moves the clock by the time asked and answers true;
// with the real clock it answers false and changes nothing.
bool sleepOnTestClock (DWORD milliseconds);

} // namespace winposix
