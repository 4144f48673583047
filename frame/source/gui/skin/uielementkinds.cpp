/*
 * Moves "property" elements between six attributes and their fields, and streams "script"
 * elements. One word table serves both reading and writing the style, so a new flag needs just a
 * new row there. Load and save must handle the script text in the same order, after the base
 * fields.
 */
#include "gui/skin/uielementkinds.h"

#include "collect/cmarray.h"

// The row with the null name ends the table; the parse and format calls get no count.
const UIStyleWord UIPropertyElement::styleWords[] = {uiStyleWord ("embedded", kEmbedded), {nullptr, 0, 0}};

void UIPropertyElement::readAttributes (CmArray* attributes)
{
	// "value" is the data; a "data" attribute is not read.
	name.assign (getAttribute (attributes, "name"));
	data.assign (getAttribute (attributes, "value"));
	title.assign (getAttribute (attributes, "title"));
	extra.assign (getAttribute (attributes, "extra"));
	condition.assign (getAttribute (attributes, "condition"));
	style = static_cast<uint32> (parseFlags (getAttribute (attributes, "style"), styleWords));
}

void UIPropertyElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "name", name.text8 ());
	setAttribute (attributes, "value", data.text8 ());
	setAttribute (attributes, "title", title.text8 ());
	setAttribute (attributes, "extra", extra.text8 ());
	setAttribute (attributes, "condition", condition.text8 ());
	String words;
	formatFlags (words, style, styleWords);
	setAttribute (attributes, "style", words.text8 ());
}

bool UIScriptElement::load (FStream& stream)
{
	return UIDescriptionElement::load (stream) && readString (stream, scriptText);
}

bool UIScriptElement::save (FStream& stream)
{
	return UIDescriptionElement::save (stream) && writeString (stream, scriptText);
}
