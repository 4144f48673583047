#pragma once
// GTree: the tree model that tree viewers show: a root name, the object behind
// the root and the tree's flags.

#include "collect/cmobject.h"

class String;

class GTree: public CmObject
{
public:
	DECLARE_CMCLASS (GTree, CmObject)

	// Keeps a reference to the root data.
	GTree (const char16* rootName, CmObject* rootData, int32 flags);
	~GTree () override;

	CmObject* clone () override { return nullptr; }

	const String& getRootName () const { return *rootName; }
	CmObject* getRootData () const { return rootData; }
	int32 getTreeFlags () const { return flags; }

	GTree (const GTree&) = delete;
	GTree& operator= (const GTree&) = delete;

private:
	String* rootName;    // owned
	CmObject* rootData;  // one reference
	int32 flags;
};
