/*
 * Checks wildcard matching with CmRegularExpression, where a question mark takes at most one
 * character, a star takes a run and a backslash makes the next character literal. Fixed cases pin
 * down the rules, then random patterns are compared with a simple recursive matcher, and long
 * inputs make sure that the real search does not retry the same places endlessly. The remaining
 * tests cover the stored form, reading it back, copies and the class record. The last one covers
 * classifyExpressionChar, which works without an expression object.
 */
#include "collect/cmregularexpression.h"

#include "collect/cmarchive.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

bool matches (const char16* pattern, const char16* text, bool caseSensitive = true)
{
	// A new expression for each call, so that no case can depend on what an earlier one left
	// behind.
	CmRegularExpression expression (pattern, caseSensitive);
	return expression.matches (text);
}

// The stored form of the expression, to see that matching leaves it as it was.
std::vector<uint8> storedForm (CmRegularExpression& expression)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	// true opens the archive for writing; the readers further down pass false.
	CmOffsetArchive archive (stream, true, nullptr);
	EXPECT_TRUE (expression.writeToStream (archive));
	const uint8* data = static_cast<const uint8*> (stream->getData ());
	// Copies the bytes, because the buffer belongs to the stream and goes away with it on return.
	return std::vector<uint8> (data, data + stream->getSize ());
}

// The matching rules written out plainly, without any memory of failures:
// the answers the faster search must keep.
bool plainMatch (const std::u16string& pattern, size_t i, const char16* text, bool caseSensitive)
{
	auto same = [caseSensitive] (char16 a, char16 b) {
		auto lower = [] (char16 c) { return c >= u'A' && c <= u'Z' ? static_cast<char16> (c + 32) : c; };
		return caseSensitive ? a == b : lower (a) == lower (b);
	};
	while (i < pattern.size ())
	{
		char16 c = pattern[i];
		// Tries the question mark as nothing first, then as one character if there is one left.
		if (c == u'?')
			return plainMatch (pattern, i + 1, text, caseSensitive)
			       || (*text && plainMatch (pattern, i + 1, text + 1, caseSensitive));
		if (c == u'*')
		{
			// At the end of the text a star matches only as the last unit of the pattern, so x*?
			// refuses x.
			if (!*text)
				return i == pattern.size () - 1;
			// The star ends before or after the character at k. The try at k + 1 matters in the
			// last round, where it lets the star take the rest of the text.
			for (const char16* k = text; *k; k++)
				if (plainMatch (pattern, i + 1, k, caseSensitive) || plainMatch (pattern, i + 1, k + 1, caseSensitive))
					return true;
			return false;
		}
		if (c == u'\\')
		{
			// A backslash at the very end has nothing to escape. Leaving the loop makes it match
			// just the end of the text.
			if (++i == pattern.size ())
				break;
			c = pattern[i];
		}
		if (!*text || !same (*text, c))
			return false;
		i++;
		text++;
	}
	// The pattern is used up, so text left over means that only a prefix matched.
	return !*text;
}

TEST (CmRegularExpression, WildcardCases)
{
	struct Case
	{
		const char16* pattern;
		const char16* text;
		bool caseSensitive;
		bool matched;
	};
	// One case traced: A?c* without regard to case takes aXCdef, with A for a, the question mark
	// for X, c for C and the star for def.
	const Case cases[] = {
		{u"a*", u"a", true, true},
		{u"a*", u"abc", true, true},
		{u"*", u"", true, true},
		{u"*a", u"", true, false},
		{u"*", u"anything", true, true},
		{u"a?c", u"ac", true, true},
		{u"a?c", u"abc", true, true},
		{u"a?c", u"abbc", true, false},  // at most one character
		{u"x*?", u"x", true, false},      // a star that is not last needs a character left
		{u"x*?", u"xy", true, true},
		{u"a*c", u"abbbc", true, true},
		{u"a*c", u"abbbd", true, false},
		{u"*b*", u"abc", true, true},
		{u"a\\*", u"a*", true, true},
		{u"a\\*", u"ab", true, false},
		{u"a\\?", u"a?", true, true},
		{u"a\\?", u"a", true, false},
		{u"a\\\\", u"a\\", true, true},
		{u"a\\", u"a", true, true},  // a trailing backslash matches only the end
		{u"a\\", u"ab", true, false},
		{u"a**", u"a**", true, true},  // not a pattern: plain text
		{u"a**", u"abc", true, false},
		{u"a**", u"A**", false, true},
		{u"a**", u"A**", true, false},
		{u"a\\**", u"a*bc", true, true},  // escaped: a valid pattern
		{u"ABC", u"abc", false, true},
		{u"ABC", u"abc", true, false},
		{u"A?c*", u"aXCdef", false, true},
		{u"\u00C4*", u"\u00E4x", false, true},
		{u"ab", u"abc", true, false},  // a prefix is not enough
		{u"", u"", true, true},
		{u"", u"a", true, false},
		{nullptr, u"", true, true},
		{u"*", nullptr, true, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ (matches (c.pattern, c.text, c.caseSensitive), c.matched)
		    << "pattern " << ConstString (c.pattern).text8 () << ", text " << ConstString (c.text).text8 ()
		    << (c.caseSensitive ? "" : ", any case");
}

TEST (CmRegularExpression, ValidPatterns)
{
	struct Case
	{
		const char16* pattern;
		bool valid;
	};
	// Two stars in a row are invalid unless the first is escaped. In the pattern of a backslash
	// and three stars, the first star is literal and the other two still stand together.
	const Case cases[] = {
		{u"", true},     {u"*", true},       {u"**", false},    {u"a**", false},
		{u"a\\**", true}, {u"*?*", true},     {u"x**y", false},  {u"\\***", false},
		{nullptr, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ (CmRegularExpression::isValidPattern (c.pattern), c.valid) << ConstString (c.pattern).text8 ();
}

// The search remembers failures; it must answer exactly as the plain rules do.
TEST (CmRegularExpression, AnswersAsThePlainRules)
{
	// A fixed seed repeats the same draws on every run with the same standard library, so a
	// failure can be reproduced.
	std::mt19937 random (12345);
	// So few different units make matches, near misses and case differences frequent. The counts
	// passed to draw, 6 and 5, leave out the terminating 0 of the arrays.
	const char16 patternUnits[] = u"abA*?\\";
	const char16 textUnits[] = u"abA*?";
	auto draw = [&random] (const char16* units, size_t count, size_t maxLength) {
		std::u16string s (std::uniform_int_distribution<size_t> (0, maxLength) (random), u' ');
		for (char16& c : s)
			c = units[std::uniform_int_distribution<size_t> (0, count - 1) (random)];
		return s;
	};
	int32 checked = 0;
	int32 matched = 0;
	for (int32 n = 0; n < 20000; n++)
	{
		std::u16string pattern = draw (patternUnits, 6, 8);
		// An invalid pattern is compared as plain text, a rule plainMatch does not have, so such
		// draws are skipped.
		if (!CmRegularExpression::isValidPattern (pattern.c_str ()))
			continue;
		std::u16string text = draw (textUnits, 5, 8);
		// Alternates with the round, so both ways of comparing are tried.
		bool caseSensitive = n % 2 == 0;
		CmRegularExpression expression (pattern.c_str (), caseSensitive);
		bool expected = plainMatch (pattern, 0, text.c_str (), caseSensitive);
		ASSERT_EQ (expression.matches (text.c_str ()), expected)
		    << "pattern " << ConstString (pattern.c_str ()).text8 () << ", text " << ConstString (text.c_str ()).text8 ()
		    << (caseSensitive ? "" : ", any case");
		checked++;
		matched += expected;
	}
	// Enough of both answers to mean something.
	EXPECT_GT (checked, 5000);
	EXPECT_GT (matched, 500);
}

// Patterns whose stars and question marks would retry the same places again
// and again. A search without memory of its failures does not end here in any
// useful time.
TEST (CmRegularExpression, ManyWildcardsOverALongText)
{
	// Without a b in the text, a search that forgets its failures would try every way to place the
	// six a's among 20000 characters.
	std::u16string run (20000, u'a');
	CmRegularExpression stars (u"*a*a*a*a*a*a*b", true);
	EXPECT_FALSE (stars.matches (run.c_str ()));
	EXPECT_TRUE (stars.matches ((run + u"b").c_str ()));
	EXPECT_TRUE (stars.matches ((u"b" + run + u"b").c_str ()));
	CmRegularExpression anyCase (u"*A*A*A*A*A*A*B", false);
	EXPECT_FALSE (anyCase.matches (run.c_str ()));
	EXPECT_TRUE (anyCase.matches ((run + u"b").c_str ()));

	// Each of the 40 question marks may take one character or none, which makes 2 to the power of
	// 40 paths for a plain search.
	std::u16string marks (40, u'?');
	CmRegularExpression questions ((marks + u"b").c_str (), true);
	EXPECT_FALSE (questions.matches (std::u16string (40, u'a').c_str ()));
	// Twenty marks take an a each and the other twenty take nothing, before b matches.
	EXPECT_TRUE (questions.matches (std::u16string (20, u'a').append (u"b").c_str ()));
	// One a more than the 40 marks can take.
	EXPECT_FALSE (questions.matches (std::u16string (41, u'a').append (u"b").c_str ()));
}

// The search puts each star back after trying it, also when it answers from
// the middle of a star.
TEST (CmRegularExpression, MatchingLeavesThePatternAsItWas)
{
	CmRegularExpression expression (u"a*b?\\*c*", true);
	std::vector<uint8> before = storedForm (expression);
	// The first star takes xx, the question mark z, the escaped star the literal one, and the last
	// star yy.
	EXPECT_TRUE (expression.matches (u"axxbz*cyy"));
	EXPECT_FALSE (expression.matches (u"axxbz*"));
	// Here both stars and the question mark take nothing.
	EXPECT_TRUE (expression.matches (u"ab*c"));
	EXPECT_EQ (storedForm (expression), before);
	// Matching must also still work after the earlier calls, not just store the same bytes.
	EXPECT_TRUE (expression.matches (u"abq*cq"));
}

TEST (CmRegularExpression, StoredFormAndCopies)
{
	CmRegularExpression expression (u"Tr?ck*", false);
	std::vector<uint8> stored = storedForm (expression);
	// The text form (byte count, UTF-8, 0 and the marker), then the flag as int16.
	const std::vector<uint8> expected = {10, 0, 0, 0, 'T', 'r', '?', 'c', 'k', '*', 0, 0xEF, 0xBB, 0xBF, 0, 0};
	// The count of 10 covers six characters, the 0 and three marker bytes. The last two bytes are
	// the flag, 0 for any case.
	EXPECT_EQ (stored, expected);

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&expression));
	}
	stream->rewind ();
	CmOffsetArchive reader (stream, false, nullptr);
	// The caller owns the object read and releases it below.
	CmObject* object = reader.readObject ("CmRegularExpression");
	ASSERT_NE (object, nullptr);
	CmRegularExpression* read = static_cast<CmRegularExpression*> (object);
	EXPECT_TRUE (read->matches (u"TRACK 01"));
	EXPECT_TRUE (read->matches (u"trick"));
	// The question mark takes u, and then n does not match c.
	EXPECT_FALSE (read->matches (u"Trunk"));
	object->release ();

	CmObject* copy = expression.clone ();
	EXPECT_STREQ (copy->className (), "CmRegularExpression");
	EXPECT_EQ (storedForm (*static_cast<CmRegularExpression*> (copy)), stored);
	EXPECT_FALSE (copy->isEqual (&expression)) << "equal by identity only";
	copy->release ();

	// A narrow stored text (no UTF-8 marker) and a case-sensitive flag.
	TRefHolder<FMemoryStream> narrow (new FMemoryStream, false);
	// The count of 4 covers three characters and the terminating 0.
	narrow->writeInt32 (4);
	narrow->writeRaw ("a?c", 4);
	narrow->writeBool (true);
	narrow->rewind ();
	CmOffsetArchive narrowReader (narrow, false, nullptr);
	// Starts out ignoring case, so the refusal of ABC below shows that the stored flag replaced
	// this one.
	CmRegularExpression fromNarrow (u"", false);
	EXPECT_TRUE (fromNarrow.readFromStream (narrowReader));
	EXPECT_TRUE (fromNarrow.matches (u"abc"));
	EXPECT_FALSE (fromNarrow.matches (u"ABC"));

	// A text that cannot be read fails the read.
	TRefHolder<FMemoryStream> broken (new FMemoryStream, false);
	// Announces 100 bytes of text, but none follow.
	broken->writeInt32 (100);
	broken->rewind ();
	CmOffsetArchive brokenReader (broken, false, nullptr);
	EXPECT_FALSE (fromNarrow.readFromStream (brokenReader));
}

TEST (CmRegularExpression, ClassRecordCreatesAnEmptyCaseSensitivePattern)
{
	EXPECT_EQ (CmRegularExpression::metaClass.getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (CmRegularExpression::metaClass.getVersion (), 0);
	// castToCmObject only borrows, so the one release at the end gives back the reference from
	// creation.
	CmObject* object = castToCmObject (CmRegularExpression::metaClass.getCreateFunction () ());
	ASSERT_NE (object, nullptr);
	CmRegularExpression* created = static_cast<CmRegularExpression*> (object);
	EXPECT_TRUE (created->matches (u""));
	EXPECT_FALSE (created->matches (u"a"));
	std::vector<uint8> stored = storedForm (*created);
	// An empty text is stored as a count of 0 with neither terminator nor marker, followed by the
	// flag 1 for case-sensitive.
	EXPECT_EQ (stored, (std::vector<uint8> {0, 0, 0, 0, 1, 0}));
	object->release ();
}

TEST (CmRegularExpression, ExpressionCharacterClasses)
{
	struct Case
	{
		char8 c;
		// The cases expect 4 for white space, 2 for opening and 3 for closing brackets, 1 for
		// operators and the character 0, and 0 for the rest, including the question mark, percent
		// sign and caret.
		int32 kind;
	};
	const Case cases[] = {
		{' ', 4}, {'\t', 4}, {'\n', 4}, {'(', 2}, {'[', 2}, {'{', 2}, {')', 3}, {']', 3}, {'}', 3},
		{'+', 1}, {'-', 1}, {'*', 1}, {'/', 1}, {'&', 1}, {'|', 1}, {'=', 1}, {'<', 1}, {'>', 1},
		{'!', 1}, {'~', 1}, {0, 1},   {'a', 0}, {'7', 0}, {'?', 0}, {'%', 0}, {'^', 0},
	};
	// The message prints the character as a number, since a tab, a newline or 0 would not be
	// readable.
	for (const Case& c : cases)
		EXPECT_EQ (classifyExpressionChar (c.c), c.kind) << "character " << int (c.c);
}

} // namespace
