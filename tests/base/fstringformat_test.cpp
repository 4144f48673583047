/*
 * Checks the formatting, number parsing and name numbering of String and ConstString against fixed
 * expected results. Two helpers turn a text into a standard string of either width, so comparisons
 * go by content and not by address. The table-driven tests run their cases on a narrow text and
 * again on a wide one, because both widths must agree. Several outputs start with a marker value,
 * which shows that a failed read leaves them alone.
 */
#include "base/fstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Taking a ConstString lets the same helper read views and String objects.
std::u16string formatWide (const ConstString& s)
{
	return s.text16 ();
}

std::string formatNarrow (const ConstString& s)
{
	return s.text8 ();
}

//------------------------------------------------------------------------
// Formatting
//------------------------------------------------------------------------

TEST (String, PrintfFollowsTheWindowsRuntime)
{
	String s;
	// Each call formats into the same s, so an expectation also shows that the previous output was
	// fully replaced. The result is copied out before the next call.
	auto f = [&s] (const char8* format, auto... args) { return formatNarrow (s.printf (format, args...)); };

	// 64-bit values through "I64" and "ll"; "l" is 32 bits wide.
	EXPECT_EQ (f ("%I64d", INT64_MIN), "-9223372036854775808");
	EXPECT_EQ (f ("%I64u", UINT64_MAX), "18446744073709551615");
	EXPECT_EQ (f ("%I64x", int64 {0x123456789A}), "123456789a");
	EXPECT_EQ (f ("%lld|%llu", int64 {-5}, uint64 {5}), "-5|5");
	EXPECT_EQ (f ("%ld|%lu|%lx", int32 {-7}, uint32 {4000000000u}, uint32 {0xBEEF}), "-7|4000000000|beef");
	// "%hd" keeps the low 16 bits (70000 - 65536 = 4464) and "%hhu" the low 8 bits (257 - 256 =
	// 1).
	EXPECT_EQ (f ("%I32d %hd %hhu", -1, 70000, 257), "-1 4464 1");

	// Flags, width and precision.
	EXPECT_EQ (f ("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 3, 3), "[   42][42   ][-0042][+3][ 3]");
	// Precision is a minimum digit count filled with zeros, width is then filled with spaces: -7
	// becomes -007 and gets four spaces to reach 8. Zero with precision 0 prints no digit at all.
	EXPECT_EQ (f ("[%.3d][%8.3d][%.0d]", 7, -7, 0), "[007][    -007][]");
	EXPECT_EQ (f ("%x %X %#x %#X %o %#o", 255, 255, 255, 255, 8, 8), "ff FF 0xff 0XFF 10 010");
	// A star takes its number from the arguments, ahead of the value it applies to: 4 is the width
	// for 1, 3 the width for 2, and 2 the precision for "abc".
	EXPECT_EQ (f ("[%*d][%-*d][%.*s]", 4, 1, 3, 2, 2, "abc"), "[   1][2  ][ab]");

	// Floating point goes through the runtime's digits.
	EXPECT_EQ (f ("%f|%.2f|%8.3f|%-8.1f|", 1.5, 2.3456, -1.0, 2.26), "1.500000|2.35|  -1.000|2.3     |");
	EXPECT_EQ (f ("%lf %e %g %G", 0.5, 12345.678, 0.0001, 1e20), "0.500000 1.234568e+04 0.0001 1E+20");

	// Texts and characters: "%s" is narrow here, "%S" and "%ls" wide.
	EXPECT_EQ (f ("<%s|%5s|%-4s|%.2s>", "abc", "ab", "x", "xyz"), "<abc|   ab|x   |xy>");
	// Wide text is converted to single bytes on its way into a narrow result: U+00E9 becomes 0xE9
	// and U+20AC becomes 0x80, as in Windows code page 1252.
	EXPECT_EQ (f ("%S and %ls and %ws", u"caf\u00E9", u"\u20AC", u"w"), "caf\xE9 and \x80 and w");
	EXPECT_EQ (f ("%s|%S", static_cast<const char8*> (nullptr), static_cast<const char16*> (nullptr)),
	           "(null)|(null)");
	// The expected literal is split after \x80 because a hex escape would otherwise take the
	// following b as another digit.
	EXPECT_EQ (f ("%c%c%C%lc|%3c", 'a', '\xE9', u'\u20AC', u'b', 'z'), "a\xE9\x80" "b|  z");

	// Pointers print as 16 upper-case hex digits, zero-filled and without a 0x prefix.
	EXPECT_EQ (f ("100%% %p", reinterpret_cast<void*> (uintptr_t {0xABC})), "100% 0000000000000ABC");
	EXPECT_EQ (f ("%y|%"), "%y|");  // unknown conversions stand as written
}

TEST (String, WideFormatTakesWideText)
{
	String s ("narrow before");
	// In a wide format the plain and capital forms swap: "%s" and "%c" take 16-bit arguments, "%S"
	// and "%C" take 8-bit ones. Passing the wrong width would make the formatter misread its
	// argument. "%hs" is narrow here as well.
	s.printf (u"%s|%S|%hs|%c|%C|%I64d", u"\u4E2D\u6587", "caf\xE9", "h", u'\u20AC', '\x80', int64 {-12});
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (formatWide (s), u"\u4E2D\u6587|caf\u00E9|h|\u20AC|\u20AC|-12");

	s.printf (u"[%6.2f][%-4s][%04X]", 3.14159, u"ab", 0x2Au);
	EXPECT_EQ (formatWide (s), u"[  3.14][ab  ][002A]");

	String n;
	n.printf ("%s", "x");
	EXPECT_FALSE (n.isWideString ());  // the narrow format gives a narrow text
}

TEST (String, PrintfCutsOutputAt4095Units)
{
	// The 5000 characters alone exceed the limit, so the final "!" is lost and the last unit kept,
	// at index 4094, is still an n.
	std::string longNarrow (5000, 'n');
	String s;
	s.printf ("%s!", longNarrow.c_str ());
	EXPECT_EQ (s.length (), 4095);
	EXPECT_EQ (s.charAt8 (4094), 'n');

	// 4094 units leave room for exactly one more, so of the three accented letters only the first
	// is kept, at index 4094.
	std::u16string longWide (4094, u'w');
	s.printf (u"%s%s", longWide.c_str (), u"\u00E9\u00E9\u00E9");
	EXPECT_EQ (s.length (), 4095);
	EXPECT_EQ (s.charAt16 (4094), u'\u00E9');

	s.printf ("%9000d", 1);  // padding is cut the same way
	EXPECT_EQ (s.length (), 4095);
	// The cut removes the tail: the leading "1.00" must survive although the digits asked for do
	// not fit.
	s.printf ("%.5000f", 1.0);
	EXPECT_EQ (s.length (), 4095);
	EXPECT_EQ (formatNarrow (s).substr (0, 4), "1.00");
}

TEST (String, EmptyOutputIsTheEmptyTextOfTheFormatsWidth)
{
	// Starting wide shows that the width comes from the format and not from what the text held
	// before, even when no character is written.
	String s (u"wide");
	s.printf ("%s", "");
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_FALSE (s.isWideString ());
	s.printf (u"");
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_TRUE (s.isWideString ());
}

TEST (String, FromInt64KeepsTheWidth)
{
	// A default-constructed String is wide, which is why it serves as the wide case here.
	// INT64_MIN matters because its magnitude does not fit in int64, so simple negation would
	// overflow.
	String w;
	w.fromInt64 (INT64_MIN);
	EXPECT_TRUE (w.isWideString ());
	EXPECT_EQ (formatWide (w), u"-9223372036854775808");
	String n ("narrow");
	n.fromInt64 (1234567890123);
	EXPECT_FALSE (n.isWideString ());
	EXPECT_EQ (formatNarrow (n), "1234567890123");
}

TEST (String, FromFloatKeepsOneDigitAfterThePoint)
{
	struct Case
	{
		double value;
		const char8* expected;
	};
	// Trailing zeros go, but one digit stays after the point: 3.0 keeps its zero while 0.25 keeps
	// both digits. Large and tiny values are written without an exponent, so 1e-7 ends up as
	// "0.0".
	const Case cases[] = {
	    {1.5, "1.5"},   {3.0, "3.0"},   {0.25, "0.25"},       {100.0, "100.0"},
	    {-2.5, "-2.5"}, {0.0, "0.0"},   {1e-7, "0.0"},        {1234.5678, "1234.5678"},
	    {1e15, "1000000000000000.0"},   {-0.125, "-0.125"},
	};
	for (const Case& c : cases)
	{
		String n ("");
		n.fromFloat (c.value);
		EXPECT_EQ (formatNarrow (n), c.expected) << c.value;
		String w;
		w.fromFloat (c.value);
		EXPECT_TRUE (w.isWideString ());
		EXPECT_EQ (formatNarrow (w), c.expected) << c.value;
	}
	String inf ("");
	inf.fromFloat (INFINITY);  // no point: nothing is cut
	EXPECT_EQ (formatNarrow (inf), "inf");
}

//------------------------------------------------------------------------
// Parsing
//------------------------------------------------------------------------

TEST (ConstString, ParseIntegers)
{
	struct Case
	{
		const char8* text;
		// When false, the number must start at the reading position, apart from white space; when
		// true, the reader moves on until a number is found.
		bool scanToEnd;
		bool read;
		int64 value;
	};
	const Case cases[] = {
	    {"42", false, true, 42},
	    {"  -17 rest", false, true, -17},  // white space and a sign
	    {"abc", false, false, 0},
	    {"abc", true, false, 0},
	    {"x 42", false, false, 0},
	    {"x 42", true, true, 42},
	    {"abc-12x", true, true, -12},
	    {"", true, false, 0},
	    {"-9223372036854775808", false, true, INT64_MIN},
	};
	for (const Case& c : cases)
	{
		for (bool asWide : {false, true})
		{
			String text (c.text);
			if (asWide)
				text.makeWide ();
			// 99 is not an expected value in the table, so a write on a failed read would show.
			int64 value = 99;
			EXPECT_EQ (text.parseInt64 (value, 0, c.scanToEnd), c.read) << c.text;
			EXPECT_EQ (value, c.read ? c.value : 99) << c.text;  // untouched unless read
		}
		int64 value = 99;
		EXPECT_EQ (ConstString::parseInt64Narrow (c.text, value, c.scanToEnd), c.read) << c.text;
	}

	int64 value = 0;
	EXPECT_FALSE (ConstString::parseInt64Narrow (nullptr, value, true));
	EXPECT_FALSE (ConstString::parseInt64Wide (u"", value, true));
	// The scan must also step over characters outside ASCII.
	EXPECT_TRUE (ConstString::parseInt64Wide (u"\u20AC 5", value, true));
	EXPECT_EQ (value, 5);

	ConstString offsets ("12 34");
	// Offset 2 is the space before 34, which is skipped like other leading white space. Offset 5
	// equals the length and is refused.
	EXPECT_TRUE (offsets.parseInt64 (value, 2));
	EXPECT_EQ (value, 34);
	EXPECT_FALSE (offsets.parseInt64 (value, 5));  // the offset must be below the length

	uint64 big = 0;
	EXPECT_TRUE (ConstString ("18446744073709551615").parseUInt64 (big));
	EXPECT_EQ (big, UINT64_MAX);
	EXPECT_TRUE (ConstString::parseUInt64Wide (u"u7", big, true));
	EXPECT_EQ (big, 7u);

	// The 32-bit forms keep the low 32 bits of the 64-bit reading.
	int32 small = 0;
	// 4294967297 is 2^32 + 1, so 1 remains; the unsigned case below is 2^32 + 2 and leaves 2.
	EXPECT_TRUE (ConstString ("4294967297").parseInt32 (small));
	EXPECT_EQ (small, 1);
	uint32 usmall = 0;
	EXPECT_TRUE (ConstString (u"id 4294967298").parseUInt32 (usmall, 0, true));
	EXPECT_EQ (usmall, 2u);
}

TEST (ConstString, ParseHexByteKeepsTheLowByte)
{
	uint8 byte = 0;
	// 0x1FF does not fit in a byte and is not refused: the low byte 0xFF is stored. The next case
	// shows that a 0x prefix is accepted once the offset has passed the "#".
	EXPECT_TRUE (ConstString ("1FF").parseHexByte (byte));
	EXPECT_EQ (byte, 0xFF);
	EXPECT_TRUE (ConstString (u"#0x7e").parseHexByte (byte, 1));
	EXPECT_EQ (byte, 0x7E);
	EXPECT_TRUE (ConstString::parseHexByteNarrow ("zz a0", byte, true));
	EXPECT_EQ (byte, 0xA0);
	byte = 1;
	EXPECT_FALSE (ConstString::parseHexByteWide (u"zz", byte, false));
	EXPECT_EQ (byte, 1);
}

TEST (ConstString, ParseFloatTakesTheFirstCommaAsThePoint)
{
	struct Case
	{
		const char8* text;
		uint32 offset;
		bool scanToEnd;
		bool read;
		double value;
	};
	// In "1,5;2,5" offset 4 is the second 2, so the earlier comma must not be the one that is
	// converted. In "1.0" offset 3 equals the length, which fails even with scanning on.
	const Case cases[] = {
	    {"3,75", 0, false, true, 3.75},
	    {"1,234.5", 0, false, true, 1.234},  // only up to the second separator
	    {"2.5", 0, false, true, 2.5},
	    {"gain -6,5 dB", 0, true, true, -6.5},
	    {"gain -6,5 dB", 0, false, false, 0},
	    {"1,5;2,5", 4, false, true, 2.5},  // the comma at or after the offset
	    {"abc", 0, true, false, 0},
	    {"1.0", 3, true, false, 0},
	};
	for (const Case& c : cases)
	{
		for (bool asWide : {false, true})
		{
			String text (c.text);
			if (asWide)
				text.makeWide ();
			double value = -99;
			EXPECT_EQ (text.parseFloat (value, c.offset, c.scanToEnd), c.read) << c.text;
			EXPECT_DOUBLE_EQ (value, c.read ? c.value : -99) << c.text;
			EXPECT_EQ (formatNarrow (text), c.text);  // the text itself keeps its comma
		}
	}
}

//------------------------------------------------------------------------
// Numbering names
//------------------------------------------------------------------------

TEST (ConstString, TrailingNumberIndex)
{
	struct Case
	{
		const char8* text;
		uint32 width;
		int32 index;
	};
	// The index is where the closing run of digits starts. Width 0 accepts a run of any length,
	// another width must equal it: "007" fits 3 but not 2. Without digits at the end the result is
	// -1.
	const Case cases[] = {
	    {"Take 007", 0, 5}, {"Take 007", 3, 5}, {"Take 007", 2, -1}, {"Take", 0, -1},
	    {"123", 0, 0},      {"7a", 0, -1},      {"", 0, -1},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (ConstString (c.text).trailingNumberIndex (c.width), c.index) << c.text << " " << c.width;
		String w (c.text);
		w.makeWide ();
		EXPECT_EQ (w.trailingNumberIndex (c.width), c.index) << c.text << " " << c.width;
	}
}

TEST (String, IncrementTrailingNumber)
{
	struct Case
	{
		const char8* text;
		uint32 width;
		char16 separator;
		uint32 minimum;
		const char8* expected;
	};
	// Width is a minimum filled with zeros: 7 + 1 at width 3 gives "008". The minimum applies
	// after counting up: 2 + 1 = 3 is raised to 5. A separator of 0 means that none is added.
	const Case cases[] = {
	    {"Track", 0, u' ', 0, "Track 1"},
	    {"Track 1", 0, u' ', 0, "Track 2"},
	    {"Track 9", 0, u' ', 0, "Track 10"},
	    {"Take 09", 2, u' ', 0, "Take 10"},
	    {"Take 7", 3, u' ', 0, "Take 008"},
	    {"Track9", 0, u' ', 0, "Track 10"},  // the separator is put in
	    {"Take9", 0, 0, 0, "Take10"},
	    {"", 3, 0, 0, "001"},
	    {"", 0, u' ', 0, "1"},               // no separator before the first number
	    {"42", 0, u' ', 0, "43"},
	    {"Track 2", 0, u' ', 5, "Track 5"},  // at least the minimum
	    {"Track-4", 0, u'-', 0, "Track-5"},
	    {"Track 4294967295", 0, u' ', 0, "Track 0"},  // low 32 bits
	};
	for (const Case& c : cases)
	{
		String n (c.text);
		EXPECT_TRUE (n.incrementTrailingNumber (c.width, c.separator, c.minimum)) << c.text;
		EXPECT_FALSE (n.isWideString ());
		EXPECT_EQ (formatNarrow (n), c.expected) << c.text;

		String w (c.text);
		w.makeWide ();
		EXPECT_TRUE (w.incrementTrailingNumber (c.width, c.separator, c.minimum)) << c.text;
		EXPECT_TRUE (w.isWideString ());
		EXPECT_EQ (formatNarrow (w), c.expected) << c.text;
	}

	String w (u"Vers\u00E9 2");
	EXPECT_TRUE (w.incrementTrailingNumber (0, u'\u00B7'));
	EXPECT_EQ (formatWide (w), u"Vers\u00E9 \u00B73");  // a separator that is not there is added

	String s ("Track 1");
	// A width of 33 is refused, and a refusal must leave the text unchanged.
	EXPECT_FALSE (s.incrementTrailingNumber (33));
	EXPECT_EQ (formatNarrow (s), "Track 1");
}

} // namespace
