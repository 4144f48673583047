/*
 * Checks a doubly linked list whose links carry the chain's pointers themselves, from insertion
 * and sorted adding to joining, iteration and storage. Tests build a list with fill or by hand,
 * change it, then read it back with chainOf, which also verifies the pointers, both ends and the
 * count. In ownership mode 1 the list takes over the single reference of a fresh link. In mode 2
 * it holds a reference beside the test's own, so links can still be examined after removal and
 * their counts compared.
 */
#include "collect/cmidlinkedlist.h"

#include "collect/containervalue.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace cmidlinkedlist_test {

// A link that compares, orders and stores by its number; tag tells equal
// values apart.
class ValueIDLink: public CmIDLink
{
public:
	DECLARE_CMCLASS (ValueIDLink, CmIDLink)

	explicit ValueIDLink (int32 value = 0, int32 tag = 0) : value (value), tag (tag) {}

	static ValueIDLink* cast (CmObject* object)
	{
		// Null and objects of other classes both give null, so isEqual and compare can take
		// whatever object they are handed. chainOf and tagsOf use the result unchecked and
		// therefore need lists that hold nothing but ValueIDLinks.
		return object && object->isKindOf (classID (), true) ? static_cast<ValueIDLink*> (object) : nullptr;
	}
	bool isEqual (CmObject* other) override
	{
		ValueIDLink* that = cast (other);
		return that && that->value == value;
	}
	int32 compare (CmObject* other) override
	{
		ValueIDLink* that = cast (other);
		// The sign gives the order: 4 against 5 yields -1, so 4 goes in front. The tag takes no
		// part, which leaves equal numbers truly equal.
		return that ? value - that->value : CmObject::compare (other);
	}
	// Goes through the constructor, so the copy gets the value and tag but not this link's
	// neighbours. CmIDLink::clone behaves differently, as the last test shows.
	CmObject* clone () override { return new ValueIDLink (value, tag); }
	// The tag is not stored, so after reading it is still what the constructor set; stored lists
	// can be compared by value only.
	bool writeToStream (CmObjectArchive& archive) override { return archive.getStream ()->writeInt32 (value); }
	bool readFromStream (CmObjectArchive& archive) override { return archive.getStream ()->readInt32 (value); }

	int32 value;
	int32 tag;
};

MetaClass ValueIDLink::metaClass ("ValueIDLink", &createFObject<ValueIDLink>, nullptr, &CmIDLink::metaClass);

namespace {

using Values = std::vector<int32>;

// The values in the chain, checked in both directions: every previous
// pointer answers the next pointer that leads to its link, the ends match
// the list's and the count is right.
Values chainOf (const CmIDLinkedList& list)
{
	Values values;
	CmIDLink* previous = nullptr;
	// The limit ends the walk after 101 values if a broken chain runs in a circle; the count check
	// below then fails instead of the test hanging.
	for (CmIDLink* link = list.getFirst (); link && values.size () <= 100; link = link->getNext ())
	{
		EXPECT_EQ (link->getPrevious (), previous) << "at position " << values.size ();
		values.push_back (ValueIDLink::cast (link)->value);
		previous = link;
	}
	// For an empty list previous is still null here, so getLast must answer null as well.
	EXPECT_EQ (previous, list.getLast ());
	EXPECT_EQ (static_cast<int32> (values.size ()), list.getCount ());
	return values;
}

Values tagsOf (const CmIDLinkedList& list)
{
	Values tags;
	for (CmIDLink* link = list.getFirst (); link; link = link->getNext ())
		tags.push_back (ValueIDLink::cast (link)->tag);
	return tags;
}

// Adds fresh links to a list in mode 1, which then owns them.
void fill (CmIDLinkedList& list, const Values& values)
{
	list.ownership = 1;
	// The count is taken before the link is added, so filling an empty list with {1, 2, 3} gives
	// the tags 0, 1, 2. A list that already has links continues from its count.
	for (int32 v : values)
		list.append (new ValueIDLink (v, list.getCount ()));
}

// The doubly linked list also takes the count, where the singly linked one
// refuses it.
TEST (CmIDLinkedList, InsertAtTakesPositionsFromZeroToTheCount)
{
	struct Case
	{
		int32 index;
		bool inserted;
		Values result;
	};
	// With three links, index 3 is the count and puts the 9 behind the last link. Index 4 would
	// leave a gap and is refused, as is -1, and the chain must then be unchanged.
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
		CmIDLinkedList list;
		fill (list, {1, 2, 3});
		ValueIDLink* link = new ValueIDLink (9);
		EXPECT_EQ (list.insertAt (c.index, link), c.inserted) << "index " << c.index;
		// A refused link was not taken over, so its only reference is still the test's to release.
		// After a success the list owns it, and a release here would be one too many.
		if (!c.inserted)
			link->release ();
		EXPECT_EQ (chainOf (list), c.result) << "index " << c.index;
	}
	CmIDLinkedList empty;
	empty.ownership = 1;
	// On an empty list 0 is also the count, so the new link becomes both first and last.
	EXPECT_TRUE (empty.insertAt (0, new ValueIDLink (5)));
	EXPECT_EQ (chainOf (empty), (Values {5}));
}

TEST (CmIDLinkedList, InsertsNextToALinkWithoutSearching)
{
	CmIDLinkedList list;
	fill (list, {1, 2, 3});
	// Kept as a pointer, not an index: the insertions at both ends shift its position from 1 to 2,
	// but the link itself stays a valid place to insert.
	CmIDLink* second = list.getFirst ()->getNext ();
	EXPECT_TRUE (list.insertAfter (list.getLast (), new ValueIDLink (4)));
	EXPECT_TRUE (list.insertBefore (list.getFirst (), new ValueIDLink (0)));
	EXPECT_TRUE (list.insertBefore (second, new ValueIDLink (15)));
	EXPECT_TRUE (list.insertAfter (second, new ValueIDLink (25)));
	EXPECT_EQ (chainOf (list), (Values {0, 1, 15, 2, 25, 3, 4}));

	// One link serves all the failing calls below. None of them may keep or release it, because
	// the test releases it exactly once at the end.
	ValueIDLink* refused = new ValueIDLink (8);
	EXPECT_FALSE (list.insertAfter (second, nullptr));
	// The cast picks the overload that takes a link; a bare nullptr would fit the iterator
	// overload just as well and not compile.
	EXPECT_FALSE (list.insertBefore (static_cast<CmIDLink*> (nullptr), refused));
	CmIDLinkedList empty;
	// The given place is a link of another list, and an empty list has no link to insert next to.
	EXPECT_FALSE (empty.insertAfter (second, refused));
	EXPECT_FALSE (empty.insertBefore (second, refused));

	// A new iterator stands on the first link, so the -1 goes to the front of the list.
	CmIDLinkedListIterator iterator (&list);
	EXPECT_TRUE (list.insertBefore (&iterator, new ValueIDLink (-1)));
	iterator.last ();
	EXPECT_TRUE (list.insertAfter (&iterator, new ValueIDLink (5)));
	EXPECT_EQ (chainOf (list), (Values {-1, 0, 1, 15, 2, 25, 3, 4, 5}));
	iterator.last ();
	// Stepping on from the last link leaves the iterator without a current one.
	iterator.next ();
	EXPECT_FALSE (list.insertAfter (&iterator, refused)) << "no current link";
	refused->release ();
}

TEST (CmIDLinkedList, AddSortedPlacesEqualLinks)
{
	// Tags count from 0 in the order of adding.
	struct Case
	{
		Values values;
		int32 added;
		Values resultValues;
		Values resultTags;
	};
	// The tags show what equal values hide. Adding 3 to {1, 3, 3, 5} gives the new link tag 4, and
	// the tags 0, 1, 2, 4, 3 place it behind both older 3s. Where the only link is equal, the rule
	// for the last link wins over the rule for the first.
	const Case cases[] = {
		{{}, 5, {5}, {0}},
		{{1, 3, 5}, 1, {1, 1, 3, 5}, {3, 0, 1, 2}},  // equal to the first: in front of it
		{{1, 3, 5}, 5, {1, 3, 5, 5}, {0, 1, 2, 3}},  // equal to the last: behind it
		{{1, 3, 3, 5}, 3, {1, 3, 3, 3, 5}, {0, 1, 2, 4, 3}},  // behind all equal links
		{{1, 3, 5}, 0, {0, 1, 3, 5}, {3, 0, 1, 2}},
		{{1, 3, 5}, 4, {1, 3, 4, 5}, {0, 1, 3, 2}},
		{{2}, 2, {2, 2}, {0, 1}},  // the only link is the last
	};
	for (const Case& c : cases)
	{
		CmIDLinkedList list;
		fill (list, c.values);
		EXPECT_TRUE (list.addSorted (new ValueIDLink (c.added, list.getCount ())));
		EXPECT_EQ (chainOf (list), c.resultValues) << "adding " << c.added;
		EXPECT_EQ (tagsOf (list), c.resultTags) << "adding " << c.added;
	}
	CmIDLinkedList list;
	EXPECT_FALSE (list.addSorted (nullptr));
}

TEST (CmIDLinkedList, RemovalAndThePointersItLeaves)
{
	CmIDLinkedList list;
	// Mode 2 keeps the test's reference apart from the list's, so the links outlive their removal
	// and their pointers can be read.
	list.ownership = 2;
	ValueIDLink* links[] = {new ValueIDLink (1), new ValueIDLink (2), new ValueIDLink (3), new ValueIDLink (4)};
	for (ValueIDLink* link : links)
		list.append (link);

	// removeFirst and removeLast leave the removed link's own pointers.
	EXPECT_EQ (list.removeFirst (), links[0]);
	EXPECT_EQ (links[0]->getNext (), links[1]);
	EXPECT_EQ (links[0]->getRefCount (), 2) << "the list's reference goes with the link";
	EXPECT_EQ (list.removeLast (), links[3]);
	EXPECT_EQ (links[3]->getPrevious (), links[2]);
	EXPECT_EQ (chainOf (list), (Values {2, 3}));

	// A link in no list is refused by its pointers, without a search: one
	// never linked, and one removed from the front (no previous link, and not
	// the list's first).
	ValueIDLink stranger (2);
	EXPECT_FALSE (list.removeIdentical (&stranger));
	EXPECT_FALSE (list.removeIdentical (links[0]));
	EXPECT_EQ (chainOf (list), (Values {2, 3}));

	// removeIdentical clears both pointers.
	EXPECT_TRUE (list.removeIdentical (links[2]));
	// links[2] was the last link at this point, so its next pointer was null already; the previous
	// pointer is the one that shows the clearing.
	EXPECT_EQ (links[2]->getPrevious (), nullptr);
	EXPECT_EQ (links[2]->getRefCount (), 1);
	EXPECT_EQ (chainOf (list), (Values {2}));
	EXPECT_FALSE (list.removeIdentical (links[2]));
	EXPECT_TRUE (list.removeIdentical (links[1]));
	EXPECT_EQ (chainOf (list), (Values {}));
	EXPECT_EQ (list.removeFirst (), nullptr);
	EXPECT_EQ (list.removeLast (), nullptr);

	// removeAll leaves the pointers too, and every insertion sets them again.
	list.append (links[1]);
	list.append (links[2]);
	list.removeAll ();
	EXPECT_EQ (links[1]->getNext (), links[2]);
	// The links go back in the opposite order. links[2] enters an empty list, so its old previous
	// pointer to links[1] must be replaced by null before links[1] is put in front of it.
	list.append (links[2]);
	list.prepend (links[1]);
	EXPECT_EQ (chainOf (list), (Values {2, 3}));
	EXPECT_EQ (links[2]->getNext (), nullptr);
	list.removeAll ();

	for (ValueIDLink* link : links)
	{
		// links[0] and links[3] were handed out with the list's reference and stand at 2. The
		// other two went through removeIdentical and removeAll, which release that reference, and
		// stand at 1.
		EXPECT_EQ (link->getRefCount (), 1 + (link == links[0] || link == links[3]));
		link->release ();
	}
	// Gives back the references that came with removeFirst and removeLast.
	links[0]->release ();
	links[3]->release ();
}

// The equality searches are direct calls; through the container interface
// they find nothing, while removal of a link of the list works.
TEST (CmIDLinkedList, SearchesByEqualityOnlyAsDirectCalls)
{
	CmIDLinkedList list;
	fill (list, {1, 2, 3});
	CmIDLink* second = list.getFirst ()->getNext ();
	ValueIDLink equal (2);

	// The probe is a separate object with the same number, so finding second proves that isEqual
	// decides and not the address.
	EXPECT_EQ (list.find (&equal), second);
	EXPECT_TRUE (list.contains (&equal));
	EXPECT_EQ (list.indexOf (&equal), 1);

	// Seen through the base class, the list's own functions are reached only where they override
	// the container's. Here not even a link of the list is found by equality, while
	// containsIdentical still finds it by address.
	CmContainer& container = list;
	EXPECT_FALSE (container.contains (second));
	EXPECT_EQ (container.find (second), nullptr);
	EXPECT_EQ (container.occurrencesOf (second), 0);
	EXPECT_TRUE (container.containsIdentical (second));

	EXPECT_FALSE (container.remove (&equal)) << "equal, but not in the list";
	EXPECT_TRUE (container.remove (second));
	EXPECT_EQ (chainOf (list), (Values {1, 3}));
	// A value that is not a CmIDLink can be no part of the chain, so both remove and add turn it
	// away.
	ContainerValue notALink (3);
	EXPECT_FALSE (container.remove (&notALink));
	EXPECT_FALSE (container.add (&notALink));
}

TEST (CmIDLinkedList, ReplaceAtTakesTheEndsOver)
{
	CmIDLinkedList list;
	list.ownership = 2;
	ValueIDLink* a = new ValueIDLink (1);
	ValueIDLink* b = new ValueIDLink (2);
	ValueIDLink* c = new ValueIDLink (3);
	list.append (a);
	list.append (b);
	list.append (c);
	ValueIDLink* x = new ValueIDLink (10);
	ValueIDLink* y = new ValueIDLink (30);
	ValueIDLink* z = new ValueIDLink (20);
	// The three calls cover the cases that differ: index 0 must move the first pointer, index 2
	// the last pointer, and index 1 only the pointers of the neighbours.
	EXPECT_TRUE (list.replaceAt (0, x));
	EXPECT_TRUE (list.replaceAt (2, y));
	EXPECT_TRUE (list.replaceAt (1, z));
	EXPECT_EQ (list.getFirst (), x);
	EXPECT_EQ (list.getLast (), y);
	EXPECT_EQ (chainOf (list), (Values {10, 20, 30}));
	EXPECT_EQ (a->getRefCount (), 1);
	EXPECT_EQ (x->getRefCount (), 2);
	EXPECT_TRUE (list.replaceAt (2, y)) << "by itself";
	// Old and new link are the same object, so the count must come out where it was: one reference
	// for the test and one for the list.
	EXPECT_EQ (y->getRefCount (), 2);
	// The count is no valid index here, unlike in insertAt, because there is no link to replace.
	EXPECT_FALSE (list.replaceAt (3, a));
	EXPECT_FALSE (list.replaceAt (0, nullptr));
	list.removeAll ();
	for (ValueIDLink* link : {a, b, c, x, y, z})
	{
		EXPECT_EQ (link->getRefCount (), 1);
		link->release ();
	}
}

TEST (CmIDLinkedList, MoveFromLeavesTheOtherEmpty)
{
	CmIDLinkedList list;
	list.ownership = 2;
	ValueIDLink* old = new ValueIDLink (7);
	list.append (old);
	CmIDLinkedList other;
	fill (other, {1, 2, 3});

	// The receiving list first drops its own links under its old mode 2, which takes old from 2
	// references to 1, and then takes over the chain.
	EXPECT_TRUE (list.moveFrom (other));
	EXPECT_EQ (old->getRefCount (), 1) << "this list's links are removed first";
	// The mode travels with the links: they came with a single reference, which mode 1 hands to
	// whichever list holds them.
	EXPECT_EQ (list.ownership, 1);
	EXPECT_EQ (chainOf (list), (Values {1, 2, 3}));
	EXPECT_TRUE (other.isEmpty ());
	EXPECT_EQ (other.getFirst (), nullptr);
	EXPECT_EQ (other.getLast (), nullptr);
	EXPECT_EQ (other.at (0), nullptr);
	// Since a list's own links are removed first, moving from itself would lose them; it is
	// refused and the three links stay.
	EXPECT_FALSE (list.moveFrom (list));
	EXPECT_EQ (list.getCount (), 3);

	// Links moved are no longer the other's: it can take new ones while this
	// list keeps its chain.
	other.ownership = 2;
	other.append (old);
	EXPECT_EQ (chainOf (other), (Values {7}));
	EXPECT_EQ (chainOf (list), (Values {1, 2, 3}));
	other.removeAll ();
	old->release ();
}

TEST (CmIDLinkedList, SwapAndJoin)
{
	CmIDLinkedList a;
	fill (a, {1, 2});
	CmIDLinkedList b;
	b.ownership = 1;
	// Swapping with an empty list carries the links across whole and leaves the other side with
	// null ends.
	EXPECT_TRUE (a.swap (b));
	EXPECT_TRUE (a.isEmpty ());
	EXPECT_EQ (chainOf (b), (Values {1, 2}));
	EXPECT_FALSE (a.swap (a));

	// An empty list takes the other's links and mode by moveFrom.
	a.ownership = 0;
	// The mode changes from 0 to 1 here because the links of b still need an owner to release
	// them.
	EXPECT_TRUE (a.appendList (b));
	EXPECT_EQ (a.ownership, 1);
	EXPECT_TRUE (b.isEmpty ());
	EXPECT_TRUE (a.appendList (b)) << "an empty other changes nothing";
	EXPECT_EQ (chainOf (a), (Values {1, 2}));

	fill (b, {3, 4});
	EXPECT_TRUE (a.appendList (b));
	EXPECT_EQ (chainOf (a), (Values {1, 2, 3, 4}));
	EXPECT_TRUE (b.isEmpty ());
	fill (b, {-1, 0});
	// The added chain keeps its own order in front: {-1, 0} before {1, 2, 3, 4}, not reversed as
	// it would be by prepending link after link.
	EXPECT_TRUE (a.prependList (b));
	EXPECT_EQ (chainOf (a), (Values {-1, 0, 1, 2, 3, 4}));
	EXPECT_TRUE (b.isEmpty ());
	EXPECT_FALSE (a.appendList (a));
	EXPECT_FALSE (a.prependList (a));

	// Joining moves references without retaining or releasing.
	CmIDLinkedList sharing;
	sharing.ownership = 2;
	ValueIDLink* link = new ValueIDLink (9);
	sharing.append (link);
	CmIDLinkedList target;
	fill (target, {8});
	EXPECT_TRUE (target.appendList (sharing));
	// One reference is the test's, the other the one sharing took. target now holds that second
	// reference, and its removeAll releases it, leaving 1.
	EXPECT_EQ (link->getRefCount (), 2);
	target.removeAll ();
	EXPECT_EQ (link->getRefCount (), 1);
	link->release ();
}

TEST (CmIDLinkedList, IteratorSeeksWithoutASearch)
{
	CmIDLinkedList list;
	fill (list, {1, 2, 3, 4});
	// The iterator is a heap object that belongs to the caller, who deletes it below.
	CmIterator* iterator = list.newIterator ();
	iterator->last ();
	// previous answers the current link and then steps, so it returns 4 and stands on 3. backward
	// and forward step first and answer where they arrive: two back is 1, two on is 3, at index 2.
	EXPECT_EQ (ValueIDLink::cast (iterator->previous ())->value, 4);
	EXPECT_EQ (ValueIDLink::cast (iterator->backward (2))->value, 1);
	EXPECT_EQ (ValueIDLink::cast (iterator->forward (2))->value, 3);
	EXPECT_EQ (list.indexOf (iterator), 2);

	ValueIDLink stranger (9);
	EXPECT_TRUE (iterator->seekTo (&stranger));
	EXPECT_EQ (iterator->current (), &stranger) << "any link becomes current at once";
	ContainerValue notALink (1);
	// Returns true even for an object that is no link, but leaves no current link, so callers must
	// ask done as well.
	EXPECT_TRUE (iterator->seekTo (&notALink));
	EXPECT_TRUE (iterator->done ());
	EXPECT_EQ (list.indexOf (iterator), -1);

	CmObject* second = list.at (1);
	iterator->seekTo (second);
	EXPECT_TRUE (list.removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (chainOf (list), (Values {1, 3, 4}));
	// Removes the 4 from {1, 3, 4}. The same index then equals the count and is refused.
	EXPECT_TRUE (list.removeAt (2));
	EXPECT_FALSE (list.removeAt (2));
	EXPECT_EQ (chainOf (list), (Values {1, 3}));
}

TEST (CmIDLinkedList, ClassRecordsCopiesAndStoredForm)
{
	EXPECT_EQ (CmIDLinkedList::metaClass.getBaseClass (), &CmContainer::metaClass);
	EXPECT_EQ (CmIDLink::metaClass.getBaseClass (), &CmObject::metaClass);
	for (MetaClass* record : {&CmIDLinkedList::metaClass, &CmIDLink::metaClass})
	{
		CmObject* object = castToCmObject (record->getCreateFunction () ());
		ASSERT_NE (object, nullptr);
		EXPECT_STREQ (object->className (), record->getClassName ());
		object->release ();
	}
	ValueIDLink link (1);
	EXPECT_EQ (castToCmIDLink (&link), &link);
	ContainerValue notALink (1);
	EXPECT_EQ (castToCmIDLink (&notALink), nullptr);
	EXPECT_EQ (castToCmIDLink (nullptr), nullptr);

	CmIDLinkedList list;
	fill (list, {3, 1, 2});
	// The qualified call bypasses ValueIDLink's override. The base version copies both pointers,
	// so the copy points into the list although no link of the list points back to it.
	CmIDLink* copied = static_cast<CmIDLink*> (list.getFirst ()->getNext ()->CmIDLink::clone ());
	EXPECT_EQ (copied->getNext (), list.getLast ());
	EXPECT_EQ (copied->getPrevious (), list.getFirst ());
	copied->release ();

	// The links are cloned by their own class, since chainOf still reads their numbers. Checking
	// the original's chain afterwards shows that linking the clones did not touch its pointers.
	CmIDLinkedList copy (list);
	EXPECT_EQ (chainOf (copy), (Values {3, 1, 2}));
	EXPECT_NE (copy.getFirst (), list.getFirst ());
	EXPECT_EQ (chainOf (list), (Values {3, 1, 2}));

	CmContainer* read = roundTrip (&list);
	ASSERT_NE (read, nullptr);
	// Must hold before the cast below, which does not check the class itself. The unsorted values
	// show that the chain's order is what is stored.
	ASSERT_STREQ (read->className (), "CmIDLinkedList");
	EXPECT_EQ (read->ownership, 1);
	EXPECT_EQ (chainOf (*static_cast<CmIDLinkedList*> (read)), (Values {3, 1, 2}));
	read->release ();
}

} // namespace

} // namespace cmidlinkedlist_test
