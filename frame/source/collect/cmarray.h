#pragma once
// CmArray, the growable array of CmObject pointers, and CmArrayBase, the
// element block and operations it shares with CmOrderedArray.

#include "collect/cmcontainer.h"

// The element block of the two arrays: capacity in the size field (getSize),
// growBy, count and the places themselves, with the operations that both
// arrays carry out alike. Not a class of its own in the class records: CmArray
// and CmOrderedArray are siblings that both name CmContainer as their base.
// Places from count on hold null.
// The work CmArray::performParallel does on each element.
class CmArrayFunctor
{
public:
	virtual ~CmArrayFunctor () = default;
	virtual void apply (CmObject* element) = 0;
};

class CmArrayBase: public CmContainer
{
public:
	// Releases the elements (modes 1 and 2) and frees the block.
	~CmArrayBase () override;

	int32 getCount () const override;
	bool isEmpty () const override;
	// Releases the element first, then closes the gap.
	bool removeAt (int32 index) override;
	// Removes the first element identical to the iterator's current one; the
	// iterator keeps its position and so stands on the element that followed.
	bool removeCurrent (CmIterator* iterator) override;
	// The capacity stays.
	void removeAll () override;
	// Null for an index outside 0 to count - 1.
	CmObject* at (int32 index) const override;
	// Asks the elements: element->isEqual (object).
	int32 occurrencesOf (CmObject* object) const override;

	// First index holding the iterator's current element, which is asked again
	// for each index; -1 when there is none.
	int32 indexOfCurrent (CmIterator* iterator) const;
	// 0 empties the array and frees the block. A capacity below count releases
	// the elements beyond it and truncates. False, with nothing changed, when
	// the block cannot be had or the capacity is negative.
	bool setCapacity (int32 capacity);
	// Ascending by compare, unstable: equal elements may change their order.
	void sort ();
	static void sortObjects (CmObject** objects, int32 count);

protected:
	// Capacity places when above 0; capacity 0 when the block cannot be had.
	// Growth of a full array: growBy -1 doubles the capacity (0 grows to 10),
	// 0 keeps it fixed so that adding fails, n > 0 adds n places.
	CmArrayBase (int32 capacity, int32 growBy);

	// The operations that copy another array: empties this one, takes over the
	// other's growBy and capacity, then copyFrom.
	void assign (const CmArrayBase& other);
	// Makes room for one more element by the growth rule; false when full.
	bool grow ();
	// First index whose element is this very object, or -1.
	int32 findIdentical (CmObject* object) const;
	// Puts the element at index, moving the later ones up; room must be there.
	void insertPlace (int32 index, CmObject* object);

	int32 growBy;
	int32 count;
	CmObject** elements;
};

// A growable array of CmObject pointers with constant-time indexed access,
// insertion and removal that shift the later elements, sorting by compare and
// an iterator that moves both ways and jumps. Identity object under the
// ownership modes of CmContainer.
class CmArray: public CmArrayBase
{
public:
	DECLARE_CMCLASS (CmArray, CmContainer)

	explicit CmArray (int32 capacity = 0, int32 growBy = 10);
	// Same growBy and capacity, then copyFrom the other.
	CmArray (const CmArray& other);
	// growBy 10, capacity of the other's count, then copyFrom the other.
	explicit CmArray (const CmContainer& other);
	CmArray& operator= (const CmArray& other);
	~CmArray () override;

	// Stream form: int32 growBy (doubling stored as 10), then the container's.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	CmObject* clone () override;

	// Appends; false for null or a full array that cannot grow.
	bool add (CmObject* object) override;
	// Removes the first element that is this very object.
	bool remove (CmObject* object) override;
	// The lookups of an array ask the elements: element->isEqual (object).
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	bool containsIdentical (CmObject* object) const override;
	CmIterator* newIterator () const override;

	// index from 0 to count (count appends).
	bool insertAt (int32 index, CmObject* object);
	// The old element is released, the new one retained.
	bool replaceAt (int32 index, CmObject* object);
	// No reference changes.
	bool swap (int32 index1, int32 index2);
	bool isGrowingByDoubling () const { return growBy == -1; }

	// Asks the elements (element->isEqual (object)); the container's indexOf,
	// reached through a CmContainer, asks the given object. Not const, so that
	// it hides that one rather than overriding it.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	int32 indexOfIdentical (CmObject* object) const;

	// Where the object goes in a sorted array between low and high (high -1
	// or 0: the last element): after the elements equal to it, except that an
	// object equal to the first element goes in front of it. -1 for null.
	int32 findInsertPosition (CmObject* object, int32 low, int32 high) const;
	// Inserts at findInsertPosition (object, 0, -1).
	bool addSorted (CmObject* object);
	// Inserts the elements of other, sorted by compare as this array is, in
	// one pass. They are retained in mode 2 and never cloned: in mode 1 this
	// array takes no reference of its own, so an element that other owns as
	// well then has two owners. False when the grown block cannot be had, or
	// when an element would make this array own itself (none is merged).
	bool mergeSorted (const CmContainer& other);

	// Applies the functor to every element on worker threads, one share of
	// consecutive elements each. threads 0 or less asks for one per processor;
	// the count drops until every share holds at least minPerThread elements,
	// and with one left the calling thread does all the work. Returns when
	// every element is done and answers the number of threads that worked.
	// The array must not change meanwhile; the functor must bear calls from
	// several threads at once.
	int32 performParallel (CmArrayFunctor& functor, int32 threads, int32 minPerThread);

private:
	int32 findEqual (CmObject* object) const;
};
