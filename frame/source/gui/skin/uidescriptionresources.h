#pragma once
// The run-time objects of the cursor and custom-settings elements of a view
// description: a cursor loaded on first use, and settings made anew for each
// caller.

class FFileSystem;
class UCustomViewSettings;
class UICursorElement;
class UICustomSettingsElement;

// True when the element has a cursor; one is loaded through the file system on
// first use (a cursor file, else an image with the element's hot spot). A
// failed load is tried again at the next call. False without a file system.
bool loadCursor (UICursorElement* element, FFileSystem* fileSystem);

// New settings with one reference for the caller, built from the element and
// its "customitem" children; items of the "variant" style become variants.
UCustomViewSettings* createCustomSettings (UICustomSettingsElement* element);
