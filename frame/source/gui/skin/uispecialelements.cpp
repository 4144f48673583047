// The image, container and special view kinds of view elements: their
// attributes, written forms and stream forms.

#include "base/fstream.h"
#include "collect/cmarray.h"
#include "gui/skin/uisizeexpression.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"

#include <cstdio>
#include <cstdlib>

namespace specialelements {

using E = UIDescriptionElement;

// A missing attribute empties the field; it does not keep the earlier value. readPoint below
// behaves the other way.
void readText (CmArray* list, const char8* name, String& field)
{
	const char8* text = E::getAttribute (list, name);
	field.assign (text ? text : "");
}

// Looks the words of "style" up in the given table. The result is cut to 32 bits, the width in
// which the style fields are held and streamed.
uint32 readStyle (CmArray* list, const UIStyleWord* table)
{
	return static_cast<uint32> (E::parseFlags (E::getAttribute (list, "style"), table));
}

// The reverse of readStyle when it is given the same table. A kind must pass one table to both, or
// the words it writes will not read back to the same bits.
void setWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatFlags (text, value, table);
	E::setAttribute (list, name, text.text8 ());
}

// Changes the point only if both numbers parse. "3, 4" is accepted, while "3" or "3 ,4" stops
// after one number and leaves the point alone.
void readPoint (CmArray* list, const char8* name, UPoint& point)
{
	const char8* text = E::getAttribute (list, name);
	// Scanning goes into locals so that a half-parsed text cannot change just one coordinate.
	int32 x = 0, y = 0;
	if (text && std::sscanf (text, "%d,%d", &x, &y) == 2)
		point.point = Point (x, y);
}

// Continues a chain of stream reads: ok comes in as the result so far and goes out with this read
// added. Once it is false nothing more is read and offset keeps its value.
void readOffset (FStream& stream, UPoint& offset, bool& ok)
{
	UPoint point;
	ok = ok && E::readPoint (stream, point);
	if (ok)
		offset.point = point.point;
}

} // namespace specialelements


//------------------------------------------------------------------------------
void UIImageElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "bitmap", bitmap);
	specialelements::readText (attributes, "collection", collection);
	style = specialelements::readStyle (attributes, UIViewWords::imageStyle);
	// The margins are four separate edges held in a rectangle, which is why load and save stream
	// them as left, top, right and bottom.
	getAttributeRect (attributes, "margins", margins);
}

void UIImageElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "collection", collection.text8 ());
	specialelements::setWords (attributes, "style", style, UIViewWords::imageStyle);
	setAttributeRect (attributes, "margins", margins);
}

// The fields must be read in exactly the order save writes them, as the stream is read purely by
// position. The chain stops at the first failed read, so the fields before it are already changed
// and those after it keep their old values. The other load methods here work the same way.
bool UIImageElement::load (FStream& stream)
{
	Rect& m = margins.rect;
	return loadCommonBlock (stream) && stream.readUInt32 (style) && stream.readInt32 (m.left)
	       && stream.readInt32 (m.top) && stream.readInt32 (m.right) && stream.readInt32 (m.bottom)
	       && readString (stream, bitmap);
}

// The collection name is not part of the stream form; it travels only as an attribute. Adding a
// field here means adding it at the same place in load.
bool UIImageElement::save (FStream& stream)
{
	const Rect& m = margins.rect;
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && stream.writeInt32 (m.left)
	       && stream.writeInt32 (m.top) && stream.writeInt32 (m.right) && stream.writeInt32 (m.bottom)
	       && writeString (stream, bitmap);
}

//------------------------------------------------------------------------------
void UIExpandableElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = specialelements::readStyle (attributes, UIViewWords::expandableStyle);
	specialelements::readText (attributes, "expandtemplate", expandTemplate);
	// The attribute is called "id" while the field is identifier; writeAttributes uses the same
	// short name.
	specialelements::readText (attributes, "id", identifier);
}

void UIExpandableElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	specialelements::setWords (attributes, "style", style, UIViewWords::expandableStyle);
	setAttribute (attributes, "expandtemplate", expandTemplate.text8 ());
	setAttribute (attributes, "id", identifier.text8 ());
}

// Both strings have the same form in the stream, so swapping them would still load without an
// error but exchange the template name and the identifier.
bool UIExpandableElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && readString (stream, expandTemplate)
	       && readString (stream, identifier);
}

bool UIExpandableElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, expandTemplate)
	       && writeString (stream, identifier);
}

//------------------------------------------------------------------------------
void UIBitmapScaleElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "maximum", maximum);
	style = specialelements::readStyle (attributes, UIViewWords::bitmapScaleStyle);
	specialelements::readText (attributes, "bitmap", bitmap);
	readAttributeInt (attributes, "segmentsize", segmentSize);
	specialelements::readText (attributes, "background", background);
	// An offset that is missing or malformed leaves the current one in place, unlike the text
	// fields above, which are emptied.
	specialelements::readPoint (attributes, "offset", offset);
}

void UIBitmapScaleElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "maximum", maximum.text8 ());
	specialelements::setWords (attributes, "style", style, UIViewWords::bitmapScaleStyle);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttributeInt (attributes, "segmentsize", segmentSize);
	setAttribute (attributes, "background", background.text8 ());
	setAttributePoint (attributes, "offset", offset);
}

// The stream order is not the attribute order: the two integers come first, then the three
// strings, then the offset.
bool UIBitmapScaleElement::load (FStream& stream)
{
	bool ok = loadCommonBlock (stream) && stream.readUInt32 (style) && stream.readInt32 (segmentSize)
	          && readString (stream, maximum) && readString (stream, bitmap) && readString (stream, background);
	// This may be called after a failure: with ok already false it reads nothing, so no check is
	// needed in front of it.
	specialelements::readOffset (stream, offset, ok);
	return ok;
}

// The offset goes last, where load picks it up through readOffset.
bool UIBitmapScaleElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && stream.writeInt32 (segmentSize)
	       && writeString (stream, maximum) && writeString (stream, bitmap) && writeString (stream, background)
	       && writePoint (stream, offset);
}

//------------------------------------------------------------------------------
void UIBitmapDisplayElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "bitmap", bitmap);
	specialelements::readText (attributes, "icon", icon);
	specialelements::readText (attributes, "icon2", icon2);
	style = specialelements::readStyle (attributes, UIViewWords::bitmapDisplayStyle);
	specialelements::readPoint (attributes, "offset", offset);
}

void UIBitmapDisplayElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttribute (attributes, "icon", icon.text8 ());
	setAttribute (attributes, "icon2", icon2.text8 ());
	specialelements::setWords (attributes, "style", style, UIViewWords::bitmapDisplayStyle);
	setAttributePoint (attributes, "offset", offset);
}

// Here the bitmap name comes before the style, unlike in the image and bitmap scale kinds, so the
// chain cannot be copied from one of those.
bool UIBitmapDisplayElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && readString (stream, bitmap) && stream.readUInt32 (style)
	       && readString (stream, icon) && readString (stream, icon2);
}

// The offset is written as an attribute only; an element loaded from a stream keeps the offset it
// already had.
bool UIBitmapDisplayElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeString (stream, bitmap) && stream.writeUInt32 (style)
	       && writeString (stream, icon) && writeString (stream, icon2);
}

//------------------------------------------------------------------------------
void UIMultiPaneElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = specialelements::readStyle (attributes, UIViewWords::multiPaneStyle);
	readAttributeInt (attributes, "tabwidth", tabWidth);
}

void UIMultiPaneElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	specialelements::setWords (attributes, "style", style, UIViewWords::multiPaneStyle);
	setAttributeInt (attributes, "tabwidth", tabWidth);
}

// Both values follow the common block as plain 32-bit integers, the style unsigned and the tab
// width signed, matching the writes in save.
bool UIMultiPaneElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && stream.readInt32 (tabWidth);
}

bool UIMultiPaneElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && stream.writeInt32 (tabWidth);
}

//------------------------------------------------------------------------------
void UIGraphicsElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The script is kept as plain text; nothing in this class parses it while reading, writing or
	// streaming.
	specialelements::readText (attributes, "script", script);
}

void UIGraphicsElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "script", script.text8 ());
}

bool UIGraphicsElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && readString (stream, script);
}

bool UIGraphicsElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeString (stream, script);
}

//------------------------------------------------------------------------------
void UICustomViewElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	UPoint point;
	int32 w = 0, h = 0;
	// Four plain numbers are stored at once as x, y, width and height. Any other text is kept as
	// an expression until resolve, since it may name edges of views that have not been read yet.
	if (getAttributeSize (attributes, "spacing", point, w, h))
	{
		spacing[0] = point.point.x;
		spacing[1] = point.point.y;
		spacing[2] = w;
		spacing[3] = h;
	}
	else if (const char8* text = getAttribute (attributes, "spacing"))
		spacingExpression.assign (text);
}

// Turns a kept spacing expression into numbers before the base class resolves. Without an
// expression the spacing is left as readAttributes set it.
bool UICustomViewElement::resolve ()
{
	if (!spacingExpression.isEmpty ())
	{
		URect rect;
		// The element is the starting point of the evaluation, so the depth is 0 and a name
		// without a dot means one of its own edges.
		if (evaluateSizeExpression (this, spacingExpression.text8 (), rect, 0))
		{
			// The evaluation returns edges while spacing holds x, y, width and height, so the
			// sizes are taken back out: 10, 20, 110, 50 is stored as 10, 20, 100, 30.
			spacing[0] = rect.rect.left;
			spacing[1] = rect.rect.top;
			spacing[2] = rect.rect.right - rect.rect.left;
			spacing[3] = rect.rect.bottom - rect.rect.top;
		}
		// The text is dropped on failure too, so it is evaluated at most once. In that case
		// spacing keeps its earlier values and the base resolve still runs.
		spacingExpression.assign ("");
	}
	return UIViewElement::resolve ();
}

//------------------------------------------------------------------------------
void UIScrollViewElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The style of this kind is a signed field, so the bits are converted here and converted back
	// when written.
	style = static_cast<int32> (specialelements::readStyle (attributes, UIViewWords::scrollViewStyle));
	specialelements::readText (attributes, "horizontal-value", horizontalValue);
	specialelements::readText (attributes, "vertical-value", verticalValue);
	specialelements::readText (attributes, "child", child);
	specialelements::readText (attributes, "bgcolor", backgroundColor);
}

void UIScrollViewElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// The cast to uint32 comes before the widening to 64 bits. Without it a style with its top bit
	// set would be sign-extended, and the upper 32 bits would reach formatFlags as ones.
	specialelements::setWords (attributes, "style", static_cast<uint32> (style), UIViewWords::scrollViewStyle);
	setAttribute (attributes, "horizontal-value", horizontalValue.text8 ());
	setAttribute (attributes, "vertical-value", verticalValue.text8 ());
	setAttribute (attributes, "child", child.text8 ());
	setAttribute (attributes, "bgcolor", backgroundColor.text8 ());
}

// The style is read as a signed integer to match its field. The background colour is not in the
// stream; only the attributes carry it.
bool UIScrollViewElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readInt32 (style) && readString (stream, horizontalValue)
	       && readString (stream, verticalValue) && readString (stream, child);
}

bool UIScrollViewElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeInt32 (style) && writeString (stream, horizontalValue)
	       && writeString (stream, verticalValue) && writeString (stream, child);
}

//------------------------------------------------------------------------------
void UIExtensibleElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	const char8* text = getAttribute (attributes, "style");
	// One "style" text holds two things: a direction, of which one word is chosen, and any number
	// of flags. Both lookups see the whole text, and their bits are joined in one value that
	// writeAttributes takes apart again with kDirectionMask.
	style = static_cast<uint32> (parseChoice (text, UIViewWords::extensibleDirection)
	                             | parseFlags (text, UIViewWords::extensibleStyle));
	specialelements::readText (attributes, "base", base);
	specialelements::readText (attributes, "extension", extension);
	readAttributeInt (attributes, "separator-size", separatorSize);
	readAttributeInt (attributes, "min-topleft", minTopLeft);
	readAttributeInt (attributes, "min-bottomright", minBottomRight);
}

void UIExtensibleElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	String text, flags;
	// The direction bits go only to the choice table and the remaining bits only to the flag
	// table, so neither lookup is given bits that belong to the other.
	formatChoice (text, style & kDirectionMask, UIViewWords::extensibleDirection);
	formatFlags (flags, style & ~kDirectionMask, UIViewWords::extensibleStyle);
	// The bar is needed only between two non-empty parts. With a direction alone or flags alone
	// the text must not begin or end with one.
	if (!text.isEmpty () && !flags.isEmpty ())
		text.append ("|");
	text.append (flags.text8 ());
	setAttribute (attributes, "style", text.text8 ());
	setAttribute (attributes, "base", base.text8 ());
	setAttribute (attributes, "extension", extension.text8 ());
	setAttributeInt (attributes, "separator-size", separatorSize);
	setAttributeInt (attributes, "min-topleft", minTopLeft);
	setAttributeInt (attributes, "min-bottomright", minBottomRight);
}

// The style is streamed as one number with the direction bits still in it, so no splitting is
// needed here. The separator size and the two minimum sizes are carried only by the attributes.
bool UIExtensibleElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && readString (stream, base)
	       && readString (stream, extension);
}

bool UIExtensibleElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, base)
	       && writeString (stream, extension);
}

//------------------------------------------------------------------------------
void UIHoverPadElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = specialelements::readStyle (attributes, UIViewWords::hoverPadStyle);
	// The current value is handed in as the default, so a missing attribute leaves the delay
	// unchanged. The same holds for the two lines below.
	showDelay = getAttributeInt (attributes, "show-delay", showDelay);
	hideDelay = getAttributeInt (attributes, "hide-delay", hideDelay);
	setting = getAttributeInt (attributes, "setting", setting);
}

void UIHoverPadElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	specialelements::setWords (attributes, "style", style, UIViewWords::hoverPadStyle);
	setAttributeInt (attributes, "show-delay", showDelay);
	setAttributeInt (attributes, "hide-delay", hideDelay);
	setAttributeInt (attributes, "setting", setting);
}

// Only the style follows the common block. The two delays and the setting exist only in the
// attribute form and keep their values across a load.
bool UIHoverPadElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style);
}

bool UIHoverPadElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style);
}

//------------------------------------------------------------------------------
void UIDependentContentViewElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "template", templateName);
	style = specialelements::readStyle (attributes, UIViewWords::dependentContentViewStyle);
}

void UIDependentContentViewElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "template", templateName.text8 ());
	specialelements::setWords (attributes, "style", style, UIViewWords::dependentContentViewStyle);
}

bool UIDependentContentViewElement::load (FStream& stream)
{
	if (!loadCommonBlock (stream))
		return false;
	// The buffer returned here belongs to this method. It must be released with std::free, and
	// only after assign has taken the text from it.
	char8* text = stream.readNarrowString ();
	if (!text)
		return false;
	templateName.assign (text);
	std::free (text);
	return stream.readUInt32 (style);
}

// The name is written as a narrow string and comes before the style, so load has to use
// readNarrowString and not readString.
bool UIDependentContentViewElement::save (FStream& stream)
{
	// The conversion works on a copy, so saving does not alter templateName.
	String narrow (templateName);
	narrow.makeNarrow ();
	return saveCommonBlock (stream) && stream.writeNarrowString (narrow.text8 ()) && stream.writeUInt32 (style);
}

//------------------------------------------------------------------------------
void UITextureElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "bitmap", bitmap);
	// The alignment is a single choice with its own attribute and field, so unlike the direction
	// of the extensible kind it shares no bits with the style.
	alignment = static_cast<uint32> (parseChoice (getAttribute (attributes, "align"), UIViewWords::textureAlign));
	style = specialelements::readStyle (attributes, UIViewWords::textureStyle);
	// The cast keeps the low 16 bits, so a value above 65535 wraps: 65536 becomes 0.
	alpha = static_cast<uint16> (getAttributeInt (attributes, "alpha", alpha));
}

void UITextureElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	String word;
	// Uses the same table as the parseChoice call in readAttributes, which lets the written word
	// be read back.
	formatChoice (word, alignment, UIViewWords::textureAlign);
	setAttribute (attributes, "align", word.text8 ());
	specialelements::setWords (attributes, "style", style, UIViewWords::textureStyle);
	setAttributeInt (attributes, "alpha", alpha);
}

//------------------------------------------------------------------------------
void UIRenderElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	specialelements::readText (attributes, "template", templateName);
	scale = getAttributeInt (attributes, "scale", scale);
	alpha = static_cast<uint16> (getAttributeInt (attributes, "alpha", alpha));
	UPoint point;
	int32 w = 0, h = 0;
	// The attribute gives x, y, width and height but the field holds edges: 5, 5, 40, 20 becomes
	// 5, 5, 45, 25. If the text does not parse as a size, clip stays as it was.
	if (getAttributeSize (attributes, "clip", point, w, h))
		clip.rect = Rect (point.point.x, point.point.y, point.point.x + w, point.point.y + h);
	// This is not an attribute: each read sets it back to 0, and writeAttributes leaves it out.
	renderState = 0;
}

void UIRenderElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "template", templateName.text8 ());
	setAttributeInt (attributes, "scale", scale);
	setAttributeInt (attributes, "alpha", alpha);
	const Rect& r = clip.rect;
	// Turns the edges back into a width and a height, so 5, 5, 45, 25 is written as origin 5, 5
	// and size 40, 20, the form readAttributes expects.
	setAttributeSize (attributes, "clip", UPoint (r.left, r.top), r.right - r.left, r.bottom - r.top);
}
