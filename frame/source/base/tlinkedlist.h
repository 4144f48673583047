/*
 * Keeps elements by value, one node each, chained from first to last behind the TContainer
 * interface. In both lists first and last are either both null with size 0, or both set with a
 * null next in the last node, and the methods that change the chain restore this before they
 * return. Searches walk from first and compare with the element type's ==, so the earliest equal
 * element wins, while appending goes straight to last. An iterator holds a bare pointer to a node
 * of its list: the list must outlive it, and removals do not tell it anything.
 */
#pragma once
// TLinkedList and TDLinkedList: singly and doubly linked lists of element
// values, with their iterators. The size word of both is the element count.

#include "base/tcontainer.h"

// Declared ahead because the lists name their iterators in newIterator () and as friends.
template <class T> class TLinkedListIterator;
template <class T> class TDLinkedListIterator;

template <class T>
class TLinkedList: public TContainer<T>
{
public:
	TLinkedList () : first (nullptr), last (nullptr) {}
	~TLinkedList () override { removeAll (); }

	TContainer<T>* newEmpty () const override { return new (std::nothrow) TLinkedList; }
	// Appends; false only when no node can be made.
	bool add (const T& element) override;
	using TContainer<T>::remove;
	bool remove (const T& element) override;
	bool removeAt (int32 index) override;
	void removeAll () override;
	T& at (int32 index) override;
	T& find (const T& element) override;
	bool contains (const T& element) override { return indexOf (element) != -1; }
	int32 occurrencesOf (const T& element) override;
	TIterator<T>* newIterator () override { return new (std::nothrow) TLinkedListIterator<T> (*this); }

	// Yields the removed element in element, or the sentinel when the list is
	// empty (then nothing changes).
	void removeFirst (T& element);
	// Walks to the node before the last one.
	void removeLast (T& element);
	// Position of the first equal element, counted from 0, or -1 when there is none.
	int32 indexOf (const T& element) const;
	// The first element, or the sentinel when the list is empty.
	T& firstElement () { return first ? first->element : sentinel; }

private:
	struct Node
	{
		Node* next;
		T element;
	};

	using TContainer<T>::sentinel;
	using TContainer<T>::size;

	// add () looks only at last, and removeFirst () only at first, to see whether the list is
	// empty, so emptying the list must clear both.
	Node* first;
	Node* last;

	friend class TLinkedListIterator<T>;
};

// Starts on the list's first node. previous () walks from the first node to
// find the node before the current one.
template <class T>
class TLinkedListIterator: public TIterator<T>
{
public:
	explicit TLinkedListIterator (TLinkedList<T>& list) : TIterator<T> (list), list (list), node (list.first) {}

	bool done () const override { return node == nullptr; }
	T& next () override;
	T& previous () override;
	T& current () override { return node ? node->element : this->sentinel (); }
	void first () override { node = list.first; }
	void last () override { node = list.last; }

private:
	// The same list as the base class's container, kept under its concrete type to reach first,
	// last and Node.
	TLinkedList<T>& list;
	typename TLinkedList<T>::Node* node;
};

// As TLinkedList, but every node also links to its predecessor, so stepping
// back and unlinking take constant time, and elements can be prepended.
template <class T>
class TDLinkedList: public TContainer<T>
{
public:
	TDLinkedList () : first (nullptr), last (nullptr) {}
	// While this destructor runs, virtual calls reach the freeNode () of this class and not a
	// derived one, so nodes from a derived list's own storage must be gone by now.
	~TDLinkedList () override { removeAll (); }

	// A derived list that does not override this yields a plain list with nodes on the heap.
	TContainer<T>* newEmpty () const override { return new (std::nothrow) TDLinkedList; }
	bool add (const T& element) override;
	using TContainer<T>::remove;
	bool remove (const T& element) override;
	bool removeAt (int32 index) override;
	void removeAll () override;
	T& at (int32 index) override;
	T& find (const T& element) override;
	bool contains (const T& element) override { return indexOf (element) != -1; }
	int32 occurrencesOf (const T& element) override;
	TIterator<T>* newIterator () override { return new (std::nothrow) TDLinkedListIterator<T> (*this); }

	// Puts the element before the first one; false when no node can be made.
	bool prepend (const T& element);
	// Puts the element before the one at index; at the count it is appended.
	// False for any other index and when no node can be made.
	bool insertAt (int32 index, const T& element);
	// The removed element, or the sentinel when the list is empty.
	T removeFirst ();
	T removeLast ();
	int32 indexOf (const T& element) const;
	T& firstElement () { return first ? first->element : sentinel; }

protected:
	struct Node
	{
		Node* next;
		Node* previous;
		T element;
	};

	// Where the nodes come from and go back to: the heap, unless a derived
	// list has a place of its own (and empties itself in its destructor).
	virtual void* allocateNode (size_t bytes) { return ::operator new (bytes, std::nothrow); }
	virtual void freeNode (void* node) { ::operator delete (node); }

private:
	// Takes raw storage, then builds the node in it. The storage must be aligned for a Node. Only
	// the new node's own links are set; the caller makes the neighbours point to it.
	Node* newNode (Node* next, Node* previous, const T& element)
	{
		void* place = allocateNode (sizeof (Node));
		return place ? new (place) Node {next, previous, element} : nullptr;
	}
	// The reverse of newNode (). The destructor is called by hand because freeNode () gets raw
	// storage and would not destroy the element.
	void deleteNode (Node* node)
	{
		node->~Node ();
		freeNode (node);
	}

	using TContainer<T>::sentinel;
	using TContainer<T>::size;

	// Null for a negative index or one not below the count, so at () and removeAt () need no range
	// check of their own.
	Node* nodeAt (int32 index) const;
	void unlink (Node* node);

	Node* first;
	Node* last;

	friend class TDLinkedListIterator<T>;
};

template <class T>
class TDLinkedListIterator: public TIterator<T>
{
public:
	explicit TDLinkedListIterator (TDLinkedList<T>& list) : TIterator<T> (list), list (list), node (list.first) {}

	bool done () const override { return node == nullptr; }
	T& next () override;
	T& previous () override;
	T& current () override { return node ? node->element : this->sentinel (); }
	void first () override { node = list.first; }
	void last () override { node = list.last; }

private:
	TDLinkedList<T>& list;
	typename TDLinkedList<T>::Node* node;
};

//------------------------------------------------------------------------------

template <class T>
bool TLinkedList<T>::add (const T& element)
{
	Node* node = new (std::nothrow) Node {nullptr, element};
	if (!node)
		return false;
	if (last)
		last->next = node;
	else
		first = node;
	last = node;
	size++;
	return true;
}

template <class T>
bool TLinkedList<T>::remove (const T& element)
{
	// Walks twice, once for the index and once to unlink. The argument may refer to a value inside
	// the list, since it is not read again after this.
	int32 index = indexOf (element);
	return index != -1 && removeAt (index);
}

template <class T>
bool TLinkedList<T>::removeAt (int32 index)
{
	if (index < 0 || index >= size)
		return false;
	// Takes the copy that removeFirst () and removeLast () hand out and is dropped on return; T
	// needs a default constructor for it.
	T removed;
	// Index 0 is tested first, so a list of one element goes through removeFirst ().
	if (index == 0)
		removeFirst (removed);
	else if (index == size - 1)
		removeLast (removed);
	else
	{
		// Stops one node short of the one to remove. With index 3 of 6 elements the loop runs for
		// i = 1 and 2, before ends on node 2, and node 3 is taken out. last stays right because
		// the last node was handled above.
		Node* before = first;
		for (int32 i = 1; i < index; i++)
			before = before->next;
		Node* node = before->next;
		before->next = node->next;
		delete node;
		size--;
	}
	return true;
}

template <class T>
void TLinkedList<T>::removeAll ()
{
	Node* node = first;
	while (node)
	{
		// Read before the delete, which takes the link with it.
		Node* next = node->next;
		delete node;
		node = next;
	}
	first = last = nullptr;
	size = 0;
}

template <class T>
T& TLinkedList<T>::at (int32 index)
{
	if (index < 0)
		return sentinel;
	// An index past the end lets node run to null, which gives the sentinel.
	Node* node = first;
	for (int32 i = 0; node && i < index; i++)
		node = node->next;
	return node ? node->element : sentinel;
}

template <class T>
T& TLinkedList<T>::find (const T& element)
{
	for (Node* node = first; node; node = node->next)
		if (node->element == element)
			return node->element;
	return sentinel;
}

template <class T>
int32 TLinkedList<T>::occurrencesOf (const T& element)
{
	int32 n = 0;
	for (Node* node = first; node; node = node->next)
		if (node->element == element)
			n++;
	return n;
}

template <class T>
void TLinkedList<T>::removeFirst (T& element)
{
	if (!first)
	{
		element = sentinel;
		return;
	}
	Node* node = first;
	element = node->element;
	first = node->next;
	// The only node is going, so last must not keep pointing to it.
	if (!first)
		last = nullptr;
	delete node;
	size--;
}

template <class T>
void TLinkedList<T>::removeLast (T& element)
{
	if (!last)
	{
		element = sentinel;
		return;
	}
	Node* node = last;
	element = node->element;
	// A single node has no predecessor; the walk below would run past the end looking for one.
	if (first == last)
		first = last = nullptr;
	else
	{
		Node* before = first;
		while (before->next != last)
			before = before->next;
		before->next = nullptr;
		last = before;
	}
	delete node;
	size--;
}

template <class T>
int32 TLinkedList<T>::indexOf (const T& element) const
{
	int32 index = 0;
	for (Node* node = first; node; node = node->next, index++)
		if (node->element == element)
			return index;
	return -1;
}

template <class T>
T& TLinkedListIterator<T>::next ()
{
	if (!node)
		return this->sentinel ();
	// The iterator steps on before the element is returned, so the caller may remove that element
	// and continue. The returned reference is dead after such a removal.
	T& element = node->element;
	node = node->next;
	return element;
}

template <class T>
T& TLinkedListIterator<T>::previous ()
{
	if (!node)
		return this->sentinel ();
	T& element = node->element;
	// Before the first node there is nothing: node becomes null, done () answers true, and first
	// () or last () is needed to start again.
	auto* before = list.first;
	if (before == node)
		before = nullptr;
	else
		while (before->next != node)
			before = before->next;
	node = before;
	return element;
}

//------------------------------------------------------------------------------

template <class T>
bool TDLinkedList<T>::add (const T& element)
{
	// The new node already links back to the old last one; only the forward link is still to be
	// set.
	Node* node = newNode (nullptr, last, element);
	if (!node)
		return false;
	if (last)
		last->next = node;
	else
		first = node;
	last = node;
	size++;
	return true;
}

template <class T>
bool TDLinkedList<T>::prepend (const T& element)
{
	Node* node = newNode (first, nullptr, element);
	if (!node)
		return false;
	if (first)
		first->previous = node;
	else
		last = node;
	first = node;
	size++;
	return true;
}

template <class T>
bool TDLinkedList<T>::insertAt (int32 index, const T& element)
{
	if (index < 0 || index > size)
		return false;
	// nodeAt () has no node for the end position, so add () takes it. This also covers index 0 of
	// an empty list.
	if (index == size)
		return add (element);
	Node* next = nodeAt (index);
	Node* node = newNode (next, next->previous, element);
	if (!node)
		return false;
	// next->previous still names the old neighbour here, so it is used before being overwritten.
	// Inserting at index 1 of A, B, C makes next B: A's next, then B's previous, come to point to
	// the new node.
	if (next->previous)
		next->previous->next = node;
	else
		first = node;
	next->previous = node;
	size++;
	return true;
}

// Joins the neighbours, or moves first or last on a side that has none; for the only node both
// become null. The node must belong to this list and is freed with its element.
template <class T>
void TDLinkedList<T>::unlink (Node* node)
{
	if (node->previous)
		node->previous->next = node->next;
	else
		first = node->next;
	if (node->next)
		node->next->previous = node->previous;
	else
		last = node->previous;
	deleteNode (node);
	size--;
}

template <class T>
typename TDLinkedList<T>::Node* TDLinkedList<T>::nodeAt (int32 index) const
{
	if (index < 0)
		return nullptr;
	Node* node = first;
	for (int32 i = 0; node && i < index; i++)
		node = node->next;
	return node;
}

template <class T>
bool TDLinkedList<T>::remove (const T& element)
{
	for (Node* node = first; node; node = node->next)
		if (node->element == element)
		{
			// Nothing may be read from node afterwards, nor from element if it refers into the
			// list, so the search ends here.
			unlink (node);
			return true;
		}
	return false;
}

template <class T>
bool TDLinkedList<T>::removeAt (int32 index)
{
	Node* node = nodeAt (index);
	if (!node)
		return false;
	unlink (node);
	return true;
}

template <class T>
void TDLinkedList<T>::removeAll ()
{
	Node* node = first;
	while (node)
	{
		Node* next = node->next;
		deleteNode (node);
		node = next;
	}
	first = last = nullptr;
	size = 0;
}

template <class T>
T& TDLinkedList<T>::at (int32 index)
{
	Node* node = nodeAt (index);
	return node ? node->element : sentinel;
}

template <class T>
T& TDLinkedList<T>::find (const T& element)
{
	for (Node* node = first; node; node = node->next)
		if (node->element == element)
			return node->element;
	return sentinel;
}

template <class T>
int32 TDLinkedList<T>::occurrencesOf (const T& element)
{
	int32 n = 0;
	for (Node* node = first; node; node = node->next)
		if (node->element == element)
			n++;
	return n;
}

template <class T>
T TDLinkedList<T>::removeFirst ()
{
	if (!first)
		return sentinel;
	// Copied out because unlink () destroys the stored element.
	T element (first->element);
	unlink (first);
	return element;
}

template <class T>
T TDLinkedList<T>::removeLast ()
{
	if (!last)
		return sentinel;
	T element (last->element);
	unlink (last);
	return element;
}

template <class T>
int32 TDLinkedList<T>::indexOf (const T& element) const
{
	int32 index = 0;
	for (Node* node = first; node; node = node->next, index++)
		if (node->element == element)
			return index;
	return -1;
}

template <class T>
T& TDLinkedListIterator<T>::next ()
{
	if (!node)
		return this->sentinel ();
	T& element = node->element;
	node = node->next;
	return element;
}

template <class T>
T& TDLinkedListIterator<T>::previous ()
{
	if (!node)
		return this->sentinel ();
	T& element = node->element;
	node = node->previous;
	return element;
}
