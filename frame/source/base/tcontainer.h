#pragma once
// TContainer and TIterator: the abstract container family that the core keeps
// its internal tables in.
//
// Containers store element values by copy and never release or delete what a
// value points to beyond what the element type itself does when it is copied or
// destroyed (a TRefHolder element gives up its reference). They have no locks:
// one thread at a time, or the user's lock.
//
// Every container has a sentinel: the element type's empty value (null, zeros,
// or the default-constructed value), returned by reference wherever an element
// is asked for that does not exist and written into array slots that fall
// vacant. Callers must not write through a returned sentinel.

#include "base/ftypes.h"

#include <new>

template <class T> class TIterator;

template <class T>
class TContainer
{
public:
	virtual ~TContainer () = default;

	// A new, empty container of the same concrete kind, owned by the caller;
	// null when it cannot be made.
	virtual TContainer* newEmpty () const = 0;
	virtual int32 getCount () const { return size; }
	virtual bool isEmpty () const { return getCount () == 0; }
	// Capacity of an array, bucket count of a hash table, element count of a list.
	virtual int32 getSize () const { return size; }
	virtual bool add (const T& element) = 0;
	// Removes the first element equal to the iterator's current one. The iterator
	// is not moved: on a list its node is gone, so only first () or last () may
	// follow.
	virtual bool remove (TIterator<T>& iterator);
	virtual bool remove (const T& element) = 0;
	virtual bool removeAt (int32 index) = 0;
	virtual void removeAll () = 0;
	// The element at index, or the sentinel for a negative index or one not
	// below the count.
	virtual T& at (int32 index);
	// The first equal element, or the sentinel.
	virtual T& find (const T& element);
	virtual bool contains (const T& element);
	virtual int32 occurrencesOf (const T& element);
	// A new iterator on the first element, deleted by the caller; null when it
	// cannot be made.
	virtual TIterator<T>* newIterator () = 0;

	TContainer (const TContainer&) = delete;
	TContainer& operator= (const TContainer&) = delete;

protected:
	explicit TContainer (int32 size = 0) : sentinel (), size (size) {}

	T sentinel;
	int32 size;  // meaning set by the concrete kind, see getSize ()

	friend class TIterator<T>;
};

// Walks one container; deleted by whoever asked for it with newIterator ().
// Without a current element the element-answering operations give the
// container's sentinel and do not move.
template <class T>
class TIterator
{
public:
	explicit TIterator (TContainer<T>& container) : container (container) {}
	virtual ~TIterator () = default;

	virtual bool done () const = 0;
	// The current element; then moves to the following one.
	virtual T& next () = 0;
	// The current element; then moves to the preceding one.
	virtual T& previous () = 0;
	virtual T& current () = 0;
	virtual void first () = 0;
	virtual void last () = 0;

	TIterator (const TIterator&) = delete;
	TIterator& operator= (const TIterator&) = delete;

protected:
	T& sentinel () { return container.sentinel; }

	TContainer<T>& container;
};

//------------------------------------------------------------------------------

template <class T>
bool TContainer<T>::remove (TIterator<T>& iterator)
{
	// A copy, since the element lives in the storage that the removal changes.
	T element (iterator.current ());
	return remove (element);
}

template <class T>
T& TContainer<T>::at (int32 index)
{
	if (index < 0 || index >= getCount ())
		return sentinel;
	TIterator<T>* it = newIterator ();
	if (!it)
		return sentinel;
	T* result = &sentinel;
	for (int32 i = 0; !it->done (); i++)
	{
		T& element = it->next ();
		if (i == index)
		{
			result = &element;
			break;
		}
	}
	delete it;
	return *result;
}

template <class T>
T& TContainer<T>::find (const T& element)
{
	TIterator<T>* it = newIterator ();
	if (!it)
		return sentinel;
	T* result = &sentinel;
	while (!it->done ())
	{
		T& candidate = it->next ();
		if (candidate == element)
		{
			result = &candidate;
			break;
		}
	}
	delete it;
	return *result;
}

template <class T>
bool TContainer<T>::contains (const T& element)
{
	TIterator<T>* it = newIterator ();
	if (!it)
		return false;
	bool found = false;
	while (!found && !it->done ())
		found = it->next () == element;
	delete it;
	return found;
}

template <class T>
int32 TContainer<T>::occurrencesOf (const T& element)
{
	TIterator<T>* it = newIterator ();
	if (!it)
		return 0;
	int32 n = 0;
	while (!it->done ())
		if (it->next () == element)
			n++;
	delete it;
	return n;
}
