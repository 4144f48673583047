#pragma once
// CmIDLinkedList, the doubly linked list whose elements carry their own links
// (CmIDLink), and its iterator.

#include "collect/cmcontainer.h"

class CmIDLinkedListIterator;

// An element of a CmIDLinkedList: a CmObject with the pointers to the next
// and the previous link. A link stands in at most one list at a time; the
// lists set the pointers, and copying a link copies them unchanged.
class CmIDLink: public CmObject
{
public:
	DECLARE_CMCLASS (CmIDLink, CmObject)

	CmIDLink () : next (nullptr), previous (nullptr) {}
	CmIDLink (const CmIDLink& other) : CmObject (), next (other.next), previous (other.previous) {}

	// A new plain CmIDLink with the same pointers.
	CmObject* clone () override;

	CmIDLink* getNext () const { return next; }
	CmIDLink* getPrevious () const { return previous; }
	void setNext (CmIDLink* link) { next = link; }
	void setPrevious (CmIDLink* link) { previous = link; }

protected:
	CmIDLink* next;
	CmIDLink* previous;
};

// The object as a CmIDLink when it is a kind of one, else null.
CmIDLink* castToCmIDLink (CmObject* object);

// A doubly linked list that needs no node of its own: the links know their
// neighbours, so insertion next to a link and removal of a link need no
// search. Identity object under the ownership modes of CmContainer;
// removeFirst and removeLast hand the container's reference to the caller.
// The lists do not check what the caller must respect: a link inserted stands
// in no list; an existing link or iterator given to an insertion belongs to
// this list; a link given to removeIdentical stands in this list or has its
// pointers cleared.
//
// Equality searches are direct calls only (find, contains and indexOf on a
// non-const list, which ask the link: link->isEqual (object)); through the
// container interface find gives null, contains false and occurrencesOf 0.
class CmIDLinkedList: public CmContainer
{
public:
	DECLARE_CMCLASS (CmIDLinkedList, CmContainer)

	CmIDLinkedList ();
	// copyFrom the other (its mode taken over, clones in mode 1).
	explicit CmIDLinkedList (const CmContainer& other);
	CmIDLinkedList (const CmIDLinkedList& other);
	// Empties the list, then copyFrom the other; nothing for itself.
	CmIDLinkedList& operator= (const CmContainer& other);
	CmIDLinkedList& operator= (const CmIDLinkedList& other);
	~CmIDLinkedList () override;

	// A copy made by the copy constructor.
	CmObject* clone () override;

	// Appends; false for null and for an object that is no CmIDLink.
	bool add (CmObject* object) override;
	// removeIdentical of the iterator's current link, which clears its
	// pointers: move the iterator with first or last before using it again.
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

	bool append (CmIDLink* link);
	bool prepend (CmIDLink* link);
	// Next to existing (or the iterator's current link), without a search.
	bool insertAfter (CmIDLink* existing, CmIDLink* link);
	bool insertAfter (CmIDLinkedListIterator* iterator, CmIDLink* link);
	bool insertBefore (CmIDLink* existing, CmIDLink* link);
	bool insertBefore (CmIDLinkedListIterator* iterator, CmIDLink* link);
	// index from 0 to count; the link then stands at index.
	bool insertAt (int32 index, CmIDLink* link);
	// By link->compare: behind the links equal to it, except that a link equal
	// to the first one (and not to the last) goes in front of it.
	bool addSorted (CmIDLink* link);
	// The new link is retained and put in the old one's place before the old
	// one is released.
	bool replaceAt (int32 index, CmIDLink* link);
	// Unlinks the first (last) link and hands it, with the container's
	// reference, to the caller; null when empty. The link keeps its pointers.
	CmIDLink* removeFirst ();
	CmIDLink* removeLast ();
	// Unlinks the link in place, clears its pointers and releases it; false
	// without a search when its pointers show it in no list.
	bool removeIdentical (CmIDLink* link);
	// removeIdentical of the given link, when a link of the list isEqual it.
	bool removeLink (CmIDLink* link);

	// Not const, so that they hide the container's searches rather than
	// overriding them.
	using CmContainer::indexOf;
	int32 indexOf (CmObject* object);
	// The iterator's current link, by address.
	int32 indexOf (CmIterator* iterator) const;
	CmIDLink* find (CmObject* object);
	bool contains (CmObject* object);

	// Empties this list, then takes the other's mode, links and count; the
	// other is left empty. False for itself.
	bool moveFrom (CmIDLinkedList& other);
	// Exchanges links, count and mode. False for itself.
	bool swap (CmIDLinkedList& other);
	// Joins the other's links behind (in front of) this list's and empties the
	// other, without retaining or releasing; an empty list takes them by
	// moveFrom, mode included. False for itself.
	bool appendList (CmIDLinkedList& other);
	bool prependList (CmIDLinkedList& other);

	CmIDLink* getFirst () const { return first; }
	CmIDLink* getLast () const { return last; }

protected:
	CmIDLink* linkAt (int32 index) const;
	// Links the new link between previous and following (either may be null:
	// an end of the list).
	void linkBetween (CmIDLink* previous, CmIDLink* link, CmIDLink* following);
	// Forgets the links without touching them: count 0, both ends null.
	void clearChain ();

	CmIDLink* first;
	CmIDLink* last;

	friend class CmIDLinkedListIterator;
};

// A cursor on one link, in both directions.
class CmIDLinkedListIterator: public CmIterator
{
public:
	explicit CmIDLinkedListIterator (const CmIDLinkedList* list);

	bool done () const override { return link == nullptr; }
	CmObject* next () override;
	CmObject* previous () override;
	CmObject* current () const override { return link; }
	void first () override { link = list->first; }
	void last () override { link = list->last; }
	// Makes a CmIDLink current at once, without a search; anything else leaves
	// the iterator done. Always true.
	bool seekTo (CmObject* object) override;

private:
	const CmIDLinkedList* list;
	CmIDLink* link;

	friend class CmIDLinkedList;
};
