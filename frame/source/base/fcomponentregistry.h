#pragma once
// FComponentRegistry: the process-wide catalogue of component classes, found
// at run time by class ID or by category and position, and made through
// their descriptions.

#include "base/fcomponentdescription.h"

class CmLinkedList;

// One instance for the process, built during static initialisation and
// reached through FComponentRegistry::instance (null once it is destroyed at
// exit). Used on the GUI thread; no lock.
class FComponentRegistry: public CmObject
{
public:
	DECLARE_FCLASS (FComponentRegistry, CmObject)

	FComponentRegistry ();
	~FComponentRegistry () override;

	static FComponentRegistry* instance;

	// --- Lookup: borrowed descriptions, null when there is none.
	FComponentDescription* findDescription (const FUID& classID);
	// The index-th description of the category (exact, case-sensitive).
	FComponentDescription* getDescriptionAt (const char8* category, int32 index);
	// 0 for a category without descriptions.
	int32 countComponents (const char8* category);

	// --- Creation: a new object with one reference for the caller, or null
	// when there is no description or it made nothing.
	FUnknown* createObject (void* argument, const FUID& classID);
	FUnknown* createInstance (const FUID& classID, bool wrapped);
	FUnknown* createObjectAt (void* argument, const char8* category, int32 index);

	// --- Registration: the descriptions are kept sorted by category and name.
	// Takes over the caller's reference, also when it answers false.
	bool registerDescription (FComponentDescription* description);
	bool registerComponent (const char8* category, const char8* name, int32 cardinality,
	                        FComponentDescription::CreateFunction create, const uint8* classID);
	// Releases the description of the class; nothing for an unknown class.
	void removeDescription (const FUID& classID);
	// Releases every description: the registry's part of the program's end.
	void unloadAll ();

private:
	CmLinkedList* descriptions;  // owning
};
