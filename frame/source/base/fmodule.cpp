/*
 * Adds a plug-in factory to a library module: the base class loads the library and calls
 * afterLoad, which fetches the factory, and calls beforeUnload, which releases it while the
 * library's code is still mapped.
 */
#include "base/fmodule.h"

#include "base/fclassregistry.h"
#include "base/fhostcontext.h"

#include <cstring>
#include <new>

MetaClass FModule::metaClass ("FModule", &createFObject<FModule>, nullptr, &FModuleBase::metaClass);

FModule::FModule (FPath* path) : FModuleBase (path), factoryInfo {}, factory (nullptr) {}

FModule::~FModule ()
{
	// Here, while beforeUnload is still this class's own.
	unload ();
}

CmObject* FModule::clone ()
{
	auto* copy = new (std::nothrow) FModule (path);
	if (copy)
		copy->setFactoryInfo (factoryInfo);
	return copy;
}

IModuleFactory* FModule::getFactory (bool load)
{
	FGuard guard (lock);
	// A successful load sets factory through afterLoad; a failed one leaves it null, which is then
	// the answer.
	if (!factory && load)
		FModuleBase::load ();
	return factory;
}

void FModule::setFactoryInfo (const ModuleFactoryInfo& info)
{
	FGuard guard (lock);
	std::memcpy (&factoryInfo, &info, sizeof (factoryInfo));
	if (info.flags & ModuleFactoryInfo::kResident)
		flags |= kResident;
}

bool FModule::afterLoad ()
{
	auto entry = reinterpret_cast<ModuleFactoryFunction> (getProcAddress ("GetPluginFactory"));
	factory = entry ? entry () : nullptr;
	if (!factory)
		return false;
	IModuleFactoryWide* wide = nullptr;
	if (factory->queryInterface (IModuleFactoryWide::iid, reinterpret_cast<void**> (&wide)) == kResultOk && wide)
	{
		wide->setHostContext (FHostContext::instance ());
		// Gives back only the queried reference; factory keeps its own.
		wide->release ();
	}
	return true;
}

void FModule::beforeUnload ()
{
	FGuard guard (lock);
	if (factory)
	{
		factory->release ();
		factory = nullptr;
	}
}
