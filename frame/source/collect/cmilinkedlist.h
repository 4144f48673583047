#pragma once
// CmILinkedList, the singly linked list whose elements carry their own link
// (CmILink), and its iterator.

#include "collect/cmcontainer.h"

class CmILinkedListIterator;

// An element of a CmILinkedList: a CmObject with the pointer to the next
// link. A link stands in at most one list at a time; the lists set the
// pointer, and copying a link copies it unchanged.
class CmILink: public CmObject
{
public:
	DECLARE_CMCLASS (CmILink, CmObject)

	CmILink () : next (nullptr) {}
	CmILink (const CmILink& other) : CmObject (), next (other.next) {}

	// A new plain CmILink with the same next pointer.
	CmObject* clone () override;

	CmILink* getNext () const { return next; }
	void setNext (CmILink* link) { next = link; }

protected:
	CmILink* next;  // null at the end or when not linked
};

// A list that needs no node of its own: adding and removing relink the
// elements. Identity object under the ownership modes of CmContainer;
// removeFirst and removeLast hand the container's reference to the caller.
// The lists do not check what the caller must respect: a link inserted stands
// in no list, and an existing link or iterator given to an insertion belongs
// to this list.
//
// Equality searches are direct calls only (find, contains and indexOf on a
// non-const list, which ask the link: link->isEqual (object)); through the
// container interface find gives null, contains false and occurrencesOf 0.
class CmILinkedList: public CmContainer
{
public:
	DECLARE_CMCLASS (CmILinkedList, CmContainer)

	CmILinkedList ();
	// copyFrom the other (its mode taken over, clones in mode 1).
	explicit CmILinkedList (const CmContainer& other);
	CmILinkedList (const CmILinkedList& other);
	// Empties the list, then copyFrom the other; nothing for itself.
	CmILinkedList& operator= (const CmContainer& other);
	CmILinkedList& operator= (const CmILinkedList& other);
	~CmILinkedList () override;

	// A copy made by the copy constructor.
	CmObject* clone () override;

	// Appends; false for null and for an object that is no CmILink.
	bool add (CmObject* object) override;
	// removeIdentical of the iterator's current link; the iterator is then
	// done after one more next.
	bool removeCurrent (CmIterator* iterator) override;
	// As removeLink.
	bool remove (CmObject* object) override;
	bool removeAt (int32 index) override;
	// Releases every link (modes 1 and 2); the links keep their pointers.
	void removeAll () override;
	CmObject* at (int32 index) const override;
	// Null, false and 0: see the class comment.
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	int32 occurrencesOf (CmObject* object) const override;
	CmIterator* newIterator () const override;

	bool append (CmILink* link);
	bool prepend (CmILink* link);
	// Behind existing (or the iterator's current link), without a search.
	bool insertAfter (CmILink* existing, CmILink* link);
	bool insertAfter (CmILinkedListIterator* iterator, CmILink* link);
	// In front of existing (or the iterator's current link), which is looked
	// for from the front by address; false when it is not in the list.
	bool insertBefore (CmILink* existing, CmILink* link);
	bool insertBefore (CmILinkedListIterator* iterator, CmILink* link);
	// In front of the link at index, 0 to count - 1: appending takes append.
	bool insertAt (int32 index, CmILink* link);
	// The new link is retained and put in the old one's place before the old
	// one is released.
	bool replaceAt (int32 index, CmILink* link);
	// Unlinks the first (last) link, clears its next pointer and hands it,
	// with the container's reference, to the caller; null when empty.
	// removeLast walks from the front.
	CmILink* removeFirst ();
	CmILink* removeLast ();
	// Looked for from the front by address; unlinked, next pointer cleared,
	// released.
	bool removeIdentical (CmILink* link);
	// removeIdentical of the given link, when a link of the list isEqual it.
	bool removeLink (CmILink* link);

	// Not const, so that they hide the container's searches rather than
	// overriding them.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	// The iterator's current link, by address.
	int32 indexOf (CmIterator* iterator) const;
	CmILink* find (CmObject* object);
	bool contains (CmObject* object);

	CmILink* getFirst () const { return first; }
	CmILink* getLast () const { return last; }

protected:
	// The link in front of the given one, null for the first or a stranger.
	CmILink* linkBefore (const CmILink* link) const;
	CmILink* linkAt (int32 index) const;
	// Takes the link, behind previous (null: the first), out of the chain.
	void unlink (CmILink* previous, CmILink* link);

	CmILink* first;
	CmILink* last;

	friend class CmILinkedListIterator;
};

// A cursor on one link. Stepping back walks from the front.
class CmILinkedListIterator: public CmIterator
{
public:
	explicit CmILinkedListIterator (const CmILinkedList* list);

	bool done () const override { return link == nullptr; }
	CmObject* next () override;
	CmObject* previous () override;
	CmObject* current () const override { return link; }
	void first () override { link = list->first; }
	void last () override { link = list->last; }

private:
	const CmILinkedList* list;
	CmILink* link;

	friend class CmILinkedList;
};
