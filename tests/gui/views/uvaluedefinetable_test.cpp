/*
 * Checks how value definitions become values and how those are found again by name and context. A
 * test describes a definition in short form, and the fixture's ensure copies it into an element
 * and hands it to the table, which adds an entry unless a matching one exists. Local definitions
 * are looked up by name and owner first, ownerless ones serve any context. The table holds the
 * reference to its values, so tests release only what createValue gives them directly, apart from
 * the one that makes a value vanish on purpose.
 */
#include "gui/views/uvaluedefinetable.h"

#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uielementkinds.h"

#include <gtest/gtest.h>

namespace valuedefinetable_test {

// A table of the test's own, so that no definition reaches the process-wide one.
class CountedTable: public UValueDefineTable
{
public:
	// Counts entries rather than values, so a definition that produced no value is included.
	int32 countEntries () const { return entries.getCount (); }
};

// The defaults describe a local integer with the range 0 to 0, so a test names only what differs.
// Designated initializers must follow the order of these fields.
struct Definition
{
	const char8* name;
	uint32 type = UValueDefineTable::kInt;
	uint32 scope = UValueDefineTable::kLocalScope;
	int32 minimum = 0;
	int32 maximum = 0;
	int32 setting = 0;
};

void fill (UIValueDefineElement& element, const Definition& definition)
{
	element.setName (definition.name);
	element.type = definition.type;
	element.scope = definition.scope;
	element.minimum = definition.minimum;
	element.maximum = definition.maximum;
	element.setting = definition.setting;
}

class ValueDefineTest: public ::testing::Test
{
protected:
	// The table watches its local values through the update handler.
	void SetUp () override { ASSERT_NE (UpdateHandler::instance (), nullptr); }

	void ensure (const Definition& definition, void* owner)
	{
		// The element lives only for this call, so later lookups cannot depend on it still being
		// there.
		UIValueDefineElement element;
		fill (element, definition);
		table.ensure (&element, owner);
	}

	CountedTable table;
	// Only the addresses of these two serve, as owners that differ; their contents do not matter.
	int contextA = 0;
	int contextB = 0;
};

TEST_F (ValueDefineTest, IntWithoutRangeIsClampedToZero)
{
	UIValueDefineElement element;
	// The range is left at 0 to 0, so the setting of 5 is cut down to 0.
	fill (element, {.name = "level", .setting = 5});
	UValue* value = UValueDefineTable::createValue (&element);
	ASSERT_NE (value, nullptr);
	EXPECT_EQ (value->getMinValue (), 0);
	EXPECT_EQ (value->getMaxValue (), 0) << "not the 0 to 1 it was made with";
	EXPECT_EQ (value->getIntValue (), 0);
	value->release ();
}

TEST_F (ValueDefineTest, BoolIgnoresTheRangeAndIsOnForSettingOne)
{
	UIValueDefineElement element;
	fill (element, {.name = "flag", .type = UValueDefineTable::kBool, .minimum = 5, .maximum = 9, .setting = 1});
	UValue* value = UValueDefineTable::createValue (&element);
	ASSERT_NE (value, nullptr);
	EXPECT_TRUE (value->isA ("UValue"));
	EXPECT_NE (value->getIntValue (), 0);
	EXPECT_NE (value->getMinValue (), 5);
	EXPECT_NE (value->getMaxValue (), 9);
	value->release ();
}

TEST_F (ValueDefineTest, LocalDefinitionsBelongToTheirContext)
{
	ensure ({.name = "gain", .maximum = 10, .setting = 3}, &contextA);
	ensure ({.name = "gain", .maximum = 10, .setting = 7}, &contextB);
	EXPECT_EQ (table.countEntries (), 2);
	UValue* a = table.findValue ("gain", &contextA);
	UValue* b = table.findValue ("gain", &contextB);
	ASSERT_NE (a, nullptr);
	ASSERT_NE (b, nullptr);
	EXPECT_NE (a, b);
	EXPECT_EQ (a->getIntValue (), 3);
	EXPECT_EQ (b->getIntValue (), 7);
	// Without a context the local entries stay hidden, even though two carry this name.
	EXPECT_EQ (table.findValue ("gain", nullptr), nullptr);

	// Building the same description again for a context adds nothing.
	ensure ({.name = "gain", .maximum = 10, .setting = 9}, &contextA);
	EXPECT_EQ (table.countEntries (), 2);
	EXPECT_EQ (table.findValue ("gain", &contextA), a);
	// The setting of 9 is not applied to the existing value, so building a view again does not
	// reset it.
	EXPECT_EQ (a->getIntValue (), 3);
}

TEST_F (ValueDefineTest, NamesDifferingInCaseAreTwoEntries)
{
	ensure ({.name = "Gain"}, &contextA);
	ensure ({.name = "gain"}, &contextA);
	EXPECT_EQ (table.countEntries (), 2);
	EXPECT_NE (table.findValue ("Gain", &contextA), table.findValue ("gain", &contextA));
	EXPECT_EQ (table.findValue ("GAIN", &contextA), nullptr);
}

TEST_F (ValueDefineTest, ALocalValueGoingAwayTakesItsEntry)
{
	ensure ({.name = "pan", .maximum = 4, .setting = 2}, &contextA);
	UValue* value = table.findValue ("pan", &contextA);
	ASSERT_NE (value, nullptr);
	value->release ();  // the entry's reference: the value goes away
	// The entry has to be gone as soon as the value is, or the next lookup would return a pointer
	// to a deleted object.
	EXPECT_EQ (table.countEntries (), 0);
	EXPECT_EQ (table.findValue ("pan", &contextA), nullptr);

	ensure ({.name = "pan", .maximum = 4, .setting = 2}, &contextA);
	EXPECT_EQ (table.countEntries (), 1);
	UValue* fresh = table.findValue ("pan", &contextA);
	ASSERT_NE (fresh, nullptr);
	EXPECT_EQ (fresh->getIntValue (), 2);
}

TEST_F (ValueDefineTest, AnOwnerlessDefinitionIsKeptOnceAndServesEveryContext)
{
	// With scope 0 the context passed along does not become the owner, so the second call finds
	// the first entry. Scope 202 with a null owner leads to that same entry.
	ensure ({.name = "zoom", .scope = 0, .maximum = 8, .setting = 4}, &contextA);
	ensure ({.name = "zoom", .scope = 0, .maximum = 8, .setting = 4}, &contextB);
	ensure ({.name = "zoom", .scope = 202, .maximum = 8, .setting = 4}, nullptr);
	EXPECT_EQ (table.countEntries (), 1);
	UValue* global = table.findValue ("zoom", nullptr);
	ASSERT_NE (global, nullptr);
	EXPECT_EQ (table.findValue ("zoom", &contextA), global);
	EXPECT_EQ (table.findValue ("zoom", &contextB), global);

	// A local definition of the name comes first for its own context.
	ensure ({.name = "zoom", .maximum = 8, .setting = 1}, &contextA);
	UValue* local = table.findValue ("zoom", &contextA);
	ASSERT_NE (local, nullptr);
	EXPECT_NE (local, global);
	EXPECT_EQ (table.findValue ("zoom", &contextB), global);
}

TEST_F (ValueDefineTest, UnknownTypeMakesAnEntryWithoutValue)
{
	ensure ({.name = "nothing", .type = 0}, &contextA);
	EXPECT_EQ (table.countEntries (), 1);
	// The entry can be found although its value is null, so a null from findValue alone does not
	// mean that the name is undefined.
	ASSERT_NE (table.find ("nothing", &contextA), nullptr);
	EXPECT_EQ (table.findValue ("nothing", &contextA), nullptr);
}

} // namespace valuedefinetable_test
