#include "base/fattributes.h"

#include "base/fattributelist.h"
#include "base/fattrxml.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "base/fxmlobject.h"
#include "collect/cmarchive.h"
#include "collect/cmbuffer.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using V = FAttributeValue;
using Tree = TRefHolder<FAttributes>;

Tree newTree ()
{
	return Tree (new FAttributes, false);
}

std::u16string wide (const char16* text)
{
	return text ? std::u16string (text) : std::u16string (u"<null>");
}

// A stored class with one number as its state; refuses to store while
// refuseStore is set, and may hold a second object that it stores as "other".
class TreeThing: public CmObject
{
public:
	DECLARE_CMCLASS (TreeThing, CmObject)

	explicit TreeThing (int64 number = 0) : number (number) {}
	~TreeThing () override
	{
		if (other)
			other->release ();
	}

	bool storeAttributes (FAttributes* attributes) override
	{
		if (refuseStore)
			return false;
		attributes->setInt64 ("number", number);
		if (other)
			attributes->setObject ("other", other, false);
		return true;
	}
	bool restoreAttributes (FAttributes* attributes) override
	{
		restores++;
		return attributes->getInt64 ("number", number);
	}
	CmObject* clone () override { return new TreeThing (number); }

	void hold (CmObject* object)
	{
		object->addRef ();
		other = object;
	}

	int64 number;
	int restores = 0;
	bool refuseStore = false;
	CmObject* other = nullptr;
};

MetaClass TreeThing::metaClass ("TreeThing", &createFObject<TreeThing>, nullptr, &CmObject::metaClass);

// An interface object outside the framework's class tree.
class ForeignObject: public FUnknown
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUnknown::iid == iid)
		{
			addRef ();
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++references; }
	uint32 release () override { return --references; }

	uint32 references = 1;
};

// The names of the tree's entries in order.
std::vector<std::string> namesOf (FAttributes& tree)
{
	std::vector<std::string> names;
	if (CmArray* entries = tree.getTable ().peekArray ())
		for (int32 i = 0; i < entries->getCount (); i++)
			names.push_back (static_cast<FStringIDAttribute*> (entries->at (i))->getName ().text8 ());
	return names;
}

//------------------------------------------------------------------------
// Entries and numbers
//------------------------------------------------------------------------

TEST (FAttributes, EntriesKeepTheirOrderAndTheFirstOfANameWins)
{
	Tree tree = newTree ();
	EXPECT_FALSE (tree->contains ("b"));
	tree->setInt64 ("b", 1);
	tree->setFloat ("a", 2.0);
	tree->setString8 ("c", "three");
	tree->setInt64 ("b", 4);  // replaces
	ASSERT_TRUE (tree->getTable ().setInt ("a", 5, FAttributeTable::kNewEntry));
	EXPECT_EQ (namesOf (*tree), (std::vector<std::string> {"b", "a", "c", "a"}));
	EXPECT_EQ (tree->getInt64 ("b"), 4);
	EXPECT_EQ (tree->getDouble ("a"), 2.0);  // the first "a"

	EXPECT_TRUE (tree->remove ("a"));
	EXPECT_EQ (tree->getInt64 ("a"), 5);
	EXPECT_FALSE (tree->remove ("missing"));
	tree->removeAll ();
	EXPECT_TRUE (namesOf (*tree).empty ());
}

TEST (FAttributes, NumberGettersConvertBetweenKinds)
{
	Tree tree = newTree ();
	tree->setInt64 ("int", -5);
	tree->setFloat ("up", 2.9);
	tree->setFloat ("down", -2.9);
	tree->setFloat ("huge", 1e300);
	tree->setString8 ("text", "12abc");
	tree->setString8 ("comma", "3,75");
	tree->setString16 ("wide", u"x=-8");
	tree->setString8 ("letters", "abc");
	tree->setString8 ("empty", "");
	TreeThing thing;
	tree->setObject ("object", &thing, false);

	struct Case
	{
		const char8* name;
		bool isInt;
		int64 integer;
		bool isFloat;
		double number;
	};
	const Case cases[] = {
	    {"int", true, -5, true, -5.0},
	    {"up", true, 2, true, 2.9},
	    {"down", true, -2, true, -2.9},
	    {"huge", true, INT64_MAX, true, 1e300},
	    {"text", true, 12, true, 12.0},
	    {"comma", true, 3, true, 3.75},
	    {"wide", true, -8, true, -8.0},
	    {"letters", false, 0, false, 0.0},
	    {"empty", false, 0, false, 0.0},
	    {"object", false, 0, false, 0.0},
	    {"missing", false, 0, false, 0.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		int64 integer = 99;
		EXPECT_EQ (tree->getInt64 (c.name, integer), c.isInt);
		EXPECT_EQ (integer, c.isInt ? c.integer : 99);  // untouched on failure
		EXPECT_EQ (tree->getInt64 (c.name), c.integer);
		double number = 99.0;
		EXPECT_EQ (tree->getFloat (c.name, number), c.isFloat);
		EXPECT_DOUBLE_EQ (number, c.isFloat ? c.number : 99.0);
		EXPECT_DOUBLE_EQ (tree->getDouble (c.name), c.number);
	}
}

TEST (FAttributes, NarrowGettersKeepTheLowBits)
{
	Tree tree = newTree ();
	tree->setInt64 ("big", 70000);
	tree->setInt64 ("halves", (int64 (1) << 32) | 1);
	tree->setInt64 ("minus", -1);
	tree->setInt64 ("two", 2);
	tree->setInt64 ("zero", 0);

	int16 i16 = 0;
	ASSERT_TRUE (tree->getInt16 ("big", i16));
	EXPECT_EQ (i16, 4464);
	uint16 u16 = 0;
	ASSERT_TRUE (tree->getUInt16 ("minus", u16));
	EXPECT_EQ (u16, 0xFFFF);
	int32 i32 = 0;
	ASSERT_TRUE (tree->getInt32 ("halves", i32));
	EXPECT_EQ (i32, 1);
	ASSERT_TRUE (tree->getLong ("halves", i32));
	uint32 u32 = 0;
	ASSERT_TRUE (tree->getULong ("minus", u32));
	EXPECT_EQ (u32, 0xFFFFFFFFu);
	ASSERT_TRUE (tree->getUInt32 ("big", u32));
	EXPECT_EQ (u32, 70000u);
	int8 i8 = 0;
	ASSERT_TRUE (tree->getInt8 ("big", i8));
	EXPECT_EQ (i8, int8 (0x70));
	uint8 u8 = 7;
	EXPECT_FALSE (tree->getUInt8 ("missing", u8));
	EXPECT_EQ (u8, 7);
	float f = 0;
	ASSERT_TRUE (tree->getFloat32 ("two", f));
	EXPECT_EQ (f, 2.0f);

	struct Case
	{
		const char8* name;
		bool value;
	};
	for (const Case& c : {Case {"minus", false}, Case {"two", true}, Case {"zero", false}})
	{
		bool out = !c.value;
		ASSERT_TRUE (tree->getBool (c.name, out)) << c.name;
		EXPECT_EQ (out, c.value) << c.name;
	}
	bool untouched = true;
	EXPECT_FALSE (tree->getBool ("missing", untouched));
	EXPECT_TRUE (untouched);
}

//------------------------------------------------------------------------
// Texts
//------------------------------------------------------------------------

TEST (FAttributes, TextsAreCopiedOrBorrowedAndANullTextRemoves)
{
	Tree tree = newTree ();
	char8 borrowed[] = "literal";
	ASSERT_TRUE (tree->setString8 ("borrowed", borrowed, false));
	ASSERT_TRUE (tree->setString8 ("copied", borrowed));
	borrowed[0] = 'L';
	EXPECT_STREQ (tree->getString8Ptr ("borrowed"), "Literal");
	EXPECT_EQ (tree->getString8Ptr ("borrowed"), borrowed);
	EXPECT_STREQ (tree->getString8Ptr ("copied"), "literal");

	EXPECT_FALSE (tree->setString8 ("copied", nullptr));
	EXPECT_FALSE (tree->contains ("copied"));
	EXPECT_FALSE (tree->setString16 ("borrowed", nullptr));
	EXPECT_FALSE (tree->contains ("borrowed"));
	EXPECT_FALSE (tree->setWideString ("none", nullptr));

	ASSERT_TRUE (tree->setWideString ("wide", u"\u00e9t\u00e9"));
	EXPECT_EQ (wide (tree->getStringPtr ("wide")), u"\u00e9t\u00e9");
	EXPECT_EQ (tree->getStringPtr ("missing"), nullptr);
	EXPECT_EQ (tree->getString8Ptr ("missing"), nullptr);
}

TEST (FAttributes, StringsKeepTheirWidth)
{
	Tree tree = newTree ();
	ASSERT_TRUE (tree->setString ("narrow", String ("abc")));
	ASSERT_TRUE (tree->setString ("wide", String (u"d\u00e9f")));
	ASSERT_TRUE (tree->setString ("empty", String ()));
	tree->setInt64 ("number", 1);
	auto* object = new CmString ("object text");
	tree->setObject ("object", object, true);

	String out ("before");
	ASSERT_TRUE (tree->getString ("narrow", out));
	EXPECT_FALSE (out.isWideString ());
	EXPECT_STREQ (out.text8 (), "abc");
	ASSERT_TRUE (tree->getString ("wide", out));
	EXPECT_TRUE (out.isWideString ());
	EXPECT_EQ (wide (out.text16 ()), u"d\u00e9f");
	ASSERT_TRUE (tree->getString ("empty", out));
	EXPECT_TRUE (out.isEmpty ());

	out.assign ("kept");
	EXPECT_FALSE (tree->getString ("number", out));
	EXPECT_FALSE (tree->getString ("object", out));  // an object is no text value
	EXPECT_FALSE (tree->getString ("missing", out));
	EXPECT_STREQ (out.text8 (), "kept");
	// ... but the pointer getters read a CmString object's text.
	EXPECT_EQ (wide (tree->getStringPtr ("object")), u"object text");
}

TEST (FAttributes, NumberGettersLeaveEarlierTextPointersValid)
{
	// A number is read from the text as it is stored, so a pointer handed out
	// before stays good.
	Tree tree = newTree ();
	tree->setString8 ("narrow", "12abc");
	tree->setString16 ("wide", u"3,5");
	const char8* narrow = tree->getString8Ptr ("narrow");
	const char16* wideText = tree->getStringPtr ("wide");
	EXPECT_EQ (tree->getInt64 ("narrow"), 12);
	EXPECT_EQ (tree->getDouble ("narrow"), 12.0);
	EXPECT_EQ (tree->getDouble ("wide"), 3.5);
	EXPECT_STREQ (narrow, "12abc");
	EXPECT_EQ (wide (wideText), u"3,5");
	EXPECT_FALSE (tree->getTable ().find ("narrow")->isWide ());
	EXPECT_TRUE (tree->getTable ().find ("wide")->isWide ());
}

//------------------------------------------------------------------------
// Objects
//------------------------------------------------------------------------

TEST (FAttributes, ObjectsAreAdoptedOrOnlyPointedTo)
{
	Tree tree = newTree ();
	auto* adopted = new TreeThing (1);
	TreeThing pointed (2);
	ASSERT_TRUE (tree->setObject ("adopted", adopted, true));
	ASSERT_TRUE (tree->setObject ("pointed", &pointed, false));
	EXPECT_EQ (tree->getTable ().find ("adopted")->getFlags (), V::kObject | V::kAdopted);
	EXPECT_EQ (tree->getTable ().find ("pointed")->getFlags (), V::kObject);
	EXPECT_EQ (adopted->getRefCount (), 1);
	EXPECT_EQ (pointed.getRefCount (), 1);

	// The caller of getObject receives a reference.
	CmObject* got = tree->getObject ("adopted", "TreeThing");
	EXPECT_EQ (got, adopted);
	EXPECT_EQ (adopted->getRefCount (), 2);
	got->release ();
	EXPECT_EQ (tree->getObject ("adopted", "CmString"), nullptr);
	EXPECT_EQ (adopted->getRefCount (), 1);
	EXPECT_EQ (tree->getObject ("missing"), nullptr);

	EXPECT_TRUE (tree->setObjectIfNotNull ("pointed", nullptr, false));
	EXPECT_TRUE (tree->contains ("pointed"));
	EXPECT_TRUE (tree->setObject ("pointed", nullptr, false));
	EXPECT_FALSE (tree->contains ("pointed"));
	EXPECT_TRUE (tree->setObjectIfNotNull ("again", &pointed, false));
	EXPECT_TRUE (tree->setObject ("again", nullptr, false));
	EXPECT_EQ (pointed.getRefCount (), 1);
}

TEST (FAttributes, StoredObjectsAreNestedTrees)
{
	Tree tree = newTree ();
	TreeThing thing (42);
	ASSERT_TRUE (tree->storeObject ("thing", &thing));
	FAttributes* nested = tree->getSubAttributes ("thing");
	ASSERT_NE (nested, nullptr);
	EXPECT_EQ (nested->getInt64 ("number"), 42);
	EXPECT_EQ (nested->getRefCount (), 1);  // the entry's, adopted

	TreeThing restored;
	ASSERT_TRUE (tree->restoreObject ("thing", &restored));
	EXPECT_EQ (restored.number, 42);
	EXPECT_FALSE (tree->restoreObject ("missing", &restored));

	thing.refuseStore = true;
	EXPECT_FALSE (tree->storeObject ("refused", &thing));
	EXPECT_FALSE (tree->contains ("refused"));
	EXPECT_EQ (tree->getSubAttributes ("missing"), nullptr);
	tree->setInt64 ("number", 1);
	EXPECT_EQ (tree->getSubAttributes ("number"), nullptr);
}

TEST (FAttributes, StoredSnapshotsStandForTheObjectTheyMake)
{
	Tree tree = newTree ();
	Tree state = newTree ();
	state->setInt64 ("number", 17);
	state->addRef ();  // the instance takes one over
	tree->setObject ("thing", new FXmlInstance (3, "TreeThing", state), true);
	EXPECT_EQ (tree->getXmlAttributes ("thing"), state.get ());
	EXPECT_EQ (tree->getSubAttributes ("thing"), nullptr);

	CmObject* object = tree->getObject ("thing", "TreeThing");
	ASSERT_NE (object, nullptr);
	EXPECT_EQ (static_cast<TreeThing*> (object)->number, 17);
	EXPECT_EQ (object->getRefCount (), 2);  // the instance's and ours
	CmObject* again = tree->getObject ("thing");
	EXPECT_EQ (again, object);
	EXPECT_EQ (static_cast<TreeThing*> (object)->restores, 1);
	again->release ();
	object->release ();
	EXPECT_EQ (tree->getXmlAttributes ("thing"), nullptr);  // resolved
}

//------------------------------------------------------------------------
// Lists
//------------------------------------------------------------------------

TEST (FAttributes, NumberListsCycleThroughTheirItems)
{
	Tree tree = newTree ();
	EXPECT_TRUE (tree->addToIntList ("ints", 70000));
	EXPECT_TRUE (tree->addToIntList ("ints", -1));
	EXPECT_EQ (tree->getListCount ("ints"), 2);

	int64 item = 0;
	EXPECT_TRUE (tree->getNextFromIntList ("ints", item));
	EXPECT_EQ (item, 70000);
	EXPECT_TRUE (tree->getNextFromIntList ("ints", item));
	EXPECT_EQ (item, -1);
	item = 5;
	EXPECT_FALSE (tree->getNextFromIntList ("ints", item));
	EXPECT_EQ (item, 5);
	int16 small = 0;
	EXPECT_TRUE (tree->getNextFromIntList ("ints", small));  // from the start again
	EXPECT_EQ (small, 4464);
	int32 middle = 0;
	EXPECT_TRUE (tree->getNextFromIntList ("ints", middle));
	EXPECT_EQ (middle, -1);

	EXPECT_TRUE (tree->addToFloatList ("floats", 0.25));
	double number = 0;
	EXPECT_TRUE (tree->getNextFromFloatList ("floats", number));
	EXPECT_EQ (number, 0.25);
	EXPECT_FALSE (tree->getNextFromFloatList ("ints", number));  // another kind of list
	EXPECT_FALSE (tree->getNextFromIntList ("missing", item));

	// A list replaces an entry of another kind.
	tree->setInt64 ("plain", 1);
	EXPECT_TRUE (tree->addToIntList ("plain", 2));
	EXPECT_EQ (tree->getListCount ("plain"), 1);
	EXPECT_EQ (tree->getListCount ("missing"), 0);
}

TEST (FAttributes, StringListsKeepOneOwnership)
{
	Tree tree = newTree ();
	char16 borrowed[] = u"borrowed";
	EXPECT_TRUE (tree->addToStringList ("refs", borrowed, false));
	EXPECT_FALSE (tree->addToStringList ("refs", u"copy", true));  // the other ownership
	EXPECT_FALSE (tree->addToStringList ("refs", "narrow"));        // narrow texts are always owned
	EXPECT_FALSE (tree->addToStringList ("refs", static_cast<const char16*> (nullptr), false));
	EXPECT_EQ (tree->getListCount ("refs"), 1);

	EXPECT_TRUE (tree->addToStringList ("owned", "caf\xe9"));
	EXPECT_TRUE (tree->addToStringList ("owned", borrowed, true));
	EXPECT_FALSE (tree->addToStringList ("owned", borrowed, false));
	EXPECT_FALSE (tree->addToStringList ("owned", static_cast<const char8*> (nullptr)));
	borrowed[0] = u'B';

	String text;
	ASSERT_TRUE (tree->getNextFromStringList ("owned", text));
	EXPECT_EQ (wide (text.text16 ()), u"caf\u00e9");
	ASSERT_TRUE (tree->getNextFromStringList ("owned", text));
	EXPECT_EQ (wide (text.text16 ()), u"borrowed");
	EXPECT_FALSE (tree->getNextFromStringList ("owned", text));
	ASSERT_TRUE (tree->getNextFromStringList ("refs", text));
	EXPECT_EQ (wide (text.text16 ()), u"Borrowed");
}

TEST (FAttributes, ObjectListsOwnOrPointAndResolveSnapshots)
{
	Tree tree = newTree ();
	auto* owned = new TreeThing (1);
	EXPECT_TRUE (tree->addToObjectList ("owned", owned, true));
	EXPECT_EQ (owned->getRefCount (), 1);  // the list took the reference over
	TreeThing pointed (2);
	EXPECT_FALSE (tree->addToObjectList ("owned", &pointed, false));
	EXPECT_FALSE (tree->addToObjectList ("owned", nullptr, true));
	EXPECT_TRUE (tree->addToObjectList ("pointed", &pointed, false));
	EXPECT_EQ (pointed.getRefCount (), 1);

	// A snapshot item stands for its object; the class filter still advances.
	Tree state = newTree ();
	state->setInt64 ("number", 3);
	state->addRef ();
	tree->addToObjectList ("owned", new FXmlInstance (1, "TreeThing", state), true);
	tree->addToObjectList ("owned", new CmString ("text"), true);

	CmObject* first = tree->getNextFromObjectList ("owned");
	EXPECT_EQ (first, owned);
	EXPECT_EQ (owned->getRefCount (), 2);
	first->release ();
	CmObject* made = tree->getNextFromObjectList ("owned", "TreeThing");
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (static_cast<TreeThing*> (made)->number, 3);
	made->release ();
	EXPECT_EQ (tree->getNextFromObjectList ("owned", "TreeThing"), nullptr);  // the text
	EXPECT_EQ (tree->getNextFromObjectList ("owned"), nullptr);               // the end
	EXPECT_EQ (tree->getNextFromObjectList ("owned"), owned);                 // from the start
	owned->release ();
	EXPECT_EQ (tree->getNextFromObjectList ("missing"), nullptr);
}

TEST (FAttributes, FindStoredStateLooksFromTheFirstItem)
{
	Tree tree = newTree ();
	Tree first = newTree ();
	Tree second = newTree ();
	first->addRef ();
	second->addRef ();
	tree->addToObjectList ("objects", new TreeThing, true);
	tree->addToObjectList ("objects", new FXmlInstance (1, "Alpha", first), true);
	tree->addToObjectList ("objects", new FXmlInstance (2, "Beta", second), true);
	tree->addToObjectList ("objects", new TreeThing (9), true);

	tree->getNextFromObjectList ("objects")->release ();
	EXPECT_EQ (tree->findStoredState ("objects", "Beta"), second.get ());
	// The position is behind the item found.
	CmObject* next = tree->getNextFromObjectList ("objects");
	ASSERT_NE (next, nullptr);
	EXPECT_EQ (static_cast<TreeThing*> (next)->number, 9);
	next->release ();
	EXPECT_EQ (tree->findStoredState ("objects"), first.get ());
	EXPECT_EQ (tree->findStoredState ("objects", "Gamma"), nullptr);
	next = tree->getNextFromObjectList ("objects");  // back at the first item
	ASSERT_NE (next, nullptr);
	EXPECT_EQ (static_cast<TreeThing*> (next)->number, 0);
	next->release ();
	EXPECT_EQ (tree->findStoredState ("missing"), nullptr);
}

TEST (FAttributes, SubListsHandTreesOverWithTheirReferences)
{
	Tree tree = newTree ();
	auto* nested = new FAttributes;
	nested->setInt64 ("n", 1);
	EXPECT_TRUE (tree->addToSubList ("subs", nested));
	EXPECT_EQ (nested->getRefCount (), 1);
	EXPECT_FALSE (tree->addToSubList ("subs", nullptr));

	TreeThing thing (5);
	EXPECT_TRUE (tree->storeObjectToSubList ("subs", &thing, false));
	thing.refuseStore = true;
	EXPECT_FALSE (tree->storeObjectToSubList ("subs", &thing, false));
	EXPECT_EQ (tree->getListCount ("subs"), 2);

	FAttributes* got = tree->getNextFromSubList ("subs");
	EXPECT_EQ (got, nested);
	EXPECT_EQ (nested->getRefCount (), 2);
	got->release ();
	TreeThing restored;
	EXPECT_TRUE (tree->restoreNextObjectFromSubList ("subs", &restored));
	EXPECT_EQ (restored.number, 5);
	EXPECT_FALSE (tree->restoreNextObjectFromSubList ("subs", &restored));  // the end
	EXPECT_EQ (tree->getNextFromSubList ("subs"), nested);  // from the start
	nested->release ();
	EXPECT_EQ (tree->getNextFromSubList ("missing"), nullptr);
}

TEST (FAttributes, RewindingReachesNestedTreesAndSubLists)
{
	Tree tree = newTree ();
	auto* nested = new FAttributes;
	nested->addToIntList ("deep", 1);
	nested->addToIntList ("deep", 2);
	tree->setObject ("nested", nested, true);
	auto* inSubList = new FAttributes;
	inSubList->addToIntList ("deeper", 3);
	inSubList->addToIntList ("deeper", 4);
	tree->addToSubList ("subs", inSubList);
	tree->addToIntList ("top", 5);
	tree->addToIntList ("top", 6);

	int64 item = 0;
	nested->getNextFromIntList ("deep", item);
	inSubList->getNextFromIntList ("deeper", item);
	tree->getNextFromIntList ("top", item);
	tree->getNextFromSubList ("subs")->release ();

	EXPECT_EQ (tree->rewindList ("top"), 0);
	EXPECT_EQ (tree->rewindList ("nested"), 1);  // no list
	EXPECT_EQ (tree->rewindList ("missing"), 1);
	ASSERT_TRUE (tree->getNextFromIntList ("top", item));
	EXPECT_EQ (item, 5);

	EXPECT_EQ (tree->rewindAllLists (), 0);
	ASSERT_TRUE (tree->getNextFromIntList ("top", item));
	EXPECT_EQ (item, 5);
	ASSERT_TRUE (nested->getNextFromIntList ("deep", item));
	EXPECT_EQ (item, 1);
	ASSERT_TRUE (inSubList->getNextFromIntList ("deeper", item));
	EXPECT_EQ (item, 3);
	FAttributes* first = tree->getNextFromSubList ("subs");
	EXPECT_EQ (first, inSubList);
	first->release ();
}

//------------------------------------------------------------------------
// Byte blocks
//------------------------------------------------------------------------

TEST (FAttributes, ByteBlocksAreCopiedOrReferred)
{
	Tree tree = newTree ();
	uint8 bytes[4] = {1, 2, 3, 4};
	EXPECT_EQ (tree->setBinary ("copy", bytes, 4, true), 0);
	EXPECT_EQ (tree->setBinary ("refer", bytes, 4, false), 0);
	EXPECT_TRUE (tree->getTable ().getObjectOfClass ("copy", "CmBuffer"));
	EXPECT_TRUE (tree->getTable ().getObjectOfClass ("refer", "FAttrBuffer"));
	EXPECT_NE (tree->getBinaryData ("copy"), bytes);
	EXPECT_EQ (tree->getBinaryData ("refer"), bytes);
	bytes[0] = 9;

	uint8 out[5] = {0, 0, 0, 0, 0};
	EXPECT_EQ (tree->getBinarySize ("copy"), 4u);
	EXPECT_EQ (tree->getBinary ("copy", out, 4), 0);
	EXPECT_EQ (out[0], 1);
	EXPECT_EQ (tree->getBinary ("refer", out, 2), 0);
	EXPECT_EQ (out[0], 9);
	EXPECT_EQ (out[2], 3);

	uint8 untouched[5] = {7, 7, 7, 7, 7};
	EXPECT_EQ (tree->getBinary ("copy", untouched, 5), 1);
	EXPECT_EQ (untouched[0], 7);
	tree->setInt64 ("number", 1);
	EXPECT_EQ (tree->getBinary ("number", untouched, 1), 1);
	EXPECT_EQ (tree->getBinarySize ("number"), 0u);
	EXPECT_EQ (tree->getBinaryData ("missing"), nullptr);

	// A memory stream counts with its content; a CmBuffer with its whole block.
	auto* stream = new FMemoryStream;
	stream->writeRaw ("abc", 3);
	tree->setObject ("stream", stream, true);
	EXPECT_EQ (tree->getBinarySize ("stream"), 3u);
	EXPECT_EQ (tree->getBinaryData ("stream"), stream->getData ());
	auto* buffer = new CmBuffer (16);
	buffer->setUsedSize (2);
	tree->setObject ("buffer", buffer, true);
	EXPECT_EQ (tree->getBinarySize ("buffer"), 16u);
}

//------------------------------------------------------------------------
// Whole trees
//------------------------------------------------------------------------

// A memory stream over 16 real bytes that says it holds 4 GiB more: a size
// cut to 32 bits is 16, so a writer that cuts it writes 16 bytes and reports
// the block saved. Its class is the memory stream's own.
class ClaimingStream: public FMemoryStream
{
public:
	explicit ClaimingStream (int64 claimed)
	{
		std::memset (real, 0xAB, sizeof (real));
		data = real;
		allocated = size = claimed;
		ownsMemory = false;
	}
	~ClaimingStream () override
	{
		data = nullptr;
		allocated = size = 0;
	}

private:
	uint8 real[16];
};

// A byte block larger than the size it is stored or handed on with is
// refused, never cut and reported done: the tree hands out a block's bytes
// and the text form stores them up to a 32-bit size, the binary form up to
// its int32 count. Nothing of a refused block is read.
TEST (FAttributes, ABlockLargerThanItsStoredSizeIsRefusedNotCut)
{
	const struct
	{
		int64 size;
		bool handedOn;  // within 32 bits: the tree hands it out, the text form stores it
	} cases[] = {
	    {(int64 (1) << 32) + 16, false},
	    {int64 (INT32_MAX) + 1, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.size);
		Tree tree = newTree ();
		tree->setObject ("block", new ClaimingStream (c.size), true);
		TRefHolder<FMemoryStream> binary (new FMemoryStream, false);
		CmOffsetArchive archive (binary, true, nullptr);
		EXPECT_FALSE (tree->writeToStream (archive));
		if (c.handedOn)
		{
			EXPECT_EQ (tree->getBinarySize ("block"), uint32 (c.size));
			continue;
		}
		TRefHolder<FMemoryStream> text (new FMemoryStream, false);
		FAttrXmlContext context (text, true);
		EXPECT_FALSE (writeAttributesXml (context, "Cfg", tree));
		EXPECT_EQ (tree->getBinarySize ("block"), 0u);
		EXPECT_EQ (tree->getBinaryData ("block"), nullptr);
		uint8 sixteen[16];
		EXPECT_EQ (tree->getBinary ("block", sixteen, 16), kResultFalse);
	}
}

TEST (FAttributes, CloneCopiesEntriesExceptThoseMarkedNotToBeCopied)
{
	Tree tree = newTree ();
	tree->setInt64 ("kept", 1);
	tree->getTable ().setInt ("skipped", 2, FAttributeTable::kMarkNotCopied);
	auto* adopted = new TreeThing (3);
	tree->setObject ("adopted", adopted, true);
	TreeThing pointed;
	tree->setObject ("pointed", &pointed, false);
	tree->addToIntList ("list", 4);

	TRefHolder<CmObject> copy (tree->clone (), false);
	ASSERT_TRUE (copy->isA ("FAttributes"));
	auto* clone = static_cast<FAttributes*> (copy.get ());
	EXPECT_EQ (namesOf (*clone), (std::vector<std::string> {"kept", "adopted", "pointed", "list"}));
	CmObject* cloned = clone->getTable ().getObjectOfClass ("adopted");
	EXPECT_NE (cloned, adopted);
	EXPECT_EQ (static_cast<TreeThing*> (cloned)->number, 3);
	EXPECT_EQ (clone->getTable ().getObjectOfClass ("pointed"), &pointed);
	clone->setInt64 ("kept", 5);
	EXPECT_EQ (tree->getInt64 ("kept"), 1);
	int64 item = 0;
	EXPECT_TRUE (clone->getNextFromIntList ("list", item));
	EXPECT_EQ (item, 4);
}

TEST (FAttributes, SharedCollectionsShowChangesInBothTrees)
{
	Tree tree = newTree ();
	Tree other = newTree ();
	other->setInt64 ("gone", 1);
	EXPECT_TRUE (tree->copyTo (other));
	EXPECT_FALSE (other->contains ("gone"));
	tree->setInt64 ("added", 2);
	EXPECT_EQ (other->getInt64 ("added"), 2);
	other->setString8 ("back", "text");
	EXPECT_TRUE (tree->contains ("back"));
	EXPECT_TRUE (tree->copyTo (tree));
	EXPECT_TRUE (tree->copyTo (other));  // already shared: nothing changes
	EXPECT_TRUE (tree->contains ("added"));
	EXPECT_FALSE (tree->copyTo (nullptr));

	Tree third = newTree ();
	EXPECT_TRUE (third->restoreAttributes (tree));  // copyFrom
	EXPECT_TRUE (third->contains ("back"));
	Tree fourth = newTree ();
	EXPECT_TRUE (tree->storeAttributes (fourth));  // copyTo
	third->removeAll ();
	EXPECT_FALSE (fourth->contains ("back"));
	EXPECT_FALSE (tree->contains ("added"));
}

// A tree that held itself, directly or through members, sub lists or a tree
// sharing its entries, would be written and copied without end.
TEST (FAttributes, NoEntryMayLeadBackToItsOwnTree)
{
	Tree tree = newTree ();
	tree->setInt64 ("n", 1);
	Tree member = newTree ();
	ASSERT_TRUE (tree->setObject ("member", member, false));
	Tree inList = newTree ();
	ASSERT_TRUE (member->addToSubList ("items", inList));
	inList->addRef ();  // the list's
	Tree sharing = newTree ();
	ASSERT_TRUE (tree->copyTo (sharing));

	struct Case
	{
		const char* note;
		bool (*close) (FAttributes& to, FAttributes* back);
		FAttributes* to;
		FAttributes* back;
	};
	auto setObject = [] (FAttributes& to, FAttributes* back) { return to.setObject ("back", back, false); };
	auto subList = [] (FAttributes& to, FAttributes* back) {
		bool added = to.addToSubList ("back", back);
		if (added)
			back->addRef ();  // the list's
		return added;
	};
	auto setValue = [] (FAttributes& to, FAttributes* back) {
		TaggedValue value;
		value.assign (static_cast<FUnknown*> (static_cast<FObject*> (back)));
		return to.setValue ("back", &value) == kResultOk;
	};
	auto appendValue = [] (FAttributes& to, FAttributes* back) {
		TaggedValue value;
		value.assign (static_cast<FUnknown*> (static_cast<FObject*> (back)));
		return to.appendValue ("back", &value) == kResultOk;
	};
	const Case cases[] = {
	    {"itself as a member", setObject, tree, tree},
	    {"itself in a sub list", subList, tree, tree},
	    {"itself as a value", setValue, tree, tree},
	    {"itself appended", appendValue, tree, tree},
	    {"its holder as a member's member", setObject, member, tree},
	    {"its holder in a listed tree", subList, inList, tree},
	    {"a tree sharing its entries", setObject, tree, sharing},
	    {"the holder of a tree sharing its holder's entries", setObject, inList, sharing},
	};
	for (const Case& c : cases)
	{
		EXPECT_FALSE (c.close (*c.to, c.back)) << c.note;
		EXPECT_FALSE (c.to->contains ("back")) << c.note;
	}
	// Trees that do not lead back are taken as before.
	Tree other = newTree ();
	EXPECT_TRUE (setObject (*inList, other)) << "a tree of its own";
	Tree third = newTree ();
	EXPECT_TRUE (setObject (*third, member)) << "a tree held elsewhere too";
}

//------------------------------------------------------------------------
// IAttributeAccess
//------------------------------------------------------------------------

TEST (FAttributes, AnswersTheAttributeAccessInterface)
{
	Tree tree = newTree ();
	IAttributeAccess* access = nullptr;
	ASSERT_EQ (tree->queryInterface (IAttributeAccess::iid, reinterpret_cast<void**> (&access)), kResultOk);
	EXPECT_EQ (access, static_cast<IAttributeAccess*> (tree.get ()));
	EXPECT_EQ (tree->getRefCount (), 2);
	access->release ();
	EXPECT_EQ (castToCmObject (access), tree.get ());

	for (FUnknown* created : {ClassFactory::instance ()->createInstanceByID (IAttributeAccess::iid),
	                          ClassFactory::instance ()->createInstance ("FAttributes"),
	                          ClassFactory::instance ()->createInstance ("Attributes")})
	{
		ASSERT_NE (created, nullptr);
		CmObject* object = castToCmObject (created);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA ("FAttributes"));
		EXPECT_EQ (object->getMetaClass (), &FAttributes::metaClass);
		created->release ();
	}
}

TEST (FAttributes, SetValueStoresByKind)
{
	Tree tree = newTree ();
	IAttributeAccess* access = tree;
	TaggedValue value;
	value.assign (int64 (7));
	EXPECT_EQ (access->setValue ("int", &value), 0);
	value.assign (1.5);
	EXPECT_EQ (access->setValue ("float", &value), 0);
	value.assign ("narrow");
	EXPECT_EQ (access->setValue ("narrow", &value), 0);
	value.assign (u"wide");
	EXPECT_EQ (access->setValue ("wide", &value), 0);
	EXPECT_EQ (tree->getInt64 ("int"), 7);
	EXPECT_EQ (tree->getDouble ("float"), 1.5);
	EXPECT_STREQ (tree->getString8Ptr ("narrow"), "narrow");
	EXPECT_NE (tree->getString8Ptr ("narrow"), value.asText8 ());  // copied
	EXPECT_TRUE (tree->getTable ().find ("wide")->isWide ());

	value.assign (static_cast<const char8*> (nullptr));
	EXPECT_EQ (access->setValue ("narrow", &value), 1);
	EXPECT_FALSE (tree->contains ("narrow"));
	value.empty ();
	EXPECT_EQ (access->setValue ("empty", &value), 1);

	// An owned object passes its reference to the tree; a lent one is pointed to.
	auto* thing = new TreeThing;
	value.assign (static_cast<FUnknown*> (static_cast<FObject*> (thing)));
	value.setHoldsOwnCopy (true);
	EXPECT_EQ (access->setValue ("owned", &value), 0);
	EXPECT_FALSE (value.holdsOwnCopy ());
	EXPECT_EQ (tree->getTable ().find ("owned")->getFlags (), V::kObject | V::kAdopted);
	value.assign (static_cast<FUnknown*> (static_cast<FObject*> (thing)));
	EXPECT_EQ (access->setValue ("lent", &value), 0);
	EXPECT_EQ (tree->getTable ().find ("lent")->getFlags (), V::kObject);
	EXPECT_EQ (thing->getRefCount (), 1);
	value.assign (static_cast<FUnknown*> (nullptr));
	EXPECT_EQ (access->setValue ("none", &value), 1);
	EXPECT_FALSE (tree->contains ("none"));
}

TEST (FAttributes, GetValueLendsWhatTheTreeHolds)
{
	Tree tree = newTree ();
	tree->setInt64 ("int", -3);
	tree->setFloat ("float", 0.5);
	tree->setString8 ("narrow", "n");
	tree->setString16 ("wide", u"w");
	TreeThing thing;
	tree->setObject ("object", &thing, false);
	tree->setInt64 ("interface", 0);
	tree->getTable ().find ("interface")->setInterface (static_cast<FObject*> (&thing), 0);
	tree->setObject ("null", nullptr, false);

	TaggedValue value;
	ASSERT_EQ (tree->getValue ("int", &value), 0);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kInteger);
	EXPECT_EQ (value.asInteger (), -3);
	ASSERT_EQ (tree->getValue ("float", &value), 0);
	EXPECT_EQ (value.asDouble (), 0.5);
	ASSERT_EQ (tree->getValue ("narrow", &value), 0);
	EXPECT_EQ (value.asText8 (), tree->getString8Ptr ("narrow"));
	EXPECT_FALSE (value.holdsOwnCopy ());
	ASSERT_EQ (tree->getValue ("wide", &value), 0);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText16);
	ASSERT_EQ (tree->getValue ("object", &value), 0);
	EXPECT_EQ (castToCmObject (value.asObject ()), &thing);
	EXPECT_EQ (thing.getRefCount (), 1);

	value.assign (int64 (11));
	for (const char8* refused : {"missing", "interface", "null"})
	{
		EXPECT_EQ (tree->getValue (refused, &value), 1) << refused;
		EXPECT_EQ (value.asInteger (), 11) << refused;
	}
	tree->setInt64 ("id", 0);
	tree->getTable ().find ("id")->setId (5);
	EXPECT_EQ (tree->getValue ("id", &value), 1);
}

TEST (FAttributes, AppendValueAddsToTheListOfItsKind)
{
	Tree tree = newTree ();
	IAttributeAccess* access = tree;
	TaggedValue value;
	value.assign (int64 (1));
	EXPECT_EQ (access->appendValue ("ints", &value), 0);
	value.assign (2.5);
	EXPECT_EQ (access->appendValue ("floats", &value), 0);
	value.assign (u"wide");
	EXPECT_EQ (access->appendValue ("texts", &value), 0);
	value.assign ("narrow");
	EXPECT_EQ (access->appendValue ("texts", &value), 0);
	EXPECT_EQ (tree->getListCount ("texts"), 2);

	// A list that does not own its texts refuses narrow ones.
	tree->addToStringList ("lent", u"x", false);
	EXPECT_EQ (access->appendValue ("lent", &value), 1);
	EXPECT_EQ (tree->getListCount ("lent"), 1);

	auto* nested = new FAttributes;
	value.assign (static_cast<FUnknown*> (static_cast<FObject*> (nested)));
	value.setHoldsOwnCopy (true);
	EXPECT_EQ (access->appendValue ("subs", &value), 0);
	EXPECT_FALSE (value.holdsOwnCopy ());
	EXPECT_EQ (nested->getRefCount (), 1);  // the sub list's
	EXPECT_EQ (tree->getListCount ("subs"), 1);

	auto* owned = new TreeThing;
	value.assign (static_cast<FUnknown*> (static_cast<FObject*> (owned)));
	value.setHoldsOwnCopy (true);
	EXPECT_EQ (access->appendValue ("objects", &value), 0);
	EXPECT_EQ (owned->getRefCount (), 1);
	EXPECT_TRUE (static_cast<FObjectList*> (tree->getTable ().getObjectOfClass ("objects"))->isOwning ());

	// A lent object into the owning list is refused, and the value keeps what it had.
	TreeThing lent;
	value.assign (static_cast<FUnknown*> (static_cast<FObject*> (&lent)));
	EXPECT_EQ (access->appendValue ("objects", &value), 1);
	EXPECT_EQ (tree->getListCount ("objects"), 1);
	value.assign (static_cast<FUnknown*> (nullptr));
	EXPECT_EQ (access->appendValue ("objects", &value), 1);

	// An interface that is no framework object is not appended; an owned one
	// stays the value's to release.
	ForeignObject foreign;
	foreign.addRef ();
	value.assign (&foreign);
	value.setHoldsOwnCopy (true);
	EXPECT_EQ (access->appendValue ("foreign", &value), 1);
	EXPECT_FALSE (tree->contains ("foreign"));
	value.empty ();
	EXPECT_EQ (foreign.references, 1u);
}

TEST (FAttributes, SetValueWrapsAnInterfaceOutsideTheFramework)
{
	Tree tree = newTree ();
	ForeignObject foreign;
	TaggedValue value;
	value.assign (&foreign);
	EXPECT_EQ (tree->setValue ("foreign", &value), 0);
	EXPECT_EQ (foreign.references, 2u);  // the wrapper's
	CmObject* stored = tree->getTable ().find ("foreign")->getObject ();
	ASSERT_NE (stored, nullptr);
	EXPECT_TRUE (stored->isKindOf ("CmDelegatingUnknown"));
	FUnknown* reached = nullptr;
	ASSERT_EQ (stored->queryInterface (FUnknown::iid, reinterpret_cast<void**> (&reached)), kResultOk);
	EXPECT_EQ (reached, &foreign);
	reached->release ();
	tree->remove ("foreign");
	EXPECT_EQ (foreign.references, 1u);
}

TEST (FAttributes, TakeNextValueWalksEveryKindOfList)
{
	Tree tree = newTree ();
	tree->addToIntList ("ints", 4);
	tree->addToFloatList ("floats", 0.5);
	tree->addToStringList ("texts", u"t", true);
	auto* nested = new FAttributes;
	tree->addToSubList ("subs", nested);
	tree->addToObjectList ("objects", new CmString (u"wide text"), true);
	tree->addToObjectList ("objects", new CmString ("narrow text"), true);
	tree->addToObjectList ("objects", new TreeThing (8), true);

	TaggedValue value;
	ASSERT_EQ (tree->takeNextValue ("ints", &value), 0);
	EXPECT_EQ (value.asInteger (), 4);
	EXPECT_EQ (tree->takeNextValue ("ints", &value), 1);
	ASSERT_EQ (tree->takeNextValue ("floats", &value), 0);
	EXPECT_EQ (value.asDouble (), 0.5);
	ASSERT_EQ (tree->takeNextValue ("texts", &value), 0);
	EXPECT_EQ (wide (value.asText16 ()), u"t");
	EXPECT_FALSE (value.holdsOwnCopy ());

	ASSERT_EQ (tree->takeNextValue ("subs", &value), 0);
	EXPECT_EQ (castToCmObject (value.asObject ()), nested);
	EXPECT_TRUE (value.holdsOwnCopy ());
	EXPECT_EQ (nested->getRefCount (), 2);
	value.empty ();
	EXPECT_EQ (nested->getRefCount (), 1);

	// Texts of CmString items move into the value, which owns them.
	ASSERT_EQ (tree->takeNextValue ("objects", &value), 0);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText16);
	EXPECT_TRUE (value.holdsOwnCopy ());
	EXPECT_EQ (wide (value.asText16 ()), u"wide text");
	ASSERT_EQ (tree->takeNextValue ("objects", &value), 0);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText8);
	EXPECT_STREQ (value.asText8 (), "narrow text");
	ASSERT_EQ (tree->takeNextValue ("objects", &value), 0);
	CmObject* thing = castToCmObject (value.asObject ());
	ASSERT_NE (thing, nullptr);
	EXPECT_EQ (static_cast<TreeThing*> (thing)->number, 8);
	EXPECT_EQ (thing->getRefCount (), 2);
	value.empty ();
	EXPECT_EQ (tree->takeNextValue ("objects", &value), 1);
	EXPECT_EQ (tree->takeNextValue ("missing", &value), 1);
}

//------------------------------------------------------------------------
// Detaching
//------------------------------------------------------------------------

TEST (FAttributes, DetachReplacesLiveObjectsBySnapshots)
{
	Tree tree = newTree ();
	auto* shared = new TreeThing (6);
	shared->addRef ();  // the test's, besides the one the tree adopts
	tree->setObject ("first", shared, true);
	tree->setObject ("second", shared, false);
	tree->addToObjectList ("list", shared, false);
	tree->addToObjectList ("list", new TreeThing (7), false);  // not owned: released below
	CmObject* listed = static_cast<FObjectList*> (tree->getTable ().getObjectOfClass ("list"))->at (1);

	ASSERT_TRUE (tree->detach ());
	auto* instance = objectCast<FXmlInstance> (tree->getTable ().getObjectOfClass ("first"));
	ASSERT_NE (instance, nullptr);
	EXPECT_STREQ (instance->getClassName (), "TreeThing");
	EXPECT_NE (instance->getId (), 0u);
	ASSERT_NE (instance->getAttributes (), nullptr);
	EXPECT_EQ (instance->getAttributes ()->getInt64 ("number"), 6);
	EXPECT_EQ (tree->getTable ().find ("first")->getFlags (), V::kObject | V::kAdopted);

	// The same object met again is a reference to the first snapshot, with its number.
	auto* reference = objectCast<FXmlReference> (tree->getTable ().getObjectOfClass ("second"));
	ASSERT_NE (reference, nullptr);
	EXPECT_EQ (reference->getTarget (), instance);
	EXPECT_EQ (reference->getId (), instance->getId ());

	auto* list = static_cast<FObjectList*> (tree->getTable ().getObjectOfClass ("list"));
	EXPECT_TRUE (list->isOwning ());
	ASSERT_EQ (list->getCount (), 2);
	EXPECT_EQ (static_cast<FXmlObject*> (list->at (0))->getId (), instance->getId ());
	auto* other = objectCast<FXmlInstance> (list->at (1));
	ASSERT_NE (other, nullptr);
	EXPECT_NE (other->getId (), instance->getId ());

	// The tree no longer holds the live objects; asking for one makes a new one.
	EXPECT_EQ (shared->getRefCount (), 1);
	listed->release ();
	CmObject* made = tree->getObject ("second", "TreeThing");
	ASSERT_NE (made, nullptr);
	EXPECT_NE (made, shared);
	EXPECT_EQ (static_cast<TreeThing*> (made)->number, 6);
	EXPECT_EQ (tree->getObject ("first"), made);
	made->release ();
	made->release ();
	shared->release ();
}

TEST (FAttributes, DetachTakesTextsBlocksAndListsOverAsItsOwn)
{
	char8 text[] = "borrowed";
	char16 listText[] = u"item";
	uint8 bytes[3] = {1, 2, 3};
	Tree tree = newTree ();
	tree->setString8 ("text", text, false);
	tree->setBinary ("bytes", bytes, 3, false);
	auto* buffer = new CmBuffer (bytes, 3);
	tree->setObject ("buffer", buffer, true);
	tree->addToStringList ("texts", listText, false);
	tree->addToIntList ("ints", 1);
	tree->addToIntList ("ints", 2);
	int64 item = 0;
	tree->getNextFromIntList ("ints", item);
	auto* nested = new FAttributes;
	nested->setString16 ("deep", listText, false);
	tree->setObject ("nested", nested, true);
	auto* stored = new FXmlReference (uint64 (77));
	tree->setObject ("stored", stored, true);
	TreeThing interfaceThing;
	tree->setInt64 ("interface", 0);
	tree->getTable ().find ("interface")->setInterface (static_cast<FObject*> (&interfaceThing), 0);

	ASSERT_TRUE (tree->detach ());
	text[0] = 'X';
	listText[0] = u'X';
	bytes[0] = 9;
	EXPECT_STREQ (tree->getString8Ptr ("text"), "borrowed");
	EXPECT_EQ (wide (nested->getStringPtr ("deep")), u"item");
	String out;
	ASSERT_TRUE (tree->getNextFromStringList ("texts", out));
	EXPECT_EQ (wide (out.text16 ()), u"item");

	EXPECT_TRUE (tree->getTable ().getObjectOfClass ("bytes", "FMemoryStream"));
	EXPECT_EQ (tree->getBinarySize ("bytes"), 3u);
	EXPECT_EQ (static_cast<const uint8*> (tree->getBinaryData ("bytes"))[0], 1);
	// A block of the tree's own is held shared from now on.
	EXPECT_EQ (tree->getTable ().find ("buffer")->getFlags (), V::kObject | V::kShared);
	EXPECT_EQ (buffer->getRefCount (), 1);

	ASSERT_TRUE (tree->getNextFromIntList ("ints", item));  // rewound
	EXPECT_EQ (item, 1);
	EXPECT_EQ (tree->getTable ().getObjectOfClass ("stored"), stored);
	EXPECT_EQ (tree->getTable ().find ("interface")->getType (), V::kInterface);
}

TEST (FAttributes, DetachStopsAtAnObjectThatCannotStoreItself)
{
	Tree tree = newTree ();
	char8 text[] = "early";
	tree->setString8 ("early", text, false);
	TreeThing refusing;
	refusing.refuseStore = true;
	tree->setObject ("refusing", &refusing, false);
	char8 late[] = "late";
	tree->setString8 ("late", late, false);

	EXPECT_FALSE (tree->detach ());
	EXPECT_NE (tree->getString8Ptr ("early"), text);  // done before the stop
	EXPECT_EQ (tree->getTable ().getObjectOfClass ("refusing"), &refusing);
	EXPECT_EQ (tree->getString8Ptr ("late"), late);  // not reached

	// Stored into a sub list, a tree that cannot be detached is kept all the same.
	TreeThing holder (1);
	holder.hold (&refusing);
	EXPECT_TRUE (tree->storeObjectToSubList ("subs", &holder, true));
	EXPECT_EQ (tree->getListCount ("subs"), 1);
}

TEST (FAttributes, DetachEndsOnObjectsThatReachThemselves)
{
	auto* first = new TreeThing (1);
	auto* second = new TreeThing (2);
	first->hold (second);
	second->hold (first);
	Tree tree = newTree ();
	tree->setObject ("first", first, false);
	ASSERT_TRUE (tree->detach ());

	auto* instance = objectCast<FXmlInstance> (tree->getTable ().getObjectOfClass ("first"));
	ASSERT_NE (instance, nullptr);
	auto* secondInstance = objectCast<FXmlInstance> (instance->getAttributes ()->getTable ().getObjectOfClass ("other"));
	ASSERT_NE (secondInstance, nullptr);
	auto* back = objectCast<FXmlReference> (secondInstance->getAttributes ()->getTable ().getObjectOfClass ("other"));
	ASSERT_NE (back, nullptr);
	EXPECT_EQ (back->getTarget (), instance);

	// Break the cycles so that everything goes.
	back->setTarget (nullptr);
	first->other = nullptr;
	second->release ();
	second->other = nullptr;
	first->release ();
	first->release ();
	second->release ();
}

//------------------------------------------------------------------------
// Path lookups
//------------------------------------------------------------------------

TEST (FAttributes, PathsDescendIntoTreesSubListsAndSnapshots)
{
	Tree tree = newTree ();
	auto* a = new FAttributes;
	auto* b = new FAttributes;
	b->setInt64 ("value", 1);
	a->setObject ("b", b, true);
	tree->setObject ("a", a, true);
	auto* first = new FAttributes;
	first->setInt64 ("other", 2);
	auto* second = new FAttributes;
	second->setInt64 ("value", 3);
	tree->addToSubList ("subs", first);
	tree->addToSubList ("subs", second);
	auto* state = new FAttributes;
	state->setString8 ("value", "s");
	tree->addToObjectList ("objects", new FXmlInstance (1, "TreeThing", state), true);

	EXPECT_EQ (tree->findSubAttributes ("a"), a);
	EXPECT_EQ (tree->findSubAttributes ("a|b"), b);
	EXPECT_EQ (tree->findSubAttributes ("a|c"), nullptr);
	EXPECT_EQ (tree->findSubAttributes ("subs"), first);

	TaggedValue value;
	ASSERT_TRUE (tree->findValue ("a|b|value", &value));
	EXPECT_EQ (value.asInteger (), 1);
	ASSERT_TRUE (tree->findValue ("subs|value", &value));  // the second tree has it
	EXPECT_EQ (value.asInteger (), 3);
	ASSERT_TRUE (tree->findValue ("objects|value", &value));
	EXPECT_STREQ (value.asText8 (), "s");
	EXPECT_FALSE (tree->findValue ("a|value", &value));
	EXPECT_FALSE (tree->findValue ("missing|value", &value));
	EXPECT_EQ (tree->findSubAttributes (nullptr), nullptr);
}

} // namespace
