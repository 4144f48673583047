/*
 * Covers a message, an ID with named and typed values, which can be used through the class's own
 * methods or through the interface it hands out; both work on the same values. The cases go from
 * lookups and reference counts over copying to the binary form. There writeMessage turns a message
 * into bytes, while Bytes builds a record by hand, so the layout is checked without relying on the
 * writer. NumberComponent is an object outside the class tree and must be registered before a
 * message holding one can be read back.
 */
#include "base/fmessage.h"

#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fmemorystream.h"
#include "base/ftaggedvalue.h"
#include "base/iattributes.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An interface object that is no CmObject.
class Plain: public FObject
{
};

// The message's binary form, written through an offset archive.
std::vector<uint8> writeMessage (FMessage& message)
{
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		// ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
		// and the caller still gets what was written.
		EXPECT_TRUE (message.writeToStream (archive));
	}
	const uint8* data = static_cast<const uint8*> (stream.getData ());
	// The bytes are copied out because the block goes away with the local stream.
	return std::vector<uint8> (data, data + stream.getSize ());
}

// Appends little-endian integers and counted texts, for hand-made records.
struct Bytes
{
	// The integers are appended as they lie in memory, so the records are little-endian only on a
	// little-endian machine.
	Bytes& i16 (int16 v) { return raw (&v, 2); }
	Bytes& i32 (int32 v) { return raw (&v, 4); }
	Bytes& i64 (int64 v) { return raw (&v, 8); }
	// The count includes the terminating zero: "Hi" is stored as the count 3 and the bytes H, i
	// and 0.
	Bytes& text (const char* t)
	{
		i32 (static_cast<int32> (std::strlen (t) + 1));
		return raw (t, std::strlen (t) + 1);
	}
	Bytes& raw (const void* p, size_t n)
	{
		const uint8* b = static_cast<const uint8*> (p);
		data.insert (data.end (), b, b + n);
		return *this;
	}
	std::vector<uint8> data;
};

} // namespace

TEST (FMessage, IsMessageComparesTheIdExactly)
{
	struct Case
	{
		const char8* id;
		const char8* text;
		bool expected;
	} cases[] = {
		{"Idle", "Idle", true},   {"Idle", "idle", false},  {"Idle", "Idle ", false},
		{"Idle", "Idl", false},   {"Idle", nullptr, false}, {"", "", true},
	};
	// Each case runs through both faces, which must agree. A null text is a plain mismatch, while
	// an empty text matches an empty ID.
	for (const Case& c : cases)
	{
		FMessage message (c.id);
		EXPECT_EQ (message.isMessage (c.text), c.expected) << c.id << " / " << (c.text ? c.text : "null");
		EXPECT_EQ (message.getInterface ()->isMessage (c.text), c.expected);
	}
	FMessage empty;
	EXPECT_STREQ (empty.getMessageID (), "");
	empty.getInterface ()->setMessageID ("Quit");
	EXPECT_TRUE (empty.isMessage ("Quit"));
}

TEST (FMessage, MissingValuesReadAsNothing)
{
	FMessage message ("m");
	EXPECT_EQ (message.getString ("x"), nullptr);
	EXPECT_EQ (message.getInt64 ("x"), 0);
	EXPECT_EQ (message.getFloat ("x"), 0.0);
	EXPECT_EQ (message.getObject ("x"), nullptr);
	EXPECT_EQ (message.getIdentifier ("x"), 0);
	EXPECT_FALSE (message.hasAttribute ("x"));
	EXPECT_FALSE (message.removeAttribute ("x"));
	// None of the lookups above, nor the removal, may create the table.
	EXPECT_EQ (message.getValues ().peekArray (), nullptr) << "no table before the first store";

	IMessage* face = message.getInterface ();
	// The outputs start with values other than 0, to show that a failed get sets them to 0 and
	// does not leave them alone.
	int64 number = 42;
	double real = 4.2;
	EXPECT_EQ (face->getInt ("x", &number), kResultFalse);
	EXPECT_EQ (number, 0);
	EXPECT_EQ (face->getFloat ("x", &real), kResultFalse);
	EXPECT_EQ (real, 0.0);
	EXPECT_EQ (face->getString8 ("x"), nullptr);
	EXPECT_EQ (face->getString ("x"), nullptr);
	EXPECT_EQ (face->getObject ("x"), nullptr);
}

TEST (FMessage, BothFacesReadAndWriteTheSameValues)
{
	FMessage message ("upload progress");
	IMessage* face = message.getInterface ();
	ASSERT_TRUE (message.setInt64 ("progress", 42));
	ASSERT_TRUE (message.setFloat ("rate", 1.5));
	ASSERT_EQ (face->setString8 ("file", "take.wav"), kResultOk);
	ASSERT_EQ (face->setString ("title", u"Täke"), kResultOk);
	ASSERT_TRUE (message.setIdentifier ("id", -7));

	int64 number = 0;
	double real = 0;
	EXPECT_EQ (face->getInt ("progress", &number), kResultOk);
	EXPECT_EQ (number, 42);
	EXPECT_EQ (face->getFloat ("rate", &real), kResultOk);
	EXPECT_EQ (real, 1.5);
	EXPECT_EQ (std::u16string (message.getString ("file")), u"take.wav") << "8-bit text read as 16-bit";
	EXPECT_EQ (std::u16string (face->getString16 ("title")), u"Täke");
	EXPECT_EQ (message.getIdentifier ("id"), -7);
	// Identifiers are a type of their own, so reading the integer 42 as one gives 0 without a
	// conversion.
	EXPECT_EQ (message.getIdentifier ("progress"), 0) << "an integer is no identifier";

	// Storing under a name in use replaces the value. A second entry would still be found after
	// the single removal below.
	ASSERT_TRUE (message.setInt64 ("progress", 43));
	EXPECT_EQ (message.getInt64 ("progress"), 43);
	EXPECT_TRUE (message.removeAttribute ("progress"));
	EXPECT_FALSE (message.hasAttribute ("progress"));
	EXPECT_TRUE (message.hasAttribute ("rate"));
}

TEST (FMessage, ObjectValuesKeepTheReferencesTheirModeSays)
{
	CmString* adopted = new CmString ("request");
	adopted->addRef ();  // the test's own, to watch the count
	// Objects on the stack start with a count of 1, and the message must have brought them back to
	// that before they go out of scope.
	CmString borrowed ("borrowed");
	CmString shared ("shared");
	Plain plain;
	{
		FMessage message ("m");
		ASSERT_TRUE (message.setObject ("request", adopted, true));
		ASSERT_TRUE (message.setObject ("borrowed", &borrowed, false));
		ASSERT_EQ (message.getInterface ()->setObject ("shared", static_cast<CmObject*> (&shared)), kResultOk);
		ASSERT_EQ (message.getInterface ()->setObject ("plain", &plain), kResultOk);
		// The message took over the reference from new, so the 2 are that one and the test's own.
		// The borrowed object gets none and stays at 1. Setting through the interface adds a
		// reference, which makes the shared object's count 2.
		EXPECT_EQ (adopted->getRefCount (), 2);
		EXPECT_EQ (borrowed.getRefCount (), 1);
		EXPECT_EQ (shared.getRefCount (), 2);

		EXPECT_EQ (message.getObject ("request"), adopted);
		EXPECT_EQ (message.getObject ("borrowed"), &borrowed);
		EXPECT_EQ (message.getObject ("shared"), &shared) << "an interface value gives the CmObject behind it";
		EXPECT_EQ (message.getObject ("plain"), nullptr) << "no CmObject behind it";
		EXPECT_EQ (message.getInterface ()->getObject ("plain"), static_cast<FUnknown*> (&plain));
		EXPECT_EQ (std::u16string (message.getString ("request")), u"request") << "a text object reads as text";

		// Storing null removes the value and leaves no empty entry behind.
		ASSERT_TRUE (message.setObject ("borrowed", nullptr, false));
		EXPECT_FALSE (message.hasAttribute ("borrowed"));
	}
	// The message has released what it held, so only the test's own references are left.
	EXPECT_EQ (adopted->getRefCount (), 1);
	EXPECT_EQ (shared.getRefCount (), 1);
	EXPECT_EQ (plain.getRefCount (), 1);
	adopted->release ();
}

TEST (FMessage, CopyClonesTheValuesExceptThoseMarkedNotToBeCopied)
{
	FMessage empty ("none");
	// Copying a message that has no table must not create one in the copy.
	FMessage emptyCopy (empty);
	EXPECT_EQ (emptyCopy.getValues ().peekArray (), nullptr);

	FMessage message ("m");
	message.setString ("text", u"one");
	// The mark belongs to the single value: the clone leaves this one out and takes the others.
	message.getValues ().setInt ("private", 1, FSortedAttributeTable::kMarkNotCopied);
	message.setInt64 ("count", 3);
	// The clone comes with a reference that the caller must release.
	CmObject* copy = message.clone ();
	ASSERT_NE (copy, nullptr);
	ASSERT_TRUE (copy->isA ("FMessage"));
	FMessage* clone = static_cast<FMessage*> (copy);
	EXPECT_TRUE (clone->isMessage ("m"));
	EXPECT_EQ (clone->getInt64 ("count"), 3);
	EXPECT_FALSE (clone->hasAttribute ("private"));
	// Changed only after cloning, so a text shared by the two messages would show up in the clone
	// as "two".
	message.setString ("text", u"two");
	EXPECT_EQ (std::u16string (clone->getString ("text")), u"one") << "the copy has values of its own";
	clone->release ();
}

TEST (FMessage, OffersItsInterfaceUnderBothIds)
{
	FMessage* message = new FMessage ("m");
	for (const FUID* id : {&IMessage::iid, &IMessage::iid2})
	{
		IMessage* face = nullptr;
		ASSERT_EQ (message->queryInterface (*id, reinterpret_cast<void**> (&face)), kResultOk);
		EXPECT_EQ (face, message->getInterface ());
		EXPECT_EQ (castToCmObject (face), message);
		// One reference is from new and one from the query. The release below brings the count
		// back to 1, so the second ID meets the same start.
		EXPECT_EQ (message->getRefCount (), 2);
		face->release ();
	}
	EXPECT_TRUE (message->isKindOf ("CmObject"));
	// isKindOf accepts base classes too, while isA compares with the object's own class alone.
	EXPECT_FALSE (message->isA ("CmObject"));
	message->release ();
}

TEST (FMessage, ClassRegistryMakesEmptyMessages)
{
	ClassFactory* factory = ClassFactory::instance ();
	ASSERT_NE (factory, nullptr);
	for (const FUID* id : {&IMessage::iid, &IMessage::iid2})
	{
		FUnknown* made = factory->createInstanceByID (*id);
		ASSERT_NE (made, nullptr);
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr);
		ASSERT_TRUE (object->isA ("FMessage"));
		// What the factory returns is the message's interface itself, which makes the cast to
		// IMessage in the next check valid.
		EXPECT_EQ (made, static_cast<FUnknown*> (static_cast<FMessage*> (object)->getInterface ()));
		EXPECT_STREQ (static_cast<IMessage*> (made)->getMessageID (), "");
		made->release ();
	}
	FUnknown* byName = factory->createInstance ("FMessage");
	ASSERT_NE (byName, nullptr);
	CmObject* object = castToCmObject (byName);
	ASSERT_NE (object, nullptr);
	EXPECT_EQ (object->getMetaClass (), &FMessage::metaClass);
	EXPECT_EQ (FMessage::metaClass.getBaseClass (), &CmObject::metaClass);
	byName->release ();
}

TEST (FMessage, BinaryFormIsTheIdTheCountAndTheValues)
{
	FMessage message ("Hi");
	message.setInt64 ("n", 1);
	message.setIdentifier ("id", 9);  // identifiers stay in the process
	message.getValues ().setInt ("local", 2, FSortedAttributeTable::kMarkNotStored);
	// The record is the counted ID, the number of stored values and, for each, its counted name, a
	// 16-bit type and its data. Three values were set, but the count is 1, since the identifier
	// and the value marked as not stored are left out. That makes 7 + 4 + 6 + 2 + 8 = 27 bytes.
	std::vector<uint8> expected = Bytes ().text ("Hi").i32 (1).text ("n").i16 (1).i64 (1).data;
	EXPECT_EQ (writeMessage (message), expected);
}

namespace {

// A component outside the framework's class tree with one number as its data.
class NumberComponent: public IObjectData
{
public:
	static inline const FUID cid {0x6D0A7A64, 0x0A0B0C0D, 0x11223344, 0x55667788};
	// Counts constructions minus destructions, so a test can tell whether all the objects made in
	// between were released.
	static inline int32 alive = 0;

	NumberComponent () { alive++; }

	// On success the caller receives a reference of its own to release; for an unknown ID the
	// output is set to null.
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
		if (--count > 0)
			return count;
		// The object is gone after this, so the result has to be a constant and not the member.
		delete this;
		return 0;
	}
	tresult getClassID (uint8 classID[16]) override
	{
		cid.copyTo (classID);
		return kResultOk;
	}
	tresult saveData (IAttributeAccess* attributes) override
	{
		TaggedValue number;
		number.assign (value);
		// The attribute calls report success as 0, which is translated into a tresult here.
		return attributes->setValue ("value", &number) == 0 ? kResultOk : kResultFalse;
	}
	tresult restoreData (IAttributeAccess* attributes) override
	{
		TaggedValue number;
		// The number is left as it was when the attribute cannot be read.
		if (attributes->getValue ("value", &number) != 0)
			return kResultFalse;
		value = number.asInteger ();
		return kResultOk;
	}

	int64 value = 0;

private:
	// Private, so that an object can end only through release and cannot be placed on the stack by
	// a test.
	virtual ~NumberComponent () { alive--; }
	// The creator starts out holding one reference.
	uint32 count = 1;
};

FUnknown* createNumberComponent (void*, FComponentDescription*)
{
	return static_cast<IObjectData*> (new NumberComponent);
}

} // namespace

// An interface value is written as its class and data, and read back as a new
// object of that class that the message holds and releases.
TEST (FMessage, AnInterfaceValueWritesAndReadsBack)
{
	// Reading has only the stored class ID to go by, and this entry links that ID to the function
	// that makes the object.
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent ("Test Number", "Data", 1, &createNumberComponent,
	                                                              NumberComponent::cid));
	// Both messages live in the block below, so their references are gone when the count is
	// compared with this one.
	int32 aliveBefore = NumberComponent::alive;
	{
		auto* component = new NumberComponent;
		component->value = 2026;
		FMessage message ("with a component");
		ASSERT_EQ (message.getInterface ()->setObject ("component", component), kResultOk);
		// The message added its own reference when the object was set, so from here on it alone
		// keeps the component alive.
		component->release ();
		message.setInt64 ("after", 5);
		std::vector<uint8> bytes = writeMessage (message);

		FMemoryStream stream (bytes.data (), static_cast<int32> (bytes.size ()));
		CmOffsetArchive archive (&stream, false, nullptr);
		FMessage read;
		ASSERT_TRUE (read.readFromStream (archive));
		EXPECT_EQ (read.getInt64 ("after"), 5);
		FUnknown* back = read.getInterface ()->getObject ("component");
		ASSERT_NE (back, nullptr);
		IObjectData* data = nullptr;
		ASSERT_EQ (back->queryInterface (IObjectData::iid, reinterpret_cast<void**> (&data)), kResultOk);
		EXPECT_NE (data, static_cast<IObjectData*> (component)) << "a new object of the class";
		EXPECT_EQ (static_cast<NumberComponent*> (data)->value, 2026);
		// Returns the reference from the query; otherwise the object would outlive the message and
		// the count below would be one too high.
		data->release ();
	}
	EXPECT_EQ (NumberComponent::alive, aliveBefore) << "every object made was released";
	// The registry outlasts this test, so the entry is taken out again.
	FComponentRegistry::instance->removeDescription (NumberComponent::cid);
}

TEST (FMessage, BinaryFormRoundTrips)
{
	FMessage message ("upload done");
	// The number needs more than 32 bits and is negative, so a narrowed or unsigned value would
	// not come back equal.
	message.setInt64 ("size", -123456789012345);
	message.setFloat ("seconds", 12.25);
	message.setString ("name", u"Stück");
	message.getInterface ()->setString8 ("path", "C:\\take.wav");
	message.setObject ("request", new CmString ("request 7"), true);
	std::vector<uint8> bytes = writeMessage (message);

	FMemoryStream stream (bytes.data (), static_cast<int32> (bytes.size ()));
	CmOffsetArchive archive (&stream, false, nullptr);
	FMessage read ("old");
	read.setInt64 ("stale", 1);
	ASSERT_TRUE (read.readFromStream (archive));
	EXPECT_TRUE (read.isMessage ("upload done"));
	EXPECT_FALSE (read.hasAttribute ("stale")) << "the table is emptied first";
	EXPECT_EQ (read.getInt64 ("size"), -123456789012345);
	EXPECT_EQ (read.getFloat ("seconds"), 12.25);
	EXPECT_EQ (std::u16string (read.getString ("name")), u"Stück");
	EXPECT_STREQ (read.getInterface ()->getString8 ("path"), "C:\\take.wav");
	// getObject adds no reference: the object belongs to the message and is not released here.
	CmObject* request = read.getObject ("request");
	ASSERT_NE (request, nullptr);
	ASSERT_TRUE (request->isA ("CmString"));
	EXPECT_STREQ (static_cast<CmString*> (request)->text8 (), "request 7");
}

TEST (FMessage, ReadingSkipsAValueItCannotMakeAndReadsOn)
{
	FMessage message ("m");
	message.setObject ("a", new CmString ("refused"), true);
	message.setInt64 ("b", 5);
	std::vector<uint8> bytes = writeMessage (message);

	// The list ends at the null entry, so one that consists of nothing else allows no class at
	// all.
	static const char8* const noClasses[] = {nullptr};
	static const CmClassAllowList nothingAllowed (noClasses);
	FMemoryStream stream (bytes.data (), static_cast<int32> (bytes.size ()));
	CmOffsetArchive archive (&stream, false, nullptr);
	archive.setAllowList (&nothingAllowed);
	FMessage read;
	// A refused object does not fail the whole read. The 5 found for "b" shows that the reader got
	// past the refused object's data to the next value.
	ASSERT_TRUE (read.readFromStream (archive));
	EXPECT_FALSE (read.hasAttribute ("a"));
	EXPECT_EQ (read.getInt64 ("b"), 5);
	EXPECT_EQ (archive.getError (), 0) << "the skipped value's error is cleared";
}

TEST (FMessage, ReadingStopsAtAnUnknownValueTypeOrABrokenStream)
{
	// A value whose flags name no type, then a good one that is never reached.
	std::vector<uint8> unknownType =
	    Bytes ().text ("m").i32 (2).text ("a").i16 (0x0000).text ("b").i16 (1).i64 (5).data;
	{
		FMemoryStream stream (unknownType.data (), static_cast<int32> (unknownType.size ()));
		CmOffsetArchive archive (&stream, false, nullptr);
		FMessage read;
		// Without a known type the reader cannot tell where the value ends, so it cannot skip it
		// as it does a refused object and has to give up.
		EXPECT_FALSE (read.readFromStream (archive));
		EXPECT_FALSE (read.hasAttribute ("b"));
		EXPECT_EQ (archive.getError (), kArchiveBadLength);
	}

	FMessage message ("m");
	message.setInt64 ("a", 1);
	message.setInt64 ("b", 2);
	std::vector<uint8> bytes = writeMessage (message);
	bytes.resize (bytes.size () - 4);  // the last integer is cut
	FMemoryStream stream (bytes.data (), static_cast<int32> (bytes.size ()));
	CmOffsetArchive archive (&stream, false, nullptr);
	FMessage read;
	EXPECT_FALSE (read.readFromStream (archive));
	// Values read before the break stay in the message, while the one cut to 4 of its 8 bytes is
	// not stored.
	EXPECT_EQ (read.getInt64 ("a"), 1);
	EXPECT_FALSE (read.hasAttribute ("b"));
}
