/*
 * Tests a hash table that holds its elements in buckets, each in order of adding, and iterates
 * from the first bucket to the last. Many tests place elements with byValue, so that the expected
 * order can be worked out by hand; with a single bucket it is the order of adding. Lookups search
 * the bucket an object hashes to, while iteration and occurrencesOf see the whole table. An
 * element is thus found only while it lies where its hash says, and a rehash is needed after a
 * hash changes. Adding, removal and copying follow the ownership mode, checked through reference
 * counts.
 */
#include "collect/cmhashtable.h"

#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <vector>

namespace cmhashtable_test {

namespace {

using Values = std::vector<int32>;

// Places a ContainerValue by its value, so that tests choose the buckets.
int32 byValue (CmObject* object, int32 bucketCount)
{
	// Value 23 in 10 buckets goes to 3. The object must be a ContainerValue and its value not
	// negative, as a negative remainder is no bucket.
	return ContainerValue::cast (object)->value % bucketCount;
}

struct TableHolder: TRefHolder<CmHashTable>
{
	// Takes over the reference that came with the new table, so the holder's end frees it.
	explicit TableHolder (CmHashTable* table) : TRefHolder<CmHashTable> (table, false) {}
};

// A table placing by value, in mode 1, holding fresh values.
void fill (CmHashTable& table, const Values& values)
{
	// Set before the first add, which needs it to choose the bucket.
	table.setHashFunction (&byValue);
	table.ownership = 1;
	int32 tag = table.getCount ();
	// ASSERT_TRUE returns from this helper and not from the test, and it needs a function
	// returning void.
	for (int32 v : values)
		ASSERT_TRUE (table.add (new ContainerValue (v, tag++)));
}

TEST (CmHashTable, OneBucketKeepsTheOrderOfAddingAndEveryDuplicate)
{
	// With one bucket the hash has no say, and the table keeps its elements like a list.
	CmHashTable table (1);
	TestValues values {3, 1, 3, 2, 3};
	for (size_t i = 0; i < values.size (); i++)
		EXPECT_TRUE (table.add (values[i]));
	EXPECT_EQ (table.getSize (), 1);
	EXPECT_EQ (table.getCount (), 5);
	EXPECT_EQ (valuesOf (table), (Values {3, 1, 3, 2, 3}));
	ContainerValue three (3);
	EXPECT_EQ (table.occurrencesOf (&three), 3);
	// Of the three equal elements the one added first is found.
	EXPECT_EQ (table.find (&three), values[0]);
	EXPECT_EQ (table.indexOf (values[3]), 3);
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ (table.at (i), values[static_cast<size_t> (i)]) << "positions beyond the bucket count too";
	EXPECT_EQ (table.at (5), nullptr);
	EXPECT_EQ (table.at (-1), nullptr);
}

TEST (CmHashTable, SameObjectTwiceIsStoredTwiceAndRemovedOnceAtATime)
{
	for (int16 mode : {0, 2})
	{
		// Declared before the table and so destroyed after it: in mode 2 the table's destructor
		// still releases values[1].
		TestValues values {7, 8};
		CmHashTable table (10);
		table.ownership = mode;
		EXPECT_TRUE (table.add (values[0]));
		EXPECT_TRUE (table.add (values[1]));
		EXPECT_TRUE (table.add (values[0]));
		EXPECT_EQ (table.getCount (), 3);
		// Mode 2 takes one reference for each time the object is stored: 1 + 2 = 3. Each removal
		// returns one.
		EXPECT_EQ (values[0]->getRefCount (), mode == 2 ? 3 : 1);
		EXPECT_TRUE (table.remove (values[0]));
		EXPECT_EQ (table.getCount (), 2);
		EXPECT_TRUE (table.containsIdentical (values[0]));
		EXPECT_EQ (values[0]->getRefCount (), mode == 2 ? 2 : 1);
		EXPECT_TRUE (table.remove (values[0]));
		EXPECT_FALSE (table.containsIdentical (values[0]));
		EXPECT_FALSE (table.remove (values[0]));
		EXPECT_EQ (table.getCount (), 1);
	}
}

TEST (CmHashTable, RemovingAnEqualObjectTakesOutAndReleasesTheStoredOne)
{
	for (int16 mode : {0, 1, 2})
	{
		TestValues stored {4};
		CmHashTable table (5);
		table.setHashFunction (&byValue);
		table.ownership = mode;
		table.add (stored[0]);
		// Mode 1 takes a reference without adding it, so the test supplies one. Modes 1 and 2 then
		// both stand at 2 before the removal, and mode 0 at 1.
		if (mode == 1)
			stored[0]->addRef ();  // the table's reference
		int32 before = stored[0]->getRefCount ();
		// Same value but another tag and address: equality looks at the value.
		ContainerValue equal (4, 99);
		EXPECT_TRUE (table.contains (&equal));
		EXPECT_TRUE (table.remove (&equal));
		EXPECT_TRUE (table.isEmpty ());
		EXPECT_EQ (stored[0]->getRefCount (), mode == 0 ? before : before - 1) << "mode " << mode;
		EXPECT_EQ (equal.getRefCount (), 1);
	}
}

TEST (CmHashTable, SearchesAskTheStoredElements)
{
	CmHashTable table (1);
	TestValues values {1, 2};
	table.add (values[0]);
	table.add (values[1]);
	// An AnyValue equals everything, but the elements are asked and say no.
	AnyValue any;
	EXPECT_EQ (table.find (&any), nullptr);
	EXPECT_EQ (table.occurrencesOf (&any), 0);
	EXPECT_FALSE (table.remove (&any));
	// Stored, an AnyValue is found for anything.
	table.add (&any);
	ContainerValue other (55);
	EXPECT_EQ (table.find (&other), &any);
	EXPECT_EQ (table.occurrencesOf (&other), 1);
	// any was declared after the table and is destroyed before it, so the table is emptied while
	// its element still exists.
	table.removeAll ();
}

TEST (CmHashTable, ALoneElementIsAskedAsWellAsOneOfMany)
{
	// Each table holds its AnyValue alone in its bucket or behind others;
	// searches ask it either way, and a lone element that is not equal is
	// neither found nor removed.
	for (int32 before : {0, 2})
	{
		CmHashTable table (1);
		TestValues values {1, 2};
		for (int32 i = 0; i < before; i++)
			table.add (values[i]);
		AnyValue any;
		table.add (&any);
		ContainerValue other (55);
		EXPECT_EQ (table.find (&other), &any) << before;
		EXPECT_TRUE (table.contains (&other)) << before;
		// 55 equals neither 1 nor 2, so what goes is the AnyValue and the count returns to before.
		EXPECT_TRUE (table.remove (&other)) << before;
		EXPECT_EQ (table.getCount (), before) << before;
		table.removeAll ();
	}
	CmHashTable table (1);
	// The opposite case: the lone 7 must really be compared with 8, not taken because nothing else
	// is there.
	TestValues values {7};
	table.add (values[0]);
	ContainerValue other (8);
	EXPECT_EQ (table.find (&other), nullptr);
	EXPECT_FALSE (table.remove (&other));
	EXPECT_EQ (table.getCount (), 1);
	table.removeAll ();
}

TEST (CmHashTable, FindStaysInTheObjectsBucketWhileOccurrencesCountsEverywhere)
{
	CmHashTable table (10);
	table.setHashFunction (&byValue);
	// Both go to bucket 3.
	TestValues values {3, 13};
	table.add (values[0]);
	table.add (values[1]);
	// An element that equals value 3 but lies in bucket 4.
	AnyValue stray;
	// Decides the bucket only; the element equals anything whatever its value.
	stray.value = 4;
	table.add (&stray);
	ContainerValue probe (23);  // bucket 3: equal to nothing there
	EXPECT_EQ (table.find (&probe), nullptr);
	EXPECT_FALSE (table.contains (&probe));
	// Counting passes over the whole table and meets the stray element in bucket 4.
	EXPECT_EQ (table.occurrencesOf (&probe), 1);
	table.removeAll ();
}

TEST (CmHashTable, IterationPassesOverEmptiedBuckets)
{
	CmHashTable table (4);
	// Of four buckets, 0 holds 0, 1 holds 1 and 5, 3 holds 3, and bucket 2 is empty from the
	// start.
	fill (table, {0, 1, 5, 3});
	EXPECT_EQ (valuesOf (table), (Values {0, 1, 5, 3}));
	// Takes out the 1. The 5 moves up to position 1, so the same index removes it next.
	EXPECT_TRUE (table.removeAt (1));
	EXPECT_TRUE (table.removeAt (1));  // bucket 1 is empty now
	EXPECT_EQ (valuesOf (table), (Values {0, 3}));

	CmIterator* iterator = table.newIterator ();
	iterator->last ();
	// From bucket 3 the step back has to cross the empty buckets 2 and 1 to reach the 0.
	EXPECT_EQ (ContainerValue::cast (iterator->previous ())->value, 3);
	EXPECT_EQ (ContainerValue::cast (iterator->current ())->value, 0);
	EXPECT_EQ (ContainerValue::cast (iterator->previous ())->value, 0);
	EXPECT_TRUE (iterator->done ());
	EXPECT_EQ (iterator->previous (), nullptr);
	// Moving by zero steps does not revive an iterator that ran off the front.
	EXPECT_EQ (ContainerValue::cast (iterator->forward (0)), nullptr);
	iterator->first ();
	EXPECT_EQ (ContainerValue::cast (iterator->forward (1))->value, 3);
	delete iterator;
}

TEST (CmHashTable, PreviousWalksBackWithinABucketAndAcrossBuckets)
{
	CmHashTable table (3);
	// Bucket 0 gets 0, 3 and 6, bucket 2 gets 2 and 5, and bucket 1 stays empty. The walk back
	// thus steps inside both buckets and over a gap.
	fill (table, {0, 3, 6, 2, 5});
	EXPECT_EQ (valuesOf (table), (Values {0, 3, 6, 2, 5}));
	Values backwards;
	CmIterator* iterator = table.newIterator ();
	for (iterator->last (); !iterator->done ();)
		backwards.push_back (ContainerValue::cast (iterator->previous ())->value);
	EXPECT_EQ (backwards, (Values {5, 2, 6, 3, 0}));
	delete iterator;
}

TEST (CmHashTable, RemovingTheCurrentElementUsesTheFirstBucketHoldingIt)
{
	CmHashTable table (3);
	// 1 and 4 share bucket 1, so position 2 is the 4, the second in its bucket.
	fill (table, {0, 1, 4, 2});
	CmIterator* iterator = table.newIterator ();
	iterator->seekTo (table.at (2));
	EXPECT_TRUE (table.removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (valuesOf (table), (Values {0, 1, 2}));

	iterator = table.newIterator ();
	// Moving on from the last element leaves the iterator without a current one, so there is
	// nothing to remove.
	iterator->last ();
	iterator->next ();
	EXPECT_FALSE (table.removeCurrent (iterator)) << "no current element";
	delete iterator;
	EXPECT_FALSE (table.removeCurrent (nullptr));
	// Three elements are left, so position 3 is one past the end.
	EXPECT_FALSE (table.removeAt (3));
}

TEST (CmHashTable, RemovalsAnywhereInABucketKeepTheOthersInOrder)
{
	// Nine elements in one bucket, then removals at its front, middle and end
	// and additions after them.
	struct Step
	{
		int32 removeIndex; // -1: add the value instead
		int32 value;
		Values expected;
	};
	// Each step works on what the one before left. The second, for example, takes position 3 of 1
	// to 8, which is the 4. The table runs empty once and is then filled again.
	const Step steps[] = {
	    {0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
	    {3, 0, {1, 2, 3, 5, 6, 7, 8}},
	    {6, 0, {1, 2, 3, 5, 6, 7}},
	    {-1, 9, {1, 2, 3, 5, 6, 7, 9}},
	    {1, 0, {1, 3, 5, 6, 7, 9}},
	    {0, 0, {3, 5, 6, 7, 9}},
	    {0, 0, {5, 6, 7, 9}},
	    {2, 0, {5, 6, 9}},
	    {0, 0, {6, 9}},
	    {1, 0, {6}},
	    {-1, 10, {6, 10}},
	    {0, 0, {10}},
	    {0, 0, {}},
	    {-1, 11, {11}},
	};
	CmHashTable table (1);
	fill (table, {0, 1, 2, 3, 4, 5, 6, 7, 8});
	for (const Step& step : steps)
	{
		// fill appends here, since the table has a single bucket.
		if (step.removeIndex < 0)
			fill (table, {step.value});
		else
			EXPECT_TRUE (table.removeAt (step.removeIndex));
		EXPECT_EQ (valuesOf (table), step.expected) << "after removing at " << step.removeIndex;
		// The backward walk and the lookups below check the bucket's other ways of access, which a
		// wrong removal could leave out of step with the forward order.
		Values backwards;
		CmIterator* iterator = table.newIterator ();
		for (iterator->last (); !iterator->done ();)
			backwards.push_back (ContainerValue::cast (iterator->previous ())->value);
		delete iterator;
		EXPECT_EQ (Values (backwards.rbegin (), backwards.rend ()), step.expected);
		for (int32 v : step.expected)
		{
			ContainerValue probe (v);
			EXPECT_NE (table.find (&probe), nullptr) << v;
		}
	}
}

// The first letter's code, so that texts of one letter share a bucket.
int32 byFirstLetter (CmObject* object, int32 bucketCount)
{
	// With 5 buckets 'a', code 97, goes to 2 and 'b', code 98, to 3.
	return static_cast<CmString*> (object)->text8 ()[0] % bucketCount;
}

TEST (CmHashTable, EqualTextsAreFoundUnderEveryWayOfHashing)
{
	CmHashTable table (7);
	table.ownership = 1;
	// "alpha" is there twice, and other texts share its first letter, so a bucket may hold unequal
	// neighbours.
	const char8* texts[] = {"alpha", "apple", "beta", "bravo", "axe", "alpha"};
	for (const char8* t : texts)
		ASSERT_TRUE (table.add (new CmString (t)));
	// Run again after each change of hash or bucket count, always with the same expectations.
	auto expectFound = [&table] (const char8* when) {
		for (const char8* t : {"alpha", "apple", "beta", "bravo", "axe"})
		{
			CmString probe (t);
			CmObject* found = table.find (&probe);
			ASSERT_NE (found, nullptr) << t << " " << when;
			// The answer must be the stored element and not the probe handed in.
			EXPECT_NE (found, &probe);
			EXPECT_TRUE (found->isEqual (&probe)) << t << " " << when;
		}
		// Begins with a stored text, so comparing only the start would find it wrongly.
		CmString absent ("alphabet");
		EXPECT_EQ (table.find (&absent), nullptr) << when;
		CmString alpha ("alpha");
		EXPECT_EQ (table.occurrencesOf (&alpha), 2) << when;
	};
	expectFound ("by the texts' hash");
	table.rehash (3);
	expectFound ("after a rehash");
	// The rehash has to follow before the next lookup, so that the elements lie where the new
	// function looks for them.
	table.setHashFunction (&byFirstLetter);
	table.rehash (5);
	expectFound ("by a hash function");
	// Without a function of its own the table goes back to hashing by the texts.
	table.setHashFunction (nullptr);
	table.rehash (11);
	expectFound ("by the texts' hash again");
	CmString alpha ("alpha");
	EXPECT_TRUE (table.remove (&alpha));
	EXPECT_TRUE (table.remove (&alpha));
	EXPECT_FALSE (table.remove (&alpha));
	// Six were added and both "alpha" are gone.
	EXPECT_EQ (table.getCount (), 4);
}

TEST (CmHashTable, AnElementWhoseHashChangedIsNoLongerFoundByIdentity)
{
	CmHashTable table (10);
	table.setHashFunction (&byValue);
	TestValues values {1};
	table.add (values[0]);
	EXPECT_TRUE (table.containsIdentical (values[0]));
	// The element still lies in bucket 1, but its value now sends a search to bucket 2.
	values[0]->value = 2;
	EXPECT_FALSE (table.containsIdentical (values[0]));
	EXPECT_EQ (table.indexOf (values[0]), 0) << "iteration still sees it";
	// The same bucket count is no reason to do nothing: each element is placed anew by its present
	// hash.
	EXPECT_TRUE (table.rehash (10));
	EXPECT_TRUE (table.containsIdentical (values[0]));
}

TEST (CmHashTable, RehashMovesEveryElementAndKeepsBucketOrder)
{
	CmHashTable table (7);
	// In seven buckets 14, 7, 0 and 21 fall into 0, 3 and 10 into 3, and 5 into 5.
	fill (table, {14, 3, 7, 10, 0, 21, 5});
	// A count below one is raised to one, here for 0 and below for -4.
	EXPECT_TRUE (table.rehash (0));
	EXPECT_EQ (table.getSize (), 1);
	EXPECT_EQ (table.getCount (), 7);
	// Iteration order of the old table, now in one bucket.
	EXPECT_EQ (valuesOf (table), (Values {14, 7, 0, 21, 3, 10, 5}));
	EXPECT_TRUE (table.rehash (-4));
	EXPECT_EQ (table.getSize (), 1);

	// Elements move in iteration order, so those sharing a bucket keep their order: 14, 7, 0, 21
	// again in bucket 0.
	EXPECT_TRUE (table.rehash (7));
	EXPECT_EQ (valuesOf (table), (Values {14, 7, 0, 21, 3, 10, 5}));
	// With a hundred buckets each of these values has one to itself, so iteration gives them in
	// numerical order.
	EXPECT_TRUE (table.rehash (100));
	EXPECT_EQ (table.getSize (), 100);
	EXPECT_EQ (valuesOf (table), (Values {0, 3, 5, 7, 10, 14, 21}));
	for (int32 v : {14, 3, 7, 10, 0, 21, 5})
	{
		ContainerValue probe (v);
		EXPECT_NE (table.find (&probe), nullptr) << v;
	}
}

TEST (CmHashTable, GrowsTenfoldWhenTheTwentyFirstElementOfTenBucketsIsAdded)
{
	CmHashTable table (10);
	EXPECT_FALSE (table.isGrowing ());
	table.setGrowing (true);
	// Plain pointers without references; the table in mode 1 owns the keys and lives to the end of
	// the test.
	std::vector<CmString*> keys;
	table.ownership = 1;
	for (int32 i = 0; i < 20; i++)
	{
		String name;
		name.printf ("key %d", i);
		CmString* key = new CmString (name);
		keys.push_back (key);
		table.add (key);
	}
	// Twenty elements in ten buckets, two for each on average, do not yet make it grow. One more
	// does.
	EXPECT_EQ (table.getSize (), 10);
	table.add (new CmString ("key 20"));
	EXPECT_EQ (table.getSize (), 100);
	EXPECT_EQ (table.getCount (), 21);
	for (CmString* key : keys)
		EXPECT_TRUE (table.containsIdentical (key));

	// Without the flag the buckets stay as they are.
	CmHashTable fixed (10);
	fixed.ownership = 1;
	for (int32 i = 0; i < 50; i++)
		fixed.add (new ContainerValue (i));
	EXPECT_EQ (fixed.getSize (), 10);
}

TEST (CmHashTable, AnEmptyTableIteratesNothing)
{
	CmHashTable table (10);
	CmIterator* iterator = table.newIterator ();
	EXPECT_TRUE (iterator->done ());
	// In an empty table neither first nor last finds an element to stand on.
	iterator->first ();
	EXPECT_EQ (iterator->current (), nullptr);
	iterator->last ();
	EXPECT_EQ (iterator->current (), nullptr);
	EXPECT_EQ (iterator->next (), nullptr);
	delete iterator;
	EXPECT_TRUE (table.isEmpty ());
	EXPECT_EQ (table.at (0), nullptr);
}

TEST (CmHashTable, NullArgumentsAndTablesWithoutBuckets)
{
	CmHashTable table (10);
	EXPECT_FALSE (table.add (nullptr));
	EXPECT_FALSE (table.remove (nullptr));
	EXPECT_EQ (table.find (nullptr), nullptr);
	EXPECT_FALSE (table.contains (nullptr));
	EXPECT_FALSE (table.containsIdentical (nullptr));
	EXPECT_EQ (table.occurrencesOf (nullptr), 0);

	// A table with no buckets has nowhere to put an element, so add fails and searches find
	// nothing until a rehash gives it some.
	CmHashTable none (0);
	EXPECT_EQ (none.getSize (), 0);
	ContainerValue value (1);
	EXPECT_FALSE (none.add (&value));
	EXPECT_EQ (none.find (&value), nullptr);
	CmIterator* iterator = none.newIterator ();
	EXPECT_TRUE (iterator->done ());
	delete iterator;
	EXPECT_TRUE (none.rehash (3));
	EXPECT_TRUE (none.add (&value));
	// value is destroyed before the table, so it is taken out first.
	none.removeAll ();
}

TEST (CmHashTable, ReleasesElementsAsTheModeSays)
{
	TestValues values {1, 2};
	{
		CmHashTable table (3);
		table.ownership = 2;
		table.add (values[0]);
		table.add (values[1]);
		EXPECT_EQ (values[0]->getRefCount (), 2);
		table.removeAll ();
		EXPECT_EQ (values[0]->getRefCount (), 1);
		// Emptying takes the elements but leaves the buckets.
		EXPECT_EQ (table.getSize (), 3);
		// Stored again, so that the destructor has something to release at the end of the block.
		table.add (values[0]);
		table.add (values[1]);
	}
	EXPECT_EQ (values[0]->getRefCount (), 1) << "the destructor releases";
	EXPECT_EQ (values[1]->getRefCount (), 1);
}

TEST (CmHashTable, CopiesTakeBucketsHashFunctionAndElements)
{
	CmHashTable original (4);
	// 1 and 5 share bucket 1 and 2 lies in bucket 2, so iteration gives 1, 5, 2 and not the order
	// of adding.
	fill (original, {1, 2, 5});
	original.setGrowing (true);

	TableHolder copy (static_cast<CmHashTable*> (original.clone ()));
	EXPECT_EQ (copy->getSize (), 4);
	EXPECT_TRUE (copy->isGrowing ());
	EXPECT_EQ (copy->getHashFunction (), &byValue);
	EXPECT_EQ (copy->ownership, 1);
	EXPECT_EQ (valuesOf (*copy), (Values {1, 5, 2}));
	EXPECT_FALSE (copy->containsIdentical (original.at (0))) << "mode 1 copies clones";

	CmLinkedList list;
	TestValues values {8, 9};
	list.add (values[0]);
	list.add (values[1]);
	// Made from another container, the table gets one bucket for each element and takes over its
	// mode, here 0.
	CmHashTable fromList (list);
	EXPECT_EQ (fromList.getSize (), 2);
	EXPECT_EQ (fromList.ownership, 0);
	EXPECT_TRUE (fromList.containsIdentical (values[1]));
	CmLinkedList emptyList;
	CmHashTable fromEmpty (emptyList);
	// An empty source therefore gives a table without buckets, which refuses elements until it is
	// rehashed.
	EXPECT_EQ (fromEmpty.getSize (), 0);

	CmHashTable assigned (20);
	assigned.ownership = 2;
	assigned.add (values[0]);
	EXPECT_EQ (values[0]->getRefCount (), 2);
	// Assignment first releases what was stored, then takes buckets, hash function and clones.
	// Unlike clone it does not take the growth flag.
	assigned = original;
	EXPECT_EQ (values[0]->getRefCount (), 1) << "emptied first";
	EXPECT_EQ (assigned.getSize (), 4);
	EXPECT_FALSE (assigned.isGrowing ()) << "the growth flag stays";
	EXPECT_EQ (assigned.getHashFunction (), &byValue);
	EXPECT_EQ (valuesOf (assigned), (Values {1, 5, 2}));
	// Must not empty the table first, or its own elements would be lost.
	assigned = assigned;
	EXPECT_EQ (assigned.getCount (), 3);
}

// The table's stored form is that of every container; reading takes its
// elements, so the next object in the stream reads right.
TEST (CmHashTable, ReadsItsElementsBackIntoOneBucket)
{
	CmHashTable original (4);
	// Four buckets order these as 4, 1, 5, 2, which is the order they are written in.
	fill (original, {1, 2, 5, 4});
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The block ends the writing archive before the stream is rewound and read.
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&original));
		// A second object behind the table: it reads correctly only if the table took exactly its
		// own part of the stream.
		TRefHolder<CmString> after (new CmString ("after"), false);
		EXPECT_TRUE (archive.writeObject (after));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	TableHolder read (static_cast<CmHashTable*> (archive.readObject ("CmHashTable")));
	ASSERT_NE (read.get (), nullptr);
	EXPECT_EQ (read->getSize (), 1);
	EXPECT_EQ (read->getCount (), 4);
	EXPECT_EQ (read->ownership, 1);
	EXPECT_EQ (valuesOf (*read), (Values {4, 1, 5, 2}));
	// Whatever hash the read table uses, its single bucket is the one searched.
	ContainerValue probe (5);
	EXPECT_NE (read->find (&probe), nullptr);
	TRefHolder<CmObject> after (archive.readObject ("CmString"), false);
	ASSERT_NE (after.get (), nullptr);
	EXPECT_EQ (static_cast<CmString*> (after.get ())->compareText (ConstString ("after"), kCaseSensitive), 0);
	EXPECT_EQ (archive.getError (), 0);
}

TEST (CmHashTable, ReadingIntoATableWithoutBucketsWorks)
{
	CmHashTable original (3);
	fill (original, {1, 2});
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		// Writes the table's contents without going through writeObject, since an existing table
		// is to read them below.
		EXPECT_TRUE (original.writeToStream (archive));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	// No buckets to begin with, where add would refuse the elements. Reading has to provide one
	// first.
	CmHashTable target (0);
	EXPECT_TRUE (target.readFromStream (archive));
	EXPECT_EQ (target.getSize (), 1);
	EXPECT_EQ (valuesOf (target), (Values {1, 2}));
	EXPECT_EQ (target.ownership, 1);
}

TEST (CmHashTable, IsCreatedByNameWithTenBuckets)
{
	FUnknown* created = CmHashTable::metaClass.getCreateFunction () ();
	// The create function returns an FUnknown, which is cast to the object before its class can be
	// checked.
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	CmHashTable* table = static_cast<CmHashTable*> (object);
	EXPECT_EQ (table->getSize (), 10);
	EXPECT_FALSE (table->isGrowing ());
	EXPECT_TRUE (table->isKindOf ("CmContainer", true));
	// isA asks for the object's own class, while isKindOf above accepts a base class too.
	EXPECT_FALSE (table->isA ("CmContainer"));
	EXPECT_EQ (CmHashTable::metaClass.getBaseClass (), &CmContainer::metaClass);
	EXPECT_EQ (CmHashTable::metaClass.getVersion (), 0);
	object->release ();
}

} // namespace

} // namespace cmhashtable_test
