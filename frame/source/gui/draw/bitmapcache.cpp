/*
 * Keeps objects under names, in the order they were put, and lends them out without adding a
 * reference. Each entry that has an object owns one reference to it, and its copy, move and
 * destructor keep the count balanced while the list handles entries. flush gives the references up
 * and has the derived-bitmap cache drop objects that nobody else seems to hold.
 */
#include "gui/draw/bitmapcache.h"

#include "gui/draw/derivedbitmapcache.h"

#include <cstring>
#include <new>

constinit const FUID IBitmapCache::iid (0xF1C310A6, 0x64C54944, 0xB5804E12, 0x1F508B4F);

//------------------------------------------------------------------------------
// BitmapCacheEntry

BitmapCacheEntry::BitmapCacheEntry (const char8* name, FUnknown* object) : name (name ? name : ""), object (object)
{
	if (object)
		object->addRef ();
}

BitmapCacheEntry::BitmapCacheEntry (const BitmapCacheEntry& other) : name (other.name), object (other.object)
{
	if (object)
		object->addRef ();
}

BitmapCacheEntry::BitmapCacheEntry (BitmapCacheEntry&& other) noexcept
: name (std::move (other.name)), object (other.object)
{
	other.object = nullptr;
}

// The new object gains its reference before the old one is released, so assigning an entry to
// itself never lets the count reach zero in between.
BitmapCacheEntry& BitmapCacheEntry::operator= (const BitmapCacheEntry& other)
{
	if (other.object)
		other.object->addRef ();
	FUnknown* old = object;
	name = other.name;
	object = other.object;
	if (old)
		old->release ();
	return *this;
}

BitmapCacheEntry& BitmapCacheEntry::operator= (BitmapCacheEntry&& other) noexcept
{
	// Without this test a move onto itself would clear the entry's own pointer and release its
	// object.
	if (this != &other)
	{
		FUnknown* old = object;
		name = std::move (other.name);
		object = other.object;
		other.object = nullptr;
		if (old)
			old->release ();
	}
	return *this;
}

BitmapCacheEntry::~BitmapCacheEntry ()
{
	if (object)
		object->release ();
}

//------------------------------------------------------------------------------
// BitmapCache

BitmapCache::BitmapCache () : entries (0, 10)
{
}

BitmapCache::~BitmapCache ()
{
	// The list's own destruction would release the objects too, but would not evict them from the
	// derived-bitmap cache.
	flush ();
}

tresult BitmapCache::queryInterface (const uint8* iid, void** obj)
{
	if (IBitmapCache::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapCache*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool BitmapCache::put (const char8* name, FUnknown* object)
{
	// The list's copy takes its own reference; the temporary's goes with it.
	BitmapCacheEntry entry (name, object);
	return entries.add (entry);
}

FUnknown* BitmapCache::get (const char8* name)
{
	// Null is looked up as the empty name, which is also what put stores for a null name.
	const char8* key = name ? name : "";
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		BitmapCacheEntry& entry = entries.at (i);
		if (std::strcmp (entry.name.c_str (), key) == 0)
			return entry.object;
	}
	return nullptr;
}

void BitmapCache::flush ()
{
	// A release may destroy objects that call back into the cache: the count
	// is read again after every entry, and the entry is cleared first.
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		FUnknown* object = entries.at (i).object;
		if (!object)
			continue;
		// A count of 3 falls to 2, so another user remains and the derived cache is left alone; a
		// fall to 0 means the object is gone and must not be touched.
		entries.at (i).object = nullptr;
		// A count left at 1 was 2: this entry's and the derived-bitmap cache's.
		if (object->release () != 1)
			continue;
		if (DerivedBitmapCache* cache = DerivedBitmapCache::instance (true))
			cache->evict (object);
	}
	// Until this point the names are still in the list, and get returns null for entries already
	// cleared.
	entries.removeAll ();
}

IBitmapCache* createBitmapCache ()
{
	auto* cache = new (std::nothrow) BitmapCache;
	return cache ? static_cast<IBitmapCache*> (cache) : nullptr;
}
