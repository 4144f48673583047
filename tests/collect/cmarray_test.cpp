/*
 * Exercises CmArray and CmOrderedArray with GoogleTest, from growth, insertion and removal to
 * lookup, sorting, merging, copying and streams. The elements are reference-counted objects with a
 * value, by which they are compared, and a tag, which tells equal ones apart. What happens to
 * references depends on the array's ownership mode: 0 leaves counts alone, 1 takes over the
 * caller's reference, 2 adds one of its own. The mode is therefore set before elements go in, and
 * a test that hands elements from one owning container to another has to switch one of them to 0.
 */
#include "collect/cmarray.h"
#include "collect/cmorderedarray.h"

#include "collect/cmlinkedlist.h"
#include "collect/containervalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Values = std::vector<int32>;

// Adds fresh values to an array in mode 1, which then owns them.
template <class Array>
void fill (Array& array, const Values& values)
{
	// The mode has to be in place before the first add, because the new objects arrive with a
	// single reference that nothing here releases.
	array.ownership = 1;
	// Tags go on from the current count, so filling an empty array with {3, 1, 2} tags 3 as 0, 1
	// as 1 and 2 as 2. The result of add is not looked at: callers pass an array that has room or
	// can grow.
	int32 tag = int32 (array.getCount ());
	for (int32 v : values)
		array.add (new ContainerValue (v, tag++));
}

//------------------------------------------------------------------------------
// CmArray

TEST (CmArray, GrowsByItsRuleWhenFull)
{
	// With growBy -1 a full array doubles, starting from 10 when the capacity is 0: the 11th add
	// gives 20 and the 21st gives 40. A positive growBy is added as a step, so capacity 3 with
	// step 2 becomes 5 at the fourth add.
	struct Case
	{
		int32 capacity;
		int32 growBy;
		int32 adds;
		int32 capacityAfter;
		int32 countAfter;
	} cases[] = {
		{0, -1, 1, 10, 1},
		{0, -1, 10, 10, 10},
		{0, -1, 11, 20, 11},
		{0, -1, 21, 40, 21},
		{0, 10, 11, 20, 11},
		{3, 2, 4, 5, 4},
		{5, 0, 6, 5, 5},  // fixed size: the sixth add fails
		{0, 0, 1, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::Message () << "capacity " << c.capacity << " growBy " << c.growBy << " adds " << c.adds);
		CmArray array (c.capacity, c.growBy);
		EXPECT_EQ (array.getSize (), c.capacity);
		EXPECT_EQ (array.isGrowingByDoubling (), c.growBy == -1);
		array.ownership = 1;
		int32 accepted = 0;
		for (int32 i = 0; i < c.adds; i++)
		{
			ContainerValue* value = new ContainerValue (i);
			// Ownership passes to the array only when add succeeds. After a refusal the reference
			// is still the caller's and has to be released here.
			if (array.add (value))
				accepted++;
			else
				value->release ();
		}
		EXPECT_EQ (accepted, c.countAfter);
		EXPECT_EQ (array.getCount (), c.countAfter);
		EXPECT_EQ (array.getSize (), c.capacityAfter);
	}
}

TEST (CmArray, InsertAtTakesIndexesFromZeroToCount)
{
	struct Case
	{
		int32 index;
		bool accepted;
		Values after;
	} cases[] = {
		{0, true, {9, 1, 2, 3}},
		{1, true, {1, 9, 2, 3}},
		{3, true, {1, 2, 3, 9}},  // count: appends
		{4, false, {1, 2, 3}},    // count + 1
		{-1, false, {1, 2, 3}},
	};
	for (const Case& c : cases)
	{
		CmArray array (3, 1);
		fill (array, {1, 2, 3});  // full: an accepted insert must grow it
		ContainerValue* value = new ContainerValue (9);
		EXPECT_EQ (array.insertAt (c.index, value), c.accepted) << c.index;
		// A refused insert leaves the reference with the caller, just as a refused add does.
		if (!c.accepted)
			value->release ();
		EXPECT_EQ (valuesOf (array), c.after) << c.index;
	}
	// Index 0 is valid in an empty array, so here it is the null element that causes the refusal.
	CmArray array;
	EXPECT_FALSE (array.insertAt (0, nullptr));
}

TEST (CmArray, RemoveAtReleasesOnlyWhenOwningAndClosesTheGap)
{
	for (int16 mode : {0, 1, 2})
	{
		TestValues values {1, 2, 3};
		CmArray array;
		array.ownership = mode;
		for (size_t i = 0; i < values.size (); i++)
		{
			// Mode 1 would take over the reference that values holds. The extra one gives the
			// array its own, so values[1] can still be read after its removal.
			if (mode == 1)
				values[i]->addRef ();
			array.add (values[i]);
		}
		// The count is 1 in mode 0 and 2 in modes 1 and 2. After the removal it is 1 in each mode:
		// the reference held by values.
		int32 before = values[1]->getRefCount ();
		EXPECT_TRUE (array.removeAt (1));
		EXPECT_EQ (values[1]->getRefCount (), mode == 0 ? before : before - 1) << mode;
		EXPECT_EQ (valuesOf (array), (Values {1, 3}));
		// Two elements are left, so index 2 is now the count and no longer an element.
		EXPECT_FALSE (array.removeAt (2));
		EXPECT_FALSE (array.removeAt (-1));
		EXPECT_EQ (array.getSize (), 10);  // the capacity stays
	}
}

TEST (CmArray, SetCapacityBelowCountReleasesTheElementsBeyondIt)
{
	TestValues values {1, 2, 3, 4};
	CmArray array;
	array.ownership = 2;
	for (size_t i = 0; i < values.size (); i++)
		array.add (values[i]);

	EXPECT_TRUE (array.setCapacity (20));
	EXPECT_EQ (array.getSize (), 20);
	EXPECT_EQ (valuesOf (array), (Values {1, 2, 3, 4}));

	EXPECT_TRUE (array.setCapacity (2));
	EXPECT_EQ (array.getSize (), 2);
	EXPECT_EQ (valuesOf (array), (Values {1, 2}));
	// One reference belongs to values and one to the array. The two elements cut off below are
	// back at 1, which shows that shrinking released them.
	EXPECT_EQ (values[1]->getRefCount (), 2);
	EXPECT_EQ (values[2]->getRefCount (), 1);
	EXPECT_EQ (values[3]->getRefCount (), 1);

	// A negative capacity is refused, while 0 is valid and empties the array, releasing what was
	// left in it.
	EXPECT_FALSE (array.setCapacity (-1));
	EXPECT_TRUE (array.setCapacity (0));
	EXPECT_EQ (array.getSize (), 0);
	EXPECT_TRUE (array.isEmpty ());
	EXPECT_EQ (values[0]->getRefCount (), 1);
}

TEST (CmArray, ReplaceAtReleasesTheOldElementAndRetainsTheNew)
{
	TestValues values {1, 2};
	CmArray array;
	array.ownership = 2;
	array.add (values[0]);
	EXPECT_TRUE (array.replaceAt (0, values[1]));
	EXPECT_EQ (values[0]->getRefCount (), 1);
	EXPECT_EQ (values[1]->getRefCount (), 2);
	EXPECT_EQ (array.at (0), values[1]);

	// By itself, while the array holds its only reference: it must survive.
	ContainerValue* only = new ContainerValue (5);
	// The new object starts with count 1, the array's retain makes it 2, and the release below
	// brings it back to 1, held by the array.
	array.replaceAt (0, only);
	only->release ();
	// The new element must be retained before the old one is released. In the other order the
	// count would fall from 1 to 0 and the object would be destroyed while it is being put back.
	EXPECT_TRUE (array.replaceAt (0, only));
	EXPECT_EQ (only->getRefCount (), 1);
	EXPECT_EQ (ContainerValue::cast (array.at (0))->value, 5);

	// Index 1 equals the count. insertAt accepts that place for appending, but replaceAt needs an
	// existing element.
	EXPECT_FALSE (array.replaceAt (1, values[0]));
	EXPECT_FALSE (array.replaceAt (0, nullptr));
}

TEST (CmArray, SwapExchangesValidPlacesWithoutReferenceChanges)
{
	TestValues values {1, 2, 3};
	CmArray array;
	array.ownership = 2;
	for (size_t i = 0; i < values.size (); i++)
		array.add (values[i]);
	EXPECT_TRUE (array.swap (0, 2));
	EXPECT_EQ (valuesOf (array), (Values {3, 2, 1}));
	EXPECT_TRUE (array.swap (1, 1));
	EXPECT_FALSE (array.swap (0, 3));  // a place of the capacity, not an element
	EXPECT_FALSE (array.swap (-1, 0));
	EXPECT_EQ (values[0]->getRefCount (), 2);
}

TEST (CmArray, LookupsFindEqualIdenticalAndCurrentElements)
{
	TestValues values {1, 2, 1};
	// The probe equals the elements at 0 and 2 but is a different object, which separates lookups
	// by equality from lookups by identity.
	ContainerValue probe (1);
	CmArray array;
	for (size_t i = 0; i < values.size (); i++)
		array.add (values[i]);

	EXPECT_EQ (array.indexOf (&probe), 0);
	EXPECT_EQ (array.indexOfIdentical (values[2]), 2);
	EXPECT_EQ (array.indexOfIdentical (&probe), -1);
	EXPECT_EQ (array.find (&probe), values[0]);
	EXPECT_EQ (array.occurrencesOf (&probe), 2);
	EXPECT_TRUE (array.containsIdentical (values[1]));
	EXPECT_FALSE (array.containsIdentical (&probe));
	EXPECT_FALSE (array.remove (&probe));  // remove takes this very object only
	// The object at index 2 goes, although an equal one stands earlier at index 0. The tags left,
	// 0 and 1, prove it.
	EXPECT_TRUE (array.remove (values[2]));
	EXPECT_EQ (tagsOf (array), (Values {0, 1}));

	CmIterator* iterator = array.newIterator ();
	iterator->forward (1);
	EXPECT_EQ (array.indexOfCurrent (iterator), 1);
	// The jump goes from index 1 to 6, past the three elements, so there is no current index to
	// report.
	iterator->forward (5);
	EXPECT_EQ (array.indexOfCurrent (iterator), -1);
	delete iterator;

	CmArray empty;
	EXPECT_EQ (empty.indexOf (&probe), -1);
	EXPECT_EQ (empty.indexOfIdentical (&probe), -1);
	EXPECT_EQ (empty.occurrencesOf (&probe), 0);
}

TEST (CmArray, RemoveCurrentLeavesTheIteratorOnTheFollowingElement)
{
	CmArray array;
	fill (array, {1, 2, 3, 4});
	CmIterator* iterator = array.newIterator ();
	Values seen;
	while (!iterator->done ())
	{
		ContainerValue* value = ContainerValue::cast (iterator->current ());
		seen.push_back (value->value);
		// Removal closes the gap, so the iterator already stands on 3. Calling next as well would
		// skip it. The array owns the elements, so value must not be used after this call.
		if (value->value == 2)
			EXPECT_TRUE (array.removeCurrent (iterator));
		else
			iterator->next ();
	}
	EXPECT_EQ (seen, (Values {1, 2, 3, 4}));
	EXPECT_EQ (valuesOf (array), (Values {1, 3, 4}));
	EXPECT_FALSE (array.removeCurrent (iterator));  // done: no current element
	delete iterator;
}

TEST (CmArray, IteratorJumpsAndIsDoneOutsideTheElements)
{
	CmArray array;
	fill (array, {1, 2, 3});
	CmIterator* iterator = array.newIterator ();
	EXPECT_EQ (ContainerValue::cast (iterator->forward (2))->value, 3);
	// The position goes on counting past the end, from 2 to 7, and the backward jump below starts
	// from there.
	EXPECT_EQ (iterator->forward (5), nullptr);
	EXPECT_TRUE (iterator->done ());
	EXPECT_EQ (ContainerValue::cast (iterator->backward (6))->value, 2);  // 7 - 6 = 1
	EXPECT_EQ (iterator->backward (2), nullptr);
	EXPECT_TRUE (iterator->done ());
	// The iterator stands at -1, from where one step would reach index 0, yet next returns null. A
	// done iterator does not resume by single steps, whereas the jump of 6 above did bring it back
	// from 7.
	EXPECT_EQ (iterator->next (), nullptr);
	EXPECT_EQ (iterator->previous (), nullptr);
	delete iterator;
}

TEST (CmArray, SortOrdersByCompareAndKeepsEqualElements)
{
	CmArray array;
	fill (array, {5, 3, 9, 3, 1, 5, 5, 0});
	array.sort ();
	EXPECT_EQ (valuesOf (array), (Values {0, 1, 3, 3, 5, 5, 5, 9}));
	// Sorting the tags checks that each original object is still there exactly once. The order
	// among equal elements is deliberately left open, so a sort that is not stable passes too.
	Values tags = tagsOf (array);
	std::sort (tags.begin (), tags.end ());
	EXPECT_EQ (tags, (Values {0, 1, 2, 3, 4, 5, 6, 7}));

	// sortObjects works on a bare pointer array without any container, so objects on the stack
	// will do and no ownership is involved.
	ContainerValue a (2), b (1);
	CmObject* objects[] = {&a, &b};
	CmArray::sortObjects (objects, 2);
	EXPECT_EQ (objects[0], &b);
}

TEST (CmArray, SortedInsertionGoesBehindEqualsExceptAtTheFront)
{
	struct Case
	{
		Values array;
		int32 value;
		int32 position;
	} cases[] = {
		{{}, 4, 0},
		{{1, 1, 2}, 1, 0},   // equal to the first: in front of it
		{{1, 2, 2}, 2, 3},   // equal to the last: at the end
		{{1, 2, 2, 3}, 2, 3},
		{{1, 3}, 2, 1},
		{{1, 3}, 0, 0},
		{{1, 3}, 7, 2},
		{{1, 2, 3, 4, 5, 6, 7}, 4, 4},
		{{1, 3, 3, 3, 3, 3, 7}, 3, 6},
		{{1, 3, 5, 7, 9, 11}, 8, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::Message () << c.value << " into " << ::testing::PrintToString (c.array));
		CmArray array;
		fill (array, c.array);
		ContainerValue* value = new ContainerValue (c.value, 100);
		// An upper bound of -1 means up to the last element. The position is asked for before the
		// insertion and then checked through tag 100, which marks the new element among its
		// equals: 2 into {1, 2, 2, 3} gives the tags 0, 1, 2, 100, 3.
		EXPECT_EQ (array.findInsertPosition (value, 0, -1), c.position);
		EXPECT_TRUE (array.addSorted (value));
		Values tags = tagsOf (array);
		EXPECT_EQ (std::find (tags.begin (), tags.end (), 100) - tags.begin (), c.position);
	}
	CmArray array;
	// A null object has no position, which is reported as -1, and addSorted then refuses it.
	EXPECT_EQ (array.findInsertPosition (nullptr, 0, -1), -1);
	EXPECT_FALSE (array.addSorted (nullptr));
}

TEST (CmArray, FindInsertPositionSearchesWithinTheGivenRange)
{
	CmArray array;
	fill (array, {1, 3, 5, 7, 9});
	ContainerValue six (6);
	// The result is an index into the whole array, not an offset from the lower bound: the search
	// starts at 5 in place 2, and 6 belongs in place 3, in front of 7.
	EXPECT_EQ (array.findInsertPosition (&six, 2, 4), 3);
	EXPECT_EQ (array.findInsertPosition (&six, 0, 3), 3);
	EXPECT_EQ (array.findInsertPosition (&six, 0, 0), 3);  // 0: up to the last element
	ContainerValue one (1);
	EXPECT_EQ (array.findInsertPosition (&one, 1, -1), 1);  // the front rule needs low 0
}

TEST (CmArray, MergeSortedInsertsEveryElementAtItsSortedPlace)
{
	struct Case
	{
		Values array;
		Values other;
	} cases[] = {
		{{1, 3, 5}, {2, 4}},
		{{}, {1, 2}},
		{{1, 2}, {2, 3}},     // appended as a block
		{{5, 6}, {1, 5}},     // put in front as a block
		{{1, 5, 9}, {0, 5, 5, 10}},
		{{2, 4, 6, 8}, {1, 3, 5, 7, 9}},
		{{1, 1, 1, 9}, {1, 2, 9, 9}},
		{{10, 20, 30}, {15, 25}},
		{{1, 2, 3}, {}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::PrintToString (c.array) + " + " + ::testing::PrintToString (c.other));
		// The array starts full and with growBy 0, so add would fail. mergeSorted still has to
		// make room, and the capacity checked below is the exact sum, such as 3 + 2 = 5 in the
		// first case.
		CmArray array (int32 (c.array.size ()), 0);
		fill (array, c.array);
		// Plain pointers: the array, owning in mode 1, takes the only references.
		CmLinkedList other;
		fill (other, c.other);
		// This must come after fill, which sets mode 1. If the list stayed an owner, both
		// containers would release the same single reference.
		other.ownership = 0;

		EXPECT_TRUE (array.mergeSorted (other));
		Values expected = c.array;
		expected.insert (expected.end (), c.other.begin (), c.other.end ());
		std::sort (expected.begin (), expected.end ());
		EXPECT_EQ (valuesOf (array), expected);
		EXPECT_EQ (array.getSize (), int32 (c.array.size () + c.other.size ()));
	}
}

TEST (CmArray, MergeSortedMatchesASortOfBothInRandomCases)
{
	// The fixed seed makes each run use the same cases, so a failure can be repeated.
	std::mt19937 random (6);
	for (int round = 0; round < 300; round++)
	{
		// Sizes run from 0 to 11 and values from 0 to 9, so empty sides and equal elements within
		// and across both sides turn up often.
		Values mine (random () % 12), theirs (random () % 12);
		for (int32& v : mine)
			v = int32 (random () % 10);
		for (int32& v : theirs)
			v = int32 (random () % 10);
		// Both sides are put in ascending order before the merge, which combines two sorted
		// sequences and is not asked to sort either.
		std::sort (mine.begin (), mine.end ());
		std::sort (theirs.begin (), theirs.end ());

		CmArray array;
		fill (array, mine);
		CmArray other;
		fill (other, theirs);
		other.ownership = 0;  // the owning array takes the only references

		ASSERT_TRUE (array.mergeSorted (other));
		Values expected = mine;
		expected.insert (expected.end (), theirs.begin (), theirs.end ());
		std::sort (expected.begin (), expected.end ());
		ASSERT_EQ (valuesOf (array), expected) << ::testing::PrintToString (mine) << " + " << ::testing::PrintToString (theirs);
	}
}

TEST (CmArray, MergeSortedRetainsInMode2AndNeverClones)
{
	TestValues values {1, 2, 3};
	CmArray other;
	other.add (values[1]);

	CmArray shared;
	shared.ownership = 2;
	shared.add (values[0]);
	shared.add (values[2]);
	EXPECT_TRUE (shared.mergeSorted (other));
	EXPECT_EQ (shared.at (1), values[1]);
	// One reference is held by values and one by the mode 2 array. The pointer comparison above
	// shows that the element itself was inserted, not a clone.
	EXPECT_EQ (values[1]->getRefCount (), 2);

	// Mode 1 takes no reference of its own: the element has two owners then.
	CmArray owning;
	owning.ownership = 1;
	EXPECT_TRUE (owning.mergeSorted (other));
	EXPECT_EQ (owning.at (0), values[1]);
	EXPECT_EQ (values[1]->getRefCount (), 2);
	// The merge gave this array no reference, so it must stop owning before it is destroyed.
	// Otherwise its destructor would release a reference that belongs to another holder.
	owning.ownership = 0;
}

TEST (CmArray, CopiesTakeGrowthCapacityModeAndClones)
{
	CmArray source (4, 7);
	fill (source, {1, 2, 3});

	CmArray copy (source);
	EXPECT_EQ (copy.getSize (), 4);
	EXPECT_EQ (copy.ownership, 1);
	EXPECT_EQ (valuesOf (copy), (Values {1, 2, 3}));
	// Both arrays own their elements in mode 1, so the copy needs clones: shared pointers would be
	// released twice.
	EXPECT_NE (copy.at (0), source.at (0));
	// Three elements plus four make seven. The copy is full at 4, so the fifth element triggers
	// one growth step, 4 + 7 = 11.
	for (int32 i = 0; i < 4; i++)
		copy.add (new ContainerValue (i));
	EXPECT_EQ (copy.getSize (), 11);  // grew by the source's 7

	CmArray* clone = static_cast<CmArray*> (source.clone ());
	EXPECT_STREQ (clone->className (), "CmArray");
	EXPECT_EQ (valuesOf (*clone), (Values {1, 2, 3}));
	clone->release ();

	CmLinkedList list;
	fill (list, {4, 5});
	CmArray fromList (list);
	// Copying from a list, the array takes the number of elements as its capacity.
	EXPECT_EQ (fromList.getSize (), 2);
	EXPECT_EQ (valuesOf (fromList), (Values {4, 5}));

	CmArray assigned (1, 0);
	fill (assigned, {9});
	// The target was a fixed-size array of one element. Assignment replaces its capacity along
	// with its contents, so three elements fit.
	assigned = source;
	EXPECT_EQ (assigned.getSize (), 4);
	EXPECT_EQ (valuesOf (assigned), (Values {1, 2, 3}));
	CmArray& self = assigned;
	// Self-assignment must keep the elements. Dropping the old contents before copying would leave
	// nothing to copy from.
	assigned = self;
	EXPECT_EQ (valuesOf (assigned), (Values {1, 2, 3}));
}

TEST (CmArray, ArrayGrowingByDoublingReadsBackGrowingByTen)
{
	CmArray array (0, -1);
	fill (array, {1, 2, 3});
	CmContainer* copy = roundTrip (&array);
	ASSERT_NE (copy, nullptr);
	ASSERT_STREQ (copy->className (), "CmArray");
	CmArray* read = static_cast<CmArray*> (copy);
	// Doubling does not survive the stream: the array read back grows by a fixed step instead.
	EXPECT_FALSE (read->isGrowingByDoubling ());
	EXPECT_EQ (read->ownership, 1);
	EXPECT_EQ (valuesOf (*read), (Values {1, 2, 3}));
	// It takes 21 elements to tell the two rules apart, since both pass through the capacities 10
	// and 20.
	for (int32 v = 4; v <= 21; v++)
		read->add (new ContainerValue (v));
	EXPECT_EQ (read->getSize (), 30);  // 10, 20, 30: doubling would give 40
	copy->release ();
}

TEST (CmArray, ReadingRefusesAGrowthStepNoArrayWrites)
{
	for (int32 growBy : {-5, (1 << 20) + 1, 0x7FFFFFFF})
	{
		TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
		// The record is written by hand with growBy in front. The two fields behind it are the
		// same in each round, so the outcome turns on growBy alone.
		ASSERT_TRUE (stream->writeInt32 (growBy));
		ASSERT_TRUE (stream->writeInt16 (1));
		ASSERT_TRUE (stream->writeInt32 (0));
		// Writing left the stream position at the end, so reading has to start over from the
		// front.
		stream->rewind ();
		CmArray array;
		CmOffsetArchive archive (stream, false, nullptr);
		EXPECT_FALSE (array.readFromStream (archive)) << growBy;
	}
}

TEST (CmOrderedArray, ReadingSortsTheStoredElementsOnTheWayIn)
{
	// An ordered array stores no growBy: its form is the container's, so a
	// list's record with another class name reads into an ordered array.
	CmLinkedList list;
	fill (list, {3, 1, 2});
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The second argument selects writing here and reading below. The block ends the writing
		// archive before the stream is rewound.
		CmOffsetArchive archive (stream, true, nullptr);
		ASSERT_TRUE (list.writeToStream (archive));
	}
	stream->rewind ();
	CmOrderedArray array;
	CmOffsetArchive archive (stream, false, nullptr);
	EXPECT_TRUE (array.readFromStream (archive));
	EXPECT_EQ (valuesOf (array), (Values {1, 2, 3}));
	EXPECT_EQ (array.ownership, 1);
}

//------------------------------------------------------------------------------
// CmOrderedArray

TEST (CmOrderedArray, KeepsAscendingOrderAndEqualsInTheOrderOfAdding)
{
	CmOrderedArray array;
	fill (array, {3, 1, 2});
	EXPECT_EQ (valuesOf (array), (Values {1, 2, 3}));

	CmOrderedArray equals;
	fill (equals, {2, 1, 3, 1, 3, 2, 2});
	EXPECT_EQ (valuesOf (equals), (Values {1, 1, 2, 2, 2, 3, 3}));
	// The ones carry tags 1 and 3, the twos 0, 5 and 6, the threes 2 and 4. New equals go behind
	// the old ones even at the front, unlike addSorted of CmArray, which puts a 1 in front of {1,
	// 1, 2}.
	EXPECT_EQ (tagsOf (equals), (Values {1, 3, 0, 5, 6, 2, 4}));
}

TEST (CmOrderedArray, IndexOfAsksIsEqualBelowThreeElementsAndCompareFromThreeOn)
{
	// Elements equal only to themselves but ordered by value.
	CmOrderedArray array;
	array.ownership = 1;
	array.add (new IdentityValue (1));
	array.add (new IdentityValue (2));
	IdentityValue probe (2);
	EXPECT_EQ (array.indexOf (&probe), -1);  // isEqual: a different object
	EXPECT_EQ (array.indexOf (array.at (1)), 1);
	EXPECT_FALSE (array.contains (&probe));

	// The third element switches the lookup to compare, so the same probe is found from here on.
	// For a class whose isEqual and compare disagree, the answer thus depends on the number of
	// elements.
	array.add (new IdentityValue (3));
	EXPECT_EQ (array.indexOf (&probe), 1);  // compare: the same value
	EXPECT_EQ (array.find (&probe), array.at (1));
	EXPECT_TRUE (array.contains (&probe));
}

TEST (CmOrderedArray, IndexOfFindsTheFirstOfEqualElements)
{
	// Hitting some equal element is not enough, the lookup has to return the start of the run: in
	// {1, 2, 2, 2, 3} the middle element at 2 matches, but the answer is 1. The last row has two
	// elements and so covers the isEqual path.
	struct Case
	{
		Values values;
		int32 probe;
		int32 index;
	} cases[] = {
		{{1, 2, 2, 2, 3}, 2, 1},
		{{2, 2, 2, 2, 2, 2, 2}, 2, 0},
		{{1, 1, 1, 1, 1, 1, 2}, 2, 6},
		{{1, 2, 3, 4, 5, 6, 7, 8, 9}, 7, 6},
		{{1, 2, 3}, 4, -1},
		{{1, 3, 5}, 2, -1},
		{{1, 3}, 3, 1},
	};
	for (const Case& c : cases)
	{
		CmOrderedArray array;
		fill (array, c.values);
		ContainerValue probe (c.probe);
		EXPECT_EQ (array.indexOf (&probe), c.index) << ::testing::PrintToString (c.values) << " " << c.probe;
	}
}

TEST (CmOrderedArray, RemoveTakesAnEqualElementAndRemoveIdenticalOnlyTheObject)
{
	CmOrderedArray array;
	fill (array, {1, 2, 2, 3});
	ContainerValue probe (2);
	EXPECT_FALSE (array.removeIdentical (&probe));
	EXPECT_TRUE (array.remove (&probe));
	// The first of the two equal elements, tag 1, is the one that went. CmArray's remove would
	// have refused this probe, as it is not in the array itself.
	EXPECT_EQ (tagsOf (array), (Values {0, 2, 3}));

	// This pointer is borrowed from the owning array. Its last reference goes with the removal, so
	// it must not be used afterwards.
	CmObject* second = array.at (1);
	EXPECT_TRUE (array.removeIdentical (second));
	EXPECT_EQ (valuesOf (array), (Values {1, 3}));
	EXPECT_FALSE (array.remove (&probe));
	EXPECT_FALSE (array.remove (nullptr));
}

TEST (CmOrderedArray, CopyOfAnUnsortedContainerIsSorted)
{
	CmArray unsorted;
	fill (unsorted, {4, 1, 3, 2});
	CmOrderedArray sorted (unsorted);
	EXPECT_EQ (sorted.ownership, 1);
	EXPECT_EQ (valuesOf (sorted), (Values {1, 2, 3, 4}));
	// The value 1 stands at index 0 after sorting but at index 1 in the source, so these two
	// places hold counterparts.
	EXPECT_NE (sorted.at (0), unsorted.at (1));  // clones in mode 1

	CmOrderedArray copy (sorted);
	EXPECT_EQ (valuesOf (copy), (Values {1, 2, 3, 4}));
	CmObject* clone = sorted.clone ();
	EXPECT_STREQ (clone->className (), "CmOrderedArray");
	clone->release ();
}

TEST (CmOrderedArray, FixedSizeArrayRefusesAddingWhenFull)
{
	CmOrderedArray array (2, 0);
	fill (array, {2, 1});
	ContainerValue* extra = new ContainerValue (0);
	// A full array that cannot grow has no insert position, although 0 would sort to the front.
	// The -1 is what tells a caller beforehand that add will fail.
	EXPECT_EQ (array.findInsertPosition (extra), -1);
	EXPECT_FALSE (array.add (extra));
	extra->release ();
	EXPECT_EQ (valuesOf (array), (Values {1, 2}));
	EXPECT_EQ (array.findInsertPosition (nullptr), -1);
}

TEST (CmOrderedArray, SortRestoresTheOrderAfterKeysChanged)
{
	CmOrderedArray array;
	fill (array, {1, 2, 3, 4});
	// The key is changed inside the element, without the array noticing. The order is 9, 2, 3, 4
	// until sort is called.
	ContainerValue::cast (array.at (0))->value = 9;
	array.sort ();
	EXPECT_EQ (valuesOf (array), (Values {2, 3, 4, 9}));
}

TEST (CmOrderedArray, IteratorStepsOneElementAtATime)
{
	CmOrderedArray array;
	fill (array, {1, 2, 3});
	CmIterator* iterator = array.newIterator ();
	// A stepping iterator stops at done: stepping past the end does not count on.
	EXPECT_EQ (iterator->forward (5), nullptr);
	EXPECT_TRUE (iterator->done ());
	// last brings a done iterator back onto the final element, 3, so one step backward gives 2.
	iterator->last ();
	EXPECT_EQ (ContainerValue::cast (iterator->backward (1))->value, 2);
	delete iterator;
}

} // namespace
