// The stored forms of GTree and GTreeEntry: the binary object archive and
// the attribute tree.

#include "graphed/gtree.h"

#include "base/fattributes.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <algorithm>
#include <new>
#include <vector>

namespace gtree_storage {
// Sub entries built on demand are stored only when the entry asks for it.
bool storesSubEntries (const GTreeEntry& entry)
{
	return entry.hasAnySubEntry () && (!entry.isBuilt () || entry.storesBuilt ());
}

// A root whose sub entries the informer builds is made again, not stored.
bool storesRoot (const GTree& tree)
{
	GTreeEntry* root = tree.getRoot ();
	return root && (!root->isBuilt () || tree.hasTreeFlag (GTree::kStoresBuiltEntries));
}

// The entries and trees whose stored form is being read on this thread,
// innermost last. A stored form may refer back to one of them (a shared
// object): taking it in as a sub entry or as data would close a cycle.
thread_local std::vector<CmObject*> objectsInReading;

struct ReadingScope
{
	explicit ReadingScope (CmObject* object) { objectsInReading.push_back (object); }
	~ReadingScope () { objectsInReading.pop_back (); }
};

bool isInReading (CmObject* object)
{
	return std::find (objectsInReading.begin (), objectsInReading.end (), object) != objectsInReading.end ();
}

// Whether the entry already has a place: linked, held by a parent, or a root.
bool standsInTree (GTreeEntry* entry)
{
	return entry->getNext () || entry->getPrevious () || entry->getParent ();
}

// A read entry that may become a sub entry or a root; null (the reference
// released) for an entry that is not free to take.
GTreeEntry* takeReadEntry (CmObject* object)
{
	GTreeEntry* entry = static_cast<GTreeEntry*> (object);
	if (!standsInTree (entry) && !isInReading (entry))
		return entry;
	entry->release ();
	return nullptr;
}

// As takeReadEntry, except that an entry that still stands in a live tree (an
// object of the attribute tree, not a stored snapshot) is taken as a copy:
// an intrusive link in two lists would corrupt both.
GTreeEntry* takeRestoredEntry (CmObject* object)
{
	GTreeEntry* entry = static_cast<GTreeEntry*> (object);
	if (isInReading (entry) || !standsInTree (entry))
		return takeReadEntry (object);
	GTreeEntry* copy = static_cast<GTreeEntry*> (entry->clone ());
	entry->release ();
	if (copy)
		copy->setParent (nullptr);
	return copy;
}
}  // namespace gtree_storage

//------------------------------------------------------------------------------
// GTreeEntry
//------------------------------------------------------------------------------
bool GTreeEntry::restoreSubEntryParents ()
{
	// Sub entries built on demand and not kept are built again when needed.
	if (isBuilt () && !storesBuilt ())
	{
		releaseSubEntries ();
		return false;
	}
	for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		sub->parent = this;
	return true;
}

bool GTreeEntry::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !archive.writeObject (data) || !stream->writeUInt16 (flags))
		return false;
	if (!gtree_storage::storesSubEntries (*this))
	{
		if (!stream->writeInt32 (0))
			return false;
	}
	else
	{
		if (!stream->writeInt32 (subEntries->getCount ()))
			return false;
		for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
			if (!archive.writeObject (sub))
				return false;
	}
	return CmString::writeStringToStreamer (name, archive) && stream->writeInt32 (id) && archive.getError () == 0;
}

bool GTreeEntry::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	gtree_storage::ReadingScope reading (this);
	if (data)
	{
		if (isDependent ())
			data->removeDependent (this);
		if (ownsObject ())
			data->release ();
		data = nullptr;
	}
	releaseSubEntries ();
	// Asked before the nested records make their own versions current.
	int32 version = archive.getVersion ();
	data = archive.readObject ("CmObject");
	if (!data && archive.getError () != 0)
		return false;
	// A back reference to an entry or tree being read (this entry, one it
	// stands in, the tree that holds it) would close a cycle no release ends.
	if (data && gtree_storage::isInReading (data))
	{
		data->release ();
		data = nullptr;
	}
	uint16 storedFlags = 0;
	if (version == 0 || !stream->readUInt16 (storedFlags))
	{
		if (data)
			data->release ();
		data = nullptr;
		return false;
	}
	flags = storedFlags;
	if (data)
	{
		// The entry keeps the reference the archive handed over.
		flags |= kOwnsObject;
		if (isDependent ())
			data->addDependent (this);
	}
	if (version == 1)
	{
		CmObject* list = archive.readObject ("CmIDLinkedList");
		if (list)
		{
			subEntries = static_cast<CmIDLinkedList*> (list);
			subEntries->ownership = 1;
			// Only free entries may stand in the list: anything else would be
			// taken for an entry, or link a list into itself.
			for (CmIDLink* link = subEntries->getFirst (); link; link = link->getNext ())
			{
				bool isEntry = link->isKindOf ("GTreeEntry");
				GTreeEntry* sub = isEntry ? static_cast<GTreeEntry*> (link) : nullptr;
				if (!sub || sub->getParent () || gtree_storage::isInReading (sub))
				{
					releaseSubEntries ();
					return false;
				}
			}
		}
	}
	else
	{
		int32 count = 0;
		if (!stream->readInt32 (count))
			return false;
		for (int32 i = 0; i < count; i++)
		{
			CmObject* object = archive.readObject ("GTreeEntry");
			if (!object)
			{
				int32 error = archive.getError ();
				if (error == kArchiveStreamFailed)
					return false;
				archive.clearError ();
				if (error == kArchiveBadLength)
				{
					// The rest of the entry cannot be found again.
					restoreSubEntryParents ();
					return true;
				}
				continue;
			}
			if (!subEntries)
			{
				subEntries = new (std::nothrow) CmIDLinkedList ();
				if (!subEntries)
				{
					object->release ();
					return false;
				}
				subEntries->ownership = 1;
			}
			// The parent is set at once, as in the attribute form: a later
			// mention of the same entry then finds it standing in the tree,
			// even as the only entry of a list, which has no neighbours.
			GTreeEntry* sub = gtree_storage::takeReadEntry (object);
			if (sub)
			{
				sub->parent = this;
				subEntries->append (sub);
			}
		}
	}
	restoreSubEntryParents ();
	String readName;
	if (!CmString::readStringFromStreamer (readName, archive))
		return false;
	name.takeFrom (readName);
	if (!storesBuilt () && isBuilt ())
		flags &= ~(kExpanded | kBuilt);
	flags &= ~kOpen;
	if (version >= 3 && !stream->readInt32 (id))
		return false;
	return archive.getError () == 0;
}

bool GTreeEntry::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	if (data && !attributes->setObject ("DataObject", data, false))
		return false;
	attributes->setInt64 ("Flags", flags);
	if (!name.isEmpty ())
		attributes->setString ("Name", name);
	if (gtree_storage::storesSubEntries (*this))
		for (GTreeEntry* sub = getFirstSubEntry (); sub; sub = sub->getNextEntry ())
			if (!attributes->addToObjectList ("SubEntries", sub, false))
				return false;
	attributes->setInt64 ("ID", id);
	return true;
}

bool GTreeEntry::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	gtree_storage::ReadingScope reading (this);
	if (data)
	{
		if (isDependent ())
			data->removeDependent (this);
		if (ownsObject ())
			data->release ();
	}
	releaseSubEntries ();
	data = attributes->getObject ("DataObject");
	// As in the binary form: no entry being read may become the data.
	if (data && data->isKindOf ("GTreeEntry") && gtree_storage::isInReading (static_cast<GTreeEntry*> (data)))
	{
		data->release ();
		data = nullptr;
	}
	uint16 storedFlags = flags;
	attributes->getUInt16 ("Flags", storedFlags);
	flags = storedFlags;
	if (data)
		flags |= kOwnsObject;  // the reference getObject handed over
	String storedName;
	if (attributes->getString ("Name", storedName))
		name.takeFrom (storedName);
	else
		name.assign (u"");
	if (data && isDependent ())
		data->addDependent (this);
	while (CmObject* object = attributes->getNextFromObjectList ("SubEntries"))
	{
		if (!object->isKindOf ("GTreeEntry"))
		{
			object->release ();
			continue;
		}
		if (!subEntries)
		{
			subEntries = new (std::nothrow) CmIDLinkedList ();
			if (!subEntries)
			{
				object->release ();
				return false;
			}
			subEntries->ownership = 1;
		}
		GTreeEntry* sub = gtree_storage::takeRestoredEntry (object);
		if (!sub)
			continue;
		sub->parent = this;
		subEntries->append (sub);
	}
	// Built sub entries that were not stored must be built again, as the binary form does.
	if (isBuilt () && !storesBuilt ())
		flags &= ~(kBuilt | kExpanded);
	flags &= ~kOpen;
	attributes->getInt32 ("ID", id);
	return true;
}

//------------------------------------------------------------------------------
// GTree
//------------------------------------------------------------------------------
bool GTree::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	if (!archive.writeObject (gtree_storage::storesRoot (*this) ? root : nullptr))
		return false;
	if (!stream->writeUInt32 (static_cast<uint32> (flags & ~kChanged)))
		return false;
	flags &= ~kChanged;
	return archive.getError () == 0;
}

bool GTree::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	int32 version = archive.getVersion ();
	setRoot (nullptr);
	gtree_storage::ReadingScope reading (this);
	CmObject* object = archive.readObject ("GTreeEntry");
	setRoot (object ? gtree_storage::takeReadEntry (object) : nullptr);
	// The writer always stores the flags, also for a container tree, whose class version is 0.
	if (version > 0 || isKindOf ("GContainerTree"))
	{
		uint32 storedFlags = 0;
		if (!stream->readUInt32 (storedFlags))
			return false;
		flags = static_cast<int32> (storedFlags);
	}
	flags &= ~kChanged;
	updateIdCounter ();
	return archive.getError () == 0;
}

bool GTree::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	if (gtree_storage::storesRoot (*this) && !attributes->setObject ("Root", root, false))
		return false;
	flags &= ~kChanged;
	attributes->setInt64 ("Flags", flags);
	return true;
}

bool GTree::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	CmObject* object = attributes->getObject ("Root", "GTreeEntry");
	if (!object)
		return false;
	GTreeEntry* newRoot = gtree_storage::takeRestoredEntry (object);
	if (!newRoot)
		return false;
	setRoot (newRoot);
	uint32 storedFlags = 0;
	if (attributes->getUInt32 ("Flags", storedFlags))
		flags = static_cast<int32> (storedFlags);
	flags &= ~kChanged;
	updateIdCounter ();
	return true;
}
