#pragma once
// UBitmapCollection: an indexed list of bitmaps with optional names and one
// current bitmap, for views that show one of several images.
// USkinBitmapCollection stands for the collection of a name in the current
// skin and forwards every access to it.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/skin/uiwizard.h"

class UBitmap;

// Owns its bitmaps (each released once when the collection goes). Names sit
// at the index of the bitmap added with them; bitmaps added from resources get
// none, so indices stay aligned only while bitmaps are added by name.
class UBitmapCollection: public CmObject
{
public:
	DECLARE_CMCLASS (UBitmapCollection, CmObject)

	UBitmapCollection ();
	// One named bitmap, current; the caller's reference is taken over.
	UBitmapCollection (UBitmap* bitmap, const char8* name);
	// One resource bitmap per identifier up to the first 0; the first current.
	UBitmapCollection (const int32 resourceIds[], void* module = nullptr);
	// Shares the bitmaps, each with a reference of the copy's own.
	UBitmapCollection (const UBitmapCollection& other);
	~UBitmapCollection () override;

	UBitmapCollection& operator= (const UBitmapCollection&) = delete;

	CmObject* clone () override;

	virtual bool isValid () { return true; }
	// Appends a resource bitmap without a name.
	virtual bool addResource (int32 resourceId, void* module);
	// Takes over the caller's reference; a null name is the empty text.
	virtual bool add (UBitmap* bitmap, const char8* name);
	virtual int32 getCount ();
	// current = the bitmap at index, null outside the list.
	virtual bool select (int32 index);
	virtual UBitmap* getCurrent ();
	virtual UBitmap* getAt (int32 index);
	// The bitmap of the first equal name, or null.
	virtual UBitmap* getByName (const char16* name);

protected:
	CmArray bitmaps;
	CmArray names;
	UBitmap* current = nullptr;
};

// Registered with the view builder while it lives (copies are not); without
// a collection of its name it answers 0, false or null.
class USkinBitmapCollection: public UBitmapCollection, public UIWizardClient
{
public:
	DECLARE_CMCLASS (USkinBitmapCollection, UBitmapCollection)

	// Finds the collection of a name in the current skin: new reference or null.
	using Lookup = UBitmapCollection* (*) (const char8* name);
	// In place of the view builder's description; null goes back to it.
	static void setLookup (Lookup lookup);

	USkinBitmapCollection ();
	explicit USkinBitmapCollection (const char8* name);
	USkinBitmapCollection (const USkinBitmapCollection& other);
	~USkinBitmapCollection () override;

	CmObject* clone () override;

	// UIWizardClient: resolves the name again.
	void descriptionChanged () override;

	bool isValid () override { return resolved != nullptr; }
	bool addResource (int32 resourceId, void* module) override;
	int32 getCount () override;
	bool select (int32 index) override;
	UBitmap* getCurrent () override;
	UBitmap* getAt (int32 index) override;
	UBitmap* getByName (const char16* name) override;

	UBitmapCollection* getResolved () const { return resolved; }

private:
	UBitmapCollection* resolved = nullptr;
	String name;
};
