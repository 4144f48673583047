#pragma once
// FDynLibrary: loads a dynamic library by name and looks up its exports.

#include "base/fobject.h"

// Identity object with one owner, who loads and uses it on one thread; no
// lock. A loaded library stays loaded until unload or the object's end.
class FDynLibrary: public FObject
{
public:
	DECLARE_FCLASS (FDynLibrary, FObject)

	// Not loaded; a name is loaded at once (init).
	explicit FDynLibrary (const char16* name = nullptr, bool addExtension = true);
	// Frees a loaded library.
	~FDynLibrary () override;

	// Loads the library, the name followed by ".dll" when addExtension (even
	// when the name has an extension already). True when loaded; true at once,
	// loading nothing, when a library is loaded already. The system's error of
	// a failed load is not reported.
	bool init (const char16* name, bool addExtension = true);
	// False when nothing is loaded.
	bool unload ();
	// The export of that name; null when nothing is loaded or there is none.
	void* getProcAddress (const char8* name) const;

	bool isLoaded () const { return loaded; }
	// The system's handle of the loaded library; null when none.
	void* getModuleHandle () const { return moduleHandle; }

private:
	bool loaded;
	void* moduleHandle;
};

// A library of the system, loaded from the system folder alone: a copy of the
// program run from a downloads folder never loads a library planted beside
// it. The system's module handle, which the caller frees; null when missing.
void* loadSystemLibrary (const char16* name);
// For the whole process: the libraries the system loads by name come from the
// system folder too. First thing at start, before anything is loaded; where
// the system lacks that setting, at least the current folder is left out.
void limitLibrarySearch ();
