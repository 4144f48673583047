#pragma once
// DerivedBitmapCache: the process-wide table of bitmaps computed from other
// bitmaps, keyed by the source object and a name such as "scale-16-16-1".
// An entry goes when its last outside holder lets go of the derived object
// (releaseDerivedBitmap) or when the skin is loaded or reloaded.

#include "base/fobject.h"
#include "gui/skin/uiwizard.h"

#include <string>
#include <vector>

// Holds a reference to the source and the derived object of every entry.
// GUI thread only; no lock.
class DerivedBitmapCache: public FObject, public UIWizardClient
{
public:
	DerivedBitmapCache ();
	~DerivedBitmapCache () override;

	// The process-wide cache; made when create is true and the process is not
	// shutting down, released at exit. Null when there is none.
	static DerivedBitmapCache* instance (bool create);

	// Borrowed; null on a miss.
	FUnknown* lookup (FUnknown* source, const char8* name) const;
	// False when the key is present already (nothing changes).
	bool store (FUnknown* source, const char8* name, FUnknown* derived);
	// Removes the first entry whose derived object is this one (identity),
	// releasing its references; false when there is none.
	bool evict (FUnknown* derived);
	// Removes the entry of the key, releasing its references; false when none.
	bool remove (FUnknown* source, const char8* name);
	// Removes every entry whose derived object nothing but the cache holds;
	// those objects go with their entries.
	void purge ();
	void removeAll ();
	int32 countEntries () const;

	// UIWizardClient: a skin was loaded or reloaded.
	void descriptionChanged () override;

	DerivedBitmapCache (const DerivedBitmapCache&) = delete;
	DerivedBitmapCache& operator= (const DerivedBitmapCache&) = delete;

private:
	struct DerivedBitmapEntry
	{
		FUnknown* source;
		std::string name;
		FUnknown* derived;
	};
	static constexpr int32 kBuckets = 25;
	static int32 bucketOf (FUnknown* source, const char8* name);
	static void releaseEntry (DerivedBitmapEntry& entry);

	std::vector<DerivedBitmapEntry> entries[kBuckets];
};

// The cached derived object of the key, borrowed (the caller adds a reference
// to keep it), or null. Makes the cache on first use.
FUnknown* lookupDerivedBitmap (FUnknown* source, const char8* name);
// Caches derived under the key with references to both objects; false when
// the key is there already or there is no cache (after shutdown).
bool storeDerivedBitmap (FUnknown* source, const char8* name, FUnknown* derived);
// Drops the caller's reference and nulls holder; when the cache held the only
// other reference, the entry goes and with it the object.
void releaseDerivedBitmap (FUnknown*& holder);
// Removes the first entry of the derived object; false when it is not cached
// or there is no cache (after shutdown).
bool evictDerivedBitmap (FUnknown* derived);
// Removes the entries whose derived objects have no other holder.
void purgeDerivedBitmaps ();
