/*
 * Checks how the service manager starts, finds and stops services. The tests register components
 * in the process-wide registry under categories and numbers of their own, as registerService
 * leaves its registrations in place. The manager then makes a TestService through createService or
 * through a module's factory. The service writes what happens to it into a Behaviour that the test
 * reads, and the results set there steer its next initialize or terminate. Records given to
 * registerService are static, because the registry keeps their address after the test.
 */
#include "gui/script/fservicemanager.h"

#include "base/fcomponentregistry.h"
#include "base/fhostcontext.h"
#include "base/fmodule.h"
#include "base/fplugincomponent.h"
#include "collect/cmarray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace servicemanager_test {

// How one test service answers, and what it saw.
struct Behaviour
{
	tresult initializeResult = kResultOk;
	tresult terminateResult = kResultOk;
	int32 initializeCalls = 0;
	int32 terminateCalls = 0;
	// Services made less services destroyed, so 0 means that the last reference was given back.
	int32 alive = 0;
	FUnknown* context = nullptr;
};

// Starts with one reference, which belongs to whoever asked for the instance, and deletes itself
// at the last release.
class TestService: public IComponentService
{
public:
	explicit TestService (Behaviour& behaviour) : behaviour (behaviour) { behaviour.alive++; }
	virtual ~TestService () { behaviour.alive--; }

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUID (iid) == IComponentService::iid || FUID (iid) == FUnknown::iid)
		{
			*obj = static_cast<IComponentService*> (this);
			addRef ();
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override
	{
		// The new count goes into a local, since the member is gone after the delete.
		uint32 left = --count;
		if (left == 0)
			delete this;
		return left;
	}
	tresult initialize (FUnknown* context) override
	{
		behaviour.initializeCalls++;
		behaviour.context = context;
		return behaviour.initializeResult;
	}
	tresult terminate () override
	{
		behaviour.terminateCalls++;
		return behaviour.terminateResult;
	}

private:
	Behaviour& behaviour;
	std::atomic<uint32> count {1};
};

// A component that is no service.
class NotAService: public CmObject
{
};

// The context is the Behaviour pointer given at registration, so one function serves all the
// test's components.
FUnknown* createService (void* context)
{
	return new TestService (*static_cast<Behaviour*> (context));
}

FUnknown* createPlain (void*)
{
	return static_cast<CmObject*> (new NotAService);
}

// Only the first word changes with n: serviceID (1) begins with 0x5E7A1C01.
FUID serviceID (uint32 n)
{
	return FUID (0x5E7A1C00 + n, 0x11223344, 0x55667788, 0x99AABBCC);
}

// A component of the category, registered once per process for its number.
FComponentDescription* registerService (const char8* category, uint32 n, Behaviour* behaviour)
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	FUID id = serviceID (n);
	// When tests repeat in one process, the description of the first round is found again, with
	// the Behaviour address stored then. That is why the tests reset their static record instead
	// of making a new one.
	if (!registry->findDescription (id))
	{
		char8 name[32];
		std::snprintf (name, sizeof (name), "Test service %u", n);
		// A null behaviour selects the component that has no service interface.
		registry->registerCompiledInComponent (1, name, category, id, behaviour ? &createService : &createPlain,
		                                       behaviour);
	}
	FComponentDescription* description = registry->findDescription (id);
	// An earlier round may have left it switched off, as a failed start does.
	if (description)
		description->setAvailable (true);
	return description;
}

// A module's factory that makes test services, without a library.
class ServiceFactory: public IModuleFactory
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// Counts nothing, because the factory lives on the test's stack; it has to outlive the module
	// that points to it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult getFactoryInfo (ModuleFactoryInfo*) override { return kResultOk; }
	int32 countClasses () override { return 1; }
	tresult getClassInfo (int32, ModuleClassInfoEx*) override { return kInvalidArgument; }
	// Pays no heed to the ids asked for; the new service's first reference goes to the caller.
	tresult createInstance (const uint8*, const uint8*, void** obj) override
	{
		*obj = static_cast<FUnknown*> (new TestService (behaviour));
		return kResultOk;
	}

	Behaviour behaviour;
};

class ServiceModule: public FModule
{
public:
	explicit ServiceModule (ServiceFactory& serviceFactory) { factory = &serviceFactory; }
	// The factory belongs to the test, so the pointer is cleared before the base destructor can
	// see it.
	~ServiceModule () override { factory = nullptr; }
	int32 uses ()
	{
		// addUse answers the count after adding, so one is taken off again: with one running
		// service it gives 2 and uses answers 1.
		int32 count = addUse () - 1;
		releaseUse ();
		return count;
	}
};

// A context object that only stands for itself.
class Marker: public CmObject
{
};

} // namespace servicemanager_test

using namespace servicemanager_test;

TEST (FServiceManager, TheServiceCategoryKeepsItsHostContextUnlessGivenAnother)
{
	static Behaviour behaviour;
	behaviour = Behaviour ();
	FComponentDescription* description = registerService ("Service", 1, &behaviour);
	ASSERT_NE (description, nullptr);

	FServiceManager manager;
	// A null context leaves the host context of this category in force. Adding the category again
	// with the marker replaces it, which the next start shows.
	manager.addCategory ("Service", nullptr);
	ASSERT_TRUE (manager.startServiceByID (serviceID (1)));
	EXPECT_EQ (behaviour.context, FHostContext::instance ());
	ASSERT_TRUE (manager.stopService (serviceID (1)));

	Marker marker;
	manager.addCategory ("Service", &marker);
	ASSERT_TRUE (manager.startServiceByID (serviceID (1)));
	EXPECT_EQ (behaviour.context, static_cast<FUnknown*> (&marker));
	manager.stopAllServices ();
	EXPECT_EQ (behaviour.alive, 0);
	// Other tests start the category too.
	description->setAvailable (false);
}

TEST (FServiceManager, AFailedInitialiseIsTerminatedReleasedAndSwitchedOff)
{
	static Behaviour failing;
	static Behaviour working;
	failing = Behaviour ();
	working = Behaviour ();
	failing.initializeResult = 1;
	FComponentDescription* bad = registerService ("Svc Failing", 2, &failing);
	FComponentDescription* good = registerService ("Svc Failing", 3, &working);
	ASSERT_TRUE (bad && good);

	FServiceManager manager;
	manager.addCategory ("Svc Failing", nullptr);
	// Two components are tried and one refuses, so the answer counts the services that run.
	EXPECT_EQ (manager.startAllServices (), 1);
	EXPECT_EQ (failing.initializeCalls, 1);
	// A service gets terminate even after its own initialize failed, so it must bear that call
	// half set up.
	EXPECT_EQ (failing.terminateCalls, 1);
	EXPECT_EQ (failing.alive, 0);
	// Switched off, so a later startAllServices passes it by.
	EXPECT_FALSE (bad->isAvailable ());
	EXPECT_TRUE (good->isAvailable ());
	EXPECT_EQ (manager.getService (serviceID (2)), nullptr);
	EXPECT_NE (manager.getService (serviceID (3)), nullptr);
	// A component without the service interface is not recorded either.
	ASSERT_NE (registerService ("Svc Failing", 4, nullptr), nullptr);
	EXPECT_FALSE (manager.startServiceByID (serviceID (4)));
	EXPECT_EQ (manager.countRunning (), 1);
}

TEST (FServiceManager, StoppingAnswersWhetherTheServiceWentAndStopAllEndsEveryOne)
{
	static Behaviour first;
	static Behaviour second;
	first = Behaviour ();
	second = Behaviour ();
	ASSERT_NE (registerService ("Svc Stop", 5, &first), nullptr);
	ASSERT_NE (registerService ("Svc Stop", 6, &second), nullptr);

	FServiceManager manager;
	manager.addCategory ("Svc Stop", nullptr);
	// Nothing runs yet, so there is nothing to stop.
	EXPECT_FALSE (manager.stopService (serviceID (5)));
	EXPECT_EQ (manager.startAllServices (), 2);
	EXPECT_FALSE (manager.startServiceByID (serviceID (5)));  // running already
	EXPECT_EQ (first.initializeCalls, 1);

	// A refusal keeps the service running.
	first.terminateResult = 1;
	EXPECT_FALSE (manager.stopService (serviceID (5)));
	EXPECT_NE (manager.getService (serviceID (5)), nullptr);
	first.terminateResult = kResultOk;
	EXPECT_TRUE (manager.stopService (serviceID (5)));
	EXPECT_EQ (first.alive, 0);

	EXPECT_TRUE (manager.startServiceByID (serviceID (5)));
	EXPECT_TRUE (manager.stopAllServices ());
	// Number 7 was not started here; asking for it gives null as for the stopped ones.
	for (uint32 n : {5u, 6u, 7u})
		EXPECT_EQ (manager.getService (serviceID (n)), nullptr) << n;
	EXPECT_EQ (first.alive + second.alive, 0);
	// second was not stopped by its ID, so its one call comes from stopAllServices.
	EXPECT_EQ (second.terminateCalls, 1);
}

TEST (FServiceManager, ASwitchedOffComponentIsSkippedButCanBeStartedByID)
{
	static Behaviour behaviour;
	behaviour = Behaviour ();
	FComponentDescription* description = registerService ("Svc Off", 8, &behaviour);
	ASSERT_NE (description, nullptr);
	description->setAvailable (false);

	FServiceManager manager;
	manager.addCategory ("Svc Off", nullptr);
	EXPECT_EQ (manager.startAllServices (), 0);
	EXPECT_EQ (behaviour.initializeCalls, 0);
	// Being switched off matters when a whole category is started; an explicit ID goes past it.
	EXPECT_TRUE (manager.startServiceByID (serviceID (8)));
	EXPECT_NE (manager.getService (serviceID (8)), nullptr);
	// An unknown class ID starts nothing.
	EXPECT_FALSE (manager.startServiceByID (serviceID (99)));
}

TEST (FServiceManager, DestroyingTheManagerTerminatesItsServicesEvenWhenTheyRefused)
{
	static Behaviour behaviour;
	behaviour = Behaviour ();
	ASSERT_NE (registerService ("Svc End", 9, &behaviour), nullptr);
	{
		FServiceManager manager;
		manager.addCategory ("Svc End", nullptr);
		ASSERT_TRUE (manager.startServiceByID (serviceID (9)));
		// The refusal is set after the start, so the manager's destructor is the first to meet it:
		// it calls terminate once and releases the service whatever the answer.
		behaviour.terminateResult = 1;
	}
	EXPECT_EQ (behaviour.terminateCalls, 1);
	EXPECT_EQ (behaviour.alive, 0);
}

TEST (FServiceManager, ComponentsAreCollectedCategoryByCategory)
{
	static Behaviour a;
	static Behaviour b;
	ASSERT_NE (registerService ("Svc List B", 10, &a), nullptr);
	// The category added later sorts before the first one, so a list ordered by name would fail
	// below.
	ASSERT_NE (registerService ("Svc List A", 11, &b), nullptr);
	FServiceManager manager;
	manager.addCategory ("Svc List B", nullptr);
	manager.addCategory ("Svc List A", nullptr);
	CmArray found;
	manager.collectComponents (found);
	std::vector<FUID> ids;
	for (int32 i = 0; i < found.getCount (); i++)
		ids.push_back (static_cast<FComponentDescription*> (found.at (i))->getClassID ());
	// "Service" (empty here or switched off, still listed) first, then in the order added.
	ASSERT_GE (ids.size (), 2u);
	EXPECT_EQ (ids[ids.size () - 2], serviceID (10));
	EXPECT_EQ (ids[ids.size () - 1], serviceID (11));
}

TEST (FServiceManager, AModuleComponentRunsThroughItsFactoryAndGivesItsUseBack)
{
	ServiceFactory factory;
	TRefHolder<ServiceModule> module (new ServiceModule (factory), false);
	// Zeroed, so the name, which is copied below without its terminator, still ends in a null.
	ModuleClassInfoWide info {};
	serviceID (12).copyTo (info.classID);
	info.cardinality = 1;
	std::strncpy (info.category, "Svc Module", sizeof (info.category));
	for (int32 i = 0; "Module service"[i]; i++)
		info.name[i] = static_cast<char16> ("Module service"[i]);
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	ASSERT_TRUE (registry->registerDescription (new FPluginComponent (module, &info, nullptr)));

	{
		FServiceManager manager;
		manager.addCategory ("Svc Module", nullptr);
		EXPECT_EQ (manager.startAllServices (), 1);
		EXPECT_EQ (factory.behaviour.initializeCalls, 1);
		// A running service holds one use of its module and returns it when stopped.
		EXPECT_EQ (module->uses (), 1);
		EXPECT_TRUE (manager.stopService (serviceID (12)));
		EXPECT_EQ (factory.behaviour.alive, 0);
		EXPECT_EQ (module->uses (), 0);
		// Started again so that the manager's destructor has a service to end; with the stop above
		// this makes two terminate calls.
		EXPECT_TRUE (manager.startServiceByID (serviceID (12)));
	}
	// The manager's end terminates it and gives the module its use back.
	EXPECT_EQ (factory.behaviour.terminateCalls, 2);
	EXPECT_EQ (factory.behaviour.alive, 0);
	EXPECT_EQ (module->uses (), 0);
	// The registry outlives this test while the component leads to a factory on this stack, so the
	// description has to go.
	registry->removeDescription (serviceID (12));
}
