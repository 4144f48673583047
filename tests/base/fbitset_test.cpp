/*
 * Drives a bit set and an identifier allocator through their public calls and compares positions,
 * counts and raw words with values worked out by hand. Much of it turns on the gap between the bit
 * count and the 32-bit words that hold the bits: spare bits past the count can be ones, and
 * growing, shrinking, copying and comparing treat them differently. Tests build their own sets, so
 * their order is free. The one state they share is a static count of allocations to refuse, which
 * goes back to 0 as soon as the refused call is over.
 */
#include "base/fbitset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the runs of the change hook.
class CountingBitSet: public BitSet
{
public:
	using BitSet::BitSet;
	void changed () override { changes++; }
	int changes = 0;
};

// Asks just for positions below the bit count, so spare bits never appear in the list. Two sets
// can give equal lists here and still differ under operator ==.
std::vector<uint32> setBits (const BitSet& set)
{
	std::vector<uint32> bits;
	for (uint32 i = 0; i < set.getBitCount (); i++)
		if (set.getBit (i))
			bits.push_back (i);
	return bits;
}

// Both ends are included: range (0, 19) gives 20 values.
std::vector<uint32> range (uint32 first, uint32 last)
{
	std::vector<uint32> bits;
	for (uint32 i = first; i <= last; i++)
		bits.push_back (i);
	return bits;
}

//------------------------------------------------------------------------
// BitSet
//------------------------------------------------------------------------

TEST (BitSet, SearchesAnswerMinusTwoWithoutBitsAndMinusOneWhenNoneFits)
{
	BitSet none;
	EXPECT_EQ (none.findFirst (), -2);
	EXPECT_EQ (none.findFirstClear (), -2);
	EXPECT_EQ (none.findLast (), -2);
	EXPECT_TRUE (none.isEmpty ());
	EXPECT_FALSE (none.getBit (0));

	BitSet clear (10);
	EXPECT_EQ (clear.findFirst (), -1);
	EXPECT_EQ (clear.findFirstClear (), 0);
	EXPECT_EQ (clear.findLast (), -1);

	BitSet full (10);
	full.setAll ();
	EXPECT_EQ (full.findFirstClear (), -1);
	EXPECT_EQ (full.findFirst (), 0);
	EXPECT_EQ (full.findLast (), 9);
}

TEST (BitSet, SearchesAndCountsFindBitsAcrossWords)
{
	BitSet set (100);
	set.setBit (37);
	set.setBit (70);
	// 99 is 3 * 32 + 3, so this bit lies in the fourth word. Word 0 stays empty and the forward
	// search has to pass over it to reach 37 in word 1.
	set.setBit (99);
	EXPECT_EQ (set.findFirst (), 37);
	EXPECT_EQ (set.findLast (), 99);
	EXPECT_EQ (set.countBits (), 3u);
	// The argument is an exclusive limit: 70 leaves out bit 70 and counts 37 alone, 71 takes in
	// both. A limit beyond the end counts the whole set.
	EXPECT_EQ (set.countBits (70), 1u);
	EXPECT_EQ (set.countBits (71), 2u);
	EXPECT_EQ (set.countBits (1000), 3u);

	set.setAll ();
	set.clearBit (64);
	EXPECT_EQ (set.findFirstClear (), 64);
	EXPECT_EQ (set.countBits (), 99u);  // the spare bits of the last word do not count
}

TEST (BitSet, SetAllAlsoSetsTheSpareBitsOfTheLastWord)
{
	BitSet grown (10);
	grown.setAll ();
	// Both counts fit one word, so the ones that setAll left in places 10 to 19 become members.
	grown.setBitCount (20);
	EXPECT_EQ (setBits (grown), range (0, 19));

	BitSet wider (10);
	wider.setAll ();
	wider.setBitCount (40);
	// Growing to 40 adds a second word, which starts clear. The old word brings its spare ones
	// along, so the members end at 31.
	EXPECT_EQ (setBits (wider), range (0, 31));

	// Spare bits are ignored by isEmpty and the searches, but not by equality.
	BitSet cleared (10);
	cleared.setAll ();
	for (uint32 i = 0; i < 10; i++)
		cleared.clearBit (i);
	EXPECT_TRUE (cleared.isEmpty ());
	EXPECT_EQ (cleared.findFirst (), -1);
	EXPECT_EQ (cleared.findLast (), -1);
	EXPECT_TRUE (cleared != BitSet (10));

	BitSet byHand (10);
	for (uint32 i = 0; i < 10; i++)
		byHand.setBit (i);
	BitSet all (10);
	all.setAll ();
	EXPECT_EQ (setBits (byHand), setBits (all));
	EXPECT_FALSE (byHand == all);
}

TEST (BitSet, SetAndClearGrowTheSetPastItsEnd)
{
	BitSet cleared;
	// Clearing grows the set just as setting does: position 100 needs a count of 101, and 101 bits
	// need four words.
	cleared.clearBit (100);
	EXPECT_EQ (cleared.getBitCount (), 101u);
	EXPECT_EQ (cleared.getWordCount (), 4u);
	EXPECT_TRUE (cleared.isEmpty ());

	BitSet set (5);
	set.setBit (40);
	EXPECT_EQ (set.getBitCount (), 41u);
	EXPECT_TRUE (set.getBit (40));
	EXPECT_FALSE (set.getBit (41));

	set.toggleBit (40);
	EXPECT_FALSE (set.getBit (40));
	// The set grows first and the new bit starts clear, so toggling it sets it.
	set.toggleBit (50);
	EXPECT_EQ (set.getBitCount (), 51u);
	EXPECT_EQ (setBits (set), std::vector<uint32> {50});
}

TEST (BitSet, ShrinkingKeepsOrClearsBitsByWordCount)
{
	BitSet sameWord (20);
	sameWord.setAll ();
	sameWord.setBitCount (10);
	// Bits 10 to 19 are cleared; the spare bits from 20 up were never in the set.
	EXPECT_EQ (sameWord.getWord (0), 0xFFF003FFu);
	EXPECT_EQ (sameWord.getBitCount (), 10u);

	BitSet otherWords (40);
	otherWords.setAll ();
	// Going from two words to one keeps the remaining word as it is, with places 10 to 31 still
	// set. The shrink within one word above clears the dropped bits instead.
	otherWords.setBitCount (10);
	EXPECT_EQ (otherWords.getWordCount (), 1u);
	EXPECT_EQ (otherWords.getWord (0), 0xFFFFFFFFu);

	otherWords.setBitCount (0);
	EXPECT_EQ (otherWords.getWordCount (), 0u);
	EXPECT_EQ (otherWords.findFirst (), -2);
}

TEST (BitSet, HookRunsOnceForEachSingleOrWholeChange)
{
	CountingBitSet set (20);
	set.setBit (3);
	set.setBit (3);  // no change, still reported
	set.clearBit (7);
	set.toggleBit (3);
	set.clearAll ();
	set.setAll ();
	EXPECT_EQ (set.changes, 6);

	set.changes = 0;
	set.setBitCount (10);  // same word: one run per dropped bit
	EXPECT_EQ (set.changes, 10);

	// Resizes that change the word count, the word operators and setWord do not run the hook. 40
	// to 10 bits goes from two words to one, 10 to 100 from one to four. An override cannot count
	// on hearing of every change.
	CountingBitSet wide (40);
	wide.setBitCount (10);
	wide.setBitCount (100);
	BitSet other (100);
	wide |= other;
	wide &= other;
	wide ^= other;
	wide.setWord (0, 1);
	EXPECT_EQ (wide.changes, 0);
}

TEST (BitSet, WordOperatorsNeedEqualBitCounts)
{
	// 11 and 10 bits both fill one word, so the refusal below rests on the bit count and not on
	// the word count.
	BitSet a (11), b (11), ten (10);
	a.setBit (1);
	a.setBit (2);
	b.setBit (2);
	b.setBit (3);
	ten.setBit (9);

	BitSet orSet (a);
	orSet |= b;
	EXPECT_EQ (setBits (orSet), (std::vector<uint32> {1, 2, 3}));
	BitSet andSet (a);
	andSet &= b;
	EXPECT_EQ (setBits (andSet), std::vector<uint32> {2});
	BitSet xorSet (a);
	xorSet ^= b;
	EXPECT_EQ (setBits (xorSet), (std::vector<uint32> {1, 3}));

	BitSet unchanged (a);
	unchanged |= ten;
	unchanged ^= ten;
	unchanged &= ten;
	EXPECT_TRUE (unchanged == a);
}

TEST (BitSet, WordsReadAndWriteOnlyWithinTheSet)
{
	BitSet set (40);
	// Word 1 starts at bit 32 and 0x80 is its bit 7, which makes position 39, the last of the 40.
	set.setWord (1, 0x80);
	EXPECT_EQ (set.getWord (1), 0x80u);
	EXPECT_TRUE (set.getBit (39));
	// Word 2 lies past the end. Unlike setBit, setWord drops the write and does not grow the set.
	set.setWord (2, 1);
	EXPECT_EQ (set.getWord (2), 0u);
	EXPECT_EQ (set.getWordCount (), 2u);
}

TEST (BitSet, CopiesTakeTheCountAndEveryWord)
{
	BitSet source (40);
	source.setAll ();
	source.clearBit (5);

	BitSet copy (source);
	EXPECT_TRUE (copy == source);

	BitSet fewerWords (3);
	fewerWords = source;
	EXPECT_TRUE (fewerWords == source);

	// 50 and 40 bits both take two words, so here the target's word count already matches and just
	// the bit count has to fall.
	BitSet sameWords (50);
	sameWords.setBit (49);
	sameWords = source;
	EXPECT_TRUE (sameWords == source);
	EXPECT_EQ (sameWords.getBitCount (), 40u);

	BitSet& self = copy;
	copy = self;
	EXPECT_TRUE (copy == source);

	BitSet empty;
	copy = empty;
	EXPECT_EQ (copy.getBitCount (), 0u);
	EXPECT_EQ (copy.getWordCount (), 0u);
}

TEST (BitSet, WithoutWordsEveryBitReadsClearUntilAResizeSucceeds)
{
	BitSet set (10);
	set.setBit (2);
	// The resize from one word to four is the allocation that gets refused.
	BitSetTesting::failNextAllocations (1);
	set.setBitCount (100);
	BitSetTesting::failNextAllocations (0);

	// The new count is kept although the words are missing, and the word count follows from it.
	// The old content is lost, and writes have no effect until a later resize gets its memory.
	EXPECT_EQ (set.getBitCount (), 100u);
	EXPECT_EQ (set.getWordCount (), 4u);
	EXPECT_FALSE (set.getBit (2));
	set.setBit (5);
	set.setAll ();
	EXPECT_FALSE (set.getBit (5));
	EXPECT_TRUE (set.isEmpty ());
	EXPECT_EQ (set.findFirst (), -1);
	EXPECT_EQ (set.findFirstClear (), 0);
	EXPECT_TRUE (set == BitSet (100));

	set.setBitCount (200);
	set.setBit (150);
	EXPECT_TRUE (set.getBit (150));
	EXPECT_EQ (set.countBits (), 1u);
}

//------------------------------------------------------------------------
// IDSet
//------------------------------------------------------------------------

TEST (IDSet, HandsOutTheLowestFreeIdentifier)
{
	// An identifier is the base plus its bit position, so 100 stands for bit 0. The set starts
	// with one step of 256 free bits.
	IDSet ids (100, 256);
	EXPECT_EQ (ids.getBitCount (), 256u);
	EXPECT_EQ (ids.allocateId (), 100u);
	EXPECT_EQ (ids.allocateId (), 101u);
	EXPECT_EQ (ids.allocateId (), 102u);

	ids.freeId (101);
	EXPECT_EQ (ids.allocateId (), 101u);
	EXPECT_EQ (ids.allocateId (), 103u);

	ids.freeId (50);  // below the base: not one of the set's
	EXPECT_EQ (ids.countBits (), 4u);
}

TEST (IDSet, GrowsByItsStepWhenEveryIdentifierIsTaken)
{
	IDSet ids (100, 256);
	for (uint32 i = 0; i < 256; i++)
		ASSERT_EQ (ids.allocateId (), 100 + i);
	// The 256 identifiers fill positions 0 to 255. The next one needs position 256, so the set
	// grows by a step to 512 bits and answers 100 + 256.
	EXPECT_EQ (ids.allocateId (), 356u);
	EXPECT_EQ (ids.getBitCount (), 512u);
	EXPECT_EQ (ids.countBits (), 257u);

	// A step of 0 grows one identifier at a time.
	IDSet tight (1, 0);
	EXPECT_EQ (tight.getBitCount (), 0u);
	EXPECT_EQ (tight.allocateId (), 1u);
	EXPECT_EQ (tight.allocateId (), 2u);
	EXPECT_EQ (tight.getBitCount (), 2u);
}

TEST (IDSet, FreeingAnUnknownIdentifierGrowsTheSet)
{
	IDSet ids (10, 4);
	// 30 - 10 is position 20, and clearing it grows the set to 21 bits, regardless of the step of
	// 4. Nothing gets marked as taken, so 10 is still the first one handed out.
	ids.freeId (30);
	EXPECT_EQ (ids.getBitCount (), 21u);
	EXPECT_TRUE (ids.isEmpty ());
	EXPECT_EQ (ids.allocateId (), 10u);
}

} // namespace
