#pragma once
// CmDLinkedList, the doubly linked list of CmObject pointers, and its iterator.

#include "collect/cmcontainer.h"

class CmDLinkedListIterator;

// Keeps its elements in the order of insertion; walks, inserts and removes in
// both directions. The searches by equality ask the stored element
// (element->isEqual (object)); removal goes by address. Identity object under
// the ownership modes of CmContainer; removeFirst and removeLast hand the
// container's reference to the caller.
class CmDLinkedList: public CmContainer
{
public:
	DECLARE_CMCLASS (CmDLinkedList, CmContainer)

	CmDLinkedList ();
	// copyFrom the other (its mode taken over, clones in mode 1).
	explicit CmDLinkedList (const CmContainer& other);
	CmDLinkedList (const CmDLinkedList& other);
	// Empties the list, then copyFrom the other; nothing for itself.
	CmDLinkedList& operator= (const CmContainer& other);
	CmDLinkedList& operator= (const CmDLinkedList& other);
	~CmDLinkedList () override;

	// A copy made by the copy constructor.
	CmObject* clone () override;

	// Appends; false for null.
	bool add (CmObject* object) override;
	// Removes the first node holding the iterator's current element. When
	// that is the iterator's own node, move the iterator with first or last
	// before using it again.
	bool removeCurrent (CmIterator* iterator) override;
	// removeIdentical: by address, not by isEqual.
	bool remove (CmObject* object) override;
	bool removeAt (int32 index) override;
	void removeAll () override;
	CmObject* at (int32 index) const override;
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	bool containsIdentical (CmObject* object) const override;
	int32 occurrencesOf (CmObject* object) const override;
	CmIterator* newIterator () const override;

	bool append (CmObject* object);
	bool prepend (CmObject* object);
	// Next to the first element, from the front, that isEqual existing.
	bool insertAfter (CmObject* existing, CmObject* object);
	bool insertBefore (CmObject* existing, CmObject* object);
	// Next to the iterator's current node; false when the iterator is done or
	// walks another list.
	bool insertAfter (CmDLinkedListIterator* iterator, CmObject* object);
	bool insertBefore (CmDLinkedListIterator* iterator, CmObject* object);
	// index from 0 to count; the object then stands at index.
	bool insertAt (int32 index, CmObject* object);
	// The new object is retained before the old one is released.
	bool replaceAt (int32 index, CmObject* object);
	// Unlinks the first (last) node and hands its element, with the
	// container's reference, to the caller; null when empty.
	CmObject* removeFirst ();
	CmObject* removeLast ();
	// Removes the first node holding this very object.
	bool removeIdentical (CmObject* object);

	// Asks the elements; the container's indexOf, reached through a
	// CmContainer, asks the given object. Not const, so that it hides that one
	// rather than overriding it.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	// The first node whose element is the iterator's current one (by address).
	int32 indexOf (CmIterator* iterator) const;
	// Adds other's elements in its order through add, never cloning.
	using CmContainer::addAll;
	bool addAll (const CmContainer& other);

protected:
	struct Node
	{
		Node* next;
		CmObject* object;
		Node* previous;
	};

	// Links a new node for object behind previous (null: in front of the first).
	bool linkAfter (Node* previous, CmObject* object);
	// Takes the node out of the chain and frees it; the element is the caller's.
	CmObject* unlink (Node* node);
	Node* nodeAt (int32 index) const;

	Node* first;
	Node* last;

	friend class CmDLinkedListIterator;
};

// A cursor on one node of a list, in both directions.
class CmDLinkedListIterator: public CmIterator
{
public:
	explicit CmDLinkedListIterator (const CmDLinkedList* list);

	bool done () const override { return node == nullptr; }
	CmObject* next () override;
	CmObject* previous () override;
	CmObject* current () const override { return node ? node->object : nullptr; }
	void first () override { node = list->first; }
	void last () override { node = list->last; }

private:
	const CmDLinkedList* list;
	CmDLinkedList::Node* node;

	friend class CmDLinkedList;
};
