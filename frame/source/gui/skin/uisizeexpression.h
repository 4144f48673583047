#pragma once
// Size expressions: a view element's "size" as four small arithmetic
// expressions, evaluated once the whole template is read. So far numbers,
// chains and the element's own edges; the references to scheme metrics,
// definitions and other views of the template are still to come and give 0.

#include "base/ftypes.h"

class UIViewElement;
class URect;

// The rectangle (x, y, x + width, y + height) of the four items. False,
// result untouched, for an empty text or a depth above 10.
bool evaluateSizeExpression (UIViewElement* element, const char8* text, URect& result, int32 depth);
