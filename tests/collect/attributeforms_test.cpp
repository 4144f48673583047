// The attribute forms of the collections and value objects: what each writes
// into a tree, restoring into a fresh object, and a trip through the XML text.

#include "collect/cmarray.h"
#include "collect/cmbtree.h"
#include "collect/cmdictionary.h"
#include "collect/cmdlinkedlist.h"
#include "collect/cmhashtable.h"
#include "collect/cmidlinkedlist.h"
#include "collect/cmilinkedlist.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmorderedarray.h"
#include "collect/cmregularexpression.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "collect/cmvariant.h"
#include "collect/containervalue.h"

#include "base/fattributelist.h"
#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "gui/os/win/languagesettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Tree = TRefHolder<FAttributes>;

// The holder takes over the creating reference, so the tree goes away with its holder.
Tree newTree ()
{
	return Tree (new FAttributes, false);
}

// A null pointer becomes a visible word, so a comparison tells a missing text from an empty one.
std::u16string textOf (const char16* text)
{
	return text ? std::u16string (text) : std::u16string (u"<null>");
}

std::u16string textOf (const String& text)
{
	// Works on a copy because makeWide converts in place. That lets 8-bit and 16-bit texts be
	// compared in one form.
	String wide (text);
	wide.makeWide ();
	return wide.isEmpty () ? std::u16string () : std::u16string (wide.text16 ());
}

// The objects of the tree's list "obj", in order (references dropped again).
std::vector<CmObject*> listed (FAttributes* tree)
{
	std::vector<CmObject*> objects;
	// Each call hands out the next object with a reference for the caller, and null ends the loop.
	// A restore from the same tree afterwards still gets all the elements.
	while (CmObject* object = tree->getNextFromObjectList ("obj"))
	{
		objects.push_back (object);
		// The pointers returned stay valid only while something else holds the objects, in these
		// tests the source container.
		object->release ();
	}
	return objects;
}

struct ContainerKind
{
	const char* name;
	// Makes a new container on each call. The test needs two of a kind, one to store and one to
	// restore into.
	std::function<CmContainer* ()> make;
	bool sorted;  // iteration order is not the order of adding
};

const ContainerKind kContainers[] = {
	{"CmArray", [] { return new CmArray; }, false},
	{"CmOrderedArray", [] { return new CmOrderedArray; }, true},
	{"CmLinkedList", [] { return new CmLinkedList; }, false},
	{"CmStack", [] { return new CmStack; }, false},
	{"CmQueue", [] { return new CmQueue; }, false},
	{"CmDLinkedList", [] { return new CmDLinkedList; }, false},
	{"CmHashTable", [] { return new CmHashTable (7); }, true},
	{"CmBTree", [] { return new CmBTree; }, true},
};

// Puts the values in a fixed order, so that kinds which iterate in an order of their own can be
// compared with a plain list.
std::vector<int32> sortedValues (const CmContainer& container)
{
	std::vector<int32> values = valuesOf (container);
	std::sort (values.begin (), values.end ());
	return values;
}

} // namespace

//------------------------------------------------------------------------------
// Containers

TEST (CmContainerAttributes, EveryKindStoresItsModeAndElementsAndRestoresThem)
{
	for (const ContainerKind& kind : kContainers)
	{
		SCOPED_TRACE (kind.name);
		TRefHolder<CmContainer> source (kind.make (), false);
		// In mode 1 the container takes over the creating reference of each element, so the test
		// does not release them.
		source->ownership = 1;
		for (int32 v : {5, 3, 9, 1})
			source->add (new ContainerValue (v));
		Tree tree = newTree ();
		ASSERT_TRUE (source->storeAttributes (tree));
		EXPECT_EQ (tree->getInt64 ("ownership"), 1);

		// The list points to the very elements, in iteration order, without
		// references of its own.
		std::vector<CmObject*> inTree = listed (tree);
		ASSERT_EQ (inTree.size (), 4u);
		CmObject* first = source->at (0);
		// Some kinds give no element by index. For those the first element comes from an iterator,
		// which the caller must delete.
		if (!first)
		{
			CmIterator* iterator = source->newIterator ();
			first = iterator->current ();
			delete iterator;
		}
		EXPECT_EQ (inTree[0], first);
		// Still the source's single reference: storing has added none, so the tree must not
		// outlive the elements it points to.
		EXPECT_EQ (first->getRefCount (), 1);

		TRefHolder<CmContainer> back (kind.make (), false);
		ASSERT_TRUE (back->restoreAttributes (tree));
		// The new container started without this mode, so the 1 can only come from the tree.
		EXPECT_EQ (back->ownership, 1);
		EXPECT_EQ (back->getCount (), 4);
		if (kind.sorted)
			EXPECT_EQ (sortedValues (*back), (std::vector<int32>{1, 3, 5, 9}));
		else
			EXPECT_EQ (valuesOf (*back), valuesOf (*source));
		// Both containers own one reference each now.
		EXPECT_EQ (first->getRefCount (), 2);
	}
}

TEST (CmContainerAttributes, AnOrderedArraySortsWhatItRestores)
{
	TRefHolder<CmArray> source (new CmArray, false);
	source->ownership = 1;
	// The values go in unsorted. The plain array keeps them so, and the ordered one reads the same
	// entries and sorts them while restoring.
	for (int32 v : {4, 2, 8, 6})
		source->add (new ContainerValue (v));
	Tree tree = newTree ();
	ASSERT_TRUE (source->storeAttributes (tree));
	TRefHolder<CmOrderedArray> back (new CmOrderedArray, false);
	ASSERT_TRUE (back->restoreAttributes (tree));
	EXPECT_EQ (valuesOf (*back), (std::vector<int32>{2, 4, 6, 8}));
}

TEST (CmContainerAttributes, ModeZeroWritesNoOwnershipAndRestoresToZero)
{
	TestValues values {7, 8};
	CmLinkedList source;
	source.add (values[0]);
	source.add (values[1]);
	Tree tree = newTree ();
	ASSERT_TRUE (source.storeAttributes (tree));
	// Mode 0 is expressed by leaving the entry out, so a reader has to take a missing entry as 0.
	EXPECT_FALSE (tree->contains ("ownership"));

	CmLinkedList back;
	// Set to another mode first, to show that restoring resets it and does not just leave it
	// alone.
	back.ownership = 2;
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.ownership, 0);
	EXPECT_EQ (valuesOf (back), (std::vector<int32> {7, 8}));
	// In mode 0 the references handed over by the tree are the holder's to drop.
	EXPECT_EQ (values[0]->getRefCount (), 2);
	// Restoring took one reference per element, and a container in mode 0 does not give it back.
	// Without these calls the values would leak.
	values[0]->release ();
	values[1]->release ();
}

TEST (CmContainerAttributes, SharingModeComesBackWithOneReferencePerElement)
{
	TestValues values {1, 2, 3};
	CmDLinkedList source;
	// In mode 2 the container adds a reference of its own to each element and drops it again at
	// its end.
	source.ownership = 2;
	for (size_t i = 0; i < values.size (); i++)
		source.add (values[i]);
	Tree tree = newTree ();
	ASSERT_TRUE (source.storeAttributes (tree));
	EXPECT_EQ (tree->getInt64 ("ownership"), 2);
	{
		CmDLinkedList back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_EQ (back.ownership, 2);
		// One reference from the test values, one from the source and one from the restored list.
		// The last goes with the inner scope, which leaves 2.
		EXPECT_EQ (values[2]->getRefCount (), 3);
	}
	EXPECT_EQ (values[2]->getRefCount (), 2);
}

TEST (CmContainerAttributes, StoringFailsIntoAnOwningObjectList)
{
	TestValues values {1};
	CmArray source;
	source.add (values[0]);
	Tree tree = newTree ();
	// This call makes the list an owning one. The source wants to add its elements without giving
	// references away, so it cannot append to it.
	ASSERT_TRUE (tree->addToObjectList ("obj", new ContainerValue (0), true));
	EXPECT_FALSE (source.storeAttributes (tree));
	// An empty container appends nothing and cannot fail there.
	CmArray empty;
	EXPECT_TRUE (empty.storeAttributes (tree));
}

TEST (CmContainerAttributes, AnEmptyTreeRestoresAnEmptyModeZeroContainer)
{
	Tree tree = newTree ();
	CmArray back;
	// Starts in mode 1, so the 0 below shows that an empty tree really resets it.
	back.ownership = 1;
	EXPECT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.ownership, 0);
	EXPECT_EQ (back.getCount (), 0);
	// A null tree is refused in both directions.
	EXPECT_FALSE (back.storeAttributes (nullptr));
	EXPECT_FALSE (back.restoreAttributes (nullptr));
}

TEST (CmContainerAttributes, IntrusiveListsRestoreTheirLinksInOrder)
{
	// The links must stand in no list when they are restored: the source lets
	// them go first, the test keeps them alive.
	{
		// Declared before the lists and the tree, so the links are destroyed last and outlive
		// everything that points to them.
		std::vector<TRefHolder<CmILink>> links;
		CmILinkedList source;
		source.ownership = 2;
		for (int i = 0; i < 3; i++)
		{
			links.emplace_back (new CmILink, false);
			source.add (links.back ());
		}
		Tree tree = newTree ();
		ASSERT_TRUE (source.storeAttributes (tree));
		// Must come after storing and before restoring: the link pointers sit in the element
		// itself, so one link can stand in only one list. The tree keeps the order meanwhile.
		source.removeAll ();
		CmILinkedList back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_EQ (back.ownership, 2);
		ASSERT_EQ (back.getCount (), 3);
		EXPECT_EQ (back.getFirst (), links[0].get ());
		EXPECT_EQ (links[0]->getNext (), links[1].get ());
		EXPECT_EQ (links[1]->getNext (), links[2].get ());
		EXPECT_EQ (links[2]->getNext (), nullptr);
		// One reference from the vector and one from the restored list. The source gave up its own
		// in removeAll.
		EXPECT_EQ (links[1]->getRefCount (), 2);
	}
	{
		std::vector<TRefHolder<CmIDLink>> links;
		CmIDLinkedList source;
		source.ownership = 2;
		for (int i = 0; i < 3; i++)
		{
			links.emplace_back (new CmIDLink, false);
			source.add (links.back ());
		}
		Tree tree = newTree ();
		ASSERT_TRUE (source.storeAttributes (tree));
		source.removeAll ();
		CmIDLinkedList back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		ASSERT_EQ (back.getCount (), 3);
		// The doubly linked list has to rebuild the backward link too, so the middle link is
		// checked on both sides.
		EXPECT_EQ (links[1]->getPrevious (), links[0].get ());
		EXPECT_EQ (links[1]->getNext (), links[2].get ());
		EXPECT_EQ (links[2]->getRefCount (), 2);
	}
}

//------------------------------------------------------------------------------
// CmString

TEST (CmStringAttributes, TheTextGoesUnderSInItsWidth)
{
	struct Case
	{
		// Made with new in the table and taken over by a holder in the loop.
		CmString* source;
		bool wide;
		std::u16string text;
	} cases[] = {
		{new CmString (u"wide \u00e9"), true, u"wide \u00e9"},
		{new CmString ("narrow"), false, u"narrow"},
		{new CmString (u""), true, u""},
	};
	for (Case& c : cases)
	{
		TRefHolder<CmString> source (c.source, false);
		SCOPED_TRACE (std::string (c.text.begin (), c.text.end ()));
		Tree tree = newTree ();
		ASSERT_TRUE (source->storeAttributes (tree));
		String stored;
		ASSERT_TRUE (tree->getString ("s", stored));
		EXPECT_EQ (stored.isWideString (), c.wide);
		EXPECT_EQ (textOf (stored), c.text);
		// Starts as narrow text, so for the wide cases both the text and the width have to be
		// replaced.
		TRefHolder<CmString> back (new CmString ("old"), false);
		ASSERT_TRUE (back->restoreAttributes (tree));
		EXPECT_EQ (back->isWideString (), c.wide);
		EXPECT_EQ (textOf (back->getString ()), c.text);
		EXPECT_TRUE (back->isEqual (source));
	}
}

TEST (CmStringAttributes, RestoringWithoutATextFailsAndKeepsTheString)
{
	Tree tree = newTree ();
	// An entry of the right name but of integer type does not count as a text. The second attempt
	// has no entry at all, and both leave the old string in place.
	tree->setInt64 ("s", 12);
	CmString back ("kept");
	EXPECT_FALSE (back.restoreAttributes (tree));
	tree->remove ("s");
	EXPECT_FALSE (back.restoreAttributes (tree));
	EXPECT_EQ (textOf (back.getString ()), u"kept");
}

//------------------------------------------------------------------------------
// CmAssociation

TEST (CmAssociationAttributes, KeyAndValueArePointedToAndComeBackWithReferences)
{
	TRefHolder<CmString> key (new CmString (u"key"), false);
	TRefHolder<CmString> value (new CmString (u"value"), false);
	CmAssociation pair (key, value);
	Tree tree = newTree ();
	ASSERT_TRUE (pair.storeAttributes (tree));
	// The tree only points to the key, as the count has not moved.
	EXPECT_EQ (key->getRefCount (), 1);

	CmAssociation back;
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getKey (), key.get ());
	EXPECT_EQ (back.getValue (), value.get ());
	EXPECT_EQ (key->getRefCount (), 2);
	EXPECT_TRUE (back.isEqual (&pair));
	// Restoring took one reference for each member, and the association does not drop them itself,
	// so the test does.
	back.getKey ()->release ();
	back.getValue ()->release ();
}

TEST (CmAssociationAttributes, NullMembersAreLeftOutAndRestoreAsNull)
{
	TRefHolder<CmString> key (new CmString (u"key"), false);
	CmAssociation pair (key, nullptr);
	Tree tree = newTree ();
	ASSERT_TRUE (pair.storeAttributes (tree));
	EXPECT_TRUE (tree->contains ("Key"));
	// A null member writes no entry, and a missing entry is read back as null rather than as a
	// failure.
	EXPECT_FALSE (tree->contains ("Obj"));

	Tree empty = newTree ();
	CmAssociation back;
	ASSERT_TRUE (back.restoreAttributes (empty));
	EXPECT_EQ (back.getKey (), nullptr);
	EXPECT_EQ (back.getValue (), nullptr);
}

//------------------------------------------------------------------------------
// CmDate and CmTime

TEST (CmDateAttributes, DayNumbersAndSecondsAreUnsignedIntegers)
{
	// Covers zero, an ordinary number, the lowest value with the top bit set and the largest one.
	// Sign extension would turn 0x80000000 into -2147483648 instead of 2147483648.
	for (uint32 number : {0u, 2451545u, 0x80000000u, 0xFFFFFFFFu})
	{
		SCOPED_TRACE (number);
		Tree tree = newTree ();
		CmDate date (number);
		CmTime time (number);
		ASSERT_TRUE (date.storeAttributes (tree));
		// Date and time can share one tree because they use different entry names.
		ASSERT_TRUE (time.storeAttributes (tree));
		// Zero-extended: the top bit is no sign.
		EXPECT_EQ (tree->getInt64 ("Julian"), int64 (number));
		EXPECT_EQ (tree->getInt64 ("Seconds"), int64 (number));
		// Starts from 7, which is none of the tested numbers, so a restore that did nothing would
		// show.
		CmDate dateBack (7u);
		CmTime timeBack (7u);
		ASSERT_TRUE (dateBack.restoreAttributes (tree));
		ASSERT_TRUE (timeBack.restoreAttributes (tree));
		EXPECT_EQ (dateBack.getJulianDay (), number);
		EXPECT_EQ (timeBack.getSeconds (), number);
	}
}

TEST (CmDateAttributes, AMissingNumberFailsAndKeepsTheValue)
{
	Tree tree = newTree ();
	// Each class reads only its own entry. The other one's number does not stand in for it, and
	// the old value stays.
	tree->setInt64 ("Seconds", 5);
	CmDate date (99u);
	EXPECT_FALSE (date.restoreAttributes (tree));
	EXPECT_EQ (date.getJulianDay (), 99u);
	tree->remove ("Seconds");
	tree->setInt64 ("Julian", 5);
	CmTime time (99u);
	EXPECT_FALSE (time.restoreAttributes (tree));
	EXPECT_EQ (time.getSeconds (), 99u);
}

//------------------------------------------------------------------------------
// CmRegularExpression

TEST (CmRegularExpressionAttributes, PatternAndFlagComeBack)
{
	for (bool caseSensitive : {true, false})
	{
		// After the C++ escapes the pattern is a*\?b: an a, any run of characters, a real question
		// mark and a b. Hence "axx?b" fits and "axxcb" does not.
		CmRegularExpression source (u"a*\\?b", caseSensitive);
		Tree tree = newTree ();
		ASSERT_TRUE (source.storeAttributes (tree));
		EXPECT_EQ (textOf (tree->getStringPtr ("Expression")), u"a*\\?b");
		EXPECT_EQ (tree->getInt64 ("CaseSensitive"), caseSensitive ? 1 : 0);

		// Starts with another pattern and the opposite flag, so both have to come from the tree.
		CmRegularExpression back (u"zzz", !caseSensitive);
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_TRUE (back.matches (u"axx?b"));
		EXPECT_FALSE (back.matches (u"axxcb"));
		EXPECT_EQ (back.matches (u"AXX?B"), !caseSensitive);
	}
}

TEST (CmRegularExpressionAttributes, MissingEntriesGiveAnEmptyPatternAndKeepTheFlag)
{
	Tree tree = newTree ();
	CmRegularExpression back (u"a*", false);
	// A missing pattern replaces the old one with the empty pattern, which fits only the empty
	// text. A missing flag changes nothing, so the expression stays insensitive to case.
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_TRUE (back.matches (u""));
	EXPECT_FALSE (back.matches (u"a"));

	tree->setString16 ("Expression", u"ab");
	ASSERT_TRUE (back.restoreAttributes (tree));
	// Still any case.
	EXPECT_TRUE (back.matches (u"AB"));
	// A stored 8-bit pattern is read as wide text.
	tree->setString8 ("Expression", "x?");
	tree->setInt64 ("CaseSensitive", 1);
	ASSERT_TRUE (back.restoreAttributes (tree));
	EXPECT_TRUE (back.matches (u"x"));
	EXPECT_FALSE (back.matches (u"X"));
}

//------------------------------------------------------------------------------
// CmVariant

TEST (CmVariantAttributes, EachTypeUsesItsOwnName)
{
	TRefHolder<CmString> object (new CmString (u"obj"), false);
	CmVariant integer (int32 (-7));
	CmVariant real (2.5);
	CmVariant text8;
	text8.setText8 ("eight", false);
	CmVariant text16 (u"sixteen");
	CmVariant ownedText16;
	ownedText16.setText16 (u"own", true);
	CmVariant holder;
	// The variant only borrows the object here. The count at the end of the test is still 1.
	holder.setObject (static_cast<CmObject*> (object.get ()));
	CmVariant nullObject;
	nullObject.setObject (nullptr);
	CmVariant empty;

	struct Case
	{
		const char* what;
		CmVariant* source;
		int64 type;
		const char8* name;  // the value's entry; null for none
	} cases[] = {
		{"integer", &integer, CmVariant::kInteger, "lValue"},
		{"double", &real, CmVariant::kFloat, "fValue"},
		{"8-bit text", &text8, CmVariant::kText8, "str"},
		{"16-bit text", &text16, CmVariant::kText16, "str"},
		{"owned text", &ownedText16, CmVariant::kText16 | CmVariant::kOwner, "str"},
		{"object", &holder, CmVariant::kObject, "obj"},
		{"null object", &nullObject, CmVariant::kObject, nullptr},
		{"empty", &empty, CmVariant::kEmpty, "lValue"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		Tree tree = newTree ();
		ASSERT_TRUE (c.source->storeAttributes (tree));
		EXPECT_EQ (tree->getInt64 ("type"), c.type);
		// At most one of the four entries may be present, and it must be the one named in the row.
		for (const char8* name : {"lValue", "fValue", "str", "obj"})
			EXPECT_EQ (tree->contains (name), c.name && strcmp (name, c.name) == 0) << name;

		// Starts as a text, so each restore also has to replace a value of another kind.
		CmVariant back (u"old");
		ASSERT_TRUE (back.restoreAttributes (tree));
		// Holds also where the source borrows its text and the restored variant owns one, so
		// getType leaves out the owner flag that the stored type may carry.
		EXPECT_EQ (back.getType (), c.source->getType ());
		if (c.source == &nullObject)
			EXPECT_EQ (back.getObject (), nullptr);  // null objects equal nothing
		else
			EXPECT_TRUE (back.equals (*c.source));
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

TEST (CmVariantAttributes, RestoredTextsAndObjectsAreOwned)
{
	Tree tree = newTree ();
	CmVariant text (u"copy me");
	ASSERT_TRUE (text.storeAttributes (tree));
	{
		CmVariant back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_TRUE (back.isOwner ());
		// A different address means that the variant made its own copy. Changing the tree's text
		// afterwards must not reach it.
		EXPECT_NE (back.getText16 (), tree->getStringPtr ("str"));
		tree->setString16 ("str", u"changed");
		EXPECT_EQ (textOf (back.getText16 ()), u"copy me");
	}

	// Clears the type and text of the first part, so the next variant is stored into an empty
	// tree.
	tree->removeAll ();
	CmVariant narrow;
	narrow.setText8 ("narrow", true);
	ASSERT_TRUE (narrow.storeAttributes (tree));
	{
		CmVariant back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_EQ (back.getType (), CmVariant::kText8);
		EXPECT_TRUE (back.isOwner ());
		EXPECT_NE (static_cast<const void*> (tree->getString8Ptr ("str")), nullptr);
		String printed;
		ASSERT_TRUE (back.toString (printed));
		EXPECT_EQ (textOf (printed), u"narrow");
	}

	tree->removeAll ();
	TRefHolder<CmString> object (new CmString (u"held"), false);
	CmVariant borrowed;
	borrowed.setObject (static_cast<CmObject*> (object.get ()));
	ASSERT_TRUE (borrowed.storeAttributes (tree));
	{
		CmVariant back;
		ASSERT_TRUE (back.restoreAttributes (tree));
		EXPECT_TRUE (back.isOwner ());
		EXPECT_EQ (back.getObject (), object.get ());
		// One reference from the holder and one from the restored variant. The borrowing variant
		// has none, so the count falls back to 1 after the scope.
		EXPECT_EQ (object->getRefCount (), 2);
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

TEST (CmVariantAttributes, WithoutATypeRestoringFailsAndLeavesItEmpty)
{
	Tree tree = newTree ();
	tree->setInt64 ("lValue", 5);
	CmVariant back;
	// The old value is dropped even though restoring fails. CmString and CmDate differ here, as
	// they keep theirs.
	back.setText16 (u"was here", true);
	EXPECT_FALSE (back.restoreAttributes (tree));
	EXPECT_EQ (back.getType (), CmVariant::kEmpty);
}

TEST (CmVariantMatch, TheLeftTextMatchesTheRightPatternInAnyCase)
{
	CmVariant narrow;
	narrow.setText8 ("Hello", false);
	// In these patterns "*" stands for any run of characters and "?" for one character or none:
	// "HEL?LO" fits the five letters of "Hello" only because the "?" matches nothing. The pattern
	// must cover the whole text, so "ell" alone does not fit.
	struct Case
	{
		CmVariant left;
		CmVariant right;
		int64 expected;
	} cases[] = {
		{CmVariant (u"Hello"), CmVariant (u"h*O"), 1},
		{CmVariant (u"Hello"), CmVariant (u"HEL?LO"), 1},
		{CmVariant (u"Hello"), CmVariant (u"h*x"), 0},
		{CmVariant (u"Hello"), CmVariant (u"ell"), 0},  // the whole text
		// Without a 16-bit text a side counts as the empty text.
		{narrow, CmVariant (u"h*"), 0},
		{narrow, CmVariant (u"*"), 1},
		{CmVariant (int32 (5)), CmVariant (u""), 1},
		{CmVariant (u"a"), CmVariant (int32 (5)), 0},
		{CmVariant (u""), narrow, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (textOf (c.left.getText16 ()).size ());
		CmVariantTextOperator match (c.left, CmVariantOperator::kMatch, c.right);
		// Starts as a text, so the check on the type shows that evaluate replaces it with an
		// integer, 1 or 0.
		CmVariant result (u"old");
		match.evaluate (result, nullptr);
		EXPECT_EQ (result.getType (), CmVariant::kInteger);
		EXPECT_EQ (result.getInteger (), c.expected);
	}
}

namespace {

// A time prints its own fields, whatever the time zone.
class CmVariantTime : public ::testing::Test
{
protected:
	// The language is shared by the whole process. Resetting it before and after keeps the switch
	// to German inside this test.
	void SetUp () override { LanguageSettings::instance ()->setUILanguageIndex (0); }
	void TearDown () override { LanguageSettings::instance ()->setUILanguageIndex (0); }
};

} // namespace

TEST_F (CmVariantTime, ATimePrintsItsShortDateAndTimeWithoutSeconds)
{
	// The date arguments are day, month, year: 1 July 2000, printed month first in the first
	// language. 13:05:09 becomes 1:05 PM, without the seconds.
	TRefHolder<CmTime> time (new CmTime (CmDate (1, 7, 2000), 13, 5, 9), false);
	CmVariant variant;
	variant.setObject (static_cast<CmObject*> (time.get ()));
	String text;
	ASSERT_TRUE (variant.toString (text));
	EXPECT_EQ (textOf (text), u"7/1/2000 1:05 PM");
	LanguageSettings::instance ()->setUILanguageIndex (1);  // German
	ASSERT_TRUE (variant.toString (text));
	EXPECT_EQ (textOf (text), u"01.07.2000 13:05");

	// Joining prints it the same way; other objects still have no text.
	CmVariant tail (u"!");
	CmVariantTextOperator join (variant, CmVariantOperator::kJoin, tail);
	CmVariant joined;
	join.evaluate (joined, nullptr);
	EXPECT_EQ (textOf (joined.getText16 ()), u"01.07.2000 13:05!");
	TRefHolder<CmDate> date (new CmDate (1, 7, 2000), false);
	variant.setObject (static_cast<CmObject*> (date.get ()));
	text.assign (u"kept");
	// A date alone has no text form, and the failed call must leave the output string as it was.
	EXPECT_FALSE (variant.toString (text));
	EXPECT_EQ (textOf (text), u"kept");
}

//------------------------------------------------------------------------------
// Through the XML text form

namespace {

// Writes the tree as XML text and reads it into a new tree.
Tree throughXml (FAttributes* tree)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The writer's scope ends before the rewind, so none of its output can come later and the
		// reader starts at the first byte.
		FAttrXmlContext writer (stream, true);
		EXPECT_TRUE (writeAttributesXml (writer, "Objects", tree));
	}
	stream->rewind ();
	Tree back = newTree ();
	FAttrXmlContext reader (stream, false);
	// The name must be the one used for writing, as it picks the tree to read.
	EXPECT_TRUE (reader.read ("Objects", back));
	return back;
}

} // namespace

TEST (AttributeFormsXml, AnArrayOfValueObjectsComesBackAsNewObjects)
{
	TRefHolder<CmArray> source (new CmArray, false);
	source->ownership = 1;
	source->add (new CmString (u"first \u00e9"));
	source->add (new CmString ("second"));
	// The array takes over the variant. The pointer is kept only to compare values at the end.
	auto* variant = new CmVariant (2.5);
	source->add (variant);
	source->add (new CmRegularExpression (u"a?c*", false));
	source->add (new CmDate (2451545u));
	source->add (new CmTime (0xFFFFFFF0u));

	Tree tree = newTree ();
	ASSERT_TRUE (source->storeAttributes (tree));
	Tree back = throughXml (tree);
	TRefHolder<CmArray> restored (new CmArray, false);
	ASSERT_TRUE (restored->restoreAttributes (back));
	EXPECT_EQ (restored->ownership, 1);
	// Stops the test if the count is wrong, before the elements are fetched by index.
	ASSERT_EQ (restored->getCount (), 6);
	// Different addresses show that the elements were rebuilt from the text and are not the old
	// pointers.
	for (int32 i = 0; i < 6; i++)
		EXPECT_NE (restored->at (i), source->at (i)) << i;

	// The casts give null for an object of another class, so they also check that each element
	// came back as its own class.
	auto* first = objectCast<CmString> (restored->at (0));
	auto* second = objectCast<CmString> (restored->at (1));
	ASSERT_NE (first, nullptr);
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (textOf (first->getString ()), u"first \u00e9");
	EXPECT_EQ (textOf (second->getString ()), u"second");
	auto* variantBack = castToCmVariant (restored->at (2));
	ASSERT_NE (variantBack, nullptr);
	EXPECT_TRUE (variantBack->equals (*variant));
	auto* pattern = objectCast<CmRegularExpression> (restored->at (3));
	ASSERT_NE (pattern, nullptr);
	// Read against "a?c*": A, then B for the "?", then C, and xyz for the "*". The capitals fit
	// only if the flag for ignoring case survived too.
	EXPECT_TRUE (pattern->matches (u"ABCxyz"));
	auto* date = objectCast<CmDate> (restored->at (4));
	ASSERT_NE (date, nullptr);
	EXPECT_EQ (date->getJulianDay (), 2451545u);
	auto* time = objectCast<CmTime> (restored->at (5));
	ASSERT_NE (time, nullptr);
	// The value lies above the signed 32-bit range, so it also shows that the text form keeps it
	// unsigned.
	EXPECT_EQ (time->getSeconds (), 0xFFFFFFF0u);
}

TEST (AttributeFormsXml, ADictionaryKeepsItsPairs)
{
	TRefHolder<CmDictionary> source (new CmDictionary, false);
	// In mode 1 the dictionary owns keys and values alike, so none of the strings put in below is
	// released here.
	source->ownership = 1;
	source->put (new CmString (u"one"), new CmString (u"1"));
	source->put (new CmString (u"two"), new CmString (u"2"));
	Tree tree = newTree ();
	ASSERT_TRUE (source->storeAttributes (tree));
	Tree back = throughXml (tree);
	TRefHolder<CmDictionary> restored (new CmDictionary, false);
	ASSERT_TRUE (restored->restoreAttributes (back));
	EXPECT_EQ (restored->ownership, 1);
	ASSERT_EQ (restored->getCount (), 2);
	// A new key object with the same text. It finds the pair only because keys are compared by
	// content, not by address.
	CmString key (u"two");
	auto* value = objectCast<CmString> (restored->getValue (&key));
	ASSERT_NE (value, nullptr);
	EXPECT_EQ (textOf (value->getString ()), u"2");
}
