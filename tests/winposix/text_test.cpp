#include <windows.h>
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Whole-text conversions with an explicit length (no terminator in the result).
std::u16string toWide (UINT codePage, const std::string& bytes)
{
	int n = MultiByteToWideChar (codePage, 0, bytes.data (), static_cast<int> (bytes.size ()), nullptr, 0);
	std::u16string out (static_cast<size_t> (n), u'\0');
	if (n > 0)
	{
		EXPECT_EQ (MultiByteToWideChar (codePage, 0, bytes.data (), static_cast<int> (bytes.size ()), asWCHAR (out.data ()), n), n);
	}
	return out;
}

std::string toNarrow (UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr,
                      const char* defaultChar = nullptr, DWORD flags = 0)
{
	int n = WideCharToMultiByte (codePage, flags, asWCHAR (text.data ()), static_cast<int> (text.size ()), nullptr, 0,
	                             defaultChar, usedDefault);
	std::string out (static_cast<size_t> (n), '\0');
	if (n > 0)
	{
		EXPECT_EQ (WideCharToMultiByte (codePage, flags, asWCHAR (text.data ()), static_cast<int> (text.size ()), out.data (),
		                                n, defaultChar, usedDefault),
		           n);
	}
	return out;
}

TEST (MultiByteToWideChar, CodePage1252MapsEveryByteAndRoundTrips)
{
	std::string all;
	for (int b = 1; b < 256; b++)
		all.push_back (static_cast<char> (b));
	std::u16string wide = toWide (1252, all);
	ASSERT_EQ (wide.size (), all.size ());
	EXPECT_EQ (wide[0x80 - 1], u'\u20AC');
	EXPECT_EQ (wide[0x8A - 1], u'\u0160');
	EXPECT_EQ (wide[0x9F - 1], u'\u0178');
	EXPECT_EQ (wide[0xE9 - 1], u'\u00E9');
	// The five bytes code page 1252 leaves open: Windows gives the code points of
	// the same value, without an error, and takes them back.
	for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
		EXPECT_EQ (wide[b - 1], static_cast<char16_t> (b)) << std::hex << int (b);
	BOOL usedDefault = TRUE;
	EXPECT_EQ (toNarrow (1252, wide, &usedDefault), all);
	EXPECT_FALSE (usedDefault);
}

TEST (MultiByteToWideChar, SystemCodePageIs1252)
{
	EXPECT_EQ (toWide (CP_ACP, "\x80\xE9\x81"), u"\u20AC\u00E9\u0081");
	EXPECT_EQ (toNarrow (CP_ACP, u"\u20AC\u00E9"), "\x80\xE9");
}

TEST (MultiByteToWideChar, OemCodePage437RoundTrips)
{
	EXPECT_EQ (toWide (437, "\x82\x9C\xB0\xE1"), u"\u00E9\u00A3\u2591\u00DF");
	EXPECT_EQ (toNarrow (437, u"\u00E9\u00A3\u2591\u00DF"), "\x82\x9C\xB0\xE1");
}

TEST (MultiByteToWideChar, ShiftJisKeepsPairsTogether)
{
	// "表" is 95 5C: its trail byte is the backslash, which must not be read alone.
	const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x95\x5C\xB1";
	const std::u16string text = u"日本語のテキスト表ｱ";
	EXPECT_EQ (toWide (932, sjis), text);
	EXPECT_EQ (toNarrow (932, text), sjis);
	EXPECT_EQ (toWide (932, "a\\b"), u"a\\b");
}

TEST (MultiByteToWideChar, ShiftJisUndefinedBytesBecomeTheDefault)
{
	// A lead byte at the end of the text.
	EXPECT_EQ (toWide (932, "ab\x82"), u"ab\u30FB");
	// A lead byte before a byte that cannot trail: whether that byte goes with it
	// is Windows' own business (the stand-in keeps it); the text after it stays.
	std::u16string text = toWide (932, "\x82 x");
	ASSERT_GE (text.size (), 2u);
	EXPECT_EQ (text.front (), u'\u30FB');
	EXPECT_EQ (text.back (), u'x');
}

TEST (MultiByteToWideChar, Utf8IncludingSurrogatePairs)
{
	const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
	const std::u16string text = u"Grüße € \U0001F600";
	EXPECT_EQ (toWide (CP_UTF8, utf8), text);
	EXPECT_EQ (toNarrow (CP_UTF8, text), utf8);
	// A byte-order mark is a character like any other.
	EXPECT_EQ (toWide (CP_UTF8, "\xEF\xBB\xBFx"), u"\uFEFFx");
}

TEST (MultiByteToWideChar, InvalidUtf8IsReplacedWithoutError)
{
	struct Case
	{
		std::string bytes;
		std::u16string text;
	};
	const Case cases[] = {
		{"a\xFF" "b", u"a\uFFFDb"},
		{"\xE2\x82" "A", u"\uFFFDA"},            // a cut sequence is one replacement
		{"\xC0\x80", u"\uFFFD\uFFFD"},           // overlong forms are refused byte by byte
		{"ab\xE2\x82", u"ab\uFFFD"},             // cut at the end
		{"\x80\x80x", u"\uFFFD\uFFFDx"},         // stray trail bytes
	};
	for (const Case& c : cases)
	{
		SetLastError (0);
		std::u16string text = toWide (CP_UTF8, c.bytes);
		DWORD error = GetLastError ();
		EXPECT_EQ (text, c.text);
		EXPECT_EQ (error, 0u);
	}
	// Encoded surrogates and sequences above U+10FFFF: how many replacements they
	// get is Windows' own business (the stand-in gives one a byte); only U+FFFD,
	// and what follows survives.
	for (const char* bytes : {"\xED\xA0\x80" "z", "\xF4\x90\x80\x80" "z"})
	{
		std::u16string text = toWide (CP_UTF8, bytes);
		ASSERT_GE (text.size (), 2u);
		EXPECT_EQ (text.find_first_not_of (u'\uFFFD'), text.size () - 1);
		EXPECT_EQ (text.back (), u'z');
	}
}

TEST (MultiByteToWideChar, ErrInvalidCharsFailsWhereBytesWouldBeReplaced)
{
	char16_t out[8];
	EXPECT_EQ (MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", -1, asWCHAR (out), 8), 2);
	EXPECT_EQ (MultiByteToWideChar (932, MB_ERR_INVALID_CHARS, "\x93\xFA", -1, asWCHAR (out), 8), 2);
	// The five open bytes of code page 1252 count as defined.
	EXPECT_EQ (MultiByteToWideChar (1252, MB_ERR_INVALID_CHARS, "\x80\x81\xE9", -1, asWCHAR (out), 8), 4);

	struct Case
	{
		UINT codePage;
		const char* bytes;
	};
	const Case cases[] = {
		{CP_UTF8, "a\xFF" "b"}, {CP_UTF8, "ab\xE2\x82"}, {CP_UTF8, "\xED\xA0\x80"}, {932, "ab\x82"}, {932, "\x82 x"},
	};
	for (const Case& c : cases)
		for (int destLength : {0, 8})
		{
			SetLastError (0);
			int n = MultiByteToWideChar (c.codePage, MB_ERR_INVALID_CHARS, c.bytes, -1, destLength ? asWCHAR (out) : nullptr,
			                             destLength);
			DWORD error = GetLastError ();
			EXPECT_EQ (n, 0) << c.bytes;
			EXPECT_EQ (error, static_cast<DWORD> (ERROR_NO_UNICODE_TRANSLATION)) << c.bytes;
		}
}

TEST (MultiByteToWideChar, LengthsAndSizeQueries)
{
	char16_t out[8];
	// -1: zero-terminated, and the count includes the terminator.
	EXPECT_EQ (MultiByteToWideChar (CP_ACP, 0, "abc", -1, nullptr, 0), 4);
	EXPECT_EQ (MultiByteToWideChar (CP_ACP, 0, "abc", -1, asWCHAR (out), 8), 4);
	EXPECT_EQ (std::u16string (out), u"abc");
	// An explicit length converts exactly that many bytes.
	EXPECT_EQ (MultiByteToWideChar (CP_ACP, 0, "abc", 2, asWCHAR (out), 8), 2);
	// Multibyte input: the count is in UTF-16 units.
	EXPECT_EQ (MultiByteToWideChar (CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0), 3);

	SetLastError (0);
	EXPECT_EQ (MultiByteToWideChar (CP_ACP, 0, "abc", -1, asWCHAR (out), 3), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));

	struct Bad
	{
		UINT codePage;
		const char* source;
		int sourceLength;
		char16_t* dest;
		int destLength;
	};
	const Bad bad[] = {
		{CP_ACP, nullptr, -1, out, 8},  // no source
		{CP_ACP, "abc", 0, out, 8},     // empty source
		{CP_ACP, "abc", -1, out, -1},
		{CP_ACP, "abc", -1, nullptr, 8},
		{99, "abc", -1, out, 8},  // no such code page
	};
	for (const Bad& b : bad)
	{
		SetLastError (0);
		EXPECT_EQ (MultiByteToWideChar (b.codePage, 0, b.source, b.sourceLength, asWCHAR (b.dest), b.destLength), 0);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	}
	SetLastError (0);
	EXPECT_EQ (MultiByteToWideChar (CP_ACP, 0x10, "abc", -1, asWCHAR (out), 8), 0);  // no such flag
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_FLAGS));
}

TEST (WideCharToMultiByte, UnconvertibleCharactersBecomeTheDefaultCharacter)
{
	BOOL usedDefault = FALSE;
	SetLastError (0);
	std::string narrow = toNarrow (1252, u"A\u0416\u65E5z", &usedDefault);
	EXPECT_EQ (GetLastError (), 0u);
	EXPECT_EQ (narrow, "A??z");
	EXPECT_TRUE (usedDefault);
	// Windows may write a look-alike (A for U+0100) unless told not to.
	usedDefault = FALSE;
	EXPECT_EQ (toNarrow (1252, u"A\u0100z", &usedDefault, nullptr, WC_NO_BEST_FIT_CHARS), "A?z");
	EXPECT_TRUE (usedDefault);
	EXPECT_EQ (toNarrow (1252, u"\u0100", nullptr, "#", WC_NO_BEST_FIT_CHARS), "#");
	// Shift-JIS has no e acute.
	EXPECT_EQ (toNarrow (932, u"\u00E9\u65E5", nullptr, nullptr, WC_NO_BEST_FIT_CHARS), "?\x93\xFA");
	// A surrogate pair: default characters only (how many is Windows' own business).
	narrow = toNarrow (1252, u"x\U0001F600y");
	ASSERT_GE (narrow.size (), 3u);
	EXPECT_EQ (narrow.substr (1, narrow.size () - 2).find_first_not_of ('?'), std::string::npos);
	EXPECT_EQ (narrow.front (), 'x');
	EXPECT_EQ (narrow.back (), 'y');
	// UTF-8 carries everything but lone surrogates, which become U+FFFD.
	EXPECT_EQ (toNarrow (CP_UTF8, u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST (WideCharToMultiByte, LengthsAndSizeQueries)
{
	char out[8];
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, 0, asWCHAR (u"\u20AC"), -1, nullptr, 0, nullptr, nullptr), 4);
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, 0, asWCHAR (u"\u20AC"), -1, out, 8, nullptr, nullptr), 4);
	EXPECT_STREQ (out, "\xE2\x82\xAC");
	SetLastError (0);
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, 0, asWCHAR (u"\u20AC"), -1, out, 3, nullptr, nullptr), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));

	SetLastError (0);
	EXPECT_EQ (WideCharToMultiByte (CP_ACP, 0, asWCHAR (u"a"), 0, out, 8, nullptr, nullptr), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}

// UTF-8 carries every character: it takes no default character, nor the flag
// that asks for one.
TEST (WideCharToMultiByte, Utf8TakesNoDefaultCharacter)
{
	char out[8];
	BOOL usedDefault;
	SetLastError (0);
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, 0, asWCHAR (u"a"), -1, out, 8, nullptr, &usedDefault), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	SetLastError (0);
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, 0, asWCHAR (u"a"), -1, out, 8, "#", nullptr), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	SetLastError (0);
	EXPECT_EQ (WideCharToMultiByte (CP_UTF8, WC_NO_BEST_FIT_CHARS, asWCHAR (u"a"), -1, out, 8, nullptr, nullptr), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_FLAGS));
}

TEST (MultiByteToWideChar, ThreadsConvertAtTheSameTime)
{
	std::vector<std::thread> threads;
	std::vector<int> failures (4, 0);
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([t, &failures] {
			for (int i = 0; i < 500; i++)
			{
				UINT cp = (t % 2) ? 932 : CP_UTF8;
				const char* bytes = cp == 932 ? "\x93\xFA\x96\x7B" : "\xE6\x97\xA5\xE6\x9C\xAC";
				char16_t out[4] = {};
				if (MultiByteToWideChar (cp, 0, bytes, -1, asWCHAR (out), 4) != 3 || std::u16string (out) != u"日本")
					failures[t]++;
			}
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (failures, std::vector<int> (4, 0));
}

LPWSTR single (char16_t c) { return reinterpret_cast<LPWSTR> (static_cast<UINT_PTR> (c)); }
char16_t unit (LPWSTR p) { return static_cast<char16_t> (reinterpret_cast<UINT_PTR> (p)); }

TEST (CharLowerW, MapsSingleCharactersAcrossUnicode)
{
	struct Case
	{
		char16_t upper, lower;
	};
	const Case cases[] = {{u'A', u'a'}, {u'\u00C9', u'\u00E9'}, {u'\u03A3', u'\u03C3'},
	                      {u'\u0410', u'\u0430'}, {u'\uFF21', u'\uFF41'}, {u'\u0178', u'\u00FF'}};
	for (const Case& c : cases)
	{
		EXPECT_EQ (unit (CharLowerW (single (c.upper))), c.lower);
		EXPECT_EQ (unit (CharUpperW (single (c.lower))), c.upper);
	}
	// No single-unit upper case for sharp s; surrogates and digits stay.
	EXPECT_EQ (unit (CharUpperW (single (u'\u00DF'))), u'\u00DF');
	EXPECT_EQ (unit (CharLowerW (single (0xD801))), 0xD801);
	EXPECT_EQ (unit (CharUpperW (single (u'7'))), u'7');
	EXPECT_EQ (unit (CharLowerW (nullptr)), 0);
}

TEST (CharLowerW, MapsTextInPlace)
{
	char16_t text[] = u"\u00C9COLE \u03A3 Ab";
	EXPECT_EQ (asChar16 (CharLowerW (asWCHAR (text))), text);
	EXPECT_EQ (std::u16string (text), u"\u00E9cole \u03C3 ab");
	EXPECT_EQ (asChar16 (CharUpperW (asWCHAR (text))), text);
	EXPECT_EQ (std::u16string (text), u"\u00C9COLE \u03A3 AB");

	char16_t buffer[] = {u'A', u'\u00C9', u'B'};
	EXPECT_EQ (CharLowerBuffW (asWCHAR (buffer), 2), 2u);
	EXPECT_EQ (std::u16string (buffer, 3), u"a\u00E9B");
	EXPECT_EQ (CharUpperBuffW (asWCHAR (buffer), 3), 3u);
	EXPECT_EQ (std::u16string (buffer, 3), u"A\u00C9B");
}

TEST (CharLowerA, MapsCodePage1252Bytes)
{
	auto lower = [] (unsigned char c) {
		return static_cast<unsigned char> (reinterpret_cast<UINT_PTR> (CharLowerA (reinterpret_cast<LPSTR> (static_cast<UINT_PTR> (c)))));
	};
	auto upper = [] (unsigned char c) {
		return static_cast<unsigned char> (reinterpret_cast<UINT_PTR> (CharUpperA (reinterpret_cast<LPSTR> (static_cast<UINT_PTR> (c)))));
	};
	EXPECT_EQ (lower (0xC9), 0xE9);  // E acute
	EXPECT_EQ (upper (0xE9), 0xC9);
	EXPECT_EQ (lower (0x8A), 0x9A);  // S caron
	EXPECT_EQ (upper (0xFF), 0x9F);  // y diaeresis: its capital lives at 0x9F
	EXPECT_EQ (upper (0xB5), 0xB5);  // micro sign: its capital is not in the code page
	EXPECT_EQ (lower ('Q'), 'q');
	EXPECT_EQ (upper ('1'), '1');

	char text[] = "\xC9t\xC9 Zz";
	EXPECT_EQ (CharLowerA (text), text);
	EXPECT_STREQ (text, "\xE9t\xE9 zz");
	CharUpperA (text);
	EXPECT_STREQ (text, "\xC9T\xC9 ZZ");
}

TEST (FoldStringW, ComposesMarksWithTheirBase)
{
	struct Case
	{
		std::u16string in, out;
	};
	const Case cases[] = {
		{u"e\u0301", u"\u00E9"},
		{u"A\u030Angstr\u00F6m", u"\u00C5ngstr\u00F6m"},
		{u"a\u0323\u0302", u"\u1EAD"},        // marks compose one after the other
		{u"x\u0301", u"x\u0301"},             // nothing to compose with
		{u"\u00E9t\u00E9", u"\u00E9t\u00E9"}, // already composed
		{u"\u0301e", u"\u0301e"},             // a mark before its base stays
	};
	for (const Case& c : cases)
	{
		int n = FoldStringW (MAP_PRECOMPOSED, asWCHAR (c.in.data ()), static_cast<int> (c.in.size ()), nullptr, 0);
		std::u16string out (static_cast<size_t> (n), u'\0');
		EXPECT_EQ (FoldStringW (MAP_PRECOMPOSED, asWCHAR (c.in.data ()), static_cast<int> (c.in.size ()), asWCHAR (out.data ()), n), n);
		EXPECT_EQ (out, c.out);
	}
	// Zero-terminated: the terminator counts.
	EXPECT_EQ (FoldStringW (MAP_PRECOMPOSED, asWCHAR (u"e\u0301"), -1, nullptr, 0), 2);
	// MAP_COMPOSITE (0x40) cannot be combined with it.
	SetLastError (0);
	EXPECT_EQ (FoldStringW (MAP_PRECOMPOSED | 0x40, asWCHAR (u"e\u0301"), -1, nullptr, 0), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_FLAGS));
}

TEST (FoldStringW, TooSmallAnOutputFails)
{
	char16_t small[2] = {u'#', u'#'};
	SetLastError (0);
	EXPECT_EQ (FoldStringW (MAP_PRECOMPOSED, asWCHAR (u"e\u0301"), -1, asWCHAR (small), 1), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_EQ (small[1], u'#');
}

} // namespace
