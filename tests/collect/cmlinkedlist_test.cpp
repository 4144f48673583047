/*
 * Checks CmLinkedList, together with CmStack and CmQueue, which are passed and assigned as lists
 * here too. The tests build small lists and compare values, tags and reference counts with what is
 * expected after adding, inserting, replacing, removing, iterating and copying. Much of it turns
 * on the ownership mode: in mode 1 a list takes over the reference it is given, in mode 2 it adds
 * its own, and in mode 0 it holds none. Each test builds its own lists, so no order between tests
 * matters.
 */
#include "collect/cmlinkedlist.h"

#include "collect/containervalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace cmlinkedlist_test {

namespace {

using Values = std::vector<int32>;

// Adds fresh values to a list in mode 1, which then owns them.
void fill (CmLinkedList& list, const Values& values)
{
	// The mode stays set after the call and covers what the list already holds, so a list with
	// borrowed elements must not be passed in.
	list.ownership = 1;
	// Tags continue from the current count: a list holding 2 elements gives its next values the
	// tags 2, 3 and so on. They tell elements of equal value apart.
	int32 tag = list.getCount ();
	for (int32 v : values)
		list.add (new ContainerValue (v, tag++));
}

TEST (CmStack, PopsInReverseOrderOfPushing)
{
	TestValues values {1, 2, 3};
	CmStack stack;
	EXPECT_EQ (stack.top (), nullptr);
	EXPECT_EQ (stack.pop (), nullptr);
	for (size_t i = 0; i < values.size (); i++)
		EXPECT_TRUE (stack.push (values[i]));
	// The refused nullptr must leave no node behind; the count of 3 below would show one.
	EXPECT_FALSE (stack.push (nullptr));
	EXPECT_EQ (stack.top (), values[2]);
	EXPECT_EQ (stack.getCount (), 3);
	// Takes the oldest element from the far end, which leaves 2 and 3 for the two pops that follow
	// and nothing for the third.
	EXPECT_EQ (stack.removeBottom (), values[0]);
	EXPECT_EQ (stack.pop (), values[2]);
	EXPECT_EQ (stack.pop (), values[1]);
	EXPECT_EQ (stack.pop (), nullptr);
	EXPECT_TRUE (stack.isEmpty ());
}

TEST (CmQueue, GetsInOrderOfPutting)
{
	TestValues values {1, 2, 3};
	CmQueue queue;
	EXPECT_EQ (queue.peek (), nullptr);
	for (size_t i = 0; i < values.size (); i++)
		EXPECT_TRUE (queue.put (values[i]));
	// peek leaves the element in place, so the get after it returns the same object.
	EXPECT_EQ (queue.peek (), values[0]);
	EXPECT_EQ (queue.get (), values[0]);
	EXPECT_EQ (queue.get (), values[1]);
	EXPECT_EQ (queue.get (), values[2]);
	EXPECT_EQ (queue.get (), nullptr);
}

// Handing an element out passes the container's reference with it, in every
// mode; the caller then owes the release the container would have done.
TEST (CmLinkedList, RemovingFirstOrLastHandsTheReferenceOver)
{
	for (int16 mode : {0, 1, 2})
	{
		TestValues values {1, 2};
		CmQueue queue;
		queue.ownership = mode;
		for (size_t i = 0; i < values.size (); i++)
		{
			queue.put (values[i]);
			if (mode == 1)
				values[i]->addRef ();  // what the queue owns
		}
		// This is 1 in mode 0, where the test alone holds a reference. It is 2 in mode 1 through
		// the addRef above, and 2 in mode 2 through the queue's own.
		int32 before = values[0]->getRefCount ();
		CmObject* first = queue.get ();
		EXPECT_EQ (first, values[0]);
		EXPECT_EQ (first->getRefCount (), before) << "mode " << mode;
		CmObject* last = queue.removeLast ();
		EXPECT_EQ (last, values[1]);
		EXPECT_EQ (last->getRefCount (), before) << "mode " << mode;
		// In mode 0 the queue held no reference, so a release here would drop the one that values
		// still needs.
		if (mode != 0)
		{
			first->release ();
			last->release ();
		}
		EXPECT_EQ (values[0]->getRefCount (), 1);
	}
}

TEST (CmLinkedList, RemoveLastOfOneElementEmptiesTheList)
{
	CmLinkedList list;
	fill (list, {1});
	CmObject* object = list.removeLast ();
	ASSERT_NE (object, nullptr);
	// fill put the list in mode 1, so removeLast passed the object's only reference to the test.
	object->release ();
	EXPECT_TRUE (list.isEmpty ());
	EXPECT_EQ (list.at (0), nullptr);
	CmIterator* iterator = list.newIterator ();
	EXPECT_TRUE (iterator->done ());
	// With no tail left, going to the end must leave the iterator done, not on the removed node.
	iterator->last ();
	EXPECT_TRUE (iterator->done ());
	delete iterator;
	// Head and tail are both gone: a new element is both again.
	fill (list, {2});
	// The list is still in mode 1 from fill and takes over both fresh objects.
	list.prepend (new ContainerValue (1));
	list.append (new ContainerValue (3));
	EXPECT_EQ (valuesOf (list), (Values {1, 2, 3}));
}

TEST (CmLinkedList, AddSortedGoesBehindEqualsExceptAtTheHead)
{
	struct Case
	{
		Values list;
		int32 value;
		// Expected index of the new element. A 2 added to 1, 2, 2, 3 passes both equal elements
		// and lands at 3, while a 1 ties with the head and lands at 0.
		int32 position;
	} cases[] = {
		{{1, 2, 2, 3}, 2, 3},
		{{1, 2, 2, 3}, 1, 0},  // equal to the head: the new head
		{{1, 2, 2, 3}, 3, 4},  // equal to the tail: the new tail
		{{1, 3}, 2, 1},
		{{1, 3}, 0, 0},
		{{}, 5, 0},
		{{1, 1, 1, 5}, 3, 3},
	};
	for (const Case& c : cases)
	{
		CmLinkedList list;
		fill (list, c.list);
		EXPECT_TRUE (list.addSorted (new ContainerValue (c.value, 100)));
		Values tags = tagsOf (list);
		// The new element is found by its tag, as its value may occur several times. Tag 100
		// cannot clash with those from fill, which count up from 0.
		EXPECT_EQ (std::find (tags.begin (), tags.end (), 100) - tags.begin (), c.position)
			<< c.value << " into " << ::testing::PrintToString (c.list);
	}
	CmLinkedList list;
	EXPECT_FALSE (list.addSorted (nullptr));
}

TEST (CmLinkedList, InsertAtTakesIndexesFromZeroToCount)
{
	struct Case
	{
		// With three elements, 3 is the count and appends; 4 and -1 are refused.
		int32 index;
		bool accepted;
		Values after;
	} cases[] = {
		{0, true, {9, 1, 2, 3}},
		{2, true, {1, 2, 9, 3}},
		{3, true, {1, 2, 3, 9}},
		{4, false, {1, 2, 3}},
		{-1, false, {1, 2, 3}},
	};
	for (const Case& c : cases)
	{
		CmLinkedList list;
		fill (list, {1, 2, 3});
		ContainerValue* value = new ContainerValue (9);
		EXPECT_EQ (list.insertAt (c.index, value), c.accepted) << c.index;
		// A refused insert leaves the reference with the caller, while an accepted value belongs
		// to the list in mode 1.
		if (!c.accepted)
			value->release ();
		EXPECT_EQ (valuesOf (list), c.after) << c.index;
	}
}

TEST (CmLinkedList, InsertAtInFrontOfARepeatedObjectGoesBeforeItsFirstNode)
{
	TestValues values {1, 2};
	CmLinkedList list;
	list.add (values[0]);
	list.add (values[1]);
	list.add (values[0]);
	// A local object destroyed before the list. That works because the list's mode is left at its
	// default, in which it does not release its elements.
	ContainerValue nine (9);
	EXPECT_TRUE (list.insertAt (2, &nine));  // index 2 holds the object of index 0
	// The 9 lands at index 0, not 2: the place is found through the object at the index, and that
	// object's first node counts.
	EXPECT_EQ (valuesOf (list), (Values {9, 1, 2, 1}));
}

TEST (CmLinkedList, InsertNextToAnElementNeedsItInTheList)
{
	TestValues values {1, 2, 3};
	ContainerValue stranger (7), newcomer (5);
	CmLinkedList list;
	list.add (values[0]);
	list.add (values[2]);

	EXPECT_FALSE (list.insertBefore (&stranger, &newcomer));
	EXPECT_FALSE (list.insertAfter (&stranger, &newcomer));
	EXPECT_FALSE (list.insertBefore (values[0], nullptr));
	EXPECT_FALSE (list.insertBefore (nullptr, &newcomer));
	// None of the four refused calls may have linked in a node.
	EXPECT_EQ (list.getCount (), 2);

	EXPECT_TRUE (list.insertBefore (values[2], values[1]));
	EXPECT_TRUE (list.insertAfter (values[2], &newcomer));  // after the tail: the new tail
	ContainerValue front (0);
	EXPECT_TRUE (list.insertBefore (values[0], &front));  // before the head: the new head
	EXPECT_EQ (valuesOf (list), (Values {0, 1, 2, 3, 5}));
	// Going to each end shows that head and tail moved along with the inserts.
	CmIterator* iterator = list.newIterator ();
	iterator->last ();
	EXPECT_EQ (iterator->current (), &newcomer);
	iterator->first ();
	EXPECT_EQ (iterator->current (), &front);

	ContainerValue four (4), two (2);
	// Both inserts refer to the element 3 and leave the iterator on it, so 4 goes behind it and
	// the second 2 in front.
	iterator->seekTo (values[2]);
	EXPECT_TRUE (list.insertAfterCurrent (iterator, &four));
	EXPECT_TRUE (list.insertBeforeCurrent (iterator, &two));
	EXPECT_EQ (valuesOf (list), (Values {0, 1, 2, 2, 3, 4, 5}));
	// Ten steps run past the end of the seven elements, and a finished iterator has no current
	// element to insert at.
	iterator->forward (10);
	EXPECT_FALSE (list.insertBeforeCurrent (iterator, &two));
	delete iterator;
}

TEST (CmLinkedList, ReplaceAtMovesAReferenceFromTheOldElementToTheNew)
{
	TestValues values {1, 2, 3};
	CmLinkedList list;
	list.ownership = 2;
	list.add (values[0]);
	list.add (values[1]);
	EXPECT_TRUE (list.replaceAt (1, values[2]));
	EXPECT_EQ (values[1]->getRefCount (), 1);
	EXPECT_EQ (values[2]->getRefCount (), 2);
	EXPECT_EQ (list.at (1), values[2]);
	// Unlike insertAt, replaceAt needs an existing element, so an index equal to the count is
	// refused.
	EXPECT_FALSE (list.replaceAt (2, values[1]));
	EXPECT_FALSE (list.replaceAt (0, nullptr));

	// By itself, while the list holds its only reference: it must survive.
	ContainerValue* only = new ContainerValue (5);
	list.replaceAt (0, only);
	only->release ();
	// Old and new element are the same object here. Releasing the old one before holding the new
	// one would delete it halfway.
	EXPECT_TRUE (list.replaceAt (0, only));
	EXPECT_EQ (only->getRefCount (), 1);
}

TEST (CmLinkedList, RepeatedObjectIsFoundAndRemovedAtItsFirstNode)
{
	TestValues values {1, 2};
	CmLinkedList list;
	list.ownership = 2;
	list.add (values[0]);
	list.add (values[1]);
	list.add (values[0]);
	// One reference from values and one for each of the two nodes.
	EXPECT_EQ (values[0]->getRefCount (), 3);
	EXPECT_EQ (list.indexOfIdentical (values[0]), 0);
	EXPECT_EQ (list.occurrencesOf (values[0]), 2);

	EXPECT_TRUE (list.remove (values[0]));
	EXPECT_EQ (list.getCount (), 2);
	EXPECT_EQ (list.at (0), values[1]);
	EXPECT_EQ (list.at (1), values[0]);
	EXPECT_EQ (values[0]->getRefCount (), 2);

	// removeAt takes the first node holding the element at the index.
	list.add (values[1]);
	// The list is 2, 1, 2. Index 2 holds the same object as index 0, so the node at 0 goes and 1,
	// 2 remains.
	EXPECT_TRUE (list.removeAt (2));
	EXPECT_EQ (list.at (0), values[0]);
	EXPECT_EQ (list.at (1), values[1]);
	EXPECT_FALSE (list.removeAt (2));
	EXPECT_FALSE (list.removeIdentical (nullptr));
}

TEST (CmLinkedList, LookupsAskTheElements)
{
	TestValues values {4, 5, 4};
	CmLinkedList list;
	list.add (values[0]);
	list.add (values[1]);
	list.add (values[0]);
	list.add (values[2]);
	// probe equals the 4s by value but is not in the list itself, which separates lookups by
	// equality from those by identity.
	ContainerValue probe (4), missing (9);
	EXPECT_EQ (list.indexOf (&probe), 0);
	EXPECT_EQ (list.indexOf (&missing), -1);
	EXPECT_EQ (list.find (&probe), values[0]);
	// Counts the two nodes of values[0] and the one of values[2], which is another object with the
	// same value.
	EXPECT_EQ (list.occurrencesOf (&probe), 3);
	EXPECT_TRUE (list.contains (&probe));
	EXPECT_FALSE (list.contains (&missing));
	EXPECT_FALSE (list.containsIdentical (&probe));
	EXPECT_EQ (list.indexOfIdentical (values[2]), 3);

	CmIterator* iterator = list.newIterator ();
	iterator->forward (1);
	EXPECT_EQ (list.indexOfCurrent (iterator), 1);
	iterator->forward (1);
	EXPECT_EQ (list.indexOfCurrent (iterator), 0);  // the same object is at index 0
	iterator->forward (1);
	EXPECT_EQ (list.indexOfCurrent (iterator), 3);
	delete iterator;
}

TEST (CmLinkedList, RemoveCurrentNeedsTheIteratorMovedAgain)
{
	CmLinkedList list;
	fill (list, {1, 2, 3});
	CmIterator* iterator = list.newIterator ();
	iterator->forward (1);
	EXPECT_TRUE (list.removeCurrent (iterator));
	// The iterator's node is gone; it may only be moved to an end.
	iterator->first ();
	EXPECT_EQ (valuesOf (list), (Values {1, 3}));
	// Five steps pass both remaining elements, so there is nothing current to remove.
	iterator->forward (5);
	EXPECT_FALSE (list.removeCurrent (iterator));
	delete iterator;
}

TEST (CmLinkedList, IteratorStepsBackByWalkingFromTheHead)
{
	CmLinkedList list;
	fill (list, {1, 2, 3});
	CmIterator* iterator = list.newIterator ();
	iterator->last ();
	Values seen;
	// previous returns the element the iterator stands on and then steps back; stepping off the
	// head makes it done. So 3 comes first and 1 last.
	while (!iterator->done ())
		seen.push_back (ContainerValue::cast (iterator->previous ())->value);
	EXPECT_EQ (seen, (Values {3, 2, 1}));
	delete iterator;
}

TEST (CmLinkedList, CopiesKeepTheClassAndTheMode)
{
	CmStack stack;
	fill (stack, {1, 2});
	CmObject* clone = stack.clone ();
	EXPECT_STREQ (clone->className (), "CmStack");
	CmStack* copy = static_cast<CmStack*> (clone);
	EXPECT_EQ (copy->ownership, 1);
	EXPECT_EQ (valuesOf (*copy), (Values {1, 2}));
	// The elements are cloned too. Both stacks are in mode 1, so shared elements would be released
	// twice.
	EXPECT_NE (copy->top (), stack.top ());
	clone->release ();

	CmQueue queue;
	fill (queue, {7});
	CmObject* queueClone = queue.clone ();
	EXPECT_STREQ (queueClone->className (), "CmQueue");
	queueClone->release ();

	// Assignment empties first; assigning a list to itself changes nothing.
	CmLinkedList list;
	fill (list, {5, 6, 7});
	list = stack;
	EXPECT_EQ (valuesOf (list), (Values {1, 2}));
	CmLinkedList& self = list;
	// Emptying the target before noticing that it is also the source would lose the elements.
	list = self;
	EXPECT_EQ (valuesOf (list), (Values {1, 2}));
	queue = list;
	EXPECT_EQ (valuesOf (queue), (Values {1, 2}));

	CmLinkedList fromStack (stack);
	EXPECT_EQ (valuesOf (fromStack), (Values {1, 2}));
	// The class comes from the type constructed, not from the source, unlike with clone.
	EXPECT_STREQ (fromStack.className (), "CmLinkedList");
}

} // namespace

} // namespace cmlinkedlist_test
