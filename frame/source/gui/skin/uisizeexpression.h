#pragma once
// Size expressions: a view element's "size" as four small arithmetic
// expressions, evaluated once the whole template is read. Items are chains of
// numbers and references ("left", "scheme.buttonheight", "def.rowheight",
// "findNext.bottom") evaluated left to right without precedence.

#include "base/ftypes.h"

class UIDescriptionElement;
class UIViewElement;
class URect;

// The rectangle (x, y, x + width, y + height) of the four items. False,
// result untouched, for an empty text, a depth above 10 or a referenced view
// that cannot resolve its own size.
bool evaluateSizeExpression (UIViewElement* element, const char8* text, URect& result, int32 depth);

// The first view element of the name below the template, depth first in
// document order, not entering variants whose condition is false.
UIDescriptionElement* findNamedView (UIDescriptionElement* templ, const char8* name);
