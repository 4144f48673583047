#pragma once
// USkinBitmap: the bitmap of a name in the current skin; it takes the skin's
// bitmap again whenever the view description changes.

#include "base/fstring.h"
#include "gui/draw/ubitmap.h"
#include "gui/skin/uiwizard.h"

// Registered with the view builder while it lives (copies are not). Invalid
// while the skin has no valid bitmap of its name.
class USkinBitmap: public UBitmap, public UIWizardClient
{
public:
	DECLARE_CMCLASS (USkinBitmap, UBitmap)

	// Finds the skin's bitmap of a name, borrowed, or null.
	using Lookup = UBitmap* (*) (const char8* name);
	// Replaces the view builder's bitmap lookup (null: the builder's again).
	static void setLookup (Lookup lookup);

	USkinBitmap ();
	explicit USkinBitmap (const char16* name);
	// Name and pixels; the copy follows no skin change.
	USkinBitmap (const USkinBitmap& other);
	~USkinBitmap () override;

	CmObject* clone () override;

	// UIWizardClient
	void descriptionChanged () override { resolve (); }

	const String& getName () const { return name; }

private:
	void resolve ();

	String name;
};
