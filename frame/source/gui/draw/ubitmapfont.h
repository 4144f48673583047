#pragma once
// UBitmapFont: text drawn with glyphs cut from a bitmap whose cells form a grid
// in the order of a character set; an optional UFont stands in for texts with
// characters beyond the 8-bit range.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "gui/skin/uiwizard.h"

class UBitmap;
class UDrawDevice;
class UFont;
class UPoint;
class URect;

// Holds one reference to its bitmap and owns its fallback font copy. Only the
// low 8 bits of a character select its table entries. Every text operation
// first passes the text through the installed text hook. A font whose cells
// are empty (no columns, or a bitmap smaller than its grid) draws no glyphs
// and measures 0; its fallback font still serves the texts that need it.
//
// Text flags: bits 0-3 horizontal alignment (1 left, 2 right, else centre),
// bits 4-7 vertical (16 top, 32 bottom, else centre), 64 several lines broken
// to fit the width.
class UBitmapFont: public CmObject
{
public:
	DECLARE_CMCLASS (UBitmapFont, CmObject)

	static constexpr uint16 kNoGlyph = 0xFFFF;

	// The glyph orders of the named character sets.
	static const char16* const kStandardCharacters;  // space to "~", 95
	static const char16* const kExtendedCharacters;  // 216
	static const char16* const kCapitals;            // "A" to "Z"

	UBitmapFont ();
	// Glyph i is characters[i]; cells are the bitmap's width / columns by its
	// height / rows; charWidth > 0 is every character's advance, else a cell.
	UBitmapFont (UBitmap* bitmap, const char16* characters, int16 columns, int16 charWidth);
	UBitmapFont (const UBitmapFont& other);
	~UBitmapFont () override;

	UBitmapFont& operator= (const UBitmapFont&) = delete;

	CmObject* clone () override;

	// "standard", "extended" and "capitals" (exact) choose their set; any
	// other text is the set itself. New.
	static UBitmapFont* create (UBitmap* bitmap, const char16* charsetName, int16 columns, int16 charWidth);

	// With the fallback font needed, its width; else the sum of the advances
	// scaled from the cell to the display width.
	virtual int32 getStringWidth (const char16* text);
	// displayHeight; with flag 64 the lines of the text in width times the
	// line height.
	virtual int32 getStringHeight (const char16* text, int32 width, int32 flags);
	// right = left + width and bottom = top + height (flag 64: of the lines
	// broken in the rectangle's width).
	virtual void measureString (const char16* text, URect& rect, int32 flags);
	// The lines without a width limit: the widest and their height.
	virtual void measureLines (const char16* text, URect& rect);
	// Through the fallback font when it is needed, else with the glyphs.
	virtual void drawStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
	                               int32 margin, int32 mode);
	virtual void drawString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode);
	// Aligned in the rectangle; flag 64 through the text layout.
	virtual void drawBitmapStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
	                                     int32 margin, int32 mode);
	// Glyph boxes from position.y to position.y + displayHeight; a glyph is
	// drawn only where its box meets the port's clip.
	virtual void drawBitmapString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode);
	// With flag 64 a layout in the fallback font drawn left and top.
	virtual void drawFallbackStringInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags,
	                                       int32 margin, int32 mode);
	virtual void drawFallbackString (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode);

	void setAdvance (uint8 character, int16 width);
	// advance = trunc (cell width * factor).
	void setAdvanceFactor (uint8 character, float factor);
	// Cells are drawn at this height, and at the width that keeps their shape.
	void setDisplayHeight (int32 height);
	// Keeps a copy; an earlier one is released.
	void setFallbackFont (const UFont& font);
	UFont* getFallbackFont () const { return fallbackFont; }
	// True when the bitmap has a pixel whose alpha is below 255; asked once.
	bool hasTransparency ();
	// Set, and a character's high byte is not 0.
	bool needsFallback (const char16* text) const;

	UBitmap* getBitmap () const { return bitmap; }
	int16 getColumns () const { return columns; }
	int32 getCellWidth () const { return cellWidth; }
	int32 getCellHeight () const { return cellHeight; }
	int32 getDisplayHeight () const { return displayHeight; }
	int32 getDisplayWidth () const { return displayWidth; }
	uint16 getGlyphIndex (uint8 character) const { return glyphIndex[character]; }
	int16 getAdvance (uint8 character) const { return advance[character]; }
	// The glyphs the character set gave (its length).
	int32 countGlyphs () const { return glyphCount; }

	// Without the text hook: the measuring and drawing of a text already
	// passed through it.
	int32 measureWidth (const char16* text) const;
	void drawGlyphs (const char16* text, UDrawDevice& port, const UPoint& position, int32 mode);
	void drawGlyphsInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags, int32 margin,
	                       int32 mode);
	void drawFallbackInRect (const char16* text, UDrawDevice& port, const URect& rect, int32 flags, int32 margin);
	void drawFallbackAt (const char16* text, UDrawDevice& port, const UPoint& position);

private:
	bool hasCells () const { return cellWidth > 0 && cellHeight > 0 && columns > 0; }
	int32 countLines (const char16* text, int32 width);

	int32 cellWidth = 0;
	int32 cellHeight = 0;
	int32 displayWidth = 0;
	int32 displayHeight = 0;
	UBitmap* bitmap = nullptr;
	int16 columns = 1;
	int32 glyphCount = 0;
	uint16 glyphIndex[256];
	int16 advance[256];
	UFont* fallbackFont = nullptr;
	int32 transparencyState = 0;  // 0 not asked, 1 transparent, 2 opaque
};

// Draws through a bitmap font when there is one, else with the port's font.
// Holds none of the three.
class BitmapFontTextDrawer
{
public:
	// Without a bitmap font a given font is set on the port.
	BitmapFontTextDrawer (UDrawDevice& port, UFont* font, UBitmapFont* bitmapFont);

	int32 getStringWidth (const char16* text);
	// A brush of the colour.
	void setTextColor (const class UColor& color);
	void drawStringInRect (const char16* text, const URect& rect, int32 flags, int32 margin);

private:
	UDrawDevice& port;
	// Only set on the port at construction.
	[[maybe_unused]] UFont* font;
	UBitmapFont* bitmapFont;
};

// Follows the skin's bitmap font of a name: looked up when made and on every
// change of the view builder's description; null when absent. Borrowed: the
// description keeps the font.
class BitmapFontReference: public UIWizardClient
{
public:
	explicit BitmapFontReference (const char8* name);

	void descriptionChanged () override;

	UBitmapFont* getFont () const { return font; }
	const FString& getName () const { return name; }

private:
	FString name;
	UBitmapFont* font = nullptr;
};
