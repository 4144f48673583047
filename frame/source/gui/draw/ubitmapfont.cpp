#include "gui/draw/ubitmapfont.h"

#include "base/fclassregistry.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ufont.h"
#include "gui/os/win/graphicstypes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>

MetaClass UBitmapFont::metaClass ("UBitmapFont", &createFObject<UBitmapFont>, nullptr, &CmObject::metaClass);

#define STANDARD_CHARACTERS u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"

const char16* const UBitmapFont::kStandardCharacters = STANDARD_CHARACTERS;
const char16* const UBitmapFont::kExtendedCharacters = STANDARD_CHARACTERS
u"\u00C4\u00C5\u00C7\u00C9\u00D1\u00D6\u00DC\u00E1\u00E0\u00E2\u00E4\u00E3\u00E5\u00E7\u00E9\u00E8\u00EA\u00EB\u00ED\u00EC"
    u"\u00EE\u00EF\u00F1\u00F3\u00F2\u00F4\u00F6\u00F5\u00FA\u00F9\u00FB\u00FC?\u00B0\u00A2\u00A3\u00A7\u00A5\u00B6\u00DF"
    u"\u00AE\u00A9\u2122\u00B4\u00A8\u2013\u00C6\u00D8\u00B0\u00B1??\u00A5\u00B5\u00B6\u00B7\u00B8?\u00BA\u00AA"
    u"\u00BA?\u00E6\u00F8\u00BF\u00A1\u00AC\u00C3\u00C4\u00C5\u00C6\u00AB\u00BB\u00C9\u00C0\u00C3\u00D5\u00CE-\u00CF"
    u"-\"'\u00F7?\u00FF\u00D9\u00DA\u00A4?????\u00B7\u00E2\u00E3\u00E4\u00C2\u00CA"
    u"\u00C1\u00CB\u00C8\u00CD\u00CE\u00CB\u00CC\u00D3\u00D4?\u00D2\u00DA\u00DB\u00D9\u00F5\u00F6\u00F7\u00AF\u00F9\u00FA"
    u"\u00FB";
const char16* const UBitmapFont::kCapitals = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

int32 textLength (const char16* text)
{
	int32 n = 0;
	while (text && text[n])
		n++;
	return n;
}

} // namespace

UBitmapFont::UBitmapFont ()
{
	std::fill (glyphIndex, glyphIndex + 256, kNoGlyph);
	std::fill (advance, advance + 256, int16 (0));
}

UBitmapFont::UBitmapFont (UBitmap* newBitmap, const char16* characters, int16 newColumns, int16 charWidth)
: bitmap (newBitmap), columns (newColumns)
{
	if (bitmap)
		bitmap->addRef ();
	std::fill (glyphIndex, glyphIndex + 256, kNoGlyph);
	glyphCount = textLength (characters);
	for (int32 i = 0; i < glyphCount; i++)
		glyphIndex[characters[i] & 0xFF] = uint16 (i);
	// A column count below 1 would divide by zero: no cells then.
	if (columns > 0)
	{
		const int32 rows = (glyphCount + columns - 1) / columns;
		cellWidth = (bitmap ? bitmap->getWidth () : 0) / columns;
		cellHeight = rows > 0 && bitmap ? bitmap->getHeight () / rows : 0;
	}
	std::fill (advance, advance + 256, int16 (charWidth > 0 ? charWidth : cellWidth));
	displayHeight = cellHeight;
	displayWidth = cellWidth;
}

UBitmapFont::UBitmapFont (const UBitmapFont& other)
: CmObject (), cellWidth (other.cellWidth), cellHeight (other.cellHeight), displayWidth (other.displayWidth),
  displayHeight (other.displayHeight), bitmap (other.bitmap), columns (other.columns), glyphCount (other.glyphCount),
  transparencyState (other.transparencyState)
{
	if (bitmap)
		bitmap->addRef ();
	std::memcpy (glyphIndex, other.glyphIndex, sizeof (glyphIndex));
	std::memcpy (advance, other.advance, sizeof (advance));
	if (other.fallbackFont)
		fallbackFont = new UFont (*other.fallbackFont);
}

UBitmapFont::~UBitmapFont ()
{
	if (fallbackFont)
		fallbackFont->release ();
	if (bitmap)
		bitmap->release ();
}

CmObject* UBitmapFont::clone ()
{
	return new (std::nothrow) UBitmapFont (*this);
}

UBitmapFont* UBitmapFont::create (UBitmap* bitmap, const char16* charsetName, int16 columns, int16 charWidth)
{
	const std::u16string name (charsetName ? charsetName : u"");
	const char16* characters = charsetName;
	if (name == u"standard")
		characters = kStandardCharacters;
	else if (name == u"extended")
		characters = kExtendedCharacters;
	else if (name == u"capitals")
		characters = kCapitals;
	return new UBitmapFont (bitmap, characters, columns, charWidth);
}

bool UBitmapFont::needsFallback (const char16* text) const
{
	if (!fallbackFont || !text)
		return false;
	for (; *text; text++)
		if (*text & 0xFF00)
			return true;
	return false;
}

int32 UBitmapFont::getStringWidth (const char16* text)
{
	if (needsFallback (text))
		return fallbackFont->getStringWidth (text);
	if (!text || cellWidth == 0)
		return 0;
	int64 sum = 0;
	for (; *text; text++)
		sum += advance[*text & 0xFF];
	return int32 (sum * displayWidth / cellWidth);
}

void UBitmapFont::setAdvance (uint8 character, int16 width)
{
	advance[character] = width;
}

void UBitmapFont::setAdvanceFactor (uint8 character, float factor)
{
	advance[character] = int16 (float (cellWidth) * factor);
}

void UBitmapFont::setDisplayHeight (int32 height)
{
	displayHeight = height;
	displayWidth = cellHeight != 0 ? int32 (int64 (cellWidth) * height / cellHeight) : 0;
}

void UBitmapFont::setFallbackFont (const UFont& font)
{
	if (fallbackFont)
		fallbackFont->release ();
	fallbackFont = new UFont (font);
}

bool UBitmapFont::hasTransparency ()
{
	if (transparencyState == 0 && bitmap)
	{
		transparencyState = 2;
		UBitmapAccess access (bitmap->getPlatformBitmap (), kAccessPremultiplied);
		for (int32 y = 0; access.isOpen () && y < access.getHeight () && transparencyState == 2; y++)
		{
			if (!access.moveTo (0, uint32 (y)))
				break;
			for (int32 x = 0; x < access.getWidth (); x++, access.next ())
				if ((access.getPixel () >> 24) != 0xFF)
				{
					transparencyState = 1;
					break;
				}
		}
	}
	return transparencyState == 1;
}
