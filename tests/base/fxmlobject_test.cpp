/*
 * Tests how saved objects are rebuilt from XML wrappers: FXmlInstance makes its object from a
 * class name and a stored state on the first getObject, and FXmlReference passes questions on to
 * the instance it is linked to. Small registered classes count creations, restores and failed
 * attempts in file-level counters, so tests that check those counters reset them first. Ownership
 * is checked through reference counts, with each test keeping its own reference to the state it
 * hands over. The last tests cover object ids and FInterfaceHolder, which holds a counted data
 * interface of an object outside the class tree.
 */
#include "base/fxmlobject.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/finterfaceholder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Counts how often objects of the class are made, restored and destroyed;
// restoring succeeds unless refuseRestore is set.
struct XmlRestoreLog
{
	int created = 0;
	int restored = 0;
	int destroyed = 0;
	bool refuseRestore = false;
	FAttributes* lastState = nullptr;
};
// Shared by the tests of this file and not reset between them, so a test assigns {} before the
// calls it wants to count.
XmlRestoreLog restoreLog;

class XmlRestorable: public CmObject
{
public:
	DECLARE_CMCLASS (XmlRestorable, CmObject)

	XmlRestorable () { restoreLog.created++; }
	~XmlRestorable () override { restoreLog.destroyed++; }

	bool restoreAttributes (FAttributes* attributes) override
	{
		restoreLog.restored++;
		restoreLog.lastState = attributes;
		return !restoreLog.refuseRestore;
	}
};

// The record ties the name to a creation function during static initialisation; FXmlInstance is
// given only the name, so the class must be registered for its object to be made.
MetaClass XmlRestorable::metaClass ("XmlRestorable", &createFObject<XmlRestorable>, nullptr, &CmObject::metaClass);

// A registered class that can never be made, counting the attempts.
int neverMadeAttempts = 0;
FUnknown* createNothing ()
{
	neverMadeAttempts++;
	return nullptr;
}
MetaClass neverMadeRecord ("XmlNeverMade", &createNothing);

// A stored state with one reference for the instance to take over, and one
// that the test keeps to watch it.
FAttributes* newWatchedState (TRefHolder<FAttributes>& watcher)
{
	// The new state starts with one reference, which leaves with the returned raw pointer;
	// assigning it to the watcher adds the second. The state therefore outlives the instance's
	// release of it and its count can still be read.
	auto* state = new FAttributes;
	watcher = state;
	return state;
}

TEST (FXmlInstance, CreatesItsObjectOnceAndSharesItWithItsReferences)
{
	restoreLog = {};
	TRefHolder<FAttributes> state;
	// The false makes the holder take over the reference from new instead of adding one. The count
	// of 3 checked further down is then this holder plus the two linked references.
	TRefHolder<FXmlInstance> instance (new FXmlInstance (7, "XmlRestorable", newWatchedState (state)), false);
	EXPECT_EQ (instance->getAttributes (), state.get ());
	EXPECT_EQ (state->getRefCount (), 2);
	EXPECT_STREQ (instance->getClassName (), "XmlRestorable");

	TRefHolder<FXmlReference> first (new FXmlReference (uint64 (7)), false);
	TRefHolder<FXmlReference> second (new FXmlReference (uint64 (7)), false);
	first->setTarget (instance);
	second->setTarget (instance);
	EXPECT_EQ (instance->getRefCount (), 3);

	// Asking through a reference resolves the instance itself, so the second reference and the
	// instance must answer with the same pointer and without another creation.
	CmObject* object = first->getObject ();
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA ("XmlRestorable"));
	EXPECT_EQ (second->getObject (), object);
	EXPECT_EQ (instance->getObject (), object);
	EXPECT_EQ (restoreLog.created, 1);
	EXPECT_EQ (restoreLog.restored, 1);
	EXPECT_EQ (restoreLog.lastState, state.get ());
	EXPECT_EQ (object->getRefCount (), 1);  // the instance's; callers get none

	// Resolved: the state is let go of.
	EXPECT_EQ (instance->getAttributes (), nullptr);
	EXPECT_EQ (second->getAttributes (), nullptr);
	EXPECT_EQ (state->getRefCount (), 1);

	// The references go first, so that clearing the last holder ends the instance, and with it the
	// only reference to the object.
	first = nullptr;
	second = nullptr;
	instance = nullptr;
	EXPECT_EQ (restoreLog.destroyed, 1);
}

TEST (FXmlInstance, ObjectThatCannotBeMadeIsNotTriedAgain)
{
	struct Case
	{
		const char8* className;
		bool refuseRestore;
	};
	// Three ways to fail: no record for the name, a record whose creation function returns null,
	// and an object that is made but returns false from restoreAttributes.
	const Case cases[] = {
	    {"XmlNoSuchClass", false},
	    {"XmlNeverMade", false},
	    {"XmlRestorable", true},  // made, but refuses its state
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.className);
		restoreLog = {};
		restoreLog.refuseRestore = c.refuseRestore;
		neverMadeAttempts = 0;
		TRefHolder<FAttributes> state;
		FXmlInstance instance (1, c.className, newWatchedState (state));
		EXPECT_EQ (instance.getObject (), nullptr);
		EXPECT_EQ (instance.getAttributes (), nullptr);
		EXPECT_EQ (state->getRefCount (), 1);
		// A failed attempt also counts as resolved: the state was already given up, and this
		// second call must answer null without reaching the creation function again.
		EXPECT_EQ (instance.getObject (), nullptr);
		EXPECT_EQ (neverMadeAttempts, FObject::isEqualClassName (c.className, "XmlNeverMade") ? 1 : 0);
		// The refused object must be destroyed, giving 1 and 1; in the other two cases no
		// XmlRestorable is made and both stay 0.
		EXPECT_EQ (restoreLog.created, restoreLog.destroyed);
		EXPECT_LE (restoreLog.restored, 1);
	}
}

TEST (FXmlInstance, WithoutStateOrClassNameThereIsNothingToMake)
{
	neverMadeAttempts = 0;
	// The class name is registered, so a creation attempt would show in the counter; the missing
	// state alone has to stop it.
	FXmlInstance noState (1, "XmlNeverMade", nullptr);
	EXPECT_EQ (noState.getObject (), nullptr);
	TRefHolder<FAttributes> state;
	FXmlInstance noName (2, nullptr, newWatchedState (state));
	EXPECT_EQ (noName.getObject (), nullptr);
	EXPECT_EQ (noName.getAttributes (), state.get ());  // still unresolved
	EXPECT_STREQ (noName.getClassName (), "");
	EXPECT_EQ (neverMadeAttempts, 0);
}

TEST (FXmlInstance, CloneSharesObjectAndStateWithReferences)
{
	TRefHolder<FAttributes> state;
	// The id needs more than 32 bits, so a clone that kept only the low half would answer 5 and
	// fail.
	FXmlInstance instance (0x100000005ull, "XmlRestorable", newWatchedState (state));
	TRefHolder<CmObject> copy (instance.clone (), false);
	ASSERT_NE (copy.get (), nullptr);
	ASSERT_TRUE (copy->isA ("FXmlInstance"));
	auto* clone = static_cast<FXmlInstance*> (copy.get ());
	EXPECT_EQ (clone->getId (), 0x100000005ull);
	EXPECT_EQ (clone->getAttributes (), state.get ());
	// Three holders: the watcher, the instance and its clone. The state is shared, not copied.
	EXPECT_EQ (state->getRefCount (), 3);
	// isClass answers for the class of the wrapped object, whereas isA above answers for the
	// wrapper.
	EXPECT_TRUE (clone->isClass ("XmlRestorable"));

	restoreLog = {};
	CmObject* object = instance.getObject ();
	ASSERT_NE (object, nullptr);
	// Cloned after resolving, the copy takes a reference to the finished object: one for the
	// instance and one for this copy make 2, and nothing new is created.
	TRefHolder<CmObject> resolvedCopy (instance.clone (), false);
	EXPECT_EQ (static_cast<FXmlInstance*> (resolvedCopy.get ())->getObject (), object);
	EXPECT_EQ (object->getRefCount (), 2);
	EXPECT_EQ (restoreLog.created, 1);
}

TEST (FXmlReference, AnswersAsItsTargetOrNothing)
{
	FXmlReference unlinked (uint64 (3));
	EXPECT_EQ (unlinked.getObject (), nullptr);
	EXPECT_EQ (unlinked.getAttributes (), nullptr);
	EXPECT_FALSE (unlinked.isClass ("XmlRestorable"));
	EXPECT_FALSE (unlinked.isClass (nullptr));

	TRefHolder<FAttributes> state;
	TRefHolder<FXmlInstance> instance (new FXmlInstance (9, "XmlRestorable", newWatchedState (state)), false);
	// Built from an object, the reference takes over its id and is linked at once, without a
	// setTarget call.
	FXmlReference linked (instance.get ());
	EXPECT_EQ (linked.getId (), 9u);
	EXPECT_EQ (instance->getRefCount (), 2);
	EXPECT_TRUE (linked.isClass ("XmlRestorable"));
	EXPECT_FALSE (linked.isClass ("xmlrestorable"));
	EXPECT_EQ (linked.getAttributes (), state.get ());

	TRefHolder<CmObject> copy (linked.clone (), false);
	ASSERT_TRUE (copy->isA ("FXmlReference"));
	EXPECT_EQ (static_cast<FXmlReference*> (copy.get ())->getTarget (), instance.get ());
	EXPECT_EQ (instance->getRefCount (), 3);

	// The cast selects the constructor taking an object; a null target gives id 0.
	FXmlReference none (static_cast<FXmlObject*> (nullptr));
	EXPECT_EQ (none.getId (), 0u);
}

TEST (FXmlObject, EqualByTheWholeIdOrderedByTheLowHalf)
{
	FXmlReference five (uint64 (5));
	FXmlReference fiveHigh ((uint64 (1) << 32) + 5);
	FXmlInstance fiveInstance (5, "X", nullptr);
	FXmlReference seven (uint64 (7));

	// Both low halves are 5, so compare gives 5 - 5 = 0 although isEqual tells the two apart. A
	// compare result of 0 therefore does not prove equality.
	EXPECT_EQ (five.compare (&fiveHigh), 0);
	EXPECT_FALSE (five.isEqual (&fiveHigh));
	EXPECT_TRUE (five.isEqual (&fiveInstance));  // the kind of wrapper does not count
	EXPECT_EQ (five.compare (&seven), -2);
	EXPECT_EQ (seven.compare (&five), 2);
	// The difference is taken modulo 2^32 and read as signed.
	FXmlReference big (uint64 (0x80000005));
	// 0x80000005 - 5 is 0x80000000, which is negative as a signed 32-bit number, so the larger id
	// sorts first.
	EXPECT_LT (big.compare (&five), 0);

	CmObject other;
	EXPECT_FALSE (five.isEqual (&other));
	// The low four bits do not count: 5 >> 4 is 0, whatever the table size.
	EXPECT_EQ (five.hash (10), 0u);
	EXPECT_EQ (FXmlReference (uint64 (0x35)).hash (2), 1u);  // 0x35 >> 4 = 3
}

TEST (FXmlObject, ClassNamesAndKinds)
{
	FXmlReference reference (uint64 (1));
	FXmlInstance instance (1, "X", nullptr);
	EXPECT_TRUE (reference.isKindOf ("FXmlObject"));
	EXPECT_TRUE (instance.isKindOf ("FXmlObject"));
	EXPECT_TRUE (instance.isKindOf ("CmObject"));
	EXPECT_FALSE (instance.isKindOf ("FXmlReference"));
	EXPECT_STREQ (instance.className (), "FXmlInstance");
	// The metaclass is that of CmObject although className names the wrapper, so it cannot be used
	// to tell the wrapper kinds apart.
	EXPECT_EQ (instance.getMetaClass (), &CmObject::metaClass);
}

TEST (ObjectIds, NumbersAreNeverZeroAndNeverRepeated)
{
	std::set<uint32> seen;
	for (int i = 0; i < 1000; i++)
	{
		uint32 id = newObjectId ();
		EXPECT_NE (id, 0u);
		// insert reports false in second when the id was already in the set, which is how a repeat
		// is caught.
		EXPECT_TRUE (seen.insert (id).second);
	}
}

//------------------------------------------------------------------------
// FInterfaceHolder
//------------------------------------------------------------------------

// An object outside the framework's class tree that offers its data interface.
class ForeignData: public IObjectData
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IObjectData::iid == iid || FUnknown::iid == iid)
		{
			// The caller receives a reference of its own, which the holder has to give back.
			addRef ();
			*obj = static_cast<IObjectData*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++references; }
	// Only counts and never deletes, since the test keeps the object on the stack; the initial 1
	// stands for the test's own reference.
	uint32 release () override { return --references; }
	tresult getClassID (uint8*) override { return kResultOk; }
	tresult saveData (IAttributeAccess*) override { return kResultOk; }
	tresult restoreData (IAttributeAccess*) override { return kResultOk; }

	uint32 references = 1;
};

TEST (FInterfaceHolder, HoldsTheDataInterfaceWithAReference)
{
	ForeignData foreign;
	{
		FInterfaceHolder holder (&foreign);
		EXPECT_EQ (holder.get (), static_cast<IObjectData*> (&foreign));
		EXPECT_EQ (foreign.references, 2u);
		// After an explicit release the holder is empty, so its destructor must not release again;
		// the count checked after the block would otherwise drop to 0.
		holder.release ();
		EXPECT_EQ (holder.get (), nullptr);
		EXPECT_EQ (foreign.references, 1u);
	}
	EXPECT_EQ (foreign.references, 1u);
	{
		FInterfaceHolder holder (&foreign);
	}
	EXPECT_EQ (foreign.references, 1u);

	CmObject plain;
	FInterfaceHolder none (&plain);
	EXPECT_EQ (none.get (), nullptr);
	// An object without the data interface leaves the holder empty and keeps no extra reference.
	EXPECT_EQ (plain.getRefCount (), 1);
	FInterfaceHolder null (nullptr);
	EXPECT_EQ (null.get (), nullptr);
}

} // namespace
