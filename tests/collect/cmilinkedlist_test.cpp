/*
 * Checks the singly linked counterpart, whose links know only their successor, so what depends on
 * the link before, such as insertBefore, has to search. Tests build lists with fill or by hand and
 * compare them through chainOf, which follows the next pointers and verifies the last link and the
 * count. Mode 1 gives the list the only reference of a fresh link; mode 2 adds the list's
 * reference to the test's, so links survive removal and their counts can be checked.
 */
#include "collect/cmilinkedlist.h"

#include "collect/containervalue.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace cmilinkedlist_test {

// A link that compares and stores by its number; tag tells equal values apart.
class ValueILink: public CmILink
{
public:
	DECLARE_CMCLASS (ValueILink, CmILink)

	explicit ValueILink (int32 value = 0, int32 tag = 0) : value (value), tag (tag) {}

	static ValueILink* cast (CmObject* object)
	{
		// Answers null for null and for other classes. isEqual relies on that, while chainOf uses
		// the result directly and needs lists made of ValueILinks.
		return object && object->isKindOf (classID (), true) ? static_cast<ValueILink*> (object) : nullptr;
	}
	bool isEqual (CmObject* other) override
	{
		ValueILink* that = cast (other);
		return that && that->value == value;
	}
	// Builds a new link from value and tag alone, so the copy does not take over the next pointer
	// as CmILink::clone does.
	CmObject* clone () override { return new ValueILink (value, tag); }
	// Only the number is stored; a link read back keeps the tag its constructor gave it.
	bool writeToStream (CmObjectArchive& archive) override { return archive.getStream ()->writeInt32 (value); }
	bool readFromStream (CmObjectArchive& archive) override { return archive.getStream ()->readInt32 (value); }

	int32 value;
	int32 tag;
};

MetaClass ValueILink::metaClass ("ValueILink", &createFObject<ValueILink>, nullptr, &CmILink::metaClass);

namespace {

using Values = std::vector<int32>;

// The values met following the next pointers from the first link; checks
// that the chain ends at the last link and holds count links.
Values chainOf (const CmILinkedList& list)
{
	Values values;
	CmILink* end = nullptr;
	// Gives up after 101 values, so that a chain running in a circle fails the count check instead
	// of looping forever.
	for (CmILink* link = list.getFirst (); link && values.size () <= 100; link = link->getNext ())
	{
		values.push_back (ValueILink::cast (link)->value);
		end = link;
	}
	// end is the last link reached, or null for an empty list, where getLast must be null too.
	EXPECT_EQ (end, list.getLast ());
	EXPECT_EQ (static_cast<int32> (values.size ()), list.getCount ());
	return values;
}

// Adds fresh links to a list in mode 1, which then owns them.
void fill (CmILinkedList& list, const Values& values)
{
	list.ownership = 1;
	// Each tag is the count before the link is added: 0, 1, 2 and so on for a list that starts
	// empty.
	for (int32 v : values)
		list.append (new ValueILink (v, list.getCount ()));
}

TEST (CmILinkedList, InsertAtNeedsALinkAtTheIndex)
{
	struct Case
	{
		int32 index;
		bool inserted;
		Values result;
	};
	// Each index must name an existing link, which the 9 then goes in front of. With three links
	// that allows 0 to 2; adding at the end is left to append.
	const Case cases[] = {
		{0, true, {9, 1, 2, 3}},
		{1, true, {1, 9, 2, 3}},
		{2, true, {1, 2, 9, 3}},
		{3, false, {1, 2, 3}},  // the count: nothing to go in front of
		{-1, false, {1, 2, 3}},
	};
	for (const Case& c : cases)
	{
		CmILinkedList list;
		fill (list, {1, 2, 3});
		ValueILink* link = new ValueILink (9);
		EXPECT_EQ (list.insertAt (c.index, link), c.inserted) << "index " << c.index;
		// The list does not take over a link it refuses, so the test still has to release it.
		if (!c.inserted)
			link->release ();
		EXPECT_EQ (chainOf (list), c.result) << "index " << c.index;
	}
	CmILinkedList empty;
	ValueILink link (9);
	// Index 0 is also the count of an empty list and is refused for the same reason as 3 above.
	// The link can live on the stack because the list never takes it.
	EXPECT_FALSE (empty.insertAt (0, &link));
	EXPECT_TRUE (empty.isEmpty ());
}

TEST (CmILinkedList, InsertsNextToALinkOrTheIteratorsLink)
{
	CmILinkedList list;
	fill (list, {1, 2, 3});
	CmILink* second = list.getFirst ()->getNext ();
	CmILink* third = list.getLast ();
	EXPECT_TRUE (list.insertAfter (third, new ValueILink (4)));
	EXPECT_TRUE (list.insertBefore (list.getFirst (), new ValueILink (0)));
	// second has moved from index 1 to 2 by now, but it is named by its address, so 15 still lands
	// directly in front of the 2.
	EXPECT_TRUE (list.insertBefore (second, new ValueILink (15)));
	EXPECT_EQ (chainOf (list), (Values {0, 1, 15, 2, 3, 4}));

	// insertBefore searches by address: an equal link that is not in the list
	// is no place to insert.
	ValueILink stranger (2);
	// Passed to each failing call in turn. Its single reference must survive them all for the
	// release at the end to be right.
	ValueILink* refused = new ValueILink (8);
	EXPECT_FALSE (list.insertBefore (&stranger, refused));
	EXPECT_FALSE (list.insertAfter (third, nullptr));
	// The cast selects the overload for links, since a plain nullptr would match the iterator
	// overload too.
	EXPECT_FALSE (list.insertBefore (static_cast<CmILink*> (nullptr), refused));
	CmILinkedList empty;
	EXPECT_FALSE (empty.insertAfter (&stranger, refused));

	CmILinkedListIterator iterator (&list);
	iterator.last ();
	// The iterator stays on the 4 while 5 goes in behind it, so the next call puts 35 between 3
	// and 4.
	EXPECT_TRUE (list.insertAfter (&iterator, new ValueILink (5)));
	EXPECT_TRUE (list.insertBefore (&iterator, new ValueILink (35)));
	EXPECT_EQ (chainOf (list), (Values {0, 1, 15, 2, 3, 35, 4, 5}));
	// From the 4, one step reaches the 5 and the second leaves the chain, so there is no current
	// link to insert next to.
	iterator.forward (2);
	EXPECT_TRUE (iterator.done ());
	EXPECT_FALSE (list.insertAfter (&iterator, refused));
	EXPECT_FALSE (list.insertBefore (&iterator, refused));
	EXPECT_EQ (list.getCount (), 8);
	refused->release ();
}

TEST (CmILinkedList, RemovalClearsTheNextPointer)
{
	CmILinkedList list;
	// In mode 2 the test keeps a reference of its own to each link, so that removed links can
	// still be read.
	list.ownership = 2;
	ValueILink* links[] = {new ValueILink (1), new ValueILink (2), new ValueILink (3), new ValueILink (4)};
	for (ValueILink* link : links)
		list.append (link);

	CmILink* last = list.removeLast ();
	EXPECT_EQ (last, links[3]);
	EXPECT_EQ (links[3]->getRefCount (), 2) << "the list's reference goes with the link";
	// The last pointer has to go back to the link before the removed one, or the next append would
	// hang its link onto the 4.
	EXPECT_EQ (list.getLast (), links[2]);
	CmILink* first = list.removeFirst ();
	EXPECT_EQ (first, links[0]);
	EXPECT_EQ (links[0]->getNext (), nullptr);
	EXPECT_EQ (chainOf (list), (Values {2, 3}));

	EXPECT_TRUE (list.removeIdentical (links[2]));
	EXPECT_EQ (links[2]->getRefCount (), 1);
	// links[2] was the last link, so its removal in turn makes links[1] the end; chainOf would
	// also catch a stale one.
	EXPECT_EQ (list.getLast (), links[1]);
	EXPECT_FALSE (list.removeIdentical (links[2]));
	EXPECT_FALSE (list.removeIdentical (links[0])) << "not in the list";
	EXPECT_TRUE (list.removeIdentical (links[1]));
	// Removing the only link has to clear both ends, not just the first.
	EXPECT_EQ (list.getFirst (), nullptr);
	EXPECT_EQ (list.getLast (), nullptr);
	EXPECT_EQ (list.removeFirst (), nullptr);
	EXPECT_EQ (list.removeLast (), nullptr);

	// Both ends are clear for the next link to become both.
	EXPECT_TRUE (list.prepend (links[0]));
	EXPECT_EQ (chainOf (list), (Values {1}));
	list.removeAll ();
	for (ValueILink* link : links)
	{
		// links[0] went from 1 to 2 by append, kept 2 through removeFirst, rose to 3 by prepend
		// and fell to 2 by removeAll. links[3] left through removeLast with its 2, and the others
		// are back at 1.
		EXPECT_EQ (link->getRefCount (), 1 + (link == links[0] || link == links[3]));
		link->release ();
	}
	links[0]->release ();
	links[3]->release ();
}

// The equality searches are direct calls; through the container interface
// they find nothing, while removal of a link of the list works.
TEST (CmILinkedList, SearchesByEqualityOnlyAsDirectCalls)
{
	CmILinkedList list;
	fill (list, {1, 2, 3});
	CmILink* second = list.getFirst ()->getNext ();
	ValueILink equal (2);

	// equal is a different object with the same number, so a match shows that isEqual decides.
	EXPECT_EQ (list.find (&equal), second);
	EXPECT_TRUE (list.contains (&equal));
	EXPECT_EQ (list.indexOf (&equal), 1);
	EXPECT_EQ (list.find (nullptr), nullptr);
	// Without the cast the call could mean the overload that takes an iterator.
	EXPECT_EQ (list.indexOf (static_cast<CmObject*> (nullptr)), -1);

	// Through this reference the list's functions are used only where they override the
	// container's, so the same questions get other answers than above.
	CmContainer& container = list;
	EXPECT_FALSE (container.contains (second));
	EXPECT_EQ (container.find (second), nullptr);
	EXPECT_EQ (container.occurrencesOf (second), 0);
	EXPECT_TRUE (container.containsIdentical (second));
	EXPECT_EQ (container.indexOf (&equal), 1) << "the container's, asking the given object";

	// remove: an equal link that is not in the list passes the equality test
	// but is not the list's to remove.
	EXPECT_FALSE (container.remove (&equal));
	EXPECT_TRUE (container.remove (second));
	EXPECT_EQ (chainOf (list), (Values {1, 3}));
	ContainerValue notALink (3);
	EXPECT_FALSE (container.remove (&notALink));
	EXPECT_FALSE (container.add (&notALink));
	// Takes the 3 out of {1, 3}; index 1 is then the count, and a second call finds nothing to
	// remove.
	EXPECT_TRUE (container.removeAt (1));
	EXPECT_FALSE (container.removeAt (1));
	EXPECT_EQ (chainOf (list), (Values {1}));
}

TEST (CmILinkedList, ReplaceAtTakesTheEndsOver)
{
	CmILinkedList list;
	list.ownership = 2;
	ValueILink* a = new ValueILink (1);
	ValueILink* b = new ValueILink (2);
	ValueILink* c = new ValueILink (3);
	list.append (a);
	list.append (b);
	ValueILink* x = new ValueILink (10);
	ValueILink* y = new ValueILink (20);
	// Replacing the first link must move the first pointer, and replacing the one at index 1 below
	// must move the last pointer, to the new link.
	EXPECT_TRUE (list.replaceAt (0, x));
	EXPECT_EQ (list.getFirst (), x);
	EXPECT_EQ (a->getRefCount (), 1) << "the old link is released";
	EXPECT_EQ (x->getRefCount (), 2);
	EXPECT_TRUE (list.replaceAt (1, y));
	EXPECT_EQ (list.getLast (), y);
	EXPECT_EQ (chainOf (list), (Values {10, 20}));
	EXPECT_TRUE (list.replaceAt (1, y)) << "by itself";
	// Replacing a link by itself must neither lose nor add a reference: one is the test's, one the
	// list's.
	EXPECT_EQ (y->getRefCount (), 2);
	EXPECT_EQ (chainOf (list), (Values {10, 20}));
	list.append (c);
	EXPECT_EQ (chainOf (list), (Values {10, 20, 3})) << "the last link moved on";
	EXPECT_FALSE (list.replaceAt (3, a));
	EXPECT_FALSE (list.replaceAt (0, nullptr));
	list.removeAll ();
	// The replaced links a and b were released by replaceAt, the others by removeAll, so just the
	// test's reference is left on each.
	for (ValueILink* link : {a, b, c, x, y})
	{
		EXPECT_EQ (link->getRefCount (), 1);
		link->release ();
	}
}

TEST (CmILinkedList, IteratesBothWays)
{
	CmILinkedList list;
	fill (list, {1, 2, 3, 4});
	CmIterator* iterator = list.newIterator ();
	// Starts on the 1, so three steps on reach the 4 and two back the 2. previous answers the
	// current link before it steps: first 2, then 1, after which it has left the chain and answers
	// null.
	EXPECT_EQ (ValueILink::cast (iterator->forward (3))->value, 4);
	EXPECT_EQ (ValueILink::cast (iterator->backward (2))->value, 2);
	EXPECT_EQ (ValueILink::cast (iterator->previous ())->value, 2);
	EXPECT_EQ (ValueILink::cast (iterator->previous ())->value, 1);
	EXPECT_TRUE (iterator->done ());
	EXPECT_EQ (iterator->previous (), nullptr);
	EXPECT_EQ (iterator->next (), nullptr);

	CmObject* third = list.at (2);
	// Seeking gives a finished iterator a current link again.
	EXPECT_TRUE (iterator->seekTo (third));
	EXPECT_EQ (list.indexOf (iterator), 2);
	EXPECT_TRUE (list.removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (chainOf (list), (Values {1, 2, 4}));
	EXPECT_EQ (list.at (3), nullptr);
	EXPECT_EQ (list.at (-1), nullptr);
}

TEST (CmILinkedList, CopiesCloneInModeOne)
{
	CmILinkedList original;
	fill (original, {1, 2});
	// The links are cloned rather than shared, so each list releases its own, as mode 1 requires.
	CmILinkedList copy (original);
	EXPECT_EQ (copy.ownership, 1);
	EXPECT_EQ (chainOf (copy), (Values {1, 2}));
	EXPECT_NE (copy.getFirst (), original.getFirst ());
	EXPECT_EQ (chainOf (original), (Values {1, 2})) << "the original's chain is untouched";

	CmILinkedList* cloned = static_cast<CmILinkedList*> (original.clone ());
	EXPECT_STREQ (cloned->className (), "CmILinkedList");
	EXPECT_EQ (chainOf (*cloned), (Values {1, 2}));
	cloned->release ();

	// A link's copy keeps the next pointer until a list sets it.
	CmILink* link = static_cast<CmILink*> (original.getFirst ()->CmILink::clone ());
	EXPECT_STREQ (link->className (), "CmILink");
	// The base version copies the next pointer, so the copy points at the original's last link
	// without being part of that chain. Releasing it leaves the list as it was.
	EXPECT_EQ (link->getNext (), original.getLast ());
	link->release ();
}

TEST (CmILinkedList, ClassRecordsAndStoredForm)
{
	EXPECT_EQ (CmILinkedList::metaClass.getBaseClass (), &CmContainer::metaClass);
	EXPECT_EQ (CmILink::metaClass.getBaseClass (), &CmObject::metaClass);
	for (MetaClass* record : {&CmILinkedList::metaClass, &CmILink::metaClass})
	{
		CmObject* object = castToCmObject (record->getCreateFunction () ());
		ASSERT_NE (object, nullptr);
		EXPECT_STREQ (object->className (), record->getClassName ());
		EXPECT_TRUE (object->isKindOf ("CmObject"));
		object->release ();
	}
	CmILinkedList list;
	EXPECT_TRUE (list.isKindOf ("CmContainer"));
	// isA accepts the object's own class only, while isKindOf also accepts its base classes.
	EXPECT_FALSE (list.isA ("CmContainer"));

	fill (list, {3, 1, 2});
	CmContainer* copy = roundTrip (&list);
	ASSERT_NE (copy, nullptr);
	// Stops the test before the unchecked cast below if an object of another class was read.
	ASSERT_STREQ (copy->className (), "CmILinkedList");
	EXPECT_EQ (copy->ownership, 1);
	EXPECT_EQ (chainOf (*static_cast<CmILinkedList*> (copy)), (Values {3, 1, 2}));
	copy->release ();
}

} // namespace

} // namespace cmilinkedlist_test
