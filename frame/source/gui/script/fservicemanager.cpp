/*
 * Starts components of the known categories as services and keeps each one that starts in an
 * owning list until it is stopped. A start creates the component object, asks it for
 * IComponentService, initialises that with a context and hands both references to a running entry.
 * The registry supplies the descriptions and their availability flag, which startAllServices reads
 * and clears after a failed start. Stopping a single service can be refused, whereas
 * stopAllServices and destruction terminate whatever the answer.
 */
#include "gui/script/fservicemanager.h"

#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fhostcontext.h"
#include "base/fsingleton.h"
#include "collect/cmcontainer.h"
#include "gui/app/uapp.h"

#include <cstring>

MetaClass FServiceCategory::metaClass ("FServiceCategory", nullptr, nullptr, &CmObject::metaClass);
MetaClass FServiceManager::metaClass ("FServiceManager", nullptr, nullptr, &CmObject::metaClass);

constinit const FUID IComponentService::iid (0x3C1F7A52, 0x9D2E4B61, 0xA7C35E18, 0x62D4F09B);

//------------------------------------------------------------------------------
// FServiceCategory
//------------------------------------------------------------------------------
FServiceCategory::FServiceCategory (const char8* name, FUnknown* context) : context (context)
{
	this->name.assign (name ? name : "");
}

FServiceCategory::FServiceCategory (const FServiceCategory& other)
: CmObject ()
, context (other.context)
{
	name.assign (other.name);
}

//------------------------------------------------------------------------------
// FRunningService
//------------------------------------------------------------------------------
FRunningService::FRunningService (IComponentService* service, FUnknown* object, const FUID& classID)
: service (service)
, object (object)
, classID (classID)
{
}

FRunningService::~FRunningService ()
{
	// After a successful terminate () the pointer is null, so the service is not terminated twice.
	// The answer is ignored here because the entry is going away.
	if (service)
	{
		service->terminate ();
		service->release ();
	}
	if (object)
		object->release ();
}

bool FRunningService::terminate ()
{
	if (!service)
		return true;
	// A refusal returns before anything is released, so the entry stays complete and can be asked
	// again later.
	if (service->terminate () != kResultOk)
		return false;
	service->release ();
	service = nullptr;
	return true;
}

//------------------------------------------------------------------------------
// FServiceManager
//------------------------------------------------------------------------------
FServiceManager::FServiceManager ()
{
	categories.ownership = 1;
	running.ownership = 1;
	categories.add (new FServiceCategory ("Service", FHostContext::instance ()));
}

FServiceManager::FServiceManager (const FServiceManager& other)
: CmObject ()
, categories (other.categories)
{
	categories.ownership = 1;
	running.ownership = 1;
	// Running entries refuse to be cloned: a service runs once.
}

FServiceManager::~FServiceManager ()
{
	running.removeAll ();
	categories.removeAll ();
}

FServiceManager* FServiceManager::instance ()
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<FServiceManager> (theInstance, true);
}

void FServiceManager::addCategory (const char8* name, FUnknown* context)
{
	// Names match case-sensitively, and a null name is compared in the form in which the
	// FServiceCategory constructor stores it, so repeated calls with null find the same category.
	for (int32 i = 0; i < categories.getCount (); i++)
	{
		auto* category = static_cast<FServiceCategory*> (categories.at (i));
		if (std::strcmp (category->getName (), name ? name : "") == 0)
		{
			// The new context reaches only services started from now on; running ones keep what
			// they were initialised with.
			if (context)
				category->setContext (context);
			return;
		}
	}
	categories.add (new FServiceCategory (name, context ? context : FHostContext::instance ()));
}

bool FServiceManager::startService (FComponentDescription* description, FUnknown* context)
{
	if (!description)
		return false;
	FUnknown* object = description->createObject (nullptr);
	if (!object)
		return false;
	// A successful query adds a reference of its own, so service and object each need a release,
	// even when both lead to the same component.
	IComponentService* service = nullptr;
	if (object->queryInterface (IComponentService::iid, reinterpret_cast<void**> (&service)) != kResultOk || !service)
	{
		object->release ();
		return false;
	}
	// Announced before initialize, so that the name is already set while the service starts up.
	if (gApplication)
		UApplication::showStartupStatus (description->getName ());
	if (service->initialize (context) == kResultOk)
	{
		// The entry takes over both references, which is why this path releases neither.
		running.add (new FRunningService (service, object, description->getClassID ()));
		return true;
	}
	// A service that failed to initialise is still told to terminate before its references are
	// given back.
	service->terminate ();
	service->release ();
	object->release ();
	return false;
}

int32 FServiceManager::startAllServices ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	int32 started = 0;
	// Without a registry the loop ends at once and the result is 0.
	for (int32 c = 0; registry && c < categories.getCount (); c++)
	{
		auto* category = static_cast<FServiceCategory*> (categories.at (c));
		int32 count = registry->countComponents (category->getName ());
		for (int32 i = 0; i < count; i++)
		{
			FComponentDescription* description = registry->getDescriptionAt (category->getName (), i);
			if (!description || !description->isAvailable ())
				continue;
			// With three components, one switched off, one failing and one starting, the result is
			// 1. The failing one is switched off as well, so a later pass skips it.
			if (startService (description, category->getContext ()))
				started++;
			else
				description->setAvailable (false);
		}
	}
	return started;
}

bool FServiceManager::startServiceByID (const FUID& classID)
{
	if (findRunning (classID))
		return false;
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	FComponentDescription* description = registry ? registry->findDescription (classID) : nullptr;
	if (!description)
		return false;
	// The availability flag is neither checked nor changed here: a component that is switched off
	// can still be started by ID, and a failure does not switch it off.
	for (int32 c = 0; c < categories.getCount (); c++)
	{
		auto* category = static_cast<FServiceCategory*> (categories.at (c));
		if (std::strcmp (category->getName (), description->getCategory ()) == 0 &&
		    startService (description, category->getContext ()))
			return true;
	}
	return false;
}

bool FServiceManager::stopService (const FUID& classID)
{
	FRunningService* entry = findRunning (classID);
	if (!entry || !entry->terminate ())
		return false;
	// The entry's service pointer is null by now, so destroying the entry only releases the
	// component object.
	running.remove (entry);
	return true;
}

IComponentService* FServiceManager::getService (const FUID& classID)
{
	// No reference is added, so the pointer is good only while the service keeps running, unless
	// the caller adds one.
	FRunningService* entry = findRunning (classID);
	return entry ? entry->getService () : nullptr;
}

bool FServiceManager::stopAllServices ()
{
	// Each entry's destructor terminates its service. Unlike in stopService, a refusal cannot keep
	// one running, hence the constant result.
	running.removeAll ();
	return true;
}

void FServiceManager::storeAvailability ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	for (int32 c = 0; registry && c < categories.getCount (); c++)
		registry->storeAvailability (static_cast<FServiceCategory*> (categories.at (c))->getName ());
}

void FServiceManager::collectComponents (CmContainer& container)
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	for (int32 c = 0; registry && c < categories.getCount (); c++)
	{
		const char8* name = static_cast<FServiceCategory*> (categories.at (c))->getName ();
		int32 count = registry->countComponents (name);
		// Components that are switched off are included too, unlike in startAllServices.
		for (int32 i = 0; i < count; i++)
			if (FComponentDescription* description = registry->getDescriptionAt (name, i))
				container.add (description);
	}
}

FRunningService* FServiceManager::findRunning (const FUID& classID) const
{
	for (int32 i = 0; i < running.getCount (); i++)
	{
		auto* entry = static_cast<FRunningService*> (running.at (i));
		if (entry->getClassID () == classID)
			return entry;
	}
	return nullptr;
}
