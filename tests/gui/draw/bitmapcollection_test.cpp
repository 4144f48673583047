/*
 * Exercises bitmap collections, and skin collections that forward to a collection found by name,
 * without a real graphics engine. The fixture installs a factory whose resources are bitmaps in
 * memory, so loads can be counted and failures provoked. Skin collections reach their target
 * through a static lookup over a map that the test fills, and they resolve again when the UIWizard
 * notifies its clients. Lookup, map and factory are global to the tests, so each test must end
 * with them reset and with no memory bitmap alive.
 */
#include "gui/draw/ubitmapcollection.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapresource.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

class BitmapCollectionTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		// These identifiers load; another one, such as 103, gives no platform bitmap.
		factory->bitmaps.resources = {101, 102, 201};
		setGraphicsFactory (factory);
		// The installed factory is kept alive by setGraphicsFactory, so the raw pointer stays
		// usable until TearDown installs null.
		factory->release ();
	}
	void TearDown () override
	{
		USkinBitmapCollection::setLookup (nullptr);
		skinCollections.clear ();
		setGraphicsFactory (nullptr);
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	// Three bitmaps named "a", "b", "a".
	static UBitmapCollection* makeNamed (UBitmap* bitmaps[3])
	{
		const char8* names[3] = {"a", "b", "a"};
		UBitmapCollection* collection = new UBitmapCollection;
		for (int32 i = 0; i < 3; i++)
		{
			bitmaps[i] = new UBitmap (UPoint (2, 2));
			// The collection takes over the creation reference. The pointers handed back in the
			// array are borrowed and end with the collection unless the caller adds references.
			collection->add (bitmaps[i], names[i]);
		}
		return collection;
	}

	// What the skin lookup finds, by name.
	static inline std::map<std::string, UBitmapCollection*> skinCollections;
	static UBitmapCollection* lookup (const char8* name)
	{
		auto found = skinCollections.find (name);
		if (found == skinCollections.end ())
			return nullptr;
		// The map holds plain pointers without references; the one added here belongs to whoever
		// asked.
		found->second->addRef ();
		return found->second;
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
};

} // namespace

TEST_F (BitmapCollectionTest, ResourceListMakesOneBitmapPerIdentifierUpToZero)
{
	// The zero ends the list, so 102 is not loaded and the count is 2.
	const int32 ids[] = {101, 103, 0, 102};
	UBitmapCollection collection (ids);
	ASSERT_EQ (collection.getCount (), 2);
	EXPECT_EQ (collection.getCurrent (), collection.getAt (0));
	EXPECT_TRUE (collection.getAt (0)->isValid ());
	EXPECT_EQ (collection.getAt (0)->getWidth (), 8);
	EXPECT_FALSE (collection.getAt (1)->isValid ());  // a missing resource is an invalid bitmap
	EXPECT_TRUE (collection.getAt (1)->isKindOf ("UBitmapResource"));
	// Bitmaps from a resource list have no names at all, so even the empty text finds nothing.
	EXPECT_EQ (collection.getByName (u"a"), nullptr);
	EXPECT_EQ (collection.getByName (u""), nullptr);
	ASSERT_EQ (factory->bitmaps.resourceLoads.size (), 2u);
	EXPECT_EQ (factory->bitmaps.resourceLoads[1].second, 103);

	// Only the low 16 bits name the resource; a module of the caller's is passed on.
	int dummy = 0;
	// 0x10000 + 201 is 65737; its low 16 bits are 201 again, which is the identifier logged.
	UBitmapResource resource (0x10000 + 201, &dummy);
	EXPECT_TRUE (resource.isValid ());
	EXPECT_EQ (factory->bitmaps.resourceLoads.back (), (std::pair<HINSTANCE, int32> (HINSTANCE (&dummy), 201)));
	// From here the engine has no bitmap factory, so even the known identifier 101 gives an
	// invalid bitmap.
	factory->giveBitmaps = false;
	UBitmapResource noEngine (101);
	EXPECT_FALSE (noEngine.isValid ());
}

TEST_F (BitmapCollectionTest, SelectionAndLookupsGiveNullOutsideTheList)
{
	UBitmap* bitmaps[3];
	UBitmapCollection* collection = makeNamed (bitmaps);
	EXPECT_EQ (collection->getCurrent (), nullptr);  // built empty
	EXPECT_TRUE (collection->select (2));
	EXPECT_EQ (collection->getCurrent (), bitmaps[2]);
	// Selecting past the end succeeds and leaves no current bitmap.
	EXPECT_TRUE (collection->select (5));
	EXPECT_EQ (collection->getCurrent (), nullptr);
	EXPECT_EQ (collection->getAt (-1), nullptr);
	EXPECT_EQ (collection->getAt (3), nullptr);
	EXPECT_EQ (collection->getByName (u"a"), bitmaps[0]);  // the first of equal names
	EXPECT_EQ (collection->getByName (u"b"), bitmaps[1]);
	EXPECT_EQ (collection->getByName (u"c"), nullptr);

	UBitmap* single = new UBitmap;
	UBitmapCollection one (single, nullptr);
	// A collection built with a bitmap has it selected at once, unlike one that was built empty.
	EXPECT_EQ (one.getCurrent (), single);
	EXPECT_EQ (one.getByName (u""), single);  // a null name is the empty text
	collection->release ();
}

TEST_F (BitmapCollectionTest, CollectionReleasesEachBitmapOnceAndCopiesShareThem)
{
	UBitmap* bitmaps[3];
	UBitmapCollection* collection = makeNamed (bitmaps);
	// With this extra reference each bitmap is at 2, and the clone makes it 3. The bitmaps
	// therefore outlive both collections, and their counts can still be read.
	for (UBitmap* bitmap : bitmaps)
		bitmap->addRef ();
	collection->select (1);
	UBitmapCollection* copy = static_cast<UBitmapCollection*> (collection->clone ());
	EXPECT_EQ (copy->getCount (), 3);
	EXPECT_EQ (copy->getCurrent (), bitmaps[1]);
	EXPECT_EQ (copy->getByName (u"b"), bitmaps[1]);
	EXPECT_EQ (bitmaps[0]->getRefCount (), 3);

	collection->release ();
	EXPECT_EQ (bitmaps[0]->getRefCount (), 2);
	copy->release ();
	for (UBitmap* bitmap : bitmaps)
	{
		EXPECT_EQ (bitmap->getRefCount (), 1);
		bitmap->release ();
	}
}

TEST_F (BitmapCollectionTest, ResourceBitmapsGetNoNameSoNamesShiftAfterThem)
{
	UBitmapCollection collection;
	EXPECT_TRUE (collection.addResource (101, nullptr));
	UBitmap* named = new UBitmap;
	EXPECT_TRUE (collection.add (named, "x"));
	EXPECT_FALSE (collection.add (nullptr, "y"));
	EXPECT_EQ (collection.getCount (), 2);
	// "x" sits at index 0 of the names: it finds the resource bitmap.
	EXPECT_EQ (collection.getByName (u"x"), collection.getAt (0));
}

TEST_F (BitmapCollectionTest, SkinCollectionForwardsToTheCollectionOfItsName)
{
	USkinBitmapCollection unresolved ("States");
	EXPECT_FALSE (unresolved.isValid ());
	EXPECT_EQ (unresolved.getCount (), 0);
	// Without a target even select answers false, where a real collection accepts any of the
	// indices tried above.
	EXPECT_FALSE (unresolved.select (0));
	EXPECT_FALSE (unresolved.addResource (101, nullptr));
	EXPECT_EQ (unresolved.getCurrent (), nullptr);
	EXPECT_EQ (unresolved.getAt (0), nullptr);
	EXPECT_EQ (unresolved.getByName (u"a"), nullptr);

	UBitmap* bitmaps[3];
	UBitmapCollection* first = makeNamed (bitmaps);
	skinCollections["States"] = first;
	USkinBitmapCollection::setLookup (&lookup);
	// The map entry and the lookup must be in place first, because the notification makes the
	// collection look up its name again.
	UIWizard::getInstance ()->notifyClients ();
	ASSERT_TRUE (unresolved.isValid ());
	EXPECT_EQ (unresolved.getCount (), 3);
	EXPECT_TRUE (unresolved.select (1));
	// The selection is stored in the target, so it shows through both objects.
	EXPECT_EQ (first->getCurrent (), bitmaps[1]);
	EXPECT_EQ (unresolved.getCurrent (), bitmaps[1]);
	EXPECT_EQ (unresolved.getByName (u"b"), bitmaps[1]);
	EXPECT_TRUE (unresolved.addResource (101, nullptr));
	EXPECT_EQ (first->getCount (), 4);

	// A copy keeps its own reference and follows no change.
	USkinBitmapCollection* copy = static_cast<USkinBitmapCollection*> (unresolved.clone ());
	skinCollections.clear ();
	UIWizard::getInstance ()->notifyClients ();
	EXPECT_FALSE (unresolved.isValid ());
	EXPECT_EQ (copy->getResolved (), first);
	// One reference is the test's and one the copy's; the unresolved collection has given its own
	// back.
	EXPECT_EQ (first->getRefCount (), 2);
	copy->release ();
	first->release ();
}
