#pragma once
// GEditModifiers, a named set of editing actions with the modifier keys that
// select them, and GEditModifierPool, the process-wide pool of such sets that
// users rebind through.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmArray;
class FSortedAttributeTable;

// Identity object, reference counted; once added, the pool owns it. The
// actions are kept sorted by their names (exact comparison), so every walk
// over them runs in that order. Bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
class GEditModifiers: public CmObject
{
public:
	DECLARE_CMCLASS (GEditModifiers, CmObject)

	GEditModifiers ();
	explicit GEditModifiers (const char8* setName);
	// The name and clones of every action.
	GEditModifiers (const GEditModifiers& other);
	~GEditModifiers () override;

	CmObject* clone () override;
	// One text per action: its modifier text, or "none" for 0.
	bool storeAttributes (FAttributes* attributes) override;
	// Actions the tree names take its bits; a result in which two actions
	// share a non-zero combination is undone as a whole.
	bool restoreAttributes (FAttributes* attributes) override;

	const FString& getName () const { return name; }
	// Adds the action or changes its bits.
	void setModifiers (const char8* action, int32 modifiers);
	// 0 for an action the set does not have.
	int32 getModifiers (const char8* action) const;

	int32 countActions () const;
	// Null for an index outside the table.
	const char8* getActionName (int32 index) const;
	int32 getActionModifiers (int32 index) const;
	bool setActionModifiers (int32 index, int32 modifiers);
	// Two different actions with the same non-zero bits.
	bool hasConflicts () const;

	GEditModifiers& operator= (const GEditModifiers&) = delete;

private:
	FString name;
	FSortedAttributeTable* actions;
};

// A pool of sets in the order they were added. The global pool lives for the
// whole process. GUI thread only.
class GEditModifierPool: public CmObject
{
public:
	DECLARE_CMCLASS (GEditModifierPool, CmObject)

	GEditModifierPool ();
	// Clones of every set: the copy shares nothing with its source.
	GEditModifierPool (const GEditModifierPool& other);
	~GEditModifierPool () override;

	CmObject* clone () override;
	// One nested tree per set under the set's name, in pool order.
	bool storeAttributes (FAttributes* attributes) override;
	// Sets without a tree keep their values; no set is created.
	bool restoreAttributes (FAttributes* attributes) override;

	// The global pool; null once the process is shutting down.
	static GEditModifierPool* instance ();
	// After this the first set registered in the global pool brings the
	// preference page with it.
	static void enablePreferencePage ();

	// Appends the set, taking over the caller's reference.
	bool addModifiers (GEditModifiers* set);
	// Borrowed; the first set of exactly that name, else null.
	GEditModifiers* findModifiers (const char8* setName) const;
	GEditModifiers* getModifiersAt (int32 index) const;
	CmArray* getModifierList () const { return sets; }
	int32 countModifiers () const;

	GEditModifierPool& operator= (const GEditModifierPool&) = delete;

private:
	CmArray* sets;
};
