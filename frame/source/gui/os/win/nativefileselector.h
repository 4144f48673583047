#pragma once
// The system's open, save and folder dialogs for the file selector.

class UFileSelector;

// Mode 3 runs the folder browser, every other mode the file dialog. True when
// the user confirmed; the chosen paths are then in the selector's list and
// the chosen type's index is the selector's type index.
bool runNativeFileSelector (UFileSelector* selector);
