// The named bitmap cache and the further operations of the derived-bitmap
// cache: entries by name in put order, the release rule shared with the
// derived-bitmap cache, and the flush when the skin is loaded or reloaded.

#include "gui/draw/bitmapcache.h"

#include "gui/draw/derivedbitmapcache.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Counts its living instances, so a test can see by number whether a release destroyed an object.
// The count is shared by the whole test program and must be back at 0 when a test ends.
class Tracked: public FObject
{
public:
	Tracked () { alive++; }
	~Tracked () override { alive--; }
	static inline int32 alive = 0;
};

struct BitmapCacheTest: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		cache = createBitmapCache ();
		ASSERT_NE (cache, nullptr);
	}
	void TearDown () override
	{
		// The null check matters because googletest runs TearDown even after the assertion in
		// SetUp has failed.
		if (cache)
			cache->release ();
		// Both caches give up their references before the count of living objects is checked; an
		// entry left in either would look like a leak.
		if (DerivedBitmapCache* derived = DerivedBitmapCache::instance (false))
			derived->removeAll ();
		UIWizard::getInstance ()->setDescription (nullptr);
		EXPECT_EQ (Tracked::alive, 0) << "a reference leaked";
		TempFolder::TearDown ();
	}

	IBitmapCache* cache = nullptr;
};

std::string storageOrder (const FUID& id)
{
	std::string text;
	// Two hexadecimal digits and the terminating zero; a byte of 0x0A becomes "0A".
	char8 digits[3];
	for (int32 i = 0; i < 16; i++)
	{
		std::snprintf (digits, sizeof (digits), "%02X", id.bytes ()[i]);
		text += digits;
	}
	return text;
}

} // namespace

TEST_F (BitmapCacheTest, EntriesAreFoundByTheirExactNameInPutOrder)
{
	EXPECT_EQ (storageOrder (IBitmapCache::iid), "A610C3F1C5644449B5804E121F508B4F");
	auto* first = new Tracked;
	auto* second = new Tracked;
	EXPECT_EQ (cache->get ("a"), nullptr);
	EXPECT_TRUE (cache->put ("a", first));
	// A second put under the same name adds an entry and replaces nothing: the count is 2 and get
	// answers the older one.
	EXPECT_TRUE (cache->put ("a", second));
	EXPECT_EQ (static_cast<BitmapCache*> (cache)->countEntries (), 2);
	EXPECT_EQ (cache->get ("a"), first);
	EXPECT_EQ (cache->get ("A"), nullptr);
	EXPECT_EQ (first->getRefCount (), 2) << "one reference per entry";

	// A null object is accepted, yet get then answers null just as for an unknown name.
	EXPECT_TRUE (cache->put ("empty", nullptr));
	EXPECT_EQ (cache->get ("empty"), nullptr);
	cache->flush ();
	EXPECT_EQ (static_cast<BitmapCache*> (cache)->countEntries (), 0);
	EXPECT_EQ (cache->get ("a"), nullptr);
	EXPECT_EQ (first->getRefCount (), 1);
	first->release ();
	second->release ();
}

TEST_F (BitmapCacheTest, FlushDestroysWhatOnlyTheTwoCachesHold)
{
	auto* source = new Tracked;
	auto* cachedOnly = new Tracked;
	auto* held = new Tracked;
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-1", cachedOnly));
	ASSERT_TRUE (storeDerivedBitmap (source, "scale-2", held));
	cache->put ("only", cachedOnly);
	cache->put ("held", held);
	cachedOnly->release ();  // now held by the two caches alone
	// Creation gives 1, the two caches make it 3, and the release above leaves 2. The held object
	// stays at 3.
	ASSERT_EQ (cachedOnly->getRefCount (), 2);

	// The flush takes the named cache's reference: cachedOnly falls to 1, held by the derived
	// entry alone, and that entry goes too. The held object falls to 2 and stays.
	cache->flush ();
	EXPECT_EQ (Tracked::alive, 2) << "the object of count 2 went";
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-1"), nullptr);
	EXPECT_EQ (lookupDerivedBitmap (source, "scale-2"), held) << "a held object keeps its entry";
	EXPECT_EQ (held->getRefCount (), 2);

	held->release ();
	source->release ();
	// The derived entry has the last reference to the held object, so this call destroys it.
	DerivedBitmapCache::instance (false)->removeAll ();
}

TEST_F (BitmapCacheTest, LoadingOrReloadingTheSkinFlushesEveryCache)
{
	IBitmapCache* second = createBitmapCache ();
	auto* object = new Tracked;
	cache->put ("a", object);
	second->put ("b", object);

	writeFile ("skin.xml", "<skin><templates><template name=\"Main\"/></templates></skin>");
	FNPath path (win ("skin.xml").c_str (), FPath::kFile);
	UIWizard* wizard = UIWizard::getInstance ();
	// Loading, as the application does: the builder reads and tells.
	ASSERT_TRUE (wizard->loadSkin (&path));
	wizard->notifyClients ();
	EXPECT_EQ (cache->get ("a"), nullptr);
	EXPECT_EQ (second->get ("b"), nullptr);
	// The first notification emptied both caches, so they are filled again to test the reload by
	// itself.
	cache->put ("a", object);
	second->put ("b", object);
	ASSERT_TRUE (wizard->reloadDescription ());
	EXPECT_EQ (cache->get ("a"), nullptr);
	EXPECT_EQ (second->get ("b"), nullptr);
	EXPECT_EQ (object->getRefCount (), 1);

	// Destroying a cache flushes it and leaves the builder's clients.
	second->put ("b", object);
	second->release ();
	EXPECT_EQ (object->getRefCount (), 1);
	// Notifies once more with the second cache gone; a registration left behind would be called on
	// a destroyed object.
	ASSERT_TRUE (wizard->reloadDescription ());
	object->release ();
}

TEST_F (BitmapCacheTest, DerivedEntriesArePurgedEvictedAndRemovedByKey)
{
	auto* source = new Tracked;
	auto* lonely = new Tracked;
	auto* held = new Tracked;
	auto* byKey = new Tracked;
	storeDerivedBitmap (source, "lonely", lonely);
	storeDerivedBitmap (source, "held", held);
	storeDerivedBitmap (source, "key", byKey);
	lonely->release ();
	byKey->release ();

	// The lonely and key objects are at count 1, the cache's own, and go. Source and held remain,
	// hence 2 alive.
	purgeDerivedBitmaps ();
	EXPECT_EQ (lookupDerivedBitmap (source, "lonely"), nullptr);
	EXPECT_EQ (lookupDerivedBitmap (source, "held"), held);
	EXPECT_EQ (lookupDerivedBitmap (source, "key"), nullptr) << "nothing else held it either";
	EXPECT_EQ (Tracked::alive, 2);

	auto* other = new Tracked;
	storeDerivedBitmap (source, "key", other);
	DerivedBitmapCache* derived = DerivedBitmapCache::instance (false);
	ASSERT_NE (derived, nullptr);
	EXPECT_TRUE (derived->remove (source, "key"));
	EXPECT_FALSE (derived->remove (source, "key"));
	EXPECT_EQ (other->getRefCount (), 1);

	// Eviction searches by the cached object, where remove above takes the source and key.
	EXPECT_FALSE (evictDerivedBitmap (other)) << "not cached";
	EXPECT_TRUE (evictDerivedBitmap (held));
	EXPECT_EQ (lookupDerivedBitmap (source, "held"), nullptr);
	EXPECT_EQ (held->getRefCount (), 1);
	// Back at 1: no entry, whether purged, removed or evicted, leaves a reference on the source.
	EXPECT_EQ (source->getRefCount (), 1);
	other->release ();
	held->release ();
	source->release ();
}
