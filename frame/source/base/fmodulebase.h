#pragma once
// FModuleBase: a module, one dynamic library file that supplies components,
// loaded on demand and kept loaded while instances live on its code.

#include "base/fthread.h"
#include "collect/cmobject.h"

class FPath;
class String;

// Identity object that owns a copy of its path. Uses may be taken and given
// back from any thread: the module's own re-entrant lock guards loading,
// unloading and the use count, and the library's entry points run under it.
class FModuleBase: public CmObject
{
public:
	DECLARE_CMCLASS (FModuleBase, CmObject)

	// Keeps a clone of the path; null for a module without file.
	explicit FModuleBase (FPath* path = nullptr);
	// Unloads the library when it is still loaded.
	~FModuleBase () override;

	// Another module of the same file (its path's isEqual); anything else
	// only when it is this module.
	bool isEqual (CmObject* other) override;
	// A new, unloaded module of the same file.
	CmObject* clone () override;

	// One more live instance; answers the new count.
	virtual int32 addUse ();
	// One instance fewer; answers the new count, 0 when it falls to 0 or
	// below, and then unloads a module that is not resident.
	virtual int32 releaseUse ();
	// The file name without its extension; empty without a path.
	virtual void getDisplayName (String& out);
	// Maps the library of a native path and calls "InitDll" when exported
	// (false refuses the module), then afterLoad. False leaves it unloaded.
	virtual bool load ();
	// beforeUnload, "ExitDll" when exported, then the library is freed and
	// the use count is 0. An explicit unload ignores the resident flag.
	virtual void unload ();

	// Null when not loaded or not exported.
	void* getProcAddress (const char8* name);
	bool isLoaded ();
	bool isResident ();
	// A resident module stays loaded when its last use goes.
	void setResident (bool state);
	// Borrowed; null for a module without file.
	FPath* getPath () const { return path; }

	// The object when it is a module, else null.
	static FModuleBase* castToModule (CmObject* object);

protected:
	// Runs under the lock once the library is mapped and initialised; false
	// unloads it again.
	virtual bool afterLoad ();
	// Runs under the lock before the library is unmapped.
	virtual void beforeUnload ();

	enum Flags : int32
	{
		kResident = 1 << 0  // stays loaded when the use count drops to 0
	};

	FPath* path;    // owned
	void* library;  // the native module handle; null while not loaded
	FLock lock;
	int32 useCount;
	int32 flags;
};
