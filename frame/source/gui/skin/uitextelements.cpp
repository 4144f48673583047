// The text, list and editor kinds of view elements: their attributes,
// written forms and stream forms.

#include "base/fstream.h"
#include "collect/cmarray.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"

#include <cstdio>

namespace textelements {

using E = UIDescriptionElement;

// A missing attribute empties the field instead of leaving it alone, so reading an element a
// second time cannot keep a text from the first pass.
void readText (CmArray* list, const char8* name, String& field)
{
	const char8* text = E::getAttribute (list, name);
	field.assign (text ? text : "");
}

// Only words of the given table are asked for. A derived kind calls this again with its own table
// on the same "style" text and ORs the result into what its base read. The result has 64 bits, and
// callers with a 32-bit field cast it down.
uint64 readStyle (CmArray* list, const UIStyleWord* table)
{
	return E::parseFlags (E::getAttribute (list, "style"), table);
}

// This starts the attribute. Words of a derived kind are joined on afterwards through
// appendFlagWords, so the base kind has to write first.
void setWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatFlags (text, value, table);
	E::setAttribute (list, name, text.text8 ());
}

// A derived kind's words after those the base kind wrote.
void appendWords (CmArray* list, const char8* name, const String& words)
{
	E::appendAttribute (list, name, words.text8 (), '|');
}

// The caller passes its whole style value, not just its own bits: the table decides which words
// come out, and they are joined to the base kind's words with '|'.
void appendFlagWords (CmArray* list, const char8* name, uint64 value, const UIStyleWord* table)
{
	String text;
	E::formatFlags (text, value, table);
	appendWords (list, name, text);
}

// The default has to be the one that the matching readAttributes gives to parseAlignment. If the
// two differed, an alignment left unwritten as the default would read back as another one.
void setJustification (CmArray* list, uint32 value, uint32 defaultValue)
{
	String text;
	E::formatAlignment (text, value, defaultValue);
	E::setAttribute (list, "just", text.text8 ());
}

} // namespace textelements


//------------------------------------------------------------------------------
void UITextElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// Assigned, not ORed: this clears bits from an earlier read, and the derived kinds add theirs
	// after this method returns.
	style = static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::textStyle));
	justification = parseAlignment (getAttribute (attributes, "just"),
	                                static_cast<uint32> (getDefaultJustification ()));
	textelements::readText (attributes, "bgcolor", backgroundColor);
	textelements::readText (attributes, "titlecolor", titleColor);
	readAttributeInt (attributes, "displaywidth", displayWidth);
	textelements::readText (attributes, "units", units);
	const char8* text = getAttribute (attributes, "offset");
	int32 x = 0, y = 0;
	// Both numbers must parse, so "5" alone leaves the offset as it was, while "3,4" gives (3, 4).
	// Unlike the text fields, a missing attribute does not reset it.
	if (text && std::sscanf (text, "%d,%d", &x, &y) == 2)
		offset.point = Point (x, y);
	textelements::readText (attributes, "template", templateName);
}

void UITextElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	textelements::setWords (attributes, "style", style, UIViewWords::textStyle);
	textelements::setJustification (attributes, justification, static_cast<uint32> (getDefaultJustification ()));
	setAttribute (attributes, "bgcolor", backgroundColor.text8 ());
	setAttribute (attributes, "titlecolor", titleColor.text8 ());
	setAttributeInt (attributes, "displaywidth", displayWidth);
	setAttribute (attributes, "units", units.text8 ());
	setAttributePoint (attributes, "offset", offset);
	// No attribute stands for no template, and readText turns the missing attribute back into an
	// empty name.
	if (!templateName.isEmpty ())
		setAttribute (attributes, "template", templateName.text8 ());
}

// The order of the chain is the stream format and has to match save. It stops at the first failed
// read, so fields read before that point have already changed when it returns false. Colours,
// offset and template name are not read by this chain.
bool UITextElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style) && stream.readUInt32 (justification)
	       && stream.readInt32 (displayWidth) && readString (stream, units);
}

// Style, justification, width and units follow the common block in the order load expects. A field
// added here needs the same place there, and streams written earlier would no longer line up.
bool UITextElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style) && stream.writeUInt32 (justification)
	       && stream.writeInt32 (displayWidth) && writeString (stream, units);
}

// The base read has to come first because it assigns the style; run afterwards, it would wipe out
// the edit words ORed in here.
void UIEditElement::readAttributes (CmArray* attributes)
{
	UITextElement::readAttributes (attributes);
	style |= static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::editStyle));
}

// The base writes the text words into "style" first, then the edit words of the same field are
// appended to them.
void UIEditElement::writeAttributes (CmArray* attributes)
{
	UITextElement::writeAttributes (attributes);
	textelements::appendFlagWords (attributes, "style", style, UIViewWords::editStyle);
}

// By the end, the one "style" text has been parsed three times, against the text, edit and value
// box tables, and the results are ORed together.
void UIValueBoxElement::readAttributes (CmArray* attributes)
{
	UIEditElement::readAttributes (attributes);
	style |= static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::valueBoxStyle));
}

// Words come out in the order of the inheritance chain: text, edit, value box.
void UIValueBoxElement::writeAttributes (CmArray* attributes)
{
	UIEditElement::writeAttributes (attributes);
	textelements::appendFlagWords (attributes, "style", style, UIViewWords::valueBoxStyle);
}

// Builds directly on the text kind, so edit words in "style" are not looked up for an option menu.
void UIOptionMenuElement::readAttributes (CmArray* attributes)
{
	UITextElement::readAttributes (attributes);
	style |= static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::optionMenuStyle));
	// Four plain numbers or nothing.
	popupSize.rect = Rect (0, 0, 0, 0);
	const char8* text = getAttribute (attributes, "popup-size");
	int32 v[4];
	int consumed = 0;
	// The text gives left, top, width and height, but the field stores edges: "10,20,100,50"
	// becomes the rectangle 10, 20, 110, 70. %n records how far the scan got and does not count in
	// sscanf's result, hence the 4. The test for the end of the text then rejects
	// "10,20,100,50px", which leaves the zero rectangle set above.
	if (text && std::sscanf (text, "%d,%d,%d,%d%n", &v[0], &v[1], &v[2], &v[3], &consumed) == 4
	    && text[consumed] == 0)
		popupSize.rect = Rect (v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

void UIOptionMenuElement::writeAttributes (CmArray* attributes)
{
	UITextElement::writeAttributes (attributes);
	textelements::appendFlagWords (attributes, "style", style, UIViewWords::optionMenuStyle);
	const Rect& r = popupSize.rect;
	// Turns the edges back into a size, the reverse of the reading: 10, 20, 110, 70 is handed on
	// as the point (10, 20) with 100 by 50.
	setAttributeSize (attributes, "popup-size", UPoint (r.left, r.top), r.right - r.left, r.bottom - r.top);
}

// The toggle words are ORed in after the base has assigned the text words, as in the other kinds
// derived from the text element.
void UIOptionToggleElement::readAttributes (CmArray* attributes)
{
	UITextElement::readAttributes (attributes);
	style |= static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::optionToggleStyle));
}

void UIOptionToggleElement::writeAttributes (CmArray* attributes)
{
	UITextElement::writeAttributes (attributes);
	textelements::appendFlagWords (attributes, "style", style, UIViewWords::optionToggleStyle);
}

namespace textelements {

// The mask is gathered from the table itself, so a row added there is covered without a change
// here. The loop ends at the row without a word. If the rows held 0x10 and 0x20, the mask would be
// 0x30 and a style of 0x21 would give 0x20.
uint32 rotationOf (uint32 style)
{
	uint32 mask = 0;
	for (const UIStyleWord* row = UIViewWords::bitmapTextRotation; row->word; row++)
		mask |= static_cast<uint32> (row->value ());
	return style & mask;
}

} // namespace textelements

void UIBitmapTextElement::readAttributes (CmArray* attributes)
{
	UITextElement::readAttributes (attributes);
	// Rotations exclude one another, so they are parsed as a choice and not as flags, though they
	// share the "style" text and the field with the text words.
	style |= static_cast<uint32> (parseChoice (getAttribute (attributes, "style"), UIViewWords::bitmapTextRotation));
	textelements::readText (attributes, "bitmapfont", bitmapFont);
}

void UIBitmapTextElement::writeAttributes (CmArray* attributes)
{
	UITextElement::writeAttributes (attributes);
	String word;
	// The rotation is cut out of the style first because formatChoice names one value, and the
	// field also holds the text style bits.
	formatChoice (word, textelements::rotationOf (style), UIViewWords::bitmapTextRotation);
	textelements::appendWords (attributes, "style", word);
	setAttribute (attributes, "bitmapfont", bitmapFont.text8 ());
}

// The font name follows the complete text record, so a change to the base record moves it too.
bool UIBitmapTextElement::load (FStream& stream)
{
	return UITextElement::load (stream) && readString (stream, bitmapFont);
}

bool UIBitmapTextElement::save (FStream& stream)
{
	return UITextElement::save (stream) && writeString (stream, bitmapFont);
}

//------------------------------------------------------------------------------
void UILabelElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// 1 is the alignment of a label without "just"; writeAttributes passes the same 1.
	justification = static_cast<int32> (parseAlignment (getAttribute (attributes, "just"), 1));
	style = static_cast<int32> (textelements::readStyle (attributes, UIViewWords::labelStyle));
}

void UILabelElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	textelements::setJustification (attributes, static_cast<uint32> (justification), 1);
	textelements::setWords (attributes, "style", static_cast<uint32> (style), UIViewWords::labelStyle);
}

// Style comes before justification, as in save. Both fields are signed here, while the text kinds
// stream theirs unsigned.
bool UILabelElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readInt32 (style) && stream.readInt32 (justification);
}

bool UILabelElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeInt32 (style) && stream.writeInt32 (justification);
}

//------------------------------------------------------------------------------
void UITextViewElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// One field holds both the alignment and the style bits, so "just" and "style" are read
	// separately and ORed together.
	justification = parseAlignment (getAttribute (attributes, "just"), 1)
	                | static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::textViewStyle));
	readAttributeInt (attributes, "maxwidth", maxWidth);
}

void UITextViewElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	// The whole field decides, so "center" with a style bit writes no word
	// and reads back as the default.
	textelements::setJustification (attributes, justification, 1);
	String words;
	formatFlags (words, justification, UIViewWords::textViewStyle);
	// The attribute is left out when no style bit is set, as is "maxwidth" below when it is zero
	// or negative.
	if (!words.isEmpty ())
		setAttribute (attributes, "style", words.text8 ());
	if (maxWidth > 0)
		setAttributeInt (attributes, "maxwidth", maxWidth);
}

// The single number carries alignment and style bits together. The maximum width is not read here.
bool UITextViewElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (justification);
}

bool UITextViewElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (justification);
}

//------------------------------------------------------------------------------
void UIListBoxElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	// The style keeps all 64 bits here, joining the words of the scroll view and of the list box
	// without a cast.
	style = textelements::readStyle (attributes, UIViewWords::scrollViewStyle) | textelements::readStyle (attributes, UIViewWords::listBoxStyle);
}

void UIListBoxElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	textelements::setWords (attributes, "style", style, UIViewWords::scrollViewStyle);
	textelements::appendFlagWords (attributes, "style", style, UIViewWords::listBoxStyle);
}

// Reads into a local first, so a failed read leaves the style untouched. On success the upper 32
// bits become zero.
bool UIListBoxElement::load (FStream& stream)
{
	uint32 low = 0;
	if (!loadCommonBlock (stream) || !stream.readUInt32 (low))
		return false;
	style = low;
	return true;
}

// The stream holds the low 32 bits only: a style of 0x100000001 is saved as 1. The attribute form
// is written from the full 64 bits.
bool UIListBoxElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (static_cast<uint32> (style));
}

//------------------------------------------------------------------------------
void UILinkElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	const char16* translated = UIDescription::translate (getAttribute (attributes, "href"));
	// "href" passes through the translation before it is stored; no result makes an empty link.
	link.assign (translated ? translated : u"");
}

// Writes the stored link, which is the text after translation and not the one the attribute held
// when it was read.
void UILinkElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "href", link.text8 ());
}

bool UILinkElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && readString (stream, link);
}

bool UILinkElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && writeString (stream, link);
}

//------------------------------------------------------------------------------
void UIScrollDisplayElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	textelements::readText (attributes, "bitmapfont", bitmapFont);
	// The current values serve as defaults, so a missing "step" or "distance" keeps what the
	// element already has.
	step = getAttributeInt (attributes, "step", step);
	distance = getAttributeInt (attributes, "distance", distance);
	textelements::readText (attributes, "modeval", modeValue);
	// A new element's 150 is not a reading default.
	rate = getAttributeInt (attributes, "rate", 0);
	style = static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::scrollDisplayStyle));
}

void UIScrollDisplayElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	setAttribute (attributes, "bitmapfont", bitmapFont.text8 ());
	setAttributeInt (attributes, "step", step);
	setAttributeInt (attributes, "distance", distance);
	setAttribute (attributes, "modeval", modeValue.text8 ());
	setAttributeInt (attributes, "rate", rate);
	textelements::setWords (attributes, "style", style, UIViewWords::scrollDisplayStyle);
}

// The stream order is step, distance, rate, mode value, which differs from the order of the
// attributes. The bitmap font and the style are not read here.
bool UIScrollDisplayElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readInt32 (step) && stream.readInt32 (distance)
	       && stream.readInt32 (rate) && readString (stream, modeValue);
}

bool UIScrollDisplayElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeInt32 (step) && stream.writeInt32 (distance)
	       && stream.writeInt32 (rate) && writeString (stream, modeValue);
}

//------------------------------------------------------------------------------
void UITextEditorElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::textEditorStyle));
	textelements::readText (attributes, "bgcolor", backgroundColor);
}

void UITextEditorElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	textelements::setWords (attributes, "style", style, UIViewWords::textEditorStyle);
	setAttribute (attributes, "bgcolor", backgroundColor.text8 ());
}

// The style is the one field read after the common block; the background colour is carried by the
// attributes.
bool UITextEditorElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style);
}

bool UITextEditorElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style);
}

void UIPathSelectorElement::readAttributes (CmArray* attributes)
{
	UIViewElement::readAttributes (attributes);
	style = static_cast<uint32> (textelements::readStyle (attributes, UIViewWords::pathSelectorStyle));
}

void UIPathSelectorElement::writeAttributes (CmArray* attributes)
{
	UIViewElement::writeAttributes (attributes);
	textelements::setWords (attributes, "style", style, UIViewWords::pathSelectorStyle);
}

// As in save, the style alone follows the common block.
bool UIPathSelectorElement::load (FStream& stream)
{
	return loadCommonBlock (stream) && stream.readUInt32 (style);
}

bool UIPathSelectorElement::save (FStream& stream)
{
	return saveCommonBlock (stream) && stream.writeUInt32 (style);
}
