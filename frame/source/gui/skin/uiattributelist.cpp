// Attribute lists, the text forms of values and their stream forms.

#include "base/fstream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescriptionelement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The largest int32, put in place of "*" in rectangle and size texts.
constexpr const char8* kNoLimit = "2147483647";

// Returns the first attribute whose name matches case-sensitively, borrowed from the list. The
// cast is unchecked, so these lists must hold FXmlAttribute objects.
FXmlAttribute* findAttribute (CmArray* list, const char8* name)
{
	if (!list || !name)
		return nullptr;
	for (int32 i = 0; i < list->getCount (); i++)
	{
		auto* attribute = static_cast<FXmlAttribute*> (list->at (i));
		if (attribute && std::strcmp (attribute->name.text8 (), name) == 0)
			return attribute;
	}
	return nullptr;
}

bool isAsciiLetter (char8 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit (char8 c)
{
	return c >= '0' && c <= '9';
}

bool isBlank (char8 c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Letters and "-" join a word with its neighbours; anything else, digits
// included, separates.
bool joinsWord (char8 c)
{
	return isAsciiLetter (c) || c == '-';
}

// Finds the word as a substring, then checks the characters on both sides: "draw" is not found in
// "done-draw", but "left" is found in "left2". At the end of the text the null separates.
bool containsWholeWord (const char8* text, const char8* word)
{
	if (!*word)
		return false;
	const char8* found = std::strstr (text, word);
	if (!found)
		return false;
	// Only the first occurrence counts: "left" is not found in "topleft left".
	if (found > text && joinsWord (found[-1]))
		return false;
	return !joinsWord (found[std::strlen (word)]);
}

// One "%d" of the C runtime: blanks, a sign, at least one digit. The value
// keeps the low 32 bits of what the digits give.
bool scanInt (const char8*& p, int32& out)
{
	while (isBlank (*p))
		p++;
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';
	if (!isDigit (*p))
		return false;
	// Unsigned arithmetic wraps on overflow instead of being undefined, and 0 - value gives the
	// two's complement negative. "4294967295" therefore becomes -1.
	uint64 value = 0;
	while (isDigit (*p))
		value = value * 10 + static_cast<uint64> (*p++ - '0');
	out = static_cast<int32> (static_cast<uint32> (negative ? 0 - value : value));
	return true;
}

// "%d,%d,%d,%d": anything after the fourth number is ignored.
bool scanFourInts (const char8* text, int32 values[4])
{
	// Filled first and copied only after the fourth number, so the caller's array stays untouched
	// when the text breaks off.
	int32 read[4];
	const char8* p = text;
	for (int32 i = 0; i < 4; i++)
	{
		if (i > 0 && *p++ != ',')
			return false;
		if (!scanInt (p, read[i]))
			return false;
	}
	std::memcpy (values, read, sizeof read);
	return true;
}

String withoutLimits (const char8* text)
{
	String copy (text);
	copy.replaceAll ("*", kNoLimit);
	return copy;
}

} // namespace

// --- Attribute lists

CmArray* UIDescriptionElement::newAttributeList ()
{
	auto* list = new (std::nothrow) CmArray (0, 10);
	if (list)
		list->ownership = 1;
	return list;
}

// Returns the stored text itself, not a copy, so the pointer must not be kept across a change of
// that attribute or the end of the list.
const char8* UIDescriptionElement::getAttribute (CmArray* list, const char8* name)
{
	FXmlAttribute* attribute = findAttribute (list, name);
	return attribute ? attribute->value.text8 () : nullptr;
}

// Missing, empty and malformed "#" texts give the default, but a decimal text that fails to parse
// gives 0.
int32 UIDescriptionElement::getAttributeInt (CmArray* list, const char8* name, int32 defaultValue)
{
	const char8* text = getAttribute (list, name);
	if (!text || !*text)
		return defaultValue;
	if (text[0] == '#')
	{
		// Only a byte: "#1FF" is 255.
		uint8 byte = 0;
		if (!ConstString::parseHexByteNarrow (text + 1, byte, true))
			return defaultValue;
		return byte;
	}
	int64 value = 0;
	if (!ConstString::parseInt64Narrow (text, value, true))
		return 0;
	// Keeps the low 32 bits by way of unsigned types: 4294967297 yields 1.
	return static_cast<int32> (static_cast<uint32> (static_cast<uint64> (value)));
}

// Unlike getAttributeInt, this has no branch for "#" and leaves out untouched when the attribute
// is missing or empty. Text that does not parse stores 0 and still counts as read.
bool UIDescriptionElement::readAttributeInt (CmArray* list, const char8* name, int32& out)
{
	const char8* text = getAttribute (list, name);
	if (!text || !*text)
		return false;
	int64 value = 0;
	if (!ConstString::parseInt64Narrow (text, value, true))
		value = 0;
	out = static_cast<int32> (static_cast<uint32> (static_cast<uint64> (value)));
	return true;
}

bool UIDescriptionElement::getAttributeRect (CmArray* list, const char8* name, URect& rect)
{
	const char8* text = getAttribute (list, name);
	if (!text)
		return false;
	int32 v[4];
	if (!scanFourInts (withoutLimits (text).text8 (), v))
		return false;
	rect.rect = Rect (v[0], v[1], v[2], v[3]);
	return true;
}

bool UIDescriptionElement::getAttributeSize (CmArray* list, const char8* name, UPoint& point, int32& width,
                                             int32& height)
{
	const char8* text = getAttribute (list, name);
	if (!text)
		return false;
	// A letter makes the text a size expression ("scheme.buttonheight").
	for (const char8* p = text; *p; p++)
		if (isAsciiLetter (*p))
			return false;
	// A "*" passes the letter check, so "10,10,*,20" gives a width of 2147483647.
	int32 v[4];
	if (!scanFourInts (withoutLimits (text).text8 (), v))
		return false;
	point.point = Point (v[0], v[1]);
	width = v[2];
	height = v[3];
	return true;
}

bool UIDescriptionElement::getAttributeColor (CmArray* list, const char8* name, UColor& color)
{
	const char8* text = getAttribute (list, name);
	return text && parseColor (text, color);
}

// Makes a deep copy for the caller. A null source gives an empty list; null entries and failed
// clones are left out.
CmArray* UIDescriptionElement::copyAttributeList (CmArray* list)
{
	CmArray* copy = newAttributeList ();
	if (!copy || !list)
		return copy;
	for (int32 i = 0; i < list->getCount (); i++)
		if (CmObject* attribute = list->at (i))
			if (CmObject* clone = attribute->clone ())
				copy->add (clone);
	return copy;
}

bool UIDescriptionElement::writeAttributeList (CmArray* list, FStream& stream)
{
	int32 count = list ? list->getCount () : 0;
	if (!stream.writeInt32 (count))
		return false;
	for (int32 i = 0; i < count; i++)
	{
		auto* attribute = static_cast<FXmlAttribute*> (list->at (i));
		if (!writeString (stream, attribute->name) || !writeString (stream, attribute->value))
			return false;
	}
	return true;
}

// Adds through setAttribute, so attributes already in the list stay, and a name that comes again
// takes the later value. When the stream fails midway, those read before it remain in the list.
bool UIDescriptionElement::readAttributeList (CmArray* list, FStream& stream)
{
	int32 count = 0;
	if (!stream.readInt32 (count))
		return false;
	for (int32 i = 0; i < count; i++)
	{
		String attributeName;
		String value;
		if (!readString (stream, attributeName) || !readString (stream, value))
			return false;
		attributeName.makeNarrow ();
		value.makeNarrow ();
		setAttribute (list, attributeName.text8 (), value.text8 ());
	}
	return true;
}

// --- Writers

bool UIDescriptionElement::setAttribute (CmArray* list, const char8* name, const char8* text)
{
	// An existing attribute is changed in place and keeps its position, while a new one goes to
	// the end. A null list or name is ignored and still gives true.
	if (!list || !name)
		return true;
	if (FXmlAttribute* attribute = findAttribute (list, name))
		attribute->value.assign (text ? text : "");
	else if (auto* added = new (std::nothrow) FXmlAttribute (name, text))
		list->add (added);
	return true;
}

bool UIDescriptionElement::appendAttribute (CmArray* list, const char8* name, const char8* text, char8 separator)
{
	const char8* present = getAttribute (list, name);
	// Built in a separate string because setAttribute overwrites the text that present points to.
	// "left" with "right" and '|' gives "left|right"; with an empty side, or a separator of 0, no
	// separator is inserted.
	String value (present ? present : "");
	if (!value.isEmpty () && text && *text && separator != 0)
		value.append (separator);
	value.append (text ? text : "");
	return setAttribute (list, name, value.text8 ());
}

bool UIDescriptionElement::setAttributeInt (CmArray* list, const char8* name, int32 value, bool hex)
{
	char8 text[16];
	if (hex)
		std::snprintf (text, sizeof text, "#%X", static_cast<uint32> (value));
	else
		std::snprintf (text, sizeof text, "%d", value);
	return setAttribute (list, name, text);
}

bool UIDescriptionElement::setAttributeRect (CmArray* list, const char8* name, const URect& rect)
{
	// Exactly enough for the extreme case: four numbers of 11 characters, three commas and the
	// null make 48.
	char8 text[48];
	std::snprintf (text, sizeof text, "%d,%d,%d,%d", rect.rect.left, rect.rect.top, rect.rect.right,
	               rect.rect.bottom);
	return setAttribute (list, name, text);
}

bool UIDescriptionElement::setAttributeSize (CmArray* list, const char8* name, const UPoint& point, int32 width,
                                             int32 height)
{
	char8 text[48];
	std::snprintf (text, sizeof text, "%d,%d,%d,%d", point.point.x, point.point.y, width, height);
	return setAttribute (list, name, text);
}

bool UIDescriptionElement::setAttributePoint (CmArray* list, const char8* name, const UPoint& point)
{
	char8 text[24];
	std::snprintf (text, sizeof text, "%d,%d", point.point.x, point.point.y);
	return setAttribute (list, name, text);
}

bool UIDescriptionElement::setAttributeColor (CmArray* list, const char8* name, const UColor& color)
{
	String text;
	formatColor (text, color);
	return setAttribute (list, name, text.text8 ());
}

// Merges source into target: values of equal names are replaced, other attributes of target stay.
bool UIDescriptionElement::copyAttributes (CmArray* target, CmArray* source)
{
	if (!source)
		return true;
	for (int32 i = 0; i < source->getCount (); i++)
	{
		auto* attribute = static_cast<FXmlAttribute*> (source->at (i));
		setAttribute (target, attribute->name.text8 (), attribute->value.text8 ());
	}
	return true;
}

// --- Words

uint64 UIDescriptionElement::parseFlags (const char8* text, const UIStyleWord* table)
{
	// Collects the values of the table words found in the text and passes over unknown words. The
	// scan ends at the row with a null word, which a table must have. "left|top" with
	// justificationWords gives 0x11.
	uint64 result = 0;
	if (!text)
		return 0;
	for (const UIStyleWord* row = table; row->word; row++)
		if (containsWholeWord (text, row->word))
			result |= row->value ();
	return result;
}

// Table order decides, not text order: "display|chassis" read with bitmapGroupWords gives 0x10000,
// as the chassis row comes first. No match gives 0.
uint64 UIDescriptionElement::parseChoice (const char8* text, const UIStyleWord* table)
{
	if (!text)
		return 0;
	for (const UIStyleWord* row = table; row->word; row++)
		if (containsWholeWord (text, row->word))
			return row->value ();
	return 0;
}

void UIDescriptionElement::formatFlags (String& out, uint64 value, const UIStyleWord* table)
{
	out.assign ("");
	for (const UIStyleWord* row = table; row->word; row++)
	{
		// One shared bit is enough for a word to be written, and a row of value 0 never is. With
		// animationModeWords, 0x21 gives "repeat|backward".
		if ((row->value () & value) == 0)
			continue;
		if (!out.isEmpty ())
			out.append ('|');
		out.append (row->word);
	}
}

// The whole value must equal a row's value, so unrelated bits have to be masked off first. Without
// a match the text stays empty.
void UIDescriptionElement::formatChoice (String& out, uint64 value, const UIStyleWord* table)
{
	out.assign ("");
	for (const UIStyleWord* row = table; row->word; row++)
	{
		if (row->value () == value)
		{
			out.assign (row->word);
			return;
		}
	}
}

const UIStyleWord UIDescriptionElement::justificationWords[] = {
	uiStyleWord ("left", 0x1),      uiStyleWord ("right", 0x2),    uiStyleWord ("top", 0x10),
	uiStyleWord ("bottom", 0x20),   uiStyleWord ("wordwrap", 0x40), {nullptr, 0, 0}};

// Only the exact text "center" gives 0; "center|top" goes through the table and gives 0x10. A text
// without known words gives the default, like a missing one.
uint32 UIDescriptionElement::parseAlignment (const char8* text, uint32 defaultValue)
{
	if (!text)
		return defaultValue;
	if (std::strcmp (text, "center") == 0)
		return 0;
	uint32 value = static_cast<uint32> (parseFlags (text, justificationWords));
	return value ? value : defaultValue;
}

// The default becomes an empty text, which parseAlignment turns back into the default. This test
// comes first, so with a default of 0 the value 0 gives "" rather than "center".
void UIDescriptionElement::formatAlignment (String& out, uint32 value, uint32 defaultValue)
{
	if (value == defaultValue)
		out.assign ("");
	else if (value == 0)
		out.assign ("center");
	else
		formatFlags (out, value, justificationWords);
}

const UIStyleWord UIDescriptionElement::bitmapGroupWords[] = {
	uiStyleWord ("chassis", 0x10000), uiStyleWord ("display", 0x20000), {nullptr, 0, 0}};

uint32 UIDescriptionElement::parseBitmapGroup (const char8* text)
{
	return static_cast<uint32> (parseChoice (text, bitmapGroupWords));
}

void UIDescriptionElement::formatBitmapGroup (uint32 value, String& out)
{
	formatChoice (out, value, bitmapGroupWords);
}

// "once" carries no bit: it parses to 0 and formatFlags does not write it. The hyphens keep each
// long word whole, since "-" joins in containsWholeWord.
const UIStyleWord UIDescriptionElement::animationModeWords[] = {
	uiStyleWord ("once", 0x0),       uiStyleWord ("repeat", 0x1),
	uiStyleWord ("forward", 0x10),   uiStyleWord ("backward", 0x20),
	uiStyleWord ("interrupt", 0x40), uiStyleWord ("done-draw-nothing", 0x200),
	uiStyleWord ("done-draw-disable", 0x100), {nullptr, 0, 0}};

uint32 UIDescriptionElement::parseAnimationMode (const char8* text)
{
	return static_cast<uint32> (parseFlags (text, animationModeWords));
}

// --- Colours

bool UIDescriptionElement::parseColor (const char8* text, UColor& color)
{
	if (!text || !*text)
		return false;
	// What UColor can parse by itself wins over scheme names. Those need the main scheme, where
	// standard colours are tried before skin colours.
	if (color.parseString (text))
		return true;
	UScheme* scheme = UScheme::getMainScheme ();
	if (!scheme)
		return false;
	int32 index = UScheme::getColorNameIndex (text);
	if (index >= 0)
	{
		color = scheme->getStandardColor (index);
		return true;
	}
	return scheme->findSkinColor (text, color);
}

void UIDescriptionElement::formatColor (String& out, const UColor& color)
{
	uint32 argb = color.getARGB ();
	for (int32 i = 0; i < UColor::kNumPredefined; i++)
	{
		if (UColor (i).getARGB () == argb)
		{
			out.assign (UColor::getPredefinedKeyword (i));
			return;
		}
	}
	char8 text[16];
	// Alpha is left out when opaque and otherwise comes last, not first as in the integer:
	// 0x80FF0000 is written "#FF000080".
	uint32 alpha = argb >> 24;
	if (alpha == 0xFF)
		std::snprintf (text, sizeof text, "#%02X%02X%02X", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
	else
		std::snprintf (text, sizeof text, "#%02X%02X%02X%02X", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF,
		               argb & 0xFF, alpha);
	out.assign (text);
}

// --- Character widths of a bitmap font

void UIDescriptionElement::parseCharWidths (const char8* text, int32 cellWidth, int32 widths[256],
                                            bool hasWidth[256])
{
	// An entry is a character or range, "=", a number, then "," or ";". For a cell width of 16,
	// "a=5,[0-9]=0.5;" gives 'a' a width of 5 and the digits 8. Codes not named keep what the
	// arrays held.
	if (!text)
		return;

	uint8 first = 0;
	uint8 last = 0;
	bool atEntryStart = true;
	bool afterEquals = false;
	String number;
	for (const char8* p = text; *p; p++)
	{
		char8 c = *p;
		if (c == ',' || c == ';')
		{
			// The entry is complete.
			const char8* digits = number.text8 ();
			char8* end = nullptr;
			double value = afterEquals ? std::strtod (digits, &end) : 0;
			// A width no int32 holds is no width: the entry has no effect.
			if (afterEquals && end != digits && first <= last && value <= INT32_MAX)
			{
				int32 width;
				// A point with a value up to 1.0 marks a fraction of the cell, rounded to the
				// nearest integer; other numbers are widths with the fraction cut off. So "1" is
				// 1, "1.0" the full cell and "7.9" is 7.
				if (number.findNext (0, '.') < 0 || value > 1.0)
					width = static_cast<int32> (value);
				else
					width = static_cast<int32> (value * cellWidth + 0.5);
				// The counter is wider than the uint8 bounds, as one of that type could never pass
				// a last of 255 and the loop would not end.
				for (int32 code = first; code <= last; code++)
				{
					widths[code] = width;
					hasWidth[code] = true;
				}
			}
			atEntryStart = true;
			afterEquals = false;
			number.assign ("");
		}
		else if (atEntryStart)
		{
			atEntryStart = false;
			// The tests stop at the first null, so a short text is not read past its end. A "["
			// that starts no full range stands for itself. "," and ";" can get a width only
			// through a range, as in "[,-,]".
			if (c == '[' && p[1] && p[2] == '-' && p[3] && p[4] == ']')
			{
				first = static_cast<uint8> (p[1]);
				last = static_cast<uint8> (p[3]);
				p += 4;
			}
			else
				first = last = static_cast<uint8> (c);
		}
		else if (!afterEquals)
			afterEquals = c == '=';  // characters before "=" are ignored
		else if (isDigit (c) || c == '.')
			number.append (c);
	}
	// An entry without its closing "," or ";" has no effect.
}

// --- Stream forms

bool UIDescriptionElement::writeColor (FStream& stream, const UColor& color)
{
	// Alpha is not stored, so readColor restores a fully opaque colour.
	return stream.writeUInt16 (color.red) && stream.writeUInt16 (color.green) && stream.writeUInt16 (color.blue);
}

bool UIDescriptionElement::readColor (FStream& stream, UColor& color)
{
	uint16 r = 0, g = 0, b = 0;
	if (!stream.readUInt16 (r) || !stream.readUInt16 (g) || !stream.readUInt16 (b))
		return false;
	color.set (r, g, b, 0xFFFF);
	return true;
}

bool UIDescriptionElement::writeRect (FStream& stream, const URect& rect)
{
	return stream.writeInt32 (rect.rect.left) && stream.writeInt32 (rect.rect.top)
	       && stream.writeInt32 (rect.rect.right) && stream.writeInt32 (rect.rect.bottom);
}

bool UIDescriptionElement::readRect (FStream& stream, URect& rect)
{
	// Read in the order writeRect uses; rect changes only when all four numbers arrive.
	int32 v[4] = {};
	for (int32& value : v)
		if (!stream.readInt32 (value))
			return false;
	rect.rect = Rect (v[0], v[1], v[2], v[3]);
	return true;
}

bool UIDescriptionElement::writePoint (FStream& stream, const UPoint& point)
{
	return stream.writeInt32 (point.point.x) && stream.writeInt32 (point.point.y);
}

bool UIDescriptionElement::readPoint (FStream& stream, UPoint& point)
{
	int32 x = 0, y = 0;
	if (!stream.readInt32 (x) || !stream.readInt32 (y))
		return false;
	point.point = Point (x, y);
	return true;
}

bool UIDescriptionElement::writeString (FStream& stream, const ConstString& text)
{
	return CmString::writeString (text, stream);
}

bool UIDescriptionElement::readString (FStream& stream, String& text)
{
	return CmString::readString (text, stream);
}
