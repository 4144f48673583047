/*
 * Checks a hash table that chains its elements in buckets and keeps duplicates. The modulo hash
 * byKey makes each element's bucket predictable, so walk can compare the entire iteration order:
 * bucket by bucket, and by insertion within a bucket. Removal and rehashing are judged by that
 * order, as a wrongly linked node would change it. The last test counts references to show that
 * nodes release their elements.
 */
#include "base/thashtable.h"

#include "base/fobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A named-value-like record: equal by key, carrying a tag to tell copies apart.
struct Entry
{
	int key = 0;
	int tag = 0;
	bool operator== (const Entry& other) const { return key == other.key; }
};

// The table passes its bucket count and uses the result as a bucket index. The % operator keeps
// the sign of the key, so the keys must not be negative.
int32 byKey (const Entry& e, int32 buckets)
{
	return e.key % buckets;
}

std::vector<std::pair<int, int>> walk (THashTable<Entry>& table)
{
	std::vector<std::pair<int, int>> v;
	std::unique_ptr<TIterator<Entry>> it (table.newIterator ());
	while (!it->done ())
	{
		// The reference stays valid after the iterator has moved on, because the element lives in
		// its node.
		Entry& e = it->next ();
		v.emplace_back (e.key, e.tag);
	}
	return v;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST (THashTable, KeepsDuplicates)
{
	THashTable<Entry> table (byKey, 10);
	EXPECT_TRUE (table.add ({7, 1}));
	EXPECT_TRUE (table.add ({7, 2}));
	EXPECT_EQ (table.getCount (), 2);
	EXPECT_EQ (table.occurrencesOf ({7, 0}), 2);
	// Of equal elements, the one added first is found, and it is also the first to be removed
	// below.
	EXPECT_EQ (table.find ({7, 0}).tag, 1);

	EXPECT_TRUE (table.remove (Entry {7, 0}));
	EXPECT_EQ (walk (table), (Pairs {{7, 2}}));
	EXPECT_TRUE (table.remove (Entry {7, 0}));
	EXPECT_FALSE (table.remove (Entry {7, 0}));
	EXPECT_TRUE (table.isEmpty ());
	EXPECT_FALSE (table.contains ({7, 0}));
}

TEST (THashTable, RehashMovesTheNodesAndKeepsTheOrderWithinABucket)
{
	THashTable<Entry> table (byKey, 2);
	// With two buckets, 4, 4, 10 land in bucket 0 and 1, 7, 3 in bucket 1.
	for (Entry e : {Entry {4, 1}, Entry {1, 2}, Entry {7, 3}, Entry {4, 4}, Entry {10, 5}, Entry {3, 6}})
		table.add (e);
	// The address is kept across the rehash to show that the node itself was relinked.
	Entry* seven = &table.find ({7, 0});
	ASSERT_TRUE (table.rehash (3));
	EXPECT_EQ (table.getSize (), 3);
	EXPECT_EQ (table.getCount (), 6);
	// Bucket 0 now holds 3; bucket 1 the others, in the iteration order they
	// had: first those of old bucket 0 (4, 4, 10), then 1 and 7.
	EXPECT_EQ (walk (table), (Pairs {{3, 6}, {4, 1}, {4, 4}, {10, 5}, {1, 2}, {7, 3}}));
	EXPECT_EQ (&table.find ({7, 0}), seven) << "the element was not copied";
	EXPECT_EQ (table.find ({4, 0}).tag, 1);

	// A count below 1 gives one bucket; a table without hash function stays.
	ASSERT_TRUE (table.rehash (0));
	EXPECT_EQ (table.getSize (), 1);
	EXPECT_EQ (walk (table).size (), 6u);
	THashTable<Entry> unhashed (nullptr, 4);
	EXPECT_FALSE (unhashed.rehash (8));
	EXPECT_EQ (unhashed.getSize (), 4);
}

TEST (THashTable, IteratesBucketByBucketInInsertionOrder)
{
	THashTable<Entry> table (byKey, 5);
	for (Entry e : {Entry {10, 1}, Entry {1, 2}, Entry {3, 3}, Entry {6, 4}, Entry {8, 5}, Entry {13, 6}})
		table.add (e);
	// Buckets: 0 holds 10; 1 holds 1, 6; 3 holds 3, 8, 13; 2 and 4 are empty.
	const Pairs order {{10, 1}, {1, 2}, {6, 4}, {3, 3}, {8, 5}, {13, 6}};
	EXPECT_EQ (walk (table), order);

	std::unique_ptr<TIterator<Entry>> it (table.newIterator ());
	it->last ();
	Pairs back;
	while (!it->done ())
	{
		Entry& e = it->previous ();
		back.emplace_back (e.key, e.tag);
	}
	EXPECT_EQ (back, Pairs (order.rbegin (), order.rend ()));
	EXPECT_EQ (it->previous ().key, 0);

	// An index counts along the same order as the iterator, not by the order of addition.
	for (int32 i = 0; i < 6; i++)
		EXPECT_EQ (table.at (i).tag, order[i].second);
	EXPECT_EQ (table.at (6).key, 0);
	EXPECT_EQ (table.at (-1).key, 0);
}

TEST (THashTable, RemoveAtCountsInIterationOrder)
{
	struct Case
	{
		int32 index;
		bool ok;
		Pairs left;
	};
	// Over four buckets, bucket 1 holds 1, 9 and bucket 2 holds 6, 2, so the iteration order is 1,
	// 9, 6, 2. Indexes 0 and 2 take the first node of a bucket, 1 and 3 the last.
	const Case cases[] = {
		{0, true, {{9, 4}, {6, 1}, {2, 3}}},
		{1, true, {{1, 2}, {6, 1}, {2, 3}}},
		{2, true, {{1, 2}, {9, 4}, {2, 3}}},
		{3, true, {{1, 2}, {9, 4}, {6, 1}}},
		{4, false, {{1, 2}, {9, 4}, {6, 1}, {2, 3}}},
		{-1, false, {{1, 2}, {9, 4}, {6, 1}, {2, 3}}},
	};
	for (const Case& c : cases)
	{
		THashTable<Entry> table (byKey, 4);
		for (Entry e : {Entry {6, 1}, Entry {1, 2}, Entry {2, 3}, Entry {9, 4}})
			table.add (e);
		EXPECT_EQ (table.removeAt (c.index), c.ok) << c.index;
		EXPECT_EQ (table.getCount (), int32 (c.left.size ())) << c.index;
		EXPECT_EQ (walk (table), c.left) << c.index;
		// The bucket's last node is still right: a new element lands at its end.
		table.add ({5, 9});
		// 5 % 4 = 1 and 14 % 4 = 2, so both occupied buckets get an addition. Bucket 3 is empty,
		// which makes 14 the last element of the walk.
		table.add ({14, 9});
		EXPECT_EQ (table.occurrencesOf ({5, 0}), 1);
		EXPECT_EQ (walk (table).back (), (std::pair<int, int> (14, 9))) << c.index;
	}

	THashTable<Entry> empty (byKey, 4);
	EXPECT_FALSE (empty.removeAt (0));
}

TEST (THashTable, WithoutHashFunctionHoldsNothing)
{
	THashTable<Entry> table (nullptr, 5);
	EXPECT_FALSE (table.add ({1, 1}));
	EXPECT_FALSE (table.remove (Entry {1, 0}));
	EXPECT_FALSE (table.contains ({1, 0}));
	// The tag of 0 comes from the empty element that a miss answers.
	EXPECT_EQ (table.find ({1, 0}).tag, 0);
	EXPECT_EQ (table.getCount (), 0);
}

TEST (THashTable, BucketCountAndNewEmpty)
{
	// A request below 1 still yields one bucket, as the modulo in the hash function must not
	// divide by zero.
	for (int32 requested : {0, -3})
	{
		THashTable<Entry> table (byKey, requested);
		EXPECT_EQ (table.getSize (), 1);
		EXPECT_TRUE (table.add ({5, 1}));
		EXPECT_TRUE (table.contains ({5, 0}));
	}

	THashTable<Entry> table (byKey, 40);
	table.add ({3, 1});
	std::unique_ptr<TContainer<Entry>> fresh (table.newEmpty ());
	ASSERT_NE (fresh, nullptr);
	// The new table starts with ten buckets and does not take over the 40 of its source.
	EXPECT_EQ (fresh->getSize (), 10);
	EXPECT_TRUE (fresh->isEmpty ());
	EXPECT_TRUE (fresh->add ({13, 1}));  // the same hash function is used
	EXPECT_TRUE (fresh->contains ({13, 0}));

	table.removeAll ();
	EXPECT_EQ (table.getCount (), 0);
	// Clearing removes the nodes but keeps the buckets.
	EXPECT_EQ (table.getSize (), 40);
	EXPECT_TRUE (walk (table).empty ());
	EXPECT_TRUE (table.add ({3, 2}));
	EXPECT_EQ (walk (table), (Pairs {{3, 2}}));
}

TEST (THashTable, ReleasesTheReferencesOfItsElements)
{
	using Ref = TRefHolder<FObject>;
	auto hash = [] (const Ref& r, int32 buckets) {
		// The shift drops the low address bits, which alignment tends to make equal. The remainder
		// is taken unsigned, so a high address cannot give a negative index.
		return int32 ((reinterpret_cast<uintptr_t> (r.get ()) >> 4) % uintptr_t (buckets));
	};
	Ref object (new FObject, false);
	{
		THashTable<Ref> table (hash, 10);
		table.add (object);
		table.add (object);
		table.add (object);
		// One reference in each of the three nodes and one in the local holder.
		EXPECT_EQ (object->getRefCount (), 4);
		EXPECT_TRUE (table.remove (object));
		EXPECT_TRUE (table.removeAt (0));
		EXPECT_EQ (object->getRefCount (), 2);
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

} // namespace
