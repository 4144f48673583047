#pragma once
// THashTable: a chained hash table of element values, with its iterator.
// Equal elements are not detected: adding one twice stores it twice.

#include "base/tcontainer.h"

#include <cassert>

template <class T> class THashTableIterator;

// The size word is the bucket count. Iteration runs bucket by bucket from
// bucket 0 upward, and within a bucket in insertion order.
template <class T>
class THashTable: public TContainer<T>
{
public:
	// Answers the bucket of an element: a value from 0 to bucketCount - 1.
	using HashFunction = int32 (*) (const T& element, int32 bucketCount);

	// A bucket count of 0 or less is taken as 1. Without a hash function the
	// table stores nothing and finds nothing.
	THashTable (HashFunction hash, int32 bucketCount);
	~THashTable () override;

	TContainer<T>* newEmpty () const override { return new (std::nothrow) THashTable (hash, 10); }
	int32 getCount () const override { return count; }
	// Appends to the end of the element's bucket.
	bool add (const T& element) override;
	using TContainer<T>::remove;
	// Removes the first equal element of the element's bucket.
	bool remove (const T& element) override;
	// Position in iteration order.
	bool removeAt (int32 index) override;
	// The bucket array stays.
	void removeAll () override;
	// find and contains look only at the element's bucket.
	T& find (const T& element) override;
	bool contains (const T& element) override;
	TIterator<T>* newIterator () override { return new (std::nothrow) THashTableIterator<T> (*this); }

	// Moves the nodes to a new array of newBucketCount buckets (at least 1)
	// without copying an element, keeping the order of elements that share a
	// bucket. False, table unchanged, without a hash function or memory.
	bool rehash (int32 newBucketCount);

private:
	struct Node
	{
		Node* next;
		T element;
	};
	struct Bucket
	{
		int32 count;
		Node* first;
		Node* last;
	};

	using TContainer<T>::sentinel;
	using TContainer<T>::size;

	// Null without a hash function or bucket array.
	Bucket* bucketOf (const T& element) const;
	void unlink (Bucket& bucket, Node* before, Node* node);

	HashFunction hash;
	int32 count;
	Bucket* buckets;

	friend class THashTableIterator<T>;
};

template <class T>
class THashTableIterator: public TIterator<T>
{
public:
	explicit THashTableIterator (THashTable<T>& table) : TIterator<T> (table), table (table), bucket (0), node (nullptr) { first (); }

	bool done () const override { return node == nullptr; }
	T& next () override;
	T& previous () override;
	T& current () override { return node ? node->element : this->sentinel (); }
	void first () override;
	void last () override;

private:
	using Node = typename THashTable<T>::Node;

	THashTable<T>& table;
	int32 bucket;
	Node* node;
};

//------------------------------------------------------------------------------

template <class T>
THashTable<T>::THashTable (HashFunction hash, int32 bucketCount)
: hash (hash), count (0), buckets (nullptr)
{
	if (bucketCount <= 0)
		bucketCount = 1;
	buckets = new (std::nothrow) Bucket[bucketCount] ();
	// Without buckets the table holds nothing; its size then reads 0.
	size = buckets ? bucketCount : 0;
}

template <class T>
THashTable<T>::~THashTable ()
{
	removeAll ();
	delete[] buckets;
}

template <class T>
bool THashTable<T>::rehash (int32 newBucketCount)
{
	if (newBucketCount <= 0)
		newBucketCount = 1;
	Bucket* fresh = hash ? new (std::nothrow) Bucket[newBucketCount] () : nullptr;
	if (!fresh)
		return false;
	// In iteration order, so that nodes sharing a new bucket keep their order.
	for (int32 i = 0; buckets && i < size; i++)
		for (Node* node = buckets[i].first; node;)
		{
			Node* next = node->next;
			node->next = nullptr;
			int32 index = hash (node->element, newBucketCount);
			assert (index >= 0 && index < newBucketCount && "the hash function must answer a bucket below the bucket count");
			Bucket& bucket = fresh[index];
			if (bucket.last)
				bucket.last->next = node;
			else
				bucket.first = node;
			bucket.last = node;
			bucket.count++;
			node = next;
		}
	delete[] buckets;
	buckets = fresh;
	size = newBucketCount;
	return true;
}

template <class T>
typename THashTable<T>::Bucket* THashTable<T>::bucketOf (const T& element) const
{
	if (!hash || !buckets)
		return nullptr;
	int32 index = hash (element, size);
	assert (index >= 0 && index < size && "the hash function must answer a bucket below the bucket count");
	return &buckets[index];
}

template <class T>
void THashTable<T>::unlink (Bucket& bucket, Node* before, Node* node)
{
	if (before)
		before->next = node->next;
	else
		bucket.first = node->next;
	if (bucket.last == node)
		bucket.last = before;
	delete node;
	bucket.count--;
	count--;
}

template <class T>
bool THashTable<T>::add (const T& element)
{
	Bucket* bucket = bucketOf (element);
	if (!bucket)
		return false;
	Node* node = new (std::nothrow) Node {nullptr, element};
	if (!node)
		return false;
	if (bucket->last)
		bucket->last->next = node;
	else
		bucket->first = node;
	bucket->last = node;
	bucket->count++;
	count++;
	return true;
}

template <class T>
bool THashTable<T>::remove (const T& element)
{
	Bucket* bucket = bucketOf (element);
	if (!bucket)
		return false;
	for (Node *before = nullptr, *node = bucket->first; node; before = node, node = node->next)
		if (node->element == element)
		{
			unlink (*bucket, before, node);
			return true;
		}
	return false;
}

template <class T>
bool THashTable<T>::removeAt (int32 index)
{
	if (count == 0 || index < 0)
		return false;
	for (int32 b = 0; b < size; b++)
	{
		Bucket& bucket = buckets[b];
		if (index >= bucket.count)
		{
			index -= bucket.count;
			continue;
		}
		Node* before = nullptr;
		Node* node = bucket.first;
		for (; index > 0; index--)
		{
			before = node;
			node = node->next;
		}
		unlink (bucket, before, node);
		return true;
	}
	return false;
}

template <class T>
void THashTable<T>::removeAll ()
{
	for (int32 b = 0; b < size; b++)
	{
		Node* node = buckets[b].first;
		while (node)
		{
			Node* next = node->next;
			delete node;
			node = next;
		}
		buckets[b] = Bucket {0, nullptr, nullptr};
	}
	count = 0;
}

template <class T>
T& THashTable<T>::find (const T& element)
{
	if (Bucket* bucket = bucketOf (element))
		for (Node* node = bucket->first; node; node = node->next)
			if (node->element == element)
				return node->element;
	return sentinel;
}

template <class T>
bool THashTable<T>::contains (const T& element)
{
	if (Bucket* bucket = bucketOf (element))
		for (Node* node = bucket->first; node; node = node->next)
			if (node->element == element)
				return true;
	return false;
}

template <class T>
void THashTableIterator<T>::first ()
{
	node = nullptr;
	for (bucket = 0; bucket < table.size; bucket++)
		if ((node = table.buckets[bucket].first))
			return;
}

template <class T>
void THashTableIterator<T>::last ()
{
	node = nullptr;
	for (bucket = table.size - 1; bucket >= 0; bucket--)
		if ((node = table.buckets[bucket].last))
			return;
}

template <class T>
T& THashTableIterator<T>::next ()
{
	if (!node)
		return this->sentinel ();
	T& element = node->element;
	node = node->next;
	while (!node && ++bucket < table.size)
		node = table.buckets[bucket].first;
	return element;
}

template <class T>
T& THashTableIterator<T>::previous ()
{
	if (!node)
		return this->sentinel ();
	T& element = node->element;
	Node* before = table.buckets[bucket].first;
	if (before == node)
	{
		before = nullptr;
		while (!before && --bucket >= 0)
			before = table.buckets[bucket].last;
	}
	else
		while (before->next != node)
			before = before->next;
	node = before;
	return element;
}
