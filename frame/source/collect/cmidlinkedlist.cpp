/*
 * Keeps a doubly linked list whose elements carry their own previous and next pointers, so a link
 * can stand in one list at a time, and inserting or removing at a known link needs no walk.
 * Insertions of a single link end in linkBetween, which retains by the ownership mode; removal by
 * link, index or iterator ends in removeIdentical, which releases by it. removeFirst and
 * removeLast hand the link to the caller instead. Whole chains pass between lists by their end
 * pointers and size, without touching the references of the links moved.
 */
#include "collect/cmidlinkedlist.h"

#include "base/fclassregistry.h"

#include <new>
#include <utility>

MetaClass CmIDLink::metaClass ("CmIDLink", &createFObject<CmIDLink>, nullptr, &CmObject::metaClass);
MetaClass CmIDLinkedList::metaClass ("CmIDLinkedList", &createFObject<CmIDLinkedList>, nullptr,
                                     &CmContainer::metaClass);

CmIDLink* castToCmIDLink (CmObject* object)
{
	return object && object->isKindOf (CmIDLink::classID (), true) ? static_cast<CmIDLink*> (object) : nullptr;
}

CmObject* CmIDLink::clone ()
{
	return new (std::nothrow) CmIDLink (*this);
}

//------------------------------------------------------------------------------
// CmIDLinkedListIterator

CmIDLinkedListIterator::CmIDLinkedListIterator (const CmIDLinkedList* list)
: CmIterator (list), list (list), link (list->first)
{}

CmObject* CmIDLinkedListIterator::next ()
{
	// The iterator stands on the link to be returned next and steps before returning, so the
	// caller may remove the returned link and walk on.
	CmIDLink* result = link;
	if (link)
		link = link->getNext ();
	return result;
}

CmObject* CmIDLinkedListIterator::previous ()
{
	CmIDLink* result = link;
	if (link)
		link = link->getPrevious ();
	return result;
}

bool CmIDLinkedListIterator::seekTo (CmObject* object)
{
	// Takes the object itself as the new position without searching the list; anything that is not
	// a link leaves no current element.
	link = castToCmIDLink (object);
	return true;
}

//------------------------------------------------------------------------------
// CmIDLinkedList

CmIDLinkedList::CmIDLinkedList () : first (nullptr), last (nullptr) {}

CmIDLinkedList::CmIDLinkedList (const CmContainer& other) : first (nullptr), last (nullptr)
{
	copyFrom (other);
}

// Needed beside the container version, because a memberwise copy would leave two lists sharing one
// chain.
CmIDLinkedList::CmIDLinkedList (const CmIDLinkedList& other)
: CmIDLinkedList (static_cast<const CmContainer&> (other))
{}

CmIDLinkedList& CmIDLinkedList::operator= (const CmContainer& other)
{
	if (&other != this)
	{
		removeAll ();
		copyFrom (other);
	}
	return *this;
}

CmIDLinkedList& CmIDLinkedList::operator= (const CmIDLinkedList& other)
{
	return *this = static_cast<const CmContainer&> (other);
}

CmIDLinkedList::~CmIDLinkedList ()
{
	removeAll ();
}

CmObject* CmIDLinkedList::clone ()
{
	return new (std::nothrow) CmIDLinkedList (*this);
}

CmIDLink* CmIDLinkedList::linkAt (int32 index) const
{
	// An index equal to size is outside too, so insertAt handles that case before it comes here.
	if (index < 0 || index >= size)
		return nullptr;
	CmIDLink* link = first;
	for (int32 i = 0; i < index; i++)
		link = link->getNext ();
	return link;
}

// A null neighbour stands for an end of the list, so that end pointer moves to the link. In an
// empty list both are null and the link becomes first and last. The link must not stand in a list
// already, as its old pointers are overwritten.
void CmIDLinkedList::linkBetween (CmIDLink* previous, CmIDLink* link, CmIDLink* following)
{
	link->setPrevious (previous);
	link->setNext (following);
	if (previous)
		previous->setNext (link);
	else
		first = link;
	if (following)
		following->setPrevious (link);
	else
		last = link;
	retainElement (link);
	size++;
}

// Forgets the links without releasing them, for callers that have already taken the chain over.
void CmIDLinkedList::clearChain ()
{
	first = last = nullptr;
	size = 0;
}

bool CmIDLinkedList::add (CmObject* object)
{
	return append (castToCmIDLink (object));
}

bool CmIDLinkedList::append (CmIDLink* link)
{
	if (!link)
		return false;
	linkBetween (last, link, nullptr);
	return true;
}

bool CmIDLinkedList::prepend (CmIDLink* link)
{
	if (!link)
		return false;
	linkBetween (nullptr, link, first);
	return true;
}

bool CmIDLinkedList::insertAfter (CmIDLink* existing, CmIDLink* link)
{
	if (!existing || !link || !first)
		return false;
	// The existing link must belong to this list; its next pointer is null when it is the last,
	// which makes the new link the last.
	linkBetween (existing, link, existing->getNext ());
	return true;
}

bool CmIDLinkedList::insertAfter (CmIDLinkedListIterator* iterator, CmIDLink* link)
{
	if (!iterator || iterator->list != this)
		return false;
	// An iterator that has run off the end has a null link, which the other overload refuses.
	return insertAfter (iterator->link, link);
}

bool CmIDLinkedList::insertBefore (CmIDLink* existing, CmIDLink* link)
{
	if (!existing || !link || !first)
		return false;
	linkBetween (existing->getPrevious (), link, existing);
	return true;
}

bool CmIDLinkedList::insertBefore (CmIDLinkedListIterator* iterator, CmIDLink* link)
{
	if (!iterator || iterator->list != this)
		return false;
	return insertBefore (iterator->link, link);
}

bool CmIDLinkedList::insertAt (int32 index, CmIDLink* link)
{
	if (!link || index < 0 || index > size)
		return false;
	// With 3 links, index 0 prepends, 3 appends, and 1 or 2 goes in front of the link now there.
	if (index == 0)
		return prepend (link);
	if (index == size)
		return append (link);
	return insertBefore (linkAt (index), link);
}

// Expects a list already in ascending order of compare. With links ordered like 10, 20, 20, 30, a
// new 20 passes both equal ones and lands in front of 30, while a new 10 goes in front of the
// first.
bool CmIDLinkedList::addSorted (CmIDLink* link)
{
	if (!link)
		return false;
	if (!first || link->compare (last) >= 0)
		return append (link);
	if (link->compare (first) <= 0)
		return prepend (link);
	// At least two links exist here: a lone link is both first and last, so one of the tests above
	// has already placed the new one.
	CmIDLink* l = first->getNext ();
	while (l && link->compare (l) >= 0)
		l = l->getNext ();
	// The last link compares below the new one, so the walk stops in front of it.
	return insertBefore (l ? l : last, link);
}

bool CmIDLinkedList::replaceAt (int32 index, CmIDLink* link)
{
	// A null link skips the walk, and an index outside the list gives a null old link; both are
	// refused before anything changes.
	CmIDLink* old = link ? linkAt (index) : nullptr;
	if (!old)
		return false;
	// Retained first, so that replacing a link by itself cannot free it.
	retainElement (link);
	if (link != old)
	{
		CmIDLink* previous = old->getPrevious ();
		CmIDLink* following = old->getNext ();
		link->setPrevious (previous);
		link->setNext (following);
		if (previous)
			previous->setNext (link);
		else
			first = link;
		if (following)
			following->setPrevious (link);
		else
			last = link;
	}
	releaseElement (old);
	return true;
}

CmIDLink* CmIDLinkedList::removeFirst ()
{
	CmIDLink* link = first;
	if (!link)
		return nullptr;
	// The link is not released: whatever reference the list held passes to the caller.
	first = link->getNext ();
	if (first)
		first->setPrevious (nullptr);
	else
		last = nullptr;
	size--;
	return link;
}

CmIDLink* CmIDLinkedList::removeLast ()
{
	CmIDLink* link = last;
	if (!link)
		return nullptr;
	last = link->getPrevious ();
	if (last)
		last->setNext (nullptr);
	else
		first = nullptr;
	size--;
	return link;
}

bool CmIDLinkedList::removeIdentical (CmIDLink* link)
{
	if (!link || !first)
		return false;
	CmIDLink* previous = link->getPrevious ();
	CmIDLink* following = link->getNext ();
	// A link without neighbours that is not an end of this list stands in no
	// list; nothing else is checked.
	if ((link != first && !previous) || (link != last && !following))
		return false;
	// A lone link has neither neighbour, so both end pointers become null and the list is empty.
	if (previous)
		previous->setNext (following);
	else
		first = following;
	if (following)
		following->setPrevious (previous);
	else
		last = previous;
	// Cleared so that a link that lives on is refused by a second call, being neither an end nor
	// between neighbours.
	link->setNext (nullptr);
	link->setPrevious (nullptr);
	size--;
	// Released once the list is whole again: the release may reach it.
	releaseElement (link);
	return true;
}

bool CmIDLinkedList::removeLink (CmIDLink* link)
{
	if (!link || !first || !find (link))
		return false;
	// The search only asks whether an equal link is stored; the link taken out is the one passed
	// in, not the one found.
	return removeIdentical (link);
}

bool CmIDLinkedList::removeCurrent (CmIterator* iterator)
{
	// The iterator is not moved, so step past the link before removing it if the walk is to go on.
	return removeIdentical (castToCmIDLink (iterator ? iterator->current () : nullptr));
}

bool CmIDLinkedList::remove (CmObject* object)
{
	return removeLink (castToCmIDLink (object));
}

bool CmIDLinkedList::removeAt (int32 index)
{
	return removeIdentical (linkAt (index));
}

void CmIDLinkedList::removeAll ()
{
	// Emptied first, so that a link released below finds the list empty. The
	// next pointer is read before the release, which may destroy the link.
	CmIDLink* link = first;
	int32 count = size;
	clearChain ();
	for (; link && count > 0; count--)
	{
		CmIDLink* following = link->getNext ();
		releaseElement (link);
		link = following;
	}
}

CmObject* CmIDLinkedList::at (int32 index) const
{
	return linkAt (index);
}

CmObject* CmIDLinkedList::find (CmObject*) const
{
	return nullptr;
}

bool CmIDLinkedList::contains (CmObject*) const
{
	return false;
}

int32 CmIDLinkedList::occurrencesOf (CmObject*) const
{
	return 0;
}

// This overload serves a non-const list and does the walk; it asks the stored link isEqual and
// gives the first match.
CmIDLink* CmIDLinkedList::find (CmObject* object)
{
	if (!object)
		return nullptr;
	for (CmIDLink* link = first; link; link = link->getNext ())
		if (link->isEqual (object))
			return link;
	return nullptr;
}

bool CmIDLinkedList::contains (CmObject* object)
{
	return find (object) != nullptr;
}

int32 CmIDLinkedList::indexOf (CmObject* object)
{
	if (!object)
		return -1;
	int32 index = 0;
	for (CmIDLink* link = first; link; link = link->getNext (), index++)
		if (link->isEqual (object))
			return index;
	return -1;
}

// Compares pointers, not contents: with equal links at 0 and 2 and the iterator on the second of
// them, the answer is 2, where the object overload gives 0.
int32 CmIDLinkedList::indexOf (CmIterator* iterator) const
{
	CmObject* current = iterator ? iterator->current () : nullptr;
	if (!current)
		return -1;
	int32 index = 0;
	for (CmIDLink* link = first; link; link = link->getNext (), index++)
		if (link == current)
			return index;
	return -1;
}

bool CmIDLinkedList::moveFrom (CmIDLinkedList& other)
{
	if (&other == this)
		return false;
	// The old links are released under the old mode, before the other's mode replaces it.
	removeAll ();
	ownership = other.ownership;
	first = other.first;
	last = other.last;
	size = other.size;
	other.clearChain ();
	return true;
}

bool CmIDLinkedList::swap (CmIDLinkedList& other)
{
	if (&other == this)
		return false;
	// The modes are exchanged along with the chains, so the links stay under the rule they were
	// added by.
	std::swap (first, other.first);
	std::swap (last, other.last);
	std::swap (size, other.size);
	std::swap (ownership, other.ownership);
	return true;
}

bool CmIDLinkedList::appendList (CmIDLinkedList& other)
{
	if (&other == this)
		return false;
	// An empty list takes over the other's ownership mode as well; a list with links keeps its
	// own, which then governs the links taken over. Joined lists should therefore share a mode.
	if (!first)
		return moveFrom (other);
	if (!other.first)
		return true;
	// Both joining pointers are set while last still names the old end. Joining 3 links and 2
	// gives a size of 5 and leaves the other list empty.
	last->setNext (other.first);
	other.first->setPrevious (last);
	last = other.last;
	size += other.size;
	other.clearChain ();
	return true;
}

bool CmIDLinkedList::prependList (CmIDLinkedList& other)
{
	if (&other == this)
		return false;
	if (!first)
		return moveFrom (other);
	if (!other.first)
		return true;
	// The other's last link must be tied to the old first before first moves to the other's start;
	// last stays as it is.
	other.last->setNext (first);
	first->setPrevious (other.last);
	first = other.first;
	size += other.size;
	other.clearChain ();
	return true;
}

CmIterator* CmIDLinkedList::newIterator () const
{
	// The caller owns the iterator, which starts on the first link; null when memory runs out.
	return new (std::nothrow) CmIDLinkedListIterator (this);
}
