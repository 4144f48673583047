/*
 * Remembers objects derived from a source object, keyed by the source pointer and a name, in one
 * process-wide hash table. An entry holds a reference to both objects, so a source's address
 * cannot be reused while it serves as a key. Users give their reference back through
 * releaseDerivedBitmap, which drops the entry once the cache is the last holder; purge sweeps up
 * entries whose last user released the object directly.
 */
#include "gui/draw/derivedbitmapcache.h"

#include "base/fsingleton.h"

#include <cstring>

DerivedBitmapCache::DerivedBitmapCache () = default;

DerivedBitmapCache::~DerivedBitmapCache ()
{
	removeAll ();
}

DerivedBitmapCache* DerivedBitmapCache::instance (bool create)
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<DerivedBitmapCache> (theInstance, create);
}

int32 DerivedBitmapCache::bucketOf (FUnknown* source, const char8* name)
{
	// The modulo in each step keeps the running hash below kBuckets. A null name hashes like an
	// empty one, matching the key that lookup and store use.
	uint32 hash = 0;
	for (const char8* c = name; c && *c; c++)
		hash = (hash * 64 + uint8 (*c)) % kBuckets;
	return int32 ((reinterpret_cast<uintptr_t> (source) / 16 + hash) % kBuckets);
}

void DerivedBitmapCache::releaseEntry (DerivedBitmapEntry& entry)
{
	if (entry.source)
		entry.source->release ();
	if (entry.derived)
		entry.derived->release ();
}

FUnknown* DerivedBitmapCache::lookup (FUnknown* source, const char8* name) const
{
	const char8* key = name ? name : "";
	for (const DerivedBitmapEntry& entry : entries[bucketOf (source, key)])
		if (entry.source == source && entry.name == key)
			return entry.derived;
	// A hit returns a borrowed pointer; a caller that keeps it must add its own reference, or an
	// eviction may destroy the object.
	return nullptr;
}

bool DerivedBitmapCache::store (FUnknown* source, const char8* name, FUnknown* derived)
{
	const char8* key = name ? name : "";
	// An object already stored is not replaced; the caller then keeps its new one, and no
	// references are taken.
	if (lookup (source, key))
		return false;
	if (source)
		source->addRef ();
	if (derived)
		derived->addRef ();
	entries[bucketOf (source, key)].push_back ({source, key, derived});
	return true;
}

bool DerivedBitmapCache::evict (FUnknown* derived)
{
	// The derived object is not part of the key, so all buckets are searched, up to the first
	// match.
	for (auto& bucket : entries)
		for (auto it = bucket.begin (); it != bucket.end (); ++it)
			if (it->derived == derived)
			{
				// Out of the table before the release, which may destroy objects
				// that call back into the cache.
				DerivedBitmapEntry entry = *it;
				bucket.erase (it);
				releaseEntry (entry);
				return true;
			}
	return false;
}

bool DerivedBitmapCache::remove (FUnknown* source, const char8* name)
{
	const char8* key = name ? name : "";
	auto& bucket = entries[bucketOf (source, key)];
	for (auto it = bucket.begin (); it != bucket.end (); ++it)
		if (it->source == source && it->name == key)
		{
			DerivedBitmapEntry entry = *it;
			bucket.erase (it);
			releaseEntry (entry);
			return true;
		}
	return false;
}

void DerivedBitmapCache::purge ()
{
	for (auto& bucket : entries)
		// By index: a release may change the bucket.
		for (size_t i = 0; i < bucket.size ();)
		{
			FUnknown* derived = bucket[i].derived;
			if (!derived)
			{
				// Without a derived object there is no count to judge by, so the entry stays.
				i++;
				continue;
			}
			// The count as a plain number: one more than addRef leaves.
			const uint32 count = derived->addRef () - 1;
			derived->release ();
			// 1 means the cache alone holds it. With one user left, addRef returns 3 and the count
			// is 2, so the entry is kept.
			if (count > 1)
			{
				i++;
				continue;
			}
			DerivedBitmapEntry entry = bucket[i];
			// The next entry moves into this place, so i does not advance.
			bucket.erase (bucket.begin () + std::ptrdiff_t (i));
			releaseEntry (entry);
		}
}

void DerivedBitmapCache::removeAll ()
{
	for (auto& bucket : entries)
	{
		// The bucket is emptied first, so a release that calls back into the cache does not
		// disturb this loop.
		std::vector<DerivedBitmapEntry> taken;
		taken.swap (bucket);
		for (DerivedBitmapEntry& entry : taken)
			releaseEntry (entry);
	}
}

int32 DerivedBitmapCache::countEntries () const
{
	size_t count = 0;
	for (const auto& bucket : entries)
		count += bucket.size ();
	return int32 (count);
}

void DerivedBitmapCache::descriptionChanged ()
{
	// Drops entries still in use as well; their users' own references keep those objects alive.
	removeAll ();
}

//------------------------------------------------------------------------------

FUnknown* lookupDerivedBitmap (FUnknown* source, const char8* name)
{
	DerivedBitmapCache* cache = DerivedBitmapCache::instance (true);
	return cache ? cache->lookup (source, name) : nullptr;
}

bool storeDerivedBitmap (FUnknown* source, const char8* name, FUnknown* derived)
{
	DerivedBitmapCache* cache = DerivedBitmapCache::instance (true);
	return cache && cache->store (source, name, derived);
}

void releaseDerivedBitmap (FUnknown*& holder)
{
	FUnknown* object = holder;
	if (!object)
		return;
	// Cleared before the release, so code run by the release no longer finds the pointer in the
	// holder.
	holder = nullptr;
	// The count left by the release: 1 means it was 2, the caller's and the cache's.
	if (object->release () != 1)
		return;
	// If the remaining reference is some other holder's, evict finds no entry and changes nothing.
	if (DerivedBitmapCache* cache = DerivedBitmapCache::instance (true))
		cache->evict (object);
}

bool evictDerivedBitmap (FUnknown* derived)
{
	// Does not look at the count, unlike releaseDerivedBitmap: the entry goes even while others
	// hold the object.
	DerivedBitmapCache* cache = DerivedBitmapCache::instance (true);
	return cache && cache->evict (derived);
}

void purgeDerivedBitmaps ()
{
	if (DerivedBitmapCache* cache = DerivedBitmapCache::instance (true))
		cache->purge ();
}
