/*
 * Checks what a class gets from CmObject by default: name tests, equality and order by address,
 * hashing, cloning, empty stored forms, creation through the class record, and the way from an
 * interface pointer back to the object. Three helper classes supply the harder cases: one records
 * change notifications, one has a second interface at another address, and one implements an
 * interface outside the framework. Holders are built with false so that they take over the
 * reference from creation, which is why the tests can expect counts of exactly 1.
 */
#include "collect/cmobject.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Records the object-typed change notifications it receives.
class Watcher: public CmObject
{
public:
	DECLARE_CMCLASS (Watcher, CmObject)

	void objectChanged (CmObject* changedObject, int32 message) override { calls.push_back ({changedObject, message}); }

	struct Call
	{
		// A plain pointer without a reference, usable while the test still holds the sender.
		CmObject* object;
		int32 message;
	};
	// In order of arrival, so that a test can match each call to its update.
	std::vector<Call> calls;
};

// ClassFactory finds the class under this name. The last argument links the record to CmObject's,
// which the record's own isKindOf follows.
MetaClass Watcher::metaClass ("Watcher", &createFObject<Watcher>, nullptr, &CmObject::metaClass);

// A second interface, at another address than the object's FObject part.
class IProbe: public FUnknown
{
public:
	virtual int32 ping () = 0;

	static const FUID iid;
};
const FUID IProbe::iid (0x6A7C0E21, 0x41D34F0A, 0x9B5E2C7D, 0x13F08A64);

class ProbedObject: public CmObject, public IProbe
{
public:
	DECLARE_FCLASS (ProbedObject, CmObject)

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IProbe::iid == iid)
		{
			// The caller gets a reference of its own with the pointer and has to release it, so a
			// cast that only borrows must give it back.
			addRef ();
			*obj = static_cast<IProbe*> (this);
			return kResultOk;
		}
		// Other interface ids, among them those that identify a framework object, are left to the
		// base class.
		return CmObject::queryInterface (iid, obj);
	}
	// CmObject and IProbe each bring an addRef and a release. One override for both leads to a
	// single count, whichever pointer is used.
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	int32 ping () override { return 1; }
};

// An interface implementation that is no framework object.
class BareProbe: public IProbe
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Knows these two ids alone, so a question for a framework object ends in nullptr and
		// kNoInterface.
		if (FUnknown::iid == iid || IProbe::iid == iid)
		{
			addRef ();
			*obj = static_cast<IProbe*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	// Does not delete at 0, since the tests keep the object on the stack.
	uint32 release () override { return --count; }
	int32 ping () override { return 2; }

	// Starts at 1 for the creator. A test reads it afterwards to see that each reference taken was
	// given back.
	uint32 count = 1;
};

TEST (CmObject, ClassTestsAnswerForItselfAndAskFObjectWhenBasesCount)
{
	TRefHolder<CmObject> object (new CmObject, false);
	EXPECT_STREQ (object->className (), "CmObject");
	EXPECT_STREQ (CmObject::classID (), "CmObject");
	struct Case
	{
		FClassName name;
		// With false the object's own class name alone counts, so FObject is a kind for true and
		// not for false.
		bool askBase;
		bool kind;
	} cases[] = {
		{"CmObject", true, true},
		{"CmObject", false, true},
		{"FObject", true, true},
		{"FObject", false, false},
		{"cmobject", true, false},
		{"Watcher", true, false},
		{nullptr, true, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (object->isKindOf (c.name, c.askBase), c.kind) << (c.name ? c.name : "(null)") << " " << c.askBase;
	EXPECT_TRUE (object->isA ("CmObject"));
	EXPECT_FALSE (object->isA ("FObject"));

	TRefHolder<Watcher> watcher (new Watcher, false);
	EXPECT_TRUE (watcher->isKindOf ("CmObject", true));
	EXPECT_TRUE (watcher->isKindOf ("FObject", true));
	// isA wants the exact class; the base name that isKindOf accepted above is refused.
	EXPECT_FALSE (watcher->isA ("CmObject"));
}

TEST (CmObject, EqualityIsIdentity)
{
	TRefHolder<CmObject> a (new CmObject, false);
	TRefHolder<CmObject> b (new CmObject, false);
	EXPECT_TRUE (a->isEqual (a));
	EXPECT_FALSE (a->isEqual (b));  // same class, same (empty) content
	EXPECT_FALSE (b->isEqual (a));
	EXPECT_FALSE (a->isEqual (nullptr));
}

TEST (CmObject, OrderIsByAddressAndAntisymmetric)
{
	std::vector<TRefHolder<CmObject>> objects;
	for (int i = 0; i < 8; i++)
		objects.emplace_back (new CmObject, false);
	// Goes through all 64 ordered pairs, including each object with itself, where the result must
	// be 0.
	for (auto& a : objects)
		for (auto& b : objects)
		{
			int32 ab = a->compare (b);
			if (a.get () == b.get ())
				EXPECT_EQ (ab, 0);
			else
			{
				// Swapping the two sides must flip the sign, or sorting by compare would have no
				// consistent order.
				EXPECT_EQ (ab, -b->compare (a));
				EXPECT_EQ (ab, reinterpret_cast<uintptr_t> (a.get ()) > reinterpret_cast<uintptr_t> (b.get ()) ? 1 : -1);
			}
		}

	// Sorting by compare gives ascending addresses.
	std::vector<CmObject*> sorted;
	for (auto& o : objects)
		sorted.push_back (o);
	std::sort (sorted.begin (), sorted.end (), [] (CmObject* a, CmObject* b) { return a->compare (b) < 0; });
	// std::less gives a total order even for pointers to unrelated objects, which the plain <
	// operator does not promise.
	EXPECT_TRUE (std::is_sorted (sorted.begin (), sorted.end (), std::less<CmObject*> ()));
}

TEST (CmObject, HashIsTheAddressOverSixteenModuloTheSize)
{
	std::vector<TRefHolder<CmObject>> objects;
	for (int i = 0; i < 16; i++)
		objects.emplace_back (new CmObject, false);
	for (auto& o : objects)
	{
		// Worked through: address 0x1230 shifted right by 4 is 0x123, or 291, which gives bucket 1
		// for size 10 and bucket 4 for size 7.
		uint64 address = reinterpret_cast<uintptr_t> (o.get ());
		EXPECT_EQ (o->hash (1), 0u);
		// The two largest sizes do not fit a signed 32-bit integer, so they show that the modulo
		// is done unsigned.
		for (uint32 size : {2u, 7u, 10u, 50u, 1021u, 0x80000000u, 0xFFFFFFFFu})
		{
			uint32 bucket = o->hash (size);
			EXPECT_LT (bucket, size);
			EXPECT_EQ (bucket, (address >> 4) % size) << size;
			EXPECT_EQ (o->hash (size), bucket);  // stable
		}
	}
}

TEST (CmObject, CloneMakesAPlainCmObject)
{
	TRefHolder<CmObject> object (new CmObject, false);
	TRefHolder<CmObject> copy (object->clone (), false);
	ASSERT_NE (copy.get (), nullptr);
	EXPECT_NE (copy.get (), object.get ());
	EXPECT_EQ (copy->getRefCount (), 1);
	EXPECT_STREQ (copy->className (), "CmObject");

	// A class without its own clone gets a plain CmObject, not one of its kind.
	TRefHolder<Watcher> watcher (new Watcher, false);
	// The holder is for CmObject, not Watcher, because the inherited clone does not return a
	// Watcher.
	TRefHolder<CmObject> watcherCopy (watcher->clone (), false);
	ASSERT_NE (watcherCopy.get (), nullptr);
	EXPECT_TRUE (watcherCopy->isA ("CmObject"));
	EXPECT_FALSE (watcherCopy->isKindOf ("Watcher", true));
}

TEST (CmObject, StoredFormsAndMessagesAreEmptyByDefault)
{
	TRefHolder<CmObject> object (new CmObject, false);
	// The defaults must not touch the archive: any bytes stand in for one.
	alignas (16) unsigned char bytes[64];
	// A fill other than 0, so that even a stray zero written to the buffer shows.
	std::memset (bytes, 0xA5, sizeof bytes);
	CmObjectArchive& archive = *reinterpret_cast<CmObjectArchive*> (bytes);
	// Storing nothing counts as success for the stream form, while the attribute form below
	// answers false.
	EXPECT_TRUE (object->writeToStream (archive));
	EXPECT_TRUE (object->readFromStream (archive));
	for (unsigned char b : bytes)
		ASSERT_EQ (b, 0xA5);

	// No attribute form: the caller learns it from false.
	EXPECT_FALSE (object->storeAttributes (nullptr));
	EXPECT_FALSE (object->restoreAttributes (nullptr));
	EXPECT_EQ (object->handleMessage (nullptr), 0);
}

TEST (CmObject, ClassRecordCreatesPlainCmObjects)
{
	TRefHolder<CmObject> object (new CmObject, false);
	MetaClass* record = object->getMetaClass ();
	ASSERT_EQ (record, &CmObject::metaClass);
	EXPECT_STREQ (record->getClassName (), "CmObject");
	EXPECT_STREQ (record->getPersistentName (), "CmObject");
	EXPECT_FALSE (record->getClassID ().isValid ());
	// The chain of records ends here although FObject is a base by name, so following records does
	// not lead to FObject.
	EXPECT_EQ (record->getBaseClass (), nullptr);
	EXPECT_EQ (record->getVersion (), 0);

	EXPECT_EQ (ClassFactory::instance ()->findByName ("CmObject"), record);
	// The holder takes over the new object's reference; castToCmObject adds none, so the count
	// below is 1.
	TRefHolder<FUnknown> created (ClassFactory::instance ()->createInstance ("CmObject"), false);
	CmObject* createdObject = castToCmObject (created);
	ASSERT_NE (createdObject, nullptr);
	EXPECT_STREQ (createdObject->className (), "CmObject");
	EXPECT_EQ (createdObject->getRefCount (), 1);

	// A derived record chains to CmObject's.
	TRefHolder<Watcher> watcher (new Watcher, false);
	EXPECT_EQ (watcher->getMetaClass (), &Watcher::metaClass);
	EXPECT_TRUE (watcher->getMetaClass ()->isKindOf ("CmObject"));
	TRefHolder<FUnknown> createdWatcher (ClassFactory::instance ()->createInstance ("Watcher"), false);
	ASSERT_NE (castToCmObject (createdWatcher), nullptr);
	EXPECT_TRUE (castToCmObject (createdWatcher)->isA ("Watcher"));
}

TEST (CmObject, CastFindsTheCmObjectBehindAnyInterface)
{
	TRefHolder<ProbedObject> probed (new ProbedObject, false);
	IProbe* probe = probed.get ();
	// Makes sure that the two addresses differ. If they were equal, a cast that merely
	// reinterprets the pointer would pass as well.
	ASSERT_NE (static_cast<void*> (probe), static_cast<void*> (static_cast<CmObject*> (probed.get ())));
	EXPECT_EQ (castToCmObject (probe), static_cast<CmObject*> (probed.get ()));
	EXPECT_EQ (castToCmObject (static_cast<CmObject*> (probed.get ())), static_cast<CmObject*> (probed.get ()));
	EXPECT_EQ (probed->getRefCount (), 1);  // borrowed: no reference added

	TRefHolder<FObject> plain (new FObject, false);
	// A framework object, but not a CmObject: the cast has to refuse it and leave its count alone.
	EXPECT_EQ (castToCmObject (plain), nullptr);
	EXPECT_EQ (plain->getRefCount (), 1);

	BareProbe bare;
	EXPECT_EQ (castToCmObject (&bare), nullptr);
	// A failed cast must not leave a reference behind.
	EXPECT_EQ (bare.count, 1u);

	EXPECT_EQ (castToCmObject (nullptr), nullptr);
}

TEST (CmObject, UpdatePassesFrameworkObjectsToObjectChanged)
{
	TRefHolder<Watcher> watcher (new Watcher, false);
	TRefHolder<ProbedObject> probed (new ProbedObject, false);
	TRefHolder<CmObject> other (new CmObject, false);
	TRefHolder<FObject> plain (new FObject, false);
	BareProbe bare;

	watcher->update (other, 7);
	// The sender comes in as an IProbe pointer, yet objectChanged must receive the address of its
	// CmObject part.
	watcher->update (static_cast<IProbe*> (probed.get ()), -3);
	watcher->update (plain, 8);    // not a CmObject
	watcher->update (&bare, 9);    // not a framework object
	watcher->update (nullptr, 10);

	// Two of the five updates get through. The check is an ASSERT because the lines below index
	// both entries.
	ASSERT_EQ (watcher->calls.size (), 2u);
	EXPECT_EQ (watcher->calls[0].object, other.get ());
	EXPECT_EQ (watcher->calls[0].message, 7);
	EXPECT_EQ (watcher->calls[1].object, static_cast<CmObject*> (probed.get ()));
	EXPECT_EQ (watcher->calls[1].message, -3);
}

} // namespace
