/*
 * Keeps named presets in nested lists and lets live objects be exchanged for stored ones. A list
 * holds presets and sub-lists mixed in one owned array, so an index lookup walks that array and
 * counts one kind only. Lists and presets are saved as a binary stream or as an attribute tree,
 * and the two forms do not carry the same things. Live objects are held through pointers entered
 * in one process-wide registry: an exchange starts at applyObject, runs through applyMulti or
 * replaceTarget, and ends with objectChanged calls to the pointers' owners. Giving an object to a
 * preset or list uses up the caller's reference, while setTarget adds its own.
 */
#include "storage/fpreset.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fupdatehandler.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <new>
#include <vector>

namespace {

// The creators below use the non-throwing new, so a failed allocation comes back as null; the cast
// keeps null as null.
FUnknown* createPresetList ()
{
	return static_cast<FObject*> (new (std::nothrow) FPresetList);
}

FUnknown* createPresetListOwnFile ()
{
	return static_cast<FObject*> (new (std::nothrow) FPresetListOwnFile);
}

FUnknown* createPreset ()
{
	return static_cast<FObject*> (new (std::nothrow) FPreset);
}

FUnknown* createPresetPointer ()
{
	return static_cast<FObject*> (new (std::nothrow) FPresetPointer);
}

// The list's items are FPresetItems; anything else read from a file is dropped.
FPresetItem* asItem (CmObject* object)
{
	// Takes no reference and releases none: when this gives null for a non-null object, the caller
	// still has to release that object.
	return object && object->isKindOf (FPresetItem::classID ()) ? static_cast<FPresetItem*> (object) : nullptr;
}

} // namespace

// No creator function: this class serves only as a base and is not made by name from stored data.
MetaClass FPresetItem::metaClass ("FPresetItem", nullptr, nullptr, &CmObject::metaClass);
MetaClass FPreset::metaClass ("FPreset", &createPreset, nullptr, &CmObject::metaClass);
MetaClass FPresetList::metaClass ("FPresetList", &createPresetList, nullptr, &CmObject::metaClass);
MetaClass FPresetListOwnFile::metaClass ("FPresetListOwnFile", &createPresetListOwnFile, nullptr,
                                         &FPresetList::metaClass);
MetaClass FMultiPreset::metaClass ("FMultiPreset", &createFObject<FMultiPreset>, nullptr, &CmObject::metaClass);
MetaClass FPresetPointer::metaClass ("FPresetPointer", &createPresetPointer, nullptr, &CmObject::metaClass);
MetaClass FPresetPointerList::metaClass ("FPresetPointerList", &createFObject<FPresetPointerList>, nullptr,
                                         &CmLinkedList::metaClass);

// Older stored data names these classes; they are made as the current ones.
static MetaClass presetAlias (FPreset::metaClass, "PPreset");
static MetaClass presetListAlias (FPresetList::metaClass, "PPresetList");

//------------------------------------------------------------------------------
// FPresetItem

FPresetItem::FPresetItem () {}

// The base is built afresh rather than copied, so only the name comes from the other item.
FPresetItem::FPresetItem (const FPresetItem& other) : CmObject (), name (other.name) {}

FPresetItem::~FPresetItem () {}

const String& FPresetItem::getName () const
{
	return name;
}

void FPresetItem::setName (const String& newName)
{
	name.assign (newName);
}

// The lists rely on this answer: an item that says false is cast to FPreset without a further
// check. A new kind of item that is neither a preset nor a list would break those casts.
bool FPresetItem::isList () const
{
	return false;
}

FPresetList* FPresetItem::asList ()
{
	return nullptr;
}

//------------------------------------------------------------------------------
// FPreset

FPreset::FPreset () : presetObject (nullptr), presetFlags (0) {}

FPreset::FPreset (CmObject* object, const String& presetName) : presetObject (object), presetFlags (kModifiable)
{
	name.assign (presetName);
}

FPreset::~FPreset ()
{
	if (presetObject)
		presetObject->release ();
}

// Anything that is not a preset is left to the base class's ordering.
int32 FPreset::compare (CmObject* other)
{
	if (other && other->isKindOf (FPreset::classID ()))
		return name.compare (static_cast<FPreset*> (other)->name, kCaseSensitive);
	return CmObject::compare (other);
}

bool FPreset::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !CmString::readStringFromStreamer (name, archive))
		return false;
	// The reference that readObject hands out passes straight to the preset, so there is nothing
	// to release here. If the flags cannot be read afterwards, the new name and object stay in
	// place with the old flags.
	setPresetObject (archive.readObject (CmObject::classID ()));
	uint32 flags = 0;
	if (!stream->readUInt32 (flags))
		return false;
	presetFlags = flags;
	return archive.getError () == 0;
}

bool FPreset::writeToStream (CmObjectArchive& archive)
{
	// The order name, object, flags must match readFromStream; the chain stops at the first part
	// that fails.
	FStream* stream = archive.getStream ();
	return stream && CmString::writeStringToStreamer (name, archive) && archive.writeObject (presetObject) &&
	       stream->writeUInt32 (presetFlags) && archive.getError () == 0;
}

// Flags are stored by their absence: a preset with flags 1 (modifiable, not renamed) writes only
// "Unrenamed", and one with flags 3 writes neither entry. Other flag bits survive only in the
// binary form, which writes the whole number.
bool FPreset::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setString ("Name", name);
	if (presetObject)
		attributes->setObject ("Object", presetObject, false);
	if (!isModifiable ())
		attributes->setInt64 ("No Modify", 1);
	if (!isRenamed ())
		attributes->setInt64 ("Unrenamed", 1);
	return true;
}

bool FPreset::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	String text;
	if (attributes->getString ("Name", text))
		name.assign (text);
	setPresetObject (attributes->getObject ("Object"));
	// Starts from zero and sets a bit for each entry that reads as 0, the reverse of
	// storeAttributes. With only "Unrenamed" stored as 1, the result is kModifiable alone, flags
	// 1.
	presetFlags = 0;
	if (attributes->getInt64 ("No Modify") == 0)
		presetFlags |= kModifiable;
	if (attributes->getInt64 ("Unrenamed") == 0)
		presetFlags |= kRenamed;
	return true;
}

// The stored object is shared, not cloned, so a change made to it through the copy also shows in
// the original. Writing to the fields directly avoids setName, which would refuse the name or mark
// the copy as renamed.
CmObject* FPreset::clone ()
{
	auto* copy = new (std::nothrow) FPreset;
	if (!copy)
		return nullptr;
	copy->name.assign (name);
	copy->presetFlags = presetFlags;
	if (presetObject)
		presetObject->addRef ();
	copy->presetObject = presetObject;
	return copy;
}

void FPreset::setName (const String& newName)
{
	// A refused name gives no sign to the caller; renamePreset tests the flag first so that it can
	// answer false.
	if (!isModifiable ())
		return;
	name.assign (newName);
	presetFlags |= kRenamed;
}

void FPreset::setPresetObject (CmObject* object)
{
	// The field is changed before the release, so code run by the old object's destruction already
	// finds the new one. Passing the object already held is also right: with one reference held
	// here and one from the caller, the release leaves exactly one.
	CmObject* old = presetObject;
	presetObject = object;
	if (old)
		old->release ();
}

//------------------------------------------------------------------------------
// FPresetList

FPresetList::FPresetList () : items (0, 10)
{
	// With ownership on, the array releases an item when it is removed, which removeAll, remove
	// and removeAt in this class depend on.
	items.ownership = 1;
}

FPresetList::FPresetList (const String& listName) : ID (listName), items (0, 10)
{
	items.ownership = 1;
	name.assign (listName);
}

FPresetList::FPresetList (const FPresetList& other) : FPresetItem (other), ID (other.ID), items (0, 10)
{
	items.ownership = 1;
	// Items are cloned through their virtual clone, so sub-lists are copied in depth and keep
	// their class, while presets go on sharing their stored objects. An item that cannot be cloned
	// is left out.
	for (int32 i = 0; i < other.items.getCount (); i++)
		if (CmObject* copy = other.items.at (i)->clone ())
			items.add (copy);
}

FPresetList::~FPresetList () {}

bool FPresetList::isList () const
{
	return true;
}

FPresetList* FPresetList::asList ()
{
	return this;
}

// The old items are gone even when reading fails, and items read before an error are kept although
// the answer is false.
bool FPresetList::readFromStream (CmObjectArchive& archive)
{
	items.removeAll ();
	if (!CmString::readStringFromStreamer (ID, archive))
		return false;
	// The binary form carries a single text, so a name that differed from the ID is lost on this
	// path; the attribute form keeps both.
	name.assign (ID);
	CmLinkedList read;
	bool ok = read.readFromStream (archive);
	// The records' references become the list's.
	while (CmObject* object = read.removeFirst ())
	{
		if (FPresetItem* item = asItem (object))
			items.add (item);
		else
			object->release ();
	}
	return ok && archive.getError () == 0;
}

bool FPresetList::writeToStream (CmObjectArchive& archive)
{
	if (!CmString::writeStringToStreamer (ID, archive))
		return false;
	// Sub-lists and read-only presets are not part of the binary form.
	CmLinkedList written;
	written.ownership = 0;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (!item->isList () && static_cast<FPreset*> (item)->isModifiable ())
			written.add (item);
	}
	written.ownership = 1;  // the stored flag; nothing is released, the list is emptied first
	bool ok = written.writeToStream (archive);
	// Must be switched back before removeAll, or emptying this temporary list would release items
	// that still belong to the real one.
	written.ownership = 0;
	written.removeAll ();
	return ok && archive.getError () == 0;
}

bool FPresetList::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setString ("ID", ID);
	attributes->setString ("Name", name);
	// The tree gets clones that it owns, so later renaming or removal in this list does not reach
	// it. A clone the tree refuses is released here, as nobody else holds it.
	for (int32 i = 0; i < items.getCount (); i++)
		if (CmObject* copy = items.at (i)->clone ())
			if (!attributes->addToObjectList ("Items", copy, true))
				copy->release ();
	return true;
}

// The items are cleared before the ID is looked up, so a failed call leaves the list empty.
bool FPresetList::restoreAttributes (FAttributes* attributes)
{
	items.removeAll ();
	if (!attributes || !attributes->getString ("ID", ID))
		return false;
	String text;
	if (attributes->getString ("Name", text))
		name.assign (text);
	else
		name.assign (ID);

	// The count is taken first and bounds the loop, so a null entry is passed over instead of
	// ending the reading early.
	int32 count = attributes->getListCount ("Items");
	attributes->rewindList ("Items");
	for (int32 i = 0; i < count; i++)
	{
		CmObject* object = attributes->getNextFromObjectList ("Items");
		if (FPresetItem* item = asItem (object))
			items.add (item);
		else if (object)
			object->release ();
	}

	// An empty list stored in the current form also comes here and simply finds no older entries.
	// In the older form presets and sub-lists were kept apart, so all presets end up in front of
	// all sub-lists.
	if (items.isEmpty ())
	{
		// The older form: presets and sub-lists as nested trees.
		attributes->rewindList ("Presets");
		while (FAttributes* tree = attributes->getNextFromSubList ("Presets"))
		{
			auto* preset = new (std::nothrow) FPreset;
			if (preset && preset->restoreAttributes (tree))
				items.add (preset);
			else if (preset)
				preset->release ();
			// Each nested tree comes with a reference of its own, which is given back whether or
			// not its item could be restored.
			tree->release ();
		}
		attributes->rewindList ("SubLists");
		while (FAttributes* tree = attributes->getNextFromSubList ("SubLists"))
		{
			auto* list = new (std::nothrow) FPresetList;
			// Calls this method again for the nested tree, so deeper levels are read the same way;
			// a sub-list without an ID is dropped with its contents.
			if (list && list->restoreAttributes (tree))
				items.add (list);
			else if (list)
				list->release ();
			tree->release ();
		}
	}
	return true;
}

CmObject* FPresetList::clone ()
{
	return new (std::nothrow) FPresetList (*this);
}

int32 FPresetList::countPresets (bool recursive)
{
	return countItems (true, false, recursive);
}

FPreset* FPresetList::getPreset (int32 index)
{
	if (index < 0)
		return nullptr;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		// The index is lowered only for presets, because the test for a list comes first. In a
		// list of sub-list L, A and B, index 1 skips L, drops to 0 at A and matches at B.
		if (!item->isList () && index-- == 0)
			return static_cast<FPreset*> (item);
	}
	return nullptr;
}

int32 FPresetList::indexOfPreset (FPreset* preset)
{
	// Counts the presets passed on the way, so the answer fits getPreset and not the position in
	// the array.
	int32 index = 0;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (item == preset)
			return index;
		if (!item->isList ())
			index++;
	}
	return -1;
}

const char16* FPresetList::getPresetName (int32 index)
{
	FPreset* preset = getPreset (index);
	return preset ? preset->getName ().text16 () : nullptr;
}

CmObject* FPresetList::getPresetObject (int32 index)
{
	FPreset* preset = getPreset (index);
	return preset ? preset->getPresetObject () : nullptr;
}

bool FPresetList::renamePreset (int32 index, const String& newName)
{
	FPreset* preset = getPreset (index);
	if (!preset || !preset->isModifiable ())
		return false;
	preset->setName (newName);
	return true;
}

bool FPresetList::isPresetModifiable (int32 index)
{
	FPreset* preset = getPreset (index);
	return preset && preset->isModifiable ();
}

bool FPresetList::isPresetRenamed (int32 index)
{
	FPreset* preset = getPreset (index);
	return preset && preset->isRenamed ();
}

// Works on read-only presets too, since it sets the flags directly; the name itself stays as it
// is.
FPreset* FPresetList::markPresetUnrenamed (int32 index)
{
	FPreset* preset = getPreset (index);
	if (preset)
		preset->setPresetFlags (preset->getPresetFlags () & ~FPreset::kRenamed);
	return preset;
}

int32 FPresetList::addPreset (CmObject* object, const String& presetName, bool modifiable, int32 index)
{
	auto* preset = new (std::nothrow) FPreset (object, presetName);
	if (!preset)
	{
		// The preset would have taken over this reference; without one it must be given back here,
		// to keep the rule that the call always uses it up.
		if (object)
			object->release ();
		return -1;
	}
	// Replaces the flags as a whole, so a new preset never starts out as renamed.
	preset->setPresetFlags (modifiable ? uint32 (FPreset::kModifiable) : 0u);

	if (index != -1)
	{
		// Before the item that is the index-th preset now, sub-lists skipped.
		FPreset* before = getPreset (index);
		// An index among presets has to be turned into an array position. With A, sub-list L, B
		// and index 1, the preset found is B at position 2, giving A, L, new, B and the answer 1.
		// With index 5 nothing is found, so the preset goes to the end and the answer is 2.
		// Negative indexes other than -1 also end up at the end.
		int32 position = before ? items.indexOfIdentical (before) : items.getCount ();
		if (!items.insertAt (position, preset))
		{
			// Releasing the preset also releases the object it took over, so the object must not
			// be released a second time.
			preset->release ();
			return -1;
		}
		return before ? index : countPresets (false) - 1;
	}
	if (!items.add (preset))
	{
		preset->release ();
		return -1;
	}
	return countPresets (false) - 1;
}

bool FPresetList::removePreset (int32 index)
{
	FPreset* preset = getPreset (index);
	if (!preset || !preset->isModifiable ())
		return false;
	return items.remove (preset);
}

bool FPresetList::removeUnmodifiablePresets ()
{
	bool removed = false;
	// Runs backwards, so that removing an item does not shift those still to be looked at.
	for (int32 i = items.getCount () - 1; i >= 0; i--)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (!item->isList () && !static_cast<FPreset*> (item)->isModifiable ())
		{
			items.removeAt (i);
			removed = true;
		}
	}
	return removed;
}

bool FPresetList::collectObjects (CmContainer* container)
{
	// A missing container counts as success with nothing to do.
	if (!container)
		return true;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (item->isList ())
			continue;
		// Presets without an object add nothing, so positions in the container need not match
		// preset indexes.
		if (CmObject* object = static_cast<FPreset*> (item)->getPresetObject ())
			container->add (object);
	}
	return true;
}

void FPresetList::retain () {}

void FPresetList::releaseList () {}

int32 FPresetList::countSubLists ()
{
	return countItems (false, true, false);
}

FPresetList* FPresetList::getSubList (int32 index)
{
	if (index < 0)
		return nullptr;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (item->isList () && index-- == 0)
			return item->asList ();
	}
	return nullptr;
}

FPresetList* FPresetList::findSubList (const String& listName)
{
	// Looks only at the direct sub-lists; when several share the name, the first one wins.
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		if (item->isList () && item->getName ().compare (listName, kCaseSensitive) == 0)
			return item->asList ();
	}
	return nullptr;
}

FPresetList* FPresetList::addSubList (const String& listName)
{
	auto* list = new (std::nothrow) FPresetList (listName);
	if (!list)
		return nullptr;
	if (!items.add (list))
	{
		list->release ();
		return nullptr;
	}
	return list;
}

int32 FPresetList::getStorageKind ()
{
	return 0;
}

// Sub-lists already known here are merged level by level, and their emptied shells go away with
// the other list. Merging a list into itself has to be refused, since the last step would empty
// it.
void FPresetList::mergeList (FPresetList* other)
{
	if (!other || other == this)
		return;
	for (int32 i = 0; i < other->items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (other->items.at (i));
		if (FPresetList* incoming = item->asList ())
		{
			if (FPresetList* existing = findSubList (incoming->getID ()))
			{
				existing->mergeList (incoming);
				continue;
			}
		}
		// The item is now held by both lists for a moment; removeAll on the other list then drops
		// that list's share and leaves this one.
		item->addRef ();
		if (!items.add (item))
			item->release ();
	}
	other->items.removeAll ();
}

void FPresetList::moveItemsTo (FPresetList* target)
{
	if (!target || target == this)
		return;
	// The references go over with the items.
	items.ownership = 0;
	for (int32 i = 0; i < items.getCount (); i++)
		if (!target->items.add (items.at (i)))
			items.at (i)->release ();
	// Runs with ownership still off, as otherwise the items just handed over would be released.
	items.removeAll ();
	items.ownership = 1;
}

bool FPresetList::removeItem (FPresetItem* item, bool recursive)
{
	if (!item)
		return false;
	// Compares by identity, not by name or content. The search goes through this list first and
	// then down each sub-list in turn, stopping at the first hit.
	if (items.indexOfIdentical (item) >= 0)
		return items.remove (item);
	if (recursive)
		for (int32 i = 0; i < items.getCount (); i++)
			if (FPresetList* list = static_cast<FPresetItem*> (items.at (i))->asList ())
				if (list->removeItem (item, true))
					return true;
	return false;
}

// For A and sub-list L, which holds B and sub-list M with C, counting presets gives 1 without
// recursion and 3 with it; counting lists recursively gives 2. Sub-lists are entered even when
// lists themselves are not counted.
int32 FPresetList::countItems (bool presets, bool lists, bool recursive)
{
	int32 count = 0;
	for (int32 i = 0; i < items.getCount (); i++)
	{
		auto* item = static_cast<FPresetItem*> (items.at (i));
		FPresetList* list = item->asList ();
		if (list ? lists : presets)
			count++;
		if (list && recursive)
			count += list->countItems (presets, lists, true);
	}
	return count;
}

void FPresetList::removeItems (bool presets, bool lists)
{
	// Backwards for the same reason as in removeUnmodifiablePresets; removing a sub-list takes its
	// whole contents along.
	for (int32 i = items.getCount () - 1; i >= 0; i--)
	{
		bool isList = static_cast<FPresetItem*> (items.at (i))->isList ();
		if (isList ? lists : presets)
			items.removeAt (i);
	}
}

bool FPresetList::addItem (FPresetItem* item)
{
	if (!item)
		return false;
	if (items.add (item))
		return true;
	// The caller's reference is used up on failure too, so the item must not be used after a false
	// answer unless another reference is held.
	item->release ();
	return false;
}

//------------------------------------------------------------------------------
// FPresetListOwnFile

FPresetListOwnFile::FPresetListOwnFile () {}

FPresetListOwnFile::FPresetListOwnFile (const String& listName) : FPresetList (listName) {}

FPresetListOwnFile::FPresetListOwnFile (const FPresetListOwnFile& other) : FPresetList (other) {}

FPresetListOwnFile::~FPresetListOwnFile () {}

// Needed so that copying a parent list keeps this class; the inherited clone would make a plain
// list with storage kind 0.
CmObject* FPresetListOwnFile::clone ()
{
	return new (std::nothrow) FPresetListOwnFile (*this);
}

int32 FPresetListOwnFile::getStorageKind ()
{
	return 1;
}

//------------------------------------------------------------------------------
// FMultiPreset

FMultiPreset::FMultiPreset () : IsCopy (false)
{
	objects.ownership = 1;
	changedObjects.ownership = 0;
}

FMultiPreset::~FMultiPreset ()
{
	// A queued change must never reach this object once it is gone.
	if (UpdateHandler* handler = UpdateHandler::instance (false))
		handler->cancelUpdates (static_cast<CmObject*> (this));
}

void FMultiPreset::changeDone (int32 /*message*/)
{
	changedObjects.removeAll ();
}

bool FMultiPreset::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (FMultiPreset::classID ()))
		return false;
	auto* multi = static_cast<FMultiPreset*> (other);
	int32 count = countObjects ();
	if (multi->countObjects () != count)
		return false;
	for (int32 i = 0; i < count; i++)
	{
		CmObject* mine = getObjectAt (i);
		CmObject* theirs = multi->getObjectAt (i);
		// Two missing objects, or the same object on both sides, count as equal without asking
		// isEqual.
		if (mine != theirs && (!mine || !theirs || !mine->isEqual (theirs)))
			return false;
	}
	return true;
}

void FMultiPreset::objectChanged (CmObject* changedObject, int32 /*message*/)
{
	// An object that changes several times before delivery is noted once; the list is emptied only
	// in changeDone, so collectChangedObjects can be asked while the change is delivered.
	if (changedObject && !changedObjects.containsIdentical (changedObject))
		changedObjects.add (changedObject);
	deferChange (1);
}

bool FMultiPreset::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int16 copyFlag = 0;
	int32 count = 0;
	if (!stream || !stream->readInt16 (copyFlag) || !stream->readInt32 (count))
		return false;
	// Must be set before the first addObject, which decides by this flag whether an object is held
	// directly or through a pointer.
	IsCopy = copyFlag != 0;
	// A forged count ends with the first failed record.
	for (int32 i = 0; i < count && archive.getError () == 0; i++)
		if (CmObject* object = archive.readObject (CmObject::classID ()))
			addObject (object);
	return archive.getError () == 0;
}

bool FMultiPreset::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 count = countObjects ();
	if (!stream || !stream->writeInt16 (IsCopy ? 1 : 0) || !stream->writeInt32 (count))
		return false;
	for (int32 i = 0; i < count; i++)
		if (!archive.writeObject (getObjectAt (i)))
			return false;
	return archive.getError () == 0;
}

bool FMultiPreset::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setInt64 ("IsCopy", IsCopy ? 1 : 0);
	for (int32 i = 0; i < countObjects (); i++)
		if (CmObject* object = getObjectAt (i))
			attributes->addToObjectList ("Objects", object, false);
	return true;
}

bool FMultiPreset::restoreAttributes (FAttributes* attributes)
{
	int64 copyFlag = 0;
	if (!attributes || !attributes->getInt64 ("IsCopy", copyFlag))
		return false;
	IsCopy = copyFlag != 0;
	int32 count = attributes->getListCount ("Objects");
	attributes->rewindList ("Objects");
	for (int32 i = 0; i < count; i++)
		if (CmObject* object = attributes->getNextFromObjectList ("Objects", CmObject::classID ()))
			addObject (object);
	return true;
}

CmObject* FMultiPreset::clone ()
{
	auto* copy = new (std::nothrow) FMultiPreset;
	if (!copy)
		return nullptr;
	// Set before any object is added, so that the clones are held directly and never enter the
	// registry. An object that gives no clone is left out, and the shorter copy is then refused by
	// applyMulti because the counts differ.
	copy->IsCopy = true;
	for (int32 i = 0; i < countObjects (); i++)
		if (CmObject* object = getObjectAt (i))
			if (CmObject* objectCopy = object->clone ())
				copy->addObject (objectCopy);
	return copy;
}

void FMultiPreset::addObject (CmObject* object)
{
	if (!object)
		return;
	if (IsCopy)
	{
		if (!objects.add (object))
			object->release ();
		return;
	}
	auto* pointer = new (std::nothrow) FPresetPointer (object, this);
	// The pointer added a reference of its own when it was built, so the caller's can go now and
	// not earlier. It is given back even when no pointer could be made.
	object->release ();
	if (pointer && !objects.add (pointer))
		pointer->release ();
}

CmObject* FMultiPreset::getObjectAt (int32 index)
{
	CmObject* element = objects.at (index);
	if (!element || IsCopy)
		return element;
	// The cast holds because a live multi-preset stores nothing but pointers; changing IsCopy
	// while objects are held would break it.
	return static_cast<FPresetPointer*> (element)->getTarget ();
}

bool FMultiPreset::collectChangedObjects (CmContainer* container)
{
	if (changedObjects.isEmpty ())
		return false;
	if (container)
		for (int32 i = 0; i < changedObjects.getCount (); i++)
			container->add (changedObjects.at (i));
	return true;
}

// Objects are matched by position, so both sides need the same order as well as the same count.
// The other side's objects themselves become the new targets, not clones of them; a caller that
// wants to keep a stored copy apart has to pass a clone.
void FMultiPreset::applyMulti (CmObject* other, CmObject* source)
{
	if (IsCopy || !other || !other->isKindOf (FMultiPreset::classID ()))
		return;
	auto* multi = static_cast<FMultiPreset*> (other);
	int32 count = countObjects ();
	if (multi->countObjects () != count)
		return;
	// Holds this object while owners react to the exchange.
	TRefHolder<FMultiPreset> keep (this);
	for (int32 i = 0; i < count; i++)
		if (auto* pointer = static_cast<FPresetPointer*> (objects.at (i)))
			pointer->applyObject (multi->getObjectAt (i), this);

	FPresetPointerList& registry = FPresetPointerList::instance ();
	// Owners are gathered before any is told, since their reaction may add or remove registry
	// entries during the walk. The source is left out because it started the exchange.
	std::vector<CmObject*> owners;
	for (int32 i = 0; i < registry.getCount (); i++)
	{
		auto* pointer = static_cast<FPresetPointer*> (registry.at (i));
		if (pointer->getTarget () == this && pointer->getOwner () && pointer->getOwner () != source)
			owners.push_back (pointer->getOwner ());
	}
	for (CmObject* owner : owners)
		owner->objectChanged (this, 1);
}

//------------------------------------------------------------------------------
// FPresetPointer

FPresetPointer::FPresetPointer (CmObject* newTarget, CmObject* newOwner) : target (nullptr), owner (newOwner)
{
	// The target has to be null before this call, because setTarget reads it as the old target.
	setTarget (newTarget);
}

FPresetPointer::~FPresetPointer ()
{
	setTarget (nullptr);
}

bool FPresetPointer::readFromStream (CmObjectArchive& archive)
{
	CmObject* object = archive.readObject (CmObject::classID ());
	setTarget (object);
	// setTarget added its own reference, so the one from readObject is given back.
	if (object)
		object->release ();
	return archive.getError () == 0;
}

bool FPresetPointer::writeToStream (CmObjectArchive& archive)
{
	return archive.writeObject (target) && archive.getError () == 0;
}

bool FPresetPointer::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	if (target)
		attributes->setObject ("Preset", target, false);
	return true;
}

bool FPresetPointer::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	CmObject* object = attributes->getObject ("Preset", CmObject::classID ());
	setTarget (object);
	if (object)
		object->release ();
	return true;
}

CmObject* FPresetPointer::clone ()
{
	// The constructor enters the copy in the registry as a pointer of its own.
	return new (std::nothrow) FPresetPointer (target, owner);
}

// Keeps three things in step: the target's reference, this pointer's registry entry and the
// registry's single dependency on each target. No owner is told here; that happens in
// replaceTarget.
void FPresetPointer::setTarget (CmObject* newTarget)
{
	if (target == newTarget)
		return;
	FPresetPointerList& registry = FPresetPointerList::instance ();
	CmObject* old = target;
	// This pointer is left out of the search, as it still names the old target; only when no other
	// pointer does is the dependency dropped.
	if (old && !registry.hasPointerTo (old, this))
		old->removeDependent (&registry);
	if (!newTarget)
		registry.removeIdentical (this);
	else
	{
		newTarget->addRef ();
		if (!registry.hasPointerTo (newTarget, this))
			newTarget->addDependent (&registry);
		// A pointer that already had a target is already listed, and appending it again would make
		// its owner hear each change twice.
		if (!old)
			registry.append (this);
	}
	target = newTarget;
	// Released last, once the registry and the field no longer refer to it, because this may
	// destroy the object.
	if (old)
		old->release ();
}

void FPresetPointer::setTargetAndOwner (CmObject* newTarget, CmObject* newOwner)
{
	owner = newOwner;
	setTarget (newTarget);
}

void FPresetPointer::applyObject (CmObject* newObject, CmObject* source)
{
	if (target && target->isKindOf (FMultiPreset::classID ()))
		static_cast<FMultiPreset*> (target)->applyMulti (newObject, source);
	else
		FPresetPointerList::instance ().replaceTarget (target, newObject);
}

//------------------------------------------------------------------------------
// FPresetPointerList

FPresetPointerList::FPresetPointerList ()
{
	// Pointers are listed without a reference. If the registry owned them, they would never reach
	// the destructor that takes them out.
	ownership = 0;
}

FPresetPointerList::~FPresetPointerList () {}

FPresetPointerList& FPresetPointerList::instance ()
{
	// Never destroyed: pointers kept by objects released at exit still leave it.
	static FPresetPointerList* registry = new FPresetPointerList;
	return *registry;
}

// Built before the program starts.
static FPresetPointerList& processWideRegistry = FPresetPointerList::instance ();

// An owner with two pointers to the changed object is told twice; pointers without an owner are
// passed over.
void FPresetPointerList::objectChanged (CmObject* changedObject, int32 message)
{
	// Owners may exchange targets while they are told: collect them first.
	std::vector<CmObject*> owners;
	for (int32 i = 0; i < getCount (); i++)
	{
		auto* pointer = static_cast<FPresetPointer*> (at (i));
		if (pointer->target == changedObject && pointer->owner)
			owners.push_back (pointer->owner);
	}
	for (CmObject* owner : owners)
		owner->objectChanged (changedObject, message);
}

bool FPresetPointerList::hasPointerTo (CmObject* target, FPresetPointer* except) const
{
	for (int32 i = 0; i < getCount (); i++)
	{
		auto* pointer = static_cast<FPresetPointer*> (at (i));
		if (pointer != except && pointer->target == target)
			return true;
	}
	return false;
}

int32 FPresetPointerList::countPointersTo (CmObject* target) const
{
	int32 count = 0;
	for (int32 i = 0; i < getCount (); i++)
		if (static_cast<FPresetPointer*> (at (i))->target == target)
			count++;
	return count;
}

void FPresetPointerList::replaceTarget (CmObject* oldTarget, CmObject* newTarget)
{
	if (oldTarget == newTarget)
		return;
	// Must be asked before the exchange, since afterwards the new target has pointers in either
	// case and it would be unclear whether the dependency already exists.
	bool newWasKnown = newTarget && hasPointerTo (newTarget, nullptr);
	std::vector<FPresetPointer*> exchanged;
	std::vector<CmObject*> owners;
	if (oldTarget)
	{
		// One removal is enough for any number of pointers, and it has to come before the releases
		// below, the last of which may destroy the object.
		oldTarget->removeDependent (this);
		for (int32 i = 0; i < getCount (); i++)
		{
			auto* pointer = static_cast<FPresetPointer*> (at (i));
			if (pointer->target != oldTarget)
				continue;
			// Collected first, because removeIdentical in the next loop would shift the entries
			// under this index.
			exchanged.push_back (pointer);
			if (pointer->owner && pointer->owner != newTarget)
				owners.push_back (pointer->owner);
		}
		for (FPresetPointer* pointer : exchanged)
		{
			if (newTarget)
				newTarget->addRef ();
			else
				removeIdentical (pointer);  // without a target it leaves the registry
			// References move one for one: with three pointers from A to B, B gains three and A
			// loses three. Each pointer names the new target before its share of the old one is
			// released.
			pointer->target = newTarget;
			oldTarget->release ();
		}
	}
	if (newTarget)
	{
		// Owners hear of the exchange only when there is a new target; clearing the pointers
		// passes in silence.
		for (CmObject* owner : owners)
			owner->objectChanged (newTarget, 1);
		// Asked again because the owners just told may have moved their pointers elsewhere; a
		// target that no pointer names must not keep the registry as a dependent.
		if (!newWasKnown && hasPointerTo (newTarget, nullptr))
			newTarget->addDependent (this);
	}
}
