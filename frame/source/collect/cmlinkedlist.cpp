/*
 * Keeps references to objects in a singly linked chain of separately allocated nodes, so one
 * object may stand in the list more than once. Insertions end in linkAfter, which makes the node,
 * updates head, tail and size and retains the object. removeFirst and removeLast hand the object
 * out unreleased; removeIdentical, replaceAt and removeAll release it. No node holds a null
 * object, because the public ways in refuse null, and the searches rely on this when they call
 * isEqual. CmStack and CmQueue build on the same chain and read its head.
 */
#include "collect/cmlinkedlist.h"

#include "base/fclassregistry.h"

#include <new>

// Walks a list from its head by node; stepping back walks from the head to
// find the node before.
class CmLinkedListIterator: public CmIterator
{
public:
	// Holds a node, not an index: once that node is removed from the list, first or last must set
	// the cursor again before it is used.
	explicit CmLinkedListIterator (const CmLinkedList* list) : CmIterator (list), list (list), node (list->head) {}

	bool done () const override { return node == nullptr; }
	CmObject* next () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->object;
		node = node->next;
		return object;
	}
	CmObject* previous () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->object;
		// findPrevious gives null for the head, so stepping back from it finishes the iterator: in
		// A, B after last, three calls return B, A and null.
		node = list->findPrevious (node);
		return object;
	}
	CmObject* current () const override { return node ? node->object : nullptr; }
	void first () override { node = list->head; }
	void last () override { node = list->tail; }

private:
	const CmLinkedList* list;
	const CmLinkedList::Node* node;
};

namespace {

template <class T>
FUnknown* createList ()
{
	// The conversion goes to FObject first and from there to FUnknown. A failed allocation stays
	// null through both.
	return static_cast<FObject*> (new (std::nothrow) T);
}

} // namespace

MetaClass CmLinkedList::metaClass ("CmLinkedList", &createList<CmLinkedList>, nullptr, &CmContainer::metaClass);
MetaClass CmStack::metaClass ("CmStack", &createList<CmStack>, nullptr, &CmLinkedList::metaClass);
MetaClass CmQueue::metaClass ("CmQueue", &createList<CmQueue>, nullptr, &CmLinkedList::metaClass);

//------------------------------------------------------------------------------
// CmLinkedList

CmLinkedList::CmLinkedList () : head (nullptr), tail (nullptr) {}

CmLinkedList::CmLinkedList (const CmContainer& other) : head (nullptr), tail (nullptr)
{
	copyFrom (other);
}

// Without the cast this constructor would delegate to itself. Copying head and tail instead would
// leave two lists deleting the same nodes.
CmLinkedList::CmLinkedList (const CmLinkedList& other) : CmLinkedList (static_cast<const CmContainer&> (other)) {}

CmLinkedList& CmLinkedList::operator= (const CmContainer& other)
{
	// A list assigned to itself would be emptied by removeAll before copyFrom could read it.
	if (&other != this)
	{
		removeAll ();
		copyFrom (other);
	}
	return *this;
}

CmLinkedList& CmLinkedList::operator= (const CmLinkedList& other)
{
	return *this = static_cast<const CmContainer&> (other);
}

CmLinkedList::~CmLinkedList ()
{
	// Inside a destructor this call reaches the removeAll of CmLinkedList, not an override in a
	// derived class.
	removeAll ();
}

CmObject* CmLinkedList::clone ()
{
	return new (std::nothrow) CmLinkedList (*this);
}

// Gives null for the head and for a node that is not in the list. A null node matches the end and
// gives the tail, so the iterator tests for null before calling.
CmLinkedList::Node* CmLinkedList::findPrevious (const Node* node) const
{
	for (Node* previous = head; previous; previous = previous->next)
		if (previous->next == node)
			return previous;
	return nullptr;
}

// A null previous means the front. append relies on this as well: an empty list has a null tail,
// so its first object takes the front branch, which sets both head and tail. A refused object or a
// failed allocation returns before anything has changed, so size and the object's references stay
// as they were.
bool CmLinkedList::linkAfter (Node* previous, CmObject* object)
{
	if (wouldOwnItself (object))
		return false;
	Node* node = new (std::nothrow) Node {nullptr, object};
	if (!node)
		return false;
	if (!previous)
	{
		node->next = head;
		head = node;
		if (!tail)
			tail = node;
	}
	else
	{
		node->next = previous->next;
		previous->next = node;
		if (previous == tail)
			tail = node;
	}
	retainElement (object);
	size++;
	return true;
}

bool CmLinkedList::add (CmObject* object)
{
	return append (object);
}

bool CmLinkedList::append (CmObject* object)
{
	return object && linkAfter (tail, object);
}

bool CmLinkedList::prepend (CmObject* object)
{
	return object && linkAfter (nullptr, object);
}

bool CmLinkedList::insertAt (int32 index, CmObject* object)
{
	// Positions run from 0 to size. The end is handled apart because no node stands there for an
	// iterator to reach; this also covers the empty list, which insertBeforeCurrent refuses.
	if (index < 0 || index > size)
		return false;
	if (index == size)
		return append (object);
	if (index == 0)
		return prepend (object);
	CmLinkedListIterator iterator (this);
	iterator.forward (index);
	return insertBeforeCurrent (&iterator, object);
}

bool CmLinkedList::insertBefore (CmObject* existing, CmObject* object)
{
	if (!existing || !object)
		return false;
	// The search goes by address and stops at the first node that holds existing. A match at the
	// head leaves previous null, which linkAfter takes as the front.
	Node* previous = nullptr;
	for (Node* node = head; node; previous = node, node = node->next)
		if (node->object == existing)
			return linkAfter (previous, object);
	return false;
}

bool CmLinkedList::insertAfter (CmObject* existing, CmObject* object)
{
	if (!existing || !object)
		return false;
	for (Node* node = head; node; node = node->next)
		if (node->object == existing)
			return linkAfter (node, object);
	return false;
}

bool CmLinkedList::insertBeforeCurrent (CmIterator* iterator, CmObject* object)
{
	if (!iterator || !head)
		return false;
	return insertBefore (iterator->current (), object);
}

bool CmLinkedList::insertAfterCurrent (CmIterator* iterator, CmObject* object)
{
	if (!iterator || !head)
		return false;
	// A finished iterator yields null as its current object, and insertAfter refuses that.
	return insertAfter (iterator->current (), object);
}

// Expects a list that is already in order. The tail is compared first, so ascending input is
// appended without a walk. Given 1, 3, 5, another 3 passes the old 3 and goes in front of 5, and
// another 5 goes to the end, but another 1 goes in front of the old 1.
bool CmLinkedList::addSorted (CmObject* object)
{
	if (!object)
		return false;
	if (!head)
		return add (object);
	if (object->compare (tail->object) >= 0)
		return linkAfter (tail, object);
	if (object->compare (head->object) <= 0)
		return linkAfter (nullptr, object);
	// The tail compares greater, so a place turns up before the end.
	Node* previous = head;
	for (Node* node = head->next; node; previous = node, node = node->next)
		if (object->compare (node->object) < 0)
			return linkAfter (previous, object);
	return false;
}

bool CmLinkedList::replaceAt (int32 index, CmObject* object)
{
	if (!object || index < 0 || index >= size || wouldOwnItself (object))
		return false;
	Node* node = head;
	for (int32 i = 0; i < index; i++)
		node = node->next;
	// Retained before the old one is released, so that replacing an element
	// by itself cannot free it on the way.
	CmObject* old = node->object;
	// The node stays and only its object changes, so head, tail and size need no update and an
	// iterator on this node remains usable.
	node->object = object;
	retainElement (object);
	releaseElement (old);
	return true;
}

CmObject* CmLinkedList::removeFirst ()
{
	Node* node = head;
	if (!node)
		return nullptr;
	head = node->next;
	// The tail must go with the last node, or the next append would link behind a deleted one.
	if (!head)
		tail = nullptr;
	size--;
	CmObject* object = node->object;
	delete node;
	return object;
}

CmObject* CmLinkedList::removeLast ()
{
	Node* node = tail;
	if (!node)
		return nullptr;
	// A single node has nothing in front of it: findPrevious would give null, and tail->next could
	// not be written.
	if (head == tail)
		head = tail = nullptr;
	else
	{
		tail = findPrevious (node);
		tail->next = nullptr;
	}
	size--;
	CmObject* object = node->object;
	delete node;
	return object;
}

// Takes out one occurrence per call, looking at the head, then the tail, then the nodes between.
// Removing B from A, B, C, B therefore takes the last one. Since the ends go through removeFirst
// and removeLast, the loop has no need to change head or tail.
bool CmLinkedList::removeIdentical (CmObject* object)
{
	if (!object || !head)
		return false;
	if (head->object == object)
	{
		releaseElement (removeFirst ());
		return true;
	}
	if (tail->object == object)
	{
		releaseElement (removeLast ());
		return true;
	}
	Node* previous = head;
	for (Node* node = head->next; node; previous = node, node = node->next)
	{
		if (node->object == object)
		{
			previous->next = node->next;
			size--;
			delete node;
			// Released only when the chain and size are right again, because the release may
			// destroy the object.
			releaseElement (object);
			return true;
		}
	}
	return false;
}

bool CmLinkedList::remove (CmObject* object)
{
	return removeIdentical (object);
}

bool CmLinkedList::removeCurrent (CmIterator* iterator)
{
	CmObject* object = iterator ? iterator->current () : nullptr;
	return object && removeIdentical (object);
}

bool CmLinkedList::removeAt (int32 index)
{
	CmObject* object = at (index);
	return object && removeIdentical (object);
}

void CmLinkedList::removeAll ()
{
	// Emptied first, so that an element released below finds the list empty.
	Node* node = head;
	head = tail = nullptr;
	size = 0;
	while (node)
	{
		// Both fields are read before the node is deleted; the object is released after that, when
		// its node no longer exists.
		Node* next = node->next;
		CmObject* object = node->object;
		delete node;
		releaseElement (object);
		node = next;
	}
}

CmObject* CmLinkedList::at (int32 index) const
{
	if (index < 0 || index >= size)
		return nullptr;
	Node* node = head;
	for (int32 i = 0; i < index; i++)
		node = node->next;
	return node->object;
}

int32 CmLinkedList::indexOf (CmObject* object)
{
	if (!object)
		return -1;
	int32 index = 0;
	for (Node* node = head; node; node = node->next, index++)
		if (node->object->isEqual (object))
			return index;
	return -1;
}

// Compares addresses and does not call isEqual, so an equal but different object gives -1 here
// while indexOf may find it.
int32 CmLinkedList::indexOfIdentical (CmObject* object) const
{
	if (!object)
		return -1;
	int32 index = 0;
	for (Node* node = head; node; node = node->next, index++)
		if (node->object == object)
			return index;
	return -1;
}

int32 CmLinkedList::indexOfCurrent (CmIterator* iterator) const
{
	if (!iterator)
		return -1;
	int32 index = 0;
	for (Node* node = head; node; node = node->next, index++)
		if (node->object == iterator->current ())
			return index;
	return -1;
}

CmObject* CmLinkedList::find (CmObject* object) const
{
	if (!object)
		return nullptr;
	for (Node* node = head; node; node = node->next)
		if (node->object->isEqual (object))
			return node->object;
	return nullptr;
}

bool CmLinkedList::contains (CmObject* object) const
{
	return find (object) != nullptr;
}

bool CmLinkedList::containsIdentical (CmObject* object) const
{
	return indexOfIdentical (object) != -1;
}

// Different objects that are equal by isEqual count alike, and an object that stands in the list
// twice counts twice.
int32 CmLinkedList::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 occurrences = 0;
	for (Node* node = head; node; node = node->next)
		if (node->object->isEqual (object))
			occurrences++;
	return occurrences;
}

CmIterator* CmLinkedList::newIterator () const
{
	return new (std::nothrow) CmLinkedListIterator (this);
}

//------------------------------------------------------------------------------
// CmStack

CmStack::CmStack () {}

// The copying runs in the base constructor, while the object is still a CmLinkedList, so virtual
// calls made there do not reach overrides in CmStack.
CmStack::CmStack (const CmContainer& other) : CmLinkedList (other) {}

CmStack::CmStack (const CmStack& other) : CmLinkedList (static_cast<const CmContainer&> (other)) {}

CmStack& CmStack::operator= (const CmContainer& other)
{
	// The base operator also handles self-assignment and empties the list first.
	CmLinkedList::operator= (other);
	return *this;
}

CmStack& CmStack::operator= (const CmStack& other)
{
	CmLinkedList::operator= (static_cast<const CmContainer&> (other));
	return *this;
}

CmStack::~CmStack () {}

// Without this override a stack would be cloned as a plain CmLinkedList.
CmObject* CmStack::clone ()
{
	return new (std::nothrow) CmStack (*this);
}

CmObject* CmStack::top () const
{
	// Only a look: the object stays in the list and is not retained for the caller. It is the one
	// removeFirst would hand out next.
	return head ? head->object : nullptr;
}

//------------------------------------------------------------------------------
// CmQueue

CmQueue::CmQueue () {}

CmQueue::CmQueue (const CmContainer& other) : CmLinkedList (other) {}

CmQueue::CmQueue (const CmQueue& other) : CmLinkedList (static_cast<const CmContainer&> (other)) {}

CmQueue& CmQueue::operator= (const CmContainer& other)
{
	CmLinkedList::operator= (other);
	return *this;
}

CmQueue& CmQueue::operator= (const CmQueue& other)
{
	CmLinkedList::operator= (static_cast<const CmContainer&> (other));
	return *this;
}

CmQueue::~CmQueue () {}

// Needed for the same reason as in CmStack: the inherited clone would lose the queue type.
CmObject* CmQueue::clone ()
{
	return new (std::nothrow) CmQueue (*this);
}

CmObject* CmQueue::peek () const
{
	// The front object, still owned as before; null when the queue is empty.
	return head ? head->object : nullptr;
}
