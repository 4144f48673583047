/*
 * Checks a tokenizer that walks through one text and is handed its delimiter set anew on each
 * call. Calls within a test build on each other, since each token is taken from where the call
 * before stopped, and the character that ended it can be asked for afterwards. Running out of text
 * shows as an empty token with delimiter 0, not as an error. Copies, clones and a reset go back to
 * the first token, while equality, order and hash look at the text alone.
 */
#include "collect/cmtokens.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <string>

namespace cmtokens_test {

namespace {

std::u16string next (CmTokens& tokens, const char16* delimiters)
{
	return tokens.nextToken (delimiters);
}

} // namespace

TEST (CmTokens, SkipsDelimiterRunsAndReportsTheDelimiterThatEndedEachToken)
{
	CmTokens tokens (u",a,,b,");
	EXPECT_EQ (tokens.getLastDelimiter (), u'\n') << "a line feed before the first call";

	struct Step
	{
		std::u16string token;
		char16 lastDelimiter;
	};
	// The comma that ends a token stays ahead of the position, so the next call skips it first.
	// That is why the third call still has a comma to skip after b and reports it, and only the
	// fourth reports 0.
	const Step steps[] = {
	    {u"a", u','},
	    {u"b", u','},
	    {u"", u','},  // only skips the trailing comma
	    {u"", 0},
	    {u"", 0},
	};
	int call = 0;
	for (const Step& step : steps)
	{
		SCOPED_TRACE (++call);
		EXPECT_EQ (next (tokens, u","), step.token);
		EXPECT_EQ (tokens.getLastDelimiter (), step.lastDelimiter);
	}
}

TEST (CmTokens, TheEndOfTheTextEndsTheLastTokenWithDelimiterZero)
{
	CmTokens tokens (u"x y");
	EXPECT_EQ (next (tokens, u" "), u"x");
	EXPECT_EQ (tokens.getLastDelimiter (), u' ');
	EXPECT_EQ (next (tokens, u" "), u"y");
	EXPECT_EQ (tokens.getLastDelimiter (), 0);
}

TEST (CmTokens, EachCallUsesOnlyTheDelimitersItIsGiven)
{
	CmTokens tokens (u"a=1;b=2");
	EXPECT_EQ (next (tokens, u"="), u"a");
	// This set has to contain '=' again: the position still stands in front of it, and only a
	// delimiter of the current call is skipped. Then 1 runs up to the ';'.
	EXPECT_EQ (next (tokens, u";="), u"1");
	EXPECT_EQ (tokens.getLastDelimiter (), u';');
	EXPECT_EQ (next (tokens, u";"), u"b=2") << "'=' is no delimiter in this call";
	EXPECT_EQ (tokens.getLastDelimiter (), 0);

	CmTokens whole (u"one, two");
	EXPECT_EQ (next (whole, u""), u"one, two") << "an empty set takes the whole rest";
	EXPECT_EQ (next (whole, u""), u"");
	CmTokens exact (u"aAbB");
	EXPECT_EQ (next (exact, u"A"), u"a") << "delimiters compare exactly, without case folding";
	EXPECT_EQ (next (exact, u"A"), u"bB");
}

TEST (CmTokens, AnEmptyTextGivesTheEmptyTextAtOnce)
{
	CmTokens empty (u"");
	EXPECT_EQ (next (empty, u","), u"");
	EXPECT_EQ (empty.getLastDelimiter (), 0);
	CmTokens none (nullptr);
	EXPECT_EQ (next (none, u","), u"");
	CmTokens defaulted;
	EXPECT_EQ (next (defaulted, u","), u"");
}

TEST (CmTokens, ResetAndCopiesStartAgainAtTheFirstToken)
{
	CmTokens tokens (u"p/q/r");
	EXPECT_EQ (next (tokens, u"/"), u"p");
	EXPECT_EQ (next (tokens, u"/"), u"q");

	// The copy takes over the last delimiter, the '/' after q, but not the place in the text.
	CmTokens copy (tokens);
	EXPECT_EQ (copy.getLastDelimiter (), u'/');
	EXPECT_EQ (next (copy, u"/"), u"p");
	EXPECT_EQ (next (tokens, u"/"), u"r") << "the original keeps its place";

	CmTokens assigned (u"other");
	assigned = tokens;
	EXPECT_EQ (next (assigned, u"/"), u"p");

	// With false the holder takes over the reference that the clone came with and adds none.
	TRefHolder<CmObject> clone (tokens.clone (), false);
	ASSERT_NE (castToCmTokens (clone), nullptr);
	EXPECT_EQ (next (*castToCmTokens (clone), u"/"), u"p");

	tokens.reset ();
	EXPECT_EQ (next (tokens, u"/"), u"p");
}

TEST (CmTokens, ComparesAndHashesByItsText)
{
	CmTokens a (u"a,b");
	CmTokens same (u"a,b");
	CmTokens later (u"b");
	next (same, u",");  // the place in the text does not count
	EXPECT_TRUE (a.isEqual (&same));
	EXPECT_FALSE (a.isEqual (&later));
	EXPECT_EQ (a.compare (&same), 0);
	EXPECT_LT (a.compare (&later), 0);
	EXPECT_GT (later.compare (&a), 0);
	EXPECT_EQ (a.hash (101), same.hash (101));

	CmString text (u"a,b");
	EXPECT_FALSE (a.isEqual (&text)) << "a string with the same text is no tokenizer";
	EXPECT_EQ (castToCmTokens (&text), nullptr);
	EXPECT_EQ (castToCmTokens (nullptr), nullptr);
}

TEST (CmTokens, IsCreatedByItsClassName)
{
	EXPECT_TRUE (CmTokens ().isKindOf ("CmObject"));
	// isA asks for the exact class, isKindOf also accepts a base class.
	EXPECT_FALSE (CmTokens ().isA ("CmObject"));
	TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance ("CmTokens"), false);
	CmTokens* tokens = castToCmTokens (castToCmObject (made));
	ASSERT_NE (tokens, nullptr);
	EXPECT_EQ (next (*tokens, u","), u"");
}

} // namespace cmtokens_test
