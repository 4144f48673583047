/*
 * Checks the cache that finds a derived object by its source object and a name, through storing,
 * looking up and releasing. Plain counted objects stand in for bitmaps, so reference counts and
 * the number of live objects show who holds what. The tests give back their own references before
 * they end; the fixture then empties the process-wide cache and expects no object to be left.
 */
#include "gui/draw/derivedbitmapcache.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

namespace {

// Counts the live objects, so that a test sees when one is destroyed.
class Tracked: public FObject
{
public:
	Tracked () { alive++; }
	~Tracked () override { alive--; }
	static inline int32 alive = 0;
};

// The process-wide cache is emptied after every test.
struct DerivedBitmapCacheTest: TempFolder
{
	void TearDown () override
	{
		// With false the result can be null, so it is checked before use.
		if (DerivedBitmapCache* cache = DerivedBitmapCache::instance (false))
			cache->removeAll ();
		// Counted after the cache has let go, because an entry left in it would keep its objects
		// alive and look like a leak.
		EXPECT_EQ (Tracked::alive, 0) << "a reference leaked";
		TempFolder::TearDown ();
	}
};

} // namespace

TEST_F (DerivedBitmapCacheTest, LooksUpByTheSourceObjectAndTheExactName)
{
	auto* source = new Tracked;
	auto* twin = new Tracked;
	auto* derived = new Tracked;
	auto* second = new Tracked;

	EXPECT_EQ (lookupDerivedBitmap (source, "scale-16-16-1"), nullptr);
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-16-16-1", derived));
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-16-16-1"), derived);
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-16-16-1"), derived);
	EXPECT_EQ (lookupDerivedBitmap (twin, "scale-16-16-1"), nullptr) << "another source object";
	EXPECT_EQ (lookupDerivedBitmap (source, "Scale-16-16-1"), nullptr) << "names compare with case";
	// One reference comes from new and one from the cache. The lookups above added none, so a
	// caller who wants to keep a result must add its own.
	EXPECT_EQ (source->getRefCount (), 2) << "a cached source stays alive";
	EXPECT_EQ (derived->getRefCount (), 2);

	EXPECT_FALSE (storeDerivedBitmap (source, "scale-16-16-1", second));
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-16-16-1"), derived) << "the first stays";
	// A refused store takes no reference.
	EXPECT_EQ (second->getRefCount (), 1);

	// Many keys share the 25 buckets.
	for (int32 i = 0; i < 60; i++)
		EXPECT_TRUE (storeDerivedBitmap (twin, ("scale-" + std::to_string (i)).c_str (), second));
	// Sixty names in 25 buckets put at least three into one bucket, so a lookup must tell apart
	// entries within a bucket.
	for (int32 i = 0; i < 60; i++)
		EXPECT_EQ (lookupDerivedBitmap (twin, ("scale-" + std::to_string (i)).c_str ()), second);

	DerivedBitmapCache::instance (false)->removeAll ();
	EXPECT_EQ (source->getRefCount (), 1);
	EXPECT_EQ (second->getRefCount (), 1);
	for (FObject* object : {static_cast<FObject*> (source), static_cast<FObject*> (twin), static_cast<FObject*> (derived),
	                        static_cast<FObject*> (second)})
		object->release ();
}

TEST_F (DerivedBitmapCacheTest, TheLastOutsideHolderLettingGoEvictsTheEntry)
{
	auto* source = new Tracked;
	FUnknown* holder = new Tracked;
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-8-8-0", holder));

	// The object has two references, the holder's and the cache's. Once the holder's is gone only
	// the cache's is left, and that evicts the entry. The pointer is passed by reference and comes
	// back null.
	releaseDerivedBitmap (holder);
	EXPECT_EQ (holder, nullptr);
	// The one object still alive is the source.
	EXPECT_EQ (Tracked::alive, 1) << "the derived object went with the entry";
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-8-8-0"), nullptr);
	EXPECT_EQ (source->getRefCount (), 1);
	releaseDerivedBitmap (holder);  // already null: nothing

	// Two holders: the first release leaves the entry, the second evicts it.
	FUnknown* first = new Tracked;
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-8-8-0", first));
	FUnknown* second = lookupDerivedBitmap (source, "scale-8-8-0");
	// The lookup gave a borrowed pointer, so the second holder adds its own reference. The count
	// is now 3: first, second and the cache.
	second->addRef ();
	releaseDerivedBitmap (first);
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-8-8-0"), second);
	releaseDerivedBitmap (second);
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-8-8-0"), nullptr);
	EXPECT_EQ (Tracked::alive, 1);
	source->release ();
}

TEST_F (DerivedBitmapCacheTest, ReloadingTheSkinEmptiesItWhileHoldersKeepTheirObjects)
{
	auto* source = new Tracked;
	FUnknown* holder = new Tracked;
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-4-4-1", holder));

	writeFile ("skin.xml", "<skin><templates><template name=\"Main\"/></templates></skin>");
	FNPath path (win ("skin.xml").c_str (), FPath::kFile);
	UIWizard* wizard = UIWizard::getInstance ();
	ASSERT_TRUE (wizard->loadSkin (&path));
	ASSERT_TRUE (wizard->reloadDescription ());

	EXPECT_EQ (lookupDerivedBitmap (source, "scale-4-4-1"), nullptr);
	EXPECT_EQ (source->getRefCount (), 1);
	// The cache gave up its reference without touching the holder's.
	EXPECT_EQ (static_cast<Tracked*> (holder)->getRefCount (), 1) << "the holder's object survives";
	releaseDerivedBitmap (holder);
	EXPECT_EQ (Tracked::alive, 1);
	source->release ();
	// The wizard is a shared instance, so the loaded description is taken out again for the tests
	// that follow.
	wizard->setDescription (nullptr);
}
