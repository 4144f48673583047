/*
 * Steps through a tree in depth-first order with a stack in place of recursion: the entries passed
 * on the way down lie on parents, so its count is the current depth. advance and retreat move by
 * one entry, and next and previous repeat that until accepts agrees or the walk ends. The current
 * entry is found ahead of time, so next hands out a result already tested and then looks for its
 * successor.
 */
#include "graphed/gtreeiterator.h"

#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"

GTreeIterator::GTreeIterator (GTree* tree, int32 filter)
: GTreeIterator (tree, tree ? tree->getRoot () : nullptr, false, filter)
{}

GTreeIterator::GTreeIterator (GTree* walkedTree, GTreeEntry* startEntry, bool skip, int32 walkFilter)
: currentEntry (nullptr), tree (walkedTree), filter (walkFilter), start (startEntry), skipStart (skip)
{
	// Set before reset, which may already push entries while it looks for the first accepted one.
	parents.ownership = 0;
	reset ();
}

GTreeIterator::~GTreeIterator ()
{
	clearParents ();
}

GTreeIterator GTreeIterator::GTreeIteratorFromEntry (GTree* tree, GTreeEntry* entry, int32 filter)
{
	// The object is built in the caller's storage; with the copy constructor deleted this needs
	// the guaranteed elision of C++17.
	return GTreeIterator (tree, entry, true, filter);
}

void GTreeIterator::clearParents ()
{
	while (parents.pop ())
		;
}

bool GTreeIterator::accepts (GTreeEntry* entry) const
{
	if (!entry)
		return false;
	if ((filter & kAskInformer) && tree && tree->getInformer () && !tree->getInformer ()->acceptEntry (entry))
		return false;
	if ((filter & kFoldersOnly) && !entry->isFolder ())
		return false;
	if ((filter & kObjectsOnly) && !entry->getDataObject ())
		return false;
	return true;
}

GTreeEntry* GTreeIterator::advance (GTreeEntry* entry)
{
	// With kAskInformer a rejected entry hides its whole subtree; without it the walk still goes
	// through its sub entries.
	if (entry->hasAnySubEntry () && (!(filter & kAskInformer) || accepts (entry)) && (filter & kDescend) &&
	    (!(filter & kExpandedOnly) || entry->isExpanded ()))
	{
		parents.push (entry);
		return entry->getFirstSubEntry ();
	}
	if (GTreeEntry* sibling = entry->getNextEntry ())
		return sibling;
	// Climbs to the nearest ancestor with a next sibling. A skipped start is never pushed, so the
	// walk ends inside its subtree.
	while (CmObject* parent = parents.pop ())
		if (GTreeEntry* sibling = static_cast<GTreeEntry*> (parent)->getNextEntry ())
			return sibling;
	return nullptr;
}

void GTreeIterator::reset ()
{
	currentEntry = start && skipStart ? start->getFirstSubEntry () : start;
	clearParents ();
	while (currentEntry && !accepts (currentEntry))
		currentEntry = advance (currentEntry);
}

GTreeEntry* GTreeIterator::next ()
{
	GTreeEntry* result = currentEntry;
	if (currentEntry)
	{
		do
			currentEntry = advance (currentEntry);
		while (currentEntry && !accepts (currentEntry));
	}
	return result;
}

GTreeEntry* GTreeIterator::lastDescendant (GTreeEntry* entry)
{
	while ((!(filter & kExpandedOnly) || entry->isExpanded ()) && entry->hasAnySubEntry ())
	{
		parents.push (entry);
		entry = entry->getLastSubEntry ();
	}
	return entry;
}

GTreeEntry* GTreeIterator::retreat (GTreeEntry* entry)
{
	if (GTreeEntry* previousEntry = entry->getPreviousEntry ())
	{
		if (previousEntry->hasAnySubEntry () && (filter & kDescend) && previousEntry != start)
			previousEntry = lastDescendant (previousEntry);
		return previousEntry;
	}
	// Without an earlier sibling the parent is next, since it precedes its sub entries; an empty
	// stack gives null and ends the walk.
	return static_cast<GTreeEntry*> (parents.pop ());
}

void GTreeIterator::resetToEnd ()
{
	clearParents ();
	currentEntry = start && skipStart ? start->getLastSubEntry () : start;
	if (currentEntry)
		currentEntry = lastDescendant (currentEntry);
	while (currentEntry && !accepts (currentEntry))
		currentEntry = retreat (currentEntry);
}

GTreeEntry* GTreeIterator::previous ()
{
	GTreeEntry* result = currentEntry;
	if (currentEntry)
	{
		do
			currentEntry = retreat (currentEntry);
		while (currentEntry && !accepts (currentEntry));
	}
	return result;
}
