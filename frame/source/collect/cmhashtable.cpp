#include "collect/cmhashtable.h"

#include "collect/cmdictionary.h"

#include "base/fclassregistry.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Walks the buckets in index order and each bucket from its first element;
// empty buckets are passed over by their count.
class CmHashTableIterator: public CmIterator
{
public:
	explicit CmHashTableIterator (const CmHashTable* table)
	: CmIterator (table), table (table), bucket (0), position (-1)
	{
		first ();
	}

	bool done () const override { return position < 0; }

	CmObject* next () override
	{
		CmObject* object = current ();
		if (!object)
			return nullptr;
		if (position + 1 < table->buckets[bucket].count)
			position++;
		else
			moveToBucketFrom (bucket + 1, true);
		return object;
	}

	CmObject* previous () override
	{
		CmObject* object = current ();
		if (!object)
			return nullptr;
		if (position > 0)
			position--;
		else
			moveToBucketFrom (bucket - 1, false);
		return object;
	}

	CmObject* current () const override
	{
		return position >= 0 && position < table->buckets[bucket].count ? table->buckets[bucket].at (position).object
		                                                                 : nullptr;
	}
	void first () override { moveToBucketFrom (0, true); }
	void last () override { moveToBucketFrom (table->size - 1, false); }

private:
	// To the first element (forward) or the last element (backward) of the
	// nearest non-empty bucket from index on; none when there is none.
	void moveToBucketFrom (int32 index, bool forward)
	{
		position = -1;
		if (!table->buckets)
			return;
		for (; index >= 0 && index < table->size; index += forward ? 1 : -1)
		{
			int32 count = table->buckets[index].count;
			if (count != 0)
			{
				bucket = index;
				position = forward ? 0 : count - 1;
				return;
			}
		}
	}

	const CmHashTable* table;
	int32 bucket;
	int32 position; // in the bucket; -1 when there is no current element
};

namespace {

// isKindOf "CmAssociation", asked once per class in a row rather than once per
// search.
bool isAssociation (CmObject* object)
{
	thread_local KindOfMemo memo;
	return memo.isKindOf (object, CmAssociation::classID ());
}

FUnknown* createTable ()
{
	return static_cast<FObject*> (new (std::nothrow) CmHashTable (10));
}

} // namespace

MetaClass CmHashTable::metaClass ("CmHashTable", &createTable, nullptr, &CmContainer::metaClass);

CmHashTable::CmHashTable (int32 bucketCount)
: growing (false), count (0), buckets (allocateBuckets (bucketCount)), hashFunction (nullptr)
{
	size = buckets ? bucketCount : 0;
}

CmHashTable::CmHashTable (const CmHashTable& other)
: CmContainer (), growing (other.growing), count (0), buckets (allocateBuckets (other.size)),
  hashFunction (other.hashFunction)
{
	size = buckets ? other.size : 0;
	copyFrom (other);
}

CmHashTable::CmHashTable (const CmContainer& other)
: growing (false), count (0), buckets (allocateBuckets (other.getCount ())), hashFunction (nullptr)
{
	size = buckets ? other.getCount () : 0;
	copyFrom (other);
}

CmHashTable& CmHashTable::operator= (const CmHashTable& other)
{
	if (&other == this)
		return *this;
	removeAll ();
	freeBuckets ();
	hashFunction = other.hashFunction;
	buckets = allocateBuckets (other.size);
	size = buckets ? other.size : 0;
	copyFrom (other);
	return *this;
}

CmHashTable::~CmHashTable ()
{
	removeAll ();
	freeBuckets ();
}

CmHashTable::Bucket* CmHashTable::allocateBuckets (int32 bucketCount)
{
	if (bucketCount < 1)
		return nullptr;
	return new (std::nothrow) Bucket[bucketCount] ();
}

void CmHashTable::freeArray (Bucket* array, int32 bucketCount)
{
	for (int32 i = 0; array && i < bucketCount; i++)
		std::free (array[i].more);
	delete[] array;
}

void CmHashTable::freeBuckets ()
{
	freeArray (buckets, size);
	buckets = nullptr;
	size = 0;
	count = 0;
}

bool CmHashTable::append (Bucket& bucket, const Entry& entry)
{
	if (bucket.count == 0)
	{
		bucket.first = entry;
		bucket.count = 1;
		return true;
	}
	// The block holds a power of two of entries and doubles when full.
	uint32 extra = static_cast<uint32> (bucket.count - 1);
	if (extra == 0 || std::has_single_bit (extra))
	{
		void* grown = std::realloc (bucket.more, sizeof (Entry) * (extra == 0 ? 1 : 2 * size_t (extra)));
		if (!grown)
			return false;
		bucket.more = static_cast<Entry*> (grown);
	}
	bucket.more[extra] = entry;
	bucket.count++;
	return true;
}

int32 CmHashTable::bucketOf (CmObject* object) const
{
	int32 index = hashFunction ? hashFunction (object, size) : static_cast<int32> (object->hash (static_cast<uint32> (size)));
	// A hash out of range is the element's fault, but must not reach outside
	// the array.
	if (index < 0 || index >= size)
		index = static_cast<int32> (static_cast<uint32> (index) % static_cast<uint32> (size));
	return index;
}

uint32 CmHashTable::filterOf (CmObject* object) const
{
	// A hash function need not tell unequal elements apart beyond the
	// buckets; they are all asked.
	if (hashFunction)
		return kAskAlways;
	// An object hashed by its address, as CmObject hashes, may still be equal
	// to objects at other addresses; it is asked as well. An association
	// hashes by its key.
	CmObject* hashed = object;
	if (isAssociation (object))
		hashed = static_cast<CmAssociation*> (object)->getKey ();
	if (!hashed)
		return kAskAlways;
	uint32 hash = object->hash (kFilterBuckets);
	uint64 address = reinterpret_cast<uintptr_t> (hashed);
	if (hash >= kFilterBuckets || hash == (address >> 4) % kFilterBuckets)
		return kAskAlways;
	return hash + 1;
}

bool CmHashTable::readFromStream (CmObjectArchive& archive)
{
	// One bucket from the start, so that a table without buckets can take the
	// elements; their order is the stored order.
	if (size != 1 && !rehash (1))
		return false;
	bool result = CmContainer::readFromStream (archive);
	if (size != 1)
		rehash (1);
	return result;
}

CmObject* CmHashTable::clone ()
{
	return new (std::nothrow) CmHashTable (*this);
}

int32 CmHashTable::getSize () const
{
	return size;
}

int32 CmHashTable::getCount () const
{
	return count;
}

bool CmHashTable::isEmpty () const
{
	return count == 0;
}

bool CmHashTable::add (CmObject* object)
{
	if (!object || !buckets || wouldOwnItself (object))
		return false;
	return insert (object, placeOf (object));
}

bool CmHashTable::insert (CmObject* object, Place place)
{
	// On a failed rehash the old buckets serve on, and so does the place.
	if (growing && count / size >= 2 && size <= std::numeric_limits<int32>::max () / 10 && rehash (size * 10))
		place.bucket = bucketOf (object);
	if (!append (buckets[place.bucket], Entry {object, place.filter}))
		return false;
	count++;
	retainElement (object);
	return true;
}

bool CmHashTable::rehash (int32 newBucketCount)
{
	if (newBucketCount < 1)
		newBucketCount = 1;
	Bucket* fresh = allocateBuckets (newBucketCount);
	if (!fresh)
		return false;

	// The elements move over in iteration order, so that elements that share
	// a new bucket keep their order.
	Bucket* old = buckets;
	int32 oldSize = size;
	buckets = fresh;
	size = newBucketCount;
	int32 moved = 0;
	for (int32 i = 0; old && i < oldSize; i++)
		for (int32 j = 0; j < old[i].count; j++)
		{
			const Entry& entry = old[i].at (j);
			if (!append (buckets[bucketOf (entry.object)], entry))
			{
				freeArray (fresh, newBucketCount);
				buckets = old;
				size = oldSize;
				return false;
			}
			moved++;
		}
	freeArray (old, oldSize);
	count = moved;
	return true;
}

void CmHashTable::setHashFunction (CmHashFunction function)
{
	hashFunction = function;
	// The elements stay in their buckets until a rehash; their filters follow
	// the function at once.
	for (int32 i = 0; buckets && i < size; i++)
		for (int32 j = 0; j < buckets[i].count; j++)
		{
			Entry& entry = buckets[i].at (j);
			entry.filter = filterOf (entry.object);
		}
}

bool CmHashTable::unlink (Bucket& bucket, CmObject* object)
{
	int32 i = 0;
	while (i < bucket.count && bucket.at (i).object != object)
		i++;
	if (i == bucket.count)
		return false;
	// The later entries close up, keeping their order.
	int32 extra = bucket.count - 1;
	if (i == 0 && extra > 0)
		bucket.first = bucket.more[0];
	int32 from = i == 0 ? 1 : i;
	if (extra > from)
		std::memmove (bucket.more + from - 1, bucket.more + from, sizeof (Entry) * (extra - from));
	bucket.count--;
	if (bucket.count <= 1)
	{
		std::free (bucket.more);
		bucket.more = nullptr;
	}
	if (bucket.count == 0)
		bucket.first = Entry {};
	count--;
	// Last, once the table is whole again: the release may destroy the object.
	releaseElement (object);
	return true;
}

void CmHashTable::emptyBucket (Bucket& bucket)
{
	// The bucket is empty before the first release, which may reach back into
	// the table.
	Entry first = bucket.first;
	Entry* more = bucket.more;
	int32 taken = bucket.count;
	count -= taken;
	bucket = Bucket {};
	if (taken > 0)
		releaseElement (first.object);
	for (int32 j = 0; j + 1 < taken; j++)
		releaseElement (more[j].object);
	std::free (more);
}

bool CmHashTable::removeCurrent (CmIterator* iterator)
{
	CmObject* object = iterator ? iterator->current () : nullptr;
	if (!object)
		return false;
	for (int32 i = 0; buckets && i < size; i++)
		if (unlink (buckets[i], object))
			return true;
	return false;
}

bool CmHashTable::remove (CmObject* object)
{
	if (!object || !buckets)
		return false;
	int32 bucket = bucketOf (object);
	CmObject* stored = findInBucket (object, bucket);
	return stored && unlink (buckets[bucket], stored);
}

bool CmHashTable::removeAt (int32 index)
{
	CmObject* object = at (index);
	if (!object)
		return false;
	for (int32 i = 0; i < size; i++)
		if (unlink (buckets[i], object))
			return true;
	return false;
}

void CmHashTable::removeAll ()
{
	for (int32 i = 0; buckets && i < size; i++)
		emptyBucket (buckets[i]);
	count = 0;
}

CmObject* CmHashTable::at (int32 index) const
{
	// Bounded by the elements: the size field holds the bucket count.
	if (index < 0 || index >= count)
		return nullptr;
	CmHashTableIterator iterator (this);
	return iterator.forward (index);
}

CmObject* CmHashTable::findInBucket (CmObject* object) const
{
	if (!object || !buckets)
		return nullptr;
	return findInBucket (object, bucketOf (object));
}

CmObject* CmHashTable::findInBucket (CmObject* object, int32 bucket) const
{
	const Bucket& b = buckets[bucket];
	if (b.count == 0)
		return nullptr;
	// A lone element is asked at once: its filter could spare that one isEqual
	// only at the price of hashing the object a second time.
	if (b.count == 1)
		return b.first.object->isEqual (object) ? b.first.object : nullptr;
	return findInBucket (object, Place {bucket, filterOf (object)});
}

CmObject* CmHashTable::findInBucket (CmObject* object, const Place& place) const
{
	const Bucket& b = buckets[place.bucket];
	auto matches = [&] (const Entry& entry) {
		return (entry.filter == place.filter || entry.filter == kAskAlways || place.filter == kAskAlways)
		       && entry.object->isEqual (object);
	};
	if (b.count == 0)
		return nullptr;
	if (matches (b.first))
		return b.first.object;
	for (const Entry *entry = b.more, *end = b.more + (b.count - 1); entry < end; ++entry)
		if (matches (*entry))
			return entry->object;
	return nullptr;
}

CmObject* CmHashTable::find (CmObject* object) const
{
	return findInBucket (object);
}

bool CmHashTable::contains (CmObject* object) const
{
	return findInBucket (object) != nullptr;
}

bool CmHashTable::containsIdentical (CmObject* object) const
{
	if (!object || !buckets)
		return false;
	const Bucket& b = buckets[bucketOf (object)];
	for (int32 j = 0; j < b.count; j++)
		if (b.at (j).object == object)
			return true;
	return false;
}

int32 CmHashTable::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 found = 0;
	for (int32 i = 0; buckets && i < size; i++)
		for (int32 j = 0; j < buckets[i].count; j++)
			if (buckets[i].at (j).object->isEqual (object))
				found++;
	return found;
}

CmIterator* CmHashTable::newIterator () const
{
	return new (std::nothrow) CmHashTableIterator (this);
}
