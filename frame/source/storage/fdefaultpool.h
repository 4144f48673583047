#pragma once
// FDefaultPool: all settings groups of the process, found by name and
// version, with the objects and functions that keep state of their own in the
// same settings file; IDefaultPool and IDefaultPoolFile serve components.

#include "base/funknown.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmobject.h"

class FAttributes;
class FDefaults;

// A function run when the settings are loaded or saved.
using DefaultsHandler = void (*) ();

// Values addressed by group name and key (8-bit texts), in the group of
// version 0, which is made when missing.
class IDefaultPool: public FUnknown
{
public:
	virtual bool setInt (const char8* group, const char8* key, int32 value) = 0;
	virtual bool getInt (const char8* group, const char8* key, int32& value) = 0;
	virtual bool setFloat (const char8* group, const char8* key, double value) = 0;
	virtual bool getFloat (const char8* group, const char8* key, double& value) = 0;
	virtual bool setString8 (const char8* group, const char8* key, const char8* text) = 0;
	virtual const char8* getString8 (const char8* group, const char8* key) = 0;
	// A framework object is held as such, any other as an interface; either
	// way the group adds a reference of its own.
	virtual bool setObject (const char8* group, const char8* key, FUnknown* object) = 0;
	// Without a reference for the caller.
	virtual FUnknown* getObject (const char8* group, const char8* key) = 0;
	virtual bool setString16 (const char8* group, const char8* key, const char16* text) = 0;
	virtual const char16* getString16 (const char8* group, const char8* key) = 0;
	virtual bool setString (const char8* group, const char8* key, const char16* text) = 0;
	virtual const char16* getString (const char8* group, const char8* key) = 0;

	static const FUID iid;
};

// A pool that loads and saves itself as an attribute file of the caller's
// choice (placed in the per-user application-data folder).
class IDefaultPoolFile: public FUnknown
{
public:
	virtual bool load (const char16* fileName, const char8* rootName) = 0;
	virtual bool save (const char16* fileName, const char8* rootName) = 0;

	static const FUID iid;
};

// Groups are kept sorted by name regardless of case, but found by their exact
// name. No lock: the pool and the handler lists belong to one thread.
class FDefaultPool: public CmObject, public IDefaultPool
{
public:
	DECLARE_CMCLASS (FDefaultPool, CmObject)

	FDefaultPool ();
	~FDefaultPool () override;

	// The process-wide pool, which lives from static initialisation to exit.
	static FDefaultPool* instance ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	// The process-wide pool counts no references; other pools do.
	uint32 addRef () override;
	uint32 release () override;

	// "Entries": one tree per group holding values; "AutoSavers": one tree
	// per auto-saver that stored itself, under its class name.
	bool storeAttributes (FAttributes* a) override;
	// Replaces every group by the stored ones; the auto-savers' data waits
	// for finishLoading.
	bool restoreAttributes (FAttributes* a) override;
	CmObject* clone () override;

	// The group of the exact name and version. A group of that name with
	// another version is discarded first; with create a missing group is
	// made. Null for a closed pool or an empty name. The pool keeps the group.
	FDefaults* getDefaults (const char8* name, int32 version, bool create);
	void removeDefaults (const char8* name, int32 version);

	// Group-addressed forms; false or null when no group is obtained.
	bool setObject (const char8* group, const char8* key, CmObject* object, int32 version);
	CmObject* getObject (const char8* group, const char8* key, const char8* className, int32 version);
	bool setInt64 (const char8* group, const char8* key, int64 value);
	bool getInt64 (const char8* group, const char8* key, int64& value);

	// Stored and restored with the pool; not referenced.
	void addAutoSaver (CmObject* object);
	static void addLoadHandler (DefaultsHandler handler);
	static void addSaveHandler (DefaultsHandler handler);

	// Reads the settings file "Defaults"; the pool stays as it was when the
	// file cannot be read whole.
	bool load ();
	// Hands the auto-savers their data, runs the load handlers, marks loaded.
	bool finishLoading ();
	// Only a loaded pool writes: false and no file before finishLoading.
	// Otherwise the save handlers run when asked, and the answer is whether
	// the file was written; when not, systemError (may be null) has the safe
	// save's reason when there is one.
	bool save (bool runSaveHandlers, int32* systemError = nullptr);
	// The settings file's name, "Defaults".
	static const char16* getFileName ();
	// Drops every group and auto-saver; from then on no group is obtained.
	void close ();

	bool isLoaded () const { return loaded; }
	bool isClosed () const { return closed; }
	int32 countGroups () const { return entries.getCount (); }

	// IDefaultPool
	bool setInt (const char8* group, const char8* key, int32 value) override;
	bool getInt (const char8* group, const char8* key, int32& value) override;
	bool setFloat (const char8* group, const char8* key, double value) override;
	bool getFloat (const char8* group, const char8* key, double& value) override;
	bool setString8 (const char8* group, const char8* key, const char8* text) override;
	const char8* getString8 (const char8* group, const char8* key) override;
	bool setObject (const char8* group, const char8* key, FUnknown* object) override;
	FUnknown* getObject (const char8* group, const char8* key) override;
	bool setString16 (const char8* group, const char8* key, const char16* text) override;
	const char16* getString16 (const char8* group, const char8* key) override;
	bool setString (const char8* group, const char8* key, const char16* text) override;
	const char16* getString (const char8* group, const char8* key) override;

	FDefaultPool (const FDefaultPool&) = delete;
	FDefaultPool& operator= (const FDefaultPool&) = delete;

protected:
	CmLinkedList entries;     // FDefaults, owned
	CmLinkedList autoSavers;  // not owned
	FAttributes* pendingAutoSaverData;
	bool loaded;
	bool closed;
};

// An independent pool that components create and that lives by its
// reference count.
class FStandaloneDefaultPool: public FDefaultPool, public IDefaultPoolFile
{
public:
	FStandaloneDefaultPool ();
	~FStandaloneDefaultPool () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	bool load (const char16* fileName, const char8* rootName) override;
	bool save (const char16* fileName, const char8* rootName) override;
	using FDefaultPool::load;
	using FDefaultPool::save;
};
