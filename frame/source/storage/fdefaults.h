#pragma once
// FDefaults: one named, versioned group of settings; FDefaultPool: the
// process-wide pool that keeps the groups for the run.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmLinkedList;

// A group of values by key. The pool owns its groups; callers borrow them and
// keep no pointer past a call that may drop the group (a version change).
class FDefaults: public CmObject
{
public:
	DECLARE_CMCLASS (FDefaults, CmObject)

	FDefaults (const char8* name, int32 version);
	~FDefaults () override;

	// Group names compared without regard to case.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;

	// Replaces the key's value or adds one; the text is copied. True.
	bool setString (const char8* key, const char16* text);
	// The key's text; null when the key is absent. Valid until the key's value
	// changes or the group goes.
	const char16* getString (const char8* key);

	const String& getName () const { return name; }
	int32 getVersion () const { return version; }

	FDefaults (const FDefaults&) = delete;
	FDefaults& operator= (const FDefaults&) = delete;

private:
	struct Values;

	FString name;
	Values* values;  // made on the first write
	int32 version;
};

// The pool of every group of the process. It lives in static storage for the
// whole run and is neither read from nor written to a file.
class FDefaultPool: public CmObject
{
public:
	DECLARE_CMCLASS (FDefaultPool, CmObject)

	FDefaultPool ();
	~FDefaultPool () override;

	// The process-wide pool counts no references: it lives to the end.
	uint32 addRef () override;
	uint32 release () override;

	static FDefaultPool* instance ();

	// The group of that exact name and version. A group of that name but
	// another version is dropped first; then a new one is made when create is
	// true. Null for a null or empty name, or when none is made.
	FDefaults* getDefaults (const char8* name, int32 version, bool create);

	FDefaultPool (const FDefaultPool&) = delete;
	FDefaultPool& operator= (const FDefaultPool&) = delete;

private:
	CmLinkedList* entries;  // owning, ordered by group name without regard to case
};
