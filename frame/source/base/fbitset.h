#pragma once
// BitSet, a resizable set of bits with a change hook, and IDSet, which hands out
// small integer identifiers above a base value.

#include "base/ftypes.h"

// A plain object (not an FObject) that owns its words; copies copy them. Bit i
// lies in word i / 32 at bit i % 32. Setting or clearing a bit past the end
// grows the set. No lock: one thread at a time.
//
// When the words for a new size cannot be allocated the set keeps its new size
// without words: every bit reads as clear and setting bits has no effect until
// a later resize succeeds.
class BitSet
{
public:
	BitSet ();
	explicit BitSet (uint32 bitCount);  // all clear
	BitSet (const BitSet& other);
	virtual ~BitSet ();

	// Runs once after setBit, clearBit, toggleBit, clearAll, setAll and the
	// identifier operations of IDSet, even when no bit changed; setBitCount runs
	// it once per bit it drops within the last word. Does nothing here.
	virtual void changed ();

	BitSet& operator= (const BitSet& other);

	// Growing keeps the bits; bits of the last kept word past n keep their values.
	void setBitCount (uint32 n);
	uint32 getBitCount () const { return bitCount; }
	uint32 getWordCount () const { return wordCount; }

	bool getBit (uint32 i) const;  // false past the end
	void setBit (uint32 i);
	void clearBit (uint32 i);
	void toggleBit (uint32 i);
	void clearAll ();
	// Sets every bit of every word, the spare bits past the bit count included.
	void setAll ();
	// True when no bit below the bit count is set; spare bits do not count.
	bool isEmpty () const;
	// Set bits among the first n; the largest uint32 counts the whole set.
	uint32 countBits (uint32 n = 0xFFFFFFFF) const;
	// Bit indexes; -1 when there is none, -2 for a set of no bits.
	int32 findFirst () const;
	int32 findFirstClear () const;
	int32 findLast () const;
	uint32 getWord (uint32 w) const;  // 0 past the end
	void setWord (uint32 w, uint32 value);  // nothing past the end

	// Equal bit counts and equal words, spare bits included.
	bool operator== (const BitSet& other) const;
	bool operator!= (const BitSet& other) const { return !(*this == other); }
	// Word by word, only between sets of the same bit count (otherwise nothing
	// changes); the hook does not run.
	BitSet& operator&= (const BitSet& other);
	BitSet& operator|= (const BitSet& other);
	BitSet& operator^= (const BitSet& other);

protected:
	// Sets or clears bit i, growing to i + 1 bits first; no hook.
	void storeBit (uint32 i, bool value);

	uint32 bitCount;
	uint32 wordCount;  // (bitCount + 31) / 32
	uint32* words;     // null when wordCount is 0 or the allocation failed
};

// Identifiers baseId + i for the bits i of the set; the lowest free one is handed
// out first. When every identifier is taken the set grows by idGrowStep bits.
class IDSet: public BitSet
{
public:
	IDSet (uint32 baseId, uint32 idGrowStep);

	uint32 allocateId ();
	// An id below the base is not one of the set's and is ignored.
	void freeId (uint32 id);

protected:
	uint32 baseId;
	uint32 idGrowStep;
};

// Test control: the next count word allocations of BitSet fail as if the heap
// were exhausted. Only tests call it.
namespace BitSetTesting {
void failNextAllocations (int32 count);
}
