/*
 * Checks the text classes: views that point at foreign text, strings that own a buffer of narrow
 * or wide units, and the objects that pass texts through interfaces. Reading a string in the other
 * width converts it in place, so many tests look at the width flag before and after a read. Narrow
 * text is taken as code page 1252, which the expected bytes rely on. The comparison, search and
 * hash tests run tables of cases for both widths. The last group watches the blocks that secret
 * texts give back to the heap and expects each one to be zeroed first.
 */
#include "base/fsecret.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the text as wide units, with a side effect: a String passed in is converted and stays wide
// afterwards, while a view of narrow text answers the empty text. Check isWideString before
// calling this, not after.
std::u16string stringWide (const ConstString& s)
{
	return s.text16 ();
}

// The narrow counterpart, which leaves a String narrow.
std::string stringNarrow (const ConstString& s)
{
	return s.text8 ();
}

//------------------------------------------------------------------------
// Views
//------------------------------------------------------------------------

TEST (ConstString, ViewsCountTheirTextAndNeverAnswerNull)
{
	ConstString n8 ("abc");
	EXPECT_EQ (n8.length (), 3);
	EXPECT_FALSE (n8.isWideString ());
	EXPECT_STREQ (n8.text8 (), "abc");
	// The other width gives the shared empty text, not null.
	ASSERT_NE (n8.text16 (), nullptr);
	EXPECT_EQ (n8.text16 ()[0], 0);
	EXPECT_EQ (n8.text ()[0], 0);
	EXPECT_EQ (n8.charAt8 (1), 'b');
	EXPECT_EQ (n8.charAt8 (3), 0);
	EXPECT_EQ (n8.charAt16 (1), 0);

	ConstString n16 (u"wide");
	EXPECT_EQ (n16.length (), 4);
	EXPECT_TRUE (n16.isWideString ());
	EXPECT_EQ (stringWide (n16), u"wide");
	EXPECT_STREQ (n16.text8 (), "");
	EXPECT_EQ (n16.charAt16 (0), u'w');

	ConstString none (static_cast<const char8*> (nullptr));
	EXPECT_TRUE (none.isEmpty ());
	EXPECT_EQ (none.rawBuffer (), nullptr);
	EXPECT_STREQ (none.text8 (), "");

	// A view from unit 2 on shares the text of n16 and copies nothing, so that text has to outlive
	// it.
	ConstString tail (n16, 2);
	EXPECT_EQ (stringWide (tail), u"de");
	EXPECT_EQ (tail.length (), 2);
	EXPECT_EQ (tail.rawBuffer (), n16.text16 () + 2);
}

TEST (ConstString, EmptyWideTextIsSharedAcrossTexts)
{
	String a, b;
	ConstString c ("x");
	EXPECT_EQ (a.text16 (), b.text16 ());
	EXPECT_EQ (a.text16 (), c.text16 ());
}

//------------------------------------------------------------------------
// Construction, assignment, buffers
//------------------------------------------------------------------------

TEST (String, ConstructionTakesTheRequestedUnits)
{
	// An empty string is wide by default and has no buffer, so rawBuffer is null while the text
	// functions still answer an empty text.
	String empty;
	EXPECT_TRUE (empty.isWideString ());
	EXPECT_EQ (empty.length (), 0);
	EXPECT_EQ (empty.rawBuffer (), nullptr);

	String noText (static_cast<const char8*> (nullptr));
	EXPECT_FALSE (noText.isWideString ());
	EXPECT_TRUE (noText.isEmpty ());

	EXPECT_EQ (stringNarrow (String ("ab", 3)), "ab");         // cut to the text's length
	EXPECT_EQ (stringNarrow (String ("abcd", 3, false)), "abc");  // taken as it is
	const char8 unterminated[3] = {'x', 'y', 'z'};
	EXPECT_EQ (stringNarrow (String (unterminated, 3, false)), "xyz");
	EXPECT_TRUE (String ("abc", -1, false).isEmpty ());  // no length, no terminator: nothing

	String w (u"wide text", 4);
	EXPECT_TRUE (w.isWideString ());
	EXPECT_EQ (stringWide (w), u"wide");

	String fromView (ConstString ("hello"), 2);
	EXPECT_FALSE (fromView.isWideString ());
	EXPECT_EQ (stringNarrow (fromView), "he");

	FString f ("member");
	FString copy (f);
	EXPECT_NE (copy.rawBuffer (), f.rawBuffer ());
	EXPECT_EQ (stringNarrow (copy), "member");
}

TEST (String, CopiesOwnTheirText)
{
	String a (u"one");
	String b (a);
	EXPECT_NE (a.rawBuffer (), b.rawBuffer ());
	b.toUpper ();
	EXPECT_EQ (stringWide (a), u"one");
	EXPECT_EQ (stringWide (b), u"ONE");

	String c ("narrow");
	// Assignment takes over the width along with the text: the narrow string becomes wide.
	c = a;
	EXPECT_TRUE (c.isWideString ());
	EXPECT_EQ (stringWide (c), u"one");
	const void* before = c.rawBuffer ();
	c = c;
	EXPECT_EQ (c.rawBuffer (), before);
	EXPECT_EQ (stringWide (c), u"one");
}

TEST (String, AssignFromItsOwnText)
{
	String s ("abcdef");
	const void* before = s.rawBuffer ();
	s.assign (s.text8 ());  // its own buffer: nothing happens
	EXPECT_EQ (s.rawBuffer (), before);
	EXPECT_EQ (stringNarrow (s), "abcdef");

	// A part of its own buffer survives the resize.
	s.assign (s.text8 () + 2);
	// The source lies inside the buffer that the assignment resizes, so the characters must be
	// secured before it shrinks or moves. The same holds for the wide pointer and for the view
	// below.
	EXPECT_EQ (stringNarrow (s), "cdef");
	String w (u"0123456789");
	w.assign (w.text16 () + 7, 2);
	EXPECT_EQ (stringWide (w), u"78");
	w.assign (ConstString (w, 1));
	EXPECT_EQ (stringWide (w), u"8");
}

// Each append followed by an allocation that stays, so the text cannot grow
// in place at the top of the heap: it moves only now and then, not per append.
TEST (String, AppendsBetweenOtherAllocationsMoveTheTextRarely)
{
	std::vector<std::unique_ptr<char[]>> others;
	String text ("", -1, true);
	std::string expected;
	int moves = 0;
	const void* last = nullptr;
	for (int i = 0; i < 2000; i++)
	{
		text.append ("piece-");
		expected += "piece-";
		// Counts changes of the address. The text grows to 12000 characters in 2000 appends, so
		// fewer than 40 moves means that nearly every append found spare room behind the text.
		if (text.rawBuffer () != last)
			moves++;
		last = text.rawBuffer ();
		others.emplace_back (new char[24]);
	}
	EXPECT_EQ (stringNarrow (text), expected);
	EXPECT_LT (moves, 40);
	// Wide, and a text that shrinks goes on growing from there.
	String wide (u"");
	for (int i = 0; i < 500; i++)
		wide.append (u"\u00e9t\u00e9 ");
	EXPECT_EQ (wide.length (), 2000);
	// Cuts the text from index 10 on: two groups of four units and the first two of the third
	// remain, and the append continues right behind them.
	wide.remove (10);
	wide.append (u"!");
	EXPECT_EQ (stringWide (wide), u"\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t!");
}

TEST (String, ResizeKeepsExactSizeAndFillsWithSpaces)
{
	String s ("ab");
	ASSERT_TRUE (s.resize (5, false, true));
	// Resizing sets the room, not the length: updateLength counts the text afterwards. Here the
	// third argument filled the three new places with spaces, so it counts to 5.
	s.updateLength ();
	EXPECT_EQ (stringNarrow (s), "ab   ");
	ASSERT_TRUE (s.resize (1, false));
	s.updateLength ();
	EXPECT_EQ (stringNarrow (s), "a");
	// Size 0 gives the buffer back altogether, yet the requested width is still recorded.
	ASSERT_TRUE (s.resize (0, true));
	EXPECT_EQ (s.rawBuffer (), nullptr);
	EXPECT_TRUE (s.isWideString ());
	EXPECT_FALSE (s.resize (0x40000000, false));  // beyond the 30-bit length
}

TEST (String, UpdateLengthStopsAtAWrittenZero)
{
	String s (u"abcdef");
	// Writing through the buffer goes unnoticed by the string, so its length of 6 is out of date
	// until updateLength finds the zero at index 2.
	const_cast<char16*> (s.text16 ())[2] = 0;
	s.updateLength ();
	EXPECT_EQ (s.length (), 2);
	EXPECT_EQ (stringWide (s), u"ab");
}

TEST (String, BufferHandOver)
{
	String s ("hand over");
	// Detaching passes the buffer to the caller, who has to free it or give it to another string,
	// as happens next.
	void* buffer = s.detachBuffer ();
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_FALSE (s.isWideString ());  // the width flag stays
	EXPECT_STREQ (static_cast<char8*> (buffer), "hand over");

	String t (u"old");
	// Adopting replaces the old text, counts the length up to the terminator and makes the string
	// the owner. The buffer must come from malloc, as the string will release it.
	t.adoptBuffer (buffer, false);
	EXPECT_EQ (t.length (), 9);
	EXPECT_EQ (t.rawBuffer (), buffer);

	String u (u"wide");
	// Moves the buffer without copying: the address stays the same, the width comes with it, and
	// the source is left without a buffer.
	u.takeFrom (t);
	EXPECT_EQ (u.rawBuffer (), buffer);
	EXPECT_FALSE (u.isWideString ());
	EXPECT_TRUE (t.isEmpty ());
	EXPECT_EQ (t.rawBuffer (), nullptr);

	String v (u"other");
	u.swapWith (v);
	EXPECT_EQ (stringWide (u), u"other");
	EXPECT_EQ (v.rawBuffer (), buffer);
	EXPECT_EQ (stringNarrow (v), "hand over");
}

//------------------------------------------------------------------------
// Width and code pages
//------------------------------------------------------------------------

TEST (String, ReadsFlipTheWidthInPlace)
{
	String empty;
	// Even with no text to convert, asking for the narrow form turns the width flag, and asking
	// for the wide form turns it back.
	const char8* e8 = empty.text8 ();
	ASSERT_NE (e8, nullptr);
	EXPECT_STREQ (e8, "");
	EXPECT_FALSE (empty.isWideString ());
	ASSERT_NE (empty.text16 (), nullptr);
	EXPECT_TRUE (empty.isWideString ());

	String s ("Gr\xFC\xDF \x80");  // code page 1252
	EXPECT_FALSE (s.isWideString ());
	// The bytes FC, DF and 80 become ü, ß and €. The first two keep their number as UTF-16 but
	// 0x80 becomes U+20AC, so widening each byte by itself would fail here.
	EXPECT_EQ (stringWide (s), u"Grüß €");
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (s.length (), 6);
	EXPECT_EQ (stringNarrow (s), "Gr\xFC\xDF \x80");
	EXPECT_FALSE (s.isWideString ());

	EXPECT_EQ (s.charAt16 (2), u'ü');
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (s.charAt8 (5), '\x80');
	EXPECT_FALSE (s.isWideString ());
	EXPECT_EQ (s.charAt8 (6), 0);

	// Through a const reference too.
	const String& c = s;
	// The conversion happens even through a const reference, because it changes how the text is
	// stored and not what it says. A pointer taken from text8 before this call must not be used
	// after it, since the buffer has been replaced.
	EXPECT_EQ (c.text ()[1], u'r');
	EXPECT_TRUE (s.isWideString ());
}

TEST (String, UnconvertibleCharactersBecomeQuestionMarks)
{
	// Characters with no best fit in the code page: Windows maps \u0100 to 'A'.
	String s (u"A\u0416\u65E5z");
	EXPECT_EQ (stringNarrow (s), "A??z");
	EXPECT_EQ (s.length (), 4);
}

TEST (String, MakeNarrowReencodesThroughWide)
{
	String s ("caf\xE9");
	const void* before = s.rawBuffer ();
	EXPECT_TRUE (s.makeNarrow (0));  // already in the system code page
	EXPECT_EQ (s.rawBuffer (), before);

	// Goes from code page 1252 to wide and from there to UTF-8, so é becomes two bytes. The way
	// back has to name 65001 again, because makeWide reads the bytes in the code page it is given.
	ASSERT_TRUE (s.makeNarrow (65001));
	EXPECT_FALSE (s.isWideString ());
	EXPECT_EQ (std::string (static_cast<const char8*> (s.rawBuffer ())), "caf\xC3\xA9");
	ASSERT_TRUE (s.makeWide (65001));
	EXPECT_EQ (stringWide (s), u"café");

	// Four bytes in code page 932 form two characters, so the length, which counts units, goes
	// from 4 to 2 and back to 4.
	String sjis ("\x93\xFA\x96\x7B");
	ASSERT_TRUE (sjis.makeWide (932));
	EXPECT_EQ (stringWide (sjis), u"日本");
	EXPECT_EQ (sjis.length (), 2);
	ASSERT_TRUE (sjis.makeNarrow (932));
	EXPECT_EQ (sjis.length (), 4);

	EXPECT_FALSE (String ("abc\xE9").makeWide (9999));  // no such code page
}

TEST (String, NamesNarrowOnlyWhenEveryCharacterFits)
{
	// U+0100 has a look-alike ('A') in code page 1252: a name that took it
	// would name another file.
	struct
	{
		const char16* text;
		uint32 codePage;
		const char* narrow;  // null: refused, the text stays as it was
	} cases[] = {
	    {u"caf\u00E9", 1252, "caf\xE9"},
	    {u"\u0100bc", 1252, nullptr},
	    {u"\u65E5\u672C", 932, "\x93\xFA\x96\x7B"},
	    {u"caf\u00E9", 932, nullptr},
	    {u"\u0416 \u65E5 \U0001F3B5", 65001, "\xD0\x96 \xE6\x97\xA5 \xF0\x9F\x8E\xB5"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.codePage);
		String exact (c.text);
		// Success and a changed text go together: a refusal leaves the string wide with every
		// character intact, so the caller can still fall back on the wide name.
		EXPECT_EQ (exact.makeNarrowExact (c.codePage), c.narrow != nullptr);
		if (c.narrow)
			EXPECT_EQ (stringNarrow (exact), c.narrow);
		else
			EXPECT_EQ (stringWide (exact), c.text);
	}

	// Plain narrowing still goes through, with the default character and
	// never the look-alike.
	String lookAlike (u"\u0100bc");
	ASSERT_TRUE (lookAlike.makeNarrow (1252));
	EXPECT_EQ (stringNarrow (lookAlike), "?bc");
}

TEST (String, AssignUTF8KeepsUTF16)
{
	String s;
	// The emoji lies outside the 16-bit range and takes a surrogate pair, so the five characters
	// make 6 units.
	ASSERT_TRUE (s.assignUTF8 ("\xE2\x82\xAC 5 \xF0\x9F\x98\x80"));
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (stringWide (s), u"€ 5 \U0001F600");
	EXPECT_EQ (s.length (), 6);
	// Invalid input is replaced, not refused.
	ASSERT_TRUE (s.assignUTF8 ("a\xFF" "b"));
	EXPECT_EQ (stringWide (s), u"a\uFFFDb");
	// A null text counts as success and empties the string, which still ends up wide.
	ASSERT_TRUE (s.assignUTF8 (nullptr));
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_TRUE (s.isWideString ());
}

TEST (String, EmptyTextsChangeWidthWithoutReadingTheirBuffer)
{
	// A one-byte narrow buffer that holds only the terminator must not be read as
	// a wide unit.
	char8* one = static_cast<char8*> (malloc (1));
	one[0] = 0;
	String s;
	// The string now owns the block, so it must come from malloc. Converting has to go by the
	// length of 0 and leave the single byte alone.
	s.adoptBuffer (one, false);
	EXPECT_EQ (s.text16 ()[0], 0);
	EXPECT_TRUE (s.isWideString ());
}

TEST (ConstString, AsciiTextAndStaticConversions)
{
	EXPECT_TRUE (ConstString ("plain 7-bit").isAsciiText ());
	EXPECT_FALSE (ConstString ("caf\xE9").isAsciiText ());
	EXPECT_FALSE (ConstString (u"café").isAsciiText ());
	EXPECT_TRUE (ConstString ("").isAsciiText ());

	char16 w[8];
	// The result counts the terminator, so three characters answer 4. That is why a buffer of 3
	// units is too small below, and the answer 0 means failure.
	EXPECT_EQ (ConstString::multiByteToWide (w, "\xE9t\xE9", 8, 0), 4);
	EXPECT_EQ (std::u16string (w), u"été");
	EXPECT_EQ (ConstString::multiByteToWide (w, "\xE9t\xE9", 3, 0), 0);  // too small
	char8 n[8];
	// Each é takes two bytes in UTF-8, so 2 + 1 + 2 and the terminator make 6.
	EXPECT_EQ (ConstString::wideToMultiByte (n, u"été", 8, 65001), 6);
	EXPECT_STREQ (n, "\xC3\xA9t\xC3\xA9");
}

TEST (String, NormalizeComposes)
{
	// An e followed by a combining accent is two units that merge into one é, so the length goes
	// from 4 to 3.
	String s (u"e\u0301t\u00E9");
	EXPECT_FALSE (s.isNormalized ());
	ASSERT_TRUE (s.normalize ());
	EXPECT_EQ (stringWide (s), u"\u00E9t\u00E9");
	EXPECT_EQ (s.length (), 3);
	EXPECT_TRUE (s.isNormalized ());

	EXPECT_FALSE (s.normalize (1));
	EXPECT_FALSE (s.isNormalized (1));
	// Narrow text is refused, not widened first, while an empty string counts as normalized
	// already.
	EXPECT_FALSE (String ("narrow").normalize ());
	EXPECT_FALSE (ConstString ("narrow").isNormalized ());
	EXPECT_TRUE (String ().normalize ());
	EXPECT_TRUE (String (u"").isNormalized ());
}

//------------------------------------------------------------------------
// Characters
//------------------------------------------------------------------------

TEST (ConstString, MatchesCharInEitherWidth)
{
	ConstString n ("caf\xE9");
	EXPECT_TRUE (n.matchesChar (3, u'é'));      // the wide character as one ANSI byte
	EXPECT_TRUE (n.matchesChar (0, 'c'));
	EXPECT_FALSE (n.matchesChar (0, u'\u0100'));  // no byte in code page 1252
	EXPECT_FALSE (ConstString ("A").matchesChar (0, u'\u0100'));  // nor its look-alike
	EXPECT_TRUE (n.matchesChar (4, '\0'));      // past the end only 0 matches
	EXPECT_FALSE (n.matchesChar (9, 'c'));

	ConstString w (u"caf\u00E9");
	EXPECT_TRUE (w.matchesChar (3, '\xE9'));  // the narrow character as UTF-16
	EXPECT_TRUE (w.matchesChar (3, u'é'));
	EXPECT_TRUE (w.matchesChar (7, u'\0'));

	EXPECT_TRUE (ConstString ("a1").isDigitAt (1));
	EXPECT_FALSE (ConstString (u"a1").isDigitAt (0));
	EXPECT_FALSE (ConstString (u"a1").isDigitAt (2));
	EXPECT_FALSE (String ().isDigitAt (0));
}

//------------------------------------------------------------------------
// Comparison
//------------------------------------------------------------------------

int sign (int32 v)
{
	// Reduces a result to -1, 0 or 1, because only the sign of a comparison is promised and not
	// how large it is.
	return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST (ConstString, CompareRules)
{
	struct Case
	{
		ConstString a, b;
		// Compares at most this many units; -1 takes both texts whole and 0 compares nothing, so
		// it answers equal.
		int32 n;
		CompareMode mode;
		int expected;
	};
	const Case cases[] = {
		{"abc", "xyz", 0, kCaseSensitive, 0},  // nothing compared
		{"", "a", -1, kCaseSensitive, -1},
		{"a", "", -1, kCaseSensitive, 1},
		{"", u"", -1, kCaseSensitive, 0},
		{"abc", "abd", -1, kCaseSensitive, -1},
		{"abc", "abd", 2, kCaseSensitive, 0},
		{"ab", "abc", -1, kCaseSensitive, -1},
		{"\xE9", "z", -1, kCaseSensitive, 1},  // bytes compare unsigned
		{"ABC", "abc", -1, kCaseInsensitive, 0},
		{"_", "A", -1, kCaseInsensitive, -1},  // folded to lower case: '_' < 'a'
		{u"\u00C9", u"\u00E9", -1, kCaseInsensitive, -1},  // only A-Z fold
		{"abc", u"ABC", -1, kCaseInsensitive, 0},  // mixed widths
		{"abc", u"ABC", -1, kCaseSensitive, 1},
		{u"ABC", "abc", -1, kCaseSensitive, -1},
		{"\xE9t\xE9", u"été", -1, kCaseSensitive, 0},
	};
	// The views are copied into String objects for the message, because a wide view would print as
	// empty, whereas a String converts itself.
	for (const Case& c : cases)
		EXPECT_EQ (sign (c.a.compare (c.b, c.n, c.mode)), c.expected)
		    << stringNarrow (String (c.a)) << " / " << stringNarrow (String (c.b)) << " n=" << c.n;

	EXPECT_TRUE (ConstString ("abc") == "abc");
	EXPECT_TRUE (String (u"abc") == ConstString ("abc"));
	EXPECT_TRUE (ConstString ("abc") != "abC");
}

TEST (ConstString, CompareAtStartsAtTheIndex)
{
	ConstString s ("Hello World");
	EXPECT_EQ (s.compareAt (6, "World"), 0);
	EXPECT_EQ (s.compareAt (6, "Wor", 3), 0);
	EXPECT_EQ (s.compareAt (6, "world", -1, kCaseInsensitive), 0);
	EXPECT_EQ (s.compareAt (6, u"World"), 0);  // mixed widths
	// From index 11, the length of the text, nothing is left, and an empty rest sorts before any
	// text. An index far beyond the end behaves the same.
	EXPECT_LT (s.compareAt (11, "d"), 0);      // at the end
	EXPECT_LT (s.compareAt (40, "d"), 0);
	EXPECT_EQ (s.compareAt (3, "xyz", 0), 0);
	// The rest from index 3, "lo World", is longer than the empty text and so comes after it.
	EXPECT_GT (s.compareAt (3, ""), 0);
}

TEST (ConstString, NaturalOrder)
{
	struct Case
	{
		const char8* a;
		const char8* b;
		bool caseSensitive;
		int expected;
	};
	// Runs of digits compare as numbers, which puts 9 before 10 although the character 9 is
	// greater than 1. If the values are equal, the run with more leading zeros comes later: x007
	// and x7 are both 7, so x007 follows x7.
	const Case cases[] = {
		{"Track 9", "Track 10", true, -1},
		{"Track 2", "Track 10", true, -1},
		{"Track 10", "Track 10b", true, -1},
		{"x007", "x7", true, 1},      // same value, more leading zeros
		{"Take02", "Take2", true, 1},
		{"a01", "a1", true, 1},
		{"v2.10", "v2.9", true, 1},
		{"100", "99", true, 1},
		{"abc", "ABC", false, 0},
		{"ItemA", "itema", false, 0},
		{"ItemA", "itema", true, -1},
		{"ab", "abc", true, -1},      // the text that ends first sorts first
		{"\xE9", "a", true, -1},      // narrow bytes count as signed
		{"same 42", "same 42", true, 0},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (sign (ConstString::naturalCompare8 (c.a, c.b, c.caseSensitive)), c.expected) << c.a << " / " << c.b;
		// Swapping the arguments has to turn the sign around, which a sort needs to give a
		// consistent order.
		EXPECT_EQ (sign (ConstString::naturalCompare8 (c.b, c.a, c.caseSensitive)), -c.expected) << c.b << " / " << c.a;
	}
	EXPECT_EQ (ConstString::naturalCompare8 (nullptr, nullptr), 0);
	EXPECT_LT (ConstString::naturalCompare8 (nullptr, "a"), 0);
	EXPECT_GT (ConstString::naturalCompare16 (u"a", nullptr), 0);
	EXPECT_LT (ConstString::naturalCompare16 (u"Track 9", u"Track 10"), 0);
	// The same é sorts after a here but before it as a narrow byte, where 0xE9 counts as -23.
	// Narrow and wide lists can therefore come out in different orders.
	EXPECT_GT (ConstString::naturalCompare16 (u"\u00E9", u"a"), 0);  // wide units are unsigned

	EXPECT_LT (ConstString ("Track 9").naturalCompare (u"Track 10"), 0);  // mixed widths
	EXPECT_EQ (ConstString (u"ItemA").naturalCompare ("itema", kCaseInsensitive), 0);
	EXPECT_LT (ConstString ("").naturalCompare ("a"), 0);
	EXPECT_GT (ConstString ("a").naturalCompare (u""), 0);
}

TEST (ConstString, FirstDifference)
{
	EXPECT_EQ (ConstString ("abc").firstDifference ("abc"), -1);
	EXPECT_EQ (ConstString ("abc").firstDifference ("abd"), 2);
	// If one text is the beginning of the other, the answer is the length of the shorter one; -1
	// is kept for equal texts.
	EXPECT_EQ (ConstString ("abc").firstDifference ("ab"), 2);
	EXPECT_EQ (ConstString ("ab").firstDifference ("abc"), 2);
	EXPECT_EQ (ConstString ("ABC").firstDifference ("abx", kCaseInsensitive), 2);
	// Here the case folding covers accented letters as well, unlike compare, which folds only A to
	// Z. Two texts can thus show no difference here and still compare unequal.
	EXPECT_EQ (ConstString (u"\u00C9t\u00E9").firstDifference (u"\u00E9T\u00C9", kCaseInsensitive), -1);
	EXPECT_EQ (ConstString ("\xC9T").firstDifference (u"\u00E9t", kCaseInsensitive), -1);  // mixed widths
	EXPECT_EQ (ConstString ("").firstDifference ("x"), 0);
}

//------------------------------------------------------------------------
// Search
//------------------------------------------------------------------------

TEST (ConstString, FindCharacterWithinBounds)
{
	ConstString s ("abcabc");
	EXPECT_EQ (s.findNext (0, 'c'), 2);
	EXPECT_EQ (s.findNext (-5, 'a'), 0);  // a negative start counts as 0
	EXPECT_EQ (s.findNext (3, 'c'), 5);
	// The end index is inclusive: the c at 5 is out of reach with 4 and found with 5, and an end
	// beyond the text is cut back to it.
	EXPECT_EQ (s.findNext (3, 'c', kCaseSensitive, 4), -1);  // the end index bounds it
	EXPECT_EQ (s.findNext (3, 'c', kCaseSensitive, 5), 5);
	EXPECT_EQ (s.findNext (3, 'c', kCaseSensitive, 99), 5);
	EXPECT_EQ (s.findNext (6, 'a'), -1);
	EXPECT_EQ (s.findNext (0, 'C'), -1);
	EXPECT_EQ (s.findNext (0, 'C', kCaseInsensitive), 2);

	// For a backward search a negative start means the end of the text, while findNext takes it as
	// 0.
	EXPECT_EQ (s.findPrev (-1, 'a'), 3);
	EXPECT_EQ (s.findPrev (99, 'a'), 3);  // past the length: from the end
	EXPECT_EQ (s.findPrev (6, 'c'), 5);   // from the terminator position
	// The terminator of a text that is not empty can be found at the index equal to its length. An
	// empty text answers -1 even for 0.
	EXPECT_EQ (s.findPrev (6, '\0'), 6);
	EXPECT_EQ (s.findPrev (2, 'a'), 0);
	EXPECT_EQ (s.findPrev (2, 'B', kCaseInsensitive), 1);
	EXPECT_EQ (ConstString ("").findPrev (0, '\0'), -1);
	EXPECT_EQ (String ().findNext (0, u'a'), -1);

	EXPECT_EQ (s.countOccurrences ('a', 0), 2);
	EXPECT_EQ (s.countOccurrences ('a', 1), 1);
	EXPECT_EQ (s.countOccurrences (u'B', 0, kCaseInsensitive), 2);
	EXPECT_EQ (s.countOccurrences ('z', 0), 0);
}

TEST (ConstString, FindCharacterAcrossWidthsAndCases)
{
	// A case-insensitive character search folds all of Unicode, unlike comparison.
	ConstString w (u"caf\u00E9 \u03C3");
	EXPECT_EQ (w.findNext (0, u'\u00C9', kCaseInsensitive), 3);
	EXPECT_EQ (w.findNext (0, u'\u00C9'), -1);
	EXPECT_EQ (w.findNext (0, u'\u03A3', kCaseInsensitive), 5);
	EXPECT_EQ (w.findNext (0, '\xE9'), 3);  // a narrow character in a wide text
	EXPECT_EQ (w.findPrev (-1, '\xC9', kCaseInsensitive), 3);

	ConstString n ("caf\xE9 ?");
	EXPECT_EQ (n.findNext (0, '\xC9', kCaseInsensitive), 3);
	EXPECT_EQ (n.findNext (0, u'\u00C9', kCaseInsensitive), 3);
	// A character code page 1252 lacks is not searched as its replacement '?'.
	EXPECT_EQ (n.findNext (0, u'\u0100'), -1);
	// This character has no byte in the code page either. Had the search used the replacement,
	// both calls would have answered 5, the place of the real question mark.
	EXPECT_EQ (n.findPrev (-1, u'\u65E5'), -1);
	EXPECT_EQ (n.findNext (0, u'?'), 5);
}

TEST (ConstString, FindText)
{
	ConstString s ("one two one two");
	EXPECT_EQ (s.findNext (0, "two"), 4);
	EXPECT_EQ (s.findNext (5, "two"), 12);
	EXPECT_EQ (s.findNext (-3, "one"), 0);
	EXPECT_EQ (s.findNext (0, "twofold", 3), 4);   // only the first n units
	EXPECT_EQ (s.findNext (0, "two", 99), 4);      // n beyond the text: all of it
	// The end index limits where a match may begin, not where it ends: with 11 the match at 12 is
	// too late, with 12 it is found although it runs on to 14.
	EXPECT_EQ (s.findNext (5, "two", -1, kCaseSensitive, 11), -1);
	EXPECT_EQ (s.findNext (5, "two", -1, kCaseSensitive, 12), 12);
	EXPECT_EQ (s.findNext (0, "TWO", -1, kCaseInsensitive), 4);
	EXPECT_EQ (s.findNext (0, u"two"), 4);         // mixed widths
	EXPECT_EQ (s.findNext (0, ""), -1);            // nothing to look for
	EXPECT_EQ (s.findNext (0, "two", 0), -1);
	EXPECT_EQ (ConstString ("ab").findNext (0, "abc"), -1);  // longer than the text
	EXPECT_EQ (ConstString ("").findNext (0, "a"), -1);

	EXPECT_EQ (s.findPrev (-1, "one"), 8);
	EXPECT_EQ (s.findPrev (99, "two"), 12);
	// The search starts at 7 and goes down, so the match at 8 is already behind it and the one at
	// 0 is found.
	EXPECT_EQ (s.findPrev (7, "one"), 0);
	EXPECT_EQ (s.findPrev (-1, u"ONE", -1, kCaseInsensitive), 8);
	EXPECT_EQ (s.findPrev (-1, ""), -1);
	EXPECT_EQ (ConstString ("").findPrev (-1, "a"), -1);

	// Text search folds only A-Z.
	ConstString accented (u"\u00E9cole");
	EXPECT_EQ (accented.findNext (0, u"\u00C9COLE", -1, kCaseInsensitive), -1);
	EXPECT_EQ (accented.findNext (0, u"COLE", -1, kCaseInsensitive), 1);
}

//------------------------------------------------------------------------
// Hashing
//------------------------------------------------------------------------

TEST (ConstString, HashSlots)
{
	EXPECT_EQ (ConstString::hash (static_cast<const char8*> (nullptr), 17), 0u);
	EXPECT_EQ (ConstString::hash ("", 17), 0u);
	EXPECT_EQ (ConstString::hash (u"", 1), 0u);
	EXPECT_EQ (ConstString::hash ("A", 50), 65u % 50);
	EXPECT_EQ (ConstString::hash ("ab", 1000), 306u);  // (97 * 64 + 98) mod 1000
	// A byte from 0x80 up enters sign-extended; the same wide unit does not.
	EXPECT_EQ (ConstString::hash ("\x80", 1009), 0xFFFFFF80u % 1009);
	EXPECT_EQ (ConstString::hash ("\x80", 1009), 255u);
	EXPECT_EQ (ConstString::hash (u"\u0080", 1009), 128u);
	// Traces sign extension in the middle of a text. For A the hash is 65; 65 * 64 - 23 is 4137,
	// or 101 modulo 1009, and 101 * 64 + 66 leaves 476. With the wide unit the second step is 4160
	// + 233 = 4393, or 357, and the end is 716.
	EXPECT_EQ (ConstString::hash ("A\xE9" "B", 1009), 476u);
	EXPECT_EQ (ConstString::hash (u"A\u00E9B", 1009), 716u);
	// ASCII hashes alike in both widths.
	EXPECT_EQ (ConstString::hash ("CmArray", 50), ConstString::hash (u"CmArray", 50));
}

TEST (ConstString, HashWrapsAt32BitsForEverySize)
{
	// The stepwise definition, division by division.
	auto reference = [] (const char8* text, uint32 size) {
		// The multiplication and the addition wrap at 32 bits before the remainder is taken, and
		// that wrapping is part of the result the function must reproduce.
		uint32 h = 0;
		for (; *text; ++text)
			h = (h * 64 + static_cast<uint32> (static_cast<int32> (static_cast<signed char> (*text)))) % size;
		return h;
	};
	const char8* texts[] = {"track-3499211612-999999", "\xFF\xFE\x80z", "a", "Zelmorith\xE9\xE8\xFFTrackloft"};
	// Sizes where h * 64 and a sign-extended byte wrap around.
	const uint32 sizes[] = {1, 2, 3, 7, 50, 1009, 65521, 1000003, 1600000, 16777213, 33554393, 0x01FFFFFF,
	                        0x02000000, 0x02000001, 0x03FFFFFF, 0x04000001, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFBu,
	                        0xFFFFFFFFu};
	// A product h * 64 can wrap once h reaches 0x04000000, so that needs a size above this value;
	// 0x04000001 is the first such size. With smaller ones, a byte from 0x80 up can still wrap the
	// sum, since it enters as a number just below 2 to the 32nd.
	for (const char8* text : texts)
		for (uint32 size : sizes)
			EXPECT_EQ (ConstString::hash (text, size), reference (text, size)) << text << " " << size;
	// Wide units enter unsigned.
	EXPECT_EQ (ConstString::hash (u"\uFFFF\uFFFF\uFFFF", 0xFFFFFFFFu),
	           ((0xFFFFu * 64 + 0xFFFFu) * 64 + 0xFFFFu) % 0xFFFFFFFFu);
	// The same steps without the sign extension, as wide units have no sign to carry.
	auto wideReference = [] (const char16* text, uint32 size) {
		uint32 h = 0;
		for (; *text; ++text)
			h = (h * 64 + static_cast<uint32> (*text)) % size;
		return h;
	};
	const char16* wideTexts[] = {u"track-3499211612-999999", u"\uFFFF\uFFFE\u0080\uFFFF\uFFFF\uFFFF\uFFFFz\uFFFD"};
	for (const char16* text : wideTexts)
		for (uint32 size : sizes)
			EXPECT_EQ (ConstString::hash (text, size), wideReference (text, size)) << size;
}

//------------------------------------------------------------------------
// Case and character classes
//------------------------------------------------------------------------

TEST (ConstString, CaseOfSingleCharacters)
{
	EXPECT_EQ (ConstString::toLower (u'\u00C9'), u'\u00E9');
	EXPECT_EQ (ConstString::toUpper (u'\u03C3'), u'\u03A3');
	EXPECT_EQ (ConstString::toLower (u'Q'), u'q');
	EXPECT_EQ (ConstString::toLower ('\xC9'), '\xE9');  // code page 1252
	// In code page 1252 the capital of ÿ lies at 0x9F and not 0x20 below it, so the usual offset
	// between the cases does not work for this letter.
	EXPECT_EQ (ConstString::toUpper ('\xFF'), '\x9F');
	EXPECT_EQ (ConstString::toLower ('Z'), 'z');
	EXPECT_EQ (ConstString::toUpper ('z'), 'Z');
	EXPECT_EQ (ConstString::toLower ('['), '[');

	EXPECT_TRUE (ConstString::isLowerCase (u'\u00E9'));
	EXPECT_FALSE (ConstString::isLowerCase (u'\u00C9'));
	EXPECT_TRUE (ConstString::isUpperCase ('\xC9'));
	EXPECT_FALSE (ConstString::isUpperCase ('\xE9'));
	// Characters without case are both.
	EXPECT_TRUE (ConstString::isLowerCase ('1'));
	EXPECT_TRUE (ConstString::isUpperCase ('1'));
	EXPECT_TRUE (ConstString::isUpperCase (u'-'));
}

TEST (String, CaseOfWholeTexts)
{
	String w (u"\u00C9cole 42 \u03A3");
	w.toLower ();
	EXPECT_EQ (stringWide (w), u"\u00E9cole 42 \u03C3");
	w.toUpper ();
	EXPECT_EQ (stringWide (w), u"\u00C9COLE 42 \u03A3");
	EXPECT_TRUE (w.isWideString ());

	String n ("\xC9t\xE9 Zz");
	n.toUpper ();
	EXPECT_EQ (stringNarrow (n), "\xC9T\xC9 ZZ");
	EXPECT_FALSE (n.isWideString ());
	// With an index, one character changes and the rest keeps its case.
	n.toLower (0);
	EXPECT_EQ (stringNarrow (n), "\xE9T\xC9 ZZ");
	n.toLower (99);  // past the end: nothing
	EXPECT_EQ (stringNarrow (n), "\xE9T\xC9 ZZ");
	String none;
	none.toUpper ();
	none.toUpper (0);
	EXPECT_TRUE (none.isEmpty ());
}

TEST (ConstString, CharacterClasses)
{
	// Tab and line breaks are white space only for the narrow test.
	for (char8 c : {' ', '\t', '\n', '\v', '\f', '\r'})
		EXPECT_TRUE (ConstString::isSpace (c)) << int (c);
	// The no-break space is refused as a narrow byte but accepted as U+00A0 below, so the answer
	// depends on the width of the character.
	EXPECT_FALSE (ConstString::isSpace ('\xA0'));
	for (char16 c : {u'\t', u'\n', u'\r', u'x', u'\u2000', u'\u2001', u'\u200C', u'\u2060'})
		EXPECT_FALSE (ConstString::isSpace (c)) << int (c);
	for (char16 c : {u' ', u'\u00A0', u'\u2002', u'\u2007', u'\u200B', u'\u202F', u'\u205F', u'\u3000'})
		EXPECT_TRUE (ConstString::isSpace (c)) << int (c);

	EXPECT_TRUE (ConstString::isCharAlpha (u'\u00E9'));
	EXPECT_TRUE (ConstString::isCharAlpha (u'\u65E5'));
	EXPECT_FALSE (ConstString::isCharAlpha (u'1'));
	EXPECT_TRUE (ConstString::isAlpha ('x'));
	EXPECT_FALSE (ConstString::isAlpha ('\xE9'));  // the default locale's narrow test
	EXPECT_TRUE (ConstString::isAlphaNum ('7'));
	EXPECT_TRUE (ConstString::isAlphaNum (u'\u00E9'));
	EXPECT_FALSE (ConstString::isAlphaNum (u'-'));
	EXPECT_TRUE (ConstString::isDigit ('0'));
	EXPECT_TRUE (ConstString::isDigit (u'9'));
	EXPECT_FALSE (ConstString::isDigit ('a'));
	EXPECT_TRUE (ConstString::isAscii ('\x7F'));
	EXPECT_FALSE (ConstString::isAscii ('\x80'));
	EXPECT_TRUE (ConstString::isAscii (u'\u007F'));
	EXPECT_FALSE (ConstString::isAscii (u'\u0080'));
}

//------------------------------------------------------------------------
// IString, IStringResult and StringObject
//------------------------------------------------------------------------

// A receiver that offers IStringResult only.
class NarrowReceiver: public FObject, public IStringResult
{
public:
	// Answers IStringResult with a new reference and leaves all else to FObject. IString is
	// thereby refused, which forces toStringResult onto its other path, the one that delivers
	// narrow text.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (iid && IStringResult::iid == iid)
		{
			addRef ();
			*obj = static_cast<IStringResult*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Both bases declare addRef and release. Forwarding to FObject makes one count serve every
	// pointer to the object, whichever interface it was taken through.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	void setText (const char8* text) override { received = text; }

	std::string received;
};

TEST (StringObject, InterfaceIdentifiers)
{
	// Room for 32 hex digits and the terminator.
	char8 text[33];
	IStringResult::iid.toString (text);
	EXPECT_STREQ (text, "550798BC872049DB84920A153B50B7A8");
	IString::iid.toString (text);
	EXPECT_STREQ (text, "F99DB7A30FC14821800B0CF98E348EDF");
}

TEST (StringObject, OffersBothInterfacesAroundOneText)
{
	StringObject* object = new StringObject;
	EXPECT_TRUE (object->isA ("StringObject"));
	EXPECT_TRUE (object->isKindOf ("FObject"));
	EXPECT_TRUE (object->isWideString ());

	IString* text = nullptr;
	ASSERT_EQ (object->queryInterface (IString::iid, reinterpret_cast<void**> (&text)), kResultOk);
	IStringResult* result = nullptr;
	ASSERT_EQ (object->queryInterface (IStringResult::iid, reinterpret_cast<void**> (&result)), kResultOk);
	// One reference from new and one from each of the two queries, which the releases at the end
	// give back one by one.
	EXPECT_EQ (object->getRefCount (), 3);

	// Set through one interface and read through the other, which shows that both reach the same
	// text.
	result->setText ("narrow \xE9");
	EXPECT_FALSE (text->isWideString ());
	EXPECT_EQ (std::u16string (text->getText16 ()), u"narrow é");  // converts in place
	EXPECT_TRUE (text->isWideString ());

	text->setText16 (u"wide");
	EXPECT_STREQ (text->getText8 (), "wide");
	const char8* own = text->getText8 ();
	text->setText8 (own);  // its own buffer: nothing happens
	EXPECT_STREQ (text->getText8 (), "wide");

	// The buffer must come from malloc because take passes its ownership to the object. It is used
	// as it is, without a copy, so its address shows up again below.
	char16* buffer = static_cast<char16*> (malloc (3 * sizeof (char16)));
	buffer[0] = u'o';
	buffer[1] = u'k';
	buffer[2] = 0;
	text->take (buffer, true);
	EXPECT_EQ (object->getText ().rawBuffer (), buffer);
	EXPECT_EQ (object->getText ().length (), 2);

	void* unknown = nullptr;
	// The query for FUnknown has to answer the FObject part, so that callers get one pointer to
	// compare when they ask whether two interfaces belong to the same object.
	EXPECT_EQ (object->queryInterface (FUnknown::iid, &unknown), kResultOk);
	EXPECT_EQ (unknown, static_cast<FObject*> (object));
	static_cast<FObject*> (object)->release ();
	void* none = nullptr;
	EXPECT_EQ (object->queryInterface (IUpdateHandler::iid, &none), kNoInterface);

	text->release ();
	result->release ();
	EXPECT_EQ (object->release (), 0u);
}

TEST (ConstString, ToStringHandsOverTheOwnWidth)
{
	TRefHolder<StringObject> object (new StringObject, false);
	ConstString ("narrow").toString (object);
	EXPECT_FALSE (object->isWideString ());
	EXPECT_STREQ (object->getText8 (), "narrow");
	ConstString (u"wide").toString (object);
	EXPECT_TRUE (object->isWideString ());
	ConstString ("x").toString (nullptr);
}

TEST (ConstString, ToStringResultWithAndWithoutIString)
{
	// A receiver that also offers IString gets the wide text unchanged.
	TRefHolder<StringObject> object (new StringObject, false);
	// The character 日 has no byte in code page 1252. Arriving unchanged proves that the text did
	// not pass through the narrow setText.
	String (u"\u65E5\u00E9").toStringResult (object);
	EXPECT_TRUE (object->isWideString ());
	EXPECT_EQ (std::u16string (object->getText16 ()), u"\u65E5\u00E9");
	EXPECT_EQ (object->getRefCount (), 1);  // the queried interface was released

	// Otherwise it arrives in the system ANSI code page.
	TRefHolder<NarrowReceiver> receiver (new NarrowReceiver, false);
	String source (u"\u65E5\u00E9");
	source.toStringResult (receiver);
	// The first character has become a question mark and é the single byte 0xE9, so this path can
	// lose characters.
	EXPECT_EQ (receiver->received, "?\xE9");
	EXPECT_TRUE (source.isWideString ());  // the source itself is not converted

	ConstString ("as is \xE9").toStringResult (receiver);
	EXPECT_EQ (receiver->received, "as is \xE9");
	ConstString (u"").toStringResult (receiver);
	EXPECT_EQ (receiver->received, "");
	EXPECT_EQ (receiver->getRefCount (), 1);
}

//------------------------------------------------------------------------
// Secrets
//------------------------------------------------------------------------

// The heap's view of a secret: every block it is given back, as it was
// just before the free.
class Secrets: public testing::Test
{
protected:
	struct Freed
	{
		// Kept for comparing addresses only: the block is freed right after it was recorded, so it
		// must not be read through this pointer.
		const void* block;
		size_t size;
		bool wiped;
	};

	void SetUp () override
	{
		// The list is static and shared by the tests of this fixture, so blocks from an earlier
		// test have to be cleared before watching begins.
		freed.clear ();
		watchFreedSecretBlocks (&record);
	}
	// Stops the watching, so later tests outside this fixture add nothing to the list.
	void TearDown () override { watchFreedSecretBlocks (nullptr); }

	// Static because the hook is given the address of a plain function, which has no object to
	// work on; its findings therefore go to a static list. It has to look at the bytes now, while
	// the block is still allocated.
	static void record (const void* block, size_t size)
	{
		const auto* bytes = static_cast<const unsigned char*> (block);
		bool wiped = true;
		for (size_t i = 0; i < size; i++)
			wiped = wiped && bytes[i] == 0;
		freed.push_back ({block, size, wiped});
	}

	static inline std::vector<Freed> freed;
	static constexpr const char8* kSecret = "token-0123456789abcdef0123456789abcdef";
};

// A text that was longer keeps its old characters in the spare room behind
// its terminator: a shorter secret keeps its block, and the wipe reaches the
// whole block, not the text alone.
TEST_F (Secrets, WipingReachesTheSpareRoomBehindTheText)
{
	const void* block = nullptr;
	{
		String text;
		// Marked before the text arrives, so that the very first block is already treated as one
		// that holds a secret.
		text.markSecret ();
		text.assign (kSecret);
		block = text.rawBuffer ();
		// Eight characters fit easily in the old block, so it is kept and the other 30 characters
		// stay behind the text until the wipe.
		ASSERT_TRUE (text.resize (8, false));
		text.updateLength ();
		EXPECT_EQ (stringNarrow (text), "token-01");
		EXPECT_EQ (text.rawBuffer (), block) << "the shorter text went to another block";
		EXPECT_TRUE (freed.empty ());
	}
	// The string is gone at the end of the scope above, and its one block must have been reported.
	ASSERT_EQ (freed.size (), 1u) << "the secret's block went back to the heap unwiped";
	EXPECT_EQ (freed[0].block, block);
	EXPECT_GE (freed[0].size, strlen (kSecret) + 1) << "the old tail went back to the heap unwiped";
	EXPECT_TRUE (freed[0].wiped);
}

// realloc frees a block it moves without wiping it: a secret that outgrows
// its block moves by hand, and its old block is wiped.
TEST_F (Secrets, AGrowingSecretMovesToANewBlockAndWipesTheOldOne)
{
	String text;
	text.markSecret ();
	text.assign (kSecret);
	const void* first = text.rawBuffer ();
	// This makes the text more than twice as long, beyond the spare room, so a new block is
	// needed.
	text.append ("-and-a-tail-far-longer-than-the-spare-room-of-the-block");
	EXPECT_EQ (stringNarrow (text), std::string (kSecret) + "-and-a-tail-far-longer-than-the-spare-room-of-the-block");
	EXPECT_NE (text.rawBuffer (), first);
	// The string still lives, so only the block it left has been reported.
	ASSERT_EQ (freed.size (), 1u) << "the old block went back to the heap unwiped";
	EXPECT_EQ (freed[0].block, first);
	EXPECT_GE (freed[0].size, strlen (kSecret) + 1);
	EXPECT_TRUE (freed[0].wiped);
}

// Every way a secret gives its block back, or the block of a working copy
// of its characters, wipes it first.
TEST_F (Secrets, EveryBlockASecretGivesBackIsWipedFirst)
{
	struct Case
	{
		const char* name;
		bool wide;
		bool ownBlock;  // the secret's own block goes, not only a working copy
		std::function<void (String&)> change;
	};
	const Case cases[] = {
	    {"emptied", false, true, [] (String& s) { s.assign (""); }},
	    {"widened", false, true, [] (String& s) { EXPECT_TRUE (s.makeWide ()); }},
	    {"narrowed", true, true, [] (String& s) { EXPECT_TRUE (s.makeNarrow ()); }},
	    {"precomposed", true, true, [] (String& s) { EXPECT_TRUE (s.normalize ()); }},
	    {"given another buffer", false, true,
	     [] (String& s) {
		     auto* other = static_cast<char8*> (malloc (2));
		     other[0] = 'x';
		     other[1] = 0;
		     s.adoptBuffer (other, false);
	     }},
	    {"given another text", false, true,
	     [] (String& s) {
		     // The buffer of the other string replaces the secret's own, which has to be wiped
		     // before it goes.
		     String other ("x");
		     s.takeFrom (other);
	     }},
	    {"given a value that is no text", false, true, [] (String& s) { EXPECT_FALSE (s.fromVariant (TaggedValue ())); }},
	    {"wiped", false, true, [] (String& s) { wipeText (s); }},
	    // Shortened first, so that the edit fits in the block.
	    {"inserting its own characters", true, false,
	     [] (String& s) {
		     // Leaves 12 characters and inserts the last six of them at the front. The insertion
		     // shifts the very characters it reads, so it needs a working copy, and that copy
		     // holds part of the secret.
		     s.remove (12);
		     s.insertAt (0, s.text16 () + 6);
	     }},
	    {"widening what it appends", true, false,
	     [] (String& s) {
		     // The text is wide and the addition narrow, so the addition is converted into a
		     // temporary block, which is wiped as well.
		     s.remove (12);
		     s.append ("-tail");
	     }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		String text;
		text.markSecret ();
		// The wide text contains an e with a combining accent, so that normalizing has something
		// to merge and really moves to another block.
		if (c.wide)
			text.assign (u"token-e\u0301-0123456789abcdef0123456789abcdef");
		else
			text.assign (kSecret);
		const void* block = text.rawBuffer ();
		// Drops blocks reported while the text was set up, and also the one that the previous case
		// gave back when its string was destroyed.
		freed.clear ();
		c.change (text);
		// Reports the failure and goes on with the next case, where an ASSERT would end the whole
		// table. Skipping the rest also keeps freed[0] below from being read in an empty list.
		if (freed.empty ())
		{
			ADD_FAILURE () << "a block went back to the heap unwiped";
			continue;
		}
		for (const Freed& f : freed)
			EXPECT_TRUE (f.wiped);
		// Either the first block given back was the secret's own, or the text still sits in its
		// old block and only a working copy was released.
		if (c.ownBlock)
			EXPECT_EQ (freed[0].block, block);
		else
			EXPECT_EQ (text.rawBuffer (), block);
	}
}

// Copies and texts joined with a secret hold it too; a plain text does not.
TEST_F (Secrets, TextsThatTakeASecretAreSecrets)
{
	String secret;
	secret.markSecret ();
	secret.assign (kSecret);
	EXPECT_TRUE (secret.isSecret ());
	// Even a view knows that its text is secret, which is how the mark reaches a string built from
	// a view two lines below.
	EXPECT_TRUE (ConstString (secret).isSecret ());
	EXPECT_FALSE (String (kSecret).isSecret ());
	EXPECT_TRUE (String (secret).isSecret ());
	EXPECT_TRUE (String (ConstString (secret)).isSecret ());

	struct Case
	{
		const char* name;
		std::function<void (String& target, String& secret)> take;
	};
	const Case cases[] = {
	    {"assigned", [] (String& t, String& s) { t = s; }},
	    {"appended", [] (String& t, String& s) { t.append (s); }},
	    {"inserted", [] (String& t, String& s) { t.insertAt (0, s); }},
	    {"replacing", [] (String& t, String& s) { t.replace (0, 1, s); }},
	    {"extracted", [] (String& t, String& s) { EXPECT_TRUE (s.extract (t, 6, 4)); }},
	    {"taken over", [] (String& t, String& s) { t.takeFrom (s); }},
	    {"swapped", [] (String& t, String& s) { t.swapWith (s); }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// A fresh copy for each case, since some of them take the text out of the source. Copying
		// carries the mark along, so the source is secret from the start.
		String source (secret);
		String target ("plain");
		ASSERT_FALSE (target.isSecret ());
		c.take (target, source);
		EXPECT_TRUE (target.isSecret ());
		// The source keeps its mark even after its text was taken over or exchanged for the plain
		// one, so a swap leaves both strings secret.
		EXPECT_TRUE (source.isSecret ());
	}
}

} // namespace
