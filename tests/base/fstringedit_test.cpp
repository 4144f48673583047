#include "base/fstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string editWide (const ConstString& s)
{
	return s.text16 ();
}

std::string editNarrow (const ConstString& s)
{
	return s.text8 ();
}

//------------------------------------------------------------------------
// Assigning
//------------------------------------------------------------------------

TEST (String, AssignTakesTheUnitsTheFlagsAllow)
{
	String s (u"old");
	s.assign ("ab", 3, true);  // cut to the text's length
	EXPECT_FALSE (s.isWideString ());
	EXPECT_EQ (s.length (), 2);

	const char8 raw[] = {'x', 'y', 'z', 'w'};
	s.assign (raw, 3, false);  // taken as it is, then terminated
	EXPECT_EQ (editNarrow (s), "xyz");

	s.assign ("whatever", -1, false);  // no count, no terminator: nothing
	EXPECT_EQ (editNarrow (s), "xyz");

	s.assign (static_cast<const char8*> (nullptr));
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_EQ (s.rawBuffer (), nullptr);
	EXPECT_FALSE (s.isWideString ());
}

TEST (String, AssignRepeatedAndLengthPrefixed)
{
	String s;
	s.assignRepeated ('-', 4);
	EXPECT_FALSE (s.isWideString ());
	EXPECT_EQ (editNarrow (s), "----");
	s.assignRepeated (u'\u20AC', 2);
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (editWide (s), u"\u20AC\u20AC");
	s.assignRepeated ('x', 0);
	EXPECT_TRUE (s.isEmpty ());

	// The first byte counts the bytes after it; anything beyond is not read.
	const uint8 prefixed[] = {3, 'a', 'b', 'c', 'd', 'e'};
	String p (u"wide");
	p.fromLengthPrefixed (prefixed);
	EXPECT_FALSE (p.isWideString ());
	EXPECT_EQ (editNarrow (p), "abc");
	const uint8 none[] = {0};
	p.fromLengthPrefixed (none);
	EXPECT_TRUE (p.isEmpty ());
}

TEST (String, AssignmentOperatorsAndConcatenation)
{
	String s;
	s = "narrow";
	EXPECT_FALSE (s.isWideString ());
	s += u" and wide";
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (editWide (s), u"narrow and wide");
	s = ConstString ("view");
	EXPECT_EQ (editNarrow (s), "view");

	String joined = "Track " + ConstString (u"10");
	EXPECT_TRUE (joined.isWideString ());
	EXPECT_EQ (editWide (joined), u"Track 10");
}

//------------------------------------------------------------------------
// Appending and inserting
//------------------------------------------------------------------------

TEST (String, AppendReconcilesWidths)
{
	String empty;  // wide and empty: takes the narrow text's width
	empty.append ("abc");
	EXPECT_FALSE (empty.isWideString ());
	EXPECT_EQ (editNarrow (empty), "abc");

	String w (u"wide ");
	w.append ("caf\xE9", 3);  // a narrow text is widened for a wide string
	EXPECT_TRUE (w.isWideString ());
	EXPECT_EQ (editWide (w), u"wide caf");
	w.append ("\xE9");
	EXPECT_EQ (editWide (w), u"wide caf\u00E9");

	String n ("narrow ");
	n.append (u"\u20AC", -1);  // a wide text makes a narrow string wide
	EXPECT_TRUE (n.isWideString ());
	EXPECT_EQ (editWide (n), u"narrow \u20AC");

	String cut ("ab");
	cut.append ("cdef", 2);
	cut.append ("gh", 10);  // cut to the text's length
	cut.append (static_cast<const char8*> (nullptr));
	EXPECT_EQ (editNarrow (cut), "abcdgh");

	cut.append (ConstString (u"!"));
	EXPECT_TRUE (cut.isWideString ());
	EXPECT_EQ (editWide (cut), u"abcdgh!");
}

TEST (String, AppendOfItsOwnTextChangesNothing)
{
	String s ("abc");
	const void* before = s.rawBuffer ();
	s.append (s.text8 ());
	s.append (s);
	EXPECT_EQ (s.rawBuffer (), before);
	EXPECT_EQ (editNarrow (s), "abc");

	// A part of its own text is copied before the buffer grows.
	s.append (s.text8 () + 1);
	EXPECT_EQ (editNarrow (s), "abcbc");
	s.insertAt (0, s.text8 () + 3, 2);
	EXPECT_EQ (editNarrow (s), "bcabcbc");
	s.replace (0, 2, s.text8 () + 2, 3);
	EXPECT_EQ (editNarrow (s), "abcabcbc");
}

TEST (String, AppendRepeatedCharacters)
{
	String s ("ab");
	s.append ('-', 3);
	EXPECT_EQ (editNarrow (s), "ab---");
	s.append ('x', 0);
	s.append (static_cast<char8> (0), 4);  // a zero character appends nothing
	EXPECT_EQ (editNarrow (s), "ab---");
	EXPECT_EQ (s.length (), 5);

	s.append (u'\u20AC', 2);  // a wide character makes the string wide
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (editWide (s), u"ab---\u20AC\u20AC");
	s.append ('\xE9', 2);  // a narrow character becomes one UTF-16 unit
	EXPECT_EQ (editWide (s), u"ab---\u20AC\u20AC\u00E9\u00E9");
}

TEST (String, InsertAtPlacesTheTextBeforeTheIndex)
{
	String s ("held");
	s.insertAt (2, "ar", -1);
	EXPECT_EQ (editNarrow (s), "hearld");
	s.insertAt (6, "!");  // the end
	s.insertAt (0, ">>>", 1);
	EXPECT_EQ (editNarrow (s), ">hearld!");
	s.insertAt (9, "never");  // past the end
	s.insertAt (1, static_cast<const char8*> (nullptr));
	EXPECT_EQ (editNarrow (s), ">hearld!");

	s.insertAt (1, u"\u00BB");
	EXPECT_TRUE (s.isWideString ());
	EXPECT_EQ (editWide (s), u">\u00BBhearld!");
	s.insertAt (0, ConstString ("<"));  // a narrow text widened for a wide string
	EXPECT_EQ (editWide (s), u"<>\u00BBhearld!");
}

//------------------------------------------------------------------------
// Replacing and removing
//------------------------------------------------------------------------

TEST (String, ReplaceCutsAndInserts)
{
	struct Case
	{
		const char16* text;
		uint32 index;
		int32 cut;
		const char16* replacement;
		int32 count;
		const char16* expected;
	};
	const Case cases[] = {
	    {u"abcdef", 1, 2, u"XYZ", -1, u"aXYZdef"},   // grows
	    {u"abcdef", 1, 4, u"X", -1, u"aXf"},         // shrinks
	    {u"abcdef", 2, -1, u"!", -1, u"ab!"},        // cut -1: to the end
	    {u"abcdef", 4, 10, u"!", -1, u"abcd!"},      // past the end: to the end
	    {u"abcdef", 1, 0, u"X", -1, u"abcdef"},      // cut 0 inserts nothing
	    {u"abcdef", 7, 1, u"X", -1, u"abcdef"},      // index past the end
	    {u"abcdef", 6, 1, u"X", -1, u"abcdef"},      // at the end nothing is cut
	    {u"abcdef", 0, 3, u"XYZW", 2, u"XYdef"},     // count limits the text
	    {u"abcdef", 0, 6, u"", -1, u""},             // everything by nothing
	};
	for (const Case& c : cases)
	{
		String s (c.text);
		s.replace (c.index, c.cut, c.replacement, c.count);
		EXPECT_EQ (editWide (s), c.expected) << "at " << c.index << " cut " << c.cut;
		EXPECT_EQ (static_cast<size_t> (s.length ()), std::u16string (c.expected).size ());
	}

	String n ("abc");
	n.replace (0, 1, static_cast<const char16*> (nullptr));
	EXPECT_FALSE (n.isWideString ());  // a null text changes nothing
	n.replace (1, 1, "\xE9");
	EXPECT_EQ (editNarrow (n), "a\xE9" "c");
	n.replace (0, 1, u"\u20AC");  // a wide text widens the narrow string
	EXPECT_TRUE (n.isWideString ());
	EXPECT_EQ (editWide (n), u"\u20AC\u00E9c");
	n.replace (2, 1, ConstString ("d"));
	EXPECT_EQ (editWide (n), u"\u20AC\u00E9d");
}

TEST (String, RemoveCutsAndFreesAtZero)
{
	String s ("abcdef");
	s.remove (1, 2);
	EXPECT_EQ (editNarrow (s), "adef");
	s.remove (2, 100);
	EXPECT_EQ (editNarrow (s), "ad");
	s.remove (2, 1);  // index at the end
	s.remove (0, 0);
	EXPECT_EQ (editNarrow (s), "ad");
	s.remove (0, -1);
	EXPECT_TRUE (s.isEmpty ());
	EXPECT_EQ (s.rawBuffer (), nullptr);

	String w (u"wide text");
	w.remove (4);
	EXPECT_EQ (editWide (w), u"wide");
	EXPECT_TRUE (w.isWideString ());
}

TEST (String, ReplaceAllDoesNotSearchTheInsertedText)
{
	String s ("aaa");
	EXPECT_EQ (s.replaceAll ("a", "aa"), 3);
	EXPECT_EQ (editNarrow (s), "aaaaaa");

	String first ("one two one");
	EXPECT_EQ (first.replaceAll ("one", "1", false), 1);
	EXPECT_EQ (editNarrow (first), "1 two one");

	String sensitive ("Ab ab AB");
	EXPECT_EQ (sensitive.replaceAll ("ab", ""), 1);
	EXPECT_EQ (editNarrow (sensitive), "Ab  AB");

	EXPECT_EQ (sensitive.replaceAll ("", "x"), 0);
	EXPECT_EQ (sensitive.replaceAll (static_cast<const char8*> (nullptr), "x"), 0);
	EXPECT_EQ (sensitive.replaceAll ("A", static_cast<const char8*> (nullptr)), 0);
	EXPECT_EQ (editNarrow (sensitive), "Ab  AB");

	String w (u"x\u20ACx\u20AC");
	EXPECT_EQ (w.replaceAll (u"\u20AC", u"EUR"), 2);
	EXPECT_EQ (editWide (w), u"xEURxEUR");
	EXPECT_EQ (w.replaceAll ("EUR", "$"), 2);  // narrow operands for a wide string
	EXPECT_EQ (editWide (w), u"x$x$");
}

TEST (String, RemoveAllAlsoRemovesWhatARemovalForms)
{
	String s ("aabb");
	EXPECT_TRUE (s.removeAll (ConstString ("ab")));
	EXPECT_TRUE (s.isEmpty ());

	String t ("a-b-c");
	EXPECT_FALSE (t.removeAll (ConstString ("+")));
	EXPECT_FALSE (t.removeAll (ConstString ("")));
	EXPECT_TRUE (t.removeAll (ConstString (u"-")));
	EXPECT_EQ (editNarrow (t), "abc");
	EXPECT_TRUE (t.removeAll (t));  // itself: everything goes
	EXPECT_TRUE (t.isEmpty ());
}

TEST (String, ReplaceCharsFromASet)
{
	String s ("a,b;c");
	EXPECT_TRUE (s.replaceChars (",;", 0));  // 0 means a space
	EXPECT_EQ (editNarrow (s), "a b c");
	EXPECT_FALSE (s.replaceChars (",;", '_'));  // nothing left to change
	EXPECT_FALSE (s.replaceChars (static_cast<const char8*> (nullptr), '_'));

	String w (u"1.2,3");
	EXPECT_TRUE (w.replaceChars (".,", '\xB7'));  // narrow set and character widened
	EXPECT_EQ (editWide (w), u"1\u00B72\u00B73");

	// A wide set for a narrow text: its characters with an ANSI byte apply.
	String n ("x\xE9y\x80z");
	EXPECT_TRUE (n.replaceChars (u"\u00E9\u20AC\u4E00", u'-'));
	EXPECT_EQ (editNarrow (n), "x-y-z");
	EXPECT_FALSE (n.replaceChars (u"x", u'\u4E00'));  // no byte for the replacement
	EXPECT_EQ (editNarrow (n), "x-y-z");

	String empty;
	EXPECT_FALSE (empty.replaceChars (",", '.'));
}

TEST (String, RemoveCharsKeepsTheOrderOfTheRest)
{
	String s ("a-b_c-d");
	EXPECT_TRUE (s.removeChars ("-_"));
	EXPECT_EQ (editNarrow (s), "abcd");
	EXPECT_TRUE (s.removeChars (static_cast<const char8*> (nullptr)));
	EXPECT_EQ (editNarrow (s), "abcd");
	EXPECT_TRUE (s.removeChars ("abcd"));
	EXPECT_EQ (s.rawBuffer (), nullptr);

	String w (u"\u20AC1\u20AC2");
	EXPECT_TRUE (w.removeChars (u"\u20AC"));
	EXPECT_EQ (editWide (w), u"12");
	String n ("x\x80y");  // 0x80 is the euro sign in the ANSI code page
	EXPECT_TRUE (n.removeChars (u"\u20AC"));
	EXPECT_EQ (editNarrow (n), "xy");
}

TEST (String, TrimRemovesTheGroupFromBothEnds)
{
	struct Case
	{
		const char8* text;
		int32 group;
		bool changed;
		const char8* expected;
	};
	const Case cases[] = {
	    {"  a b  ", String::kSpace, true, "a b"},
	    {"\t\r\nx\n", String::kSpace, true, "x"},
	    {"   ", String::kSpace, true, ""},
	    {"x", String::kSpace, false, "x"},
	    {"12ab34", String::kNotAlpha, true, "ab"},
	    {"--a1-b2--", String::kNotAlphaNum, true, "a1-b2"},
	    {"a b", 7, false, "a b"},  // no such group
	};
	for (const Case& c : cases)
	{
		String narrowText (c.text);
		EXPECT_EQ (narrowText.trim (c.group), c.changed) << c.text;
		EXPECT_EQ (editNarrow (narrowText), c.expected) << c.text;

		String wideText (c.text);
		wideText.makeWide ();
		EXPECT_EQ (wideText.trim (c.group), c.changed) << c.text;
		EXPECT_EQ (editNarrow (wideText), c.expected) << c.text;
	}

	String spaces ("   ");
	spaces.trim ();
	EXPECT_EQ (spaces.rawBuffer (), nullptr);  // nothing left: the buffer goes

	// The wide white-space test is the runtime library's, which knows Unicode.
	String ideographic (u"\u3000x\u3000");
	EXPECT_TRUE (ideographic.trim (String::kSpace));
	EXPECT_EQ (editWide (ideographic), u"x");
	String letters (u"1\u00E9t\u00E92");
	EXPECT_TRUE (letters.trim (String::kNotAlpha));
	EXPECT_EQ (editWide (letters), u"\u00E9t\u00E9");

	String empty;
	EXPECT_FALSE (empty.trim ());
}

TEST (String, RemoveCharGroupEverywhere)
{
	String s ("a-b c");
	s.removeCharGroup (String::kNotAlphaNum);
	EXPECT_EQ (editNarrow (s), "abc");
	String t (u" a b\tc ");
	t.removeCharGroup (String::kSpace);
	EXPECT_EQ (editWide (t), u"abc");
	String digits ("12a3");
	digits.removeCharGroup (String::kNotAlpha);
	EXPECT_EQ (editNarrow (digits), "a");
}

//------------------------------------------------------------------------
// Single characters
//------------------------------------------------------------------------

TEST (String, SetCharAtPadsWithSpaces)
{
	String s ("abc");
	EXPECT_TRUE (s.setCharAt (5, 'x'));
	EXPECT_EQ (s.length (), 6);
	EXPECT_EQ (editNarrow (s), "abc  x");
	EXPECT_EQ (static_cast<const char8*> (s.rawBuffer ())[6], 0);

	EXPECT_TRUE (s.setCharAt (1, static_cast<char8> (0)));  // the text ends there
	EXPECT_EQ (s.length (), 1);
	EXPECT_EQ (editNarrow (s), "a");

	EXPECT_TRUE (s.setCharAt (1, static_cast<char16> (0)));  // at the end: nothing to do
	EXPECT_EQ (s.length (), 1);
	// The character 0 past the end pads up to the index and stores nothing.
	EXPECT_FALSE (s.setCharAt (3, static_cast<char16> (0)));
	EXPECT_EQ (editNarrow (s), "a  ");

	EXPECT_TRUE (s.setCharAt (0, u'\u00E9'));  // one ANSI byte
	EXPECT_EQ (editNarrow (s), "\xE9  ");
	EXPECT_FALSE (s.setCharAt (0, u'\u4E00'));  // none: nothing stored
	EXPECT_EQ (editNarrow (s), "\xE9  ");
	EXPECT_FALSE (s.isWideString ());

	String w;
	EXPECT_TRUE (w.setCharAt (0, '\x80'));  // a narrow character for a wide text
	EXPECT_TRUE (w.isWideString ());
	EXPECT_EQ (editWide (w), u"\u20AC");
	EXPECT_FALSE (w.setCharAt (0xFFFFFFFF, 'x'));
	EXPECT_EQ (editWide (w), u"\u20AC");
}

//------------------------------------------------------------------------
// Copying out
//------------------------------------------------------------------------

TEST (ConstString, ExtractCopiesAPartInItsOwnWidth)
{
	ConstString text (u"0123456789");
	String part ("untouched");
	EXPECT_TRUE (text.extract (part, 2, 3));
	EXPECT_TRUE (part.isWideString ());
	EXPECT_EQ (editWide (part), u"234");
	EXPECT_TRUE (text.extract (part, 8, 50));
	EXPECT_EQ (editWide (part), u"89");
	EXPECT_TRUE (text.extract (part, 7));
	EXPECT_EQ (editWide (part), u"789");

	EXPECT_FALSE (text.extract (part, 10, 1));
	EXPECT_FALSE (ConstString ("").extract (part, 0, 1));
	EXPECT_EQ (editWide (part), u"789");

	String self ("abcdef");
	EXPECT_TRUE (self.extract (self, 0, 2));
	EXPECT_EQ (editNarrow (self), "ab");
}

TEST (ConstString, CopyToBuffersOfEitherWidth)
{
	char8 narrowBuffer[16];
	char16 wideBuffer[16];

	ConstString w (u"caf\u00E9 \u20AC");
	EXPECT_EQ (w.copyToNarrow (narrowBuffer, 2, 3), 3);
	EXPECT_STREQ (narrowBuffer, "f\xE9 ");
	EXPECT_EQ (w.copyToNarrow (narrowBuffer, 4), 2);  // the rest
	EXPECT_STREQ (narrowBuffer, " \x80");

	ConstString n ("abc\xE9");
	EXPECT_EQ (n.copyToWide (wideBuffer, 1, -1), 3);
	EXPECT_EQ (std::u16string (wideBuffer), u"bc\u00E9");
	EXPECT_EQ (n.copyTo (wideBuffer, 0, 2), 2);
	EXPECT_EQ (std::u16string (wideBuffer), u"ab");

	// Past the end: an empty text and 0.
	wideBuffer[0] = u'x';
	EXPECT_EQ (n.copyToWide (wideBuffer, 9, 2), 0);
	EXPECT_EQ (wideBuffer[0], 0);
	narrowBuffer[0] = 'x';
	EXPECT_EQ (n.copyToNarrow (narrowBuffer, 4, 2), 0);
	EXPECT_EQ (narrowBuffer[0], 0);
}

TEST (ConstString, LengthPrefixedFormRoundTrips)
{
	uint8 buffer[256];
	String longText;
	longText.assignRepeated ('z', 300);
	memset (buffer, 0xAA, sizeof (buffer));
	longText.toLengthPrefixed (buffer);
	EXPECT_EQ (buffer[0], 255);
	EXPECT_EQ (buffer[255], 'z');
	String back;
	back.fromLengthPrefixed (buffer);
	EXPECT_EQ (back.length (), 255);

	ConstString w (u"\u00E9t\u00E9");  // written in its narrow form
	w.toLengthPrefixed (buffer);
	EXPECT_EQ (buffer[0], 3);
	EXPECT_EQ (buffer[1], 0xE9);
	back.fromLengthPrefixed (buffer);
	EXPECT_EQ (editNarrow (back), "\xE9t\xE9");

	String none;
	none.toLengthPrefixed (buffer);
	EXPECT_EQ (buffer[0], 0);
}

} // namespace
