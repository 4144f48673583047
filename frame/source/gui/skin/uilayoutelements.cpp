// The layout view kinds that carry their own attributes: template, rowcol
// (and rack), align, button, checkbox and decor; and the condition elements.

#include "base/fstream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uisizeexpression.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"

#include <cstdio>

namespace {

// Four plain numbers; false (numbers untouched) for anything else.
bool readFourNumbers (const char8* text, int32 out[4])
{
	if (!text)
		return false;
	// The numbers are scanned into locals first, so a text that fails halfway, such as "4,4,x",
	// leaves out as it was.
	int32 a, b, c, d;
	int consumed = 0;
	// %n stores how many characters were used and is not counted in the result, hence the test
	// against 4. The text must end exactly there: "4,4,8,8" passes, while "4,4,8,8+2" also yields
	// four numbers but is refused at the "+". Callers rely on that refusal to keep such a text as
	// an expression.
	if (std::sscanf (text, "%d,%d,%d,%d%n", &a, &b, &c, &d, &consumed) != 4 || text[consumed] != 0)
		return false;
	out[0] = a;
	out[1] = b;
	out[2] = c;
	out[3] = d;
	return true;
}

// Writes the form that readFourNumbers accepts. An int32 takes at most 11 characters, so four of
// them with three commas and the terminator need 48 of the 64 bytes.
void setFourNumbers (CmArray* list, const char8* name, const int32 v[4])
{
	char8 text[64];
	std::snprintf (text, sizeof (text), "%d,%d,%d,%d", v[0], v[1], v[2], v[3]);
	UIDescriptionElement::setAttribute (list, name, text);
}

// Turns the set bits of value into words from table and stores them as one attribute.
void setWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	UIDescriptionElement::formatFlags (text, value, table);
	UIDescriptionElement::setAttribute (list, name, text.text8 ());
}

// The enumerated word, then "|" and the flag words; either part may be empty.
void setCombined (CmArray* list, const char8* name, uint64 choice, const UIStyleWord* choices, uint64 flags,
                  const UIStyleWord* flagWords)
{
	String text, more;
	UIDescriptionElement::formatChoice (text, choice, choices);
	UIDescriptionElement::formatFlags (more, flags, flagWords);
	// The separator goes in only between two non-empty parts, so the attribute neither starts nor
	// ends with a stray "|".
	if (!text.isEmpty () && !more.isEmpty ())
		text.append ("|");
	text.append (more.text8 ());
	UIDescriptionElement::setAttribute (list, name, text.text8 ());
}

} // namespace

//------------------------------------------------------------------------------
void UITemplateElement::readAttributes (CmArray* attributes)
{
	// The base class takes its own attributes first. After that each field is assigned only if its
	// attribute is present, so a missing one leaves the value the field already had.
	UIViewElement::readAttributes (attributes);
	if (const char8* text = getAttribute (attributes, "background"))
		background.assign (text);
	if (const char8* text = getAttribute (attributes, "wallpaper"))
		wallpaper.assign (text);
	if (const char8* text = getAttribute (attributes, "scheme"))
		scheme.assign (text);
	if (const char8* text = getAttribute (attributes, "buttons"))
		buttons = static_cast<uint8> (parseFlags (text, UIViewWords::templateButtons));
	if (const char8* text = getAttribute (attributes, "style"))
	{
		// The same text is searched twice, once for a single preset and once for the flag words.
		// windowStyle holds both merged, while preset keeps the choice apart so that
		// writeAttributes can name it again.
		preset = static_cast<uint32> (parseChoice (text, UIViewWords::templatePresets));
		windowStyle = preset | static_cast<uint32> (parseFlags (text, UIViewWords::templateStyle));
	}
	if (const char8* text = getAttribute (attributes, "background-style"))
		backgroundStyle = static_cast<uint32> (parseFlags (text, UIViewWords::imageStyle));
	if (const char8* text = getAttribute (attributes, "view-style"))
		viewStyle = static_cast<uint32> (parseFlags (text, UIViewWords::templateViewStyle));
	// Plain numbers go straight into sizeLimits: "0,0,*,*" is tried as
	// "0,0,2147483647,2147483647". Any other text waits in sizeLimitExpression until resolve.
	if (const char8* text = getAttribute (attributes, "sizelimit"))
	{
		// "*" stands for the largest number.
		String expanded;
		for (const char8* p = text; *p; p++)
		{
			if (*p == '*')
				expanded.append ("2147483647");
			else
			{
				// append takes a terminated string, so the single character is wrapped in one.
				char8 one[2] = {*p, 0};
				expanded.append (one);
			}
		}
		// The expression keeps the text as given, with each "*" unexpanded; the expansion serves
		// only the attempt to read plain numbers.
		if (!readFourNumbers (expanded.text8 (), sizeLimits))
			sizeLimitExpression.assign (text);
	}
	if (const char8* text = getAttribute (attributes, "help"))
		help.assign (text);
}

void UITemplateElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "background", background.text8 ());
	setAttribute (attributes, "wallpaper", wallpaper.text8 ());
	setAttribute (attributes, "scheme", scheme.text8 ());
	setWords (attributes, "buttons", buttons, UIViewWords::templateButtons);
	// The preset supplies the enumerated word and windowStyle the flag words, the reverse of how
	// readAttributes merged them.
	setCombined (attributes, "style", preset, UIViewWords::templatePresets, windowStyle, UIViewWords::templateStyle);
	setWords (attributes, "background-style", backgroundStyle, UIViewWords::imageStyle);
	setWords (attributes, "view-style", viewStyle, UIViewWords::templateViewStyle);
	// The numbers are written, not the expression they may have come from.
	setFourNumbers (attributes, "sizelimit", sizeLimits);
	setAttribute (attributes, "help", help.text8 ());
}

// Fixes the size, runs the general resolve step and then settles the size limits. It goes to
// UIDescriptionElement::resolve directly, past the view class, having called resolveSize itself.
// The result is that of the general step; a size limit that cannot be evaluated does not change
// it.
bool UITemplateElement::resolve ()
{
	resolveSize (0);
	bool result = UIDescriptionElement::resolve ();
	if (!sizeLimitExpression.isEmpty ())
	{
		URect rect;
		if (evaluateSizeExpression (this, sizeLimitExpression.text8 (), rect, 0))
		{
			// The evaluator returns edges, while sizeLimits wants its last two numbers as
			// distances. A left edge of 10 and a right edge of 110 give 10 and 100.
			sizeLimits[0] = rect.rect.left;
			sizeLimits[1] = rect.rect.top;
			sizeLimits[2] = rect.rect.right - rect.rect.left;
			sizeLimits[3] = rect.rect.bottom - rect.rect.top;
		}
		// The expression is dropped whether or not it could be evaluated, so a second resolve does
		// not run it again. After a failure the limits keep the numbers they had.
		sizeLimitExpression.assign ("");
	}
	// A first or second limit of -1 stands for the template's own width or height. This comes
	// last, so that a -1 produced by the expression is replaced too, and after resolveSize, so
	// that the size is settled.
	if (sizeLimits[0] == -1)
		sizeLimits[0] = width;
	if (sizeLimits[1] == -1)
		sizeLimits[1] = height;
	return result;
}

//------------------------------------------------------------------------------
void UIRowColumnElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The style has to be read before the cell size, because its vertical bit decides which
	// attribute holds that size.
	if (const char8* text = getAttribute (attributes, "style"))
		style = static_cast<uint32> (parseFlags (text, UIViewWords::rowColumnStyle));
	if (const char8* text = getAttribute (attributes, "spacing"))
	{
		// Four plain numbers are final; anything else is kept as text and evaluated in resolve.
		if (!readFourNumbers (text, spacing))
			spacingExpression.assign (text);
	}
	// One field serves both directions: it is read from "rowheight" if kVertical is set and from
	// "colwidth" if not. The attribute for the other direction is not looked at.
	readAttributeInt (attributes, (style & kVertical) ? "rowheight" : "colwidth", cellSize);
}

void UIRowColumnElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setWords (attributes, "style", style, UIViewWords::rowColumnStyle);
	setFourNumbers (attributes, "spacing", spacing);
	// Must pick the name by the same test as readAttributes, or the cell size would not be found
	// again.
	setAttributeInt (attributes, (style & kVertical) ? "rowheight" : "colwidth", cellSize);
}

// Evaluates a pending spacing expression before the base class resolves, so that spacing holds its
// final numbers by then.
bool UIRowColumnElement::resolve ()
{
	if (!spacingExpression.isEmpty ())
	{
		URect rect;
		if (evaluateSizeExpression (this, spacingExpression.text8 (), rect, 0))
		{
			spacing[0] = rect.rect.left;
			spacing[1] = rect.rect.top;
			// Edges become distances here as well: left 2 and right 8 give a third number of 6. If
			// the evaluation fails, spacing stays as it was.
			spacing[2] = rect.rect.right - rect.rect.left;
			spacing[3] = rect.rect.bottom - rect.rect.top;
		}
		spacingExpression.assign ("");
	}
	return UIViewElement::resolve ();
}

//------------------------------------------------------------------------------
void UIAlignElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	if (const char8* text = getAttribute (attributes, "group"))
		group.assign (text);
	// Unlike group, style is set on each read, so nothing from an earlier read survives in it.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::alignStyle));
	// No recognised word at all would leave the element without a style, so 3, the two lowest
	// bits, is the default. writeAttributes then writes that default like a style that was given.
	if (style == 0)
		style = 3;
}

void UIAlignElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "group", group.text8 ());
	setWords (attributes, "style", style, UIViewWords::alignStyle);
}

//------------------------------------------------------------------------------
void UIButtonElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// Only bit 0x1 of the parsed words counts; it is stored as 1 or 0.
	isDefaultButton = (parseFlags (getAttribute (attributes, "style"), UIViewWords::buttonStyle) & 0x1) ? 1 : 0;
}

void UIButtonElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// An ordinary button gets no "style" attribute from here. The word "default" reads back
	// correctly as long as UIViewWords::buttonStyle maps it to bit 0x1.
	if (isDefaultButton)
		setAttribute (attributes, "style", "default");
}

//------------------------------------------------------------------------------
void UICheckBoxElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The kind, an enumerated word, and the flag words come from the same text and share one
	// number. The kind occupies bit 0x1, which is what writeAttributes relies on to separate them.
	if (const char8* text = getAttribute (attributes, "style"))
		style = static_cast<uint32> (parseChoice (text, UIViewWords::checkBoxKind)
		                             | parseFlags (text, UIViewWords::checkBoxStyle));
	if (const char8* text = getAttribute (attributes, "bitmap"))
		bitmap.assign (text);
	if (const char8* text = getAttribute (attributes, "title-value"))
		titleValue.assign (text);
}

void UICheckBoxElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// Splits the style again: with style 0x5 the kind is looked up with 0x1 and the flags with
	// 0x4.
	setCombined (attributes, "style", style & 0x1, UIViewWords::checkBoxKind, style & ~0x1u,
	             UIViewWords::checkBoxStyle);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	// An empty title value is left out instead of being written as an empty attribute.
	if (!titleValue.isEmpty ())
		setAttribute (attributes, "title-value", titleValue.text8 ());
}

//------------------------------------------------------------------------------
void UIDecorElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The style is set on each read, whereas the background colour changes only when "bgcolor" is
	// present.
	style = static_cast<int32> (parseChoice (getAttribute (attributes, "style"), UIViewWords::decorStyle));
	if (const char8* text = getAttribute (attributes, "bgcolor"))
		backgroundColor.assign (text);
}

void UIDecorElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	String text;
	// The style is signed, so it is widened with its sign: -1 becomes 64 one bits, not 0xFFFFFFFF,
	// when compared with the table.
	formatChoice (text, static_cast<uint64> (static_cast<int64> (style)), UIViewWords::decorStyle);
	setAttribute (attributes, "style", text.text8 ());
	setAttribute (attributes, "bgcolor", backgroundColor.text8 ());
}

//------------------------------------------------------------------------------
void UIConditionElement::readAttributes (CmArray* attributes)
{
	// The condition text is kept in the element's name field; there is no separate member for it.
	name.assign (getAttribute (attributes, "condition"));
}

void UIConditionElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "condition", name.text8 ());
}

//------------------------------------------------------------------------------
// Stream forms of the layout kinds: the common block first.
bool UITemplateElement::load (FStream& stream)
{
	// One string between background and scheme is read and thrown away. It has to be consumed, or
	// the fields after it would be read from the wrong place.
	String ignored;
	uint8 b = 0;
	if (!loadCommonBlock (stream) || !readString (stream, background) || !readString (stream, ignored)
	    || !readString (stream, scheme) || !stream.readUChar8 (b) || !stream.readUInt32 (windowStyle)
	    || !readString (stream, help))
		return false;
	// buttons is set only once the whole record has been read; the other fields are filled as they
	// come, so a failed load leaves the element partly changed.
	buttons = b;
	return true;
}

bool UITemplateElement::save (FStream& stream)
{
	// The order must match load field for field, since the stream carries no names. The empty
	// string fills the slot that load discards.
	return saveCommonBlock (stream) && writeString (stream, background) && writeString (stream, String ())
	       && writeString (stream, scheme) && stream.writeUChar8 (buttons) && stream.writeUInt32 (windowStyle)
	       && writeString (stream, help);
}

bool UIRowColumnElement::load (FStream& stream)
{
	// The number ahead of the style has no field here: load skips it and save writes 0 in its
	// place.
	uint32 unused = 0;
	return loadCommonBlock (stream) && stream.readUInt32 (unused) && stream.readUInt32 (style)
	       && stream.readInt32 (spacing[0]) && stream.readInt32 (spacing[1]) && stream.readInt32 (spacing[2])
	       && stream.readInt32 (spacing[3]) && stream.readInt32 (cellSize);
}

// The spacing goes out as its four numbers, so an expression must have been resolved before for
// its result to be stored.
bool UIRowColumnElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (0) && stream.writeUInt32 (style)
	       && stream.writeInt32 (spacing[0]) && stream.writeInt32 (spacing[1]) && stream.writeInt32 (spacing[2])
	       && stream.writeInt32 (spacing[3]) && stream.writeInt32 (cellSize);
}

bool UIAlignElement::load (FStream& stream)
{
	// The && chain stops at the first failed read, and the fields read before it keep their new
	// values.
	return loadCommonBlock (stream) && readString (stream, group) && stream.readUInt32 (style);
}

bool UIAlignElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeString (stream, group) && stream.writeUInt32 (style);
}

bool UICheckBoxElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && readString (stream, bitmap);
}

// Kind and flags travel together in the one style number, so the stream needs no split as the
// attribute form does.
bool UICheckBoxElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && writeString (stream, bitmap);
}

bool UIDecorElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readInt32 (style);
}

// Only the common block and the style are stored; the background colour is not part of this
// record.
bool UIDecorElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeInt32 (style);
}

//------------------------------------------------------------------------------
void UISeparatedElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// Style is replaced on each read, while the bitmap keeps its old value when the attribute is
	// missing.
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::separatedStyle));
	if (const char8* text = getAttribute (attributes, "bitmap"))
		bitmap.assign (text);
	readAttributeInt (attributes, "min-topleft", minTopLeft);
	readAttributeInt (attributes, "min-bottomright", minBottomRight);
}

void UISeparatedElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setWords (attributes, "style", style, UIViewWords::separatedStyle);
	setAttribute (attributes, "bitmap", bitmap.text8 ());
	setAttributeInt (attributes, "min-topleft", minTopLeft);
	setAttributeInt (attributes, "min-bottomright", minBottomRight);
}

bool UISeparatedElement::load (FStream& stream)
{
	// The two minimum sizes come before the bitmap name here, unlike the order in writeAttributes.
	// save has to keep to this order.
	return loadCommonBlock (stream) && stream.readUInt32 (style) && stream.readInt32 (minTopLeft)
	       && stream.readInt32 (minBottomRight) && readString (stream, bitmap);
}

bool UISeparatedElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && stream.writeInt32 (minTopLeft)
	       && stream.writeInt32 (minBottomRight) && writeString (stream, bitmap);
}

void UIAlternativeElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::alternativeStyle));
}

void UIAlternativeElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setWords (attributes, "style", style, UIViewWords::alternativeStyle);
}

// The style number directly follows the common block, in load and in save alike.
bool UIAlternativeElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style);
}

bool UIAlternativeElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style);
}

void UIExchangeableElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The template list is kept as one unsplit text and changes only when the attribute is
	// present.
	if (const char8* text = getAttribute (attributes, "templatelist"))
		templateList.assign (text);
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), UIViewWords::exchangeableStyle));
}

void UIExchangeableElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "templatelist", templateList.text8 ());
	setWords (attributes, "style", style, UIViewWords::exchangeableStyle);
}
