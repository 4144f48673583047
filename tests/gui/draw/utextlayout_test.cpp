/*
 * Checks how text is broken into lines, measured, drawn and shortened, with sizes that can be
 * worked out by hand. The fixture installs a font factory without real fonts and a device that
 * records drawStringInRect calls instead of painting, so results are compared as strings and
 * rectangles. Graphics factory, font face cache, text hook and UI language outlive a single test,
 * so whatever sets one of them also puts it back.
 */
#include "gui/draw/utextlayout.h"

#include "base/fstring.h"
#include "gui/app/languagetable.h"
#include "gui/draw/fontengine.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/os/win/languagesettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes every text drawn in a rectangle, with whether a text hook was
// installed at that moment.
class TextNotingDevice: public UPhysicalDrawDevice
{
public:
	struct Drawn
	{
		std::u16string text;
		Rect rect;
		int32 alignment;
		int32 inset;
		bool hooked;
	};
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) override
	{
		drawn.push_back ({text, rect.rect, alignment, inset, getTextHook () != nullptr});
	}
	std::vector<Drawn> drawn;
};

// Returns the text as it came and counts the calls, so a test can tell that the hook ran although
// the lines look the same.
class IdentityHook: public UTextHook
{
public:
	const char16* replaceText (UDrawDevice*, const char16* text, const URect&) override
	{
		replaced++;
		return text;
	}
	int32 getStringWidth (const UFont*, const char16*) override { return 0; }
	void getStringBounds (const UFont*, const char16*, URect&) override {}
	int32 replaced = 0;
};

// An engine without fonts: every character is as wide as the font's size (10
// here) and a line is 10 + 1 pixels high.
class TextLayoutTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Faces cached earlier may belong to another factory, so the cache is emptied before the
		// new factory is set, and again in TearDown before that factory is taken away.
		UFontFaceCache::removeAll ();
		auto* factory = new fonttest::TestFactory (nullptr);
		setGraphicsFactory (factory);
		factory->release ();
		font.setSize (10);
		device = new TextNotingDevice;
		device->setFont (font);
	}
	void TearDown () override
	{
		device->release ();
		UFontFaceCache::removeAll ();
		setGraphicsFactory (nullptr);
	}

	std::vector<std::u16string> linesOf (const char16* text, int32 width)
	{
		UTextLayout layout (text, URect (0, 0, width, 100), font);
		std::vector<std::u16string> result;
		for (int32 i = 0; i < layout.countLines (); i++)
			result.push_back (layout.getLine (i));
		return result;
	}

	UFont font;
	TextNotingDevice* device = nullptr;
};

using Lines = std::vector<std::u16string>;

} // namespace

//------------------------------------------------------------------------------
// Line breaking

TEST_F (TextLayoutTest, BreaksLines)
{
	// A line of n characters measures 10 n + 1 pixels: "one two" is 71 and fits 100, the whole
	// text is 131 and wraps. At width 0 or below, each word gets its own line. CR LF is one break,
	// LF CR LF two. A break at the very start makes no empty line, and a tab becomes five spaces.
	struct Case
	{
		const char16* text;
		int32 width;
		Lines lines;
	} cases[] = {
	    {u"one two three", 100, {u"one two", u"three"}},
	    // A word wider than the rectangle is a line of its own, uncut.
	    {u"a verylongword b", 50, {u"a", u"verylongword", u"b"}},
	    {u"ab cd ef", 0, {u"ab", u"cd", u"ef"}},
	    {u"ab cd", -5, {u"ab", u"cd"}},
	    {u"a\r\n\r\nb", 100, {u"a", u"", u"b"}},
	    {u"a\n\nb", 100, {u"a", u"", u"b"}},
	    {u"a\n\r\nb", 100, {u"a", u"", u"b"}},
	    {u"a\r\nb", 100, {u"a", u"b"}},
	    {u"a\r\r", 100, {u"a", u""}},
	    {u"\nabc", 100, {u"abc"}},
	    {u"a\tb", 100, {u"a     b"}},
	    {u"ab  ", 100, {u"ab  "}},
	    // Spaces, CRs and LFs after a wrap start no line.
	    {u"abc   \r\n def", 40, {u"abc", u"def"}},
	    {u"", 100, {}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (ConstString (c.text).text8 ()));
		EXPECT_EQ (linesOf (c.text, c.width), c.lines);
	}
	EXPECT_TRUE (linesOf (nullptr, 100).empty ());
}

TEST_F (TextLayoutTest, DoubleByteLanguageBreaksAtEveryCharacter)
{
	LanguageSettings* settings = LanguageSettings::instance ();
	int32 previous = settings->getUILanguageIndex ();
	settings->setUILanguageIndex (findLanguageByCode ("jp"));
	EXPECT_EQ (linesOf (u"abc", 0), (Lines {u"a", u"b", u"c"}));
	// Three characters measure 31 and fit 35, a fourth would make 41. No space is needed for the
	// break.
	EXPECT_EQ (linesOf (u"abcdef", 35), (Lines {u"abc", u"def"}));
	EXPECT_EQ (UTextLayout::getLineHeight (font), 12);
	// The settings are a singleton, so the language must go back before the test ends. The checks
	// above are EXPECTs, which do not return early, so this line is reached when one fails.
	settings->setUILanguageIndex (previous);
	EXPECT_EQ (UTextLayout::getLineHeight (font), 11);
}

TEST_F (TextLayoutTest, LeadingAndTrailingLineRemoval)
{
	UTextLayout layout (u"a\nb\n\n\nc\nd", URect (0, 0, 100, 100), font);
	ASSERT_EQ (layout.countLines (), 6);
	EXPECT_EQ (layout.removeLeadingLines (2), 4);  // a, b and the two empty lines
	EXPECT_EQ (std::u16string (layout.getLine (0)), u"c");
	layout.truncateLines (1);
	EXPECT_EQ (layout.countLines (), 1);
	// The result is not limited to the lines present: one line is left, five are asked for and 5
	// comes back. The first call returned more than it was asked for because empty lines after the
	// removed ones go too.
	EXPECT_EQ (layout.removeLeadingLines (5), 5);
	EXPECT_EQ (layout.countLines (), 0);
	// Without lines the width is 0, not the one extra pixel that a measured line carries.
	EXPECT_EQ (layout.getMaxLineWidth (), 0);
}

TEST_F (TextLayoutTest, MeasuresLaidOutText)
{
	UTextLayout layout (u"ab\n\nabcd", URect (0, 0, 100, 100), font);
	// The longest line decides: "abcd" is 4 * 10 + 1.
	EXPECT_EQ (layout.getMaxLineWidth (), 41);

	UPoint size;
	EXPECT_TRUE (UTextLayout::measureText (u"one two three", font, size));
	EXPECT_EQ (size.point, Point (131, 11));  // no wrapping
	// Empty text gives false and also clears the size, which still held 131 by 11 from the call
	// before.
	EXPECT_FALSE (UTextLayout::measureText (u"", font, size));
	EXPECT_EQ (size.point, Point (0, 0));
	EXPECT_EQ (UTextLayout::getTextHeight (u"one two three", 100, font), 22);
}

//------------------------------------------------------------------------------
// Drawing

TEST_F (TextLayoutTest, PlacesLinesByVerticalAlignment)
{
	// Two lines make a block 22 high in a rectangle of 100. Centred it starts at (100 - 22) / 2 =
	// 39, at the bottom at 100 - 22 = 78. Bits 0x10 and 0x20 choose top and bottom; the low two
	// bits are handed to the device as the horizontal alignment.
	struct Case
	{
		int32 flags;
		Rect first;
		Rect second;
	} cases[] = {
	    {0x00, Rect (0, 39, 200, 50), Rect (0, 50, 200, 61)},   // centred block
	    {0x02, Rect (0, 39, 200, 50), Rect (0, 50, 200, 61)},   // horizontal bits keep it centred
	    {0x11, Rect (0, 0, 200, 11), Rect (0, 11, 200, 22)},    // top
	    {0x20, Rect (0, 78, 200, 89), Rect (0, 89, 200, 100)},  // bottom edge touched
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.flags);
		device->drawn.clear ();
		EXPECT_EQ (UTextLayout::drawText (*device, u"one\ntwo", URect (0, 0, 200, 100), font, c.flags), 22);
		ASSERT_EQ (device->drawn.size (), 2u);
		// From the bottom the last line comes first.
		bool fromBottom = (c.flags & 0x20) != 0;
		const auto& one = device->drawn[fromBottom ? 1 : 0];
		const auto& two = device->drawn[fromBottom ? 0 : 1];
		EXPECT_EQ (one.text, u"one");
		EXPECT_EQ (one.rect, c.first);
		EXPECT_EQ (two.rect, c.second);
		EXPECT_EQ (one.alignment, c.flags & 3);
		EXPECT_EQ (one.inset, 1);
	}
}

TEST_F (TextLayoutTest, EmptyLinesAdvanceWithoutDrawing)
{
	// The empty line takes its 11 pixels, so b starts at 22. That is already below the rectangle's
	// bottom of 20, and the line is drawn all the same.
	UTextLayout::drawText (*device, u"a\n\nb", URect (0, 0, 200, 20), font, 0x10);
	ASSERT_EQ (device->drawn.size (), 2u);
	EXPECT_EQ (device->drawn[1].text, u"b");
	EXPECT_EQ (device->drawn[1].rect, Rect (0, 22, 200, 33));
	// A taller block than the rectangle is not centred.
	device->drawn.clear ();
	// The block is 33 high in a rectangle of 20, so centring would start above the top edge; it
	// starts at 0 instead.
	UTextLayout::drawText (*device, u"a\n\nb", URect (0, 0, 200, 20), font, 0);
	EXPECT_EQ (device->drawn[0].rect, Rect (0, 0, 200, 11));
}

TEST_F (TextLayoutTest, TextHookReplacesTheTextButNotTheDrawing)
{
	IdentityHook hook;
	setTextHook (&hook);
	UTextLayout layout (u"abc", URect (0, 0, 200, 100), font);
	EXPECT_EQ (hook.replaced, 1);
	// Another font on the device, so that the size of 10 found at the end must have been set by
	// draw.
	device->setFont (UFont ());
	layout.draw (*device, 0);
	EXPECT_EQ (getTextHook (), &hook);
	// The hook is a local object and has to be uninstalled before it goes. This stands before the
	// ASSERT because that may leave the test early.
	setTextHook (nullptr);
	ASSERT_EQ (device->drawn.size (), 1u);
	// draw takes the hook off while it calls the device and puts it back after, so text already
	// replaced by the constructor is not replaced again.
	EXPECT_FALSE (device->drawn[0].hooked);
	EXPECT_EQ (device->getFont ().getSize (), 10);
}

//------------------------------------------------------------------------------
// Shortening

TEST_F (TextLayoutTest, ShortensTexts)
{
	// Nine characters measure 91, so "abcd...ij" just fits 91. Mode 1 drops a space from the back
	// first: twelve characters measure 121, eleven measure 111 and fit 115. Mode 2 puts "..." in
	// place of folders and keeps the file name.
	struct Case
	{
		const char8* text;
		int32 width;
		int32 mode;
		const char8* result;
	} cases[] = {
	    {"abcdefghij", 101, 0, "abcdefghij"},  // fits already
	    {"abcdefghij", 91, 0, "abcd...ij"},
	    {"abcdefghij", 80, 0, "abcdefghij"},  // nothing fits: unchanged
	    {"abc def ghij", 115, 1, "abc defghij"},
	    {"abcdefghij", 75, 1, "ab...ij"},
	    {"\\folder\\file.txt", 150, 2, "\\...\\file.txt"},
	    {"C:\\one\\two\\three\\f.txt", 200, 2, "C:\\one\\...\\f.txt"},
	    {"C:\\one\\two\\three\\f.txt", 215, 2, "C:\\one\\...\\f.txt"},
	    {"C:\\one\\two\\three\\f.txt", 220, 2, "C:\\one\\...\\three\\f.txt"},
	    {"abcdefghij", 75, 2, "ab...ij"},  // no path: the middle is cut
	    {"Big Muff Pi", 105, 3, "Big MuffPi"},
	    {"ABCDEFGHIJ", 75, 3, "AB...IJ"},  // nothing to drop: the middle is cut
	    {"Compressor", 89, 4, "Comprssr"},  // vowels go before "..." is used
	    {"Compressor", 90, 4, "Co...or"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.text);
		SCOPED_TRACE (c.width);
		String text (c.text);
		// True does not mean that the text changed: it also comes back for the text that fits and
		// for the one left as it was.
		EXPECT_TRUE (truncateText (*device, text, URect (0, 0, c.width, 20), c.mode));
		EXPECT_TRUE (text.isWideString ());
		EXPECT_EQ (std::string (text.text8 ()), c.result);
	}
}

TEST_F (TextLayoutTest, ShortTextsAreNeverShortened)
{
	// Seven characters stay as they are in each mode, even at a width of 1. A cut form such as
	// "ab...ij" is seven long itself, so nothing would be gained.
	for (int32 mode = 0; mode <= 4; mode++)
	{
		String text ("abcdefg");
		EXPECT_FALSE (truncateText (*device, text, URect (0, 0, 1, 20), mode));
		EXPECT_EQ (std::string (text.text8 ()), "abcdefg");
	}
}
