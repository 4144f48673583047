#include "base/fattributelist.h"

#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "failalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::u16string wide (const char16* text)
{
	return text ? std::u16string (text) : std::u16string (u"<null>");
}

// Counts its live instances; clones are marked.
class Item: public CmObject
{
public:
	explicit Item (int32 tag = 0) : tag (tag) { alive++; }
	~Item () override { alive--; }
	CmObject* clone () override
	{
		auto* copy = new Item (tag);
		copy->isClone = true;
		return copy;
	}

	int32 tag;
	bool isClone = false;
	static inline int32 alive = 0;
};

//------------------------------------------------------------------------
// Read position
//------------------------------------------------------------------------

TEST (FAttrList, ReadingCyclesThroughTheItems)
{
	FIntList list;
	int64 value = -1;
	EXPECT_FALSE (list.getNext (value));  // empty: nothing, position stays 0
	EXPECT_EQ (value, -1);

	list.add (10);
	list.add (20);
	EXPECT_EQ (list.getCount (), 2);
	ASSERT_TRUE (list.getNext (value));
	EXPECT_EQ (value, 10);
	ASSERT_TRUE (list.getNext (value));
	EXPECT_EQ (value, 20);
	EXPECT_FALSE (list.getNext (value));  // past the end: back to the start
	EXPECT_EQ (value, 20);
	ASSERT_TRUE (list.getNext (value));
	EXPECT_EQ (value, 10);

	// A reader that stops early leaves the position for the next one.
	ASSERT_TRUE (list.getNext (value));
	EXPECT_EQ (value, 20);
	list.rewind ();
	ASSERT_TRUE (list.getNext (value));
	EXPECT_EQ (value, 10);
}

TEST (FIntList, NarrowReadsKeepTheLowBits)
{
	FIntList list;
	list.add (70000);
	list.add ((int64 (1) << 32) | 1);
	list.add (-1);
	list.add (INT64_MIN);

	int16 small = 0;
	ASSERT_TRUE (list.getNext (small));
	EXPECT_EQ (small, 4464);
	list.rewind ();
	int32 medium = 0;
	list.getNext (medium);
	EXPECT_EQ (medium, 70000);
	ASSERT_TRUE (list.getNext (medium));
	EXPECT_EQ (medium, 1);
	ASSERT_TRUE (list.getNext (small));
	EXPECT_EQ (small, -1);
	ASSERT_TRUE (list.getNext (medium));
	EXPECT_EQ (medium, 0);
}

TEST (FIntList, StorageGrowsAndRefusesWhenItCannot)
{
	FIntList list;
	for (int32 i = 0; i < 10; i++)
		ASSERT_TRUE (list.add (i));
	{
		FailAllocations fail (1);
		EXPECT_FALSE (list.add (10));  // the eleventh item needs new storage
	}
	EXPECT_EQ (list.getCount (), 10);
	for (int32 i = 10; i < 25; i++)
		ASSERT_TRUE (list.add (i));
	int64 value = 0;
	for (int32 i = 0; i < 25; i++)
	{
		ASSERT_TRUE (list.getNext (value));
		EXPECT_EQ (value, i);
	}
}

TEST (FAttrList, NumberListsTakeManyValuesAtOnceOrNone)
{
	FIntList ints;
	ints.add (1);
	int64 more[25];
	for (int32 i = 0; i < 25; i++)
		more[i] = 100 + i;
	{
		FailAllocations fail (1);
		EXPECT_FALSE (ints.add (more, 25));  // beyond the first ten slots
	}
	EXPECT_EQ (ints.getCount (), 1);
	EXPECT_TRUE (ints.add (more, 0));
	ASSERT_TRUE (ints.add (more, 25));
	EXPECT_EQ (ints.getCount (), 26);
	int64 value = 0;
	ASSERT_TRUE (ints.getNext (value));
	EXPECT_EQ (value, 1);
	for (int32 i = 0; i < 25; i++)
	{
		ASSERT_TRUE (ints.getNext (value));
		EXPECT_EQ (value, 100 + i);
	}

	FFloatList floats;
	const double halves[] = {0.5, 1.5, 2.5};
	ASSERT_TRUE (floats.add (halves, 3));
	ASSERT_TRUE (floats.add (9.5));
	double number = 0;
	for (double expected : {0.5, 1.5, 2.5, 9.5})
	{
		ASSERT_TRUE (floats.getNext (number));
		EXPECT_EQ (number, expected);
	}
}

TEST (FAttrList, NumberListCopiesKeepItemsAndPosition)
{
	FFloatList floats;
	floats.add (0.5);
	floats.add (1.5);
	floats.add (2.5);
	double number = 0;
	floats.getNext (number);
	auto* floatCopy = static_cast<FFloatList*> (floats.clone ());
	ASSERT_TRUE (floatCopy->isA ("FFloatList"));
	ASSERT_TRUE (floatCopy->getNext (number));
	EXPECT_EQ (number, 1.5);  // continues where the original stood
	floats.add (3.5);
	EXPECT_EQ (floatCopy->getCount (), 3);
	floatCopy->release ();

	FIntList ints;
	ints.add (7);
	FIntList intCopy (ints);
	int64 value = 0;
	ASSERT_TRUE (intCopy.getNext (value));
	EXPECT_EQ (value, 7);
	EXPECT_FALSE (intCopy.getNext (value));
}

//------------------------------------------------------------------------
// FStringList
//------------------------------------------------------------------------

TEST (FStringList, BorrowsOrCopiesTexts)
{
	const char16* first = u"first";
	const char16* second = u"second";
	FStringList list;
	EXPECT_FALSE (list.add (nullptr, false, false));
	EXPECT_EQ (list.getCount (), 0);
	list.add (first, false, false);
	list.add (second, false, false);
	EXPECT_FALSE (list.isOwning ());
	EXPECT_EQ (list.at (0), first);  // the caller's pointers themselves
	EXPECT_EQ (list.at (1), second);
	EXPECT_EQ (list.at (-1), nullptr);
	EXPECT_EQ (list.at (2), nullptr);

	String text;
	ASSERT_TRUE (list.getNext (text));
	EXPECT_TRUE (text.isWideString ());
	EXPECT_EQ (wide (text.text16 ()), u"first");
	EXPECT_EQ (list.getNext (), second);
	EXPECT_EQ (list.getNext (), nullptr);
	EXPECT_EQ (list.getNext (), first);  // rewound by the null
	EXPECT_EQ (list.at (0), first);      // at does not move the position
	ASSERT_TRUE (list.getNext (text));
	EXPECT_EQ (wide (text.text16 ()), u"second");
	EXPECT_FALSE (list.getNext (text));
	EXPECT_EQ (wide (text.text16 ()), u"second");  // left untouched

	FStringList owning (true);
	char16 buffer[] = u"copied";
	owning.add (buffer, true, false);
	buffer[0] = u'X';
	EXPECT_NE (owning.at (0), buffer);
	EXPECT_EQ (wide (owning.at (0)), u"copied");  // freed with the list
}

TEST (FStringList, CopiesOwnTheirTexts)
{
	char16 text[] = u"borrowed";
	auto* original = new FStringList (false);
	original->add (text, false, false);
	original->getNext ();
	auto* copy = static_cast<FStringList*> (original->clone ());
	EXPECT_TRUE (copy->isOwning ());
	EXPECT_NE (copy->at (0), text);
	original->release ();
	text[0] = u'X';
	EXPECT_EQ (wide (copy->getNext ()), u"borrowed");  // position 0 in a copy

	FStringList second (*copy);
	copy->release ();
	EXPECT_EQ (wide (second.at (0)), u"borrowed");

	FStringList list;
	list.add (text, false, false);
	list.makeOwnedCopies ();
	EXPECT_TRUE (list.isOwning ());
	EXPECT_NE (list.at (0), text);
	const char16* owned = list.at (0);
	list.makeOwnedCopies ();  // owning already: nothing
	EXPECT_EQ (list.at (0), owned);
}

TEST (FStringList, OwnedAndBorrowedTextsAreNeverMixed)
{
	char16 first[] = u"one";
	char16 second[] = u"two";
	FStringList list;
	list.add (first, false, false);
	// Copying into a list that borrowed: the earlier item becomes a copy, so
	// that the owning list never frees the caller's text.
	ASSERT_TRUE (list.add (second, true, false));
	EXPECT_TRUE (list.isOwning ());
	EXPECT_NE (list.at (0), first);
	EXPECT_EQ (wide (list.at (0)), u"one");

	// An owning list does not borrow: the text is copied.
	ASSERT_TRUE (list.add (first, false, false));
	EXPECT_NE (list.at (2), first);

	// A heap block handed over is taken as it is.
	String heap (u"handed over");
	auto* block = static_cast<const char16*> (heap.detachBuffer ());
	ASSERT_TRUE (list.add (block, false, true));
	EXPECT_EQ (list.at (3), block);  // freed with the list
}

TEST (FStringList, FailedCopyLeavesTheListAsItWas)
{
	char16 text[] = u"text";
	FStringList list;
	list.add (text, false, false);
	{
		FailAllocations fail (1);
		list.makeOwnedCopies ();
	}
	EXPECT_FALSE (list.isOwning ());
	EXPECT_EQ (list.at (0), text);
}

//------------------------------------------------------------------------
// FObjectList, FSubList
//------------------------------------------------------------------------

TEST (FObjectList, OwningListTakesOverAndHandsOutReferences)
{
	{
		FObjectList list (true);
		EXPECT_TRUE (list.isOwning ());
		auto* a = new Item (1);
		auto* b = new Item (2);
		list.add (a);  // the creation references go to the list
		list.add (b);
		EXPECT_FALSE (list.add (nullptr));
		EXPECT_EQ (a->getRefCount (), 1);

		CmObject* next = list.getNext ();
		EXPECT_EQ (next, a);
		EXPECT_EQ (a->getRefCount (), 2);
		next->release ();
		EXPECT_EQ (a->getRefCount (), 1);

		CmObject* plain = nullptr;
		ASSERT_TRUE (list.getNext (plain));
		EXPECT_EQ (plain, b);
		EXPECT_EQ (b->getRefCount (), 1);
		EXPECT_FALSE (list.getNext (plain));
		EXPECT_EQ (plain, b);
		CmObject* again = list.getNext ();
		EXPECT_EQ (again, a);
		again->release ();
		EXPECT_EQ (Item::alive, 2);
	}
	EXPECT_EQ (Item::alive, 0);  // released with the list

	FObjectList empty;
	EXPECT_EQ (empty.getNext (), nullptr);
	CmObject* none = nullptr;
	EXPECT_FALSE (empty.getNext (none));
}

TEST (FObjectList, CopiesOfOwningListsCloneTheObjects)
{
	Item kept (5);
	FObjectList plain;
	EXPECT_FALSE (plain.isOwning ());
	plain.add (&kept);
	plain.getNext ();  // one reference for us, given back below
	kept.release ();
	auto* plainCopy = static_cast<FObjectList*> (plain.clone ());
	EXPECT_FALSE (plainCopy->isOwning ());
	CmObject* first = nullptr;
	EXPECT_FALSE (plainCopy->getNext (first));  // the position came along
	ASSERT_TRUE (plainCopy->getNext (first));
	EXPECT_EQ (first, &kept);
	plainCopy->release ();
	EXPECT_EQ (kept.getRefCount (), 1);

	FObjectList owning (true);
	owning.add (new Item (6));
	FObjectList owningCopy (owning);
	EXPECT_TRUE (owningCopy.isOwning ());
	CmObject* cloned = nullptr;
	ASSERT_TRUE (owningCopy.getNext (cloned));
	EXPECT_TRUE (static_cast<Item*> (cloned)->isClone);
	EXPECT_EQ (static_cast<Item*> (cloned)->tag, 6);
}

TEST (FSubList, IsAnOwningListOfTreesButNoObjectList)
{
	auto* list = new FSubList;
	EXPECT_TRUE (list->isOwning ());
	list->add (new Item (1));
	EXPECT_TRUE (list->isKindOf ("FAttrList"));
	EXPECT_FALSE (list->isKindOf ("FObjectList"));
	EXPECT_EQ (objectCast<FObjectList> (list), nullptr);
	EXPECT_EQ (objectCast<FSubList> (list), list);

	auto* copy = static_cast<FSubList*> (list->clone ());
	ASSERT_TRUE (copy->isA ("FSubList"));
	CmObject* item = copy->getNext ();
	ASSERT_NE (item, nullptr);
	EXPECT_TRUE (static_cast<Item*> (item)->isClone);
	item->release ();
	list->release ();
	copy->release ();
	EXPECT_EQ (Item::alive, 0);
}

//------------------------------------------------------------------------
// FAttrBuffer and casts
//------------------------------------------------------------------------

TEST (FAttrBuffer, RefersToTheCallersBytes)
{
	uint8 bytes[4] = {1, 2, 3, 4};
	auto* buffer = new FAttrBuffer (bytes, sizeof bytes);
	auto* copy = static_cast<FAttrBuffer*> (buffer->clone ());
	buffer->release ();  // frees no bytes: the stack block stays as it is
	ASSERT_TRUE (copy->isA ("FAttrBuffer"));
	EXPECT_EQ (copy->getData (), bytes);
	EXPECT_EQ (copy->getSize (), 4u);
	copy->release ();
	EXPECT_EQ (bytes[3], 4);
}

TEST (ObjectCast, AnswersOnlyKindsOfTheClass)
{
	FIntList ints;
	FFloatList floats;
	FStringList strings;
	FObjectList objects;
	FSubList subs;
	uint8 byte = 0;
	FAttrBuffer buffer (&byte, 1);
	FMemoryStream stream;
	Item plain;

	EXPECT_EQ (objectCast<FIntList> (&ints), &ints);
	EXPECT_EQ (objectCast<FAttrList> (&ints), &ints);
	EXPECT_EQ (objectCast<FFloatList> (&floats), &floats);
	EXPECT_EQ (objectCast<FIntList> (&floats), nullptr);
	EXPECT_EQ (objectCast<FStringList> (&strings), &strings);
	EXPECT_EQ (objectCast<FObjectList> (&objects), &objects);
	EXPECT_EQ (objectCast<FAttrList> (&subs), &subs);
	EXPECT_EQ (objectCast<FAttrBuffer> (&buffer), &buffer);
	EXPECT_EQ (objectCast<FAttrList> (&buffer), nullptr);
	EXPECT_EQ (objectCast<FMemoryStream> (&stream), &stream);
	EXPECT_EQ (objectCast<FMemoryStream> (&buffer), nullptr);
	EXPECT_EQ (objectCast<CmObject> (&plain), &plain);
	EXPECT_EQ (objectCast<FAttrList> (&plain), nullptr);
	EXPECT_EQ (objectCast<FAttrList> (nullptr), nullptr);
	// The lists use CmObject's class record.
	EXPECT_EQ (ints.getMetaClass (), &CmObject::metaClass);
}

} // namespace
