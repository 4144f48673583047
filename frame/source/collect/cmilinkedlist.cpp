/*
 * Keeps its elements in a singly linked chain that runs through the elements themselves, so an
 * insertion needs no node. Places are found by walking from first, and removals of single links
 * end in unlink, which repairs first, last and size together. After each change first and last are
 * both null or both set, the last link's next pointer is null, and size equals the number of
 * links. Insertions take a reference through retainElement; removeIdentical, replaceAt and
 * removeAll give it back, while removeFirst and removeLast pass it on.
 */
#include "collect/cmilinkedlist.h"

#include "base/fclassregistry.h"

#include <new>

MetaClass CmILink::metaClass ("CmILink", &createFObject<CmILink>, nullptr, &CmObject::metaClass);
MetaClass CmILinkedList::metaClass ("CmILinkedList", &createFObject<CmILinkedList>, nullptr, &CmContainer::metaClass);

namespace {

// isKindOf is asked first because static_cast checks nothing itself. Null comes back as null, so
// callers need one test for both cases.
CmILink* castToLink (CmObject* object)
{
	return object && object->isKindOf (CmILink::classID (), true) ? static_cast<CmILink*> (object) : nullptr;
}

} // namespace

CmObject* CmILink::clone ()
{
	return new (std::nothrow) CmILink (*this);
}

//------------------------------------------------------------------------------
// CmILinkedListIterator

CmILinkedListIterator::CmILinkedListIterator (const CmILinkedList* list)
: CmIterator (list), list (list), link (list->first)
{}

// Hands out the current link and then moves on. The step reads that link's own next pointer, so
// the link must still stand in the chain.
CmObject* CmILinkedListIterator::next ()
{
	CmILink* result = link;
	if (link)
		link = link->getNext ();
	return result;
}

// Returns the link it stood on, then steps: in A, B, C after last it returns C and stands on B.
// From A it returns A and is done, since linkBefore finds nothing in front of the first.
CmObject* CmILinkedListIterator::previous ()
{
	CmILink* result = link;
	if (link)
		link = list->linkBefore (link);
	return result;
}

//------------------------------------------------------------------------------
// CmILinkedList

CmILinkedList::CmILinkedList () : first (nullptr), last (nullptr) {}

CmILinkedList::CmILinkedList (const CmContainer& other) : first (nullptr), last (nullptr)
{
	copyFrom (other);
}

// The cast selects the container constructor; without it this one would delegate to itself. The
// other's first and last are not copied, as that would put one chain in two lists.
CmILinkedList::CmILinkedList (const CmILinkedList& other) : CmILinkedList (static_cast<const CmContainer&> (other)) {}

CmILinkedList& CmILinkedList::operator= (const CmContainer& other)
{
	// Self-assignment must stop here, because removeAll would empty the source before copyFrom
	// reads it.
	if (&other != this)
	{
		removeAll ();
		copyFrom (other);
	}
	return *this;
}

CmILinkedList& CmILinkedList::operator= (const CmILinkedList& other)
{
	return *this = static_cast<const CmContainer&> (other);
}

CmILinkedList::~CmILinkedList ()
{
	removeAll ();
}

CmObject* CmILinkedList::clone ()
{
	return new (std::nothrow) CmILinkedList (*this);
}

// A null argument matches the end of the chain and gives the last link, so callers test for null
// first.
CmILink* CmILinkedList::linkBefore (const CmILink* link) const
{
	for (CmILink* l = first; l; l = l->getNext ())
		if (l->getNext () == link)
			return l;
	return nullptr;
}

CmILink* CmILinkedList::linkAt (int32 index) const
{
	if (index < 0 || index >= size)
		return nullptr;
	CmILink* link = first;
	for (int32 i = 0; i < index; i++)
		link = link->getNext ();
	return link;
}

// previous must be the direct neighbour in front of link, which is not checked here. Nothing is
// released. Taking C out of A, B, C with previous B makes B the last link; taking out an only link
// leaves first and last null.
void CmILinkedList::unlink (CmILink* previous, CmILink* link)
{
	if (previous)
		previous->setNext (link->getNext ());
	else
		first = link->getNext ();
	if (link == last)
		last = previous;
	link->setNext (nullptr);
	size--;
}

bool CmILinkedList::add (CmObject* object)
{
	return append (castToLink (object));
}

bool CmILinkedList::append (CmILink* link)
{
	if (!link)
		return false;
	// A clone arrives with its original's next pointer, so it is cleared; otherwise the chain
	// would run on past last.
	link->setNext (nullptr);
	if (last)
		last->setNext (link);
	else
		first = link;
	last = link;
	retainElement (link);
	size++;
	return true;
}

bool CmILinkedList::prepend (CmILink* link)
{
	if (!link)
		return false;
	link->setNext (first);
	first = link;
	if (!last)
		last = link;
	retainElement (link);
	size++;
	return true;
}

bool CmILinkedList::insertAfter (CmILink* existing, CmILink* link)
{
	if (!existing || !link || !first)
		return false;
	// Read before existing is relinked; in the other order the new link would point to itself.
	link->setNext (existing->getNext ());
	existing->setNext (link);
	if (existing == last)
		last = link;
	retainElement (link);
	size++;
	return true;
}

bool CmILinkedList::insertAfter (CmILinkedListIterator* iterator, CmILink* link)
{
	if (!iterator || iterator->list != this)
		return false;
	// A finished iterator has a null link, which the other overload refuses.
	return insertAfter (iterator->link, link);
}

bool CmILinkedList::insertBefore (CmILink* existing, CmILink* link)
{
	if (!existing || !link || !first)
		return false;
	CmILink* previous = nullptr;
	CmILink* l = first;
	while (l && l != existing)
	{
		previous = l;
		l = l->getNext ();
	}
	// The walk ran off the end, so existing is not in this list and link is still untouched.
	if (!l)
		return false;
	if (!previous)
		return prepend (link);
	return insertAfter (previous, link);
}

bool CmILinkedList::insertBefore (CmILinkedListIterator* iterator, CmILink* link)
{
	if (!iterator || iterator->list != this)
		return false;
	return insertBefore (iterator->link, link);
}

bool CmILinkedList::insertAt (int32 index, CmILink* link)
{
	// Unlike the other lists, index == count is refused here: there is no
	// link to go in front of.
	if (!link || index < 0 || index >= size)
		return false;
	if (index == 0)
		return prepend (link);
	// With A, B, C and index 2, linkAt (1) is B, and the new link behind it stands at 2, in front
	// of C.
	return insertAfter (linkAt (index - 1), link);
}

bool CmILinkedList::replaceAt (int32 index, CmILink* link)
{
	if (!link || index < 0 || index >= size)
		return false;
	CmILink* previous = index > 0 ? linkAt (index - 1) : nullptr;
	CmILink* old = previous ? previous->getNext () : first;
	// Retained first, so that replacing a link by itself cannot free it.
	retainElement (link);
	if (link != old)
	{
		link->setNext (old->getNext ());
		if (previous)
			previous->setNext (link);
		else
			first = link;
		if (old == last)
			last = link;
	}
	releaseElement (old);
	return true;
}

CmILink* CmILinkedList::removeFirst ()
{
	CmILink* link = first;
	if (link)
		unlink (nullptr, link);
	return link;
}

CmILink* CmILinkedList::removeLast ()
{
	CmILink* link = last;
	// For an only link linkBefore gives null, which unlink takes to mean the front.
	if (link)
		unlink (linkBefore (link), link);
	return link;
}

bool CmILinkedList::removeIdentical (CmILink* link)
{
	if (!link || !first)
		return false;
	CmILink* previous = nullptr;
	CmILink* l = first;
	while (l && l != link)
	{
		previous = l;
		l = l->getNext ();
	}
	if (!l)
		return false;
	unlink (previous, link);
	// Released once the list is whole again: the release may reach it.
	releaseElement (link);
	return true;
}

bool CmILinkedList::removeLink (CmILink* link)
{
	// Equality only decides whether to go on; the removal itself goes by address. A link that
	// equals an element but is not in the list itself gives false and removes nothing.
	if (!link || !first || !find (link))
		return false;
	return removeIdentical (link);
}

bool CmILinkedList::removeCurrent (CmIterator* iterator)
{
	return removeIdentical (castToLink (iterator ? iterator->current () : nullptr));
}

bool CmILinkedList::remove (CmObject* object)
{
	return removeLink (castToLink (object));
}

bool CmILinkedList::removeAt (int32 index)
{
	return removeIdentical (linkAt (index));
}

void CmILinkedList::removeAll ()
{
	// Emptied first, so that a link released below finds the list empty. The
	// next pointer is read before the release, which may destroy the link.
	CmILink* link = first;
	first = last = nullptr;
	int32 count = size;
	size = 0;
	// Stops after as many links as the list counted, even if a next pointer leads on.
	for (; link && count > 0; count--)
	{
		CmILink* following = link->getNext ();
		releaseElement (link);
		link = following;
	}
}

CmObject* CmILinkedList::at (int32 index) const
{
	return linkAt (index);
}

CmObject* CmILinkedList::find (CmObject*) const
{
	return nullptr;
}

bool CmILinkedList::contains (CmObject*) const
{
	return false;
}

int32 CmILinkedList::occurrencesOf (CmObject*) const
{
	return 0;
}

// The first match from the front wins. removeLink depends on getting this overload, which it does
// because it is not const itself.
CmILink* CmILinkedList::find (CmObject* object)
{
	if (!object)
		return nullptr;
	for (CmILink* link = first; link; link = link->getNext ())
		if (link->isEqual (object))
			return link;
	return nullptr;
}

bool CmILinkedList::contains (CmObject* object)
{
	return find (object) != nullptr;
}

int32 CmILinkedList::indexOf (CmObject* object)
{
	if (!object)
		return -1;
	int32 index = 0;
	for (CmILink* link = first; link; link = link->getNext (), index++)
		if (link->isEqual (object))
			return index;
	return -1;
}

int32 CmILinkedList::indexOf (CmIterator* iterator) const
{
	// A finished iterator has no current object and gives -1, as does one whose link is not in
	// this list.
	CmObject* current = iterator ? iterator->current () : nullptr;
	if (!current)
		return -1;
	int32 index = 0;
	for (CmILink* link = first; link; link = link->getNext (), index++)
		if (link == current)
			return index;
	return -1;
}

CmIterator* CmILinkedList::newIterator () const
{
	return new (std::nothrow) CmILinkedListIterator (this);
}
