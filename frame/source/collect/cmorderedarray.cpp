/*
 * Keeps object pointers in ascending compare order, so that a lookup can halve the range instead
 * of walking it. add makes room, asks findInsertPosition for the place and hands both to
 * insertPlace. indexOf, find and contains answer straight from search, while the two remove
 * methods start at its result and walk on until isEqual or the address confirms the element. The
 * halving relies on compare giving one consistent order.
 */
#include "collect/cmorderedarray.h"

#include "base/fclassregistry.h"

#include <new>

namespace {

FUnknown* createOrderedArray ()
{
	return static_cast<FObject*> (new (std::nothrow) CmOrderedArray (0, 10));
}

// Walks an ordered array by index, starting at 0; forward and backward step.
class CmOrderedArrayIterator: public CmIterator
{
public:
	explicit CmOrderedArrayIterator (const CmOrderedArray* array) : CmIterator (array), array (array), position (0) {}

	// Stepping back from index 0 leaves position at -1, and last on an empty array gives -1 too;
	// done then holds until first or last sets a new start.
	bool done () const override { return position < 0 || position >= array->getCount (); }
	CmObject* next () override { return done () ? nullptr : array->at (position++); }
	CmObject* previous () override { return done () ? nullptr : array->at (position--); }
	CmObject* current () const override { return done () ? nullptr : array->at (position); }
	void first () override { position = 0; }
	void last () override { position = array->getCount () - 1; }

private:
	const CmOrderedArray* array;
	int32 position;
};

} // namespace

MetaClass CmOrderedArray::metaClass ("CmOrderedArray", &createOrderedArray, nullptr, &CmContainer::metaClass);

CmOrderedArray::CmOrderedArray (int32 capacity, int32 growBy) : CmArrayBase (capacity, growBy) {}

CmOrderedArray::CmOrderedArray (const CmOrderedArray& other) : CmArrayBase (other.size, other.growBy)
{
	copyFrom (other);
}

CmOrderedArray::CmOrderedArray (const CmContainer& other) : CmArrayBase (other.getCount (), 10)
{
	copyFrom (other);
}

CmOrderedArray& CmOrderedArray::operator= (const CmOrderedArray& other)
{
	assign (other);
	return *this;
}

CmOrderedArray::~CmOrderedArray () {}

CmObject* CmOrderedArray::clone ()
{
	return new (std::nothrow) CmOrderedArray (*this);
}

bool CmOrderedArray::add (CmObject* object)
{
	// grow runs only for an object that passed the other tests, and before the search, since
	// findInsertPosition answers -1 for a full array.
	if (!object || wouldOwnItself (object) || (count == size && !grow ()))
		return false;
	int32 index = findInsertPosition (object);
	if (index == -1)
		return false;
	insertPlace (index, object);
	return true;
}

int32 CmOrderedArray::findInsertPosition (CmObject* object) const
{
	if (!object || count == size)
		return -1;
	int32 n = count;
	if (n == 0)
		return 0;
	if (object->compare (elements[0]) < 0)
		return 0;
	if (object->compare (elements[n - 1]) >= 0)
		return n;

	// The place now lies between the first and the last element. With keys 1, 3, 5, 7 and object
	// 4, mid goes 1, 2 and back to 1, the last key below 4, and the result is 2.
	int32 low = 0;
	int32 high = n - 1;
	int32 mid = (low + high) / 2;
	while (high >= low)
	{
		int32 c = elements[mid]->compare (object);
		if (c == 0)
			break;
		if (c < 0)
			low = mid + 1;
		else
			high = mid - 1;
		mid = (low + high) / 2;
	}
	if (object->compare (elements[mid]) < 0)
		return mid;
	// Behind every element equal to the object; the last one compares greater.
	int32 index = mid + 1;
	while (index < n && object->compare (elements[index]) >= 0)
		index++;
	return index;
}

int32 CmOrderedArray::search (CmObject* object) const
{
	if (!object || count == 0)
		return -1;
	// Small arrays are scanned, and then equality is isEqual, not compare.
	if (count < 3)
	{
		for (int32 i = 0; i < count; i++)
			if (elements[i]->isEqual (object))
				return i;
		return -1;
	}
	int32 low = 0;
	int32 high = count - 1;
	int32 mid = high / 2;
	for (;;)
	{
		int32 c = elements[mid]->compare (object);
		if (c == 0)
			break;
		if (c < 0)
			low = mid + 1;
		else
			high = mid - 1;
		// Tested before mid is used again, so that no index outside the array is read: with 3
		// elements and an object behind them, mid goes 1, 2, then low is 3 and high 2.
		if (high < low)
			return -1;
		mid = (low + high) / 2;
	}
	// The first of a run of equal elements.
	while (mid > 0 && elements[mid - 1]->compare (object) == 0)
		mid--;
	return mid;
}

int32 CmOrderedArray::indexOf (CmObject* object)
{
	return search (object);
}

CmObject* CmOrderedArray::find (CmObject* object) const
{
	int32 index = search (object);
	return index == -1 ? nullptr : elements[index];
}

bool CmOrderedArray::contains (CmObject* object) const
{
	return search (object) != -1;
}

bool CmOrderedArray::remove (CmObject* object)
{
	int32 index = search (object);
	if (index == -1)
		return false;
	// compare may call elements equal that isEqual tells apart, so the walk passes over those.
	for (int32 i = index; i < count; i++)
		if (elements[i]->isEqual (object))
			return removeAt (i);
	return false;
}

bool CmOrderedArray::removeIdentical (CmObject* object)
{
	int32 index = search (object);
	if (index == -1)
		return false;
	// With A, B and C comparing equal, removing C starts at index 0 and finds it at 2.
	for (int32 i = index; i < count; i++)
		if (elements[i] == object)
			return removeAt (i);
	return false;
}

CmIterator* CmOrderedArray::newIterator () const
{
	return new (std::nothrow) CmOrderedArrayIterator (this);
}
