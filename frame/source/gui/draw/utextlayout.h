#pragma once
// UTextLayout: breaks a text into lines that fit a rectangle's width and
// draws them aligned inside it; truncateText shortens a one-line text with
// "..." so that it fits a width.

#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"

#include <string>
#include <vector>

class String;
class UDrawDevice;

// Made for one text, rectangle and font, used at once and destroyed. A
// derived layout (bitmap fonts) replaces measuring and line drawing and
// breaks the text again after construction, since the base constructor broke
// it with the base measuring. GUI thread only.
class UTextLayout
{
public:
	// Tabs in stored lines become this many spaces.
	static constexpr int32 kTabSpaces = 5;

	// Copies font and rectangle; an installed text hook first replaces the
	// text; then the text is broken into lines. A null text gives no lines.
	UTextLayout (const char16* text, const URect& rect, const UFont& font);
	virtual ~UTextLayout ();

	UTextLayout (const UTextLayout&) = delete;
	UTextLayout& operator= (const UTextLayout&) = delete;

	// Draws the lines into the rectangle. Flags as drawStringInRect's: 0x01
	// left, 0x02 right, 0x10 top, 0x20 bottom (centred where neither is set).
	virtual void draw (UDrawDevice& port, int32 flags);
	virtual int32 measureWidth (const char16* text);
	virtual void measureBounds (const char16* text, URect& bounds);
	virtual void drawLine (UDrawDevice& port, const char16* text, const URect& rect, int32 alignment, int32 inset);

	// Empties the lines and fills them again from the text (none for null).
	void breakLines (const char16* text);
	// The widest non-empty line's width plus 1; 0 without lines.
	int32 getMaxLineWidth ();
	// Removes the first n lines, then every empty line that has become the
	// first; answers n plus the empty lines removed.
	int32 removeLeadingLines (int32 n);
	// Keeps at most max lines.
	void truncateLines (int32 max);

	int32 countLines () const { return int32 (lines.size ()); }
	// Null outside the lines.
	const char16* getLine (int32 index) const;
	int32 getLineHeight () const { return lineHeight; }
	int32 getTextHeight () const { return countLines () * lineHeight; }
	const URect& getRect () const { return rect; }
	UFont& getFont () { return font; }

	// The height of "Wp" in the font plus 1, plus 2 for a double-byte
	// user-interface language.
	static int32 getLineHeight (const UFont& font);
	// Lays out and draws; answers the height of the lines.
	static int32 drawText (UDrawDevice& port, const char16* text, const URect& rect, const UFont& font, int32 flags);
	// The height of the lines at a width.
	static int32 getTextHeight (const char16* text, int32 width, const UFont& font);
	// size = (widest line, height of the lines) without wrapping; true when
	// both are non-zero.
	static bool measureText (const char16* text, const UFont& font, UPoint& size);

protected:
	std::vector<std::u16string> lines;
	int32 lineHeight = 0;
	UFont font;
	URect rect;
};

// Shortens text in place (made wide first) so that it fits rect's width on
// the port: mode 0 keeps the start and the last 2 characters, 1 cuts the
// middle after dropping spaces, 2 shortens a path with backslashes, 3
// abbreviates by dropping spaces, vowels and then letters, 4 is 3 below 90
// pixels and 1 from there. Texts of 7 characters or fewer are left alone
// (false); otherwise the answer is true.
bool truncateText (UDrawDevice& port, String& text, const URect& rect, int32 mode);
