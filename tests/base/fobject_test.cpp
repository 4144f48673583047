/*
 * Checks how FObject counts references, answers interface queries, names its classes and passes on
 * changes, and how TRefHolder takes part in the counting. Probe adds one to a counter owned by the
 * test when it is destroyed, so a test can still tell what happened after the object is gone. Most
 * tests hold a raw pointer and release it by hand; the others leave that to a holder. The change
 * test replaces the process-wide update handler and puts it back at its end.
 */
#include "base/fobject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Counts destructions and can make an addRef/release pair while dying.
class Probe: public FObject
{
public:
	DECLARE_FCLASS (Probe, FObject)

	explicit Probe (int* destroyed, bool touchWhileDying = false)
	: destroyed (destroyed), touchWhileDying (touchWhileDying)
	{}
	~Probe () override
	{
		// By now the count has fallen to zero. The pair below raises it and brings it back to
		// zero, which must not start a second destruction.
		++*destroyed;
		if (touchWhileDying)
		{
			dyingAddRef = addRef ();
			dyingRelease = release ();
		}
	}

	void changeDone (int32 message) override { changes.push_back (message); }

	// Not owned; the counter has to outlive the probe.
	int* destroyed;
	bool touchWhileDying;
	uint32 dyingAddRef = 0;
	uint32 dyingRelease = 0;
	std::vector<int32> changes;
};

class SubProbe: public Probe
{
public:
	DECLARE_FCLASS (SubProbe, Probe)
	using Probe::Probe;
};

TEST (FObject, ReferenceCountsFollowTheCountingRules)
{
	int destroyed = 0;
	Probe* p = new Probe (&destroyed);
	// A new object starts with one reference, which belongs to whoever called new. addRef and
	// release return the count after the change.
	EXPECT_EQ (p->getRefCount (), 1);
	EXPECT_EQ (p->addRef (), 2u);
	EXPECT_EQ (p->release (), 1u);
	EXPECT_EQ (destroyed, 0);
	EXPECT_EQ (p->release (), 0u);
	EXPECT_EQ (destroyed, 1);
}

TEST (FObject, ReleaseDuringDestructionDoesNotDestroyAgain)
{
	int destroyed = 0;
	Probe* p = new Probe (&destroyed, true);
	EXPECT_EQ (p->release (), 0u);
	EXPECT_EQ (destroyed, 1);
}

TEST (FObject, CountingFromManyThreadsDestroysOnce)
{
	int destroyed = 0;
	Probe* p = new Probe (&destroyed);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back ([p] {
			for (int i = 0; i < 10000; i++)
			{
				// Each pair adds nothing in sum, and the test's own reference keeps the count at
				// one or more, so no thread can destroy the object. A lost update would show as a
				// count other than 1 after the joins.
				p->addRef ();
				p->release ();
			}
		});
	for (auto& t : threads)
		t.join ();
	EXPECT_EQ (p->getRefCount (), 1);
	EXPECT_EQ (destroyed, 0);
	p->release ();
	EXPECT_EQ (destroyed, 1);
}

TEST (FObject, QueryInterfaceAnswersItsThreeInterfaces)
{
	int destroyed = 0;
	Probe* p = new Probe (&destroyed);
	int32 expectedCount = 1;
	// Each successful query adds a reference the caller owes, so the count goes from 1 to 4.
	for (const FUID* iid : {&FUnknown::iid, &IDependent::iid, &FObject::iid})
	{
		void* obj = nullptr;
		EXPECT_EQ (p->queryInterface (*iid, &obj), kResultOk);
		EXPECT_EQ (obj, static_cast<FUnknown*> (p));
		EXPECT_EQ (p->getRefCount (), ++expectedCount);
	}

	// Starts as a non-null value to show that a failed query clears the pointer and adds no
	// reference.
	void* obj = reinterpret_cast<void*> (1);
	EXPECT_EQ (p->queryInterface (IUpdateHandler::iid, &obj), kNoInterface);
	EXPECT_EQ (obj, nullptr);
	EXPECT_EQ (p->getRefCount (), expectedCount);
	// Gives back the four references; the last release destroys the probe.
	while (p->release () != 0)
		;
}

TEST (FObject, ObjectIIDIsGeneratedAtStartUp)
{
	EXPECT_TRUE (FObject::iid.isValid ());
	EXPECT_FALSE (FObject::iid == FUnknown::iid);
}

TEST (FObject, ClassNamesTellExactClassAndBases)
{
	int destroyed = 0;
	TRefHolder<FObject> plain (new FObject, false);
	TRefHolder<SubProbe> sub (new SubProbe (&destroyed), false);

	EXPECT_TRUE (plain->isA ("FObject"));
	EXPECT_STREQ (plain->className (), "FObject");
	EXPECT_FALSE (plain->isA (nullptr));
	EXPECT_FALSE (plain->isKindOf (nullptr));

	EXPECT_FALSE (sub->isA ("FObject"));
	EXPECT_FALSE (sub->isA ("Probe"));
	EXPECT_TRUE (sub->isA ("SubProbe"));
	EXPECT_TRUE (sub->isKindOf ("Probe", true));
	EXPECT_TRUE (sub->isKindOf ("FObject", true));
	// With false as second argument the base class no longer matches. Names are compared with
	// their case.
	EXPECT_FALSE (sub->isKindOf ("FObject", false));
	EXPECT_FALSE (sub->isKindOf ("subprobe", true));
	EXPECT_FALSE (sub->isA ("fobject"));

	// Class IDs compare by text, not by address.
	char name[] = "SubProbe";
	EXPECT_TRUE (sub->isA (name));
	EXPECT_STREQ (sub->className (), SubProbe::classID ());
}

TEST (FObject, ChangesWithoutUpdateHandlerCallChangeDoneOnce)
{
	// The process-wide handler, once an earlier test made it, is set aside.
	struct SetAside
	{
		// This initialiser runs before the constructor's body, so it still reads the old handler.
		IUpdateHandler* before = FObject::getUpdateHandler ();
		SetAside () { FObject::setUpdateHandler (nullptr); }
		~SetAside () { FObject::setUpdateHandler (before); }
	} setAside;
	int destroyed = 0;
	TRefHolder<Probe> p (new Probe (&destroyed), false);
	p->notifyChange (7);
	p->deferChange (9);
	EXPECT_EQ (p->changes, (std::vector<int32> {7, 9}));
	// Without a handler there is nothing to enter the dependent into, yet the call reports
	// success.
	EXPECT_EQ (p->addDependent (p), kResultOk);
}

TEST (TRefHolder, HoldsOneReference)
{
	int destroyed = 0;
	Probe* p = new Probe (&destroyed);
	{
		// With false the holder takes over the reference from new; without it, as for shared
		// below, it adds its own.
		TRefHolder<Probe> adopted (p, false);
		EXPECT_EQ (p->getRefCount (), 1);
		{
			TRefHolder<Probe> shared (p);
			EXPECT_EQ (p->getRefCount (), 2);
			TRefHolder<Probe> copy (shared);
			EXPECT_EQ (p->getRefCount (), 3);
			copy = nullptr;
			EXPECT_EQ (p->getRefCount (), 2);
		}
		EXPECT_EQ (p->getRefCount (), 1);

		// This form queries for the interface and owns the reference the query added. A failed
		// query leaves the holder empty.
		TRefHolder<IDependent> queried (static_cast<FUnknown*> (p), IDependent::iid);
		EXPECT_EQ (queried.get (), static_cast<IDependent*> (p));
		EXPECT_EQ (p->getRefCount (), 2);
		TRefHolder<IUpdateHandler> missing (static_cast<FUnknown*> (p), IUpdateHandler::iid);
		EXPECT_EQ (missing.get (), nullptr);
	}
	// Leaving the scope released queried first and adopted last, which took the count from 2 to 0.
	EXPECT_EQ (destroyed, 1);

	TRefHolder<Probe> empty (nullptr);
	EXPECT_EQ (empty.get (), nullptr);
}

} // namespace
