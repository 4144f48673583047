/*
 * Holds CmObject pointers in one heap block, where count is the number of slots in use and size
 * the number allocated. Every insertion ends in retainElement and every removal, replacement or
 * shrinking in releaseElement, so a new path that changes the block must keep the two in balance.
 * Slots below count are never null: the inserting methods refuse null, and searching and sorting
 * call the elements without a check. Lookups work either by address or by isEqual. The sorted
 * operations rely on an order by compare () that sort () sets up and that add, insertAt, replaceAt
 * and swap do not preserve.
 */
#include "collect/cmarray.h"

#include "collect/cmarchive.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

FUnknown* createArray ()
{
	return static_cast<FObject*> (new (std::nothrow) CmArray (0, 10));
}

// Walks an array by index, starting at 0; forward and backward jump.
class CmArrayIterator: public CmIterator
{
public:
	explicit CmArrayIterator (const CmArray* array) : CmIterator (array), array (array), position (0) {}

	// The count is asked of the array at each call, so elements added or removed during a walk
	// move the end. Stepping back from index 0 leaves position at -1, which also counts as done.
	bool done () const override { return position < 0 || position >= array->getCount (); }
	CmObject* next () override { return done () ? nullptr : array->at (position++); }
	CmObject* previous () override { return done () ? nullptr : array->at (position--); }
	CmObject* current () const override { return done () ? nullptr : array->at (position); }
	void first () override { position = 0; }
	void last () override { position = array->getCount () - 1; }
	CmObject* forward (int32 n) override
	{
		// The jump is not clamped: outside the array current () gives null, and an equal jump the
		// other way returns to the same place.
		position += n;
		return current ();
	}
	CmObject* backward (int32 n) override
	{
		position -= n;
		return current ();
	}

private:
	const CmArray* array;
	int32 position;
};

} // namespace

// The last argument links the record to that of CmContainer, so an allow-list can admit this class
// by its own name or as a kind of its base.
MetaClass CmArray::metaClass ("CmArray", &createArray, nullptr, &CmContainer::metaClass);

//------------------------------------------------------------------------------
// CmArrayBase

CmArrayBase::CmArrayBase (int32 capacity, int32 growBy) : growBy (growBy), count (0), elements (nullptr)
{
	if (capacity > 0)
		setCapacity (capacity);
}

CmArrayBase::~CmArrayBase ()
{
	removeAll ();
	delete[] elements;
}

void CmArrayBase::assign (const CmArrayBase& other)
{
	// Assigning to itself must stop here, since removeAll () would empty the source before it is
	// copied.
	if (&other == this)
		return;
	removeAll ();
	delete[] elements;
	elements = nullptr;
	size = 0;
	growBy = other.growBy;
	if (other.size > 0)
		setCapacity (other.size);
	copyFrom (other);
}

int32 CmArrayBase::getCount () const
{
	return count;
}

bool CmArrayBase::isEmpty () const
{
	return count == 0;
}

// Called when the block is full. The sum is made in 64 bits, so that a large size is refused
// instead of wrapping to a negative one. Doubling goes 0, 10, 20, 40; a step of 10 goes 10, 20,
// 30.
bool CmArrayBase::grow ()
{
	int64 capacity;
	if (growBy == -1)
		capacity = size < 1 ? 10 : int64 (size) * 2;
	else if (growBy > 0)
		capacity = int64 (size) + growBy;
	else
		return false;  // fixed size (0); other negative steps are not used
	if (capacity > INT32_MAX)
		return false;
	return setCapacity (int32 (capacity));
}

bool CmArrayBase::setCapacity (int32 capacity)
{
	if (capacity < 0)
		return false;
	if (capacity == 0)
	{
		removeAll ();
		delete[] elements;
		elements = nullptr;
		size = 0;
		return true;
	}
	// The new block is obtained before anything is released, so a failed allocation leaves the
	// array as it was.
	CmObject** block = new (std::nothrow) CmObject*[capacity]();
	if (!block)
		return false;
	// Shrinking releases what no longer fits: with 5 elements and a capacity of 3, those at 2 + 1
	// and 2 + 2 go and count becomes 3.
	for (int32 i = capacity; i < count; i++)
	{
		releaseElement (elements[i]);
		elements[i] = nullptr;
	}
	if (count > capacity)
		count = capacity;
	if (count > 0)
		std::memcpy (block, elements, sizeof (CmObject*) * count);
	delete[] elements;
	elements = block;
	size = capacity;
	return true;
}

// The caller has checked that index is in 0..count, that object is not null and that one slot is
// free. Inserting at 1 into [A B C] moves B and C to 2 and 3; at count nothing moves.
void CmArrayBase::insertPlace (int32 index, CmObject* object)
{
	std::memmove (elements + index + 1, elements + index, sizeof (CmObject*) * (count - index));
	elements[index] = object;
	count++;
	retainElement (object);
}

bool CmArrayBase::removeAt (int32 index)
{
	if (index < 0 || index >= count)
		return false;
	releaseElement (elements[index]);
	std::memmove (elements + index, elements + index + 1, sizeof (CmObject*) * (count - index - 1));
	elements[count - 1] = nullptr;
	count--;
	return true;
}

bool CmArrayBase::removeCurrent (CmIterator* iterator)
{
	if (count == 0 || !iterator)
		return false;
	// The element is looked up by address, as an iterator does not reveal its index. Its position
	// is not adjusted here.
	int32 index = findIdentical (iterator->current ());
	return index != -1 && removeAt (index);
}

void CmArrayBase::removeAll ()
{
	for (int32 i = 0; i < count; i++)
	{
		releaseElement (elements[i]);
		elements[i] = nullptr;
	}
	count = 0;
}

CmObject* CmArrayBase::at (int32 index) const
{
	return index >= 0 && index < count ? elements[index] : nullptr;
}

int32 CmArrayBase::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 occurrences = 0;
	for (int32 i = 0; i < count; i++)
		if (elements[i]->isEqual (object))
			occurrences++;
	return occurrences;
}

int32 CmArrayBase::findIdentical (CmObject* object) const
{
	if (!object)
		return -1;
	for (int32 i = 0; i < count; i++)
		if (elements[i] == object)
			return i;
	return -1;
}

int32 CmArrayBase::indexOfCurrent (CmIterator* iterator) const
{
	if (count == 0 || !iterator || !iterator->current ())
		return -1;
	for (int32 i = 0; i < count; i++)
		if (elements[i] == iterator->current ())
			return i;
	return -1;
}

void CmArrayBase::sort ()
{
	sortObjects (elements, count);
}

void CmArrayBase::sortObjects (CmObject** objects, int32 count)
{
	if (!objects || count < 2)
		return;
	// Elements that compare equal may change their relative order. compare () must be a consistent
	// ordering, as std::sort requires.
	std::sort (objects, objects + count, [] (CmObject* a, CmObject* b) { return a->compare (b) < 0; });
}

//------------------------------------------------------------------------------
// CmArray

CmArray::CmArray (int32 capacity, int32 growBy) : CmArrayBase (capacity, growBy) {}

CmArray::CmArray (const CmArray& other) : CmArrayBase (other.size, other.growBy)
{
	copyFrom (other);
}

CmArray::CmArray (const CmContainer& other) : CmArrayBase (other.getCount (), 10)
{
	copyFrom (other);
}

CmArray& CmArray::operator= (const CmArray& other)
{
	assign (other);
	return *this;
}

CmArray::~CmArray () {}

CmObject* CmArray::clone ()
{
	return new (std::nothrow) CmArray (*this);
}

bool CmArray::add (CmObject* object)
{
	// The order of the tests matters: the block grows only after the object has been accepted, and
	// only when it is full.
	if (!object || wouldOwnItself (object) || (count == size && !grow ()))
		return false;
	insertPlace (count, object);
	return true;
}

bool CmArray::insertAt (int32 index, CmObject* object)
{
	if (!object || index < 0 || index > count || wouldOwnItself (object) || (count == size && !grow ()))
		return false;
	insertPlace (index, object);
	return true;
}

bool CmArray::replaceAt (int32 index, CmObject* object)
{
	if (!object || index < 0 || index >= count || wouldOwnItself (object))
		return false;
	// Retained before the old one is released, so that replacing an element
	// by itself cannot free it on the way.
	CmObject* old = elements[index];
	elements[index] = object;
	retainElement (object);
	releaseElement (old);
	return true;
}

bool CmArray::remove (CmObject* object)
{
	if (!object || count == 0)
		return false;
	int32 index = findIdentical (object);
	return index != -1 && removeAt (index);
}

bool CmArray::swap (int32 index1, int32 index2)
{
	if (index1 < 0 || index1 >= getCount () || index2 < 0 || index2 >= getCount ())
		return false;
	// Both objects stay in the array, so no references change.
	std::swap (elements[index1], elements[index2]);
	return true;
}

int32 CmArray::findEqual (CmObject* object) const
{
	if (!object)
		return -1;
	for (int32 i = 0; i < count; i++)
		if (elements[i]->isEqual (object))
			return i;
	return -1;
}

int32 CmArray::indexOf (CmObject* object)
{
	return findEqual (object);
}

int32 CmArray::indexOfIdentical (CmObject* object) const
{
	return findIdentical (object);
}

CmObject* CmArray::find (CmObject* object) const
{
	int32 index = findEqual (object);
	return index == -1 ? nullptr : elements[index];
}

bool CmArray::contains (CmObject* object) const
{
	return findEqual (object) != -1;
}

bool CmArray::containsIdentical (CmObject* object) const
{
	return findIdentical (object) != -1;
}

CmIterator* CmArray::newIterator () const
{
	return new (std::nothrow) CmArrayIterator (this);
}

// Expects elements in ascending order. low and high only narrow the search; a high outside 1..n-1,
// such as the -1 from addSorted, means the last index.
int32 CmArray::findInsertPosition (CmObject* object, int32 low, int32 high) const
{
	if (!object)
		return -1;
	int32 n = count;
	if (n == 0)
		return 0;
	if (!(high > 0 && high < n))
		high = n - 1;
	// Outside 0..high the search below would read past the block.
	if (low < 0)
		low = 0;
	if (low > high)
		low = high;

	// The two ends are tested first, so appending to a sorted array takes a single comparison.
	if (high == n - 1 && object->compare (elements[n - 1]) >= 0)
		return n;
	if (low == 0 && object->compare (elements[0]) <= 0)
		return 0;

	int32 mid = (low + high) / 2;
	while (high >= low)
	{
		int32 c = object->compare (elements[mid]);
		if (c == 0)
			break;
		if (c > 0)
			low = mid + 1;
		else
			high = mid - 1;
		// Without a match the loop ends with low one above high, and mid lands on high. For 25 in
		// [10 20 30], low is 2 and high 1, so mid is 1; the walk below then passes 20 and stops at
		// 2.
		mid = (low + high) / 2;
	}
	// Behind every element equal to the object.
	int32 index = mid;
	while (index < n && object->compare (elements[index]) >= 0)
		index++;
	return index;
}

bool CmArray::addSorted (CmObject* object)
{
	if (!object)
		return false;
	if (count == 0)
		return add (object);
	return insertAt (findInsertPosition (object, 0, -1), object);
}

// Both sequences must already be sorted by compare (). Room for all new elements is made first, so
// nothing below has to grow the block.
bool CmArray::mergeSorted (const CmContainer& other)
{
	int32 m = other.getCount ();
	if (m <= 0)
		return true;
	if (int64 (count) + m > INT32_MAX)
		return false;
	if (count + m > size && !setCapacity (count + m))
		return false;

	// Other's elements in its order; a list would walk from its head for each at ().
	CmObject** incoming = new (std::nothrow) CmObject*[m]();
	if (!incoming)
		return false;
	int32 taken = 0;
	if (CmIterator* iterator = other.newIterator ())
	{
		while (taken < m && !iterator->done ())
			incoming[taken++] = iterator->next ();
		delete iterator;
	}
	m = taken;
	// All or nothing, as for a block that cannot be had.
	for (int32 j = 0; j < m; j++)
		if (wouldOwnItself (incoming[j]))
		{
			delete[] incoming;
			return false;
		}

	if (m == 0)
	{
		delete[] incoming;
		return true;
	}
	if (count == 0 || incoming[0]->compare (elements[count - 1]) >= 0)
		std::memcpy (elements + count, incoming, sizeof (CmObject*) * m);
	else if (incoming[m - 1]->compare (elements[0]) <= 0)
	{
		std::memmove (elements + m, elements, sizeof (CmObject*) * count);
		std::memcpy (elements, incoming, sizeof (CmObject*) * m);
	}
	else
	{
		// Allocated before any element moves, so that a failure here leaves the elements
		// untouched.
		int32* positions = new (std::nothrow) int32[m];
		if (!positions)
		{
			delete[] incoming;
			return false;
		}
		// Insertion places, alternately from the front and the back, each
		// narrowing the range the next one is looked for in.
		int32 low = 0;
		int32 high = count - 1;
		for (int32 front = 0, back = m - 1; front <= back; front++, back--)
		{
			int32 p = findInsertPosition (incoming[front], low, high);
			positions[front] = p;
			// The next front object is not smaller, so its place cannot lie before p; likewise the
			// next back object cannot belong behind its neighbour's place.
			if (p > low && p - 1 <= high)
				low = p - 1;
			if (back == front)
				break;
			p = findInsertPosition (incoming[back], low, high);
			positions[back] = p;
			if (p < high)
				high = p;
		}
		// From the back: the run of existing elements from each insertion
		// place moves up by the number of new elements before it, and the
		// new element goes in front of the moved run.
		// Example: [10 20 30] + [15 25] gives places 1, 2; 30 moves to 4, 25
		// goes to 3, 20 to 2, 15 to 1.
		for (int32 j = m - 1; j >= 0; j--)
		{
			int32 runStart = positions[j];
			// The run ends where the previously handled one began, so each existing element moves
			// at most once, and those before positions[0] stay where they are.
			int32 runEnd = j == m - 1 ? count : positions[j + 1];
			if (runEnd > runStart)
				std::memmove (elements + runStart + j + 1, elements + runStart, sizeof (CmObject*) * (runEnd - runStart));
			elements[runStart + j] = incoming[j];
		}
		delete[] positions;
	}

	// References are taken only once nothing can fail any more, so the early returns above have
	// none to give back.
	for (int32 j = 0; j < m; j++)
		retainElement (incoming[j]);
	count += m;
	delete[] incoming;
	return true;
}

bool CmArray::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// Doubling is not stored: such an array reads back growing by 10.
	if (!stream || !stream->writeInt32 (growBy < 0 ? 10 : growBy))
		return false;
	return CmContainer::writeToStream (archive);
}

namespace {
// 1,048,576 slots, which is 8 MB of pointers on a 64-bit platform.
constexpr int32 kMaxStoredGrowBy = 1 << 20;
}

// Reads in the order writeToStream wrote: the step first, then the container's own data. A stored
// 0 is accepted and gives an array of fixed size.
bool CmArray::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 storedGrowBy = 0;
	if (!stream || !stream->readInt32 (storedGrowBy))
		return false;
	// A step no array writes would make the first add ask for gigabytes.
	if (storedGrowBy < 0 || storedGrowBy > kMaxStoredGrowBy)
		return false;
	growBy = storedGrowBy;
	return CmContainer::readFromStream (archive);
}
