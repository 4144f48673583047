#pragma once
// CmHashTable, the chained hash table of CmObject pointers, and its iterator.

#include "collect/cmcontainer.h"

class CmHashTableIterator;

// Places an element in a table of bucketCount buckets: an index from 0 to
// bucketCount - 1.
using CmHashFunction = int32 (*) (CmObject* object, int32 bucketCount);

// A set-like container that keeps duplicates: elements are spread over
// buckets by their hash (or the table's hash function) and found again by
// isEqual within their bucket. Within a bucket elements keep the order of
// adding. getSize answers the bucket count, getCount the elements. Identity
// object under the ownership modes of CmContainer; no locks. An element's hash
// must not change while it is stored.
class CmHashTable: public CmContainer
{
public:
	DECLARE_CMCLASS (CmHashTable, CmContainer)

	// Empty, not owning, not growing, no hash function. A count below 1
	// gives a table without buckets, which must not be given elements.
	explicit CmHashTable (int32 bucketCount);
	// The other's bucket count, growth flag and hash function, then copyFrom.
	CmHashTable (const CmHashTable& other);
	// As many buckets as the other has elements, then copyFrom.
	explicit CmHashTable (const CmContainer& other);
	// Empties this table, takes the other's hash function and bucket count and
	// copyFrom the other; the growth flag stays. Nothing for itself.
	CmHashTable& operator= (const CmHashTable& other);
	~CmHashTable () override;

	// The stored form of every container (mode, count, elements). Reading
	// adds the stored elements and leaves a table of one bucket.
	bool readFromStream (CmObjectArchive& archive) override;
	// A new table by the copy constructor; the caller owns it.
	CmObject* clone () override;

	int32 getSize () const override;
	int32 getCount () const override;
	bool isEmpty () const override;
	// Appends to the element's bucket; an element already stored is stored
	// again. With the growth flag, a table holding at least twice as many
	// elements as buckets first grows to ten times the buckets. False for null
	// and for a table without buckets.
	bool add (CmObject* object) override;
	// Removes the iterator's current element from the first bucket that holds
	// it; the iterator is then invalid.
	bool removeCurrent (CmIterator* iterator) override;
	// Removes the first element of the object's bucket that is equal to the
	// object (element->isEqual (object)), which need not be the object itself.
	bool remove (CmObject* object) override;
	bool removeAt (int32 index) override;
	void removeAll () override;
	// By position in iteration order, below getCount.
	CmObject* at (int32 index) const override;
	// The searches ask the elements: element->isEqual (object). find and
	// contains search the object's bucket only, occurrencesOf every bucket.
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	// Only the bucket the object's hash names now is searched.
	bool containsIdentical (CmObject* object) const override;
	int32 occurrencesOf (CmObject* object) const override;
	CmIterator* newIterator () const override;

	// Stored elements are not moved: set it while the table is empty, or
	// rehash afterwards. Null goes back to the elements' own hash.
	void setHashFunction (CmHashFunction function);
	CmHashFunction getHashFunction () const { return hashFunction; }
	// Moves every element to a new array of newBucketCount buckets (at least
	// 1), keeping the order of elements that share a bucket. False, table
	// unchanged, when the array cannot be allocated.
	bool rehash (int32 newBucketCount);
	// The growth flag; clear in a new table.
	void setGrowing (bool state) { growing = state; }
	bool isGrowing () const { return growing; }

protected:
	// One stored element with the filter it is searched by.
	struct Entry
	{
		CmObject* object;
		// The element's filterOf, kept so that a search passes over elements
		// of other hashes without asking them isEqual.
		uint32 filter;
	};

	// A bucket keeps its first element in place and the later ones, in the
	// order of adding, in an array of its own: a search reaches the first
	// element with the bucket and the others in one block, not node by node.
	struct Bucket
	{
		Entry first;
		int32 count;
		// count - 1 entries; room for at least extraCapacity (count - 1).
		Entry* more;

		const Entry& at (int32 i) const { return i == 0 ? first : more[i - 1]; }
		Entry& at (int32 i) { return i == 0 ? first : more[i - 1]; }
	};

	// Where an object goes and what it is searched by.
	struct Place
	{
		int32 bucket;   // for the current bucket count
		uint32 filter;
	};

	// The bucket count of the filter hash: a prime within the fast range of the
	// text hashes. Equal objects give equal hashes for any size, so unequal
	// filters rule out isEqual.
	static constexpr uint32 kFilterBuckets = 33554393;
	// The filter of an object whose hash cannot rule anything out: it is
	// compared with every element of its bucket by isEqual.
	static constexpr uint32 kAskAlways = 0;

	// Null for a count below 1 or when the heap is exhausted.
	static Bucket* allocateBuckets (int32 bucketCount);
	// The bucket index of the object for the current bucket count.
	int32 bucketOf (CmObject* object) const;
	// One more than the object's hash for kFilterBuckets, or kAskAlways
	// (with a hash function, and for an object hashed by its address).
	uint32 filterOf (CmObject* object) const;
	Place placeOf (CmObject* object) const { return Place {bucketOf (object), filterOf (object)}; }
	// Takes this very object out of the bucket, releasing it as the mode
	// says; false when the bucket does not hold it.
	bool unlink (Bucket& bucket, CmObject* object);
	// Appends an entry; false, bucket unchanged, when memory runs out.
	static bool append (Bucket& bucket, const Entry& entry);
	// Empties the bucket, then releases its elements as the mode says.
	void emptyBucket (Bucket& bucket);
	// Frees the array and the buckets' own blocks; the elements are left alone.
	void freeBuckets ();
	// The same for an array that is not the table's.
	static void freeArray (Bucket* array, int32 bucketCount);
	// The first element of the object's bucket that is equal to it.
	CmObject* findInBucket (CmObject* object) const;
	// The same at the object's place for the current count.
	CmObject* findInBucket (CmObject* object, const Place& place) const;
	// The same in the given bucket; the object's filter is worked out only
	// when the bucket holds more than one element.
	CmObject* findInBucket (CmObject* object, int32 bucket) const;
	// add without its null checks: the growth step, then appends the object
	// at its place for the current count. False when memory runs out.
	bool insert (CmObject* object, Place place);

	bool growing;
	int32 count;
	Bucket* buckets;
	CmHashFunction hashFunction;

	friend class CmHashTableIterator;
};
