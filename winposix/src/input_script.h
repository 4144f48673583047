#pragma once
// The scripted gesture of the test controls, released by the message pump.

namespace winposix {

// Releases the next scripted event through SendInput; once the script has
// run out, releases a held left button and stops. False when no script runs.
// Call without the user lock held.
bool releaseScriptedInput ();
// Whether a script is running (events left, or the final release pending).
bool hasScriptedInput ();

} // namespace winposix
