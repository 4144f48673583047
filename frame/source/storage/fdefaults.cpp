/*
 * Holds one settings group as a name, a version and a sorted table of typed values. The typed
 * methods are thin calls into that table: 32-bit integers travel as 64-bit ones, and the general
 * text form goes through the 16-bit one. The init forms write only where no value exists, so they
 * can follow a load without undoing what it restored.
 */
#include "storage/fdefaults.h"

#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fattrtablestore.h"
#include "base/fclassregistry.h"

#include <new>

MetaClass FDefaults::metaClass ("FDefaults", &createFObject<FDefaults>, nullptr, &CmObject::metaClass);

FDefaults::FDefaults (const char8* name, int32 version)
: name (name ? name : ""), version (version)
{
}

// The base part starts anew instead of being copied, so the copy made by clone() has a reference
// count of its own.
FDefaults::FDefaults (const FDefaults& other)
: CmObject (), name (other.name), values (other.values), version (other.version)
{
}

FDefaults::~FDefaults () {}

bool FDefaults::isEqual (CmObject* other)
{
	// Only names are compared: groups with different values or versions still count as equal when
	// their names match regardless of case.
	return other && other->isKindOf (classID ()) && compare (other) == 0;
}

int32 FDefaults::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID ()))
		return CmObject::compare (other);
	return name.compare (static_cast<FDefaults*> (other)->name, kCaseInsensitive);
}

bool FDefaults::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	a->setString ("Group", name);
	// Version 0 is left out, and restoring without the entry leaves version alone. A newly made
	// group has 0 by default, so it comes back right.
	if (version != 0)
		a->setInt64 ("Version", version);
	return storeSortedTable (values, a, "Values");
}

bool FDefaults::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	String group;
	if (a->getString ("Group", group))
	{
		// The pool compares group names as 8-bit text, so the restored name is made narrow before
		// it is kept.
		group.makeNarrow (0);
		name.assign (group);
	}
	int32 stored = 0;
	if (a->getInt32 ("Version", stored))
		version = stored;
	restoreSortedTable (values, a, "Values", false);
	return true;
}

CmObject* FDefaults::clone ()
{
	return new (std::nothrow) FDefaults (*this);
}

bool FDefaults::setInt (const char8* key, int32 value)
{
	return values.setInt (key, value);
}

bool FDefaults::initInt (const char8* key, int32 value)
{
	// False can also mean that the key was already there, so it is no sure sign of failure.
	return !hasValue (key) && setInt (key, value);
}

int32 FDefaults::getInt (const char8* key)
{
	return static_cast<int32> (getInt64 (key));
}

bool FDefaults::getInt (const char8* key, int32& out)
{
	int64 value = 0;
	if (!getInt64 (key, value))
		return false;
	// Keeps the low 32 bits: a stored 4294967297 comes out as 1, while -1 stored by setInt() stays
	// -1.
	out = static_cast<int32> (value);
	return true;
}

bool FDefaults::setInt64 (const char8* key, int64 value)
{
	return values.setInt (key, value);
}

bool FDefaults::initInt64 (const char8* key, int64 value)
{
	return !hasValue (key) && setInt64 (key, value);
}

int64 FDefaults::getInt64 (const char8* key)
{
	return values.getInt64 (key);
}

bool FDefaults::getInt64 (const char8* key, int64& out)
{
	// Looking the value up first tells an absent key from a stored 0, which the form without out
	// cannot do.
	FAttributeValue* value = values.find (key);
	if (!value)
		return false;
	out = value->getInt ();
	return true;
}

bool FDefaults::setFloat (const char8* key, double value)
{
	return values.setFloat (key, value);
}

bool FDefaults::initFloat (const char8* key, double value)
{
	return !hasValue (key) && setFloat (key, value);
}

double FDefaults::getFloat (const char8* key)
{
	return values.getFloat (key);
}

bool FDefaults::getFloat (const char8* key, double& out)
{
	FAttributeValue* value = values.find (key);
	if (!value)
		return false;
	out = value->getFloat ();
	return true;
}

bool FDefaults::setString (const char8* key, const char16* text)
{
	return setString16 (key, text);
}

bool FDefaults::initString (const char8* key, const char16* text)
{
	return !hasValue (key) && setString (key, text);
}

const char16* FDefaults::getString (const char8* key)
{
	return getString16 (key);
}

bool FDefaults::setString8 (const char8* key, const char8* text)
{
	return values.setString8 (key, text, false);
}

const char8* FDefaults::getString8 (const char8* key)
{
	return values.getString8 (key);
}

bool FDefaults::setString16 (const char8* key, const char16* text)
{
	return values.setString16 (key, text, false);
}

const char16* FDefaults::getString16 (const char8* key)
{
	return values.getString16 (key);
}

bool FDefaults::setObject (const char8* key, CmObject* object)
{
	if (!object)
	{
		values.remove (key);
		return true;
	}
	return values.setObject (key, object, FSortedAttributeTable::kAdopt);
}

CmObject* FDefaults::getObject (const char8* key, const char8* className)
{
	return values.getObjectOfClass (key, className);
}
