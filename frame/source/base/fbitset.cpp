/*
 * Stores bits in an array of 32-bit words and builds an identifier allocator on top of it.
 * Single-bit writes go through storeBit, which grows the set by way of setBitCount, and the public
 * mutators then call the changed hook. The bit count can be nonzero while the words are null after
 * a failed allocation, so readers test the pointer or go through getBit or getWord. Spare bits
 * past the count may hold ones, so counts and searches stop at the count.
 */
#include "base/fbitset.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr uint32 kAllBits = 0xFFFFFFFF;

std::atomic<int32> gFailingAllocations {0};

uint32* allocateWords (uint32 count)
{
	// A failed exchange reloads left, so concurrent callers each use up one requested failure and
	// the counter stops at zero.
	int32 left = gFailingAllocations.load (std::memory_order_relaxed);
	while (left > 0)
	{
		if (gFailingAllocations.compare_exchange_weak (left, left - 1, std::memory_order_relaxed))
			return nullptr;
	}
	uint32* words = new (std::nothrow) uint32[count];
	if (words)
		memset (words, 0, count * sizeof (uint32));
	return words;
}

uint32 wordsFor (uint32 bits)
{
	// The sum is made in 64 bits because adding 31 to a count near the top of uint32 would wrap.
	// 33 bits give 64 / 32 = 2 words.
	return static_cast<uint32> ((static_cast<uint64> (bits) + 31) / 32);
}

// The bits of the last word that lie below bitCount.
uint32 lastWordMask (uint32 bitCount)
{
	// For 35 bits, used is 3 and the mask is 7. A multiple of 32 fills its last word, so the whole
	// word counts.
	uint32 used = bitCount % 32;
	return used == 0 ? kAllBits : (1u << used) - 1;
}

} // namespace

namespace BitSetTesting {
void failNextAllocations (int32 count)
{
	gFailingAllocations.store (count, std::memory_order_relaxed);
}
} // namespace BitSetTesting

//------------------------------------------------------------------------
// BitSet
//------------------------------------------------------------------------

BitSet::BitSet () : bitCount (0), wordCount (0), words (nullptr) {}

BitSet::BitSet (uint32 n) : BitSet ()
{
	setBitCount (n);
}

BitSet::BitSet (const BitSet& other) : BitSet ()
{
	setBitCount (other.bitCount);
	if (words && other.words)
		memcpy (words, other.words, wordCount * sizeof (uint32));
}

BitSet::~BitSet ()
{
	delete[] words;
}

void BitSet::changed () {}

BitSet& BitSet::operator= (const BitSet& other)
{
	if (&other == this)
		return *this;
	// Dropping the old words first keeps setBitCount from copying bits that are about to be
	// overwritten.
	if (wordCount != other.wordCount)
	{
		delete[] words;
		words = nullptr;
		wordCount = 0;
		bitCount = 0;
	}
	setBitCount (other.bitCount);
	if (words && other.words)
		memcpy (words, other.words, wordCount * sizeof (uint32));
	else if (words)
		memset (words, 0, wordCount * sizeof (uint32));
	return *this;
}

void BitSet::setBitCount (uint32 n)
{
	if (n == 0)
	{
		delete[] words;
		words = nullptr;
		bitCount = 0;
		wordCount = 0;
		return;
	}

	uint32 needed = wordsFor (n);
	if (needed == wordCount)
	{
		// The count is lowered only after this loop. Were it lowered first, storeBit would find
		// each index past the end and grow the set again.
		if (n < bitCount)
		{
			// One by one, so that a subclass sees each dropped bit go.
			for (uint32 i = n; i < bitCount; i++)
				clearBit (i);
		}
		// Spare bits become visible as the count rises: after setAll on 5 bits, growing to 10
		// shows bits 5 to 9 set.
		bitCount = n;
		return;
	}

	// Going from 40 to 70 bits allocates three zeroed words and copies two. If allocation fails,
	// the old words are still released and the new counts kept.
	uint32* grown = allocateWords (needed);
	if (grown && words)
		memcpy (grown, words, (needed < wordCount ? needed : wordCount) * sizeof (uint32));
	delete[] words;
	words = grown;
	wordCount = needed;
	bitCount = n;
}

bool BitSet::getBit (uint32 i) const
{
	if (!words || i >= bitCount)
		return false;
	return (words[i / 32] >> (i % 32)) & 1;
}

void BitSet::storeBit (uint32 i, bool value)
{
	if (i >= bitCount)
	{
		// The last index has no count that holds it.
		if (i == kAllBits)
			return;
		// For index 0xFFFFFFFF, i + 1 would wrap to 0 and empty the set, hence the check above.
		setBitCount (i + 1);
	}
	if (!words)
		return;
	uint32 mask = 1u << (i % 32);
	if (value)
		words[i / 32] |= mask;
	else
		words[i / 32] &= ~mask;
}

void BitSet::setBit (uint32 i)
{
	storeBit (i, true);
	changed ();
}

void BitSet::clearBit (uint32 i)
{
	storeBit (i, false);
	changed ();
}

void BitSet::toggleBit (uint32 i)
{
	storeBit (i, !getBit (i));
	changed ();
}

void BitSet::clearAll ()
{
	if (words)
		memset (words, 0, wordCount * sizeof (uint32));
	changed ();
}

void BitSet::setAll ()
{
	if (words)
		memset (words, 0xFF, wordCount * sizeof (uint32));
	changed ();
}

bool BitSet::isEmpty () const
{
	return countBits (kAllBits) == 0;
}

uint32 BitSet::countBits (uint32 n) const
{
	if (!words)
		return 0;
	if (n > bitCount)
		n = bitCount;
	uint32 count = 0;
	uint32 whole = n / 32;
	for (uint32 w = 0; w < whole; w++)
		count += static_cast<uint32> (std::popcount (words[w]));
	// When n is a multiple of 32 there is no partial word, and words[whole] could lie past the
	// array. For n = 40, one whole word is counted, then the low 8 bits of the next.
	if (n % 32 != 0)
		count += static_cast<uint32> (std::popcount (words[whole] & lastWordMask (n)));
	return count;
}

int32 BitSet::findFirst () const
{
	if (bitCount == 0)
		return -2;
	if (!words)
		return -1;
	for (uint32 w = 0; w < wordCount; w++)
	{
		if (words[w] == 0)
			continue;
		// Spare bits past the count may be set (setAll), so the bound is checked.
		for (uint32 i = w * 32; i < bitCount && i < (w + 1) * 32; i++)
			if (getBit (i))
				return static_cast<int32> (i);
	}
	return -1;
}

int32 BitSet::findFirstClear () const
{
	if (bitCount == 0)
		return -2;
	if (!words)
		return 0;
	for (uint32 w = 0; w < wordCount; w++)
	{
		if (words[w] == kAllBits)
			continue;
		// With 5 bits all set the word is 0x1F, not full, so it is scanned. The bound stops at bit
		// 4 and the answer is -1, not 5.
		for (uint32 i = w * 32; i < bitCount && i < (w + 1) * 32; i++)
			if (!getBit (i))
				return static_cast<int32> (i);
	}
	return -1;
}

int32 BitSet::findLast () const
{
	if (bitCount == 0)
		return -2;
	for (uint32 i = bitCount; i-- > 0;)
		if (getBit (i))
			return static_cast<int32> (i);
	return -1;
}

uint32 BitSet::getWord (uint32 w) const
{
	return words && w < wordCount ? words[w] : 0;
}

void BitSet::setWord (uint32 w, uint32 value)
{
	if (words && w < wordCount)
		words[w] = value;
}

bool BitSet::operator== (const BitSet& other) const
{
	if (bitCount != other.bitCount)
		return false;
	// A set whose words could not be allocated reads as all clear.
	for (uint32 w = 0; w < wordCount; w++)
		if (getWord (w) != other.getWord (w))
			return false;
	return true;
}

BitSet& BitSet::operator&= (const BitSet& other)
{
	// Equal bit counts imply equal word counts. An operand without words supplies zeros, so this
	// clears every bit, while the other two operators then change nothing.
	if (bitCount == other.bitCount && words)
		for (uint32 w = 0; w < wordCount; w++)
			words[w] &= other.getWord (w);
	return *this;
}

BitSet& BitSet::operator|= (const BitSet& other)
{
	if (bitCount == other.bitCount && words)
		for (uint32 w = 0; w < wordCount; w++)
			words[w] |= other.getWord (w);
	return *this;
}

BitSet& BitSet::operator^= (const BitSet& other)
{
	if (bitCount == other.bitCount && words)
		for (uint32 w = 0; w < wordCount; w++)
			words[w] ^= other.getWord (w);
	return *this;
}

//------------------------------------------------------------------------
// IDSet
//------------------------------------------------------------------------

IDSet::IDSet (uint32 baseId, uint32 idGrowStep) : BitSet (idGrowStep), baseId (baseId), idGrowStep (idGrowStep) {}

uint32 IDSet::allocateId ()
{
	int32 found = findFirstClear ();
	uint32 i;
	if (found >= 0)
		i = static_cast<uint32> (found);
	else
	{
		// Reached for a full set (-1) and for one of no bits (-2). With base 100, step 4 and four
		// identifiers taken, i is 4, the set grows to 8 bits and 104 is returned.
		i = bitCount;
		setBitCount (bitCount + idGrowStep);
		// A step of 0 grows by nothing; the one bit needed is added then.
		if (i >= bitCount)
			setBitCount (i + 1);
	}
	storeBit (i, true);
	changed ();
	return baseId + i;
}

void IDSet::freeId (uint32 id)
{
	if (id < baseId)
		return;
	// The guard above keeps this unsigned subtraction from wrapping to a huge index.
	clearBit (id - baseId);
}
