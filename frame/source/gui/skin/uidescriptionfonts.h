#pragma once
// Fonts from "font" elements: from an installed face of the face list, else a
// portable standard face of the list, else the scheme font of the element's
// name.

class UFont;
class UIFontElement;

// The first of the three that succeeds; false, font unchanged, when none does.
bool fontFromElement (UIFontElement* element, UFont& font);
// The first face of the list (split at ",", trimmed, empty entries skipped)
// that the installed-font catalogue has at the element's size and style.
bool fontFromInstalledFace (UIFontElement* element, UFont& font);
// The first face of the list that is a portable standard name.
bool fontFromStandardFace (UIFontElement* element, UFont& font);
// The scheme in force's font of the element's name, with the element's
// colour, its style when not 0 and its mode; the size stays the scheme's.
bool fontFromSchemeFont (UIFontElement* element, UFont& font);
