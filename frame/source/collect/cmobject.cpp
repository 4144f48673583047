#include "collect/cmobject.h"

#include "base/fclassregistry.h"

#include <cstdint>

MetaClass CmObject::metaClass ("CmObject", &createFObject<CmObject>);

CmObject::CmObject () {}

CmObject::~CmObject () {}

void CmObject::update (FUnknown* changedObject, int32 message)
{
	if (CmObject* object = castToCmObject (changedObject))
		objectChanged (object, message);
}

bool CmObject::isEqual (CmObject* other)
{
	return other == this;
}

int32 CmObject::compare (CmObject* other)
{
	// Full addresses, so that no two live objects compare equal on 64-bit.
	uintptr_t self = reinterpret_cast<uintptr_t> (this);
	uintptr_t that = reinterpret_cast<uintptr_t> (other);
	if (self == that)
		return 0;
	return self > that ? 1 : -1;
}

uint32 CmObject::hash (uint32 size)
{
	// Heap blocks are 16-byte aligned, so the low four bits carry nothing.
	uint64 address = reinterpret_cast<uintptr_t> (this);
	return static_cast<uint32> ((address >> 4) % size);
}

void CmObject::objectChanged (CmObject* /*changedObject*/, int32 /*message*/) {}

bool CmObject::readFromStream (CmObjectArchive& /*archive*/)
{
	return true;
}

bool CmObject::writeToStream (CmObjectArchive& /*archive*/)
{
	return true;
}

bool CmObject::storeAttributes (FAttributes* /*attributes*/)
{
	return false;
}

bool CmObject::restoreAttributes (FAttributes* /*attributes*/)
{
	return false;
}

int32 CmObject::handleMessage (FMessage* /*message*/)
{
	return 0;
}

MetaClass* CmObject::getMetaClass ()
{
	return &metaClass;
}

CmObject* CmObject::clone ()
{
	return new (std::nothrow) CmObject;
}

CmObject* castToCmObject (FUnknown* unknown)
{
	if (!unknown)
		return nullptr;
	FObject* object = nullptr;
	if (unknown->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return nullptr;
	object->release ();  // a borrowed pointer: the caller's reference keeps it alive
	// Asked once per class in a row: an archive reads runs of one class.
	thread_local KindOfMemo memo;
	return memo.isKindOf (object, CmObject::classID ()) ? static_cast<CmObject*> (object) : nullptr;
}
