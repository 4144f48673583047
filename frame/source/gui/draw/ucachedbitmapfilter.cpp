/*
 * Keeps altered copies of bitmaps so that recolouring, tinting and fading are not repeated at each
 * redraw. The filter cache searches by source and then by parameter; on a miss it copies the
 * underlying bitmap, lets the subclass's apply change the copy in place and stores it until the
 * cache is emptied. The faded copies are counted instead: each successful acquire needs one
 * release with the same source, and the last one drops the copy.
 */
#include "gui/draw/ucachedbitmapfilter.h"

#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"

#include <cstdint>
#include <new>

namespace {

// Null for a missing parameter or one of another class; both filters then leave the copy
// unaltered, and it is still cached.
UColor* asColor (CmObject* parameter)
{
	return parameter && parameter->isKindOf (UColor::classID ()) ? static_cast<UColor*> (parameter) : nullptr;
}

} // namespace

//------------------------------------------------------------------------------
// UCachedBitmapFilter

UCachedBitmapFilter::UCachedBitmapFilter ()
{
	// With ownership set, removing a pair releases its key and value, which is why a reference is
	// added for each source stored.
	cache.ownership = 1;
}

UCachedBitmapFilter::~UCachedBitmapFilter ()
{
	cache.removeAll ();
}

void UCachedBitmapFilter::descriptionChanged ()
{
	cache.removeAll ();
}

UBitmap* UCachedBitmapFilter::getFilteredBitmap (UBitmap* source, CmObject* parameter)
{
	if (!source)
		return nullptr;
	auto* copies = static_cast<CmDictionary*> (cache.getValue (source));
	if (copies)
	{
		// A source already known but not with this parameter goes on below and gains a further
		// copy.
		if (CmObject* found = copies->getValue (parameter))
			return static_cast<UBitmap*> (found);
	}
	else
	{
		copies = new (std::nothrow) CmDictionary;
		if (!copies)
			return nullptr;
		copies->ownership = 1;
		if (!cache.put (source, copies))
		{
			copies->release ();
			return nullptr;
		}
		source->addRef ();  // the one the cache releases with the pair
	}

	// Returning null from here on leaves the inner dictionary in the cache, so a later request for
	// this source starts with it.
	UBitmap* underlying = source->getBitmap ();
	if (!underlying || !parameter)
		return nullptr;
	// The key is a clone, so later changes to the caller's parameter cannot alter what the copy is
	// filed under.
	CmObject* key = parameter->clone ();
	if (!key)
		return nullptr;
	UBitmap* copy = new (std::nothrow) UBitmap (*underlying);
	if (!copy || !copy->isValid ())
	{
		if (copy)
			copy->release ();
		key->release ();
		return nullptr;
	}
	apply (copy, parameter);
	// The creation references of key and copy pass to the dictionary; only when put fails are they
	// still ours to release.
	if (!copies->put (key, copy))
	{
		copy->release ();
		key->release ();
		return nullptr;
	}
	return copy;
}

//------------------------------------------------------------------------------
// The two filters

UColorizeBitmapFilter::UColorizeBitmapFilter (IBitmapDecoration* decoration) : decoration (decoration) {}

void UColorizeBitmapFilter::apply (UBitmap* target, CmObject* parameter)
{
	UColor* color = asColor (parameter);
	if (!target || !color)
		return;
	target->fillColor (*color, 1);
	if (decoration)
		decoration->decorate (target->getBitmap ());
}

UTintBitmapFilter::UTintBitmapFilter (float factor) : factor (factor) {}

void UTintBitmapFilter::apply (UBitmap* target, CmObject* parameter)
{
	UColor* color = asColor (parameter);
	if (target && color)
		target->tint (*color, factor);
}

//------------------------------------------------------------------------------
// UDesaturatedBitmapCache

UDesaturatedBitmapEntry::UDesaturatedBitmapEntry (UBitmap* key, UBitmap* bitmap, int32 users)
: key (key), bitmap (bitmap), users (users)
{
}

// Each entry accounts for one reference, so copying an entry must add one for its destructor to
// give back.
UDesaturatedBitmapEntry::UDesaturatedBitmapEntry (const UDesaturatedBitmapEntry& other)
: key (other.key), bitmap (other.bitmap), users (other.users)
{
	if (bitmap)
		bitmap->addRef ();
}

UDesaturatedBitmapEntry& UDesaturatedBitmapEntry::operator= (const UDesaturatedBitmapEntry& other)
{
	// Adding before releasing matters in self-assignment: the other order could destroy the bitmap
	// while it is still needed.
	if (other.bitmap)
		other.bitmap->addRef ();
	if (bitmap)
		bitmap->release ();
	key = other.key;
	bitmap = other.bitmap;
	users = other.users;
	return *this;
}

UDesaturatedBitmapEntry::~UDesaturatedBitmapEntry ()
{
	if (bitmap)
		bitmap->release ();
}

int32 UDesaturatedBitmapEntry::hash (const UDesaturatedBitmapEntry& entry, int32 bucketCount)
{
	if (bucketCount <= 0)
		return 0;
	// Low address bits tend to be equal through alignment and would crowd the buckets. Address
	// 0x1230 becomes 0x123, or 291, and with 10 buckets lands in bucket 1.
	return int32 ((reinterpret_cast<uintptr_t> (entry.key) >> 4) % uintptr_t (bucketCount));
}

UDesaturatedBitmapCache::UDesaturatedBitmapCache (float grayFactor, float alphaFactor)
: THashTable<UDesaturatedBitmapEntry> (&UDesaturatedBitmapEntry::hash, 10), grayFactor (grayFactor),
  alphaFactor (alphaFactor)
{
}

namespace {

// Made before the program runs, destroyed at exit.
UDesaturatedBitmapCache fadedBitmaps (0.5f, 0.5f);

} // namespace

UDesaturatedBitmapCache& UDesaturatedBitmapCache::getInstance ()
{
	return fadedBitmaps;
}

UBitmap* UDesaturatedBitmapCache::acquire (UBitmap* source)
{
	if (!source)
		return nullptr;
	// The probe has no bitmap, as equality looks at the source alone. A null key in the answer
	// means not found.
	Entry& found = find (Entry (source, nullptr, 0));
	if (found.key)
	{
		found.users++;
		return found.bitmap;
	}
	// Asking for the source's own size yields a separate bitmap to fade, so the source keeps its
	// colours.
	UBitmap* copy = source->createScaledCopy (Point (source->getWidth (), source->getHeight ()), 1);
	if (copy && !copy->isValid ())
	{
		copy->release ();
		copy = nullptr;
	}
	if (!copy)
		return nullptr;
	copy->desaturate (grayFactor, alphaFactor);
	// The entry given to add holds the copy's first reference; the table's
	// own entry keeps it alive after the temporary goes.
	if (!add (Entry (source, copy, 1)))
		return nullptr;
	// Had add failed, the temporary entry's destructor would already have released the copy.
	return copy;
}

void UDesaturatedBitmapCache::release (UBitmap* source)
{
	const Entry key (source, nullptr, 0);
	Entry& found = find (key);
	if (!found.key)
		return;
	// After two acquires the first release leaves 1 user and the second reaches 0. Removing the
	// entry drops the copy's reference, so found must not be used afterwards.
	if (--found.users <= 0)
		remove (key);
}
