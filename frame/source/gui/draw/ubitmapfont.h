#pragma once
// UBitmapFont: text drawn with glyphs cut from a bitmap whose cells form a grid
// in the order of a character set; an optional UFont stands in for texts with
// characters beyond the 8-bit range.

#include "collect/cmobject.h"

class UBitmap;
class UFont;

// Holds one reference to its bitmap and owns its fallback font copy. Only the
// low 8 bits of a character select its table entries.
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
	uint16 getGlyphIndex (uint8 character) const { return glyphIndex[character]; }
	int16 getAdvance (uint8 character) const { return advance[character]; }
	// The glyphs the character set gave (its length).
	int32 countGlyphs () const { return glyphCount; }

private:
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
