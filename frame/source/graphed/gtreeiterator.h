#pragma once
// GTreeIterator: the depth-first walk, forwards or backwards, over the entries
// of a GTree that pass a filter.

#include "collect/cmlinkedlist.h"

class GTree;
class GTreeEntry;

// A value made on the stack; holds no references. The tree may change between
// steps only at the current entry (its sub entries built or released).
class GTreeIterator
{
public:
	enum Filter : int32
	{
		kDirectOnly = 1,
		kFoldersOnly = 2,
		kObjectsOnly = 4,
		kDescend = 8,
		kExpandedOnly = 16,
		kAskInformer = 32,

		kAllEntries = 9,
		kAllObjects = 12
	};

	// Walks the whole tree from its root.
	GTreeIterator (GTree* tree, int32 filter);
	~GTreeIterator ();

	// Walks what lies below entry, without entry itself.
	static GTreeIterator GTreeIteratorFromEntry (GTree* tree, GTreeEntry* entry, int32 filter);

	void reset ();
	// The current entry (null at the end); moves on to the next accepted one.
	GTreeEntry* next ();
	bool done () const { return currentEntry == nullptr; }
	GTreeEntry* current () const { return currentEntry; }
	// The level of the entry that next returns.
	int32 depth () const { return parents.getCount (); }
	bool accepts (GTreeEntry* entry) const;

	void resetToEnd ();
	GTreeEntry* previous ();

	GTreeIterator (const GTreeIterator&) = delete;
	GTreeIterator& operator= (const GTreeIterator&) = delete;

private:
	GTreeIterator (GTree* tree, GTreeEntry* start, bool skipStart, int32 filter);

	GTreeEntry* advance (GTreeEntry* entry);
	GTreeEntry* lastDescendant (GTreeEntry* entry);
	GTreeEntry* retreat (GTreeEntry* entry);
	void clearParents ();

	GTreeEntry* currentEntry;
	GTree* tree;
	int32 filter;
	CmStack parents;  // ownership 0
	GTreeEntry* start;
	bool skipStart;
};
