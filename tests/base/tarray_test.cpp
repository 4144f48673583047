/*
 * Checks how the growable array allocates, shifts, searches and releases its elements, and how the
 * ordered array places elements by a comparison. Int arrays are filled through makeArray or add
 * and read back through contents, so a failed comparison shows the whole sequence. Ownership tests
 * store counted references instead and read the object's count, which tells how many slots still
 * hold a copy. Allocated slots (getSize) and used slots (getCount) are checked separately, because
 * growing, cutting and clearing affect them differently.
 */
#include "base/tarray.h"

#include "base/fobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Copies the used slots only, from index 0 up to the count, so spare capacity does not show in a
// comparison.
std::vector<int> contents (TArrayBase<int>& array)
{
	std::vector<int> v;
	for (int32 i = 0; i < array.getCount (); i++)
		v.push_back (array.at (i));
	return v;
}

// Starts without any slots, so the first add allocates growStep of them; up to ten values with the
// default step leave a size of 10, which the removeRange test relies on. The caller owns the
// result.
TArray<int>* makeArray (std::initializer_list<int> values, int32 growStep = 10)
{
	auto* array = new TArray<int> (0, growStep);
	for (int v : values)
		array->add (v);
	return array;
}

// An object whose reference count shows how many copies the containers hold.
using Ref = TRefHolder<FObject>;

// The same without moves: a moved-from slot keeps its reference until the array
// overwrites it.
struct CopiedRef
{
	CopiedRef () = default;
	// Not explicit, so that add and remove can be given a Ref directly.
	CopiedRef (const Ref& ref) : ref (ref) {}
	// Declaring the copy operations, even as defaulted, stops the compiler from generating moves.
	// A shift inside the array therefore copies, and only an explicit overwrite clears the slot it
	// leaves behind.
	CopiedRef (const CopiedRef&) = default;
	CopiedRef& operator= (const CopiedRef&) = default;
	// Compares identity: two different objects are unequal whatever they contain.
	bool operator== (const CopiedRef& other) const { return ref.get () == other.ref.get (); }

	Ref ref;
};

TEST (TArray, CapacityGrowsByTheGrowStep)
{
	struct Case
	{
		// A positive step adds that many slots when the array is full; -1 doubles the size.
		int32 capacity, growStep;
		std::vector<int32> capacities;  // after the first, second, ... addition
	};
	// Doubling from size 0 would stay at 0, so step -1 starts with 10 slots there. From capacity 1
	// the sizes run 1, 2, 4, 4, 8: the fourth addition still fits and the fifth doubles again.
	// With step 3 from capacity 2, the third addition gives 5 and the sixth gives 8.
	const Case cases[] = {
		{0, 10, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20}},
		{0, -1, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20}},
		{2, 3, {2, 2, 5, 5, 5, 8}},
		{1, -1, {1, 2, 4, 4, 8}},
	};
	for (const Case& c : cases)
	{
		TArray<int> array (c.capacity, c.growStep);
		EXPECT_EQ (array.getSize (), c.capacity);
		for (size_t i = 0; i < c.capacities.size (); i++)
		{
			ASSERT_TRUE (array.add (int (i)));
			EXPECT_EQ (array.getSize (), c.capacities[i]) << "step " << c.growStep << ", addition " << i + 1;
		}
		EXPECT_EQ (array.getCount (), int32 (c.capacities.size ()));
		EXPECT_EQ (array.at (int32 (c.capacities.size ()) - 1), int (c.capacities.size ()) - 1);
	}
}

TEST (TArray, DoublingRunsTenTwentyForty)
{
	TArray<int> array (0, -1);
	std::vector<int32> seen;
	for (int i = 0; i < 40; i++)
	{
		array.add (i);
		// Notes a size only when it differs from the last one, so forty additions leave just the
		// distinct capacities.
		if (seen.empty () || seen.back () != array.getSize ())
			seen.push_back (array.getSize ());
	}
	EXPECT_EQ (seen, (std::vector<int32> {10, 20, 40}));
	// The values must survive both reallocations, at the 11th and at the 21st addition.
	for (int i = 0; i < 40; i++)
		EXPECT_EQ (array.at (i), i);
}

TEST (TArray, FixedSizeArrayRefusesOnlyWhenFull)
{
	// A growth step of 0 fixes the capacity at the three slots allocated here.
	TArray<int> array (3, 0);
	EXPECT_EQ (array.getSize (), 3);
	EXPECT_TRUE (array.add (1));
	EXPECT_TRUE (array.add (2));
	// Shifts 1 and 2 up and so uses the third and last slot.
	EXPECT_TRUE (array.insertAt (0, 0));
	EXPECT_FALSE (array.add (3));
	// The position is valid, so only the lack of room can refuse it, and the contents must not
	// have been shifted by then.
	EXPECT_FALSE (array.insertAt (1, 9));
	EXPECT_EQ (contents (array), (std::vector<int> {0, 1, 2}));
	EXPECT_EQ (array.getSize (), 3);

	// Removing an element makes its slot usable again, so the refusal lasts only while the array
	// is full.
	EXPECT_TRUE (array.removeAt (0));
	EXPECT_TRUE (array.add (3));
	EXPECT_EQ (contents (array), (std::vector<int> {1, 2, 3}));

	TArray<int> empty (0, 0);
	EXPECT_EQ (empty.getSize (), 0);
	EXPECT_FALSE (empty.add (1));
	EXPECT_TRUE (empty.isEmpty ());
}

TEST (TArray, AppendingManyGrowsAsSingleAddsWould)
{
	struct Case
	{
		int32 capacity, growStep;
	};
	// Covers a fixed step, doubling, a capacity that cannot grow, and a step below -1, which also
	// refuses to grow.
	const Case cases[] = {{0, 10}, {0, -1}, {2, 3}, {1, -1}, {3, 0}, {2, -5}};
	std::vector<int> values (45);
	for (size_t i = 0; i < values.size (); i++)
		values[i] = int (i) * 3;
	for (const Case& c : cases)
		for (int32 before : {0, 1, 4})
			for (int32 n : {0, 1, 9, 11, 45})
			{
				TArray<int> single (c.capacity, c.growStep);
				TArray<int> many (c.capacity, c.growStep);
				// Where the capacity is 3 or 2 and cannot grow, the last of four additions is
				// refused by both arrays alike, so they still enter the comparison equal.
				for (int32 i = 0; i < before; i++)
				{
					single.add (-i);
					many.add (-i);
				}
				std::vector<int> earlier = contents (many);
				int32 earlierSize = many.getSize ();
				bool all = true;
				// The add stands left of && so that it runs even after an earlier refusal. With
				// capacity 3, step 0 and one element before, adding 9 singly takes two more and
				// then fails, while append must leave the other array at one element; single is
				// therefore not used for comparison when all is false.
				for (int32 i = 0; i < n; i++)
					all = single.add (values[i]) && all;
				SCOPED_TRACE (testing::Message () << "step " << c.growStep << ", " << before << " + " << n);
				// All of them or none.
				EXPECT_EQ (many.append (values.data (), n), all);
				if (all)
				{
					EXPECT_EQ (contents (many), contents (single));
					// Append has to go through the same growth steps instead of allocating just
					// what it needs: 45 values from empty give 50 slots with step 10 and 80 with
					// doubling (10, 20, 40, 80).
					EXPECT_EQ (many.getSize (), single.getSize ());
				}
				else
				{
					EXPECT_EQ (contents (many), earlier);
					EXPECT_EQ (many.getSize (), earlierSize);
				}
			}
	TArray<int> array;
	// A negative count is an error, whereas the count of 0 in the loop above succeeds even on a
	// full array.
	EXPECT_FALSE (array.append (values.data (), -1));
	EXPECT_TRUE (array.isEmpty ());
}

TEST (TArray, StepBelowMinusOneCannotShrinkAFullArray)
{
	TArray<int> array (2, -5);
	EXPECT_TRUE (array.add (1));
	EXPECT_TRUE (array.add (2));
	// Adding the step to the size would give 2 - 5 = -3 slots. The array must refuse instead,
	// keeping its two slots and their contents.
	EXPECT_FALSE (array.add (3));
	EXPECT_EQ (contents (array), (std::vector<int> {1, 2}));
	EXPECT_EQ (array.getSize (), 2);
}

TEST (TArray, InsertAtChecksThePosition)
{
	std::unique_ptr<TArray<int>> array (makeArray ({1, 2, 3}));
	EXPECT_FALSE (array->insertAt (-1, 9));
	// The count itself is a valid position and appends, so with three elements 3 is accepted and 4
	// is not.
	EXPECT_FALSE (array->insertAt (4, 9));
	EXPECT_TRUE (array->insertAt (3, 4));
	EXPECT_TRUE (array->insertAt (0, 0));
	// The array holds 0, 1, 2, 3, 4 by now, so 7 lands in front of 2.
	EXPECT_TRUE (array->insertAt (2, 7));
	EXPECT_EQ (contents (*array), (std::vector<int> {0, 1, 7, 2, 3, 4}));
}

TEST (TArray, AddingItsOwnElementWhileGrowing)
{
	// The added element lives in the block that the growth frees.
	TArray<Ref> array (1, 1);
	// With false the holder takes over the reference that new created instead of adding one, so
	// the count starts at 1.
	Ref object (new FObject, false);
	array.add (object);
	// Capacity and step are both 1, so this add reallocates while its argument still refers to the
	// old block; the element has to be secured before that block goes.
	EXPECT_TRUE (array.add (array.at (0)));
	// Grows once more, from 2 to 3 slots, and shifts as well, so the source changes both its block
	// and its index.
	EXPECT_TRUE (array.insertAt (0, array.at (1)));
	EXPECT_EQ (array.getCount (), 3);
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ (array.at (i).get (), object.get ());
	// Three slots and the local holder.
	EXPECT_EQ (object->getRefCount (), 4);
}

TEST (TArray, RemovalKeepsOrderAndReleasesVacatedSlots)
{
	Ref objects[4] = {Ref (new FObject, false), Ref (new FObject, false), Ref (new FObject, false),
	                  Ref (new FObject, false)};
	TArray<CopiedRef> array (0, 10);
	for (Ref& o : objects)
		array.add (o);
	// One reference in the local holder and one in the array.
	for (Ref& o : objects)
		EXPECT_EQ (o->getRefCount (), 2);

	EXPECT_TRUE (array.removeAt (1));
	EXPECT_EQ (array.getCount (), 3);
	EXPECT_EQ (array.at (0).ref.get (), objects[0].get ());
	EXPECT_EQ (array.at (1).ref.get (), objects[2].get ());
	EXPECT_EQ (array.at (2).ref.get (), objects[3].get ());
	// The vacated last slot holds the empty sentinel, not a second copy of the last element.
	EXPECT_EQ (objects[1]->getRefCount (), 1);
	EXPECT_EQ (objects[3]->getRefCount (), 2);

	// The argument becomes a temporary CopiedRef, which is gone again before the count is read
	// below.
	EXPECT_TRUE (array.remove (objects[0]));
	EXPECT_FALSE (array.remove (objects[1]));
	EXPECT_EQ (objects[0]->getRefCount (), 1);

	// After the next two additions the array holds 2, 3, 0, 1.
	array.add (objects[0]);
	array.add (objects[1]);
	EXPECT_TRUE (array.removeRange (0, 1));  // 2 and 3 go; 0 and 1 move down
	EXPECT_EQ (objects[2]->getRefCount (), 1);
	EXPECT_EQ (objects[3]->getRefCount (), 1);
	EXPECT_EQ (objects[0]->getRefCount (), 2);
	EXPECT_EQ (objects[1]->getRefCount (), 2);

	array.removeAll ();
	EXPECT_EQ (array.getCount (), 0);
	// The slots stay allocated, so the counts of 1 below can only come from clearing them, not
	// from freeing the block.
	EXPECT_EQ (array.getSize (), 10);
	for (Ref& o : objects)
		EXPECT_EQ (o->getRefCount (), 1);
}

TEST (TArray, ContainerReleasesItsCopiesWhenDestroyed)
{
	Ref object (new FObject, false);
	{
		TArray<Ref> array (2, -1);
		for (int i = 0; i < 5; i++)
			array.add (object);
		EXPECT_EQ (object->getRefCount (), 6);
		// Cutting to three slots drops two of the five elements, and their references go at once:
		// 6 - 2 = 4.
		EXPECT_TRUE (array.resize (3));
		EXPECT_EQ (array.getCount (), 3);
		EXPECT_EQ (object->getRefCount (), 4);
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

TEST (TArray, OutOfRangeAnswersTheSentinel)
{
	std::unique_ptr<TArray<int>> array (makeArray ({4, 5}));
	EXPECT_EQ (array->at (-1), 0);
	EXPECT_EQ (array->at (2), 0);
	EXPECT_EQ (array->find (9), 0);
	// Both kinds of miss answer the same object, so its address can tell a miss from a stored 0,
	// which the value cannot.
	EXPECT_EQ (&array->find (9), &array->at (2));
	EXPECT_EQ (array->find (5), 5);
	EXPECT_FALSE (array->removeAt (-1));
	EXPECT_FALSE (array->removeAt (2));
	EXPECT_EQ (contents (*array), (std::vector<int> {4, 5}));

	TArray<int> empty;
	// The searched value equals the sentinel's, yet nothing may be found: the sentinel is not an
	// element.
	EXPECT_FALSE (empty.remove (0));
	EXPECT_EQ (empty.at (0), 0);
}

TEST (TArray, RemoveRangeTakesInclusivePositions)
{
	struct Case
	{
		int32 from, to;
		bool ok;
		std::vector<int> left;
	};
	// Both ends are removed, so 1..3 takes three elements and 2..2 takes one. A reversed range is
	// refused, not treated as empty, and 2..5 is refused whole, not clipped to the last position
	// 4.
	const Case cases[] = {
		{1, 3, true, {0, 4}},
		{0, 4, true, {}},
		{2, 2, true, {0, 1, 3, 4}},
		{3, 4, true, {0, 1, 2}},
		{3, 2, false, {0, 1, 2, 3, 4}},
		{-1, 2, false, {0, 1, 2, 3, 4}},
		{2, 5, false, {0, 1, 2, 3, 4}},
	};
	for (const Case& c : cases)
	{
		std::unique_ptr<TArray<int>> array (makeArray ({0, 1, 2, 3, 4}));
		EXPECT_EQ (array->removeRange (c.from, c.to), c.ok) << c.from << ".." << c.to;
		EXPECT_EQ (contents (*array), c.left) << c.from << ".." << c.to;
		// Removing elements does not give slots back, even when the array becomes empty.
		EXPECT_EQ (array->getSize (), 10);
	}
}

TEST (TArray, ResizeCutsAndFrees)
{
	std::unique_ptr<TArray<int>> array (makeArray ({0, 1, 2, 3, 4}));
	EXPECT_TRUE (array->resize (20));
	EXPECT_EQ (array->getSize (), 20);
	EXPECT_EQ (contents (*array), (std::vector<int> {0, 1, 2, 3, 4}));
	// A size below the count drops elements from the end.
	EXPECT_TRUE (array->resize (2));
	EXPECT_EQ (contents (*array), (std::vector<int> {0, 1}));
	EXPECT_FALSE (array->resize (-1));
	EXPECT_EQ (array->getSize (), 2);
	EXPECT_TRUE (array->resize (0));
	EXPECT_EQ (array->getSize (), 0);
	EXPECT_EQ (array->getCount (), 0);
	// Freeing all slots keeps the growth step, so the next addition allocates ten again.
	EXPECT_TRUE (array->add (7));
	EXPECT_EQ (array->getSize (), 10);
}

TEST (TArray, SearchesAndCounts)
{
	std::unique_ptr<TArray<int>> array (makeArray ({3, 1, 3, 2, 3}));
	EXPECT_EQ (array->indexOf (3), 0);
	EXPECT_EQ (array->indexOf (2), 3);
	EXPECT_EQ (array->indexOf (9), -1);
	EXPECT_TRUE (array->contains (1));
	EXPECT_FALSE (array->contains (9));
	EXPECT_EQ (array->occurrencesOf (3), 3);
	// Only the first of the equal elements goes.
	EXPECT_TRUE (array->remove (3));
	EXPECT_EQ (contents (*array), (std::vector<int> {1, 3, 2, 3}));

	// The new container belongs to the caller and allocates nothing until its first addition.
	std::unique_ptr<TContainer<int>> fresh (array->newEmpty ());
	ASSERT_NE (fresh, nullptr);
	EXPECT_TRUE (fresh->isEmpty ());
	EXPECT_EQ (fresh->getSize (), 0);
	EXPECT_TRUE (fresh->add (1));
	EXPECT_EQ (fresh->getSize (), 10);
}

TEST (TArrayIterator, WalksBothWaysAndStopsAtTheEnds)
{
	std::unique_ptr<TArray<int>> array (makeArray ({1, 2, 3}));
	std::unique_ptr<TIterator<int>> it (array->newIterator ());
	std::vector<int> forward;
	// next answers the current element and then advances, so done turns true only after the last
	// one was handed out.
	while (!it->done ())
		forward.push_back (it->next ());
	EXPECT_EQ (forward, (std::vector<int> {1, 2, 3}));
	EXPECT_EQ (it->next (), 0);
	EXPECT_TRUE (it->done ());

	it->last ();
	std::vector<int> backward;
	while (!it->done ())
		backward.push_back (it->previous ());
	EXPECT_EQ (backward, (std::vector<int> {3, 2, 1}));
	EXPECT_EQ (it->previous (), 0);
	EXPECT_EQ (it->current (), 0);

	it->first ();
	EXPECT_EQ (it->current (), 1);
	it->next ();
	// Dereferencing the unique_ptr passes the iterator itself, which selects removal at its
	// position, not by value.
	EXPECT_TRUE (array->remove (*it));  // removes the current element, 2
	EXPECT_EQ (contents (*array), (std::vector<int> {1, 3}));
	// The iterator was not advanced: 3 has moved down into the place of the removed element, so
	// calling next after a removal would skip it.
	EXPECT_EQ (it->current (), 3);

	TArray<int> empty;
	std::unique_ptr<TIterator<int>> none (empty.newIterator ());
	EXPECT_TRUE (none->done ());
	EXPECT_EQ (none->next (), 0);
}

// A one-time-procedure-like record: ordered and compared by priority only.
struct Proc
{
	uint32 priority = 0;
	int tag = 0;
	// Ignores the tag, which is what lets the tests tell equal records apart.
	bool operator== (const Proc& other) const { return priority == other.priority; }
};
struct ProcOrder
{
	// Compares instead of subtracting: 0xFFFFFFF0 - 0 taken as a signed 32-bit number is -16,
	// which would sort the highest priority first.
	static int32 compare (const Proc& a, const Proc& b)
	{
		return a.priority < b.priority ? -1 : (a.priority > b.priority ? 1 : 0);
	}
};
using ProcArray = TOrderedArray<Proc, ProcOrder>;

std::vector<std::pair<uint32, int>> procs (ProcArray& array)
{
	std::vector<std::pair<uint32, int>> v;
	for (int32 i = 0; i < array.getCount (); i++)
		v.emplace_back (array.at (i).priority, array.at (i).tag);
	return v;
}

TEST (TOrderedArray, KeepsEqualElementsInInsertionOrder)
{
	ProcArray array;
	array.add ({5, 1});
	array.add ({3, 2});
	array.add ({5, 3});
	array.add ({1, 4});
	EXPECT_EQ (procs (array), (std::vector<std::pair<uint32, int>> {{1, 4}, {3, 2}, {5, 1}, {5, 3}}));
	// The tag of the probe plays no part, and the answer is the first element of the equal run.
	EXPECT_EQ (array.indexOf ({5, 0}), 2);
	EXPECT_EQ (array.indexOf ({4, 0}), -1);
	EXPECT_EQ (array.find ({5, 0}).tag, 1);

	// Removal goes by comparison: the first record of priority 5 goes.
	EXPECT_TRUE (array.remove (Proc {5, 0}));
	EXPECT_EQ (procs (array), (std::vector<std::pair<uint32, int>> {{1, 4}, {3, 2}, {5, 3}}));
}

TEST (TOrderedArray, BinarySearchSortsStably)
{
	// Enough elements for the binary search, many of them equal.
	std::mt19937 random (1234);
	std::vector<std::pair<uint32, int>> expected;
	ProcArray array (0, -1);
	for (int i = 0; i < 500; i++)
	{
		uint32 priority = random () % 17;
		if (i % 50 == 0)
			priority = 0xFFFFFFF0u;  // above every signed 32-bit number
		array.add ({priority, i});
		expected.emplace_back (priority, i);
	}
	// Serves as the reference: a stable sort keeps equal priorities in the order of i, just as
	// successive additions must.
	std::stable_sort (expected.begin (), expected.end (),
	                  [] (auto& a, auto& b) { return a.first < b.first; });
	EXPECT_EQ (procs (array), expected);

	// 17 is never generated, since the remainders end at 16, so it checks the miss.
	for (uint32 priority : {0u, 5u, 16u, 0xFFFFFFF0u, 17u})
	{
		// A linear search finds the start of the equal run, so a binary search that stops anywhere
		// inside the run fails here.
		auto first = std::find_if (expected.begin (), expected.end (),
		                           [&] (auto& e) { return e.first == priority; });
		int32 want = first == expected.end () ? -1 : int32 (first - expected.begin ());
		EXPECT_EQ (array.indexOf ({priority, 0}), want) << priority;
	}
}

TEST (TOrderedArray, InsertionIndexFollowsTheEqualRun)
{
	struct Case
	{
		std::vector<uint32> held;
		uint32 added;
		int32 index;
	};
	// The index lies behind the last equal element, which is what keeps equal elements in
	// insertion order: adding 3 to 1, 3, 3, 3, 3, 7, 9 gives 5. The held lists are already sorted,
	// so adding them keeps their order.
	const Case cases[] = {
		{{}, 3, 0},
		{{4, 5}, 3, 0},
		{{4, 5}, 5, 2},
		{{4, 5}, 9, 2},
		{{1, 3, 3, 3, 3, 7, 9}, 3, 5},
		{{1, 3, 3, 3, 3, 7, 9}, 2, 1},
		{{1, 3, 3, 3, 3, 7, 9}, 8, 6},
		{{1, 1, 1, 1, 1, 1, 2}, 1, 6},
		{{1, 2, 2, 2, 2, 2, 2}, 2, 7},
		{{1, 2, 3, 4, 5, 6, 7, 8}, 1, 1},
	};
	for (const Case& c : cases)
	{
		ProcArray array;
		for (uint32 p : c.held)
			array.add ({p, 0});
		EXPECT_EQ (array.insertionIndex ({c.added, 0}), c.index) << "adding " << c.added;
	}
}

TEST (TOrderedArray, PointersOrderByTheirFullAddress)
{
	auto address = [] (uintptr_t a) { return reinterpret_cast<char*> (a); };
	// Its low 32 bits are zero, so an order that looked only at those would put it before 0x10.
	// The shift needs a 64-bit uintptr_t.
	const uintptr_t high = uintptr_t (1) << 40;
	// Only the highest bit is set, so a signed comparison would put this address first instead of
	// last. The pointers are only compared, not dereferenced.
	const uintptr_t top = ~(~uintptr_t (0) >> 1);
	TOrderedArray<char*> array;
	for (uintptr_t a : {top, high + 0x10, uintptr_t (0xFFFFFFFF), high, uintptr_t (0x10)})
		array.add (address (a));
	std::vector<uintptr_t> order;
	for (int32 i = 0; i < array.getCount (); i++)
		order.push_back (reinterpret_cast<uintptr_t> (array.at (i)));
	EXPECT_EQ (order, (std::vector<uintptr_t> {0x10, 0xFFFFFFFF, high, high + 0x10, top}));
	EXPECT_EQ (array.indexOf (address (high)), 2);
	// Shares its low 32 bits with the stored 0xFFFFFFFF, so a truncated comparison would report a
	// match.
	EXPECT_EQ (array.indexOf (address (high + 0xFFFFFFFF)), -1);
}

} // namespace
