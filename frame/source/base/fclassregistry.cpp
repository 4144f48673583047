/*
 * Lets classes enter themselves into lookup tables and creates objects from a name or class ID
 * found there. Static records register during static initialisation through the factory singleton,
 * which the first of them brings into being. Later lookups wrap the wanted name or ID in a
 * temporary record and search with that as the key. The way back, from an object to its stored
 * identifier, asks the object for its framework class name first and for a class ID second.
 */
#include "base/fclassregistry.h"

#include "base/fsingleton.h"
#include "base/fstring.h"

// Constant-initialised, so the ID is ready before any constructor runs during static
// initialisation.
constinit const FUID IObjectData::iid (0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);

//------------------------------------------------------------------------------
// MetaClass

MetaClass::MetaClass (const char8* className, CreateFunction create, const uint8* classID,
                      MetaClass* baseClass, uint16 version)
: className (className),
  persistentName (className),
  classID (classID),
  create (create),
  baseClass (baseClass),
  version (version)
{
	// Records of plain names (neither creatable nor part of a class chain) stay
	// out of the registry.
	if (create || baseClass)
		if (ClassFactory* factory = ClassFactory::instance (true); factory && factory->getMetaClasses ())
			factory->getMetaClasses ()->add (this);
}

// The alias has no class ID and no base, so only a name lookup finds it, and its isKindOf matches
// the alias name alone. ID lookups still lead to the aliased record.
MetaClass::MetaClass (MetaClass& aliasedRecord, const char8* aliasName)
: className (aliasName),
  persistentName (aliasName),
  classID (),
  create (aliasedRecord.create),
  baseClass (nullptr),
  version (0)
{
	// Objects of the aliased class are stored under the alias from now on.
	aliasedRecord.persistentName = aliasName;
	// The create function is the only thing that can qualify an alias, so an alias of an abstract
	// class is not registered.
	if (create)
		if (ClassFactory* factory = ClassFactory::instance (true); factory && factory->getMetaClasses ())
			factory->getMetaClasses ()->add (this);
}

// Also runs for the temporary keys of the lookups, which never entered the tables.
MetaClass::~MetaClass () {}

bool MetaClass::isKindOf (const char8* name) const
{
	for (const MetaClass* record = this; record; record = record->baseClass)
		if (FObject::isEqualClassName (name, record->className))
			return true;
	return false;
}

//------------------------------------------------------------------------------
// MetaClasses

bool MetaClasses::USorterByName::operator== (const USorterByName& other) const
{
	// An entry without a record equals nothing, not even another empty entry.
	return record && other.record && FObject::isEqualClassName (record->getClassName (), other.record->getClassName ());
}

int32 MetaClasses::USorterByName::hash (const USorterByName& entry, int32 bucketCount)
{
	const char8* name = entry.record ? entry.record->getClassName () : nullptr;
	return static_cast<int32> (ConstString::hash (name, static_cast<uint32> (bucketCount)));
}

bool MetaClasses::USorterByCID::operator== (const USorterByCID& other) const
{
	return record && other.record && record->getClassID () == other.record->getClassID ();
}

int32 MetaClasses::USorterByCID::hash (const USorterByCID& entry, int32 bucketCount)
{
	if (!entry.record)
		return 0;
	uint32 w1, w2, w3, w4;
	entry.record->getClassID ().toWords (w1, w2, w3, w4);
	// Unsigned arithmetic keeps the bucket from being negative: the words 1, 2, 3 and 0xFFFFFFFF
	// wrap to 5, which is bucket 5 of 20. IDs with the same words in another order share a bucket
	// and are told apart by operator==.
	return static_cast<int32> ((w1 + w2 + w3 + w4) % static_cast<uint32> (bucketCount));
}

MetaClasses::MetaClasses ()
: byName (&USorterByName::hash, kNameBuckets),
  byClassID (&USorterByCID::hash, kClassIDBuckets)
{}

bool MetaClasses::add (MetaClass* record)
{
	if (!record)
		return false;
	bool added = true;
	if (record->getClassName ())
		added = byName.add ({record});
	// The add call stands left of the && so that the ID is entered even when the name table
	// refused. A record with neither name nor valid ID enters no table and still gives true.
	if (record->getClassID ().isValid ())
		added = byClassID.add ({record}) && added;
	return added;
}

namespace {

// The tables match entries by name or ID; a duplicate registered earlier must
// survive the removal of a later one, so this looks for the very record.
template <class Entry>
void removeRecord (THashTable<Entry>& table, MetaClass* record)
{
	TIterator<Entry>* it = table.newIterator ();
	if (!it)
		return;
	int32 index = 0;
	// Compares addresses, not names or IDs. The index counts steps in the iterator's order, which
	// is the numbering removeAt has to share.
	while (!it->done () && it->current ().record != record)
	{
		it->next ();
		index++;
	}
	bool found = !it->done ();
	// The iterator goes before the table changes, so its result is saved first.
	delete it;
	if (found)
		table.removeAt (index);
}

} // namespace

void MetaClasses::remove (MetaClass* record)
{
	if (!record)
		return;
	if (record->getClassName ())
		removeRecord (byName, record);
	if (record->getClassID ().isValid ())
		removeRecord (byClassID, record);
}

MetaClass* MetaClasses::findByName (const char8* className)
{
	if (!className)
		return nullptr;
	// A key record that is never registered: it has neither create function nor base.
	MetaClass key (className, nullptr);
	return byName.find ({&key}).record;
}

MetaClass* MetaClasses::findByClassID (const uint8* classID)
{
	if (!classID)
		return nullptr;
	// The key has no name and fits only the ID table, whose hash and comparison read nothing but
	// the ID. It needs to live just for this search.
	MetaClass key (nullptr, nullptr, classID);
	return byClassID.find ({&key}).record;
}

//------------------------------------------------------------------------------
// ClassFactory

ClassFactory::ClassFactory () : metaClasses (new (std::nothrow) MetaClasses) {}

ClassFactory::~ClassFactory ()
{
	delete metaClasses;
}

ClassFactory* ClassFactory::instance (bool create)
{
	// Constant-initialised, so records of files initialised earlier find it null.
	static constinit FObject* theInstance = nullptr;
	return getSingletonInstance<ClassFactory> (theInstance, create);
}

MetaClass* ClassFactory::findByName (const char8* className)
{
	// The tables are allocated with a non-throwing new and may be missing; every lookup then finds
	// nothing.
	return metaClasses ? metaClasses->findByName (className) : nullptr;
}

MetaClass* ClassFactory::findByClassID (const uint8* classID)
{
	return metaClasses ? metaClasses->findByClassID (classID) : nullptr;
}

FUnknown* ClassFactory::createInstance (const char8* text)
{
	// The name goes first, so a class whose name happens to read like an ID is still found by
	// name. The text is parsed as an ID only after that fails.
	MetaClass* record = findByName (text);
	if (!record)
	{
		FUID classID;
		if (classID.fromString (text) && classID.isValid ())
			record = findByClassID (classID);
	}
	return record && record->getCreateFunction () ? record->getCreateFunction () () : nullptr;
}

FUnknown* ClassFactory::createInstanceByID (const uint8* classID)
{
	MetaClass* record = findByClassID (classID);
	return record && record->getCreateFunction () ? record->getCreateFunction () () : nullptr;
}

bool ClassFactory::getClassIdentifier (FUnknown* object, IStringResult* result, bool registeredOnly)
{
	if (!object)
		return false;

	FObject* fobject = nullptr;
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&fobject)) == kResultOk && fobject)
	{
		fobject->release ();  // the caller's reference keeps it alive
		const char8* name = fobject->className ();
		if (!registeredOnly)
		{
			if (result)
				result->setText (name);
			return true;
		}
		// For a class with an alias this gives the alias, and createInstance accepts that name
		// because the alias has its own record.
		if (MetaClass* record = findByName (name))
		{
			if (result)
				result->setText (record->getPersistentName ());
			return true;
		}
		// An unregistered framework class may still be known by its class ID.
	}

	IObjectData* data = nullptr;
	if (object->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)) != kResultOk || !data)
		return false;
	uint8 classID[16] = {};
	tresult answer = data->getClassID (classID);
	// Released before the answer is checked, so the failing path gives the reference back too.
	data->release ();
	if (answer != kResultOk)
		return false;
	if (registeredOnly && !findByClassID (classID))
		return false;
	// Holds 32 hex digits and the terminating zero. A null result is allowed throughout; the
	// caller then learns only whether an identifier exists.
	char8 text[33];
	FUID id (classID);
	id.toString (text);
	if (result)
		result->setText (text);
	return true;
}
