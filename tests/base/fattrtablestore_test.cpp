// Sorted and number-keyed attribute tables saved into a nested tree and loaded back.

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fattrtablestore.h"
#include "base/fidattribute.h"
#include "base/fclassregistry.h"
#include "base/fxmlobject.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restoring succeeds only when "n" can be read, so a stored state without it counts as a failed
// restore.
class StoredNumber: public CmObject
{
public:
	DECLARE_CMCLASS (StoredNumber, CmObject)
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("n", n); }
	int64 n = 0;
};
// This registration ties the class name to a factory, which is how the restore can turn the text
// "StoredNumber" into an object.
MetaClass StoredNumber::metaClass ("StoredNumber", &createFObject<StoredNumber>, nullptr, &CmObject::metaClass);

} // namespace

TEST (SortedTableStore, StoresValuesButNotMarkedOrIdentifiers)
{
	// The entries go in as b, a, c and so on, so the a to d order checked below can only come from
	// the table's sorting.
	FSortedAttributeTable table;
	table.setInt ("b", 2);
	table.setFloat ("a", 1.5);
	table.setString16 ("c", u"wide", false);
	// Six entries are set, but the marked one and the identifier are left out, which is why four
	// arrive in the sub-tree.
	table.setInt ("hidden", 9, FSortedAttributeTable::kMarkNotStored);
	table.setId ("id", 4);
	// The table takes over the creation reference, so this pointer stays usable as long as the
	// table holds the entry.
	auto* text = new CmString ("obj");
	table.setObject ("d", text, FSortedAttributeTable::kAdopt);

	FAttributes owner;
	EXPECT_TRUE (storeSortedTable (table, &owner, "Values"));
	FAttributes* sub = owner.getSubAttributes ("Values");
	ASSERT_NE (sub, nullptr);
	CmArray* entries = sub->getTable ().peekArray ();
	ASSERT_NE (entries, nullptr);
	ASSERT_EQ (entries->getCount (), 4);
	// In the table's (sorted) order.
	const char* names[] = {"a", "b", "c", "d"};
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ (std::string (static_cast<FStringIDAttribute*> (entries->at (i))->getName ().text8 ()), names[i]);
	EXPECT_EQ (sub->getInt64 ("b"), 2);
	EXPECT_TRUE (sub->getTable ().find ("c")->isWide ());
	// The object is pointed to, not copied.
	EXPECT_EQ (sub->getTable ().getObjectOfClass ("d"), static_cast<CmObject*> (text));

	// Default name, and a table with nothing to store leaves the owner alone.
	EXPECT_TRUE (storeSortedTable (table, &owner, nullptr));
	EXPECT_NE (owner.getSubAttributes (kAdditionalAttributesName), nullptr);
	// With its sole entry marked, there is nothing to store. The call still reports success, and
	// the sub-tree from the first store stays in place, as the same pointer.
	FSortedAttributeTable hiddenOnly;
	hiddenOnly.setInt ("x", 1, FSortedAttributeTable::kMarkNotStored);
	EXPECT_TRUE (storeSortedTable (hiddenOnly, &owner, "Values"));
	EXPECT_EQ (owner.getSubAttributes ("Values"), sub);
}

TEST (SortedTableStore, RestoreAppendsIntoEmptyAndReplacesOtherwise)
{
	FAttributes owner;
	auto* sub = new FAttributes;
	// kNewEntry adds a second "n" instead of overwriting the first, so the sub-tree holds three
	// entries under two names.
	sub->getTable ().setInt ("n", 1, FAttributeTable::kNewEntry);
	sub->getTable ().setInt ("n", 2, FAttributeTable::kNewEntry);
	sub->getTable ().setString8 ("t", "text", false);
	owner.setObject ("Values", sub, true);

	// An empty table takes the entries as they come, so both values of "n" survive and the count
	// is 3.
	FSortedAttributeTable empty;
	EXPECT_TRUE (restoreSortedTable (empty, &owner, "Values", false));
	EXPECT_EQ (empty.count (), 3);

	// A table with content is set by name: "n" becomes 1 and is then replaced by 2. With "other"
	// and "t" that makes three entries.
	FSortedAttributeTable filled;
	filled.setInt ("other", 5);
	EXPECT_TRUE (restoreSortedTable (filled, &owner, "Values", false));
	EXPECT_EQ (filled.count (), 3);
	EXPECT_EQ (filled.getInt64 ("n"), 2);

	// With the last argument true, existing entries win. "t" stays "mine", and "n" keeps 1 because
	// the second "n" already finds the first one there.
	FSortedAttributeTable keep;
	keep.setString8 ("t", "mine", false);
	EXPECT_TRUE (restoreSortedTable (keep, &owner, "Values", true));
	EXPECT_STREQ (keep.getString8 ("t"), "mine");
	EXPECT_EQ (keep.getInt64 ("n"), 1);

	EXPECT_FALSE (restoreSortedTable (keep, &owner, "Missing", false));
}

TEST (SortedTableStore, RestoreMakesStoredObjects)
{
	// The state is wrapped in an instance that carries the class name, as a tree read from XML
	// holds it. Restoring makes a StoredNumber from it and fills in n = 12.
	auto* state = new FAttributes;
	state->setInt64 ("n", 12);
	auto* instance = new FXmlInstance (7, "StoredNumber", state);
	auto* sub = new FAttributes;
	sub->setObject ("s", instance, true);
	FAttributes owner;
	owner.setObject ("Values", sub, true);

	FSortedAttributeTable table;
	ASSERT_TRUE (restoreSortedTable (table, &owner, "Values", false));
	CmObject* object = table.getObjectOfClass ("s");
	ASSERT_NE (object, nullptr);
	ASSERT_TRUE (object->isKindOf ("StoredNumber"));
	EXPECT_EQ (static_cast<StoredNumber*> (object)->n, 12);
}

// A key is spelled from its lowest byte up, so 'a' in the low byte comes first in "abcd", and zero
// high bytes are dropped, as in "xy". The key 200 is no ASCII character and is written as a number
// after "IntID:".
TEST (IntTableStore, KeysAreNamedByTheirBytes)
{
	FIntIDAttributeTable table;
	uint32 abcd = 'a' | 'b' << 8 | 'c' << 16 | 'd' << 24;
	table.setInt (abcd, 1);
	table.setInt (200, 2);
	table.setInt ('x' | 'y' << 8, 3);
	table.setString16 (0x11223344, u"t", false);

	FAttributes owner;
	ASSERT_TRUE (storeIntTable (table, &owner, nullptr));
	FAttributes* sub = owner.getSubAttributes ("Additional Attributes");
	ASSERT_NE (sub, nullptr);
	EXPECT_EQ (sub->getInt64 ("abcd"), 1);
	EXPECT_EQ (sub->getInt64 ("IntID:200"), 2);
	EXPECT_EQ (sub->getInt64 ("xy"), 3);

	// The names must lead back to the same numbers, including 0x11223344, whose bytes are not all
	// printable.
	FIntIDAttributeTable back;
	ASSERT_TRUE (restoreIntTable (back, &owner, nullptr, false));
	EXPECT_EQ (back.count (), 4);
	EXPECT_TRUE (back.contains (abcd));
	EXPECT_TRUE (back.contains (200));
	EXPECT_TRUE (back.contains ('x' | 'y' << 8));
	EXPECT_TRUE (back.contains (0x11223344));
}
