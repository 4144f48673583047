// Bitmap fonts: measuring by cells and advances, drawing glyph by glyph into a
// device, the character sets, the fallback font, alignment and several lines,
// the text hook, and the two companions.

#include "gui/draw/ubitmapfont.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_draw;

namespace {

// Notes the glyph blits and the texts the device is asked to draw; a clip
// of its own.
class GlyphDevice: public UPhysicalDrawDevice
{
public:
	// One glyph as drawn: its cell in the glyph bitmap and its box on the device. Different sizes
	// mean that the blit scales.
	struct Blit
	{
		Rect source;
		Rect destination;
	};

	void drawBitmapRect (UBitmap*, const URect& source, const URect& destination, int16 mode) override
	{
		blits.push_back ({source.rect, destination.rect});
		modes.push_back (mode);
	}
	void getClipRect (URect& rect) override { rect = URect (clip); }
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32) override
	{
		// Stored as a string of its own, so the text can be compared after the caller's buffer is
		// gone.
		texts.push_back (text);
		textRects.push_back (rect.rect);
		alignments.push_back (alignment);
	}
	void drawString (const char16* text, const UPoint&) override { texts.push_back (text); }
	// The size is enough to tell the fonts apart, as the tests use 9, 10 and 11.
	void setFont (const UFont& font) override { fonts.push_back (font.getSize ()); }
	void setBrush (const UBrush& brush) override { brushes++; }

	// Holds all the glyphs the tests draw, except where a test narrows it to see some skipped.
	Rect clip {0, 0, 10000, 10000};
	std::vector<Blit> blits;
	std::vector<int16> modes;
	std::vector<std::u16string> texts;
	std::vector<Rect> textRects;
	std::vector<int32> alignments;
	std::vector<int32> fonts;
	int32 brushes = 0;
};

// Sets up a font of 95 glyphs in one row, with a device that records the drawing. The numbers in
// the tests follow from its cells: 950 / 95 is 10 wide, and the bitmap's full height of 40 is one
// cell.
class BitmapFontTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
		glyphs = new UBitmap (UPoint (950, 40));
		font = UBitmapFont::create (glyphs, u"standard", 95, 0);
		device = new GlyphDevice;
	}
	void TearDown () override
	{
		device->release ();
		font->release ();
		glyphs->release ();
		setGraphicsFactory (nullptr);
		// Checked last, when the font, the bitmap and the engine have been let go: a reference
		// forgotten in a test shows up here as a bitmap still alive.
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
	UBitmap* glyphs = nullptr;
	UBitmapFont* font = nullptr;
	GlyphDevice* device = nullptr;
};

// Replaces every text by a fixed one.
class FixedHook: public UTextHook
{
public:
	const char16* replaceText (UDrawDevice*, const char16*, const URect&) override
	{
		// Counting the calls shows whether an operation passes the hook once or several times.
		calls++;
		return replacement;
	}
	int32 getStringWidth (const UFont*, const char16*) override { return 0; }
	void getStringBounds (const UFont*, const char16*, URect&) override {}
	int32 calls = 0;
	const char16* replacement = u"AAAA";
};

} // namespace

TEST_F (BitmapFontTest, GlyphsAreCutFromTheirCellsAndDrawnAtTheDisplaySize)
{
	EXPECT_EQ (font->getCellWidth (), 10);
	EXPECT_EQ (font->getCellHeight (), 40);
	EXPECT_EQ (font->getStringWidth (u"AB"), 20);

	font->drawString (u"AB", *device, UPoint (100, 7), 3);
	ASSERT_EQ (device->blits.size (), 2u);
	// "A" is glyph 33: row 0, column 33.
	EXPECT_EQ (device->blits[0].source, Rect (330, 0, 340, 40));
	EXPECT_EQ (device->blits[0].destination, Rect (100, 7, 110, 47));
	EXPECT_EQ (device->blits[1].destination, Rect (110, 7, 120, 47));
	EXPECT_EQ (device->modes[0], 3);

	// Half the cell height also halves the width, 10 to 5. The source stays the whole cell, so it
	// is the blit that shrinks the glyph.
	font->setDisplayHeight (20);
	EXPECT_EQ (font->getStringWidth (u"AB"), 10);
	device->blits.clear ();
	font->drawString (u"AB", *device, UPoint (0, 0), 0);
	ASSERT_EQ (device->blits.size (), 2u);
	EXPECT_EQ (device->blits[0].source, Rect (330, 0, 340, 40)) << "the whole cell";
	EXPECT_EQ (device->blits[0].destination, Rect (0, 0, 5, 20));
	EXPECT_EQ (device->blits[1].destination, Rect (5, 0, 10, 20));
}

TEST_F (BitmapFontTest, ACharacterWithoutAGlyphAdvancesByTheDisplayWidth)
{
	UBitmapFont* capitals = UBitmapFont::create (glyphs, u"capitals", 26, 0);
	// The division drops the remainder: 26 cells of 36 cover 936 of the 950 pixels.
	EXPECT_EQ (capitals->getDisplayWidth (), 36);  // 950 / 26
	capitals->drawString (u"AbC", *device, UPoint (0, 0), 0);
	ASSERT_EQ (device->blits.size (), 2u);
	EXPECT_EQ (device->blits[0].destination.left, 0);
	// The two 72s below have different origins: here it is the way past 'A' and 'b', 2 * 36, and
	// in the next check the column of glyph 2 in the bitmap.
	EXPECT_EQ (device->blits[1].destination.left, 72) << "'b' drew nothing and moved on by a cell";
	EXPECT_EQ (device->blits[1].source.left, 72) << "'C' is glyph 2";
	capitals->release ();
}

TEST_F (BitmapFontTest, GlyphsOutsideTheClipAreNotDrawn)
{
	device->clip = Rect (15, 0, 25, 40);
	// The boxes are 0-10, 10-20, 20-30 and 30-40 against a clip of 15-25. "B" and "C" are each
	// half inside, and their boxes are not cut to the clip.
	font->drawString (u"ABCD", *device, UPoint (0, 0), 0);
	ASSERT_EQ (device->blits.size (), 2u) << "only the boxes that meet the clip";
	EXPECT_EQ (device->blits[0].destination.left, 10);
	EXPECT_EQ (device->blits[1].destination.left, 20);
}

TEST_F (BitmapFontTest, TheExtendedSetGivesEachLowByteItsLastCharacter)
{
	UBitmapFont* extended = UBitmapFont::create (glyphs, u"extended", 95, 0);
	EXPECT_EQ (extended->countGlyphs (), 216);
	// U+2122 (index 137) held 0x22 until U+0022 at index 176 took it back.
	EXPECT_EQ (extended->getGlyphIndex (0x22), 176);
	int32 lastQuestionMark = -1;
	// Runs to the end without a break, so the last match remains.
	for (int32 i = 0; i < 216; i++)
		if (UBitmapFont::kExtendedCharacters[i] == u'?')
			lastQuestionMark = i;
	EXPECT_EQ (lastQuestionMark, 204);
	// The lookup goes by low byte while the loop compared whole characters. That both agree means
	// no later character of the set has the low byte 0x3F.
	EXPECT_EQ (extended->getGlyphIndex ('?'), lastQuestionMark);
	extended->release ();

	// A set of its own: U+2122 keeps 0x22 while nothing replaces it.
	UBitmapFont* own = UBitmapFont::create (glyphs, u"a\u2122", 2, 0);
	EXPECT_EQ (own->getGlyphIndex (0x22), 1);
	own->release ();
}

TEST_F (BitmapFontTest, TextsBeyondEightBitsGoToTheFallbackFontWhenThereIsOne)
{
	// Without a fallback font U+20AC takes the glyph of 0xAC, which this set
	// lacks: a cell's advance, and no blit.
	font->drawString (u"\u20AC", *device, UPoint (0, 0), 0);
	EXPECT_TRUE (device->blits.empty ());
	EXPECT_TRUE (device->texts.empty ());
	// 10 for the character without a glyph and 10 for the "A".
	EXPECT_EQ (font->getStringWidth (u"\u20ACA"), 20);

	font->setFallbackFont (UFont (u"Any", 11, 0, 0, 1.0f));
	EXPECT_EQ (font->getStringWidth (u"\u20ACA"), 22) << "two characters of size 11 without a face";
	font->drawString (u"A\u20AC", *device, UPoint (0, 0), 0);
	font->drawStringInRect (u"A\u20AC", *device, URect (0, 0, 100, 40), 0x11, 0, 0);
	// Both texts hold an "A" that the glyphs could draw, yet there is no blit: one character
	// beyond eight bits sends the whole text to the fallback font, not just that character.
	EXPECT_TRUE (device->blits.empty ());
	ASSERT_EQ (device->texts.size (), 2u);
	EXPECT_EQ (device->texts[0], u"A\u20AC");
	EXPECT_EQ (device->fonts.back (), 11);
	EXPECT_EQ (device->alignments.back (), 0x11);

	// A plain text stays with the glyphs.
	font->drawString (u"AB", *device, UPoint (0, 0), 0);
	// The fallback font is still set here; only the text decides.
	EXPECT_EQ (device->blits.size (), 2u);
}

TEST_F (BitmapFontTest, AlignmentPlacesTheLineInTheRectangle)
{
	font->setDisplayHeight (20);  // "AB" is 10 wide
	const struct
	{
		// The low hex digit places the line across, 1 for left and 2 for right, the high digit
		// down, 1 for top and 2 for bottom. A digit of 0 centres in its direction.
		int32 flags;
		// The margin of 2 counts only at the left and right edges: 100 + 2 is 102 and 200 - 10 - 2
		// is 188. Centred gives 100 + (100 - 10) / 2, so 145, and 100 + (100 - 20) / 2, so 140.
		int32 left, top;
	} cases[] = {
		{0x21, 102, 180}, // left + margin, bottom: top + 100 - 20
		{0x12, 188, 100}, // right - width - margin, top
		{0x00, 145, 140}, // centred both ways
	};
	for (const auto& c : cases)
	{
		device->blits.clear ();
		font->drawStringInRect (u"AB", *device, URect (100, 100, 200, 200), c.flags, 2, 0);
		ASSERT_EQ (device->blits.size (), 2u) << c.flags;
		EXPECT_EQ (device->blits[0].destination.left, c.left) << c.flags;
		EXPECT_EQ (device->blits[0].destination.top, c.top) << c.flags;
	}
}

TEST_F (BitmapFontTest, SeveralLinesAreBrokenToTheWidthAndMeasured)
{
	font->setDisplayHeight (20);  // 5 pixels a character
	EXPECT_EQ (font->getStringHeight (u"AAAA BBBB CCCC", 1000, 0), 20);
	// The flag 64 breaks lines. 30 pixels hold 6 characters, and two words with their space need
	// 9, so each word gets its own line: 3 * 20.
	EXPECT_EQ (font->getStringHeight (u"AAAA BBBB CCCC", 30, 64), 60);

	URect one (10, 10, 10, 10);
	font->measureString (u"AAAA", one, 0);
	// The top left corner stays and the size is added to it: 10 + 4 * 5 across and 10 + 20 down.
	EXPECT_EQ (one.rect, Rect (10, 10, 30, 30));
	// With the flag 64 the width passed in is the limit for breaking, so the rectangle must come
	// with its 30 set.
	URect lines (0, 0, 30, 0);
	font->measureString (u"AAAA BBBB CCCC", lines, 64);
	EXPECT_EQ (lines.rect.bottom, 60);
	URect free (5, 5, 0, 0);
	font->measureLines (u"AA\nBBBBBB\nC", free);
	// Here only the line breaks in the text count, and the width of 0 passed in limits nothing.
	// The widest line has 6 characters: 5 + 30 is 35, and three lines give 5 + 60.
	EXPECT_EQ (free.rect, Rect (5, 5, 35, 65));

	font->drawStringInRect (u"AAAA BBBB", *device, URect (0, 0, 30, 100), 64 | 0x11, 0, 0);
	// Four glyphs a line; the space at the break draws nothing.
	ASSERT_EQ (device->blits.size (), 8u);
	EXPECT_EQ (device->blits[0].destination.top, 0);
	EXPECT_EQ (device->blits[4].destination.top, 20) << "the second line below the first";
}

TEST_F (BitmapFontTest, EveryTextOperationPassesTheTextHook)
{
	FixedHook hook;
	setTextHook (&hook);
	// Four replaced characters at 10 each. The width is measured from the hook's text and not
	// taken from the hook's own getStringWidth, which answers 0.
	EXPECT_EQ (font->getStringWidth (u"B"), 40);
	font->drawString (u"B", *device, UPoint (0, 0), 0);
	// The hook is a local object, so it is taken out before the test can leave the function at the
	// assertion below.
	setTextHook (nullptr);
	ASSERT_EQ (device->blits.size (), 4u);
	EXPECT_EQ (device->blits[0].source.left, 330) << "the hook's 'A'";
	EXPECT_EQ (hook.calls, 2);

	// The hook's text decides for the fallback font, which gets it once.
	font->setFallbackFont (UFont (u"Any", 10, 0, 0, 1.0f));
	hook.replacement = u"A\u20AC";
	setTextHook (&hook);
	// "plain" has no character beyond eight bits, so reaching the fallback font shows that the
	// choice is made after the replacement.
	font->drawStringInRect (u"plain", *device, URect (0, 0, 100, 40), 0x11, 0, 0);
	font->drawFallbackString (u"plain", *device, UPoint (0, 0), 0);
	setTextHook (nullptr);
	// Two more operations, two more calls: the text handed on to the fallback font does not pass
	// the hook again.
	EXPECT_EQ (hook.calls, 4);
	ASSERT_EQ (device->texts.size (), 2u);
	EXPECT_EQ (device->texts[0], u"A\u20AC");
	EXPECT_EQ (device->texts[1], u"A\u20AC");
}

TEST_F (BitmapFontTest, EmptyCellsDrawNothingAndMeasureNothing)
{
	// 5 pixels over 95 columns make a cell width of 0. The other font has no columns at all, so
	// its width cannot come from a division.
	UBitmap* narrow = new UBitmap (UPoint (5, 40));
	UBitmapFont* tooNarrow = UBitmapFont::create (narrow, u"standard", 95, 0);
	UBitmapFont* noColumns = UBitmapFont::create (glyphs, u"standard", 0, 0);
	for (UBitmapFont* broken : {tooNarrow, noColumns})
	{
		EXPECT_EQ (broken->getCellWidth (), 0);
		EXPECT_EQ (broken->getStringWidth (u"AB"), 0);
		broken->setDisplayHeight (20);
		// An advance of its own for 'A' does not count either while the cells are empty.
		broken->setAdvance ('A', 7);
		EXPECT_EQ (broken->getStringWidth (u"AB"), 0);
		broken->drawString (u"AB", *device, UPoint (0, 0), 0);
		broken->drawStringInRect (u"AB CD", *device, URect (0, 0, 10, 100), 64, 0, 0);
		URect measured;
		broken->measureLines (u"AB\nCD", measured);
		EXPECT_EQ (measured.rect.right, 0);
		// The fallback font still serves.
		broken->setFallbackFont (UFont (u"Any", 10, 0, 0, 1.0f));
		// Two characters of the fallback font's size 10; the empty cells have no part in it.
		EXPECT_EQ (broken->getStringWidth (u"A\u20AC"), 20);
	}
	EXPECT_TRUE (device->blits.empty ());
	noColumns->release ();
	tooNarrow->release ();
	narrow->release ();
}

TEST_F (BitmapFontTest, TheTextDrawerTakesTheBitmapFontElseThePortsFont)
{
	UFont plain (u"Any", 9, 0, 0, 1.0f);
	BitmapFontTextDrawer withFont (*device, &plain, font);
	EXPECT_TRUE (device->fonts.empty ()) << "a bitmap font sets no font";
	EXPECT_EQ (withFont.getStringWidth (u"AB"), 20);
	withFont.drawStringInRect (u"AB", URect (0, 0, 100, 40), 0x11, 0);
	EXPECT_EQ (device->blits.size (), 2u);
	withFont.setTextColor (UColor (int32 (2)));
	EXPECT_EQ (device->brushes, 1);

	// Without a bitmap font the plain font is set on the device at once, by the constructor.
	BitmapFontTextDrawer portFont (*device, &plain, nullptr);
	ASSERT_EQ (device->fonts.size (), 1u);
	EXPECT_EQ (device->fonts[0], 9);
	portFont.drawStringInRect (u"AB", URect (0, 0, 100, 40), 0x11, 0);
	ASSERT_EQ (device->texts.size (), 1u);
	// Still the two blits of the first drawer: this text went to the device as a text.
	EXPECT_EQ (device->blits.size (), 2u);
}
