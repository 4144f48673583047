/*
 * Checks a wrapper that holds a reference to another object and passes interface queries on to it.
 * Two small components stand in for wrapped objects; their public counts let the tests see when
 * the wrapper takes and drops its reference. One offers no data interface, so storing a wrapper
 * around it fails. The other saves a number, and the stored-form tests follow that number through
 * its class ID, the component registry and a newly created instance. Those tests register the
 * class before restoring and remove it afterwards, because the registry instance is shared.
 */
#include "collect/cmdelegatingunknown.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "base/fmemorystream.h"
#include "base/fmodulebase.h"
#include "collect/cmarchive.h"
#include "collect/cmarray.h"

#include <gtest/gtest.h>

namespace {

// An interface that only the plain component offers.
class IPing: public FUnknown
{
public:
	virtual int32 ping () = 0;
	static const FUID iid;
};
const FUID IPing::iid (0x1A2B3C4D, 0x5E6F7081, 0x92A3B4C5, 0xD6E7F809);

// A component that is no framework object: its own count, FUnknown and IPing.
class PlainComponent: public IPing
{
public:
	// A successful query adds a reference that the caller has to release. A refused one clears the
	// out pointer, so no stale value is left in it.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUnknown::iid == iid || IPing::iid == iid)
		{
			addRef ();
			*obj = static_cast<IPing*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	// The decrement of alive may follow the delete because alive is static and not part of the
	// freed object. For the same reason the branch returns a literal 0 instead of reading count.
	uint32 release () override
	{
		if (--count == 0)
		{
			delete this;
			alive--;
			return 0;
		}
		return count;
	}
	int32 ping () override { return 7; }

	PlainComponent () { alive++; }
	// Starts at 1 for the creator, so a new component is already owned and needs one release from
	// whoever made it.
	uint32 count = 1;
	static inline int32 alive = 0;

private:
	// Being private, it leaves release as the way to destroy a component and rules out instances
	// on the stack.
	virtual ~PlainComponent () = default;
};

} // namespace

TEST (CmDelegatingUnknown, QueriesGoToTheWrappedObject)
{
	auto* component = new PlainComponent;
	// Passing false makes the holder take over the reference that new created; adding another
	// would keep the wrapper alive after the holder lets go.
	TRefHolder<CmDelegatingUnknown> wrapper (new CmDelegatingUnknown (component, nullptr), false);
	EXPECT_EQ (component->count, 2u);
	component->release ();  // the wrapper keeps it

	IPing* ping = nullptr;
	ASSERT_EQ (wrapper->queryInterface (IPing::iid, reinterpret_cast<void**> (&ping)), kResultOk);
	EXPECT_EQ (ping->ping (), 7);
	ping->release ();

	// The wrapped object is no framework object, so nothing answers FObject.
	void* object = reinterpret_cast<void*> (1);
	// The pointer starts as 1, so finding null afterwards proves that the refused query wrote to
	// it.
	EXPECT_EQ (wrapper->queryInterface (FObject::iid, &object), kNoInterface);
	EXPECT_EQ (object, nullptr);
	EXPECT_EQ (castToCmObject (wrapper), nullptr);

	// Compared as a difference, since alive is shared by all tests in the process.
	int32 aliveBefore = PlainComponent::alive;
	// Dropping the holder's reference destroys the wrapper, which in turn gives up the last
	// reference to the component.
	wrapper = nullptr;
	EXPECT_EQ (PlainComponent::alive, aliveBefore - 1);
}

TEST (CmDelegatingUnknown, AWrappedFrameworkObjectAnswersForItself)
{
	TRefHolder<CmArray> array (new CmArray, false);
	TRefHolder<CmDelegatingUnknown> wrapper (new CmDelegatingUnknown (array, nullptr), false);
	// One reference belongs to the holder and one to the wrapper.
	EXPECT_EQ (array->getRefCount (), 2);
	EXPECT_EQ (castToCmObject (wrapper), array.get ());
	// Still 2 after the cast, so the pointer castToCmObject returns carries no reference and must
	// not be released.
	EXPECT_EQ (array->getRefCount (), 2);
}

TEST (CmDelegatingUnknown, AnEmptyWrapperAnswersAsItself)
{
	// What the class record's create function makes: an archive can find its CmObject.
	MetaClass::CreateFunction create = CmDelegatingUnknown::metaClass.getCreateFunction ();
	ASSERT_NE (create, nullptr);
	FUnknown* created = create ();
	ASSERT_NE (created, nullptr);
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	EXPECT_NE (CmDelegatingUnknown::cast (object), nullptr);

	IPing* ping = nullptr;
	EXPECT_EQ (object->queryInterface (IPing::iid, reinterpret_cast<void**> (&ping)), kNoInterface);
	EXPECT_EQ (ping, nullptr);
	// Neither the cast nor the refused query left a reference behind, so the single release below
	// ends the object.
	EXPECT_EQ (object->getRefCount (), 1);
	created->release ();

	EXPECT_EQ (CmDelegatingUnknown::metaClass.getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (CmDelegatingUnknown::metaClass.getVersion (), 0);
}

TEST (CmDelegatingUnknown, CountsAsALiveInstanceOfItsModule)
{
	TRefHolder<FModuleBase> module (new FModuleBase, false);
	auto* component = new PlainComponent;
	auto* wrapper = new CmDelegatingUnknown (component, module);
	component->release ();
	// addUse returns the new count, which makes it a probe: 1 held by the wrapper plus 1 gives 2.
	// Each probe is paired with releaseUse, or the later counts would be off by one.
	EXPECT_EQ (module->addUse (), 2);  // the wrapper's use and this one
	EXPECT_EQ (module->releaseUse (), 1);

	// A clone has no module of its own.
	TRefHolder<CmObject> clone (wrapper->clone (), false);
	ASSERT_TRUE (clone && clone->isA ("CmDelegatingUnknown"));
	// The clone shares the component instead of copying it: one reference from the wrapper, one
	// from the clone.
	EXPECT_EQ (component->count, 2u);
	EXPECT_FALSE (clone->isEqual (wrapper));
	// Still 2, as before cloning, so the clone has not registered a use with the module.
	EXPECT_EQ (module->addUse (), 2);
	EXPECT_EQ (module->releaseUse (), 1);

	// Ends the wrapper and its use of the module, so the next probe goes from 0 to 1 and back. The
	// component survives with count 1 because the clone still holds it; reading its count depends
	// on that.
	wrapper->release ();
	EXPECT_EQ (module->addUse (), 1);
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_EQ (component->count, 1u);
}

TEST (CmDelegatingUnknown, WrappersCompareByModuleNotByWrappedObject)
{
	TRefHolder<FModuleBase> moduleA (new FModuleBase, false);
	TRefHolder<FModuleBase> moduleB (new FModuleBase, false);
	TRefHolder<CmArray> first (new CmArray, false);
	TRefHolder<CmArray> second (new CmArray, false);

	TRefHolder<CmDelegatingUnknown> plainFirst (new CmDelegatingUnknown (first, nullptr), false);
	TRefHolder<CmDelegatingUnknown> plainSecond (new CmDelegatingUnknown (second, nullptr), false);
	TRefHolder<CmDelegatingUnknown> inA (new CmDelegatingUnknown (first, moduleA), false);
	TRefHolder<CmDelegatingUnknown> alsoInA (new CmDelegatingUnknown (second, moduleA), false);
	TRefHolder<CmDelegatingUnknown> inB (new CmDelegatingUnknown (first, moduleB), false);

	// Different arrays, but neither wrapper has a module, so they are equal.
	EXPECT_TRUE (plainFirst->isEqual (plainSecond));
	EXPECT_TRUE (inA->isEqual (alsoInA));
	// The same array inside two modules is unequal, the reverse of the case above.
	EXPECT_FALSE (inA->isEqual (inB));
	EXPECT_FALSE (inA->isEqual (plainFirst));
	EXPECT_FALSE (plainFirst->isEqual (inA));

	// Another class is equal only when it is the wrapper itself.
	EXPECT_FALSE (plainFirst->isEqual (first));
	EXPECT_FALSE (plainFirst->isEqual (nullptr));
	EXPECT_TRUE (plainFirst->isEqual (plainFirst));

	EXPECT_EQ (CmDelegatingUnknown::cast (first), nullptr);
	EXPECT_EQ (CmDelegatingUnknown::cast (nullptr), nullptr);
	EXPECT_EQ (CmDelegatingUnknown::cast (inB), inB.get ());
}

TEST (CmDelegatingUnknown, IsNeverStoredEmpty)
{
	auto* component = new PlainComponent;
	TRefHolder<CmDelegatingUnknown> wrapper (new CmDelegatingUnknown (component, nullptr), false);
	component->release ();

	FMemoryStream stream;
	{
		// The inner scope ends the writing archive before the size is checked and a reading
		// archive is opened on the same stream.
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_FALSE (wrapper->writeToStream (archive));
	}
	EXPECT_EQ (stream.getSize (), 0);
	CmOffsetArchive archive (&stream, false, nullptr);
	EXPECT_FALSE (wrapper->readFromStream (archive));
}

namespace {

// A component with data: a number it keeps under "value".
class DataComponent: public IObjectData
{
public:
	static const FUID cid;

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUnknown::iid == iid || IObjectData::iid == iid)
		{
			addRef ();
			*obj = static_cast<IObjectData*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override
	{
		if (--count == 0)
		{
			delete this;
			return 0;
		}
		return count;
	}
	tresult getClassID (uint8 classID[16]) override
	{
		cid.copyTo (classID);
		return kResultOk;
	}
	// setValue reports success as 0, which is translated here into the result codes of the
	// interface.
	tresult saveData (IAttributeAccess* attributes) override
	{
		TaggedValue number;
		number.assign (value);
		return attributes->setValue ("value", &number) == 0 ? kResultOk : kResultFalse;
	}
	// The member is assigned only after the lookup succeeded, so a missing entry leaves the old
	// number in place.
	tresult restoreData (IAttributeAccess* attributes) override
	{
		TaggedValue number;
		if (attributes->getValue ("value", &number) != 0)
			return kResultFalse;
		value = number.asInteger ();
		return kResultOk;
	}

	uint32 count = 1;
	int64 value = 0;

private:
	virtual ~DataComponent () = default;
};
const FUID DataComponent::cid (0x6D0A7A00, 0x11112222, 0x33334444, 0x55556666);

// Registered as the create function; both arguments are ignored. The returned object carries its
// initial reference, which passes to the caller.
FUnknown* createDataComponent (void*, FComponentDescription*)
{
	return static_cast<IObjectData*> (new DataComponent);
}

} // namespace

TEST (CmDelegatingUnknown, AttributeFormRecreatesTheWrappedObjectByItsClassId)
{
	// Restoring creates the object through this registration; the last case below shows the
	// failure without it.
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent ("Test Data", "Data", 1, &createDataComponent,
	                                                              DataComponent::cid));
	auto* component = new DataComponent;
	// Differs from the default of 0, so finding 42 later proves that restoreData ran on the new
	// object.
	component->value = 42;
	TRefHolder<CmDelegatingUnknown> wrapper (new CmDelegatingUnknown (component, nullptr), false);
	component->release ();

	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (wrapper->storeAttributes (tree));
	// Room for 32 characters, two for each of the 16 bytes, and the terminating null.
	char8 text[33];
	DataComponent::cid.toString (text);
	EXPECT_EQ (String (tree->getStringPtr ("GUID")), String (text));
	ASSERT_NE (tree->getSubAttributes ("ObjData"), nullptr);

	TRefHolder<CmDelegatingUnknown> back (new CmDelegatingUnknown (nullptr, nullptr), false);
	EXPECT_TRUE (back->restoreAttributes (tree));
	IObjectData* data = nullptr;
	ASSERT_EQ (back->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)), kResultOk);
	// The downcast holds because the registered function creates nothing but DataComponent.
	EXPECT_EQ (static_cast<DataComponent*> (data)->value, 42);
	data->release ();

	// Without the data interface there is nothing to store.
	auto* plainComponent = new PlainComponent;
	TRefHolder<CmDelegatingUnknown> plain (new CmDelegatingUnknown (plainComponent, nullptr), false);
	plainComponent->release ();
	TRefHolder<FAttributes> none (new FAttributes, false);
	EXPECT_FALSE (plain->storeAttributes (none));

	// An unregistered class ID leaves the wrapper empty and answers false.
	FComponentRegistry::instance->removeDescription (DataComponent::cid);
	TRefHolder<CmDelegatingUnknown> orphan (new CmDelegatingUnknown (nullptr, nullptr), false);
	EXPECT_FALSE (orphan->restoreAttributes (tree));
}

TEST (CmDelegatingUnknown, BinaryFormRecreatesTheWrappedObject)
{
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent ("Test Data", "Data", 1, &createDataComponent,
	                                                              DataComponent::cid));
	auto* component = new DataComponent;
	// A negative number also checks that the sign survives the binary form.
	component->value = -7;
	TRefHolder<CmDelegatingUnknown> wrapper (new CmDelegatingUnknown (component, nullptr), false);
	component->release ();

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		ASSERT_TRUE (wrapper->writeToStream (archive));
	}
	// Writing left the position at the end, so reading has to go back to the start first.
	stream->rewind ();
	TRefHolder<CmDelegatingUnknown> back (new CmDelegatingUnknown (nullptr, nullptr), false);
	{
		CmOffsetArchive archive (stream, false, nullptr);
		EXPECT_TRUE (back->readFromStream (archive));
	}
	IObjectData* data = nullptr;
	ASSERT_EQ (back->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)), kResultOk);
	EXPECT_EQ (static_cast<DataComponent*> (data)->value, -7);
	data->release ();
	// Leaves the shared registry without the test class, so another test can register the same ID.
	FComponentRegistry::instance->removeDescription (DataComponent::cid);

	// Without the data interface nothing is written.
	auto* plainComponent = new PlainComponent;
	TRefHolder<CmDelegatingUnknown> plain (new CmDelegatingUnknown (plainComponent, nullptr), false);
	plainComponent->release ();
	TRefHolder<FMemoryStream> empty (new FMemoryStream, false);
	CmOffsetArchive archive (empty, true, nullptr);
	EXPECT_FALSE (plain->writeToStream (archive));
	EXPECT_EQ (empty->getSize (), 0);
}
