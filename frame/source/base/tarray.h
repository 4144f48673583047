#pragma once
// TArray and TOrderedArray: growable arrays of element values over the common
// base TArrayBase, with their iterator TArrayIterator.

#include "base/tcontainer.h"

#include <cstdint>
#include <utility>

// The three-way comparison TOrderedArray uses unless it is given another:
// negative, zero or positive as a is below, equal to or above b.
template <class T>
struct TCompare
{
	static int32 compare (const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

// Pointers are ordered by their full address as an unsigned number.
template <class T>
struct TCompare<T*>
{
	static int32 compare (const T* a, const T* b)
	{
		uintptr_t x = reinterpret_cast<uintptr_t> (a);
		uintptr_t y = reinterpret_cast<uintptr_t> (b);
		return x < y ? -1 : (x > y ? 1 : 0);
	}
};

// An array of element values in one block of slots. The size word is the
// capacity. Grow step: 0 makes a fixed-size array, -1 doubles the capacity when
// full (10 from empty), a positive value adds that many slots.
template <class T>
class TArrayBase: public TContainer<T>
{
public:
	// The capacity reads 0 when the storage cannot be made.
	TArrayBase (int32 capacity, int32 growStep);
	~TArrayBase () override { delete[] storage; }

	int32 getCount () const override { return count; }
	bool add (const T& element) override { return insertAt (insertionIndex (element), element); }
	using TContainer<T>::remove;
	bool remove (const T& element) override;
	bool removeAt (int32 index) override;
	// The capacity stays.
	void removeAll () override;
	T& at (int32 index) override;
	T& find (const T& element) override;
	bool contains (const T& element) override;
	int32 occurrencesOf (const T& element) override;
	TIterator<T>* newIterator () override;

	// Where add () puts a new element.
	virtual int32 insertionIndex (const T& element) = 0;
	// Position of the first equal element, or -1.
	virtual int32 indexOf (const T& element) = 0;

	// Fails for an index below 0 or above the count, and when a full array
	// cannot grow (fixed size, or no storage).
	bool insertAt (int32 index, const T& element);
	// 0 empties the array and frees the storage. Otherwise elements beyond the
	// new capacity are dropped; false and nothing changed when the storage
	// cannot be made.
	bool resize (int32 newCapacity);
	// Removes the elements from..to inclusive; false unless both are valid
	// positions and from <= to.
	bool removeRange (int32 from, int32 to);

	int32 getGrowStep () const { return growStep; }

protected:
	using TContainer<T>::sentinel;
	using TContainer<T>::size;

	int32 growStep;
	int32 count;
	T* storage;  // size slots, the first count of them in use
};

// Unordered: a new element goes to the end.
template <class T>
class TArray: public TArrayBase<T>
{
public:
	TArray (int32 capacity = 0, int32 growStep = 10) : TArrayBase<T> (capacity, growStep) {}

	TContainer<T>* newEmpty () const override { return new (std::nothrow) TArray (0, 10); }
	int32 insertionIndex (const T& element) override { return this->count; }
	int32 indexOf (const T& element) override;

	// Appends n elements at the end, growing as often as n single adds
	// would, but in one step. False, nothing added, for n below 0 or when a
	// full array cannot grow enough; the elements must not lie in this array.
	bool append (const T* elements, int32 n);
};

// Kept in ascending order of Compare::compare; elements that compare equal stay
// in insertion order. Elements are found by comparison, not identity: indexOf
// and remove (element) take the first element that compares equal.
template <class T, class Compare = TCompare<T>>
class TOrderedArray: public TArrayBase<T>
{
public:
	TOrderedArray (int32 capacity = 0, int32 growStep = 10) : TArrayBase<T> (capacity, growStep) {}

	TContainer<T>* newEmpty () const override { return new (std::nothrow) TOrderedArray (0, 10); }
	// After every element that compares equal to the new one.
	int32 insertionIndex (const T& element) override;
	int32 indexOf (const T& element) override;

private:
	using TArrayBase<T>::count;
	using TArrayBase<T>::storage;

	// Binary search over all positions; answers the last middle looked at, and
	// in found whether it compares equal to the element.
	int32 search (const T& element, bool& found) const;
};

// Walks an array by index, which starts at 0.
template <class T>
class TArrayIterator: public TIterator<T>
{
public:
	explicit TArrayIterator (TArrayBase<T>& array) : TIterator<T> (array), array (array), index (0) {}

	bool done () const override { return index < 0 || index >= array.getCount (); }
	T& next () override { return done () ? this->sentinel () : array.at (index++); }
	T& previous () override { return done () ? this->sentinel () : array.at (index--); }
	T& current () override { return done () ? this->sentinel () : array.at (index); }
	void first () override { index = 0; }
	void last () override { index = array.getCount () - 1; }

private:
	TArrayBase<T>& array;
	int32 index;
};

//------------------------------------------------------------------------------

template <class T>
TArrayBase<T>::TArrayBase (int32 capacity, int32 growStep)
: growStep (growStep), count (0), storage (nullptr)
{
	if (capacity > 0)
		resize (capacity);
}

template <class T>
bool TArrayBase<T>::insertAt (int32 index, const T& element)
{
	if (index < 0 || index > count)
		return false;

	// The element may live in this array's own storage, which moves below.
	T value (element);

	if (count == size)
	{
		if (growStep == 0)
			return false;
		int64 newCapacity = growStep == -1 ? (size == 0 ? 10 : int64 (size) * 2) : int64 (size) + growStep;
		// A step below -1 would shrink the array; past int32 the capacity cannot be kept.
		if (newCapacity <= size || newCapacity > INT32_MAX)
			return false;
		if (!resize (static_cast<int32> (newCapacity)))
			return false;
	}

	for (int32 i = count; i > index; i--)
		storage[i] = std::move (storage[i - 1]);
	storage[index] = std::move (value);
	count++;
	return true;
}

template <class T>
bool TArrayBase<T>::resize (int32 newCapacity)
{
	if (newCapacity == 0)
	{
		removeAll ();
		delete[] storage;
		storage = nullptr;
		size = 0;
		return true;
	}
	if (newCapacity < 0 || uint64 (newCapacity) > SIZE_MAX / sizeof (T))
		return false;

	T* block = new (std::nothrow) T[newCapacity];
	if (!block)
		return false;
	if (count > newCapacity)
		count = newCapacity;
	for (int32 i = 0; i < count; i++)
		block[i] = std::move (storage[i]);
	delete[] storage;
	storage = block;
	size = newCapacity;
	return true;
}

template <class T>
bool TArrayBase<T>::remove (const T& element)
{
	if (count == 0)
		return false;
	int32 index = indexOf (element);
	return index != -1 && removeAt (index);
}

template <class T>
bool TArrayBase<T>::removeAt (int32 index)
{
	if (index < 0 || index >= count)
		return false;
	for (int32 i = index; i < count - 1; i++)
		storage[i] = std::move (storage[i + 1]);
	storage[count - 1] = sentinel;
	count--;
	return true;
}

template <class T>
bool TArrayBase<T>::removeRange (int32 from, int32 to)
{
	if (from < 0 || from >= count || to < 0 || to >= count || from > to)
		return false;
	int32 removed = to - from + 1;
	for (int32 i = from; i + removed < count; i++)
		storage[i] = std::move (storage[i + removed]);
	for (int32 i = count - removed; i < count; i++)
		storage[i] = sentinel;
	count -= removed;
	return true;
}

template <class T>
void TArrayBase<T>::removeAll ()
{
	for (int32 i = 0; i < count; i++)
		storage[i] = sentinel;
	count = 0;
}

template <class T>
T& TArrayBase<T>::at (int32 index)
{
	return index >= 0 && index < count ? storage[index] : sentinel;
}

template <class T>
T& TArrayBase<T>::find (const T& element)
{
	int32 index = indexOf (element);
	return index == -1 ? sentinel : storage[index];
}

template <class T>
bool TArrayBase<T>::contains (const T& element)
{
	return indexOf (element) != -1;
}

template <class T>
int32 TArrayBase<T>::occurrencesOf (const T& element)
{
	int32 n = 0;
	for (int32 i = 0; i < count; i++)
		if (storage[i] == element)
			n++;
	return n;
}

template <class T>
TIterator<T>* TArrayBase<T>::newIterator ()
{
	return new (std::nothrow) TArrayIterator<T> (*this);
}

template <class T>
bool TArray<T>::append (const T* elements, int32 n)
{
	if (n < 0)
		return false;
	int64 needed = int64 (this->count) + n;
	if (needed > this->size)
	{
		int64 capacity = this->size;
		while (capacity < needed)
		{
			int64 next = this->growStep == -1 ? (capacity == 0 ? 10 : capacity * 2) : capacity + this->growStep;
			if (next <= capacity)
				return false;
			capacity = next;
		}
		if (capacity > INT32_MAX || !this->resize (static_cast<int32> (capacity)))
			return false;
	}
	T* end = this->storage + this->count;
	for (int32 i = 0; i < n; i++)
		end[i] = elements[i];
	this->count += n;
	return true;
}

template <class T>
int32 TArray<T>::indexOf (const T& element)
{
	for (int32 i = 0; i < this->count; i++)
		if (this->storage[i] == element)
			return i;
	return -1;
}

template <class T, class Compare>
int32 TOrderedArray<T, Compare>::search (const T& element, bool& found) const
{
	int32 low = 0;
	int32 high = count - 1;
	int32 middle = high / 2;
	found = false;
	while (true)
	{
		int32 c = Compare::compare (storage[middle], element);
		if (c == 0)
		{
			found = true;
			break;
		}
		if (c > 0)
			high = middle - 1;
		else
			low = middle + 1;
		if (high < low)
			break;
		middle = low + (high - low) / 2;  // low <= high, so this rounds down
	}
	return middle;
}

template <class T, class Compare>
int32 TOrderedArray<T, Compare>::insertionIndex (const T& element)
{
	if (count == 0)
		return 0;
	if (Compare::compare (storage[0], element) > 0)
		return 0;
	if (Compare::compare (element, storage[count - 1]) >= 0)
		return count;

	bool found;
	int32 index = search (element, found);
	// The search may stop one short of the place; the first element is not above
	// the new one, so walking forward from here ends right after its equals.
	while (index < count && Compare::compare (element, storage[index]) >= 0)
		index++;
	return index;
}

template <class T, class Compare>
int32 TOrderedArray<T, Compare>::indexOf (const T& element)
{
	if (count <= 3)
	{
		for (int32 i = 0; i < count; i++)
			if (Compare::compare (storage[i], element) == 0)
				return i;
		return -1;
	}

	bool found;
	int32 index = search (element, found);
	if (!found)
		return -1;
	while (index > 0 && Compare::compare (storage[index - 1], element) == 0)
		index--;
	return index;
}
