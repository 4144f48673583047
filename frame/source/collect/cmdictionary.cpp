#include "collect/cmdictionary.h"

#include "collect/cmarchive.h"

#include "base/fclassregistry.h"

#include <new>

MetaClass CmAssociation::metaClass ("CmAssociation", &createFObject<CmAssociation>, nullptr, &CmObject::metaClass);

namespace {

CmObject* cloneOf (CmObject* object)
{
	return object ? object->clone () : nullptr;
}

CmAssociation* asAssociation (CmObject* object)
{
	return object && object->isKindOf (CmAssociation::classID (), true) ? static_cast<CmAssociation*> (object) : nullptr;
}

} // namespace

//------------------------------------------------------------------------------
// CmAssociation

CmAssociation::CmAssociation (CmObject* key, CmObject* value) : key (key), value (value) {}

CmAssociation::CmAssociation (const CmAssociation& other)
: CmObject (), key (cloneOf (other.key)), value (cloneOf (other.value))
{}

CmAssociation& CmAssociation::operator= (const CmAssociation& other)
{
	if (&other != this)
	{
		key = cloneOf (other.key);
		value = cloneOf (other.value);
	}
	return *this;
}

CmAssociation::~CmAssociation () {}

bool CmAssociation::isEqual (CmObject* other)
{
	CmAssociation* that = asAssociation (other);
	return that && key && key->isEqual (that->key);
}

int32 CmAssociation::compare (CmObject* other)
{
	CmAssociation* that = asAssociation (other);
	return that && key ? key->compare (that->key) : -1;
}

uint32 CmAssociation::hash (uint32 size)
{
	return key ? key->hash (size) : CmObject::hash (size);
}

bool CmAssociation::readFromStream (CmObjectArchive& archive)
{
	key = archive.readObject (CmObject::classID ());
	value = archive.readObject (CmObject::classID ());
	if (key && value)
		return true;
	// A failed pair is dropped by the archive; the member read alone would
	// otherwise keep the reference handed over for it.
	if (key)
		key->release ();
	if (value)
		value->release ();
	key = value = nullptr;
	return false;
}

bool CmAssociation::writeToStream (CmObjectArchive& archive)
{
	// Both are written even when the key fails, as the reader expects two entries.
	bool keyWritten = archive.writeObject (key);
	bool valueWritten = archive.writeObject (value);
	return keyWritten && valueWritten;
}

CmObject* CmAssociation::clone ()
{
	return new (std::nothrow) CmAssociation (*this);
}
