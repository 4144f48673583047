#pragma once
// The run-time objects of the bitmap and animation elements of a view
// description: loading a bitmap element's image with its opacity, colouring
// and mask colour, attaching an image made elsewhere, the animation element's
// attributes, and the fallback font of a bitmap font element.

#include "base/fstring.h"

class UBitmap;
class UIAnimationElement;
class UIBitmapElement;
class UIBitmapFontElement;
class UIDescription;

// The element's cached image, else read from its file through the
// description's file system: opacity alpha / 255 when alpha is given, then
// the "colorize" colour, then the "mask" colour. Null, nothing cached, without
// a file system, file or decodable image; the file is closed on every path.
UBitmap* loadBitmap (UIDescription* description, UIBitmapElement* element);
// Replaces the cached image (the new one referenced, the old one released).
void setBitmap (UIBitmapElement* element, UBitmap* image);
// The "bitmap" attribute of the kept attributes (empty without); true when
// not empty.
bool getAnimationBitmap (UIAnimationElement* element, String& out);
// The "class" attribute of the kept attributes; "filmstrip" when the element
// keeps none at all.
void getAnimationClass (UIAnimationElement* element, String& out);
// Splits "fallback" at "|" into "key:value" attributes of a font element and
// makes the element's fallback font from them (the default font when none of
// the three font sources answers). Nothing without items.
void buildFallbackFont (UIBitmapFontElement* element);
