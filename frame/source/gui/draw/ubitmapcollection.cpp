#include "gui/draw/ubitmapcollection.h"

#include "base/fclassregistry.h"
#include "collect/cmstring.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapresource.h"
#include "gui/skin/uidescription.h"

#include <new>

MetaClass UBitmapCollection::metaClass ("UBitmapCollection", &createFObject<UBitmapCollection>, nullptr,
                                        &CmObject::metaClass);
MetaClass USkinBitmapCollection::metaClass ("USkinBitmapCollection", &createFObject<USkinBitmapCollection>, nullptr,
                                            &UBitmapCollection::metaClass);

//------------------------------------------------------------------------------
// UBitmapCollection

UBitmapCollection::UBitmapCollection () : bitmaps (5, 5), names (0, 10)
{
	bitmaps.ownership = 1;
	names.ownership = 1;
}

UBitmapCollection::UBitmapCollection (UBitmap* bitmap, const char8* name) : UBitmapCollection ()
{
	add (bitmap, name);
	current = bitmap;
}

UBitmapCollection::UBitmapCollection (const int32 resourceIds[], void* module) : UBitmapCollection ()
{
	for (int32 i = 0; resourceIds && resourceIds[i] != 0; i++)
		addResource (resourceIds[i], module);
	// No reference is taken for current; it stays valid because the list holds the bitmap. A null
	// or empty identifier array leaves it null.
	current = static_cast<UBitmap*> (bitmaps.at (0));
}

UBitmapCollection::UBitmapCollection (const UBitmapCollection& other)
: CmObject (), bitmaps (5, 5), names (other.names), current (other.current)
{
	bitmaps.ownership = 1;
	for (int32 i = 0; i < other.bitmaps.getCount (); i++)
		if (CmObject* bitmap = other.bitmaps.at (i))
		{
			// The list releases its entries when it goes, so each shared bitmap needs one more
			// reference first; otherwise the original and the copy would both release the same
			// one.
			bitmap->addRef ();
			bitmaps.add (bitmap);
		}
}

UBitmapCollection::~UBitmapCollection () = default;

CmObject* UBitmapCollection::clone ()
{
	return new (std::nothrow) UBitmapCollection (*this);
}

bool UBitmapCollection::addResource (int32 resourceId, void* module)
{
	UBitmapResource* bitmap = new (std::nothrow) UBitmapResource (resourceId, module);
	if (!bitmap)
		return false;
	if (!bitmaps.add (bitmap))
		bitmap->release ();
	return true;
}

bool UBitmapCollection::add (UBitmap* bitmap, const char8* name)
{
	if (!bitmap)
		return false;
	if (!bitmaps.add (bitmap))
	{
		// The caller has already given up its reference, so a failed add drops it here and the
		// caller must not release again.
		bitmap->release ();
		return false;
	}
	// An entry is added even for a null name, because getByName uses a position in names as the
	// index into bitmaps.
	names.add (new (std::nothrow) CmString (name ? name : ""));
	return true;
}

int32 UBitmapCollection::getCount ()
{
	return bitmaps.getCount ();
}

bool UBitmapCollection::select (int32 index)
{
	// The result is true for an index outside the list too; getCurrent then returns null.
	current = static_cast<UBitmap*> (bitmaps.at (index));
	return true;
}

UBitmap* UBitmapCollection::getCurrent ()
{
	return current;
}

UBitmap* UBitmapCollection::getAt (int32 index)
{
	return static_cast<UBitmap*> (bitmaps.at (index));
}

UBitmap* UBitmapCollection::getByName (const char16* name)
{
	// A null name searches for the empty text, so it finds the first bitmap that was added with a
	// null or empty name.
	CmString key (name ? name : u"");
	for (int32 i = 0; i < names.getCount (); i++)
		if (key.isEqual (names.at (i)))
			return getAt (i);
	return nullptr;
}

//------------------------------------------------------------------------------
// USkinBitmapCollection

namespace {
USkinBitmapCollection::Lookup skinLookup = nullptr;
}

void USkinBitmapCollection::setLookup (Lookup lookup)
{
	skinLookup = lookup;
}

USkinBitmapCollection::USkinBitmapCollection () = default;

USkinBitmapCollection::USkinBitmapCollection (const char8* collectionName) : name (collectionName ? collectionName : "")
{
	descriptionChanged ();
}

USkinBitmapCollection::USkinBitmapCollection (const USkinBitmapCollection& other)
: UBitmapCollection (other), UIWizardClient (), resolved (other.resolved), name (other.name)
{
	if (resolved)
		resolved->addRef ();
	// A copy follows no skin change.
	if (UIWizard::instance)
		UIWizard::instance->removeClient (this);
}

USkinBitmapCollection::~USkinBitmapCollection ()
{
	if (resolved)
		resolved->release ();
}

CmObject* USkinBitmapCollection::clone ()
{
	return new (std::nothrow) USkinBitmapCollection (*this);
}

void USkinBitmapCollection::descriptionChanged ()
{
	if (resolved)
		resolved->release ();
	// Cleared before the lookup because neither branch runs without a lookup and a view builder,
	// and the released pointer would then stay in use.
	resolved = nullptr;
	if (skinLookup)
		resolved = skinLookup (name.text8 ());
	else if (UIWizard::instance)
	{
		UIDescription* description = UIWizard::instance->getDescription ();
		resolved = description ? description->getBitmapCollection (name.text8 ()) : nullptr;
		// The description only lends its collection, so a reference is taken here; a collection
		// from the lookup already brings one. Either way one release is due later.
		if (resolved)
			resolved->addRef ();
	}
}

bool USkinBitmapCollection::addResource (int32 resourceId, void* module)
{
	return resolved ? resolved->addResource (resourceId, module) : false;
}

int32 USkinBitmapCollection::getCount ()
{
	return resolved ? resolved->getCount () : 0;
}

bool USkinBitmapCollection::select (int32 index)
{
	return resolved ? resolved->select (index) : false;
}

UBitmap* USkinBitmapCollection::getCurrent ()
{
	return resolved ? resolved->getCurrent () : nullptr;
}

UBitmap* USkinBitmapCollection::getAt (int32 index)
{
	return resolved ? resolved->getAt (index) : nullptr;
}

UBitmap* USkinBitmapCollection::getByName (const char16* name)
{
	return resolved ? resolved->getByName (name) : nullptr;
}
