#pragma once
// What runs when Windows changed its system colours (WM_SYSCOLORCHANGE at the
// frame window): the schemes reload theirs. The scheme code installs it;
// until then nothing runs.

using SystemColorsChangedHook = void (*) ();

// Null takes the hook away.
void setSystemColorsChangedHook (SystemColorsChangedHook hook);
SystemColorsChangedHook getSystemColorsChangedHook ();
// Runs the hook, if any.
void systemColorsChanged ();
