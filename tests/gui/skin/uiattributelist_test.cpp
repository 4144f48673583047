/*
 * Checks how UIDescriptionElement's static functions turn attribute texts into integers,
 * rectangles, sizes, colours and flag words, and how they write them back as text or to a stream.
 * The AttributeList tests pass an Attributes list to a reader or writer and compare return values
 * and out parameters, which are often preset so that an unwanted write shows. The ValueForms tests
 * mostly call the parsers and formatters directly. Tables hold the edge cases. The main scheme of
 * UScheme is process-wide, so the colour test that sets it clears it at its end.
 */
#include "base/fmemorystream.h"
#include "collect/cmstring.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescriptionelement.h"

#include "attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using skintest::Attributes;

namespace {

using E = UIDescriptionElement;

// Copies the text into a std::string, so that EXPECT_EQ compares characters and not addresses.
std::string str (const String& text)
{
	return text.text8 ();
}

} // namespace

TEST (AttributeList, IntegersReadDecimalOrAHexByte)
{
	struct Case
	{
		const char8* text;
		int32 expected;
	};
	// The default is -7, which tells a refused text from one read as 0. The digits of "#1FF" make
	// 511, and 511 & 0xFF is 255; 4294967297 is 2^32 + 1, which leaves 1.
	const Case cases[] = {
		{"#FF", 255},     {"#1FF", 255},          // only the low 8 bits of the "#" form
		{"#zz", -7},      {"#", -7},              // no hex digit: the default
		{"#x80", 128},    {"abc", 0},             // no number: 0, not the default
		{"w12", 12},      {"-40", -40},           {"  17 apples", 17},
		{"", -7},         {"4294967297", 1},      // low 32 bits of the 64-bit reading
		{"#12C", 44},                              // what an alpha of 300 writes reads back as 44
	};
	for (const Case& c : cases)
	{
		Attributes list {{"v", c.text}};
		EXPECT_EQ (E::getAttributeInt (list, "v", -7), c.expected) << c.text;
	}
	Attributes empty;
	EXPECT_EQ (E::getAttributeInt (empty, "v", -7), -7);
}

// The return value tells whether there was any text, not whether it held a number: "none" returns
// true and stores 0.
TEST (AttributeList, ReadAttributeIntLeavesTheOutValueWhenAbsentOrEmpty)
{
	Attributes list {{"empty", ""}, {"hex", "#FF"}, {"word", "none"}, {"n", "31"}};
	int32 out = 5;
	EXPECT_FALSE (E::readAttributeInt (list, "missing", out));
	EXPECT_FALSE (E::readAttributeInt (list, "empty", out));
	EXPECT_EQ (out, 5);
	EXPECT_TRUE (E::readAttributeInt (list, "hex", out));  // no "#" form: the first decimal number
	EXPECT_EQ (out, 0);
	EXPECT_TRUE (E::readAttributeInt (list, "word", out));
	EXPECT_EQ (out, 0);
	EXPECT_TRUE (E::readAttributeInt (list, "n", out));
	EXPECT_EQ (out, 31);
}

// Names are matched with their case, so "Style" is an attribute of its own. The helper reports a
// miss as "<absent>", which cannot be confused with an empty value.
TEST (AttributeList, TheFirstAttributeOfANameWins)
{
	Attributes list {{"style", "a"}, {"Style", "b"}, {"style", "c"}};
	EXPECT_EQ (list["style"], "a");
	EXPECT_EQ (list["Style"], "b");
	EXPECT_EQ (list["STYLE"], "<absent>");
}

TEST (AttributeList, RectanglesNeedFourNumbersAndStarMeansNoLimit)
{
	struct Case
	{
		const char8* text;
		bool ok;
		Rect expected;
	};
	const Case cases[] = {
		{"1,2,3,4", true, Rect (1, 2, 3, 4)},
		{" 1, -2, 3, 4", true, Rect (1, -2, 3, 4)},  // blanks before each number
		{"0,0,*,*", true, Rect (0, 0, 2147483647, 2147483647)},
		{"1,2,3", false, Rect (9, 9, 9, 9)},
		{"1 ,2,3,4", false, Rect (9, 9, 9, 9)},  // nothing but blanks before a number
		{"1,2,3,4,5", true, Rect (1, 2, 3, 4)},
		{"", false, Rect (9, 9, 9, 9)},
	};
	for (const Case& c : cases)
	{
		Attributes list {{"rect", c.text}};
		// Rebuilt for each row: a refused text must leave 9,9,9,9 as it was, even when some of its
		// numbers could be read.
		URect rect (9, 9, 9, 9);
		EXPECT_EQ (E::getAttributeRect (list, "rect", rect), c.ok) << c.text;
		EXPECT_EQ (rect.rect, c.expected) << c.text;
	}
}

TEST (AttributeList, SizesWithALetterOrAnOperatorStayExpressions)
{
	struct Case
	{
		const char8* text;
		bool ok;
	};
	const Case cases[] = {
		{"10,20,30,40", true},
		{"0,0,*,20", true},
		{"0,0,180+50,20", false},  // stops after three numbers
		{"0,0,scheme.buttonheight,20", false},
		{"0,findNext.bottom+5,10,10", false},
		{"1e3,2,3,4", false},
	};
	for (const Case& c : cases)
	{
		Attributes list {{"size", c.text}};
		UPoint point (-1, -1);
		int32 width = -1, height = -1;
		EXPECT_EQ (E::getAttributeSize (list, "size", point, width, height), c.ok) << c.text;
		// A refusal leaves no partial result: "0,0,180+50,20" starts with readable numbers, yet
		// the point and the width keep their -1.
		if (!c.ok)
		{
			EXPECT_EQ (point.point, Point (-1, -1)) << c.text;
			EXPECT_EQ (width, -1) << c.text;
		}
	}
	Attributes list {{"size", "10,20,*,40"}};
	UPoint point;
	int32 width = 0, height = 0;
	ASSERT_TRUE (E::getAttributeSize (list, "size", point, width, height));
	EXPECT_EQ (point.point, Point (10, 20));
	EXPECT_EQ (width, 2147483647);
	EXPECT_EQ (height, 40);
}

// Replacing keeps the attribute's index, so "style" stays at 1 after two writes and only "tip"
// makes the list longer.
TEST (AttributeList, SetAttributeReplacesInPlaceOrAppends)
{
	Attributes list {{"name", "a"}, {"style", "x"}};
	E::setAttribute (list, "style", "first");
	E::setAttribute (list, "style", "second");
	E::setAttribute (list, "tip", "new");
	ASSERT_EQ (list.count (), 3);
	EXPECT_EQ (list.name (1), "style");
	EXPECT_EQ (list["style"], "second");
	EXPECT_EQ (list.name (2), "tip");
}

// The separator goes only between two non-empty texts, so neither the first append nor an empty
// one leaves a stray "|". A separator of 0 joins the texts directly.
TEST (AttributeList, AppendAttributeJoinsNonEmptyTexts)
{
	Attributes list;
	E::appendAttribute (list, "style", "bold", '|');
	EXPECT_EQ (list["style"], "bold");
	E::appendAttribute (list, "style", "italic", '|');
	EXPECT_EQ (list["style"], "bold|italic");
	E::appendAttribute (list, "style", "", '|');
	EXPECT_EQ (list["style"], "bold|italic");
	E::appendAttribute (list, "style", "x", 0);
	EXPECT_EQ (list["style"], "bold|italicx");
}

TEST (AttributeList, IntegersAndGeometryAreWrittenInTheirForms)
{
	struct Case
	{
		int32 value;
		bool hex;
		const char8* expected;
	};
	// Hex digits are those of the unsigned 32-bit value without padding. This is no full round
	// trip: getAttributeInt keeps the low byte of "#FFFFFFFF" and returns 255. INT32_MIN is a case
	// of its own because its magnitude does not fit an int32.
	const Case cases[] = {
		{255, true, "#FF"}, {-1, true, "#FFFFFFFF"}, {300, true, "#12C"}, {0, true, "#0"},
		{-1, false, "-1"},  {INT32_MIN, false, "-2147483648"},
	};
	for (const Case& c : cases)
	{
		Attributes list;
		E::setAttributeInt (list, "v", c.value, c.hex);
		EXPECT_EQ (list["v"], c.expected);
	}

	Attributes list;
	E::setAttributeRect (list, "rect", URect (1, 2, 30, 40));
	E::setAttributeSize (list, "size", UPoint (5, 6), 70, 80);
	E::setAttributePoint (list, "hotspot", UPoint (-3, 4));
	EXPECT_EQ (list["rect"], "1,2,30,40");
	EXPECT_EQ (list["size"], "5,6,70,80");
	EXPECT_EQ (list["hotspot"], "-3,4");
}

TEST (AttributeList, CopiesAreDeepAndCopyAttributesReplacesEqualNames)
{
	Attributes source {{"a", "1"}, {"b", "2"}};
	// The test owns this list and has to release it at the end.
	CmArray* copy = E::copyAttributeList (source);
	E::setAttribute (source, "a", "changed");
	EXPECT_STREQ (E::getAttribute (copy, "a"), "1");
	EXPECT_EQ (copy->getCount (), 2);

	Attributes target {{"b", "old"}, {"c", "3"}};
	// The target starts as b, c. "b" is overwritten at index 0, and "a", which has no match, is
	// appended at index 2.
	E::copyAttributes (target, copy);
	ASSERT_EQ (target.count (), 3);
	EXPECT_EQ (target.name (0), "b");
	EXPECT_EQ (target["b"], "2");
	EXPECT_EQ (target.name (2), "a");
	copy->release ();
}

TEST (AttributeList, StreamFormRoundTripsAndAnEmptyCountChangesNothing)
{
	Attributes source {{"class", "UThing"}, {"style", "a|b"}, {"empty", ""}};
	FMemoryStream stream;
	ASSERT_TRUE (E::writeAttributeList (source, stream));
	stream.rewind ();
	// Reading merges into the list instead of clearing it, so this "style" keeps index 0 and takes
	// the value from the stream.
	Attributes read {{"style", "keep?"}};
	ASSERT_TRUE (E::readAttributeList (read, stream));
	ASSERT_EQ (read.count (), 3);
	EXPECT_EQ (read.name (0), "style");  // set with setAttribute: replaced in place
	EXPECT_EQ (read["style"], "a|b");
	EXPECT_EQ (read["class"], "UThing");
	EXPECT_EQ (read["empty"], "");

	// A lone count of 0 is a valid empty list: the read succeeds and the target keeps what it
	// held.
	FMemoryStream zero;
	ASSERT_TRUE (zero.writeInt32 (0));
	zero.rewind ();
	Attributes untouched {{"x", "1"}};
	EXPECT_TRUE (E::readAttributeList (untouched, zero));
	EXPECT_EQ (untouched.count (), 1);
}

TEST (AttributeList, ATruncatedStreamKeepsTheAttributesReadBefore)
{
	Attributes source {{"a", "1"}, {"b", "2"}};
	FMemoryStream full;
	ASSERT_TRUE (E::writeAttributeList (source, full));
	// Taken before the rewind, while the position still equals the number of bytes written.
	int64 size = full.tell ();
	full.rewind ();
	std::string bytes (static_cast<size_t> (size), '\0');
	ASSERT_EQ (full.readRaw (bytes.data (), size), size);

	// Three bytes fewer cut into the last attribute and leave the first whole. A result of false
	// therefore does not mean an untouched list: "a" is already set and stays.
	FMemoryStream cut (bytes.data (), static_cast<int32> (size - 3));
	Attributes read;
	EXPECT_FALSE (E::readAttributeList (read, cut));
	ASSERT_EQ (read.count (), 1);
	EXPECT_EQ (read["a"], "1");
}

TEST (ValueForms, JustificationWordsAndCenter)
{
	// The second argument comes back for null and for a text without a known word. Known words are
	// combined bit by bit: left is 0x01 and wordwrap 0x40, which gives 0x41.
	EXPECT_EQ (E::parseAlignment (nullptr, 7), 7u);
	EXPECT_EQ (E::parseAlignment ("center", 7), 0u);
	EXPECT_EQ (E::parseAlignment ("left|wordwrap", 7), 0x41u);
	EXPECT_EQ (E::parseAlignment ("middle", 7), 7u);
	EXPECT_EQ (E::parseAlignment ("center|top", 7), 0x10u);  // only the exact text is centred

	// Starts with old text, so the empty results prove that formatAlignment clears it. The text is
	// empty where the value equals the third argument (0 and 0, 1 and 1); 0 against 1 has to be
	// spelled out as "center".
	String out ("stale");
	E::formatAlignment (out, 0, 0);
	EXPECT_EQ (str (out), "");
	E::formatAlignment (out, 0, 1);
	EXPECT_EQ (str (out), "center");
	E::formatAlignment (out, 0x11, 0);
	EXPECT_EQ (str (out), "left|top");
	E::formatAlignment (out, 1, 1);
	EXPECT_EQ (str (out), "");
}

TEST (ValueForms, BitmapGroupsAndAnimationModes)
{
	// A text gives one group at most: "chassis display" holds both words and yields 0x10000 alone.
	// The value 0x30000 has both bits, fits neither word and is written as an empty text.
	EXPECT_EQ (E::parseBitmapGroup ("lum|display"), 0x20000u);
	EXPECT_EQ (E::parseBitmapGroup ("chassis display"), 0x10000u);
	EXPECT_EQ (E::parseBitmapGroup ("none"), 0u);
	String out;
	E::formatBitmapGroup (0x20000, out);
	EXPECT_EQ (str (out), "display");
	E::formatBitmapGroup (0x30000, out);
	EXPECT_EQ (str (out), "");
	EXPECT_EQ (E::parseAnimationMode ("repeat|backward|done-draw-disable"), 0x121u);
	EXPECT_EQ (E::parseAnimationMode ("done-draw-nothing"), 0x200u);
}

TEST (ValueForms, ColoursAreLiteralsOrNamesOfTheMainScheme)
{
	UColor color (3);
	EXPECT_FALSE (E::parseColor ("", color));
	EXPECT_FALSE (E::parseColor (nullptr, color));
	ASSERT_TRUE (E::parseColor ("#102030", color));
	EXPECT_EQ (color.getARGB (), 0xFF102030u);
	ASSERT_TRUE (E::parseColor ("lightblue", color));
	EXPECT_EQ (color.getARGB (), 0xFF99C1FFu);

	// Without a main scheme the scheme's names are not known.
	UScheme::setMainScheme (nullptr);
	EXPECT_FALSE (E::parseColor ("dialogback", color));

	auto* scheme = new UScheme;
	scheme->setColor (18, UColor (0xFF123456u), 0);
	scheme->setSkinColor ("schemeGray30", UColor (0x80404040u), 0);
	UScheme::setMainScheme (scheme);
	// Gives up the test's own reference. The lookups below rely on setMainScheme holding one of
	// its own.
	scheme->release ();

	ASSERT_TRUE (E::parseColor ("dialogback", color));
	EXPECT_EQ (color.getARGB (), 0xFF123456u);
	ASSERT_TRUE (E::parseColor ("schemeGray30", color));
	EXPECT_EQ (color.getARGB (), 0x80404040u);
	// Scheme names are matched with their case, and a failed parse must leave the colour
	// unchanged.
	UColor kept (0xFF010203u);
	EXPECT_FALSE (E::parseColor ("Dialogback", kept));
	EXPECT_EQ (kept.getARGB (), 0xFF010203u);

	Attributes list {{"bg", "dialogback"}};
	UColor read;
	EXPECT_TRUE (E::getAttributeColor (list, "bg", read));
	EXPECT_EQ (read.getARGB (), 0xFF123456u);
	EXPECT_FALSE (E::getAttributeColor (list, "fg", read));
	// Left in place, the scheme would make its names known to the tests that run after this one.
	UScheme::setMainScheme (nullptr);
}

TEST (ValueForms, ColoursAreWrittenByKeywordOrHexDigits)
{
	struct Case
	{
		UColor color;
		const char8* expected;
	};
	// Alpha comes first in the value but last in the text: 0x800A0B0C becomes "#0A0B0C80". Full
	// alpha is left out, and parsing puts 0xFF back.
	const Case cases[] = {
		{UColor (0xFF000000u), "black"},
		{UColor (0xFFEBEBEBu), "gray5"},  // "gray10" has the same value: the first keyword wins
		{UColor (0xFF99C1FFu), "lightblue"},
		{UColor (0xFF0A0B0Cu), "#0A0B0C"},
		{UColor (0x800A0B0Cu), "#0A0B0C80"},
		{UColor (0x00000000u), "#00000000"},
		{UColor (0xFF00, 0, 0, 0xFFFF), "red"},  // full alpha read from a stream is still full
	};
	for (const Case& c : cases)
	{
		Attributes list;
		E::setAttributeColor (list, "value", c.color);
		EXPECT_EQ (list["value"], c.expected);
		UColor back;
		ASSERT_TRUE (E::parseColor (list["value"].c_str (), back)) << c.expected;
		EXPECT_EQ (back.getARGB (), c.color.getARGB ()) << c.expected;
	}
}

TEST (ValueForms, EveryPredefinedKeywordParsesToItsColour)
{
	// An int32 argument picks a predefined entry, while an unsigned literal is an ARGB value.
	// Colours are compared by value, because two entries can share one, as gray5 and gray10 do,
	// and then get the same keyword.
	for (int32 i = 0; i < UColor::kNumPredefined; i++)
	{
		String keyword;
		E::formatColor (keyword, UColor (i));
		UColor parsed (0x12345678u);
		ASSERT_TRUE (parsed.parseString (keyword.text8 ())) << i;
		EXPECT_EQ (parsed.getARGB (), UColor (i).getARGB ()) << i;
	}
}

TEST (ValueForms, CharacterWidthsNeedTheirClosingSeparator)
{
	struct Case
	{
		const char8* text;
		std::string expected;  // character=width pairs that are set
	};
	// A number with a point that is not above 1.0 is a fraction of the cell width: 0.5 * 20 is 10,
	// and 0.26 * 20 is 5.2, rounded to 5. An entry counts only once its "," or ";" is reached, so
	// "a=5,b=0.5" sets a alone.
	const Case cases[] = {
		{"a=5,b=0.5,", "a=5 b=10 "},          // a fraction of the cell width (20)
		{"a=5", ""},                           // no closing "," or ";"
		{"a=5,b=0.5", "a=5 "},
		{"[0-2]=7;", "0=7 1=7 2=7 "},
		{"[2-0]=7;", ""},                      // first after last
		{"x =3px;", "x=3 "},                   // text before "=" and letters in the number are ignored
		{"y=2.0;", "y=2 "},                    // a point and above 1.0: whole pixels
		{"z=1.0;", "z=20 "},                   // not above 1.0: the whole cell
		{"q=;", ""},                           // no number
		{"w=0.26;", "w=5 "},                   // nearest whole pixel
		{"m=2147483647;", "m=2147483647 "},    // the widest an int32 holds
		{"n=2147483648;", ""},                 // wider than that: no width
		{"o=99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
		 "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
		 "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
		 "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999.5;",
		 ""},                                  // past a double's range
	};
	for (const Case& c : cases)
	{
		int32 widths[256] = {};
		bool has[256] = {};
		E::parseCharWidths (c.text, 20, widths, has);
		std::string got;
		for (int32 i = 0; i < 256; i++)
			if (has[i])
				got += std::string (1, static_cast<char> (i)) + "=" + std::to_string (widths[i]) + " ";
		EXPECT_EQ (got, c.expected) << c.text;
	}
}

TEST (ValueForms, StreamFormsOfColoursRectanglesAndPoints)
{
	FMemoryStream stream;
	ASSERT_TRUE (E::writeColor (stream, UColor (0x80102030u)));
	ASSERT_TRUE (E::writeRect (stream, URect (-1, 2, 300, 40000)));
	ASSERT_TRUE (E::writePoint (stream, UPoint (7, -8)));
	// Three 16-bit channels, four int32 and two int32 make 30 bytes. Nothing marks where one value
	// ends, so the reads below must follow the order of the writes.
	EXPECT_EQ (stream.tell (), 6 + 16 + 8);  // no alpha on the stream
	stream.rewind ();

	UColor color;
	URect rect;
	UPoint point;
	ASSERT_TRUE (E::readColor (stream, color));
	ASSERT_TRUE (E::readRect (stream, rect));
	ASSERT_TRUE (E::readPoint (stream, point));
	EXPECT_EQ (color.red, 0x1000);
	EXPECT_EQ (color.blue, 0x3000);
	EXPECT_EQ (color.alpha, 0xFFFF);  // alpha comes back full
	EXPECT_EQ (rect.rect, Rect (-1, 2, 300, 40000));
	EXPECT_EQ (point.point, Point (7, -8));
	// The 30 bytes are used up, so one more read has to fail.
	EXPECT_FALSE (E::readPoint (stream, point));
}
