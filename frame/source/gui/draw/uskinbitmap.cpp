/*
 * Borrows the pixels of a named skin bitmap and fetches them again when the skin changes. The
 * constructor with a name and descriptionChanged both go through resolve, which asks the installed
 * lookup or, without one, the view builder.
 */
#include "gui/draw/uskinbitmap.h"

#include "base/fclassregistry.h"
#include "gui/os/win/igraphics.h"

#include <new>

MetaClass USkinBitmap::metaClass ("USkinBitmap", &createFObject<USkinBitmap>, nullptr, &UBitmap::metaClass);

namespace {
USkinBitmap::Lookup skinLookup = nullptr;
}

void USkinBitmap::setLookup (Lookup lookup)
{
	skinLookup = lookup;
}

USkinBitmap::USkinBitmap () = default;

USkinBitmap::USkinBitmap (const char16* bitmapName) : name (bitmapName ? bitmapName : u"")
{
	resolve ();
}

USkinBitmap::USkinBitmap (const USkinBitmap& other) : UBitmap (other), UIWizardClient (), name (other.name)
{
	// A copy must not follow skin changes, so it leaves the builder's client list at once.
	if (UIWizard::instance)
		UIWizard::instance->removeClient (this);
}

USkinBitmap::~USkinBitmap () = default;

CmObject* USkinBitmap::clone ()
{
	return new (std::nothrow) USkinBitmap (*this);
}

void USkinBitmap::resolve ()
{
	// Dropped before the lookup, so a failed one leaves no platform bitmap.
	if (platformBitmap)
	{
		platformBitmap->release ();
		platformBitmap = nullptr;
	}
	UBitmap* found = nullptr;
	if (skinLookup)
		found = skinLookup (name.text8 ());
	else if (UIWizard::instance)
		found = UIWizard::instance->getBitmap (name.text8 (), true);
	if (!found || !found->isValid ())
		return;
	platformBitmap = found->getPlatformBitmap ();
	// The found bitmap is only borrowed; this reference is what the next resolve releases.
	platformBitmap->addRef ();
	opacity = found->getOpacity ();
	size = UPoint (found->getWidth (), found->getHeight ());
}
