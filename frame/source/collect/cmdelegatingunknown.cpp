/*
 * Forwards interface queries to one held object, and saves or rebuilds that object through its
 * IObjectData interface. Both stored forms pair a class ID with a tree of the object's data: the
 * ID lets the component registry create a new object, which then takes its state from the tree.
 * The wrapper owns one reference to wrapped, and the two reading methods give up the old object
 * before they create the new one. A data interface is held for the length of one call, so a path
 * that got one has to release it.
 */
#include "collect/cmdelegatingunknown.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "collect/cmuid.h"
#include "base/fmodulebase.h"

#include <new>

MetaClass CmDelegatingUnknown::metaClass ("CmDelegatingUnknown", &createFObject<CmDelegatingUnknown>, nullptr,
                                          &CmObject::metaClass);

CmDelegatingUnknown::CmDelegatingUnknown (FUnknown* wrapped, FModuleBase* module)
: wrapped (wrapped), module (module)
{
	if (wrapped)
		wrapped->addRef ();
	if (module)
		module->addUse ();
}

CmDelegatingUnknown::CmDelegatingUnknown (const CmDelegatingUnknown& other)
: CmObject (), wrapped (other.wrapped), module (nullptr)
{
	if (wrapped)
		wrapped->addRef ();
}

CmDelegatingUnknown::~CmDelegatingUnknown ()
{
	// The object first: its code may live in the module.
	if (wrapped)
		wrapped->release ();
	if (module)
		module->releaseUse ();
}

tresult CmDelegatingUnknown::queryInterface (const uint8* iid, void** obj)
{
	// A refusal by the wrapped object is final: the wrapper's own interfaces are not tried
	// afterwards.
	if (wrapped)
		return wrapped->queryInterface (iid, obj);
	return FObject::queryInterface (iid, obj);
}

bool CmDelegatingUnknown::isEqual (CmObject* other)
{
	if (CmDelegatingUnknown* wrapper = cast (other))
		return wrapper->module == module;
	return CmObject::isEqual (other);
}


namespace {

// The wrapped object's data interface, with a reference; null when none.
IObjectData* objectDataOf (FUnknown* object)
{
	IObjectData* data = nullptr;
	if (!object || object->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)) != kResultOk)
		return nullptr;
	return data;
}

} // namespace

bool CmDelegatingUnknown::writeToStream (CmObjectArchive& archive)
{
	IObjectData* data = objectDataOf (wrapped);
	if (!data)
		return false;
	bool result = false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	uint8 classID[16] = {};
	// Data and class ID are both fetched before anything is written, so an object that refuses
	// either leaves nothing in the archive.
	if (tree && data->saveData (tree) == kResultOk && data->getClassID (classID) == kResultOk)
	{
		CmUID id (classID);
		result = id.writeToStream (archive) && tree->writeToStream (archive);
	}
	data->release ();
	return result;
}

bool CmDelegatingUnknown::readFromStream (CmObjectArchive& archive)
{
	CmUID id;
	if (!id.readFromStream (archive))
		return false;
	// The ID has been read by now, so a failed ID leaves the old object in place; any later
	// failure comes after it was let go.
	if (wrapped)
		wrapped->release ();
	wrapped = nullptr;
	// The reference from createInstance becomes the wrapper's own, hence no addRef; the
	// destructor's release balances it. Without a registry wrapped stays null and the method
	// answers false below.
	if (FComponentRegistry::getInstance ())
		wrapped = FComponentRegistry::getInstance ()->createInstance (id.getUID (), false);
	IObjectData* data = objectDataOf (wrapped);
	if (!data)
		return false;
	TRefHolder<FAttributes> tree (new (std::nothrow) FAttributes, false);
	bool result = tree && tree->readFromStream (archive) && data->restoreData (tree) == kResultOk;
	data->release ();
	return result;
}

bool CmDelegatingUnknown::storeAttributes (FAttributes* attributes)
{
	IObjectData* data = objectDataOf (wrapped);
	if (!data || !attributes)
	{
		// data is set here when only attributes is null, and its reference still has to go back.
		if (data)
			data->release ();
		return false;
	}
	uint8 classID[16] = {};
	bool result = false;
	if (data->getClassID (classID) == kResultOk)
	{
		CmUID id (classID);
		id.storeAttributes (attributes);
		// Only a tree that saveData has filled is handed to attributes; one it refused is released
		// here instead.
		auto* tree = new (std::nothrow) FAttributes;
		if (tree && data->saveData (tree) == kResultOk)
			result = attributes->setObject ("ObjData", tree, true);
		else if (tree)
			tree->release ();
	}
	data->release ();
	return result;
}

bool CmDelegatingUnknown::restoreAttributes (FAttributes* attributes)
{
	CmUID id;
	if (!attributes || !id.restoreAttributes (attributes))
		return false;
	if (wrapped)
		wrapped->release ();
	wrapped = nullptr;
	if (FComponentRegistry::getInstance ())
		wrapped = FComponentRegistry::getInstance ()->createInstance (id.getUID (), false);
	IObjectData* data = objectDataOf (wrapped);
	if (!data)
		return false;
	FAttributes* tree = attributes->getSubAttributes ("ObjData");
	bool result = tree && data->restoreData (tree) == kResultOk;
	data->release ();
	return result;
}

CmObject* CmDelegatingUnknown::clone ()
{
	return new (std::nothrow) CmDelegatingUnknown (*this);
}

CmDelegatingUnknown* CmDelegatingUnknown::cast (CmObject* object)
{
	// The object itself is asked for its class, since queryInterface on a wrapper would answer for
	// the wrapped object.
	if (object && object->isKindOf (CmDelegatingUnknown::classID (), true))
		return static_cast<CmDelegatingUnknown*> (object);
	return nullptr;
}
