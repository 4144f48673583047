#pragma once
// The system's colour chooser for the colour selector.

class UColorSelector;

// Starts from the selector's colour; on OK the chosen colour goes to the
// selector and the answer is true, otherwise false and the selector keeps it.
bool runNativeColorChooser (UColorSelector* selector);
