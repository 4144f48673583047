/*
 * Makes a UFont from a font element by three lookups of one shape: each builds its result in a
 * local font, applies the element's colour and assigns the caller's font only once nothing can
 * fail any more. A lookup that fails so leaves the caller's font as it was for the next one. Both
 * face lookups walk the entries from faceTokens in their written order.
 */
#include "gui/skin/uidescriptionfonts.h"

#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uielementkinds.h"

#include <string>
#include <vector>

namespace {

// The face list split at ",", each entry trimmed, empty ones dropped.
std::vector<std::string> faceTokens (const String& faces)
{
	std::vector<std::string> tokens;
	const std::string text (faces.text8 () ? faces.text8 () : "");
	// After the last entry start is text.size () + 1, which ends the loop; an empty text makes one
	// pass and yields nothing. "Arial, ,Verdana" gives "Arial" and "Verdana".
	for (size_t start = 0; start <= text.size ();)
	{
		size_t end = text.find (',', start);
		if (end == std::string::npos)
			end = text.size ();
		const std::string token = text.substr (start, end - start);
		const size_t first = token.find_first_not_of (" \t\r\n");
		if (first != std::string::npos)
			tokens.push_back (token.substr (first, token.find_last_not_of (" \t\r\n") - first + 1));
		start = end + 1;
	}
	return tokens;
}

// A colour text that does not parse leaves the font's colour.
void takeColor (UIFontElement* element, UFont& font)
{
	UColor color;
	if (UIDescriptionElement::parseColor (element->color.text8 (), color))
		font.setColor (color);
}

} // namespace

bool fontFromInstalledFace (UIFontElement* element, UFont& font)
{
	if (!element)
		return false;
	for (const std::string& token : faceTokens (element->face))
	{
		String face (token.c_str ());
		face.makeWide (65001);
		UFont installed;
		if (!installed.setFromFace (face.text16 (), element->size, static_cast<int16> (element->style)))
			continue;
		installed.setOptions (element->mode);
		takeColor (element, installed);
		font = installed;
		return true;
	}
	return false;
}

bool fontFromStandardFace (UIFontElement* element, UFont& font)
{
	if (!element)
		return false;
	for (const std::string& token : faceTokens (element->face))
	{
		const int32 index = UFont::findStandardFontIndex (String (token.c_str ()));
		if (index < 0)
			continue;
		UFont standard (index, element->size, static_cast<int16> (element->style), element->mode, 1.0f);
		takeColor (element, standard);
		font = standard;
		return true;
	}
	return false;
}

bool fontFromSchemeFont (UIFontElement* element, UFont& font)
{
	if (!element || element->getName ().isEmpty ())
		return false;
	const int32 index = UScheme::getFontIndex (element->getName ().text8 ());
	UScheme* scheme = UScheme::currentOrDefault ();
	if (index < 0 || !scheme)
		return false;
	UFont schemeFont (scheme->getFont (index));
	takeColor (element, schemeFont);
	// Style 0 counts as not given and keeps the scheme font's own style. The mode has no such
	// test: it replaces the options even when it is 0.
	if (element->style != 0)
		schemeFont.setStyle (static_cast<int16> (element->style));
	schemeFont.setOptions (element->mode);
	font = schemeFont;
	return true;
}

bool fontFromElement (UIFontElement* element, UFont& font)
{
	// An installed face late in the list wins over a standard face early in it, since the first
	// lookup tries the whole list before the second starts.
	return fontFromInstalledFace (element, font) || fontFromStandardFace (element, font)
	       || fontFromSchemeFont (element, font);
}
