/*
 * Keeps a tree of entries, each standing for a plain name or for a data object, and fills it on
 * demand. The tree owns its root, each entry owns its list of sub entries, and the parent pointers
 * going up are not counted. What an object contains, what it is called and whether it may move is
 * asked of the informer; buildSubEntries turns its answer into entries and marks them with kBuilt.
 * Expanding, opening and path searches build first, while adding, moving and removing go through
 * the entry methods, which also reset the cached row counts up to the root. Where objects move or
 * leave, the informer is asked before the entries are touched, so its refusal leaves them in
 * place.
 */
#include "graphed/gtree.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {
// Used by the metaclasses below to create objects by class; each of the three gives null when
// memory runs out.
FUnknown* createGTree ()
{
	return static_cast<CmObject*> (new (std::nothrow) GTree ());
}
FUnknown* createGTreeEntry ()
{
	return static_cast<CmObject*> (new (std::nothrow) GTreeEntry ());
}
FUnknown* createGContainerTree ()
{
	return static_cast<CmObject*> (new (std::nothrow) GContainerTree ());
}
}  // namespace

MetaClass GTree::metaClass ("GTree", createGTree, nullptr, &CmObject::metaClass, 2);
MetaClass GTreeEntry::metaClass ("GTreeEntry", createGTreeEntry, nullptr, &CmIDLink::metaClass, 3);
MetaClass GContainerTree::metaClass ("GContainerTree", createGContainerTree, nullptr, &GTree::metaClass, 0);

//------------------------------------------------------------------------------
// GTreeEntry: life
//------------------------------------------------------------------------------
GTreeEntry::GTreeEntry ()
: id (0)
, data (nullptr)
, subEntries (nullptr)
, parent (nullptr)
, rowCount (-1)
, flags (kFolder | kEditable | kAcceptsEntries)
, sortKey (0)
{}

// Without a parent entry the tree itself becomes the parent, which is what makes an entry a root.
// The tree's flags decide once, here, how the data object is held.
GTreeEntry::GTreeEntry (GTree* tree, const char16* entryName, CmObject* entryParent, CmObject* object)
: id (0)
, data (object)
, subEntries (nullptr)
, parent (entryParent ? entryParent : tree)
, name (entryName ? entryName : u"")
, rowCount (-1)
, flags (kFolder | kEditable | kAcceptsEntries)
, sortKey (0)
{
	int32 treeFlags = tree ? tree->getTreeFlags () : 0;
	setFlag (kSorted, treeFlags & GTree::kSortedTree);
	setFlag (kDependent, treeFlags & GTree::kFollowsObjects);
	setFlag (kStoresBuilt, treeFlags & GTree::kStoresBuiltEntries);
	if (data)
	{
		// Three ways to hold the object: kRetainsObjects adds a reference, kTakesObjects uses the
		// caller's, and with neither the object is only borrowed. The first two set kOwnsObject,
		// so the destructor releases exactly what was taken.
		if (treeFlags & GTree::kRetainsObjects)
		{
			data->addRef ();
			flags |= kOwnsObject;
		}
		else if (treeFlags & GTree::kTakesObjects)
			flags |= kOwnsObject;
		if (isDependent ())
			data->addDependent (this);
	}
}

// The sub entries are shared, not copied: both entries hold the same list, and the entries in it
// keep their parent. The copied flags say whether the data object needs a reference and a
// dependent of its own. The copy starts with id 0 and sort key 0.
GTreeEntry::GTreeEntry (const GTreeEntry& other)
: CmIDLink (other)
, id (0)
, data (other.data)
, subEntries (other.subEntries)
, parent (other.parent)
, name (other.name)
, rowCount (-1)
, flags (other.flags)
, sortKey (0)
{
	if (subEntries)
		subEntries->addRef ();
	if (data && isDependent ())
		data->addDependent (this);
	if (data && ownsObject ())
		data->addRef ();
}

GTreeEntry::~GTreeEntry ()
{
	// Done before the release below, which may destroy the object, and before the entry comes
	// apart, so no change message reaches it half destroyed.
	if (data && isDependent ())
		data->removeDependent (this);
	releaseSubEntries ();
	if (data && ownsObject ())
		data->release ();
}

CmObject* GTreeEntry::clone ()
{
	return new (std::nothrow) GTreeEntry (*this);
}

//------------------------------------------------------------------------------
// GTreeEntry: access
//------------------------------------------------------------------------------
GTree* GTreeEntry::getTree () const
{
	CmObject* object = parent;
	while (object)
	{
		if (object->isKindOf ("GTree"))
			return static_cast<GTree*> (object);
		if (!object->isKindOf ("GTreeEntry"))
			return nullptr;
		object = static_cast<GTreeEntry*> (object)->parent;
	}
	return nullptr;
}

GTreeEntry* GTreeEntry::getParentEntry () const
{
	return parent && parent->isKindOf ("GTreeEntry") ? static_cast<GTreeEntry*> (parent) : nullptr;
}

// An entry with a data object has no name of its own to show; GTree::getEntryTitle asks the
// informer for it.
const char16* GTreeEntry::getNameText () const
{
	return data ? nullptr : name.text16 ();
}

bool GTreeEntry::setName (const char16* text)
{
	if (data)
		return false;
	name.assign (text ? text : u"");
	return true;
}

bool GTreeEntry::hasAnySubEntry () const
{
	return subEntries && subEntries->getCount () > 0;
}

GTreeEntry* GTreeEntry::getFirstSubEntry () const
{
	return subEntries ? static_cast<GTreeEntry*> (subEntries->getFirst ()) : nullptr;
}

GTreeEntry* GTreeEntry::getLastSubEntry () const
{
	return subEntries ? static_cast<GTreeEntry*> (subEntries->getLast ()) : nullptr;
}

GTreeEntry* GTreeEntry::getSubEntryAt (int32 index) const
{
	return subEntries ? static_cast<GTreeEntry*> (subEntries->at (index)) : nullptr;
}

// The root has depth 0, its sub entries 1.
int32 GTreeEntry::getDepth () const
{
	int32 depth = 0;
	for (GTreeEntry* entry = getParentEntry (); entry; entry = entry->getParentEntry ())
		depth++;
	return depth;
}

// Goes up to the root, because a count cached further up would otherwise stay out of date after a
// change here.
void GTreeEntry::invalidateRowCount ()
{
	for (GTreeEntry* entry = this; entry; entry = entry->getParentEntry ())
		entry->rowCount = -1;
}

//------------------------------------------------------------------------------
// GTreeEntry: adding and removing
//------------------------------------------------------------------------------
GTreeEntry* GTreeEntry::addSubEntry (GTree* tree, const char16* entryName, CmObject* object, int32 index)
{
	if (!tree)
		return nullptr;
	if (!subEntries)
	{
		subEntries = new (std::nothrow) CmIDLinkedList ();
		if (!subEntries)
			return nullptr;
		// With ownership the list releases its entries when they are removed or the list goes.
		subEntries->ownership = 1;
	}
	GTreeEntry* entry = new (std::nothrow) GTreeEntry (tree, entryName, this, object);
	if (!entry)
		return nullptr;
	entry->id = tree->nextId ();
	GTreeInformer* informer = tree->getInformer ();
	// Entries start as folders, so only a "no" from the informer has to be noted.
	if (informer && object && !informer->isFolderObject (object, this))
		entry->setFolder (false);
	bool inserted;
	if (index >= 0)
		inserted = subEntries->insertAt (index, entry);
	else if (isSorted ())
	{
		// Passed on explicitly, because this entry may be sorted when the tree's flag is not set:
		// buildSubEntries can turn the order round for one entry.
		entry->setSorted (true);
		inserted = insertSorted (tree, entry);
	}
	else
		inserted = subEntries->append (entry);
	if (!inserted)
	{
		// Also lets go of the data object, if the entry took or retained it.
		entry->release ();
		// A list made just for this entry is dropped again.
		if (subEntries->getCount () == 0)
			releaseSubEntries ();
		return nullptr;
	}
	tree->setChanged ();
	invalidateRowCount ();
	return entry;
}

// On success the list takes over the caller's reference; on failure it stays with the caller, as
// moveEntry relies on. The entry keeps its id, and the tree is not marked as changed here.
bool GTreeEntry::insertSubEntry (GTree* tree, GTreeEntry* entry, int32 index)
{
	if (!entry || entry == this)
		return false;
	// An entry under its own descendant (a root has no list to show it is
	// placed) would close a loop that every walk of the tree follows for ever.
	for (GTreeEntry* up = getParentEntry (); up; up = up->getParentEntry ())
		if (up == entry)
			return false;
	// An entry still standing in a list would then link two lists together.
	GTreeEntry* holder = entry->getParentEntry ();
	// An only sub entry has no neighbours, so the links alone do not show that it is placed; its
	// parent's list is searched as well.
	if (entry->getNext () || entry->getPrevious () || (holder && holder->holdsSubEntry (entry)))
		return false;
	if (!subEntries)
	{
		subEntries = new (std::nothrow) CmIDLinkedList ();
		if (!subEntries)
			return false;
		subEntries->ownership = 1;
	}
	bool inserted;
	if (index < 0)
		inserted = isSorted () ? insertSorted (tree, entry) : subEntries->append (entry);
	else
		inserted = subEntries->insertAt (index, entry);
	if (!inserted)
	{
		if (subEntries->getCount () == 0)
			releaseSubEntries ();
		return false;
	}
	invalidateRowCount ();
	// Set only after the insertion has worked, so a refused entry keeps its former parent.
	entry->parent = this;
	return true;
}

// Expects a list that is already in order. The ends are tried first, which makes adding in order
// cheap; otherwise the walk goes back from the last entry. Putting d into a, c, e: e is greater
// than d, c is not, so d goes after c.
bool GTreeEntry::insertSorted (GTree* tree, GTreeEntry* entry)
{
	if (!subEntries || !entry)
		return false;
	// Without an informer or a name there is nothing to compare by, so such an entry goes to the
	// end.
	if ((!tree || !tree->getInformer ()) && entry->data && entry->name.isEmpty ())
		return subEntries->append (entry);
	GTreeEntry* last = getLastSubEntry ();
	if (!last || compareEntries (tree, last, entry) <= 0)
		return subEntries->append (entry);
	GTreeEntry* first = getFirstSubEntry ();
	if (compareEntries (tree, entry, first) <= 0)
		return subEntries->prepend (entry);
	GTreeEntry* before = last;
	while (before != first && compareEntries (tree, before, entry) > 0)
		before = before->getPreviousEntry ();
	return subEntries->insertAfter (before, entry);
}

// Looks at direct sub entries only and compares pointers without reading the entry, so it also
// works for a pointer whose entry may be gone.
bool GTreeEntry::holdsSubEntry (const GTreeEntry* entry) const
{
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		if (sub == entry)
			return true;
	return false;
}

// The list's reference goes with the entry, which may destroy it; a caller that still needs it
// must hold one of its own.
bool GTreeEntry::removeSubEntry (GTreeEntry* entry)
{
	if (!subEntries)
		return false;
	bool held = holdsSubEntry (entry);
	GTree* tree = getTree ();
	// In a tree that follows its objects, a change message may have taken the entry out already.
	// There an entry that is not held counts as removed, and the method returns true.
	if (!held && !(tree && tree->hasTreeFlag (GTree::kFollowsObjects)))
		return false;
	// Unlinking an entry of another list would corrupt both lists.
	if (held)
		subEntries->removeIdentical (entry);
	if (subEntries->getCount () == 0)
		releaseSubEntries ();
	invalidateRowCount ();
	return true;
}

void GTreeEntry::releaseSubEntries ()
{
	if (subEntries)
	{
		CmIDLinkedList* list = subEntries;
		// The member is cleared first, so code reached while the entries are being destroyed finds
		// no list instead of a dying one.
		subEntries = nullptr;
		list->release ();
	}
}

void GTreeEntry::removeAllSubEntries ()
{
	// Without kBuilt the next buildSubEntries asks the informer again.
	flags &= ~kBuilt;
	invalidateRowCount ();
	releaseSubEntries ();
}

//------------------------------------------------------------------------------
// GTreeEntry: searching and counting
//------------------------------------------------------------------------------
GTreeEntry* GTreeEntry::findSubEntry (CmObject* object) const
{
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		if (sub->data == object)
			return sub;
	return nullptr;
}

// Goes depth first: each sub entry and all below it come before its next neighbour.
bool GTreeEntry::containsEqualObject (CmObject* object, bool recursive) const
{
	if (!object)
		return false;
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
	{
		if (sub->data && sub->data->isEqual (object))
			return true;
		if (recursive && sub->containsEqualObject (object, true))
			return true;
	}
	return false;
}

// An entry does not contain itself, so callers that must rule that out test it separately, as
// moveEntry does.
bool GTreeEntry::contains (GTreeEntry* entry, bool recursive) const
{
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		if (sub == entry || (recursive && sub->contains (entry, true)))
			return true;
	return false;
}

namespace {
// Goes below entries that fail the test too, so a folder under a non-folder is still counted. Only
// existing entries count; nothing is built.
template <class Test>
int32 countEntriesBelow (const GTreeEntry* entry, bool recursive, Test test)
{
	int32 count = 0;
	for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
	{
		if (test (sub))
			count++;
		if (recursive)
			count += countEntriesBelow (sub, true, test);
	}
	return count;
}
}  // namespace

int32 GTreeEntry::countSubEntries (bool recursive) const
{
	return countEntriesBelow (this, recursive, [] (GTreeEntry*) { return true; });
}

int32 GTreeEntry::countObjectEntries (bool recursive) const
{
	return countEntriesBelow (this, recursive, [] (GTreeEntry* e) { return e->getDataObject () != nullptr; });
}

int32 GTreeEntry::countFolderEntries (bool recursive) const
{
	return countEntriesBelow (this, recursive, [] (GTreeEntry* e) { return e->isFolder (); });
}

//------------------------------------------------------------------------------
// GTreeEntry: sorting
//------------------------------------------------------------------------------
int32 GTreeEntry::compareEntries (GTree* tree, GTreeEntry* a, GTreeEntry* b)
{
	GTreeEntry* aParent = a->getParentEntry ();
	bool descending = aParent && aParent->sortKey < 0;
	GTreeInformer* informer = tree ? tree->getInformer () : nullptr;
	if (a->data && b->data && informer)
	{
		int32 result = informer->compareEntries (a, b);
		return descending ? -result : result;
	}
	bool aFolder = a->hasSubEntries ();
	bool bFolder = b->hasSubEntries ();
	// Folders after the other entries, whatever the direction.
	if (aFolder != bFolder)
		return aFolder ? 1 : -1;
	// Entries that cannot be edited come first, in both directions.
	if (a->isEditable () != b->isEditable ())
		return a->isEditable () ? 1 : -1;
	int32 result = a->name.compare (b->name, kCaseSensitive);
	return descending ? -result : result;
}

// Takes all entries out of the list and puts them back in order; the entries themselves stay the
// same objects, so pointers to them remain valid.
void GTreeEntry::sortSubEntries (GTree* tree)
{
	if (!subEntries || !isSorted ())
		return;
	int32 count = subEntries->getCount ();
	if (count < 2)
	{
		invalidateRowCount ();
		return;
	}
	std::vector<GTreeEntry*> entries;
	entries.reserve (count);
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		entries.push_back (sub);
	// Switched off while the entries are out of the list, since removeAll would otherwise release
	// them; the vector holds only plain pointers.
	subEntries->ownership = 0;
	subEntries->removeAll ();
	if (count > 40)
	{
		// A merge sort stays within bounds even when informers compare inconsistently.
		std::stable_sort (entries.begin (), entries.end (),
		                  [tree] (GTreeEntry* a, GTreeEntry* b) { return compareEntries (tree, a, b) < 0; });
		for (GTreeEntry* entry : entries)
			subEntries->append (entry);
	}
	else
		for (GTreeEntry* entry : entries)
			insertSorted (tree, entry);
	subEntries->ownership = 1;
	invalidateRowCount ();
}

// Moves one entry to its place after its name or object has changed, without sorting the rest. The
// number of entries stays the same, so the row counts are kept.
void GTreeEntry::resort (GTree* tree, GTreeEntry* entry)
{
	if (!subEntries || !isSorted () || !holdsSubEntry (entry))
		return;
	// Without this, taking the entry out would release it before it is inserted again.
	subEntries->ownership = 0;
	subEntries->removeIdentical (entry);
	insertSorted (tree, entry);
	subEntries->ownership = 1;
}

void GTreeEntry::reverseSubEntries ()
{
	if (!subEntries || !isSorted ())
		return;
	// The sign carries the direction: a key of 2 becomes -2, which compareEntries reads as
	// descending.
	sortKey = static_cast<int16> (-sortKey);
	std::vector<GTreeEntry*> entries;
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		entries.push_back (sub);
	subEntries->ownership = 0;
	subEntries->removeAll ();
	// Prepending in the old order turns the list round: a, b, c becomes c, b, a.
	for (GTreeEntry* entry : entries)
		subEntries->prepend (entry);
	subEntries->ownership = 1;
	invalidateRowCount ();
}

//------------------------------------------------------------------------------
// GTreeEntry: equality and following the data object
//------------------------------------------------------------------------------
bool GTreeEntry::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	if (!other)
		return false;
	if (!other->isKindOf ("GTreeEntry"))
		return data && data->isEqual (other);
	GTreeEntry* entry = static_cast<GTreeEntry*> (other);
	if (!data || !entry->data)
		return false;
	// Counts matter only when this entry has sub entries, so one that is not built yet can equal a
	// built one.
	if (hasAnySubEntry () && countSubEntries (false) != entry->countSubEntries (false))
		return false;
	return data->isEqual (entry->data);
}

// Reached through the dependency set up in the constructor. Does nothing unless the tree has an
// informer and follows its objects.
void GTreeEntry::objectChanged (CmObject* changedObject, int32 message)
{
	if (!changedObject || changedObject != data)
		return;
	GTree* tree = getTree ();
	if (!tree || !tree->getInformer () || !tree->hasTreeFlag (GTree::kFollowsObjects))
		return;
	GTreeInformer* informer = tree->getInformer ();
	// Message 2 takes the entry out; any other only reports it as changed. A root has no parent
	// entry to be taken from and stays.
	if (message == 2)
	{
		GTreeEntry* parentEntry = getParentEntry ();
		if (!parentEntry)
			return;
		// May destroy this entry. Only the local variables are used afterwards, so the informer
		// and the parent had to be fetched before.
		parentEntry->removeSubEntry (this);
		informer->entryChanged (parentEntry, true, true);
	}
	else
		informer->entryChanged (this, true, true);
}

//------------------------------------------------------------------------------
// GTree: life
//------------------------------------------------------------------------------
GTree::GTree (const char16* rootName, CmObject* rootObject, int32 treeFlags)
: flags (treeFlags), idCounter (0), root (nullptr), informer (nullptr)
{
	root = new (std::nothrow) GTreeEntry (this, rootName, this, rootObject);
}

// Shares the root by one more reference instead of copying the entries, so a change below the root
// shows in both trees. The id counters run on separately.
GTree::GTree (const GTree& other)
: CmObject (), flags (other.flags), idCounter (other.idCounter), root (other.root), informer (other.informer)
{
	if (root)
		root->addRef ();
}

GTree::~GTree ()
{
	setRoot (nullptr);
}

CmObject* GTree::clone ()
{
	return new (std::nothrow) GTree (*this);
}

CmObject* GContainerTree::clone ()
{
	return new (std::nothrow) GContainerTree (*this);
}

// Takes over the caller's reference. The new root is in place before the old one is released, so
// code reached by that release already finds the new one.
void GTree::setRoot (GTreeEntry* newRoot)
{
	GTreeEntry* old = root;
	root = newRoot;
	if (root)
		root->setParent (this);
	if (old)
		old->release ();
}

// Drops all old entries and starts the ids afresh, so ids from before may turn up again on other
// entries. Null when memory runs out.
GTreeEntry* GTree::setRootObject (CmObject* object)
{
	setRoot (nullptr);
	idCounter = 0;
	setRoot (new (std::nothrow) GTreeEntry (this, nullptr, this, object));
	setChanged ();
	return root;
}

// Moves the root here without touching its reference count and leaves the other tree without a
// root. The flags and the id counter come along, so the ids go on after those in use; the informer
// does not.
void GTree::takeOver (GTree* other)
{
	if (!other || other == this)
		return;
	GTreeEntry* taken = other->root;
	other->root = nullptr;
	setRoot (taken);
	idCounter = other->idCounter;
	flags = other->flags;
	if (root && !root->isExpanded ())
	{
		// Existing sub entries are tested first, because buildSubEntries returns false when there
		// are any. The root is expanded only if it has something to show.
		if (root->hasAnySubEntry () || (buildSubEntries (root) && root->hasAnySubEntry ()))
		{
			root->invalidateRowCount ();
			root->setFlag (GTreeEntry::kExpanded, true);
		}
	}
	deferChange (1);
}

bool GTree::getSelectedObjects (CmContainer* container)
{
	return informer && container && informer->getSelectedObjects (container, 0, nullptr);
}

// The text shown for an entry, which the path methods compare and join: its own name, or the
// informer's title when it has a data object. Null when such an entry meets a tree without an
// informer.
const char16* GTree::getEntryTitle (GTreeEntry* entry)
{
	if (!entry)
		return nullptr;
	if (!entry->getDataObject ())
		return entry->getName ().text16 ();
	return informer ? informer->getObjectTitle (entry->getDataObject ()) : nullptr;
}

//------------------------------------------------------------------------------
// GTree: adding and removing
//------------------------------------------------------------------------------
GTreeEntry* GTree::addEntry (GTreeEntry* parent, CmObject* object, const char16* name, int32 index)
{
	return parent ? parent->addSubEntry (this, name, object, index) : nullptr;
}

GTreeEntry* GTree::addNamedEntry (GTreeEntry* parent, const char16* name, int32 index)
{
	return addEntry (parent, nullptr, name, index);
}

// For an entry that exists already. It keeps its id, and its reference passes over only on
// success, as in insertSubEntry.
bool GTree::insertEntry (GTreeEntry* parent, GTreeEntry* entry, int32 index)
{
	if (!parent || !entry)
		return false;
	if (informer && entry->getDataObject () && !informer->isFolderObject (entry->getDataObject (), parent))
		entry->setFolder (false);
	return parent->insertSubEntry (this, entry, index);
}

bool GTree::addObjects (GTreeEntry* parent, CmContainer* objects)
{
	if (!informer || !parent || !parent->getDataObject () || !objects)
		return false;
	// The informer puts the objects into the parent's object first; entries follow for those the
	// container holds after that.
	if (!informer->insertObjects (objects, parent) || objects->getCount () == 0)
		return false;
	for (int32 i = 0; i < objects->getCount (); i++)
		parent->addSubEntry (this, nullptr, objects->at (i), -1);
	return true;
}

// The root cannot be removed. When both the entry and its parent have objects, the informer
// removes the object first and may refuse.
bool GTree::removeEntry (GTreeEntry* entry)
{
	if (!entry || entry == root)
		return false;
	GTreeEntry* parent = entry->getParentEntry ();
	if (!parent)
		return false;
	if (informer && parent->getDataObject () && entry->getDataObject ())
	{
		CmLinkedList objects;
		objects.append (entry->getDataObject ());
		if (!informer->removeObjects (&objects, parent->getDataObject ()))
			return false;
	}
	else
		setChanged ();
	// The informer's work may already have taken the entry out through a change message;
	// removeSubEntry copes with that.
	return parent->removeSubEntry (entry);
}

// All entries must have the same parent, and none may be the root. This is checked for the whole
// list before anything is removed, so a wrong entry leaves the tree as it was.
bool GTree::removeEntries (CmContainer* entries)
{
	if (!entries || entries->getCount () == 0)
		return false;
	GTreeEntry* parent = nullptr;
	CmLinkedList objects;
	std::vector<GTreeEntry*> list;
	for (int32 i = 0; i < entries->getCount (); i++)
	{
		CmObject* object = entries->at (i);
		if (!object || !object->isKindOf ("GTreeEntry") || object == root)
			return false;
		GTreeEntry* entry = static_cast<GTreeEntry*> (object);
		GTreeEntry* entryParent = entry->getParentEntry ();
		if (!entryParent || (parent && entryParent != parent))
			return false;
		parent = entryParent;
		list.push_back (entry);
		if (entry->getDataObject ())
			objects.append (entry->getDataObject ());
	}
	if (informer && parent->getDataObject ())
	{
		if (!informer->removeObjects (&objects, parent->getDataObject ()))
			return false;
	}
	else
		setChanged ();
	for (GTreeEntry* entry : list)
		parent->removeSubEntry (entry);
	return true;
}

// Removes the first entry found for the object; without a match removeEntry gets null and returns
// false.
bool GTree::removeObject (CmObject* object)
{
	return removeEntry (findEntry (object));
}

bool GTree::removeEqualObject (CmObject* object)
{
	return removeEntry (findEqualEntry (object));
}

// The root stays, and since kBuilt is cleared it can be filled again by the informer.
void GTree::removeAll ()
{
	if (!root)
		return;
	root->setFlag (GTreeEntry::kBuilt, false);
	root->invalidateRowCount ();
	root->releaseSubEntries ();
	setChanged ();
}

//------------------------------------------------------------------------------
// GTree: moving and checks
//------------------------------------------------------------------------------
bool GTree::moveEntry (GTreeEntry* entry, GTreeEntry* newParent)
{
	// Moving an entry below itself would cut that branch off from the root and close a loop.
	if (!entry || !newParent || entry == newParent || entry->contains (newParent, true))
		return false;
	GTreeEntry* oldParent = entry->getParentEntry ();
	if (!oldParent)
		return false;
	if (informer && entry->getDataObject () && oldParent->getDataObject () && newParent->getDataObject ())
	{
		// Must come before the insertion: once the moved entry stands there, buildSubEntries sees
		// a sub entry and refuses, and the other sub objects would not appear.
		if (newParent->isFolder () && !newParent->isBuilt ())
			buildSubEntries (newParent);
		CmLinkedList objects;
		objects.append (entry->getDataObject ());
		if (!informer->moveObjects (&objects, oldParent->getDataObject (), newParent->getDataObject ()))
			return false;
	}
	// Removal drops the old list's reference; this one keeps the entry alive and then passes to
	// the new list.
	entry->addRef ();
	// Asked separately, because removeSubEntry can return true for an entry it does not hold when
	// the tree follows its objects.
	if (!oldParent->holdsSubEntry (entry) || !oldParent->removeSubEntry (entry))
	{
		entry->release ();
		return false;
	}
	if (newParent->insertSubEntry (this, entry, -1))
	{
		setChanged ();
		return true;
	}
	// If the new parent refuses, the entry goes back to the old one, and only if that fails too is
	// it released.
	if (!oldParent->insertSubEntry (this, entry, -1))
		entry->release ();
	return false;
}

// Needs entries with one common parent and checks them all before moving any. Depending on tree
// and informer, the entries are moved here one by one or left to the informer's change handling.
bool GTree::moveEntries (CmContainer* entries, GTreeEntry* newParent)
{
	if (!entries || !newParent || entries->getCount () == 0)
		return false;
	GTreeEntry* oldParent = nullptr;
	CmLinkedList objects;
	std::vector<GTreeEntry*> list;
	for (int32 i = 0; i < entries->getCount (); i++)
	{
		CmObject* object = entries->at (i);
		if (!object || !object->isKindOf ("GTreeEntry"))
			return false;
		GTreeEntry* entry = static_cast<GTreeEntry*> (object);
		// Refuses a target that is one of the entries or lies below one.
		for (GTreeEntry* above = newParent; above; above = above->getParentEntry ())
			if (above == entry)
				return false;
		GTreeEntry* entryParent = entry->getParentEntry ();
		if (!entryParent || (oldParent && entryParent != oldParent))
			return false;
		oldParent = entryParent;
		list.push_back (entry);
		if (entry->getDataObject ())
			objects.append (entry->getDataObject ());
	}
	if (informer && oldParent->getDataObject () && newParent->getDataObject ())
	{
		if (newParent->isFolder () && !newParent->isBuilt ())
			buildSubEntries (newParent);
		if (!informer->moveObjects (&objects, oldParent->getDataObject (), newParent->getDataObject ()))
			return false;
		// Here the entries follow through the objects' change messages, so the list is not
		// touched.
		if (hasTreeFlag (kFollowsObjects))
		{
			setChanged ();
			return true;
		}
		// With both sides built, the informer is told to bring them up to date and no entry is
		// moved by hand. If the old parent contains the new one, only the old one is announced.
		if (oldParent->isBuilt () && newParent->isBuilt ())
		{
			// Rebuilding the upper parent rebuilds the one below it too.
			if (!oldParent->contains (newParent, true))
				informer->entryChanged (newParent, false, true);
			if (!newParent->contains (oldParent, true))
				informer->entryChanged (oldParent, false, true);
			return true;
		}
	}
	for (GTreeEntry* entry : list)
	{
		entry->addRef ();
		if (!oldParent->holdsSubEntry (entry) || !oldParent->removeSubEntry (entry))
		{
			// An entry that has left the old parent meanwhile is passed over; the others still
			// move.
			entry->release ();
			continue;
		}
		if (!newParent->insertSubEntry (this, entry, -1) && !oldParent->insertSubEntry (this, entry, -1))
			entry->release ();
	}
	setChanged ();
	return true;
}

// Only asks and changes nothing. A target that is already the parent is refused, and so is one
// below the entry. An entry without a data object is itself shown to the informer.
bool GTree::canMove (GTreeEntry* entry, GTreeEntry* target)
{
	if (!entry || !target || target == entry)
		return false;
	GTreeEntry* parent = entry->getParentEntry ();
	if (!parent || parent == target || !entry->isEditable () || !target->acceptsEntries ())
		return false;
	if (informer)
	{
		if (informer->getOptions () & GTreeInformer::kNoMoving)
			return false;
		CmObject* what = entry->getDataObject () ? entry->getDataObject () : entry;
		CmObject* where = target->getDataObject () ? target->getDataObject () : target;
		if (!informer->canAcceptObjects (what, where))
			return false;
	}
	return !entry->contains (target, true);
}

// Looser than canMove: the entry's own parent and targets below the entry are allowed, and
// kNoMoving is not asked.
bool GTree::canCopy (GTreeEntry* entry, GTreeEntry* target)
{
	if (!entry || !target || target == entry || !entry->getParentEntry ())
		return false;
	if (!entry->isEditable () || !target->acceptsEntries ())
		return false;
	if (!informer)
		return true;
	CmObject* what = entry->getDataObject () ? entry->getDataObject () : entry;
	CmObject* where = target->getDataObject () ? target->getDataObject () : target;
	return informer->canAcceptObjects (what, where);
}

bool GTree::canInsert (GTreeEntry* target, CmContainer* objects)
{
	if (!target || !target->acceptsEntries ())
		return false;
	if (!informer)
		return true;
	return informer->canAcceptObjects (objects, target->getDataObject () ? target->getDataObject () : target);
}

// One sub entry that may not go keeps the whole branch. The mode given holds for the entry itself;
// everything below is asked with mode 1. Without an informer only the entry's own editable flag
// counts.
bool GTree::canRemoveEntry (GTreeEntry* entry, int32 mode)
{
	if (!entry || entry == root || !entry->isEditable ())
		return false;
	if (!informer)
		return true;
	if (entry->getDataObject () && !informer->canRemoveObject (entry->getDataObject (), mode))
		return false;
	for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		if (!canRemoveEntry (sub, 1))
			return false;
	return true;
}

//------------------------------------------------------------------------------
// GTree: finding and counting
//------------------------------------------------------------------------------
GTreeEntry* GTree::findEntry (CmObject* object)
{
	if (!object)
		return nullptr;
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		if (entry->getDataObject () == object)
			return entry;
	return nullptr;
}

GTreeEntry* GTree::findEqualEntry (CmObject* object)
{
	if (!object)
		return nullptr;
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		if (entry->getDataObject () && entry->getDataObject ()->isEqual (object))
			return entry;
	return nullptr;
}

GTreeEntry* GTree::findParentOfEqualEntry (CmObject* object)
{
	GTreeEntry* entry = findEqualEntry (object);
	return entry ? entry->getParentEntry () : nullptr;
}

bool GTree::containsEqualObject (CmObject* object)
{
	if (!object)
		return false;
	GTreeIterator iterator (this, GTreeIterator::kAllObjects);
	// The filter must yield only entries with a data object, since the loop uses it without a
	// test.
	while (GTreeEntry* entry = iterator.next ())
		if (entry->getDataObject ()->isEqual (object))
			return true;
	return false;
}

GTreeEntry* GTree::findEntryById (int32 entryId)
{
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		if (entry->getId () == entryId)
			return entry;
	return nullptr;
}

int32 GTree::countEntries (int32 filter)
{
	int32 count = 0;
	GTreeIterator iterator (this, filter);
	while (iterator.next ())
		count++;
	return count;
}

// The index counts only entries that pass the filter: index 2 is the third of them. Each call
// walks from the start, so in a loop over the whole tree one iterator is much cheaper.
GTreeEntry* GTree::getEntryAt (int32 index, int32 filter)
{
	if (index < 0)
		return nullptr;
	GTreeIterator iterator (this, filter);
	while (GTreeEntry* entry = iterator.next ())
		if (index-- == 0)
			return entry;
	return nullptr;
}

CmObject* GTree::getObjectAt (int32 index, int32 filter)
{
	GTreeEntry* entry = getEntryAt (index, filter);
	return entry ? entry->getDataObject () : nullptr;
}

// The reverse of getEntryAt, provided both use the same filter; -1 if the entry does not pass it
// or is not in the tree.
int32 GTree::indexOfEntry (GTreeEntry* entry, int32 filter)
{
	if (!entry)
		return -1;
	int32 index = 0;
	GTreeIterator iterator (this, filter);
	while (GTreeEntry* walked = iterator.next ())
	{
		if (walked == entry)
			return index;
		index++;
	}
	return -1;
}

int32 GTree::indexOfObject (CmObject* object, int32 filter)
{
	if (!object)
		return -1;
	int32 index = 0;
	GTreeIterator iterator (this, filter);
	while (GTreeEntry* walked = iterator.next ())
	{
		if (walked->getDataObject () == object)
			return index;
		index++;
	}
	return -1;
}

// True when at least one entry passed the test and was accepted by the container.
bool GTree::collectEntries (GTreeEntryPredicate* predicate, CmContainer* container)
{
	if (!predicate || !container)
		return false;
	bool added = false;
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		if (predicate->test (entry) && container->add (entry))
			added = true;
	return added;
}

// Takes one component off the path and calls itself for the rest. With "a/b/c" and no start, "a"
// must be the root's title, then "b" is sought below it, then "c". Titles are compared case
// sensitively, and the first match at each level is followed without trying later ones.
GTreeEntry* GTree::findEntryByPath (const char16* path, char16 separator, GTreeEntry* start, bool noBuild)
{
	if (!path || !*path)
		return nullptr;
	const char16* end = path;
	while (*end && *end != separator)
		end++;
	String component;
	component.assign (path, static_cast<int32> (end - path), false);
	// A path ending in a separator leaves an empty rest, for which the next call returns null.
	const char16* rest = *end ? end + 1 : nullptr;
	GTreeEntry* found = nullptr;
	if (!start)
	{
		const char16* title = getEntryTitle (root);
		if (!title || component.compare (ConstString (title), kCaseSensitive) != 0)
			return nullptr;
		found = root;
	}
	else
	{
		// Without this, a level that has not been built yet would look empty; noBuild limits the
		// search to existing entries.
		if (!noBuild)
			buildSubEntries (start);
		for (GTreeEntry* sub = start->getFirstSubEntry (); sub && !found; sub = sub->getNextEntry ())
		{
			const char16* title = getEntryTitle (sub);
			if (title && component.compare (ConstString (title), kCaseSensitive) == 0)
				found = sub;
		}
		if (!found)
			return nullptr;
	}
	if (!rest)
		return found;
	return findEntryByPath (rest, separator, found, noBuild);
}

// Writes the titles from the top down to the entry, in the form findEntryByPath reads. For c below
// b below the root a this is "a/b/c", and "b/c" with stopAt at the root. When a title is missing
// it returns false, and text may hold the part before it.
bool GTree::getPathText (GTreeEntry* entry, String& text, char16 separator, GTreeEntry* stopAt)
{
	std::vector<GTreeEntry*> chain;
	for (GTreeEntry* step = entry; step && step != stopAt; step = step->getParentEntry ())
		chain.push_back (step);
	bool first = true;
	for (auto it = chain.rbegin (); it != chain.rend (); ++it)
	{
		const char16* title = getEntryTitle (*it);
		if (!title)
			return false;
		if (first)
			text.assign (title);
		else
		{
			char16 separatorText[2] = {separator, 0};
			text.append (separatorText);
			text.append (title);
		}
		first = false;
	}
	return true;
}

//------------------------------------------------------------------------------
// GTree: building, expanding, sorting
//------------------------------------------------------------------------------
bool GTree::buildSubEntries (GTreeEntry* entry)
{
	if (!informer || !entry || !entry->isFolder () || !entry->getDataObject () || entry->hasAnySubEntry ())
		return false;
	// Built and still without sub entries means that the informer had nothing to give; it is not
	// asked again.
	if (entry->isBuilt ())
		return true;
	CmLinkedList objects;
	uint8 options = 0;
	if (!informer->getSubObjectsOfEntry (entry, &objects, options) &&
	    !informer->getSubObjects (entry->getDataObject (), &objects, options))
		return false;
	// Set for an empty answer as well, which is what keeps it from being asked for again.
	entry->setFlag (GTreeEntry::kBuilt, true);
	bool sorted = hasTreeFlag (kSortedTree);
	// Bit 1 turns the tree's sorting round for this entry alone.
	if (options & 1)
		sorted = !sorted;
	if (objects.getCount () == 0)
	{
		entry->setSorted (sorted);
		return true;
	}
	// Bit 2 keeps the informer's order: with sorting off, addSubEntry appends. The flag is set
	// back after the loop, so entries added later look for their sorted place.
	entry->setSorted ((options & 2) ? false : sorted);
	CmIterator* iterator = objects.newIterator ();
	while (iterator && !iterator->done ())
		entry->addSubEntry (this, nullptr, iterator->next (), -1);
	delete iterator;
	entry->setSorted (sorted);
	return true;
}

// Each entry is built before the iterator moves on, so the walk can go into the sub entries just
// made.
void GTree::buildAllSubEntries ()
{
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.current ())
	{
		buildSubEntries (entry);
		iterator.next ();
	}
}

// Entries that were not built keep their sub entries. The release comes before the iterator's next
// step, so it does not step into entries that are gone.
void GTree::discardBuiltSubEntries ()
{
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.current ())
	{
		if (entry->isBuilt ())
		{
			entry->setFlag (GTreeEntry::kBuilt | GTreeEntry::kExpanded, false);
			entry->invalidateRowCount ();
			entry->releaseSubEntries ();
		}
		entry->setRowCount (-1);
		iterator.next ();
	}
}

// Replaces the sub entries by new ones, so pointers to the old ones must not be kept. A non-folder
// has nothing to rebuild and gives true.
bool GTree::rebuildSubEntries (GTreeEntry* entry)
{
	if (!entry)
		return false;
	if (!entry->isFolder ())
		return true;
	entry->setFlag (GTreeEntry::kBuilt, false);
	entry->invalidateRowCount ();
	entry->releaseSubEntries ();
	if (entry->isExpanded ())
	{
		// Cleared first and set again only if the rebuilt entry has sub entries, so an emptied
		// folder does not stay expanded.
		entry->setFlag (GTreeEntry::kExpanded, false);
		buildSubEntries (entry);
		if (entry->hasAnySubEntry ())
			entry->setFlag (GTreeEntry::kExpanded, true);
		if (entry->isSorted ())
			entry->sortSubEntries (this);
	}
	else
		buildSubEntries (entry);
	return true;
}

// Tries to answer without building: existing sub entries come first, then the informer's word, and
// only then a build.
bool GTree::canExpand (GTreeEntry* entry, bool foldersOnly)
{
	if (!entry)
		return false;
	if (!entry->hasAnySubEntry ())
	{
		if (informer && entry->getDataObject ())
		{
			int32 answer = informer->hasSubObjects (entry->getDataObject (), foldersOnly);
			// A negative answer means the informer cannot tell; 0 is no, anything above is yes.
			if (answer >= 0)
				return answer != 0;
		}
		if (!buildSubEntries (entry))
			return false;
	}
	if (foldersOnly)
		return entry->countFolderEntries (false) > 0;
	return entry->hasAnySubEntry ();
}

// Expanding builds what is missing and fails if there is still nothing to show. Collapsing keeps
// the sub entries, so expanding again needs no new build.
bool GTree::setExpanded (GTreeEntry* entry, bool expand)
{
	if (!entry)
		return false;
	if (expand && !entry->hasAnySubEntry ())
	{
		buildSubEntries (entry);
		if (!entry->hasAnySubEntry ())
			return false;
	}
	// Only a real change of state alters the number of rows.
	if (entry->isExpanded () != expand)
		entry->invalidateRowCount ();
	entry->setFlag (GTreeEntry::kExpanded, expand);
	return true;
}

bool GTree::expandAll (bool expand)
{
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.current ())
	{
		// Collapsing leaves the root as it is. Expanding builds each entry before the walk goes
		// on, so the whole tree is reached.
		if (expand || entry != root)
			setExpanded (entry, expand);
		iterator.next ();
	}
	return true;
}

// Unlike setExpanded, this succeeds for a folder with no sub entries and leaves the expanded state
// alone.
bool GTree::setOpen (GTreeEntry* entry, bool open)
{
	if (!entry)
		return true;
	if (open)
		buildSubEntries (entry);
	entry->setFlag (GTreeEntry::kOpen, open);
	return true;
}

void GTree::sortAll ()
{
	if (!root)
		return;
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.current ())
	{
		// The root's key, and with it its direction, is handed to each entry before that entry
		// sorts its sub entries, since compareEntries reads it from the parent.
		if (entry != root)
			entry->setSortKey (root->getSortKey ());
		entry->sortSubEntries (this);
		iterator.next ();
	}
}

void GTree::resetRowCounts ()
{
	GTreeIterator iterator (this, GTreeIterator::kAllObjects);
	while (GTreeEntry* entry = iterator.next ())
		entry->invalidateRowCount ();
}

// Numbers a whole level before going deeper: with A and B below the root and A1 below A, A gets 1,
// B 2 and A1 3. With keepIds no id changes; the counter only rises to the highest one found.
void GTree::renumberBelow (GTreeEntry* entry, bool keepIds)
{
	for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
	{
		if (keepIds)
			idCounter = std::max (idCounter, sub->getId ());
		else
			sub->setId (++idCounter);
	}
	for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		renumberBelow (sub, keepIds);
}

// The root's own id is left out in both modes.
bool GTree::renumberEntries (bool keepIds)
{
	idCounter = 0;
	if (root)
		renumberBelow (root, keepIds);
	return true;
}

// Sets the counter to the highest id in the tree, after entries have come in with ids of their
// own.
void GTree::updateIdCounter ()
{
	idCounter = 0;
	GTreeIterator iterator (this, GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		idCounter = std::max (idCounter, entry->getId ());
}
