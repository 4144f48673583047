#pragma once
// CmLinkedList, the singly linked list of CmObject pointers, and the two
// lists with operations of their own: CmStack and CmQueue.

#include "collect/cmcontainer.h"

class CmLinkedListIterator;

// Cheap insertion at both ends and next to a known element, removal from the
// front, forward iteration (stepping back walks from the head). The same
// object may be held by several nodes. Identity object under the ownership
// modes of CmContainer; removeFirst and removeLast hand the container's
// reference to the caller.
class CmLinkedList: public CmContainer
{
public:
	DECLARE_CMCLASS (CmLinkedList, CmContainer)

	CmLinkedList ();
	// copyFrom the other (its mode taken over, clones in mode 1).
	explicit CmLinkedList (const CmContainer& other);
	CmLinkedList (const CmLinkedList& other);
	// Empties the list, then copyFrom the other; nothing for itself.
	CmLinkedList& operator= (const CmContainer& other);
	CmLinkedList& operator= (const CmLinkedList& other);
	~CmLinkedList () override;

	// A new list of the same class.
	CmObject* clone () override;

	// Appends; false for null.
	bool add (CmObject* object) override;
	// Removes the first node holding the iterator's current element. The
	// iterator's node may be freed: move it with first or last before using
	// it again.
	bool removeCurrent (CmIterator* iterator) override;
	// removeIdentical.
	bool remove (CmObject* object) override;
	// Removes the first node holding the element at index.
	bool removeAt (int32 index) override;
	void removeAll () override;
	CmObject* at (int32 index) const override;
	// The lookups of a list ask the elements: element->isEqual (object).
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	bool containsIdentical (CmObject* object) const override;
	int32 occurrencesOf (CmObject* object) const override;
	CmIterator* newIterator () const override;

	bool append (CmObject* object);
	bool prepend (CmObject* object);
	// index from 0 to count. In between, the object goes in front of the first
	// node that holds the same object as the node at index.
	bool insertAt (int32 index, CmObject* object);
	// Next to the first node holding existing; false when none does.
	bool insertBefore (CmObject* existing, CmObject* object);
	bool insertAfter (CmObject* existing, CmObject* object);
	// Next to the iterator's current element.
	bool insertBeforeCurrent (CmIterator* iterator, CmObject* object);
	bool insertAfterCurrent (CmIterator* iterator, CmObject* object);
	// Sorted by compare, behind the elements equal to it, except that one
	// equal to the head goes in front of it.
	bool addSorted (CmObject* object);
	// The old element is released, the new one retained.
	bool replaceAt (int32 index, CmObject* object);
	// Unlinks the head (tail) and hands its element, with the container's
	// reference, to the caller; null when empty.
	CmObject* removeFirst ();
	CmObject* removeLast ();
	// Removes the first node holding this very object.
	bool removeIdentical (CmObject* object);

	// Asks the elements; the container's indexOf, reached through a
	// CmContainer, asks the given object. Not const, so that it hides that one
	// rather than overriding it.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	int32 indexOfIdentical (CmObject* object) const;
	// The iterator's current element is asked again for every node.
	int32 indexOfCurrent (CmIterator* iterator) const;

protected:
	struct Node
	{
		Node* next;
		CmObject* object;
	};

	// The node before node, or null for the head (and for a stranger).
	Node* findPrevious (const Node* node) const;
	// Links a new node behind previous (null: as the new head).
	bool linkAfter (Node* previous, CmObject* object);

	Node* head;
	Node* tail;

	friend class CmLinkedListIterator;
};

// Last in, first out; the head is the top.
class CmStack: public CmLinkedList
{
public:
	DECLARE_CMCLASS (CmStack, CmLinkedList)

	CmStack ();
	explicit CmStack (const CmContainer& other);
	CmStack (const CmStack& other);
	CmStack& operator= (const CmContainer& other);
	CmStack& operator= (const CmStack& other);
	~CmStack () override;

	CmObject* clone () override;

	bool push (CmObject* object) { return prepend (object); }
	// The caller takes over the stack's reference.
	CmObject* pop () { return removeFirst (); }
	// Null when empty; nothing changes.
	CmObject* top () const;
	// The oldest element, with the stack's reference.
	CmObject* removeBottom () { return removeLast (); }
};

// First in, first out: elements enter at the tail and leave at the head.
class CmQueue: public CmLinkedList
{
public:
	DECLARE_CMCLASS (CmQueue, CmLinkedList)

	CmQueue ();
	explicit CmQueue (const CmContainer& other);
	CmQueue (const CmQueue& other);
	CmQueue& operator= (const CmContainer& other);
	CmQueue& operator= (const CmQueue& other);
	~CmQueue () override;

	CmObject* clone () override;

	bool put (CmObject* object) { return append (object); }
	// The caller takes over the queue's reference.
	CmObject* get () { return removeFirst (); }
	// Null when empty; nothing changes.
	CmObject* peek () const;
};
