/*
 * Draws and measures text with glyphs cut from a bitmap laid out as a grid of equal cells. The
 * constructor maps the low byte of each character to a cell number and sets an advance width per
 * byte; measuring and drawing scale these from bitmap pixels to the display size. Public calls
 * pass the text through the installed hook first and then choose between the glyphs and an
 * optional fallback font, while the inner drawing methods expect text that has been through the
 * hook. Multi-line text goes through a layout that calls back into the font for each line.
 */
#include "gui/draw/ubitmapfont.h"

#include "base/fclassregistry.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/utextlayout.h"
#include "gui/os/win/graphicstypes.h"
#include "gui/skin/uidescription.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>

MetaClass UBitmapFont::metaClass ("UBitmapFont", &createFObject<UBitmapFont>, nullptr, &CmObject::metaClass);

// The position of a character in this text is its cell number in the bitmap, counted row by row
// from 0: the space is cell 0 and 'A' is cell 33. It is a macro so that the extended set can be
// joined to it as one literal.
#define STANDARD_CHARACTERS u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"

const char16* const UBitmapFont::kStandardCharacters = STANDARD_CHARACTERS;
// Starts with the standard set, so the first 95 cells are the same in both layouts.
const char16* const UBitmapFont::kExtendedCharacters = STANDARD_CHARACTERS
u"\u00C4\u00C5\u00C7\u00C9\u00D1\u00D6\u00DC\u00E1\u00E0\u00E2\u00E4\u00E3\u00E5\u00E7\u00E9\u00E8\u00EA\u00EB\u00ED\u00EC"
    u"\u00EE\u00EF\u00F1\u00F3\u00F2\u00F4\u00F6\u00F5\u00FA\u00F9\u00FB\u00FC?\u00B0\u00A2\u00A3\u00A7\u00A5\u00B6\u00DF"
    u"\u00AE\u00A9\u2122\u00B4\u00A8\u2013\u00C6\u00D8\u00B0\u00B1??\u00A5\u00B5\u00B6\u00B7\u00B8?\u00BA\u00AA"
    u"\u00BA?\u00E6\u00F8\u00BF\u00A1\u00AC\u00C3\u00C4\u00C5\u00C6\u00AB\u00BB\u00C9\u00C0\u00C3\u00D5\u00CE-\u00CF"
    u"-\"'\u00F7?\u00FF\u00D9\u00DA\u00A4?????\u00B7\u00E2\u00E3\u00E4\u00C2\u00CA"
    u"\u00C1\u00CB\u00C8\u00CD\u00CE\u00CB\u00CC\u00D3\u00D4?\u00D2\u00DA\u00DB\u00D9\u00F5\u00F6\u00F7\u00AF\u00F9\u00FA"
    u"\u00FB";
// Lower case letters, digits and the space have no cell in this set; drawGlyphs leaves a gap for
// them.
const char16* const UBitmapFont::kCapitals = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

int32 textLength (const char16* text)
{
	int32 n = 0;
	while (text && text[n])
		n++;
	return n;
}

// Flag bit for text broken into lines. It lies inside the mask 0xF0 that drawGlyphsInRect uses for
// vertical alignment, so it has to be handled or removed before that mask is applied.
constexpr int32 kMultiLine = 64;

// The text as the installed hook hands it back, else itself.
const char16* hooked (const char16* text, UDrawDevice* device, const URect& rect)
{
	UTextHook* hook = getTextHook ();
	return hook && text ? hook->replaceText (device, text, rect) : text;
}

// For measuring, where there is neither a device nor a target rectangle to give to the hook.
const char16* hooked (const char16* text)
{
	return hooked (text, nullptr, URect ());
}

// The text layout with the bitmap font's measuring and drawing. The base
// breaks no text (it gets none); the lines are broken here once the line
// height is the font's.
class BitmapFontLayout: public UTextLayout
{
public:
	BitmapFontLayout (UBitmapFont& bitmapFont, const char16* text, const URect& rect, int32 mode)
	: UTextLayout (nullptr, rect, UFont ()), bitmapFont (bitmapFont), mode (mode)
	{
		// Must come before breakLines. Neither step can be left to the base constructor: while
		// that runs, a virtual call does not reach measureWidth below, and the bitmapFont member
		// is not yet bound.
		lineHeight = bitmapFont.getDisplayHeight ();
		breakLines (text);
	}

	int32 measureWidth (const char16* text) override { return bitmapFont.measureWidth (text); }
	void measureBounds (const char16* text, URect& bounds) override
	{
		bounds = URect (0, 0, measureWidth (text), lineHeight);
	}
	void drawLine (UDrawDevice& port, const char16* text, const URect& lineRect, int32 alignment,
	               int32 inset) override
	{
		// Comes back to the font for a single line, so the alignment must not contain kMultiLine,
		// or another layout would be built for the line.
		bitmapFont.drawGlyphsInRect (text, port, lineRect, alignment, inset, mode);
	}

	// The widest line without the layout's extra pixel.
	int32 widestLine ()
	{
		int32 widest = 0;
		for (const std::u16string& line : lines)
			widest = std::max (widest, measureWidth (line.c_str ()));
		return widest;
	}

private:
	UBitmapFont& bitmapFont;
	int32 mode;
};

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
	// Bytes that no character of the set claims keep kNoGlyph.
	std::fill (glyphIndex, glyphIndex + 256, kNoGlyph);
	glyphCount = textLength (characters);
	// Only the low byte counts, so characters such as U+2122 and U+0022 share an entry; when that
	// happens the later position wins.
	for (int32 i = 0; i < glyphCount; i++)
		glyphIndex[characters[i] & 0xFF] = uint16 (i);
	// A column count below 1 would divide by zero: no cells then.
	if (columns > 0)
	{
		// Rounded up so that a partly filled last row counts. With 95 characters in 16 columns,
		// (95 + 15) / 16 gives 6 rows; a bitmap of 160 by 96 then has cells of 10 by 16.
		const int32 rows = (glyphCount + columns - 1) / columns;
		cellWidth = (bitmap ? bitmap->getWidth () : 0) / columns;
		cellHeight = rows > 0 && bitmap ? bitmap->getHeight () / rows : 0;
	}
	// Advances are in bitmap pixels, not display pixels; without a positive charWidth each
	// character is as wide as its cell.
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
	// The bitmap is shared through a reference, but the fallback font is duplicated, so replacing
	// it in one font leaves the other alone.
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
	// Any text other than the three set names is itself taken as the list of characters, in cell
	// order. Null gives a font without glyphs.
	const char16* characters = charsetName;
	if (name == u"standard")
		characters = kStandardCharacters;
	else if (name == u"extended")
		characters = kExtendedCharacters;
	else if (name == u"capitals")
		characters = kCapitals;
	return new UBitmapFont (bitmap, characters, columns, charWidth);
}

// The glyph table covers 256 entries, so one character above U+00FF sends the whole text to the
// fallback font, not just that character. Without a fallback font such characters are drawn by
// their low byte.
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
	text = hooked (text);
	if (needsFallback (text))
		return fallbackFont->getStringWidth (text);
	return measureWidth (text);
}

int32 UBitmapFont::measureWidth (const char16* text) const
{
	if (!text || !hasCells ())
		return 0;
	// The total is scaled once at the end, so fractions are not lost per character: two advances
	// of 5 with a cell width of 10 and a display width of 15 give 10 * 15 / 10 = 15. The 64-bit
	// sum keeps the product from overflowing.
	int64 sum = 0;
	for (; *text; text++)
		sum += advance[*text & 0xFF];
	return int32 (sum * displayWidth / cellWidth);
}

int32 UBitmapFont::countLines (const char16* text, int32 width)
{
	// The callers here have already passed the text through the hook; suspending it keeps the
	// layout from replacing the text a second time. The height of 0 and mode 0 do not matter, as
	// nothing is drawn.
	TextHookSuspender suspended;
	BitmapFontLayout layout (*this, text, URect (0, 0, width, 0), 0);
	return layout.countLines ();
}

int32 UBitmapFont::getStringHeight (const char16* text, int32 width, int32 flags)
{
	text = hooked (text);
	if (!(flags & kMultiLine))
		return displayHeight;
	return countLines (text, width) * displayHeight;
}

void UBitmapFont::measureString (const char16* text, URect& rect, int32 flags)
{
	text = hooked (text);
	Rect& r = rect.rect;
	if (flags & kMultiLine)
	{
		// The width of the incoming rectangle decides the line breaks and is kept; only the bottom
		// moves. With top 10, three lines and a display height of 12 it becomes 46.
		r.bottom = r.top + countLines (text, r.getWidth ()) * displayHeight;
		return;
	}
	r.right = r.left + (needsFallback (text) ? fallbackFont->getStringWidth (text) : measureWidth (text));
	r.bottom = r.top + displayHeight;
}

void UBitmapFont::measureLines (const char16* text, URect& rect)
{
	text = hooked (text);
	TextHookSuspender suspended;
	// The largest int32 as width means that no line is broken for lack of room. The caller's
	// rectangle supplies only its left and top.
	BitmapFontLayout layout (*this, text, URect (0, 0, 2147483647, 2147483647), 0);
	Rect& r = rect.rect;
	r.right = r.left + layout.widestLine ();
	r.bottom = r.top + layout.countLines () * displayHeight;
}

void UBitmapFont::drawStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
                                    int32 margin, int32 mode)
{
	text = hooked (text, &port, rect);
	if (needsFallback (text))
		drawFallbackInRect (text, port, rect, flags, margin);
	else
		drawGlyphsInRect (text, port, rect, flags, margin, mode);
}

void UBitmapFont::drawString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode)
{
	// The hook expects a rectangle, so the position is given as an empty one.
	text = hooked (text, &port, URect (position.point.x, position.point.y, position.point.x, position.point.y));
	if (needsFallback (text))
		drawFallbackAt (text, port, position);
	else
		drawGlyphs (text, port, position, mode);
}

void UBitmapFont::drawBitmapStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
                                          int32 margin, int32 mode)
{
	// Stays with the bitmap glyphs even where needsFallback would choose the fallback font.
	drawGlyphsInRect (hooked (text, &port, rect), port, rect, flags, margin, mode);
}

void UBitmapFont::drawBitmapString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode)
{
	const Point& p = position.point;
	drawGlyphs (hooked (text, &port, URect (p.x, p.y, p.x, p.y)), port, position, mode);
}

void UBitmapFont::drawGlyphsInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
                                    int32 margin, int32 mode)
{
	if (!text)
		return;
	if (flags & kMultiLine)
	{
		TextHookSuspender suspended;
		BitmapFontLayout layout (*this, text, rect, mode);
		// The layout hands each line to drawLine, which calls this method again; with the flag
		// removed that call takes the single-line path below.
		layout.draw (port, flags & ~kMultiLine);
		return;
	}
	const Rect& r = rect.rect;
	const int32 width = measureWidth (text);
	const int32 horizontal = flags & 0x0F, vertical = flags & 0xF0;
	// The margin counts only for left (1) and right (2); other values centre the text. In a
	// rectangle from 0 to 100 with a text width of 30 and a margin of 4, x is 4, 66 or 35.
	const int32 x = horizontal == 1 ? r.left + margin
	                : horizontal == 2 ? r.right - width - margin
	                                  : r.left + (r.getWidth () - width) / 2;
	// 16 is top, 32 is bottom, and other values centre by the display height, not by the height of
	// the glyphs actually used.
	const int32 y = vertical == 16 ? r.top
	                : vertical == 32 ? r.bottom - displayHeight
	                                 : r.top + (r.getHeight () - displayHeight) / 2;
	drawGlyphs (text, port, UPoint (x, y), mode);
}

void UBitmapFont::drawGlyphs (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode)
{
	// Empty cells would divide by zero: such a font draws nothing.
	if (!text || !bitmap || !hasCells ())
		return;
	URect clip;
	port.getClipRect (clip);
	int32 x = position.point.x;
	const int32 top = position.point.y;
	for (; *text; text++)
	{
		const uint8 c = uint8 (*text & 0xFF);
		const uint16 glyph = glyphIndex[c];
		if (glyph == kNoGlyph)
		{
			// A character without a cell draws nothing but still moves on by one full display
			// cell.
			x += displayWidth;
			continue;
		}
		// Widened to 64 bits because the product is formed before the division.
		const int32 w = int32 (int64 (advance[c]) * displayWidth / cellWidth);
		const URect box (x, top, x + w, top + displayHeight);
		if (box.rect.intersects (clip.rect))
		{
			// Cell 33 in 16 columns is row 2, column 1; with cells of 10 by 16 and a full advance
			// the source is (10, 32) to (20, 48). A smaller advance cuts off the right part of the
			// cell, and the device scales the rest into the box.
			const int32 row = glyph / columns, column = glyph % columns;
			const URect source (column * cellWidth, row * cellHeight, column * cellWidth + advance[c],
			                    row * cellHeight + cellHeight);
			port.drawBitmapRect (bitmap, source, box, int16 (mode));
		}
		// Outside the check, so that glyphs skipped by the clip still push the following ones to
		// their places.
		x += w;
	}
}

void UBitmapFont::drawFallbackStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
                                            int32 margin, int32 mode)
{
	drawFallbackInRect (hooked (text, &port, rect), port, rect, flags, margin);
}

void UBitmapFont::drawFallbackString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode)
{
	const Point& p = position.point;
	drawFallbackAt (hooked (text, &port, URect (p.x, p.y, p.x, p.y)), port, position);
}

void UBitmapFont::drawFallbackInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
                                      int32 margin)
{
	if (!fallbackFont)
		return;
	// The text has passed the hook already.
	TextHookSuspender suspended;
	// The device keeps this font after the call; it is not set back here.
	port.setFont (*fallbackFont);
	if (flags & kMultiLine)
	{
		UTextLayout layout (text, rect, *fallbackFont);
		layout.draw (port, 17);
		return;
	}
	port.drawStringInRect (text, rect, flags, margin);
}

void UBitmapFont::drawFallbackAt (const char16* text, UDrawDevice& port, const UPoint& position)
{
	if (!fallbackFont)
		return;
	TextHookSuspender suspended;
	port.setFont (*fallbackFont);
	port.drawString (text, position);
}

void UBitmapFont::setAdvance (uint8 character, int16 width)
{
	// In bitmap pixels. The value is also the width cut from the bitmap when drawing, so values up
	// to cellWidth stay inside the character's own cell.
	advance[character] = width;
}

void UBitmapFont::setAdvanceFactor (uint8 character, float factor)
{
	// The fraction is dropped: a cell width of 10 and a factor of 0.75 give 7.
	advance[character] = int16 (float (cellWidth) * factor);
}

void UBitmapFont::setDisplayHeight (int32 height)
{
	displayHeight = height;
	// Keeps the proportions of the cell: 10 by 16 at height 32 gives a width of 20. The advances
	// need no change, as they are scaled on use.
	displayWidth = cellHeight != 0 ? int32 (int64 (cellWidth) * height / cellHeight) : 0;
}

void UBitmapFont::setFallbackFont (const UFont& font)
{
	if (fallbackFont)
		fallbackFont->release ();
	fallbackFont = new UFont (font);
}

// The answer is worked out once and kept: 0 is not yet examined, 1 has a pixel that is not fully
// opaque, 2 has none. Without a bitmap the state stays 0 and the result is false.
bool UBitmapFont::hasTransparency ()
{
	if (transparencyState == 0 && bitmap)
	{
		// Starts from "none found"; the first pixel whose top byte is below 0xFF changes it and,
		// through the loop condition, ends the scan. A bitmap that cannot be opened is therefore
		// remembered as opaque.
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

//------------------------------------------------------------------------------
// BitmapFontTextDrawer

BitmapFontTextDrawer::BitmapFontTextDrawer (UDrawDevice& port, UFont* font, UBitmapFont* bitmapFont)
: port (port), font (font), bitmapFont (bitmapFont)
{
	// The device's font matters only when there is no bitmap font; with one, measuring and drawing
	// go through it and the device's font is left as it was.
	if (!bitmapFont && font)
		port.setFont (*font);
}

int32 BitmapFontTextDrawer::getStringWidth (const char16* text)
{
	return bitmapFont ? bitmapFont->getStringWidth (text) : port.getStringWidth (text);
}

void BitmapFontTextDrawer::setTextColor (const UColor& color)
{
	port.setBrush (UBrush (color));
}

void BitmapFontTextDrawer::drawStringInRect (const char16* text, const URect& rect, int32 flags, int32 margin)
{
	if (bitmapFont)
		bitmapFont->drawStringInRect (text, port, rect, flags, margin, 0);
	else
		port.drawStringInRect (text, rect, flags, margin);
}

//------------------------------------------------------------------------------
// BitmapFontReference

BitmapFontReference::BitmapFontReference (const char8* name) : name (name ? name : "")
{
	// Resolved at once, so the font can be used without waiting for a description change; the name
	// is kept for looking it up again.
	descriptionChanged ();
}

void BitmapFontReference::descriptionChanged ()
{
	UIWizard* wizard = UIWizard::instance;
	font = wizard ? wizard->getDescription ()->getBitmapFont (name.text8 ()) : nullptr;
}
