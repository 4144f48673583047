/*
 * Collects what a viewer has selected and reports changes back to it. The mutating methods of both
 * containers keep size in step and call announce, which defers change 1 while notification is on;
 * changeDone then passes it to the viewer. For a batch, setNotify (false) silences the single
 * changes and setNotify (true) sends one at once. GTreeSelection stores tree entries, but its
 * normal iterator wraps the list's own and turns each entry into the object yieldFor chooses.
 */
#include "graphed/gselection.h"

#include "base/fclassregistry.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeviewerbase.h"
#include "graphed/gviewer.h"

namespace {

FUnknown* createSelectionList ()
{
	return new GSelectionList (nullptr);
}

// Hands out the data objects of the entries the inner iterator walks.
class GTreeSelectionIterator: public CmIterator
{
public:
	// Takes over the inner iterator and deletes it; the selection is just pointed to and has to
	// outlive the iterator.
	GTreeSelectionIterator (const GTreeSelection* selection, CmIterator* inner)
	: CmIterator (selection), selection (selection), inner (inner)
	{}
	~GTreeSelectionIterator () override { delete inner; }

	bool done () const override { return inner->done (); }
	CmObject* next () override { return selection->yieldFor (inner->next ()); }
	CmObject* previous () override { return selection->yieldFor (inner->previous ()); }
	CmObject* current () const override { return selection->yieldFor (inner->current ()); }
	void first () override { inner->first (); }
	void last () override { inner->last (); }

private:
	const GTreeSelection* selection;
	CmIterator* inner;
};

} // namespace

MetaClass GSelection::metaClass ("GSelection", nullptr, nullptr, &CmContainer::metaClass);
MetaClass GSelectionList::metaClass ("GSelectionList", &createSelectionList, nullptr, &GSelection::metaClass);
MetaClass GTreeSelection::metaClass ("GTreeSelection", nullptr, nullptr, &GSelection::metaClass);

//------------------------------------------------------------------------------
// GSelection
//------------------------------------------------------------------------------
GSelection::GSelection (GViewer* viewer) : viewer (viewer), selectionFlags (kNotify) {}

GSelection::GSelection (const GSelection& other)
: CmContainer (), viewer (other.viewer), selectionFlags (other.selectionFlags)
{
	// The size is taken over here because the derived classes copy their lists directly, without
	// going through add. Both selections then report to the same viewer.
	size = other.size;
	ownership = other.ownership;
}

void GSelection::changeDone (int32 message)
{
	if (viewer)
		viewer->objectChanged (this, message);
}

bool GSelection::removeAt (int32) { return false; }

CmIterator* GSelection::newEntryIterator () const { return newIterator (); }

void GSelection::setNotify (bool on)
{
	if (on == isNotifying ())
		return;
	if (!on)
	{
		selectionFlags &= ~kNotify;
		return;
	}
	// The change is sent whether or not anything happened during the silence, and through
	// notifyChange rather than deferred like the ones from announce.
	selectionFlags |= kNotify;
	notifyChange (1);
}

void GSelection::markForReplacement () { selectionFlags |= kReplaced; }

void GSelection::reserved () {}

void GSelection::announce ()
{
	if (isNotifying ())
		deferChange (1);
}

//------------------------------------------------------------------------------
// GSelectionList
//------------------------------------------------------------------------------
GSelectionList::GSelectionList (GViewer* viewer) : GSelection (viewer) {}

GSelectionList::GSelectionList (const GSelectionList& other) : GSelection (other), list (other.list) {}

CmObject* GSelectionList::clone () { return new GSelectionList (*this); }

bool GSelectionList::add (CmObject* object)
{
	// Compared by identity, so two equal but distinct objects can both be selected.
	if (contains (object))
		return false;
	bool added = list.append (object);
	size++;
	announce ();
	return added;
}

bool GSelectionList::removeCurrent (CmIterator* iterator)
{
	bool removed = list.removeCurrent (iterator);
	size--;
	announce ();
	return removed;
}

bool GSelectionList::remove (CmObject* object)
{
	bool removed = list.remove (object);
	if (removed)
		size--;
	announce ();
	return removed;
}

void GSelectionList::removeAll ()
{
	list.removeAll ();
	size = 0;
	announce ();
}

bool GSelectionList::contains (CmObject* object) const { return list.containsIdentical (object); }

CmIterator* GSelectionList::newIterator () const { return list.newIterator (); }

//------------------------------------------------------------------------------
// GTreeSelection
//------------------------------------------------------------------------------
GTreeSelection::GTreeSelection (GViewer* viewer) : GSelection (viewer) {}

GTreeSelection::GTreeSelection (const GTreeSelection& other) : GSelection (other), entries (other.entries) {}

CmObject* GTreeSelection::clone () { return new GTreeSelection (*this); }

bool GTreeSelection::add (CmObject* entry)
{
	if (!entry)
		return false;
	// The search walks the stored entries, so adding 1000 different ones while notifying takes
	// 499500 steps (0 + 1 + ... + 999). A silent batch skips it, and the caller then has to keep
	// duplicates out, as they would be stored and counted twice.
	if (isNotifying () && contains (entry))
		return false;
	entries.append (entry);
	size++;
	announce ();
	return true;
}

bool GTreeSelection::removeCurrent (CmIterator* iterator)
{
	return iterator ? remove (iterator->current ()) : false;
}

bool GTreeSelection::remove (CmObject* entry)
{
	// Expects the stored entry; its data object, which contains also accepts, is not looked up
	// here.
	if (!entry || !entries.remove (entry))
		return false;
	size--;
	announce ();
	return true;
}

void GTreeSelection::removeAll ()
{
	if (size <= 0)
		return;
	entries.removeAll ();
	size = 0;
	announce ();
}

bool GTreeSelection::contains (CmObject* object) const
{
	if (!object)
		return false;
	CmIterator* it = entries.newIterator ();
	bool found = false;
	while (!found && !it->done ())
	{
		CmObject* stored = it->next ();
		// A hit on either the entry or its data object counts, so callers can ask with what the
		// iterator yielded, unless the informer replaced it.
		found = stored == object || static_cast<GTreeEntry*> (stored)->getDataObject () == object;
	}
	delete it;
	return found;
}

CmIterator* GTreeSelection::newIterator () const
{
	return new GTreeSelectionIterator (this, entries.newIterator ());
}

CmIterator* GTreeSelection::newEntryIterator () const { return entries.newIterator (); }

CmObject* GTreeSelection::yieldFor (CmObject* stored) const
{
	if (!stored)
		return nullptr;
	CmObject* data = static_cast<GTreeEntry*> (stored)->getDataObject ();
	if (!data)
		return stored;
	// The viewer may be of another kind, so it is checked before the cast. A null from
	// mapSelectedObject means no replacement, and the data object itself is yielded.
	if (viewer && viewer->isKindOf ("GTreeViewerBase"))
		if (GTreeInformer* informer = static_cast<GTreeViewerBase*> (viewer)->getInformer ())
			if (CmObject* replacement = informer->mapSelectedObject (data))
				return replacement;
	return data;
}
