#pragma once
// BitmapCache: a small named cache of objects, emptied whenever the view
// builder tells its clients that the skin was loaded or reloaded. When it lets
// an object go that only it and the derived-bitmap cache still hold, the
// object leaves both and is destroyed.

#include "base/fobject.h"
#include "base/tarray.h"
#include "gui/skin/uiwizard.h"

#include <string>

class IBitmapCache: public FUnknown
{
public:
	// Appends an entry holding its own reference; a name put twice gives two
	// entries. False only when the list cannot grow (nothing changes).
	virtual bool put (const char8* name, FUnknown* object) = 0;
	// The object of the first entry of the exact name, borrowed; null when
	// none (or the entry holds none).
	virtual FUnknown* get (const char8* name) = 0;
	// Lets every object go and empties the list.
	virtual void flush () = 0;

	static const FUID iid;
};

// One entry: equal by name; a copy holds a reference of its own.
struct BitmapCacheEntry
{
	BitmapCacheEntry () = default;
	BitmapCacheEntry (const char8* name, FUnknown* object);
	BitmapCacheEntry (const BitmapCacheEntry& other);
	BitmapCacheEntry (BitmapCacheEntry&& other) noexcept;
	BitmapCacheEntry& operator= (const BitmapCacheEntry& other);
	BitmapCacheEntry& operator= (BitmapCacheEntry&& other) noexcept;
	~BitmapCacheEntry ();

	bool operator== (const BitmapCacheEntry& other) const { return name == other.name; }

	std::string name;
	FUnknown* object = nullptr;
};

// Reference counted; a client of the view builder for its whole life. GUI
// thread only. Linear: get compares names from the front.
class BitmapCache: public FObject, public IBitmapCache, public UIWizardClient
{
public:
	DECLARE_FCLASS (BitmapCache, FObject)

	BitmapCache ();
	// Flushes while still a client of the builder.
	~BitmapCache () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IBitmapCache
	bool put (const char8* name, FUnknown* object) override;
	FUnknown* get (const char8* name) override;
	void flush () override;

	// UIWizardClient: the skin was loaded or reloaded.
	void descriptionChanged () override { flush (); }

	int32 countEntries () const { return entries.getCount (); }

private:
	TArray<BitmapCacheEntry> entries;
};

// A new cache carrying its initial reference, or null when memory runs out.
IBitmapCache* createBitmapCache ();
