/*
 * Checks how a string matcher grades single candidates and how it filters a whole list of
 * described objects. Descriptions go into a list, the matcher turns that list into a separate
 * match list, and the tests read back texts, grades and positions. Reference counts tie these
 * together, so small scope guards release matchers and description lists, while match lists are
 * released by hand.
 */
#include "base/fstringmatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its references so tests can see what descriptions and matches hold.
class Described: public FObject
{
public:
	// The release result is the count after the temporary reference is gone, so reading it changes
	// nothing.
	int32 refs () { addRef (); return int32 (release ()); }
};

// Gives the set positions in ascending order, so a bit set can be compared with a plain list of
// indices.
std::vector<int32> setBits (const BitSet& bits)
{
	std::vector<int32> out;
	for (uint32 i = 0; i < bits.getBitCount (); i++)
		if (bits.getBit (i))
			out.push_back (int32 (i));
	return out;
}

// Gives back the created matcher's reference at scope end, even when a failed ASSERT leaves the
// test early. Copying a Matcher would release the same pointer twice.
struct Matcher
{
	explicit Matcher (const char16* search) : m (createStringMatcher (search)) {}
	~Matcher () { m->release (); }
	IStringMatcher* m;
};

struct List
{
	List () : l (createObjectDescriptionList ()) {}
	~List () { l->release (); }
	IObjectDescriptionList* l;
};

// A missing description becomes a visible marker, so a failed lookup shows as a text mismatch
// instead of a crash.
std::u16string matcherText (IObjectDescription* d)
{
	return d ? std::u16string (d->getText ()) : u"<null>";
}

} // namespace

TEST (FObjectDescription, HoldsTheObjectAndNeverANullText)
{
	Described object;
	{
		List list;
		EXPECT_TRUE (list.l->add (&object, nullptr, u"second"));
		// One reference belongs to the test, the other to the description. The inner scope ends
		// the list before the count is read again below.
		EXPECT_EQ (object.refs (), 2);
		IObjectDescription* d = list.l->getAt (0);
		ASSERT_NE (d, nullptr);
		EXPECT_EQ (d->getObject (), &object);
		EXPECT_EQ (std::u16string (d->getText ()), u"");
		EXPECT_EQ (std::u16string (d->getSecondText ()), u"second");
		EXPECT_EQ (list.l->getAt (-1), nullptr);
		EXPECT_EQ (list.l->getAt (1), nullptr);
		EXPECT_TRUE (list.l->add (nullptr, u"nothing", nullptr));
		EXPECT_EQ (list.l->getAt (1)->getObject (), nullptr);
	}
	EXPECT_EQ (object.refs (), 1);
}

TEST (FObjectDescription, AnswersItsInterfacesOnly)
{
	List list;
	void* out = nullptr;
	EXPECT_EQ (list.l->queryInterface (IObjectDescriptionList::iid, &out), kResultOk);
	// A successful query hands out a reference of its own, which must be given back.
	static_cast<FUnknown*> (out)->release ();
	EXPECT_EQ (list.l->queryInterface (IStringMatcher::iid, &out), kNoInterface);
}

TEST (FStringMatcher, GradesACandidate)
{
	struct Case
	{
		const char16* search;
		const char16* candidate;
		bool matches;
		int32 kind;
		int32 score;
		// Indices into the candidate, not the search text: "ab" sits at 1 and 2 in "cab". A match
		// at the beginning leaves them empty.
		std::vector<int32> positions;
	} cases[] = {
	    {u"ab", u"Abc", true, MatchResult::kBeginsWith, 0, {}},
	    {u"ab", u"cab", true, MatchResult::kContains, 0, {1, 2}},
	    {u"ab", u"xyz", false, 0, 0, {}},
	    {u"", u"anything", true, MatchResult::kBeginsWith, 0, {}},
	    {u"ab", u"", false, 0, 0, {}},
	    {u"tempo", u"Tmepo", true, MatchResult::kSimilar, 0, {0, 1, 2, 3, 4}},
	    {u"abc", u"axbxcx", true, MatchResult::kSimilar, 1, {0, 2, 4}},
	    // Only two positions whose character is in the search text.
	    {u"abc", u"axxbxx", false, 0, 0, {}},
	    // Distance 10 or more never matches.
	    {u"abc", u"abxxxxxxxxxxc", false, 0, 0, {}},
	};
	for (const Case& c : cases)
	{
		Matcher matcher (c.search);
		MatchResult r;
		SCOPED_TRACE (std::u16string (c.search).size ());
		ASSERT_EQ (matcher.m->match (c.candidate, &r), c.matches);
		// The result pointer is optional; without it the answer must be the same.
		EXPECT_EQ (matcher.m->match (c.candidate, nullptr), c.matches);
		if (!c.matches)
			continue;
		EXPECT_EQ (r.kind, c.kind);
		EXPECT_EQ (r.score, c.score);
		EXPECT_EQ (setBits (r.positions), c.positions);
	}
}

TEST (FStringMatcher, SimilarMatchesOnlyWhenNothingBeginsOrContains)
{
	List list;
	list.l->add (nullptr, u"axbxcx", nullptr);   // similar, score 1
	list.l->add (nullptr, u"zabcz", nullptr);    // contains
	list.l->add (nullptr, u"abcd", nullptr);     // begins with
	Matcher matcher (u"abc");
	IStringMatchList* result = matcher.m->matchList (list.l);
	ASSERT_NE (result, nullptr);
	// The similar candidate is dropped because better kinds were found, which leaves two of three.
	ASSERT_EQ (result->getCount (), 2);
	// Equal scores come out in the reverse order of the list.
	EXPECT_EQ (matcherText (result->getDescription (0)), u"abcd");
	EXPECT_EQ (matcherText (result->getDescription (1)), u"zabcz");
	EXPECT_EQ (result->getDescription (2), nullptr);
	EXPECT_EQ (result->getMatchResult (2), nullptr);
	result->release ();
}

TEST (FStringMatcher, KeepsOnlyTheBestSimilarScore)
{
	List list;
	list.l->add (nullptr, u"axbxcx", nullptr);  // score 1
	list.l->add (nullptr, u"bac", nullptr);     // distance 2, three positions: score 0
	list.l->add (nullptr, u"cab", nullptr);     // contains? no: "abc" is not in "cab"; similar
	list.l->add (nullptr, u"qqq", nullptr);     // nothing
	Matcher matcher (u"abc");
	IStringMatchList* result = matcher.m->matchList (list.l);
	ASSERT_NE (result, nullptr);
	// A lower score is better: axbxcx with score 1 gives way to the two entries with score 0, and
	// qqq does not match at all.
	ASSERT_EQ (result->getCount (), 2);
	EXPECT_EQ (matcherText (result->getDescription (0)), u"cab");
	EXPECT_EQ (matcherText (result->getDescription (1)), u"bac");
	for (int32 i = 0; i < 2; i++)
	{
		EXPECT_EQ (result->getMatchResult (i)->kind, MatchResult::kSimilar);
		EXPECT_EQ (result->getMatchResult (i)->score, 0);
	}
	result->release ();
}

TEST (FStringMatcher, AMatchListOutlivesTheDescriptionList)
{
	Described object;
	// Declared outside the block so that it is still there after the matcher and the description
	// list are gone.
	IStringMatchList* result = nullptr;
	{
		List list;
		list.l->add (&object, u"Track one", nullptr);
		list.l->add (&object, u"Other", nullptr);
		Matcher matcher (u"track");
		result = matcher.m->matchList (list.l);
		list.l->removeAll ();
		EXPECT_EQ (list.l->getCount (), 0);
	}
	ASSERT_NE (result, nullptr);
	ASSERT_EQ (result->getCount (), 1);
	EXPECT_EQ (matcherText (result->getDescription (0)), u"Track one");
	EXPECT_EQ (result->getDescription (0)->getObject (), &object);
	// The test holds one reference and the surviving description of "Track one" the other. "Other"
	// did not match, so its description no longer holds the object.
	EXPECT_EQ (object.refs (), 2);
	result->release ();
	EXPECT_EQ (object.refs (), 1);
}

TEST (FStringMatcher, EmptyResultIsAListNotNull)
{
	List list;
	Matcher matcher (u"zzz");
	IStringMatchList* result = matcher.m->matchList (list.l);
	// Callers can ask for the count without a null check, even when the source list itself is
	// empty.
	ASSERT_NE (result, nullptr);
	EXPECT_EQ (result->getCount (), 0);
	result->release ();
}
