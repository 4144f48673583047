#include "collect/cmhashtable.h"

#include "collect/cmdictionary.h"

#include "base/fclassregistry.h"

#include <limits>
#include <new>

// Walks the buckets in index order and each chain from its first node; empty
// buckets are passed over by their count.
class CmHashTableIterator: public CmIterator
{
public:
	explicit CmHashTableIterator (const CmHashTable* table)
	: CmIterator (table), table (table), bucket (0), node (nullptr)
	{
		first ();
	}

	bool done () const override { return node == nullptr; }

	CmObject* next () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->object;
		if (node->next)
			node = node->next;
		else
			moveToBucketFrom (bucket + 1, true);
		return object;
	}

	CmObject* previous () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->object;
		const CmHashTable::Node* head = table->buckets[bucket].first;
		if (node != head)
		{
			const CmHashTable::Node* before = head;
			while (before->next != node)
				before = before->next;
			node = before;
		}
		else
			moveToBucketFrom (bucket - 1, false);
		return object;
	}

	CmObject* current () const override { return node ? node->object : nullptr; }
	void first () override { moveToBucketFrom (0, true); }
	void last () override { moveToBucketFrom (table->size - 1, false); }

private:
	// To the first node (forward) or the last node (backward) of the nearest
	// non-empty bucket from index on; no node when there is none.
	void moveToBucketFrom (int32 index, bool forward)
	{
		node = nullptr;
		if (!table->buckets)
			return;
		for (; index >= 0 && index < table->size; index += forward ? 1 : -1)
		{
			const CmHashTable::Bucket& candidate = table->buckets[index];
			if (candidate.count != 0)
			{
				bucket = index;
				node = forward ? candidate.first : candidate.last;
				return;
			}
		}
	}

	const CmHashTable* table;
	int32 bucket;
	const CmHashTable::Node* node;
};

namespace {

// isKindOf "CmAssociation", asked once per class in a row rather than once per
// search: a class keeps its bases, and its name literal tells it apart.
bool isAssociation (CmObject* object)
{
	thread_local FClassName lastClass = nullptr;
	thread_local bool lastAnswer = false;
	FClassName name = object->className ();
	if (!name || name != lastClass)
	{
		lastAnswer = object->isKindOf (CmAssociation::classID (), true);
		lastClass = name;
	}
	return lastAnswer;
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

void CmHashTable::freeBuckets ()
{
	for (int32 i = 0; buckets && i < size; i++)
		for (Node* node = buckets[i].first; node;)
		{
			Node* next = node->next;
			delete node;
			node = next;
		}
	delete[] buckets;
	buckets = nullptr;
	size = 0;
	count = 0;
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
	if (!object || !buckets)
		return false;
	return insert (object, placeOf (object));
}

bool CmHashTable::insert (CmObject* object, Place place)
{
	// On a failed rehash the old buckets serve on, and so does the place.
	if (growing && count / size >= 2 && size <= std::numeric_limits<int32>::max () / 10 && rehash (size * 10))
		place.bucket = bucketOf (object);
	Node* node = new (std::nothrow) Node {nullptr, object, place.filter};
	if (!node)
		return false;
	Bucket& bucket = buckets[place.bucket];
	if (bucket.last)
		bucket.last->next = node;
	else
		bucket.first = node;
	bucket.last = node;
	bucket.count++;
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

	// The nodes move over in iteration order, so that elements that share a
	// new bucket keep their order.
	Bucket* old = buckets;
	int32 oldSize = size;
	buckets = fresh;
	size = newBucketCount;
	int32 moved = 0;
	for (int32 i = 0; old && i < oldSize; i++)
		for (Node* node = old[i].first; node;)
		{
			Node* next = node->next;
			node->next = nullptr;
			Bucket& bucket = buckets[bucketOf (node->object)];
			if (bucket.last)
				bucket.last->next = node;
			else
				bucket.first = node;
			bucket.last = node;
			bucket.count++;
			moved++;
			node = next;
		}
	delete[] old;
	count = moved;
	return true;
}

void CmHashTable::setHashFunction (CmHashFunction function)
{
	hashFunction = function;
	// The elements stay in their buckets until a rehash; their filters follow
	// the function at once.
	for (int32 i = 0; buckets && i < size; i++)
		for (Node* node = buckets[i].first; node; node = node->next)
			node->filter = filterOf (node->object);
}

bool CmHashTable::unlink (Bucket& bucket, CmObject* object)
{
	Node* before = nullptr;
	Node* node = bucket.first;
	while (node && node->object != object)
	{
		before = node;
		node = node->next;
	}
	if (!node)
		return false;
	if (!before)
	{
		bucket.first = node->next;
		if (!bucket.first)
			bucket.last = nullptr;
	}
	else
	{
		before->next = node->next;
		if (bucket.last == node)
			bucket.last = before;
	}
	bucket.count--;
	count--;
	delete node;
	// Last, once the table is whole again: the release may destroy the object.
	releaseElement (object);
	return true;
}

void CmHashTable::emptyBucket (Bucket& bucket)
{
	Node* node = bucket.first;
	count -= bucket.count;
	bucket.count = 0;
	bucket.first = nullptr;
	bucket.last = nullptr;
	while (node)
	{
		Node* next = node->next;
		CmObject* object = node->object;
		delete node;
		releaseElement (object);
		node = next;
	}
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
	Node* first = buckets[bucket].first;
	if (!first)
		return nullptr;
	// A lone element is asked at once: its filter could spare that one isEqual
	// only at the price of hashing the object a second time.
	if (!first->next)
		return first->object->isEqual (object) ? first->object : nullptr;
	return findInBucket (object, Place {bucket, filterOf (object)});
}

CmObject* CmHashTable::findInBucket (CmObject* object, const Place& place) const
{
	for (Node* node = buckets[place.bucket].first; node; node = node->next)
		if ((node->filter == place.filter || node->filter == kAskAlways || place.filter == kAskAlways)
		    && node->object->isEqual (object))
			return node->object;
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
	for (Node* node = buckets[bucketOf (object)].first; node; node = node->next)
		if (node->object == object)
			return true;
	return false;
}

int32 CmHashTable::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 found = 0;
	for (int32 i = 0; buckets && i < size; i++)
		for (Node* node = buckets[i].first; node; node = node->next)
			if (node->object->isEqual (object))
				found++;
	return found;
}

CmIterator* CmHashTable::newIterator () const
{
	return new (std::nothrow) CmHashTableIterator (this);
}
