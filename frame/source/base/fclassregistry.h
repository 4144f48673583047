#pragma once
// The class registry: static MetaClass records of the creatable classes, the
// process-wide tables that find them by name or class ID (MetaClasses), and the
// ClassFactory singleton that owns the tables and creates objects through them.

#include "base/fobject.h"
#include "base/thashtable.h"

class IAttributeAccess;
class IStringResult;

// The static record of one class. Records live in static storage for the whole
// process: the registry keeps plain pointers to them and never frees them.
// Constructing a record that has a create function or a base record enters it
// into the registry; this happens during static initialisation, single-threaded.
class MetaClass
{
public:
	// Answers a new object (count 1) as the object itself or one of its
	// interfaces, as the registering class chooses; the caller owns it.
	using CreateFunction = FUnknown* (*) ();

	// A null class ID gives the empty ID. A record with neither create function
	// nor base record is not registered.
	MetaClass (const char8* className, CreateFunction create, const uint8* classID = nullptr,
	           MetaClass* baseClass = nullptr, uint16 version = 0);
	// An alias: a record named aliasName that creates what the aliased record
	// creates. The aliased record is then stored under the alias name. It must
	// be constructed after the aliased record (same source file, further down).
	MetaClass (MetaClass& aliasedRecord, const char8* aliasName);
	// Leaves the registry as it is: records outlive every lookup.
	~MetaClass ();

	const char8* getClassName () const { return className; }
	const char8* getPersistentName () const { return persistentName; }
	const FUID& getClassID () const { return classID; }
	CreateFunction getCreateFunction () const { return create; }
	MetaClass* getBaseClass () const { return baseClass; }
	uint16 getVersion () const { return version; }

	// True when the name is this record's class name or that of a record up
	// its base chain. A null name never matches.
	bool isKindOf (const char8* name) const;

	MetaClass (const MetaClass&) = delete;
	MetaClass& operator= (const MetaClass&) = delete;

private:
	const char8* className;       // null for a record known only by class ID
	const char8* persistentName;  // the name in stored data
	FUID classID;
	CreateFunction create;        // null for an abstract class
	MetaClass* baseClass;
	uint16 version;
};

// The two lookup tables of the registry. Holds pointers only. Nothing checks for
// a name or ID registered twice: both entries stay and the first is found.
class MetaClasses
{
public:
	// A by-name table entry: equal when both records exist and their class names
	// are equal byte for byte.
	struct USorterByName
	{
		MetaClass* record = nullptr;

		bool operator== (const USorterByName& other) const;
		// The text hash of the class name, with the bucket count as the size.
		static int32 hash (const USorterByName& entry, int32 bucketCount);
	};

	// A by-ID table entry: equal when both records exist and their class IDs are equal.
	struct USorterByCID
	{
		MetaClass* record = nullptr;

		bool operator== (const USorterByCID& other) const;
		// The sum of the ID's four 32-bit words, wrapping, modulo the bucket count.
		static int32 hash (const USorterByCID& entry, int32 bucketCount);
	};

	static constexpr int32 kNameBuckets = 50;
	static constexpr int32 kClassIDBuckets = 20;

	MetaClasses ();

	// By name when the record has a class name, by ID when its ID is valid.
	bool add (MetaClass* record);
	// Takes out this very record (not another one of the same name or ID).
	void remove (MetaClass* record);

	// Null when the name or ID is unknown (or null).
	MetaClass* findByName (const char8* className);
	MetaClass* findByClassID (const uint8* classID);

	THashTable<USorterByName>& getNameTable () { return byName; }
	THashTable<USorterByCID>& getClassIDTable () { return byClassID; }

	MetaClasses (const MetaClasses&) = delete;
	MetaClasses& operator= (const MetaClasses&) = delete;

private:
	THashTable<USorterByName> byName;
	THashTable<USorterByCID> byClassID;
};

// The process-wide registry service. Created by the first registered record,
// released with the singletons at exit. Only read after static initialisation,
// so it has no lock.
class ClassFactory: public FObject
{
public:
	DECLARE_FCLASS (ClassFactory, FObject)

	ClassFactory ();
	~ClassFactory () override;

	// Null once shutdown has begun, or without create before the first use.
	static ClassFactory* instance (bool create = true);

	// Null only when the tables could not be allocated.
	MetaClasses* getMetaClasses () { return metaClasses; }

	// Null for an unknown name or ID.
	MetaClass* findByName (const char8* className);
	MetaClass* findByClassID (const uint8* classID);

	// The text is a class name or, failing that, a class ID in 32 hex digits
	// (either case). Null when nothing registered matches or the class is
	// abstract; otherwise a new object the caller owns.
	FUnknown* createInstance (const char8* text);
	FUnknown* createInstanceByID (const uint8* classID);

	// Puts the identifier under which the object's class is stored into result:
	// the class name (or, when only registered classes count, the persistent name
	// of its record), else the class ID that IObjectData gives, in 32 hex digits.
	// False, with result untouched, when the object has no such identifier.
	bool getClassIdentifier (FUnknown* object, IStringResult* result, bool registeredOnly);

private:
	MetaClasses* metaClasses;
};

// The data interface of objects that are known by class ID rather than by a
// framework class name (components, interface implementations).
class IObjectData: public FUnknown
{
public:
	// Writes the 16 bytes of the object's class ID; 0 on success.
	virtual tresult getClassID (uint8 classID[16]) = 0;
	// Stores / restores the object's data in an attribute tree; 0 on success.
	virtual tresult saveData (IAttributeAccess* attributes) = 0;
	virtual tresult restoreData (IAttributeAccess* attributes) = 0;

	static const FUID iid;
};

// The create function of a record for a class that is made with new and is
// reached through its FObject base.
template <class T>
FUnknown* createFObject ()
{
	return static_cast<FObject*> (new (std::nothrow) T);
}
