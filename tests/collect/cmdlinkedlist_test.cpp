/*
 * Checks a doubly linked list by what a caller can see: element order in both directions, the
 * count, call results and reference counts. The helper fill builds a list that owns fresh values,
 * and expectValues compares a list with the expected order after a change. The ownership mode
 * decides what adding, removing and copying do with references, so the tests set it before
 * elements go in. Objects that must outlive a list keep a reference in the test, and a count back
 * at 1 shows that the list gave up its own.
 */
#include "collect/cmdlinkedlist.h"

#include "collect/containervalue.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace cmdlinkedlist_test {

namespace {

using Values = std::vector<int32>;

// Adds fresh values to a list in mode 1, which then owns them.
void fill (CmDLinkedList& list, const Values& values)
{
	// In mode 1 the list takes over the reference that new created and adds none, so callers of
	// fill have nothing to release.
	list.ownership = 1;
	// Tags go on from the present count: a second fill on a list of three starts at 3.
	int32 tag = list.getCount ();
	for (int32 v : values)
		list.add (new ContainerValue (v, tag++));
}

// The values met walking back from the last element.
Values backwardValues (const CmDLinkedList& list)
{
	// previous () returns the current element and then steps back, so the last element is read
	// too: {1, 2, 3} gives 3, 2, 1. An empty list is done at once and gives no values.
	Values values;
	CmIterator* iterator = list.newIterator ();
	iterator->last ();
	while (!iterator->done ())
		values.push_back (ContainerValue::cast (iterator->previous ())->value);
	// An iterator from newIterator belongs to the caller.
	delete iterator;
	return values;
}

// Both directions, so that a broken back link shows as well as a broken
// forward link.
void expectValues (const CmDLinkedList& list, const Values& expected)
{
	EXPECT_EQ (valuesOf (list), expected);
	// The expected values are reversed for the backward walk.
	EXPECT_EQ (backwardValues (list), Values (expected.rbegin (), expected.rend ()));
	EXPECT_EQ (list.getCount (), static_cast<int32> (expected.size ()));
}

// A list of three takes positions 0 to 3, where 3 appends. 4 and -1 are refused and must leave the
// order as it was. Each case starts from a fresh list.
TEST (CmDLinkedList, InsertAtTakesPositionsFromZeroToTheCount)
{
	struct Case
	{
		int32 index;
		bool inserted;
		Values result;
	};
	const Case cases[] = {
		{0, true, {9, 1, 2, 3}},
		{1, true, {1, 9, 2, 3}},
		{2, true, {1, 2, 9, 3}},
		{3, true, {1, 2, 3, 9}},
		{4, false, {1, 2, 3}},
		{-1, false, {1, 2, 3}},
	};
	for (const Case& c : cases)
	{
		CmDLinkedList list;
		fill (list, {1, 2, 3});
		ContainerValue* object = new ContainerValue (9);
		EXPECT_EQ (list.insertAt (c.index, object), c.inserted) << "index " << c.index;
		// A refused object was not taken over, so its one reference is still the test's. An
		// inserted one goes with the list.
		if (!c.inserted)
			object->release ();
		expectValues (list, c.result);
	}
	CmDLinkedList empty;
	// Position 0 is valid in an empty list, so the refusal comes from the null object.
	EXPECT_FALSE (empty.insertAt (0, nullptr));
	EXPECT_TRUE (empty.isEmpty ());
}

TEST (CmDLinkedList, InsertsNextToAnEqualElementOrTheIteratorsNode)
{
	CmDLinkedList list;
	fill (list, {1, 2, 3});
	// These three are probes for comparison and never become elements, so they can live on the
	// stack.
	ContainerValue three (3);
	ContainerValue one (1);
	ContainerValue missing (7);
	// The stored element is asked for equality: an equal value will do.
	EXPECT_TRUE (list.insertAfter (&three, new ContainerValue (4)));
	EXPECT_TRUE (list.insertBefore (&one, new ContainerValue (0)));
	expectValues (list, {0, 1, 2, 3, 4});
	// One object serves all the refused insertions: none of them takes it, so the single release
	// at the end is enough.
	ContainerValue* refused = new ContainerValue (8);
	EXPECT_FALSE (list.insertAfter (&missing, refused));
	EXPECT_FALSE (list.insertBefore (&missing, refused));
	EXPECT_FALSE (list.insertAfter (&three, nullptr));
	EXPECT_FALSE (list.insertBefore (static_cast<CmObject*> (nullptr), refused));

	// A new iterator stands on the first element, here 0, so -1 goes in front of it.
	CmDLinkedListIterator iterator (&list);
	EXPECT_TRUE (list.insertBefore (&iterator, new ContainerValue (-1)));
	// The iterator stays on 4 when 5 is put behind it, which is why one step back reaches 3.
	iterator.last ();
	EXPECT_TRUE (list.insertAfter (&iterator, new ContainerValue (5)));
	iterator.backward (1);  // from 4 to 3
	EXPECT_TRUE (list.insertAfter (&iterator, new ContainerValue (30)));
	EXPECT_TRUE (list.insertBefore (&iterator, new ContainerValue (20)));
	expectValues (list, {-1, 0, 1, 2, 20, 3, 30, 4, 5});

	// Stepping past the last element leaves no current node to insert next to.
	iterator.last ();
	iterator.next ();
	EXPECT_TRUE (iterator.done ());
	EXPECT_FALSE (list.insertAfter (&iterator, refused));
	CmDLinkedList other;
	// The other list holds a 1 and so does this one, so a search by value would succeed. The
	// refusal has to come from the iterator's list.
	fill (other, {1});
	CmDLinkedListIterator foreign (&other);
	EXPECT_FALSE (list.insertBefore (&foreign, refused)) << "an iterator of another list";
	// Three filled and six inserted; the refused insertions left nothing behind.
	EXPECT_EQ (list.getCount (), 9);
	refused->release ();
}

TEST (CmDLinkedList, RemovingTheOnlyElementEmptiesBothEnds)
{
	// The object serves both rounds, so each must bring its count back to 1: add makes 2, release
	// 1, prepend 2 and removeAll 1.
	TestValues objects {1};
	for (bool fromFront : {true, false})
	{
		CmDLinkedList list;
		list.ownership = 2;
		list.add (objects[0]);
		EXPECT_EQ (objects[0]->getRefCount (), 2);
		CmObject* removed = fromFront ? list.removeFirst () : list.removeLast ();
		EXPECT_EQ (removed, objects[0]);
		EXPECT_EQ (objects[0]->getRefCount (), 2) << "the list's reference goes with the element";
		// The removed element arrives with the reference the list held, and the caller has to
		// release it.
		removed->release ();
		EXPECT_TRUE (list.isEmpty ());
		expectValues (list, {});
		EXPECT_EQ (list.removeFirst (), nullptr);
		EXPECT_EQ (list.removeLast (), nullptr);
		// Both ends must be clear for the next element to become both.
		EXPECT_TRUE (list.prepend (objects[0]));
		expectValues (list, {1});
		list.removeAll ();
	}
}

// Removal goes by address, the lookups by the element's isEqual.
TEST (CmDLinkedList, RemovesByAddressAndFindsByEquality)
{
	CmDLinkedList list;
	fill (list, {1, 2, 3});
	// Equal to the stored 2 but at another address, so remove refuses it while find returns the
	// stored element.
	ContainerValue two (2);
	EXPECT_FALSE (list.remove (&two));
	EXPECT_FALSE (list.remove (nullptr));
	EXPECT_EQ (list.find (&two), list.at (1));
	EXPECT_TRUE (list.contains (&two));
	EXPECT_FALSE (list.containsIdentical (&two));
	EXPECT_TRUE (list.containsIdentical (list.at (1)));
	EXPECT_EQ (list.find (nullptr), nullptr);
	EXPECT_EQ (list.occurrencesOf (nullptr), 0);

	// AnyValue equals everything, IdentityValue only itself: which side is asked
	// shows in the answers.
	AnyValue any;
	EXPECT_EQ (list.find (&any), nullptr);
	EXPECT_EQ (list.occurrencesOf (&any), 0);
	EXPECT_EQ (list.indexOf (&any), -1) << "the list's own indexOf asks the element";
	// Through the base class reference another indexOf answers: it asks any, which equals the
	// first element, hence 0.
	EXPECT_EQ (static_cast<const CmContainer&> (list).indexOf (&any), 0) << "the container's asks the object";
	// The stored AnyValue now says yes to a 2 as well, so two elements match. indexOf still gives
	// the first of them.
	list.add (new AnyValue);
	EXPECT_EQ (list.occurrencesOf (&two), 2);
	EXPECT_EQ (list.indexOf (&two), 1);

	EXPECT_TRUE (list.removeAt (1));
	expectValues (list, {1, 3, -1000});
	// Three elements are left, so 3 is one past the end: a position insertAt would take but
	// removeAt refuses.
	EXPECT_FALSE (list.removeAt (3));
	EXPECT_EQ (list.at (-1), nullptr);
	EXPECT_EQ (list.at (3), nullptr);
}

TEST (CmDLinkedList, TheSameObjectTwice)
{
	// The order becomes 2, 1, 3, 1, with one object at positions 1 and 3. The mode stays 0, so no
	// references change.
	TestValues objects {1, 2, 3};
	CmDLinkedList list;
	list.add (objects[1]);
	list.add (objects[0]);
	list.add (objects[2]);
	list.add (objects[0]);
	EXPECT_EQ (list.indexOf (objects[0]), 1);
	CmDLinkedListIterator iterator (&list);
	// The iterator stands on position 3, but the search goes by the object and not by the node, so
	// it stops at 1.
	iterator.last ();
	EXPECT_EQ (list.indexOf (&iterator), 1) << "the first node holding the current element";
	iterator.next ();
	EXPECT_EQ (list.indexOf (&iterator), -1);
	// The last node is tried before the ones in between.
	EXPECT_TRUE (list.removeIdentical (objects[0]));
	// Of 2, 1, 3, 1 the last went. The next call takes the one in the middle, and a third finds
	// none.
	expectValues (list, {2, 1, 3});
	EXPECT_TRUE (list.removeIdentical (objects[0]));
	EXPECT_FALSE (list.removeIdentical (objects[0]));
	expectValues (list, {2, 3});
}

TEST (CmDLinkedList, IteratesBothWays)
{
	CmDLinkedList list;
	fill (list, {1, 2, 3, 4});
	CmIterator* iterator = list.newIterator ();
	// forward and backward return the element they arrive at, while previous returns the one it
	// leaves. That is why 2 comes up twice.
	EXPECT_EQ (ContainerValue::cast (iterator->forward (3))->value, 4);
	EXPECT_EQ (ContainerValue::cast (iterator->backward (2))->value, 2);
	EXPECT_EQ (ContainerValue::cast (iterator->previous ())->value, 2);
	EXPECT_EQ (ContainerValue::cast (iterator->previous ())->value, 1);
	EXPECT_TRUE (iterator->done ());
	// Once the walk has run off the front, next does not bring it back. seekTo finds a position
	// again.
	EXPECT_EQ (iterator->previous (), nullptr);
	EXPECT_EQ (iterator->next (), nullptr);
	EXPECT_EQ (iterator->current (), nullptr);
	ContainerValue* third = ContainerValue::cast (list.at (2));
	EXPECT_TRUE (iterator->seekTo (third));
	EXPECT_EQ (iterator->current (), third);
	// The list held the only reference to third, so the pointer is not used after this.
	EXPECT_TRUE (list.removeCurrent (iterator));
	delete iterator;
	expectValues (list, {1, 2, 4});
}

TEST (CmDLinkedList, ReferencesFollowTheOwnershipMode)
{
	TestValues objects {1, 2};
	{
		CmDLinkedList list;
		list.ownership = 2;
		list.add (objects[0]);
		// The old element loses the list's reference and the new one gains it: counts 1 and 2.
		EXPECT_TRUE (list.replaceAt (0, objects[1]));
		EXPECT_EQ (objects[0]->getRefCount (), 1);
		EXPECT_EQ (objects[1]->getRefCount (), 2);
		// Replacing an element by itself must come out even, with the count still 2 and the object
		// alive throughout.
		EXPECT_TRUE (list.replaceAt (0, objects[1])) << "replacing an element by itself";
		EXPECT_EQ (objects[1]->getRefCount (), 2);
		// replaceAt needs an element at the position; one past the end does not append.
		EXPECT_FALSE (list.replaceAt (1, objects[0]));
		EXPECT_FALSE (list.replaceAt (0, nullptr));
		list.add (objects[0]);
		EXPECT_TRUE (list.remove (objects[0]));
		EXPECT_EQ (objects[0]->getRefCount (), 1);
		list.prepend (objects[0]);
	}
	EXPECT_EQ (objects[0]->getRefCount (), 1) << "the destructor releases";
	EXPECT_EQ (objects[1]->getRefCount (), 1);

	CmDLinkedList plain;
	plain.add (objects[0]);
	plain.removeAll ();
	EXPECT_EQ (objects[0]->getRefCount (), 1) << "mode 0 releases nothing";

	CmDLinkedList owning;
	owning.ownership = 1;
	// Mode 1 adds no reference of its own, so the list is handed one here: 2 before the add, 1
	// after removeAll. Without it the count would fall to 0 under the test.
	objects[0]->addRef ();
	owning.add (objects[0]);
	owning.removeAll ();
	EXPECT_EQ (objects[0]->getRefCount (), 1);
}

TEST (CmDLinkedList, CopiesCloneInModeOneAndShareOtherwise)
{
	CmDLinkedList original;
	fill (original, {1, 2});
	// The copy takes over mode 1 and so owns clones: equal values at other addresses.
	CmDLinkedList copy (original);
	EXPECT_EQ (copy.ownership, 1);
	expectValues (copy, {1, 2});
	EXPECT_NE (copy.at (0), original.at (0));

	CmDLinkedList shared;
	shared.ownership = 2;
	shared.copyFrom (original);
	EXPECT_EQ (shared.ownership, 1) << "copyFrom takes the mode over";
	CmDLinkedList sharing;
	sharing.ownership = 2;
	sharing.add (original.at (0));
	CmDLinkedList* cloned = static_cast<CmDLinkedList*> (sharing.clone ());
	EXPECT_STREQ (cloned->className (), "CmDLinkedList");
	EXPECT_EQ (cloned->at (0), original.at (0));
	// Three holders: original, sharing and the clone of sharing. The earlier copies hold clones
	// and do not count.
	EXPECT_EQ (original.at (0)->getRefCount (), 3);
	cloned->release ();

	// Assigning a list to itself must not empty it, although assigning another list replaces what
	// was there.
	const CmDLinkedList& itself = copy;
	copy = itself;
	expectValues (copy, {1, 2});
	copy = sharing;
	EXPECT_EQ (copy.ownership, 2);
	EXPECT_EQ (copy.at (0), original.at (0));

	// Adding a list to itself stops after its own elements; addAll never clones.
	sharing.addAll (sharing);
	// One element became two, both the same object.
	EXPECT_EQ (sharing.getCount (), 2);
	EXPECT_EQ (sharing.at (1), original.at (0));
}

TEST (CmDLinkedList, ClassRecordAndStoredForm)
{
	MetaClass* record = CmDLinkedList::metaClass.getBaseClass ();
	EXPECT_EQ (record, &CmContainer::metaClass);
	// The record's create function returns an FUnknown, which has to be cast back before the class
	// can be asked. The new object comes with one reference.
	FUnknown* created = CmDLinkedList::metaClass.getCreateFunction () ();
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA ("CmDLinkedList"));
	EXPECT_TRUE (object->isKindOf ("CmContainer"));
	object->release ();

	CmDLinkedList list;
	// The values are out of numerical order, so that a changed order after reading would show.
	fill (list, {3, 1, 2});
	CmContainer* copy = roundTrip (&list);
	ASSERT_NE (copy, nullptr);
	EXPECT_STREQ (copy->className (), "CmDLinkedList");
	EXPECT_EQ (copy->ownership, 1);
	expectValues (*static_cast<CmDLinkedList*> (copy), {3, 1, 2});
	copy->release ();
}

} // namespace

} // namespace cmdlinkedlist_test
