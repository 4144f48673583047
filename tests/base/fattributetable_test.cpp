/*
 * Checks the attribute tables keyed by name or by unsigned number: how values are added, changed,
 * found, copied and removed. Typed tests run the same body against both name-keyed tables, and the
 * later tests pin down where the tables differ, which is mainly order. A table makes its
 * collection at the first write; peekArray looks at it without making one, while getArray is used
 * once it exists. The last argument of a setter carries mark bits for numbers and texts, but an
 * ownership mode for objects. Object tests follow reference counts, since a wrong mode shows up
 * there as a leak or an early delete.
 */
#include "base/fattributetable.h"

#include "base/fidattribute.h"
#include "collect/cmorderedarray.h"
#include "failalloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = FAttributeValue;

class TableThing: public CmObject
{
public:
	DECLARE_FCLASS (TableThing, CmObject)
};

// The names of a string-keyed table in collection order.
template <class Table>
std::vector<std::string> namesOf (Table& table)
{
	// A table that was never written has no collection and yields an empty list. The cast below
	// holds only for string-keyed values, so this helper must not be used with the integer-keyed
	// table.
	std::vector<std::string> names;
	if (auto* values = table.peekArray ())
		for (int32 i = 0; i < values->getCount (); i++)
			names.push_back (static_cast<FStringIDAttribute*> (values->at (i))->getName ().text8 ());
	return names;
}

// The tests that hold for both name-keyed tables.
template <class Table>
class NamedTable: public testing::Test
{};
using NamedTables = testing::Types<FAttributeTable, FSortedAttributeTable>;
TYPED_TEST_SUITE (NamedTable, NamedTables);

TYPED_TEST (NamedTable, NeverWrittenTableAnswersNothingAndMakesNoCollection)
{
	TypeParam table;
	EXPECT_EQ (table.find ("a"), nullptr);
	EXPECT_EQ (table.indexOf ("a"), -1);
	EXPECT_FALSE (table.contains ("a"));
	EXPECT_EQ (table.count (), 0);
	EXPECT_TRUE (table.isEmpty ());
	EXPECT_EQ (table.getString8 ("a"), nullptr);
	EXPECT_EQ (table.getString16 ("a"), nullptr);
	EXPECT_EQ (table.getObjectOfClass ("a"), nullptr);
	EXPECT_FALSE (table.remove ("a"));
	table.removeAll ();
	// Neither the reads nor the two removals above may create the collection; copying such a table
	// must not create one either.
	EXPECT_EQ (table.peekArray (), nullptr);

	TypeParam copy (table);
	EXPECT_EQ (copy.peekArray (), nullptr);
}

TYPED_TEST (NamedTable, SettingAnExistingNameChangesItInPlace)
{
	TypeParam table;
	ASSERT_TRUE (table.setInt ("level", 3, 1));  // mark 0x40 on the new value
	FAttributeValue* value = table.find ("level");
	ASSERT_NE (value, nullptr);
	// The collection came into being with the write above and has ownership 1.
	EXPECT_EQ (table.getArray ()->ownership, 1);

	ASSERT_TRUE (table.setString8 ("level", "high", false, 2));  // marks of an existing value stay
	EXPECT_EQ (table.find ("level"), value);
	// The 2 passed with the text would have meant mark 0x80 on a new value. The flags show only
	// the type changing from integer to text, with 0x40 kept from the first write.
	EXPECT_EQ (value->getFlags (), V::kMark1 | V::kText);
	EXPECT_STREQ (table.getString8 ("level"), "high");
	ASSERT_TRUE (table.setFloat ("level", 0.5));
	// Read through the pointer fetched at the start, which shows that three writes of different
	// types reused one value object. Callers may therefore keep a found value across later writes
	// to its name.
	EXPECT_EQ (value->getFloat (), 0.5);
	EXPECT_EQ (table.count (), 1);

	// Bit 2 adds a second value of the same name.
	ASSERT_TRUE (table.setInt ("level", 9, 4));
	// The 4 skips the search for an existing name, so the float stays untouched and the count goes
	// from 1 to 2.
	EXPECT_EQ (table.count (), 2);
	EXPECT_EQ (namesOf (table), (std::vector<std::string> {"level", "level"}));
	EXPECT_EQ (value->getFloat (), 0.5);

	EXPECT_TRUE (table.remove ("level"));
	// Removal by name takes one of the two equal names, not both.
	EXPECT_EQ (table.count (), 1);
	table.removeAll ();
	EXPECT_EQ (table.count (), 0);
	EXPECT_NE (table.peekArray (), nullptr);  // the collection stays
}

TYPED_TEST (NamedTable, BorrowedAndCopiedTexts)
{
	TypeParam table;
	char8 literal[] = "borrowed";
	const char16 wide[] = u"wide";
	ASSERT_TRUE (table.setString8 ("b", literal, true));
	ASSERT_TRUE (table.setString16 ("w", wide, false));
	// With true the table hands back the caller's own pointer, so that text has to outlive its use
	// in the table. With false it holds a copy at another address.
	EXPECT_EQ (table.getString8 ("b"), literal);
	EXPECT_NE (table.getString16 ("w"), wide);
	EXPECT_EQ (std::u16string (table.getString16 ("w")), u"wide");
	EXPECT_TRUE (table.find ("w")->isWide ());
	// Reading a wide text as 8-bit converts it; the order matters here, as isWide is checked
	// before this read changes the held width.
	EXPECT_STREQ (table.getString8 ("w"), "wide");
}

TYPED_TEST (NamedTable, ObjectModesAndRemovalByNull)
{
	struct Case
	{
		int32 mode;
		uint16 ownership;
		int32 referencesHeld;  // by the value, after the caller's own release where it has one
	};
	// Modes 1 and 2 map to adopted and shared. Mode 7 stands for an unknown mode and behaves like
	// 0: the pointer is stored without a reference.
	const Case cases[] = {{1, V::kAdopted, 1}, {2, V::kShared, 1}, {0, 0, 0}, {7, 0, 0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.mode);
		TypeParam table;
		auto* thing = new TableThing;
		// Keeps the object alive after the value lets go, so its count can still be read at the
		// end of the round.
		thing->addRef ();  // the test's watch reference
		ASSERT_TRUE (table.setObject ("thing", thing, c.mode));
		FAttributeValue* value = table.find ("thing");
		ASSERT_NE (value, nullptr);
		EXPECT_EQ (value->getFlags (), V::kObject | c.ownership);
		if (c.mode != 1)
			thing->release ();  // the caller's creation reference, which mode 1 handed over
		// Traced for mode 2: creation, watch and the value's own reference make 3, and the release
		// leaves 2. For mode 1 nothing is added and nothing released, also 2. For mode 0 creation
		// and watch make 2, and the release leaves the watch reference alone.
		EXPECT_EQ (thing->getRefCount (), 1 + c.referencesHeld);

		// A null object removes the value, which lets go of what it held.
		EXPECT_TRUE (table.setObject ("thing", nullptr, c.mode));
		EXPECT_FALSE (table.contains ("thing"));
		// Whatever the mode, only the watch reference may remain, so a plainly held object must
		// not be released by the removal.
		EXPECT_EQ (thing->getRefCount (), 1);
		thing->release ();
	}

	TypeParam table;
	EXPECT_TRUE (table.setObject ("none", nullptr, 1));  // nothing to remove, nothing added
	// Removing a name that is absent counts as success here, unlike remove, which answers false
	// for a missing name.
	EXPECT_EQ (table.count (), 0);
}

TYPED_TEST (NamedTable, ObjectOfClassAsksTheObjectsKind)
{
	TypeParam table;
	TableThing thing;
	// Mode 0 is required for an object on the stack, as a counted release must not be left to the
	// table.
	ASSERT_TRUE (table.setObject ("thing", &thing, 0));
	ASSERT_TRUE (table.setInt ("number", 1));
	EXPECT_EQ (table.getObjectOfClass ("thing"), &thing);
	// A base class name matches too, so the check follows the class hierarchy and not just the
	// exact class. An unrelated class or a value that holds no object gives null.
	EXPECT_EQ (table.getObjectOfClass ("thing", "CmObject"), &thing);
	EXPECT_EQ (table.getObjectOfClass ("thing", "TableThing"), &thing);
	EXPECT_EQ (table.getObjectOfClass ("thing", "CmString"), nullptr);
	EXPECT_EQ (table.getObjectOfClass ("number"), nullptr);
}

TYPED_TEST (NamedTable, CopyClonesAndSkipsTheValuesMarkedNotToBeCopied)
{
	TypeParam table;
	table.setInt ("kept", 1);
	// The 2 sets mark 0x80 on the new value, and this is the mark that copying a table passes
	// over.
	table.setInt ("skipped", 2, 2);
	table.setString8 ("text", "source", false);
	auto* thing = new TableThing;
	table.setObject ("adopted", thing, 1);

	TypeParam copy (table);
	// Four values were written and one is marked, which leaves three.
	EXPECT_EQ (copy.count (), 3);
	EXPECT_FALSE (copy.contains ("skipped"));
	EXPECT_NE (copy.find ("kept"), table.find ("kept"));
	copy.setString8 ("text", "changed", false);
	// The copy has its own value objects, so changing a text there must not reach the source.
	EXPECT_STREQ (table.getString8 ("text"), "source");
	CmObject* cloned = copy.getObjectOfClass ("adopted");
	ASSERT_NE (cloned, nullptr);
	EXPECT_NE (cloned, thing);  // an adopted object is cloned
	// The expected order is derived from the source instead of written out, because one table type
	// keeps the order of adding and the other sorts.
	std::vector<std::string> expected;
	for (const std::string& name : namesOf (table))
		if (name != "skipped")
			expected.push_back (name);
	EXPECT_EQ (namesOf (copy), expected);  // in the source's order
}

TYPED_TEST (NamedTable, FailedAllocationLeavesTheTableUnchanged)
{
	TypeParam table;
	{
		FailAllocations fail (1);
		// With the first allocation failing there is no value at all; the setter reports false
		// instead of leaving a half-made entry.
		EXPECT_FALSE (table.setInt ("a", 1));
	}
	EXPECT_EQ (table.count (), 0);
	{
		FailAllocations fail (1, 1);  // the value is made, the collection is not
		EXPECT_FALSE (table.setInt ("a", 1));
	}
	EXPECT_EQ (table.count (), 0);
	auto* thing = new TableThing;
	{
		FailAllocations fail (1);
		// Mode 1 hands over the caller's reference only if the call succeeds. After a false result
		// the caller still has to release the object, as done below.
		EXPECT_FALSE (table.setObject ("a", thing, 1));
	}
	EXPECT_EQ (thing->getRefCount (), 1);  // still the caller's
	thing->release ();
	// The failures must not leave the table unusable: the same name can be added afterwards and
	// counts once.
	EXPECT_TRUE (table.setInt ("a", 1));
	EXPECT_EQ (table.count (), 1);
}

TYPED_TEST (NamedTable, SharedCollectionShowsChangesOnBothSides)
{
	TypeParam first;
	TypeParam second;
	first.setInt ("a", 1);
	second.setInt ("b", 2);
	// The second table drops its own collection, and "b" with it, then holds a reference to the
	// first table's collection. From here a write through either table is seen by both.
	second.setArray (first.getArray ());
	EXPECT_EQ (first.getArray ()->getRefCount (), 2);
	second.setInt ("c", 3);
	EXPECT_TRUE (first.contains ("c"));
	EXPECT_FALSE (second.contains ("b"));
	// Passing the collection already held must neither add a reference nor lose one, so the count
	// stays at 2.
	second.setArray (second.getArray ());  // the same collection: nothing changes
	EXPECT_EQ (first.getArray ()->getRefCount (), 2);
	// Null detaches this table only: the count falls from 2 to 1, and the first table keeps its
	// values.
	second.setArray (nullptr);
	EXPECT_EQ (first.getArray ()->getRefCount (), 1);
	EXPECT_EQ (second.count (), 0);
}

//------------------------------------------------------------------------
// Order
//------------------------------------------------------------------------

TEST (FAttributeTable, KeepsTheOrderOfAddingAndFindsTheFirstOfTwo)
{
	FAttributeTable table;
	for (const char8* name : {"zeta", "Alpha", "alpha", "beta"})
		table.setInt (name, 0);
	table.setInt ("beta", 7, 4);
	EXPECT_EQ (namesOf (table), (std::vector<std::string> {"zeta", "Alpha", "alpha", "beta", "beta"}));
	EXPECT_EQ (table.find ("beta")->getInt (), 0);
	// Names sit at the index of their adding: zeta 0, Alpha 1, alpha 2, beta 3, and the forced
	// second beta 4. Lookup goes by exact case and stops at index 3.
	EXPECT_EQ (table.indexOf ("beta"), 3);
	table.setInt ("beta", 5);  // the first one changes
	EXPECT_EQ (table.find ("beta")->getInt (), 5);
	// The duplicate at index 4 keeps its 7, since a write by name reaches only the first match.
	EXPECT_EQ (static_cast<FStringIDAttribute*> (table.getArray ()->at (4))->getInt (), 7);
}

TEST (FSortedAttributeTable, SortsByTheExactNameWhateverTheOrderOfWriting)
{
	FSortedAttributeTable table;
	for (const char8* name : {"zeta", "beta", "alpha", "Alpha", "Zeta", "b", ""})
		table.setInt (name, 1);
	// Capitals sort before small letters, so Zeta comes ahead of alpha. The empty name is a valid
	// key and comes first, and "b" precedes "beta" as its prefix.
	EXPECT_EQ (namesOf (table), (std::vector<std::string> {"", "Alpha", "Zeta", "alpha", "b", "beta", "zeta"}));
	for (const char8* name : {"zeta", "beta", "alpha", "Alpha", "Zeta", "b", ""})
		EXPECT_TRUE (table.contains (name)) << name;
	// The search must compare exactly as the sorting does; a lookup that ignored case could miss
	// entries that are present.
	EXPECT_FALSE (table.contains ("ALPHA"));
	EXPECT_EQ (table.indexOf ("Zeta"), 2);
	EXPECT_TRUE (table.remove ("b"));
	// The name "b" stood at index 4 and "beta" at 5, so the removal moves "beta" down by one.
	EXPECT_EQ (table.indexOf ("beta"), 4);
}

TEST (FSortedAttributeTable, MessageValues)
{
	FSortedAttributeTable table;
	table.setString8 ("text", "42,5", false);
	table.setInt ("int", 12);
	table.setFloat ("float", 2.5);
	// The text is scanned with its comma as decimal point: 42.5 as a float, and 42 as an integer
	// with the fraction dropped.
	EXPECT_EQ (table.getInt64 ("text"), 42);
	EXPECT_EQ (table.getFloat ("text"), 42.5);
	EXPECT_EQ (table.getInt64 ("int"), 12);
	EXPECT_EQ (table.getFloat ("int"), 0.0);  // no conversion between numbers here
	EXPECT_EQ (table.getInt64 ("missing"), 0);
	EXPECT_EQ (table.getFloat ("missing"), 0.0);

	// Identifiers: a new one carries mark 0x40 besides the caller's marks.
	ASSERT_TRUE (table.setId ("id", 0xFFFFFFFFu, 2));
	// The largest 32-bit value must survive as unsigned. Note that 0 is also the answer for a
	// missing name or another type, so getId alone cannot tell these apart from a stored 0.
	EXPECT_EQ (table.getId ("id"), 0xFFFFFFFFu);
	EXPECT_EQ (table.find ("id")->getFlags (), V::kMark1 | V::kMark2 | V::kIdentifier);
	EXPECT_EQ (table.getId ("int"), 0u);
	EXPECT_EQ (table.getId ("missing"), 0u);
	ASSERT_TRUE (table.setId ("int", 3));  // an existing value keeps its marks
	// The value was made by setInt with no marks, so mark 0x40 is absent although setId gives it
	// to new values.
	EXPECT_EQ (table.find ("int")->getFlags (), V::kIdentifier);
}

TEST (FSortedAttributeTable, UnknownsAreHeldAsTheyAreGiven)
{
	FSortedAttributeTable table;
	auto* thing = new TableThing;
	FUnknown* unknown = static_cast<FObject*> (thing);
	ASSERT_TRUE (table.setUnknown ("i", unknown, 2));
	// One reference from creation and one taken by mode 2.
	EXPECT_EQ (thing->getRefCount (), 2);
	EXPECT_EQ (table.find ("i")->getType (), V::kInterface);
	EXPECT_EQ (table.getUnknown ("i"), unknown);
	EXPECT_EQ (table.getObjectOfClass ("i", "TableThing"), thing);  // through castToCmObject

	ASSERT_TRUE (table.setObject ("o", thing, 0));
	// A value stored as an object can also be read as an interface, and gives the same pointer as
	// the one stored directly.
	EXPECT_EQ (table.getUnknown ("o"), unknown);
	table.setInt ("n", 1);
	EXPECT_EQ (table.getUnknown ("n"), nullptr);
	EXPECT_EQ (table.getUnknown ("missing"), nullptr);

	EXPECT_TRUE (table.setUnknown ("i", nullptr, 2));  // removes, releasing the shared reference
	EXPECT_EQ (thing->getRefCount (), 1);
	// The value "o" still points at the object without a reference, so the table is emptied before
	// the last release deletes it.
	table.removeAll ();
	thing->release ();
}

TEST (FIntIDAttributeTable, SortsByTheUnsignedId)
{
	FIntIDAttributeTable table;
	for (uint32 id : {4294967295u, 1u, 0x80000000u, 0u})
		table.setInt (id, id);
	std::vector<uint32> ids;
	for (int32 i = 0; i < table.count (); i++)
		ids.push_back (static_cast<FIntIDAttribute*> (table.getArray ()->at (i))->getKey ());
	// Compared as signed numbers, 0x80000000 and 4294967295 would be negative and come before 0.
	// The binary lookup order has to be the unsigned one too.
	EXPECT_EQ (ids, (std::vector<uint32> {0u, 1u, 0x80000000u, 4294967295u}));
	EXPECT_EQ (table.find (4294967295u)->getInt (), 4294967295);
	EXPECT_EQ (table.indexOf (1), 1);
	EXPECT_FALSE (table.contains (2));

	TableThing thing;
	EXPECT_TRUE (table.setObject (2, &thing, 0));
	EXPECT_EQ (table.find (2)->getObject (), &thing);
	EXPECT_TRUE (table.setString16 (3, u"x", false));
	EXPECT_TRUE (table.setString8 (3, "y", false));
	EXPECT_STREQ (table.find (3)->getString8 (), "y");
	// Four numbers from the loop plus ids 2 and 3. The second write to id 3 changed its text from
	// 16-bit to 8-bit in place instead of adding a seventh value.
	EXPECT_EQ (table.count (), 6);
}

} // namespace
