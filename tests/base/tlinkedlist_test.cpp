/*
 * Checks the singly and the doubly linked list, running their common behaviour as one typed suite
 * over both kinds. The helpers forward and backward read a list through its iterator from either
 * end, so a wrong link or a stale last node shows as a wrong sequence. Separate tests cover what
 * differs: how removal at the ends hands back the element, and prepending. Reference counts then
 * show that a removed or destroyed node gives up its element.
 */
#include "base/tlinkedlist.h"

#include "base/fobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Ref = TRefHolder<FObject>;

template <class List>
std::vector<int> forward (List& list)
{
	std::vector<int> v;
	std::unique_ptr<TIterator<int>> it (list.newIterator ());
	while (!it->done ())
		v.push_back (it->next ());
	return v;
}

template <class List>
std::vector<int> backward (List& list)
{
	std::vector<int> v;
	std::unique_ptr<TIterator<int>> it (list.newIterator ());
	// A new iterator stands on the first node, so it has to be moved to the last before walking
	// back.
	it->last ();
	while (!it->done ())
		v.push_back (it->previous ());
	return v;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure therefore
// ends only this helper, and the calling test goes on.
template <class List>
void fillList (List& list, std::initializer_list<int> values)
{
	for (int v : values)
		ASSERT_TRUE (list.add (v));
}

// The behaviour both list kinds share.
template <class List>
class LinkedLists: public testing::Test
{};
using ListKinds = testing::Types<TLinkedList<int>, TDLinkedList<int>>;
TYPED_TEST_SUITE (LinkedLists, ListKinds);

TYPED_TEST (LinkedLists, RemoveAtUnlinksFirstMiddleAndLast)
{
	struct Case
	{
		int32 index;
		bool ok;
		std::vector<int> left;
	};
	const Case cases[] = {
		{0, true, {2, 3, 4}},
		{1, true, {1, 3, 4}},
		{2, true, {1, 2, 4}},
		{3, true, {1, 2, 3}},
		{4, false, {1, 2, 3, 4}},
		{-1, false, {1, 2, 3, 4}},
	};
	for (const Case& c : cases)
	{
		TypeParam list;
		fillList (list, {1, 2, 3, 4});
		EXPECT_EQ (list.removeAt (c.index), c.ok) << c.index;
		EXPECT_EQ (forward (list), c.left) << c.index;
		// Reading from the end as well catches a wrong last node, which a forward walk would not
		// notice.
		EXPECT_EQ (backward (list), std::vector<int> (c.left.rbegin (), c.left.rend ())) << c.index;
		EXPECT_EQ (list.getCount (), int32 (c.left.size ()));
		// There is no spare capacity in a list: its size is its count.
		EXPECT_EQ (list.getSize (), int32 (c.left.size ()));
		// The ends are still linked right: appending lands after the last.
		list.add (9);
		EXPECT_EQ (list.at (list.getCount () - 1), 9);
	}
}

TYPED_TEST (LinkedLists, SearchesWalkFromTheFirstNode)
{
	TypeParam list;
	fillList (list, {5, 6, 5, 7});
	EXPECT_EQ (list.indexOf (5), 0);
	EXPECT_EQ (list.indexOf (7), 3);
	EXPECT_EQ (list.indexOf (8), -1);
	EXPECT_EQ (list.occurrencesOf (5), 2);
	EXPECT_TRUE (list.contains (6));
	EXPECT_FALSE (list.contains (8));
	EXPECT_EQ (list.at (2), 5);
	EXPECT_EQ (list.at (4), 0);
	EXPECT_EQ (list.at (-1), 0);
	// Equal addresses show that both answer the element in the node, not a copy.
	EXPECT_EQ (&list.find (7), &list.at (3));
	EXPECT_EQ (list.find (8), 0);

	EXPECT_TRUE (list.remove (5));
	EXPECT_EQ (forward (list), (std::vector<int> {6, 5, 7}));
	EXPECT_FALSE (list.remove (8));
	EXPECT_EQ (list.firstElement (), 6);

	list.removeAll ();
	EXPECT_TRUE (list.isEmpty ());
	EXPECT_EQ (list.firstElement (), 0);
	// Clearing must also reset the ends, or this addition would be linked behind a node that is
	// gone.
	EXPECT_TRUE (list.add (1));
	EXPECT_EQ (forward (list), (std::vector<int> {1}));
}

TYPED_TEST (LinkedLists, IteratorStopsAtBothEnds)
{
	TypeParam list;
	std::unique_ptr<TIterator<int>> empty (list.newIterator ());
	EXPECT_TRUE (empty->done ());
	EXPECT_EQ (empty->next (), 0);
	EXPECT_EQ (empty->previous (), 0);

	fillList (list, {1, 2, 3});
	std::unique_ptr<TIterator<int>> it (list.newIterator ());
	EXPECT_EQ (it->current (), 1);
	// previous answers the current element first and steps afterwards, so it yields 1 and leaves
	// the iterator without a node.
	EXPECT_EQ (it->previous (), 1);  // from the first node to none
	EXPECT_TRUE (it->done ());
	it->last ();
	EXPECT_EQ (it->next (), 3);
	EXPECT_TRUE (it->done ());
	it->first ();
	it->next ();
	// The iterator stands on 2 after one next, so previous yields 2 and moves to 1.
	EXPECT_EQ (it->previous (), 2);
	EXPECT_EQ (it->current (), 1);
}

TYPED_TEST (LinkedLists, RemoveByIteratorTakesItsCurrentElement)
{
	TypeParam list;
	fillList (list, {1, 2, 3});
	std::unique_ptr<TIterator<int>> it (list.newIterator ());
	it->next ();
	// Passes the iterator itself, so the node it stands on goes, here the 2.
	EXPECT_TRUE (list.remove (*it));
	EXPECT_EQ (forward (list), (std::vector<int> {1, 3}));
}

TYPED_TEST (LinkedLists, NewEmptyIsTheSameKind)
{
	TypeParam list;
	fillList (list, {1});
	std::unique_ptr<TContainer<int>> fresh (list.newEmpty ());
	// The base pointer hides the kind, so the cast checks that the list did not produce the other
	// one.
	ASSERT_NE (dynamic_cast<TypeParam*> (fresh.get ()), nullptr);
	EXPECT_TRUE (fresh->isEmpty ());
}

TEST (TLinkedList, RemoveFirstAndLastYieldTheElement)
{
	TLinkedList<int> list;
	int out = 9;
	// On an empty list the output is overwritten with the empty element; the 9 would show if it
	// were left alone.
	list.removeFirst (out);
	EXPECT_EQ (out, 0);
	out = 9;
	list.removeLast (out);
	EXPECT_EQ (out, 0);
	EXPECT_EQ (list.getCount (), 0);

	fillList (list, {1, 2, 3});
	list.removeLast (out);
	EXPECT_EQ (out, 3);
	list.removeFirst (out);
	EXPECT_EQ (out, 1);
	// The 2 is first and last at once, so both ends have to be cleared with it.
	list.removeLast (out);
	EXPECT_EQ (out, 2);
	EXPECT_TRUE (list.isEmpty ());
	// An emptied list has no last node either.
	fillList (list, {4});
	list.removeFirst (out);
	EXPECT_EQ (out, 4);
	fillList (list, {5, 6});
	EXPECT_EQ (forward (list), (std::vector<int> {5, 6}));
}

TEST (TDLinkedList, PrependAndRemoveAtBothEnds)
{
	TDLinkedList<int> list;
	EXPECT_EQ (list.removeFirst (), 0);
	EXPECT_EQ (list.removeLast (), 0);

	EXPECT_TRUE (list.prepend (2));
	EXPECT_TRUE (list.add (3));
	EXPECT_TRUE (list.prepend (1));
	EXPECT_EQ (forward (list), (std::vector<int> {1, 2, 3}));
	EXPECT_EQ (backward (list), (std::vector<int> {3, 2, 1}));

	EXPECT_EQ (list.removeFirst (), 1);
	EXPECT_EQ (list.removeLast (), 3);
	EXPECT_EQ (backward (list), (std::vector<int> {2}));
	EXPECT_EQ (list.removeLast (), 2);
	EXPECT_TRUE (list.isEmpty ());
	// Prepending to an emptied list must set the last node too, which the backward walk checks.
	EXPECT_TRUE (list.prepend (7));
	EXPECT_EQ (backward (list), (std::vector<int> {7}));
}

TEST (TDLinkedList, ReleasesTheReferencesOfItsElements)
{
	Ref object (new FObject, false);
	{
		TDLinkedList<Ref> list;
		list.add (object);
		list.prepend (object);
		list.add (object);
		EXPECT_EQ (object->getRefCount (), 4);
		// The count stays at 4: the node gave up its reference and taken now holds one.
		Ref taken = list.removeFirst ();
		EXPECT_EQ (object->getRefCount (), 4);
		// Two nodes are left, so index 1 is the last; object, taken and one node make 3.
		EXPECT_TRUE (list.removeAt (1));
		EXPECT_EQ (object->getRefCount (), 3);
	}
	EXPECT_EQ (object->getRefCount (), 1);

	{
		TLinkedList<Ref> list;
		list.add (object);
		list.add (object);
		list.add (object);
		Ref out;
		// As above, the reference passes from the node to out, so the total does not change.
		list.removeLast (out);
		EXPECT_EQ (object->getRefCount (), 4);
		EXPECT_TRUE (list.remove (object));
		EXPECT_EQ (object->getRefCount (), 3);
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

} // namespace
