#pragma once
// CmOrderedArray: an array of CmObject pointers kept in ascending order of
// compare, searched by binary search.

#include "collect/cmarray.h"

// Kept sorted by compare; elements that compare equal stay in the order of
// adding. A sibling of CmArray, not a kind of it. Users must not change an
// element's sort key while it is held, or must sort again afterwards.
// Identity object under the ownership modes of CmContainer.
class CmOrderedArray: public CmArrayBase
{
public:
	DECLARE_CMCLASS (CmOrderedArray, CmContainer)

	explicit CmOrderedArray (int32 capacity = 0, int32 growBy = 10);
	// Same growBy and capacity, then copyFrom the other.
	CmOrderedArray (const CmOrderedArray& other);
	// growBy 10, capacity of the other's count, then copyFrom the other: the
	// copy is sorted whatever the order of its source.
	explicit CmOrderedArray (const CmContainer& other);
	CmOrderedArray& operator= (const CmOrderedArray& other);
	~CmOrderedArray () override;

	CmObject* clone () override;

	// At the sorted place, behind the elements equal to it; false for null or
	// a full array that cannot grow.
	bool add (CmObject* object) override;
	// Removes the first element from indexOf (object) on for which
	// element->isEqual (object) holds: an equal one, not only this very object.
	bool remove (CmObject* object) override;
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	CmIterator* newIterator () const override;

	// Below 3 elements the first element for which element->isEqual (object)
	// holds; from 3 on, by binary search, the first of the elements whose
	// compare with the object is 0. -1 when none. The container's indexOf,
	// reached through a CmContainer, asks the given object; this one is not
	// const so that it hides that one rather than overriding it.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	// As remove, for this very object only.
	bool removeIdentical (CmObject* object);
	// Where add puts the object; -1 for null and for a full array.
	int32 findInsertPosition (CmObject* object) const;

private:
	int32 search (CmObject* object) const;
};
