// Attribute sets through their component interface.

#include "base/fattributeset.h"
#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A plain interface object, no framework object.
class CountedUnknown: public FUnknown
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		// The out pointer is nulled along with the refusal, so a caller asking for any interface
		// gets a defined null and no reference to give back.
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	// Counts down without deleting at zero, which lets a test keep the object on the stack and
	// read count after the set has let go.
	uint32 release () override { return --count; }
	uint32 count = 1;
};

IAttributeSet* newSet (const FUID& id)
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (id.bytes ());
	// The cast checks nothing; it relies on the identifier passed in naming an attribute set. A
	// null from the factory stays null, which the callers assert against.
	return static_cast<IAttributeSet*> (made);
}

} // namespace

TEST (FAttributeSet, MadeByEitherIdentifierAndAnswersBoth)
{
	IAttributeSet* set = newSet (IAttributeSet::iid2);
	ASSERT_NE (set, nullptr);
	void* first = nullptr;
	void* second = nullptr;
	// Each successful query adds a reference: one from creation plus two queries makes three,
	// matched by the three releases below.
	ASSERT_EQ (set->queryInterface (IAttributeSet::iid.bytes (), &first), kResultOk);
	ASSERT_EQ (set->queryInterface (IAttributeSet::iid2.bytes (), &second), kResultOk);
	EXPECT_EQ (first, second);
	EXPECT_EQ (first, static_cast<void*> (set));
	set->release ();
	set->release ();
	// Two of three references are gone here, so the set must still be alive and answer.
	EXPECT_TRUE (set->isEmpty ());
	set->release ();

	IAttributeSet* other = newSet (IAttributeSet::iid);
	ASSERT_NE (other, nullptr);
	other->release ();
}

TEST (FAttributeSet, ValuesAndConversions)
{
	FAttributeSet set;
	EXPECT_TRUE (set.isEmpty ());
	EXPECT_TRUE (set.setString ("n", u"42"));
	EXPECT_EQ (set.getInt ("n"), 42);
	EXPECT_TRUE (set.setInt ("i", 7));
	EXPECT_EQ (set.getFloat ("i"), 0.0);  // no conversion between number kinds
	double d = -1;
	EXPECT_TRUE (set.getFloat ("i", &d));
	// The call reports success because the name exists, yet it overwrites -1 with 0.0, as an
	// integer is not read as a float.
	EXPECT_EQ (d, 0.0);
	int64 missing = 5;
	EXPECT_FALSE (set.getInt ("none", &missing));
	// A missing name leaves the caller's variable as it was, so a default can be placed there
	// beforehand.
	EXPECT_EQ (missing, 5);
	EXPECT_EQ (std::u16string (set.getString ("n")), u"42");
	EXPECT_TRUE (set.contains ("i"));
	EXPECT_TRUE (set.remove ("i"));
	EXPECT_FALSE (set.remove ("i"));
}

TEST (FAttributeSet, ByteBlocks)
{
	FAttributeSet set;
	const uint8 bytes[4] = {1, 2, 3, 4};
	EXPECT_FALSE (set.setBinary ("b", bytes, 0));
	EXPECT_FALSE (set.contains ("b"));
	EXPECT_FALSE (set.setBinary ("b", nullptr, 4));
	ASSERT_TRUE (set.setBinary ("b", bytes, 4));
	const void* data = nullptr;
	uint32 size = 0;
	ASSERT_TRUE (set.getBinary ("b", &data, &size));
	EXPECT_EQ (size, 4u);
	EXPECT_EQ (std::memcmp (data, bytes, 4), 0);
	EXPECT_NE (data, static_cast<const void*> (bytes));  // a copy
	EXPECT_EQ (set.getBinaryPointer ("b", 4), data);
	// The size passed is the least the caller needs: four of four stored bytes succeeds, five
	// gives null.
	EXPECT_EQ (set.getBinaryPointer ("b", 5), nullptr);
	EXPECT_FALSE (set.getBinary ("b", nullptr, &size));
}

TEST (FAttributeSet, CopyToTakesNumbersAndTextsOnly)
{
	FAttributeSet from;
	from.setInt ("i", 3);
	from.setFloat ("f", 2.5);
	from.setString ("s", u"x");
	const uint8 bytes[2] = {1, 2};
	from.setBinary ("b", bytes, 2);
	// The false makes the holder take over the creation reference without adding one, hence the
	// count of 1 expected in the next test.
	TRefHolder<CmString> text (new CmString ("o"), false);
	from.setInterface ("o", static_cast<CmObject*> (text));

	FAttributeSet to;
	from.copyTo (&to);
	EXPECT_EQ (to.getInt ("i"), 3);
	EXPECT_EQ (to.getFloat ("f"), 2.5);
	EXPECT_EQ (std::u16string (to.getString ("s")), u"x");
	EXPECT_FALSE (to.contains ("b"));
	EXPECT_FALSE (to.contains ("o"));
}

TEST (FAttributeSet, InterfacesAndLentTables)
{
	FSortedAttributeTable table;
	{
		FAttributeSet set (&table);
		TRefHolder<CmString> text (new CmString ("o"), false);
		ASSERT_TRUE (set.setInterface ("o", static_cast<CmObject*> (text)));
		EXPECT_EQ (set.getObject ("o"), static_cast<CmObject*> (text));
		EXPECT_EQ (text->getRefCount (), 1);  // only pointed to
		ASSERT_TRUE (set.setInterface ("o", nullptr));
		EXPECT_FALSE (set.contains ("o"));

		CountedUnknown plain;
		plain.addRef ();  // the reference handed to the set
		ASSERT_TRUE (set.setInterface ("u", &plain));
		EXPECT_EQ (plain.count, 2u);
		EXPECT_EQ (set.getObject ("u"), nullptr);
		// The count went from 1 to 2 by hand and the set added nothing, so this removal gives back
		// exactly the handed reference.
		set.remove ("u");
		EXPECT_EQ (plain.count, 1u);

		set.setInt ("kept", 1);
	}
	// The lent table outlives the set and keeps its values.
	EXPECT_EQ (table.getInt64 ("kept"), 1);
}
