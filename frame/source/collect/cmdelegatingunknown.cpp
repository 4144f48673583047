#include "collect/cmdelegatingunknown.h"

#include "base/fclassregistry.h"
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

bool CmDelegatingUnknown::readFromStream (CmObjectArchive& /*archive*/)
{
	return false;
}

bool CmDelegatingUnknown::writeToStream (CmObjectArchive& /*archive*/)
{
	return false;
}

CmObject* CmDelegatingUnknown::clone ()
{
	return new (std::nothrow) CmDelegatingUnknown (*this);
}

CmDelegatingUnknown* CmDelegatingUnknown::cast (CmObject* object)
{
	if (object && object->isKindOf (CmDelegatingUnknown::classID (), true))
		return static_cast<CmDelegatingUnknown*> (object);
	return nullptr;
}
