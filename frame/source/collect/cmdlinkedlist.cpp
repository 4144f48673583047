/*
 * Keeps a chain of nodes under first, last and size, and sends its changes through a few helpers.
 * Adding and inserting end in linkAfter, which retains the element; unlink releases nothing, so
 * removeFirst and removeLast can pass the reference on while removeIdentical gives it up. The
 * public methods refuse null elements, and the searches rely on that when they call isEqual on
 * stored elements unchecked. Iterators hold a bare node pointer, which is invalid once that node
 * is freed. Assignment and addAll work through virtual methods, so a derived container applies its
 * own rules.
 */
#include "collect/cmdlinkedlist.h"

#include "base/fclassregistry.h"

#include <memory>
#include <new>

MetaClass CmDLinkedList::metaClass ("CmDLinkedList", &createFObject<CmDLinkedList>, nullptr, &CmContainer::metaClass);

//------------------------------------------------------------------------------
// CmDLinkedListIterator

CmDLinkedListIterator::CmDLinkedListIterator (const CmDLinkedList* list)
: CmIterator (list), list (list), node (list->first)
{}

CmObject* CmDLinkedListIterator::next ()
{
	if (!node)
		return nullptr;
	CmObject* object = node->object;
	// Stepping before returning means the node just visited can be freed without leaving the
	// cursor on it.
	node = node->next;
	return object;
}

CmObject* CmDLinkedListIterator::previous ()
{
	if (!node)
		return nullptr;
	CmObject* object = node->object;
	// Stepping back from the first node makes the cursor done, just as running off the end does;
	// next cannot bring it back, only first or last can.
	node = node->previous;
	return object;
}

//------------------------------------------------------------------------------
// CmDLinkedList

CmDLinkedList::CmDLinkedList () : first (nullptr), last (nullptr) {}

CmDLinkedList::CmDLinkedList (const CmContainer& other) : first (nullptr), last (nullptr)
{
	// A virtual call in a constructor does not reach a derived class, so a derived container has
	// to start empty and call copyFrom itself.
	copyFrom (other);
}

CmDLinkedList::CmDLinkedList (const CmDLinkedList& other) : CmDLinkedList (static_cast<const CmContainer&> (other)) {}

CmDLinkedList& CmDLinkedList::operator= (const CmContainer& other)
{
	if (&other != this)
	{
		// Emptied before copyFrom takes over the other's mode, so the old elements are released
		// under the mode they were added with. The other order, going from mode 1 to mode 0, would
		// leave them unreleased.
		removeAll ();
		copyFrom (other);
	}
	return *this;
}

CmDLinkedList& CmDLinkedList::operator= (const CmDLinkedList& other)
{
	// Without the cast this operator would select itself and recurse without end.
	return *this = static_cast<const CmContainer&> (other);
}

CmDLinkedList::~CmDLinkedList ()
{
	removeAll ();
}

CmObject* CmDLinkedList::clone ()
{
	return new (std::nothrow) CmDLinkedList (*this);
}

// Both ends follow from the null cases. In A, B a call with A finds B as following and gives A, X,
// B; with a null previous, X lands in front of A; in an empty list both neighbours are null, so
// first and last both become the new node.
bool CmDLinkedList::linkAfter (Node* previous, CmObject* object)
{
	// Refusals come before any link is changed, so a false answer leaves chain, size and
	// references as they were.
	if (wouldOwnItself (object))
		return false;
	Node* following = previous ? previous->next : first;
	Node* node = new (std::nothrow) Node {following, object, previous};
	if (!node)
		return false;
	if (previous)
		previous->next = node;
	else
		first = node;
	if (following)
		following->previous = node;
	else
		last = node;
	retainElement (object);
	size++;
	return true;
}

// For a single node both neighbours are null, so first and last both end up null. The element's
// reference is left alone; the caller decides about it.
CmObject* CmDLinkedList::unlink (Node* node)
{
	if (node->previous)
		node->previous->next = node->next;
	else
		first = node->next;
	if (node->next)
		node->next->previous = node->previous;
	else
		last = node->previous;
	size--;
	CmObject* object = node->object;
	delete node;
	return object;
}

CmDLinkedList::Node* CmDLinkedList::nodeAt (int32 index) const
{
	// With size 0 this refuses every index, so the walk below never meets a null node.
	if (index < 0 || index >= size)
		return nullptr;
	Node* node = first;
	for (int32 i = 0; i < index; i++)
		node = node->next;
	return node;
}

bool CmDLinkedList::add (CmObject* object)
{
	return append (object);
}

bool CmDLinkedList::append (CmObject* object)
{
	return object && linkAfter (last, object);
}

bool CmDLinkedList::prepend (CmObject* object)
{
	return object && linkAfter (nullptr, object);
}

bool CmDLinkedList::insertAfter (CmObject* existing, CmObject* object)
{
	if (!existing || !object)
		return false;
	for (Node* node = first; node; node = node->next)
		if (node->object->isEqual (existing))
			return linkAfter (node, object);
	return false;
}

bool CmDLinkedList::insertBefore (CmObject* existing, CmObject* object)
{
	if (!existing || !object)
		return false;
	// For a match on the first node, previous is null, which linkAfter takes as the front of the
	// list.
	for (Node* node = first; node; node = node->next)
		if (node->object->isEqual (existing))
			return linkAfter (node->previous, object);
	return false;
}

bool CmDLinkedList::insertAfter (CmDLinkedListIterator* iterator, CmObject* object)
{
	// A node of another list would tie the two chains together and count the element in the wrong
	// size, so the iterator must belong to this list.
	if (!iterator || iterator->list != this || !iterator->node || !object)
		return false;
	return linkAfter (iterator->node, object);
}

bool CmDLinkedList::insertBefore (CmDLinkedListIterator* iterator, CmObject* object)
{
	if (!iterator || iterator->list != this || !iterator->node || !object)
		return false;
	return linkAfter (iterator->node->previous, object);
}

bool CmDLinkedList::insertAt (int32 index, CmObject* object)
{
	if (index < 0 || index > size)
		return false;
	// Index size has no node to insert before, so it must go to append; an iterator moved that far
	// would be done and insertBefore would refuse it.
	if (index == size)
		return append (object);
	if (index == 0)
		return prepend (object);
	// In A, B, C with index 1 the iterator stops on B, and inserting before it gives A, X, B, C.
	CmDLinkedListIterator iterator (this);
	iterator.forward (index);
	return insertBefore (&iterator, object);
}

bool CmDLinkedList::replaceAt (int32 index, CmObject* object)
{
	Node* node = object ? nodeAt (index) : nullptr;
	if (!node || wouldOwnItself (object))
		return false;
	// Retained first, so that replacing an element by itself cannot free it.
	CmObject* old = node->object;
	retainElement (object);
	node->object = object;
	releaseElement (old);
	return true;
}

CmObject* CmDLinkedList::removeFirst ()
{
	return first ? unlink (first) : nullptr;
}

CmObject* CmDLinkedList::removeLast ()
{
	return last ? unlink (last) : nullptr;
}

bool CmDLinkedList::removeIdentical (CmObject* object)
{
	// In a list that is not empty first and last are both set, so the checks below can read them
	// directly.
	if (!object || !first)
		return false;
	// The ends are tried before the walk, so that of two nodes holding the
	// object the last one goes before one in between.
	Node* node = nullptr;
	if (first->object == object)
		node = first;
	else if (last->object == object)
		node = last;
	else
		for (node = first->next; node && node->object != object; node = node->next) {}
	if (!node)
		return false;
	// Released once the list is whole again: the release may reach it.
	releaseElement (unlink (node));
	return true;
}

bool CmDLinkedList::removeCurrent (CmIterator* iterator)
{
	CmObject* object = iterator ? iterator->current () : nullptr;
	return object && removeIdentical (object);
}

bool CmDLinkedList::remove (CmObject* object)
{
	return removeIdentical (object);
}

bool CmDLinkedList::removeAt (int32 index)
{
	CmObject* object = at (index);
	return object && removeIdentical (object);
}

void CmDLinkedList::removeAll ()
{
	// Emptied first, so that an element released below finds the list empty.
	Node* node = first;
	first = last = nullptr;
	size = 0;
	while (node)
	{
		// Read before the node is deleted. The rest of the chain hangs on this local alone, as
		// first and last are already null.
		Node* next = node->next;
		CmObject* object = node->object;
		delete node;
		releaseElement (object);
		node = next;
	}
}

CmObject* CmDLinkedList::at (int32 index) const
{
	Node* node = nodeAt (index);
	return node ? node->object : nullptr;
}

CmObject* CmDLinkedList::find (CmObject* object) const
{
	if (!object)
		return nullptr;
	// The stored element is asked, not the given one. The dictionary depends on this direction:
	// its stored association compares its own key with the probe's.
	for (Node* node = first; node; node = node->next)
		if (node->object->isEqual (object))
			return node->object;
	return nullptr;
}

bool CmDLinkedList::contains (CmObject* object) const
{
	return find (object) != nullptr;
}

bool CmDLinkedList::containsIdentical (CmObject* object) const
{
	if (!object)
		return false;
	// Compares addresses only, so no element's isEqual runs and an equal but different object does
	// not count.
	for (Node* node = first; node; node = node->next)
		if (node->object == object)
			return true;
	return false;
}

int32 CmDLinkedList::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 occurrences = 0;
	for (Node* node = first; node; node = node->next)
		if (node->object->isEqual (object))
			occurrences++;
	return occurrences;
}

int32 CmDLinkedList::indexOf (CmObject* object)
{
	if (!object)
		return -1;
	int32 index = 0;
	for (Node* node = first; node; node = node->next, index++)
		if (node->object->isEqual (object))
			return index;
	return -1;
}

int32 CmDLinkedList::indexOf (CmIterator* iterator) const
{
	CmObject* object = iterator ? iterator->current () : nullptr;
	if (!object)
		return -1;
	// The search is for the element, not for the iterator's node: in A, B, A an iterator on the
	// third node yields 0.
	int32 index = 0;
	for (Node* node = first; node; node = node->next, index++)
		if (node->object == object)
			return index;
	return -1;
}

bool CmDLinkedList::addAll (const CmContainer& other)
{
	// For a list A, B added to itself, n starts at 2 and the result is A, B, A, B. Without the
	// count each add would put another node ahead of the iterator and the loop would not end.
	std::unique_ptr<CmIterator> iterator (other.newIterator ());
	if (!iterator)
		return true;
	// Counted, so that adding a list to itself ends after its own elements.
	for (int32 n = other.getCount (); n > 0 && !iterator->done (); n--)
		add (iterator->next ());
	return true;
}

CmIterator* CmDLinkedList::newIterator () const
{
	// The caller owns the iterator and must delete it; it is null when memory runs out. It points
	// to this list without holding a reference, so the list has to outlive it.
	return new (std::nothrow) CmDLinkedListIterator (this);
}
