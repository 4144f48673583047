#pragma once
// The system's font chooser for the font selector.

class UFontSelector;

// Starts from the selector's font and its colour; on OK a font of the
// chosen Windows font and colour replaces the selector's and the answer is
// true, otherwise false and the selector keeps its font.
bool runNativeFontChooser (UFontSelector* selector);
