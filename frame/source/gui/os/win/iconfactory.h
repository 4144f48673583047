#pragma once
// IconFactory: Windows icons (the message icons, the program's own, folders,
// the desktop, the computer, the recycle bin and the shell's icon of any
// path) as platform bitmaps of the current graphics engine. GUI thread only.

#include "base/fobject.h"

class FNPath;
class IPlatformBitmap;

class IIconFactory: public FUnknown
{
public:
	// New, or null for a key it does not know (keys are case-sensitive) and
	// when the icon cannot be had or converted.
	virtual IPlatformBitmap* getIcon (const char8* key) = 0;
	// The shell's small icon of the path, open or closed; a folder is looked
	// at on disk, anything else by its name alone. New or null.
	virtual IPlatformBitmap* getIconForPath (const FNPath* path, bool open) = 0;

	static const FUID iid;
};

class IconFactory: public FObject, public IIconFactory
{
public:
	DECLARE_FCLASS (IconFactory, FObject)

	// The process-wide factory, made on first use and destroyed at exit.
	static IIconFactory* instance ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IPlatformBitmap* getIcon (const char8* key) override;
	IPlatformBitmap* getIconForPath (const FNPath* path, bool open) override;
};
