/*
 * Checks the word tables of UIViewWords and the UIDescriptionElement functions that turn words
 * into numbers and back. A table is an array of UIStyleWord rows closed by a row whose word is
 * null, and the loops over rows stop at that end mark. Some tests walk kTables to cover whole
 * tables; others use picked words and small local tables to pin down the matching rules.
 * parseFlags ORs the values of the words it finds, parseChoice takes the value of one row, and
 * formatFlags and formatChoice turn a value back into text.
 */
#include "gui/skin/uiviewwords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace uiviewwords_test {

namespace {

using E = UIDescriptionElement;
using W = UIViewWords;

// Ties a table to the label printed on failure and to its expected length. The rows number leaves
// out the closing null row, so a new word in a table raises it by exactly one.
struct NamedTable
{
	const char8* name;
	const UIStyleWord* table;
	int32 rows;
};

// Every table with the number of rows it has, so that a lost or added row shows.
const NamedTable kTables[] = {
	{"templateButtons", W::templateButtons, 3},
	{"templatePresets", W::templatePresets, 4},
	{"templateStyle", W::templateStyle, 20},
	{"templateViewStyle", W::templateViewStyle, 3},
	{"imageStyle", W::imageStyle, 11},
	{"rowColumnStyle", W::rowColumnStyle, 16},
	{"radioGroupStyle", W::radioGroupStyle, 1},
	{"alignStyle", W::alignStyle, 12},
	{"alternativeStyle", W::alternativeStyle, 8},
	{"exchangeableStyle", W::exchangeableStyle, 5},
	{"separatedStyle", W::separatedStyle, 13},
	{"buttonStyle", W::buttonStyle, 1},
	{"switchKind", W::switchKind, 12},
	{"switchStyle", W::switchStyle, 19},
	{"checkBoxKind", W::checkBoxKind, 1},
	{"checkBoxStyle", W::checkBoxStyle, 3},
	{"scrollBarStyle", W::scrollBarStyle, 2},
	{"sliderOrientation", W::sliderOrientation, 6},
	{"sliderStyle", W::sliderStyle, 27},
	{"rangeSliderStyle", W::rangeSliderStyle, 7},
	{"knobMode", W::knobMode, 3},
	{"knobStyle", W::knobStyle, 10},
	{"ringKnobStyle", W::ringKnobStyle, 3},
	{"textStyle", W::textStyle, 18},
	{"editStyle", W::editStyle, 3},
	{"valueBoxStyle", W::valueBoxStyle, 9},
	{"optionMenuStyle", W::optionMenuStyle, 13},
	{"optionToggleStyle", W::optionToggleStyle, 1},
	{"bitmapTextRotation", W::bitmapTextRotation, 4},
	{"upDownBoxStyle", W::upDownBoxStyle, 8},
	{"labelStyle", W::labelStyle, 2},
	{"textViewStyle", W::textViewStyle, 3},
	{"expandableStyle", W::expandableStyle, 8},
	{"bitmapScaleStyle", W::bitmapScaleStyle, 3},
	{"bitmapDisplayStyle", W::bitmapDisplayStyle, 4},
	{"decorStyle", W::decorStyle, 11},
	{"multiPaneStyle", W::multiPaneStyle, 7},
	{"scrollViewStyle", W::scrollViewStyle, 19},
	{"listBoxStyle", W::listBoxStyle, 9},
	{"progressBarStyle", W::progressBarStyle, 3},
	{"scrollDisplayStyle", W::scrollDisplayStyle, 5},
	{"textEditorStyle", W::textEditorStyle, 4},
	{"pathSelectorStyle", W::pathSelectorStyle, 6},
	{"extensibleDirection", W::extensibleDirection, 4},
	{"extensibleStyle", W::extensibleStyle, 10},
	{"hoverPadStyle", W::hoverPadStyle, 4},
	{"dependentContentViewStyle", W::dependentContentViewStyle, 2},
	{"textureAlign", W::textureAlign, 12},
	{"textureStyle", W::textureStyle, 2},
	{"dragPadStyle", W::dragPadStyle, 4},
};

// Looks a word up by exact comparison, without the separator rules of parseFlags, so it reads the
// stored value itself. An unknown word is recorded as a failure before 0 is returned; a case that
// expects 0 therefore cannot pass by accident.
uint64 valueOf (const UIStyleWord* table, const char8* word)
{
	for (const UIStyleWord* row = table; row->word; row++)
		if (std::strcmp (row->word, word) == 0)
			return row->value ();
	ADD_FAILURE () << "no word " << word;
	return 0;
}

// Returns a std::string because the local String ends with the call. A std::string must not be
// built from null, so this relies on text8 giving a real, empty string when no flag is written.
std::string format (uint64 value, const UIStyleWord* table)
{
	String out;
	E::formatFlags (out, value, table);
	return out.text8 ();
}

} // namespace

TEST (StyleWords, EveryTableHasItsRows)
{
	for (const NamedTable& t : kTables)
	{
		int32 rows = 0;
		for (const UIStyleWord* row = t.table; row->word; row++)
			rows++;
		EXPECT_EQ (rows, t.rows) << t.name;
	}
}

TEST (StyleWords, EveryWordStandingAloneSetsItsValue)
{
	for (const NamedTable& t : kTables)
	{
		// Results are masked with the row's own value because a word may set bits of other rows
		// too: "lum25" also matches "lum" in DigitsSeparateWords. Only missing bits fail here, not
		// extra ones.
		for (const UIStyleWord* row = t.table; row->word; row++)
		{
			// Among several words, wherever it stands, a word still counts.
			std::string text = std::string ("zzz|") + row->word + "|qqq";
			EXPECT_EQ (E::parseFlags (row->word, t.table) & row->value (), row->value ()) << t.name << " " << row->word;
			EXPECT_EQ (E::parseFlags (text.c_str (), t.table) & row->value (), row->value ()) << t.name << " "
			                                                                               << row->word;
		}
	}
}

TEST (StyleWords, WordsAreSpelledAsStoredDescriptionsSpellThem)
{
	struct Case
	{
		const UIStyleWord* table;
		const char8* word;
		uint64 value;
	};
	// Negative values are widened through int64 first, so the sign fills all 64 bits: -6 is
	// expected as 0xFFFFFFFFFFFFFFFA. "extLastCol" is bit 34, which a 32-bit value would lose.
	const Case cases[] = {
		{W::knobMode, "relativ-circular", 0x1},
		{W::pathSelectorStyle, "lable-top", 0x1},
		{W::pathSelectorStyle, "path-must-exists", 0x4},
		{W::sliderStyle, "verticalsmallreverse", 0x4},
		{W::sliderStyle, "horizontalsmallreverse", 0x20},
		{W::valueBoxStyle, "popup-verti-slider", 0x4000000},
		{W::templateViewStyle, "focusController", 0x1},
		{W::listBoxStyle, "extLastCol", 0x400000000ull},
		{W::sliderStyle, "multi-handle", 0x80000000ull},
		{W::valueBoxStyle, "alt-popup-horiz-slider", 0x80000000ull},
		{W::decorStyle, "solidrect", static_cast<uint64> (int64 (-1))},
		{W::decorStyle, "wheelmovetrue", static_cast<uint64> (int64 (-6))},
		{W::decorStyle, "toptab-inactive", 0xE},
		{W::textureAlign, "window", 0x9},
		{W::bitmapTextRotation, "rotate-180", 0x100000},
	};
	for (const Case& c : cases)
		EXPECT_EQ (valueOf (c.table, c.word), c.value) << c.word;
	// Corrected spellings are not words of the tables.
	EXPECT_EQ (E::parseChoice ("relative-circular", W::knobMode), 0u);
	EXPECT_EQ (E::parseFlags ("label-top", W::pathSelectorStyle), 0u);
}

TEST (StyleWords, AWordCountsOnlyAtItsFirstOccurrenceAndAsAWholeWord)
{
	// Local tables need the same closing null row as the real ones; without it a search would run
	// past the array.
	const UIStyleWord leftOnly[] = {uiStyleWord ("left", 0x1), {nullptr, 0, 0}};
	const UIStyleWord centers[] = {uiStyleWord ("center", 0x1), uiStyleWord ("hcenter", 0x2), {nullptr, 0, 0}};
	struct Case
	{
		const char8* text;
		const UIStyleWord* table;
		uint64 expected;
	};
	// Each row searches the text once, and its first hit decides. In "topleft left" the first
	// "left" follows a "p", so the row fails although a free "left" comes later. In
	// "horizontal-small|horizontal" the first "horizontal" is joined to "-small", which leaves
	// 0x10; in the opposite order both count, 0x8 | 0x10 = 0x18.
	const Case cases[] = {
		{"left", leftOnly, 0x1},
		{"topleft left", leftOnly, 0x0},  // first found inside a longer word
		{"left-aligned", leftOnly, 0x0},  // "-" joins
		{"-left", leftOnly, 0x0},
		{"top|left", leftOnly, 0x1},      // "|", "," and blanks separate
		{"top,left", leftOnly, 0x1},
		{"top left", leftOnly, 0x1},
		{"Left", leftOnly, 0x0},          // case-sensitive
		{"hcenter", centers, 0x2},
		{"center|hcenter", centers, 0x3},
		{"hcenter|center", centers, 0x2},  // "center" is first found inside "hcenter"
		{"hcenter|resizeToChild", W::alignStyle, 0x801},
		{"horizontal-small", W::sliderOrientation, 0x10},
		{"horizontal-small|horizontal", W::sliderOrientation, 0x10},
		{"horizontal|horizontal-small", W::sliderOrientation, 0x18},
		{"vertical-small-reversed", W::sliderOrientation, 0x4},
	};
	for (const Case& c : cases)
		EXPECT_EQ (E::parseFlags (c.text, c.table), c.expected) << c.text;
	// A null text is valid input and means that no word is set.
	EXPECT_EQ (E::parseFlags (nullptr, leftOnly), 0u);
	EXPECT_EQ (E::parseChoice (nullptr, leftOnly), 0u);
}

TEST (StyleWords, DigitsSeparateWords)
{
	// The defining rule: only letters and "-" join a word with its
	// neighbours, so digits next to a word leave it whole.
	const UIStyleWord group[] = {uiStyleWord ("lum", 0x4), uiStyleWord ("lum25", 0x10), {nullptr, 0, 0}};
	// "lum" is followed by a digit, so it counts as a whole word beside "lum25": 0x4 | 0x10 =
	// 0x14.
	EXPECT_EQ (E::parseFlags ("lum25", group), 0x14u);
	EXPECT_EQ (E::parseFlags ("2left3", UIDescriptionElement::justificationWords), 0x1u);
	EXPECT_EQ (E::parseChoice ("ancestor2", W::textureAlign), 0x2u);
	EXPECT_EQ (E::parseChoice ("ancestor8", W::textureAlign), 0x8u);
}

TEST (StyleWords, ChoicesTakeTheFirstRowInTableOrder)
{
	// Both words stand in the text, and the order of the rows decides, not the order of the text.
	// Moving rows in a table can therefore change what existing descriptions mean.
	EXPECT_EQ (E::parseChoice ("off|onoff", W::switchKind), 0x1u);  // "onoff" comes before "off"
	EXPECT_EQ (E::parseChoice ("repeat|multiple", W::switchKind), 0x9u);
	EXPECT_EQ (E::parseChoice ("nothing", W::switchKind), 0u);
	EXPECT_EQ (static_cast<int32> (E::parseChoice ("framerect", W::decorStyle)), -3);
	// A text without a match gives 0, which is also the value of "workarea", so the caller cannot
	// tell the two apart.
	EXPECT_EQ (E::parseChoice ("other", W::decorStyle), 0u);  // "workarea"
	EXPECT_EQ (E::parseChoice ("vertical", W::scrollBarStyle), 1u);

	String out;
	E::formatChoice (out, static_cast<uint64> (int64 (-4)), W::decorStyle);
	EXPECT_STREQ (out.text8 (), "invisible");
	// 0xFFFFFFFC equals only the low half of -4, so no row matches. The "invisible" left in out by
	// the call before must be cleared, not kept.
	E::formatChoice (out, 0xFFFFFFFCull, W::decorStyle);  // all 64 bits must match
	EXPECT_STREQ (out.text8 (), "");
	// Zero is an ordinary value for a choice and finds its word, while formatFlags writes nothing
	// for it.
	E::formatChoice (out, 0, W::decorStyle);
	EXPECT_STREQ (out.text8 (), "workarea");
}

TEST (StyleWords, CombinedValuesAreAChoiceOredWithFlags)
{
	// One text is read twice, by the choice table and by the flag table, and each skips words it
	// does not know. Here "onoff" is the choice 0x1 and the flag words bring 0x500, together
	// 0x501.
	const char8* text = "onoff|immediate|rollover";
	EXPECT_EQ (E::parseChoice (text, W::switchKind) | E::parseFlags (text, W::switchStyle), 0x501u);
	text = "cross|radio";
	EXPECT_EQ (E::parseChoice (text, W::checkBoxKind) | E::parseFlags (text, W::checkBoxStyle), 0x3u);
	text = "dialogstyle|sizable";
	EXPECT_EQ (E::parseChoice (text, W::templatePresets) | E::parseFlags (text, W::templateStyle), 0x800F1u);
	text = "bottom|separator|remember-ext";
	EXPECT_EQ (E::parseChoice (text, W::extensibleDirection) | E::parseFlags (text, W::extensibleStyle), 0x211u);
}

TEST (StyleWords, SharedBitsAreSetByBothWordsAndWrittenByBoth)
{
	EXPECT_EQ (E::parseFlags ("animate", W::imageStyle), 0x28u);
	// A row is written when its bits are in the value, and rows follow table order. "animate"
	// holds both bits of 0x28, and "hrepeatmargin" lies within them, so one word read in comes out
	// as two.
	EXPECT_EQ (format (0x28, W::imageStyle), "hrepeatmargin|animate");
	EXPECT_EQ (E::parseFlags ("edit", W::switchStyle), 0x2000u);
	EXPECT_EQ (format (0x2000, W::switchStyle), "clickthrough|edit");
	EXPECT_EQ (format (0x80, W::knobStyle), "shaped|no-background");
	EXPECT_EQ (format (0x20000, W::templateStyle), "closewindow|close-on-enter");
	EXPECT_EQ (format (0, W::separatedStyle), "");  // "horizontal" is 0: never written
	EXPECT_EQ (format (0x400000000ull | 0x80000, W::listBoxStyle), "vlines|extLastCol");
	EXPECT_EQ (E::parseFlags ("vlines|extLastCol", W::listBoxStyle), 0x400080000ull);
}

TEST (StyleWords, FormattedFlagsReadBackToTheSameValue)
{
	// Reading back depends on the order in which words are written: a short word after a longer
	// one that contains it, as in "hcenter|center", would be lost. These values give texts without
	// that clash.
	const uint64 values[] = {0x1 | 0x4, 0x1 | 0x80, 0x8000000 | 0x10000000};
	for (uint64 value : values)
	{
		std::string text = format (value, W::templateStyle);
		EXPECT_EQ (E::parseFlags (text.c_str (), W::templateStyle), value) << text;
	}
	EXPECT_EQ (format (0x80 | 0x4000000, W::sliderStyle), "jump|showvalue");
}

} // namespace uiviewwords_test
