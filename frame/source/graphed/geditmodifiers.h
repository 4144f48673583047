#pragma once
// GEditModifiers, a named set of editing actions with the modifier keys that
// select them, and GEditModifierPool, the process-wide pool of such sets that
// users rebind through.

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <string>
#include <utility>
#include <vector>

// Identity object, reference counted; once added, the pool owns it.
class GEditModifiers: public CmObject
{
public:
	DECLARE_CMCLASS (GEditModifiers, CmObject)

	explicit GEditModifiers (const char8* setName);

	const FString& getName () const { return name; }
	// Adds the action or changes its keys (bits 1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
	void setModifiers (const char8* action, int32 keys);
	// -1 for an action the set does not have.
	int32 getModifiers (const char8* action) const;

private:
	FString name;
	std::vector<std::pair<std::string, int32>> actions;
};

// The process-wide pool. GUI thread only.
class GEditModifierPool: public CmObject
{
public:
	DECLARE_CMCLASS (GEditModifierPool, CmObject)

	GEditModifierPool () = default;
	~GEditModifierPool () override;

	// Null once the process is shutting down.
	static GEditModifierPool* instance ();

	// Takes over the caller's reference; a set of the same name is replaced.
	void addModifiers (GEditModifiers* set);
	// Borrowed; null when no set has the name.
	GEditModifiers* findModifiers (const char8* setName) const;

private:
	std::vector<GEditModifiers*> sets;
};
