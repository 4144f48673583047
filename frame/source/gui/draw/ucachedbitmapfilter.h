#pragma once
// Bitmap variants that are too slow to make at every redraw, kept per source:
// UCachedBitmapFilter keeps one filtered copy per source bitmap and parameter
// until the view builder's description changes; UDesaturatedBitmapCache hands
// one faded copy of a bitmap to everyone who shows it faded.

#include "base/thashtable.h"
#include "collect/cmdictionary.h"
#include "gui/skin/uiwizard.h"

class CmObject;
class UBitmap;

// Draws onto a recoloured copy after the recolouring.
class IBitmapDecoration
{
public:
	virtual void decorate (UBitmap* bitmap) = 0;

protected:
	~IBitmapDecoration () = default;
};

// GUI thread only. The cache holds a reference to every source it served, so
// a source stays alive until the next description change or the filter's end.
class UCachedBitmapFilter: public UIWizardClient
{
public:
	UCachedBitmapFilter ();
	~UCachedBitmapFilter () override;

	// A skin change makes every copy stale: the cache is emptied.
	void descriptionChanged () override;

	// Filters the target in place.
	virtual void apply (UBitmap* target, CmObject* parameter) = 0;

	// The source filtered with the parameter, made on the first request. The
	// cache keeps the copy: the caller gets no reference and must not use it
	// after the next description change. Null for a null source, a source
	// without an underlying bitmap or a copy that cannot be made.
	UBitmap* getFilteredBitmap (UBitmap* source, CmObject* parameter);

	UCachedBitmapFilter (const UCachedBitmapFilter&) = delete;
	UCachedBitmapFilter& operator= (const UCachedBitmapFilter&) = delete;

protected:
	// Source -> dictionary of parameter clone -> copy; both own keys and values.
	CmDictionary cache;
};

// Every pixel that is not fully transparent takes the colour's red, green and
// blue; then the decoration, if any, draws onto the copy.
class UColorizeBitmapFilter: public UCachedBitmapFilter
{
public:
	// The decoration is borrowed and may be null.
	explicit UColorizeBitmapFilter (IBitmapDecoration* decoration);

	// parameter: a UColor.
	void apply (UBitmap* target, CmObject* parameter) override;

private:
	IBitmapDecoration* decoration;
};

// Tints with the colour by a fixed factor.
class UTintBitmapFilter: public UCachedBitmapFilter
{
public:
	explicit UTintBitmapFilter (float factor);

	// parameter: a UColor.
	void apply (UBitmap* target, CmObject* parameter) override;

private:
	float factor;
};

// One faded copy and the number of its users. The entry holds one reference
// to the copy; entries are equal when their sources are the same bitmap.
struct UDesaturatedBitmapEntry
{
	UBitmap* key = nullptr;  // the source, not referenced
	UBitmap* bitmap = nullptr;
	int32 users = 0;

	UDesaturatedBitmapEntry () = default;
	// Takes over the caller's reference to the copy.
	UDesaturatedBitmapEntry (UBitmap* key, UBitmap* bitmap, int32 users);
	UDesaturatedBitmapEntry (const UDesaturatedBitmapEntry& other);
	UDesaturatedBitmapEntry& operator= (const UDesaturatedBitmapEntry& other);
	~UDesaturatedBitmapEntry ();

	bool operator== (const UDesaturatedBitmapEntry& other) const { return key == other.key; }
	// The source's address shifted right by 4, modulo the bucket count.
	static int32 hash (const UDesaturatedBitmapEntry& entry, int32 bucketCount);
};

// GUI thread only. The table does not keep the sources alive: a user releases
// before its bitmap goes.
class UDesaturatedBitmapCache: public THashTable<UDesaturatedBitmapEntry>
{
public:
	using Entry = UDesaturatedBitmapEntry;

	UDesaturatedBitmapCache (float grayFactor, float alphaFactor);

	// The process-wide cache, fading by half.
	static UDesaturatedBitmapCache& getInstance ();

	// The faded copy of the source, made on the first request; each call that
	// answers a copy counts one user. The table keeps the copy; a caller that
	// keeps it adds a reference of its own. Null when no copy can be made.
	UBitmap* acquire (UBitmap* source);
	// Gives up one use; the copy goes with the last. Unknown sources are ignored.
	void release (UBitmap* source);

	float getGrayFactor () const { return grayFactor; }
	float getAlphaFactor () const { return alphaFactor; }

private:
	float grayFactor;
	float alphaFactor;
};
