/*
 * Drives FPointerArchive in both directions over memory streams and checks the bytes, the object
 * identities, the error codes and the reference counts that result. Small stored classes read and
 * write themselves through the archive and record what they saw, and a static counter of live
 * values shows leaks and early deletions. Most tests write in an inner scope, rewind the stream
 * and read with a second archive, while others load hand-made bytes. Two error codes run through
 * the tests: after -99 the archive reads on and a later success sets the code back to 0, while
 * -100 is final for that archive. The last tests cover FPointer and FIndex on their own.
 */
#include "collect/fpointerarchive.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmbtree.h"
#include "collect/cmobject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

//------------------------------------------------------------------------------
// Stored classes

// One int32; counts its live objects and remembers the version it was read with.
class PaValue: public CmObject
{
public:
	DECLARE_CMCLASS (PaValue, CmObject)

	explicit PaValue (int32 value = 0) : value (value) { alive++; }
	// Runs for derived classes too, so nodes and failing writers are counted in alive along with
	// plain values.
	~PaValue () override { alive--; }

	bool readFromStream (CmObjectArchive& archive) override
	{
		// The archive's version belongs to the object being read at this moment, so it has to be
		// fetched here; once the outermost read has returned, getVersion gives 0 again.
		seenVersion = archive.getVersion ();
		return archive.getStream ()->readInt32 (value);
	}
	bool writeToStream (CmObjectArchive& archive) override { return archive.getStream ()->writeInt32 (value); }

	int32 value;
	// -1 means not yet read from an archive, which differs from a stored version of 0.
	int32 seenVersion = -1;
	// Shared by all tests in the process, so a test compares it with the count it took at its
	// start and not with zero.
	static inline int32 alive = 0;
};
// The last argument is the version written into the class entry; it shows up as the bytes 0200
// after the name in the expected data.
MetaClass PaValue::metaClass ("PaValue", &createFObject<PaValue>, nullptr, &CmObject::metaClass, 2);

// A value and one nested object, written with sharing. A value of
// kFailAfterChild fails its reading once the child has been read.
class PaNode: public PaValue
{
public:
	DECLARE_CMCLASS (PaNode, PaValue)

	static constexpr int32 kFailAfterChild = -1;

	// Reading creates nodes with the default constructor, so lastMade then points to the innermost
	// node begun last. It holds no reference and is only valid while that node lives.
	explicit PaNode (int32 value = 0, CmObject* child = nullptr) : PaValue (value), child (child) { lastMade = this; }

	bool readFromStream (CmObjectArchive& archive) override
	{
		if (!PaValue::readFromStream (archive))
			return false;
		// readObject hands over a reference, and adopt takes it without adding another. A null
		// child is accepted here; whether it was stored as null or refused can only be told from
		// the archive's error.
		child.adopt (archive.readObject (nullptr));
		// Asked again after the nested read, because the child's own version was current in
		// between and the node's must be back.
		versionAfterChild = archive.getVersion ();
		// The check comes last so that a failing node already holds its child, and the child may
		// already refer back to the node.
		return value != kFailAfterChild;
	}
	bool writeToStream (CmObjectArchive& archive) override
	{
		// The value goes first and the child second, the order readFromStream expects. A false
		// from the nested write is passed up, so that the outer entry fails as well.
		return PaValue::writeToStream (archive) && archive.writeObject (child);
	}

	TRefHolder<CmObject> child;
	// -1 until a child has been read, as with seenVersion.
	int32 versionAfterChild = -1;
	static inline PaNode* lastMade = nullptr;
};
MetaClass PaNode::metaClass ("PaNode", &createFObject<PaNode>, nullptr, &PaValue::metaClass);

// Reads a nested object and drops it at once, as a careless reader would.
class PaDropper: public CmObject
{
public:
	DECLARE_CMCLASS (PaDropper, CmObject)

	bool readFromStream (CmObjectArchive& archive) override
	{
		// After this release only the archive's own reference keeps the object, which is what
		// makes a later number for it usable.
		if (CmObject* object = archive.readObject (nullptr))
			object->release ();
		// Succeeds even when the nested object came back null, so a refused child does not fail
		// the dropper.
		return true;
	}
	bool writeToStream (CmObjectArchive& archive) override { return archive.writeObject (child); }

	// A plain pointer without a reference: whoever sets it must keep the object alive while the
	// archive writes.
	CmObject* child = nullptr;
};
MetaClass PaDropper::metaClass ("PaDropper", &createFObject<PaDropper>, nullptr, &CmObject::metaClass);

// No data of its own.
class PaEmpty: public CmObject
{
public:
	DECLARE_CMCLASS (PaEmpty, CmObject)
};
// A record of this class is its class entry alone, with no bytes after the version, which keeps
// hand-made data short.
MetaClass PaEmpty::metaClass ("PaEmpty", &createFObject<PaEmpty>, nullptr, &CmObject::metaClass);

// Stored under a class the registry does not know.
class PaUnknown: public PaEmpty
{
public:
	DECLARE_CMCLASS (PaUnknown, PaEmpty)
};
MetaClass PaUnknown::metaClass ("PaUnknown", nullptr);

// Known to the registry, but abstract: it cannot be created.
class PaAbstract: public PaEmpty
{
public:
	DECLARE_CMCLASS (PaAbstract, PaEmpty)
};
// Like PaUnknown it has no creation function, but it names a parent class. Reading tells the two
// apart: a null with error -99 for PaUnknown, a null with error 0 for this one.
MetaClass PaAbstract::metaClass ("PaAbstract", nullptr, nullptr, &PaEmpty::metaClass);

// Writes its value and then reports failure, to show that the result of writeToStream counts and
// not whether bytes reached the stream.
class PaFailingWrite: public PaValue
{
public:
	DECLARE_CMCLASS (PaFailingWrite, PaValue)
	using PaValue::PaValue;
	bool writeToStream (CmObjectArchive& archive) override
	{
		PaValue::writeToStream (archive);
		return false;
	}
};
MetaClass PaFailingWrite::metaClass ("PaFailingWrite", &createFObject<PaFailingWrite>, nullptr,
                                     &PaValue::metaClass);

//------------------------------------------------------------------------------
// Helpers

std::string hexOf (const FMemoryStream& stream)
{
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	auto* bytes = static_cast<const uint8*> (stream.getData ());
	for (int64 i = 0; i < stream.getSize (); i++)
	{
		// The high half of the byte goes first, so 0x2a becomes "2a" and the text reads in stream
		// order.
		hex += digits[bytes[i] >> 4];
		hex += digits[bytes[i] & 15];
	}
	return hex;
}

std::string squeeze (const char* hex)
{
	// The cast to unsigned char in the loop is needed because isspace is undefined for negative
	// char values.
	std::string out;
	for (; *hex; hex++)
		if (!isspace (static_cast<unsigned char> (*hex)))
			out += *hex;
	return out;
}

// Fills the stream with the bytes of a hex text (spaces ignored), then rewinds.
void load (FMemoryStream& stream, const char* hex)
{
	std::string digits = squeeze (hex);
	// Takes two digits at a time; a single digit left at the end is dropped, so "abc" gives the
	// one byte 0xab.
	for (size_t i = 0; i + 1 < digits.size (); i += 2)
	{
		// std::stoi throws when the pair does not start with a hex digit, so a slip in the test
		// data shows up as a failed test.
		uint8 byte = static_cast<uint8> (std::stoi (digits.substr (i, 2), nullptr, 16));
		stream.writeRaw (&byte, 1);
	}
	stream.rewind ();
}

// An unchecked downcast: the caller must know the class already, from the name it passed to
// readObject, from isA or from the data it wrote.
template <class T>
T* as (CmObject* object)
{
	return static_cast<T*> (object);
}

// Class 1 "PaValue" version 2; object 2 (value 5); class reference 1,
// object 3 (value 6); the number of object 2; null.
const char* const kGoldenNumbers =
    "ffffffff 08000000 506156616c756500 0200 05000000"  // class 1, object 2
    "01000080 06000000"                                 // class reference 1, object 3
    "02000000"                                          // object 2 again
    "00000000";                                         // null

} // namespace

//------------------------------------------------------------------------------
// Numbering

TEST (FPointerArchive, NumbersClassesAndSharedObjectsInOneSequence)
{
	// With false the holder takes over the reference that new created instead of adding one;
	// otherwise the object would outlive the test.
	TRefHolder<PaValue> first (new PaValue (5), false);
	TRefHolder<PaValue> second (new PaValue (6), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		EXPECT_TRUE (archive.writeObject (first));
		EXPECT_TRUE (archive.writeObject (second));
		EXPECT_TRUE (archive.writeObject (first));
		EXPECT_TRUE (archive.writeObject (nullptr));
		// Classes and objects draw from one counter: the class entry is 1, the first value 2 and
		// the second 3. The repeated write and the null use up no number, and 0 stands for an
		// object never written.
		EXPECT_EQ (archive.findNumber (&PaValue::metaClass), 1);
		EXPECT_EQ (archive.findNumber (first), 2);
		EXPECT_EQ (archive.findNumber (second), 3);
		EXPECT_EQ (archive.findNumber (&stream), 0);
		EXPECT_EQ (archive.getError (), 0);
	}
	EXPECT_EQ (hexOf (stream), squeeze (kGoldenNumbers));
}

TEST (FPointerArchive, ReadsSharedObjectsBackAsOneObject)
{
	// Taken before anything is read, so the check at the end covers both values from the data.
	int32 aliveBefore = PaValue::alive;
	FMemoryStream stream;
	load (stream, kGoldenNumbers);
	{
		// The scope ends the holders first and the archive after them, so its own references are
		// gone too when the live objects are counted.
		FPointerArchive archive (&stream, false);
		EXPECT_EQ (archive.getVersion (), 0);
		TRefHolder<CmObject> a (archive.readObject ("PaValue"), false);
		TRefHolder<CmObject> b (archive.readObject ("PaValue"), false);
		TRefHolder<CmObject> again (archive.readObject ("PaValue"), false);
		ASSERT_TRUE (a && b && again);
		EXPECT_EQ (as<PaValue> (a)->value, 5);
		EXPECT_EQ (as<PaValue> (b)->value, 6);
		EXPECT_EQ (as<PaValue> (a)->seenVersion, 2);
		EXPECT_EQ (again.get (), a.get ());
		// Two for the caller and one the archive holds for the pass.
		EXPECT_EQ (a->getRefCount (), 3);
		// The stored null: the same result as a failed read, but with error 0, so callers have to
		// look at the error to tell them apart.
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		EXPECT_EQ (archive.getError (), 0);
		EXPECT_EQ (archive.getVersion (), 0);
		// The stored version 2 is visible to the object while it reads itself, through getVersion;
		// asked by class name afterwards, the archive answers 0.
		EXPECT_EQ (archive.getClassVersion ("PaValue"), 0);
		EXPECT_FALSE (archive.retainObject (a));
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		EXPECT_EQ (archive.getError (), -100);  // past the end
	}
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

TEST (FPointerArchive, NestedObjectsSeeTheirOwnVersionAndCyclesComeBack)
{
	TRefHolder<PaNode> a (new PaNode (1), false);
	TRefHolder<PaNode> b (new PaNode (2, a), false);
	// The class is entry 1, a is 2 and b is 3, so b's child is written as the number 2 while a is
	// still being written. An object must therefore have its number before its contents go out.
	a->child = b.get ();  // a cycle
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (a));
	}
	// Without this the two nodes would hold each other and never be freed.
	a->child = nullptr;

	stream.rewind ();
	FPointerArchive archive (&stream, false);
	TRefHolder<CmObject> read (archive.readObject ("PaNode"), false);
	ASSERT_TRUE (read);
	PaNode* first = as<PaNode> (read);
	ASSERT_TRUE (first->child && first->child->isA ("PaNode"));
	PaNode* second = as<PaNode> (first->child);
	EXPECT_EQ (first->value, 1);
	EXPECT_EQ (second->value, 2);
	// The reader must enter an object in its table before reading its contents, or number 2 would
	// name nothing at this point.
	EXPECT_EQ (second->child.get (), first);
	EXPECT_EQ (first->seenVersion, 0);
	EXPECT_EQ (first->versionAfterChild, 0);
	second->child = nullptr;  // break the cycle
}

TEST (FPointerArchive, WithoutSharingObjectsTakeNoNumber)
{
	// The value is written twice in full, as 9 and 9, and takes no number. The class is entry 1,
	// so shared becomes 2 and its second write is just that number.
	TRefHolder<PaValue> value (new PaValue (9), false);
	TRefHolder<PaValue> shared (new PaValue (4), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (value, false));
		ASSERT_TRUE (archive.writeObject (value, false));
		ASSERT_TRUE (archive.writeObject (shared, true));
		ASSERT_TRUE (archive.writeObject (shared, true));
		EXPECT_EQ (archive.findNumber (value), 0);
		EXPECT_EQ (archive.findNumber (shared), 2);
	}
	EXPECT_EQ (hexOf (stream), squeeze ("ffffffff 08000000 506156616c756500 0200 09000000"
	                                    "01000080 09000000 01000080 04000000 02000000"));

	stream.rewind ();
	FPointerArchive archive (&stream, false);
	// The reader passes the same flags in the same order as the writer, so that both count alike
	// and number 2 means the third object on either side.
	TRefHolder<CmObject> a (archive.readObject ("PaValue", false), false);
	TRefHolder<CmObject> b (archive.readObject ("PaValue", false), false);
	TRefHolder<CmObject> c (archive.readObject ("PaValue", true), false);
	TRefHolder<CmObject> d (archive.readObject ("PaValue", true), false);
	ASSERT_TRUE (a && b && c && d);
	EXPECT_NE (a.get (), b.get ());
	EXPECT_EQ (a->getRefCount (), 1);  // the archive holds only shared objects
	EXPECT_EQ (c.get (), d.get ());
}

TEST (FPointerArchive, AClassEntryTakesANumber)
{
	TRefHolder<PaValue> value (new PaValue (3), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		// The first call writes the definition as entry 1, the second only a reference to it,
		// 0x80000001. PaValue then becomes entry 2 and the value 3, so a class written alone
		// shifts the numbers after it.
		ASSERT_TRUE (archive.writeClass (&PaNode::metaClass));
		ASSERT_TRUE (archive.writeClass (&PaNode::metaClass));
		ASSERT_TRUE (archive.writeObject (value));
		ASSERT_TRUE (archive.writeObject (value));
	}
	EXPECT_EQ (hexOf (stream), squeeze ("ffffffff 07000000 50614e6f646500 0000 01000080"
	                                    "ffffffff 08000000 506156616c756500 0200 03000000 03000000"));

	stream.rewind ();
	FPointerArchive archive (&stream, false);
	EXPECT_EQ (archive.readClass (), &PaNode::metaClass);
	EXPECT_EQ (archive.readClass (), &PaNode::metaClass);
	TRefHolder<CmObject> first (archive.readObject (nullptr), false);
	TRefHolder<CmObject> second (archive.readObject (nullptr), false);
	ASSERT_TRUE (first);
	EXPECT_EQ (first.get (), second.get ());
}

//------------------------------------------------------------------------------
// Classes that cannot be supplied

TEST (FPointerArchive, AnUnknownClassReadsAsNullEveryTimeItIsNamed)
{
	TRefHolder<PaUnknown> unknown (new PaUnknown, false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (unknown, false));
		ASSERT_TRUE (archive.writeObject (unknown, false));
	}
	stream.rewind ();
	FPointerArchive archive (&stream, false);
	// PaUnknown stores no data, so the next record starts right behind its class entry and can
	// still be read after the refusal.
	EXPECT_EQ (archive.readObject (nullptr, false), nullptr);
	EXPECT_EQ (archive.getError (), -99);
	EXPECT_EQ (archive.readObject (nullptr, false), nullptr);  // by class reference
	EXPECT_EQ (archive.getError (), -99);
}

TEST (FPointerArchive, AClassThatCannotBeCreatedStillTakesItsNumber)
{
	// Borrows the abstract class's record, because the writer asks getMetaClass for the name to
	// store. This puts an entry into the data that no reader can create.
	struct AbstractWriter: PaEmpty
	{
		MetaClass* getMetaClass () override { return &PaAbstract::metaClass; }
	};
	TRefHolder<AbstractWriter> abstract (new AbstractWriter, false);
	TRefHolder<PaValue> value (new PaValue (8), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (abstract));
		ASSERT_TRUE (archive.writeObject (value));
		ASSERT_TRUE (archive.writeObject (value));
		EXPECT_EQ (archive.findNumber (value), 4);
	}
	stream.rewind ();
	FPointerArchive archive (&stream, false);
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), 0);
	// PaAbstract is entry 1 and its missing object 2, PaValue is 3 and the value 4. If the reader
	// did not count the object it could not make, the stored 4 would not lead back to this value.
	TRefHolder<CmObject> first (archive.readObject ("PaValue"), false);
	TRefHolder<CmObject> again (archive.readObject ("PaValue"), false);
	ASSERT_TRUE (first);
	EXPECT_EQ (again.get (), first.get ());
}

TEST (FPointerArchive, AnObjectOfAnotherClassIsRefusedAndItsNumberNamesNothing)
{
	int32 aliveBefore = PaValue::alive;
	TRefHolder<PaValue> value (new PaValue (8), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (value));
		ASSERT_TRUE (archive.writeObject (value));
		ASSERT_TRUE (archive.writeObject (value));
	}
	// Released now so that the final count sees only objects made by reading.
	value = nullptr;
	stream.rewind ();
	{
		FPointerArchive archive (&stream, false);
		TRefHolder<CmObject> good (archive.readObject ("PaValue"), false);
		ASSERT_TRUE (good);
		// The number 2 is valid, but it names a PaValue, which is no PaNode. The refusal uses up
		// this record and leaves the entry intact.
		EXPECT_EQ (archive.readObject ("PaNode"), nullptr);  // a reference of another class
		EXPECT_EQ (archive.getError (), -99);
		// A base class is accepted as the expected class, and the success clears the -99 of the
		// call before.
		TRefHolder<CmObject> same (archive.readObject ("CmObject"), false);
		EXPECT_EQ (same.get (), good.get ());
		EXPECT_EQ (archive.getError (), 0);
	}

	// A record of another class: the object is gone, and so is its number.
	FMemoryStream refused;
	load (refused, "ffffffff 08000000 5061456d70747900 0000"  // class 1 "PaEmpty", object 2
	               "02000000");                               // object 2 again
	FPointerArchive archive (&refused, false);
	EXPECT_EQ (archive.readObject ("PaValue"), nullptr);
	EXPECT_EQ (archive.getError (), -99);
	// The caller accepts any class this time, yet number 2 stays empty because its object was
	// refused when it was read.
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), -99);
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

// Numbers in the data are checked against what they name: a class number is
// no object, an object number no class, and numbers past the table name nothing.
TEST (FPointerArchive, ForgedNumbersNameNothing)
{
	struct Case
	{
		const char* data;
		const char* note;
	};
	// Numbers are stored low byte first, so 02000080 is 0x80000002: the top bit marks a class
	// reference and the rest is entry 2. In the first four cases PaEmpty is entry 1 and its object
	// 2, and the last four bytes are a second record with the forged number.
	const Case cases[] = {
	    {"ffffffff 08000000 5061456d70747900 0000 01000000", "an object reference to class 1"},
	    {"ffffffff 08000000 5061456d70747900 0000 07000000", "an object reference past the table"},
	    {"ffffffff 08000000 5061456d70747900 0000 ffffff7f", "the largest object reference"},
	    {"ffffffff 08000000 5061456d70747900 0000 02000080", "a class reference to object 2"},
	    {"00000080", "a class reference to entry 0"},
	    {"09000080", "a class reference past the table"},
	    {"ffffffff 00000000", "a definition without a name"},
	};
	for (const Case& c : cases)
	{
		FMemoryStream stream;
		load (stream, c.data);
		FPointerArchive archive (&stream, false);
		CmObject* object = archive.readObject (nullptr);
		// Where the data opens with a valid object, that one is released and the forged record is
		// read next; the other cases fail on the first read already.
		if (object && archive.getError () == 0)
		{
			object->release ();
			object = archive.readObject (nullptr);
		}
		EXPECT_EQ (object, nullptr) << c.note;
		EXPECT_EQ (archive.getError (), -99) << c.note;
	}
}

TEST (FPointerArchive, AFailedReadFailsTheArchiveAndLeavesNoDanglingEntry)
{
	int32 aliveBefore = PaValue::alive;
	// Node 2 fails after reading its child, which refers back to node 2.
	FMemoryStream stream;
	load (stream, "ffffffff 07000000 50614e6f646500 0000 ffffffff"  // class 1 "PaNode", object 2 (-1)
	              "01000080 05000000 02000000"                      // object 3 (5) whose child is object 2
	              "02000000");                                      // object 2 again
	{
		FPointerArchive archive (&stream, false);
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		EXPECT_EQ (archive.getError (), -100);
		// The failure is final: the data still holds a reference to object 2, but the archive no
		// longer serves it.
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		EXPECT_EQ (archive.getError (), -100);
	}
	// The cycle keeps the two alive, as any cycle of references does: the
	// failed node was released, never deleted under the child holding it.
	EXPECT_EQ (PaValue::alive, aliveBefore + 2);
	// The child was the last node created, so lastMade leads to it. No false here: the holder adds
	// a reference of its own to an object that others already hold.
	TRefHolder<PaNode> child (PaNode::lastMade);
	ASSERT_TRUE (child->child && child->child->isA ("PaNode"));
	EXPECT_EQ (as<PaNode> (child->child)->value, PaNode::kFailAfterChild);
	EXPECT_EQ (as<PaNode> (child->child)->child.get (), child.get ());
	// Letting go of the failed node drops its last reference, and its destruction releases the
	// child in turn. The holder keeps the child alive through this, and the next line frees it.
	child->child = nullptr;
	child = nullptr;
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

TEST (FPointerArchive, AnObjectItsReaderDroppedStaysValidForLaterReferences)
{
	int32 aliveBefore = PaValue::alive;
	TRefHolder<PaValue> value (new PaValue (12), false);
	TRefHolder<PaDropper> dropper (new PaDropper, false);
	dropper->child = value;
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (dropper));
		// The dropper is object 2 and the value 4, so this second write is only the number 4,
		// which the reader must resolve after the dropper has released its copy.
		ASSERT_TRUE (archive.writeObject (value));
	}
	value = nullptr;
	stream.rewind ();
	{
		FPointerArchive archive (&stream, false);
		TRefHolder<CmObject> read (archive.readObject ("PaDropper"), false);
		ASSERT_TRUE (read);
		TRefHolder<CmObject> later (archive.readObject ("PaValue"), false);
		ASSERT_TRUE (later);
		EXPECT_EQ (as<PaValue> (later)->value, 12);
	}
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

TEST (FPointerArchive, WithAnAllowListOnlyAdmittedClassesAreCreated)
{
	static const char8* const admitted[] = {"PaNode", nullptr};
	static const CmClassAllowList allowList (admitted);

	TRefHolder<PaValue> value (new PaValue (1), false);
	TRefHolder<PaNode> node (new PaNode (2, value), false);
	FMemoryStream stream;
	{
		FPointerArchive archive (&stream, true);
		ASSERT_TRUE (archive.writeObject (node));
	}
	stream.rewind ();
	// Counted while the written node and its value are alive; both live to the end of the test, so
	// the final comparison concerns only objects that were read.
	int32 aliveBefore = PaValue::alive;
	{
		FPointerArchive archive (&stream, false);
		archive.setAllowList (&allowList);
		TRefHolder<CmObject> read (archive.readObject (nullptr), false);
		ASSERT_TRUE (read);
		// The refused child costs only itself: the node is still returned, with an empty child.
		EXPECT_EQ (as<PaNode> (read)->child.get (), nullptr);
		EXPECT_EQ (archive.getError (), -99);  // left by the refused child
	}
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

namespace {

// Remembers the errors an archive reports.
class ErrorLog: public IArchiveErrorListener
{
public:
	// A null text is stored as an empty string, since building a std::string from null is
	// undefined.
	void reportError (int32 code, const char8* text) override { entries.emplace_back (code, text ? text : ""); }
	std::vector<std::pair<int32, std::string>> entries;
};

// Arrays, each holding the next, levels deep: 14 bytes a level.
void loadNestedArrays (FMemoryStream& stream, int32 levels)
{
	// Writes the low byte first whatever the byte order of the machine, to match the archive's
	// format.
	auto int32Of = [&] (uint32 value) {
		uint8 bytes[4] = {uint8 (value), uint8 (value >> 8), uint8 (value >> 16), uint8 (value >> 24)};
		stream.writeRaw (bytes, 4);
	};
	for (int32 level = 0; level < levels; level++)
	{
		if (level == 0)
		{
			// Only the first level defines the class, with a length of 8 that counts the seven
			// letters of the name and its closing zero. That makes it 28 bytes long, while later
			// levels refer to class 1 and take 14.
			int32Of (0xFFFFFFFFu);
			int32Of (8);
			stream.writeRaw ("CmArray", 8);
			stream.writeRaw ("\0\0", 2);  // version
		}
		else
			int32Of (0x80000001u);  // class 1
		int32Of (10);               // grow step
		stream.writeRaw ("\1\0", 2);  // owning
		// The element count: 1 when another level follows as the element, 0 for the innermost. Two
		// levels give the counts 1 and 0.
		int32Of (level + 1 < levels ? 1 : 0);
	}
	stream.rewind ();
}

} // namespace

// Each level is a call deeper: a document of nested arrays a few bytes each
// would run the stack out. Past the bound nothing is made and nothing after
// it can be read.
TEST (FPointerArchive, ObjectsNestedTooDeepFailTheArchive)
{
	// The first two cases sit on either side of the bound, so a limit off by one shows. The last
	// is about 1.4 MB of data, which must be refused at the bound and not by running out of stack.
	const struct
	{
		int32 levels;
		bool read;
	} cases[] = {
	    {FPointerArchive::kMaxDepth, true},
	    {FPointerArchive::kMaxDepth + 1, false},
	    {100000, false},
	};
	for (const auto& c : cases)
	{
		FMemoryStream stream;
		loadNestedArrays (stream, c.levels);
		ErrorLog log;
		FPointerArchive archive (&stream, false, &log);
		TRefHolder<CmObject> read (archive.readObject (nullptr), false);
		if (c.read)
		{
			EXPECT_TRUE (read && read->isA ("CmArray")) << c.levels;
			EXPECT_EQ (archive.getError (), 0) << c.levels;
			continue;
		}
		EXPECT_FALSE (read) << c.levels;
		EXPECT_EQ (archive.getError (), -100) << c.levels;
		using Entry = std::pair<int32, std::string>;
		// An empty log gives a blank entry, so a missing report fails the comparison instead of
		// indexing past the end.
		const Entry first = log.entries.empty () ? Entry () : log.entries[0];
		EXPECT_EQ (first, Entry (-100, "CmArray")) << c.levels;
		EXPECT_EQ (archive.readObject (nullptr), nullptr) << c.levels;
	}
}

namespace {

// A chain of nodes, levels deep, each holding the next.
TRefHolder<CmObject> paChain (int32 levels)
{
	// Built from the inside out: for 3 levels it makes node 3, then 2 holding 3, then 1 holding 2.
	// Each new node takes its own reference to the old top before adopt replaces it. Zero levels
	// give null.
	TRefHolder<CmObject> top;
	for (int32 level = levels; level > 0; level--)
		top.adopt (new PaNode (level, top));
	return top;
}

// Counts nodes down to the first null child, 0 for null. Each link is cast unchecked and a cycle
// would never end, so it is only for plain chains of PaNode.
int32 paChainLength (CmObject* node)
{
	int32 levels = 0;
	for (; node; node = static_cast<PaNode*> (node)->child.get ())
		levels++;
	return levels;
}

} // namespace

// What the reader refuses is never written: a save of a document nested
// deeper fails (and so keeps the file it would replace), naming the class.
TEST (FPointerArchive, WritingStopsAtTheDepthTheReaderTakes)
{
	for (int32 levels : {FPointerArchive::kMaxDepth - 1, FPointerArchive::kMaxDepth, FPointerArchive::kMaxDepth + 1,
	                     300})
	{
		SCOPED_TRACE (levels);
		// The expectation follows from the reader's constant, so writer and reader are held to the
		// same bound.
		const bool readable = levels <= FPointerArchive::kMaxDepth;
		TRefHolder<CmObject> top = paChain (levels);
		FMemoryStream stream;
		ErrorLog log;
		{
			FPointerArchive archive (&stream, true, &log);
			EXPECT_EQ (archive.writeObject (top), readable);
			EXPECT_EQ (archive.getError (), readable ? 0 : -100);
		}
		if (!readable)
		{
			using Entry = std::pair<int32, std::string>;
			EXPECT_EQ (log.entries.empty () ? Entry () : log.entries[0], Entry (-100, "PaNode"));
			continue;
		}
		stream.rewind ();
		FPointerArchive reader (&stream, false);
		TRefHolder<CmObject> read (reader.readObject (nullptr), false);
		EXPECT_EQ (reader.getError (), 0);
		// Counting the links shows that a chain just at the bound comes back complete and not cut
		// short.
		EXPECT_EQ (paChainLength (read), levels);
	}
}

//------------------------------------------------------------------------------
// Writing failures and wrong directions

TEST (FPointerArchive, AFailedWriteFailsTheEntryAndTheArchive)
{
	TRefHolder<PaFailingWrite> failing (new PaFailingWrite (1), false);
	TRefHolder<PaValue> value (new PaValue (2), false);
	FMemoryStream stream;
	FPointerArchive archive (&stream, true);
	EXPECT_FALSE (archive.writeObject (failing));
	EXPECT_EQ (archive.getError (), -100);
	// This value could be written by itself; it is refused because the archive has already failed,
	// and class entries are refused likewise.
	EXPECT_FALSE (archive.writeObject (value));
	EXPECT_FALSE (archive.writeClass (&PaValue::metaClass));

	// A container passes the failure of a nested object on.
	TRefHolder<PaNode> node (new PaNode (3, failing), false);
	FMemoryStream other;
	// A fresh archive, since the first one would refuse the node before reaching its failing
	// child.
	FPointerArchive second (&other, true);
	EXPECT_FALSE (second.writeObject (node));
	EXPECT_EQ (second.getError (), -100);
}

TEST (FPointerArchive, EachArchiveGoesOneWayOnly)
{
	TRefHolder<PaValue> value (new PaValue (2), false);
	FMemoryStream stream;
	load (stream, kGoldenNumbers);
	FPointerArchive reader (&stream, false);
	EXPECT_FALSE (reader.writeObject (value));
	EXPECT_FALSE (reader.writeClass (&PaValue::metaClass));
	EXPECT_EQ (reader.findNumber (value), 0);

	FMemoryStream empty;
	FPointerArchive writer (&empty, true);
	EXPECT_EQ (writer.readObject (nullptr), nullptr);
	EXPECT_EQ (writer.readClass (), nullptr);
	// The refused reads also left the writer's stream untouched.
	EXPECT_EQ (empty.getSize (), 0);
}

// Any bytes at all: every object comes back alive or not at all, and the
// archive frees what it holds.
TEST (FPointerArchive, SurvivesRandomData)
{
	int32 aliveBefore = PaValue::alive;
	// A fixed seed makes each run use the same data, so a failure can be repeated.
	std::mt19937 random (20240611);
	// A dropper holding a value in front, so that random numbers meet real
	// entries of both kinds.
	const std::string prefix = squeeze ("ffffffff 0a000000 50614472 6f707065 7200 0000"
	                                    "ffffffff 08000000 506156616c756500 0200 05000000");
	for (int round = 0; round < 2000; round++)
	{
		std::string hex = prefix;
		int length = static_cast<int> (random () % 40);
		for (int i = 0; i < length; i++)
		{
			// Picked to form meaningful numbers often: small values hit table entries, 80 as the
			// high byte makes class references, and four times ff starts a definition.
			static const char* const choices[] = {"00", "01", "02", "03", "04", "80", "ff", "7f", "05"};
			hex += choices[random () % 9];
		}
		FMemoryStream stream;
		load (stream, hex.c_str ());
		FPointerArchive archive (&stream, false);
		// -99 does not stop the loop, because the archive stays usable after it and the next bytes
		// are worth trying. Six reads at most keep each round short.
		for (int i = 0; i < 6 && archive.getError () != -100; i++)
			if (CmObject* object = archive.readObject (nullptr, random () % 2 == 0))
			{
				// Calls into the object, so that one already freed is likely to show up here and
				// not only in the final count.
				EXPECT_TRUE (object->isKindOf ("CmObject"));
				object->release ();
			}
	}
	EXPECT_EQ (PaValue::alive, aliveBefore);
}

//------------------------------------------------------------------------------
// The writer's number table

TEST (FPointer, ComparesFullAddresses)
{
	struct Case
	{
		uintptr_t self;
		uintptr_t other;
		int32 expected;
	};
	// On 32-bit platforms this is 0, and the last case then compares two equal addresses and
	// expects 0.
	const uintptr_t high = sizeof (void*) > 4 ? static_cast<uintptr_t> (UINT64_C (1) << 32) : 0;
	// The case with 0x80000000 would turn out negative if compared as signed 32-bit numbers, and
	// the last one would look equal if only the low 32 bits were compared.
	const Case cases[] = {
	    {0x1000, 0x2000, -1},
	    {0x2000, 0x1000, 1},
	    {0x1000, 0x1000, 0},
	    {0x80000000u, 0x10, 1},  // unsigned
	    {high + 0x10, 0x10, high ? 1 : 0},
	};
	for (const Case& c : cases)
	{
		// The addresses are made up and must only be compared, never followed.
		FPointer self (reinterpret_cast<const void*> (c.self));
		FPointer other (reinterpret_cast<const void*> (c.other));
		EXPECT_EQ (self.compare (&other), c.expected) << std::hex << c.self << " " << c.other;
	}
	FIndex index (3);
	FPointer any (nullptr);
	// An index is no pointer, so there is no address to compare; the fixed -1 gives the mixed case
	// a defined answer.
	EXPECT_EQ (any.compare (&index), -1);
}

TEST (FPointer, ClonesKeepTheirValues)
{
	int32 target = 0;
	FPointer pointer (&target);
	TRefHolder<CmObject> copy (pointer.clone (), false);
	ASSERT_TRUE (copy && copy->isA ("FPointer"));
	EXPECT_EQ (as<FPointer> (copy)->getPointer (), &target);
	// The copy holds the same address yet is not equal, so only compare finds a pointer by its
	// address; isEqual finds just the object itself.
	EXPECT_FALSE (copy->isEqual (&pointer));  // identity, as CmObject

	FIndex index (42);
	TRefHolder<CmObject> indexCopy (index.clone (), false);
	ASSERT_TRUE (indexCopy && indexCopy->isA ("FIndex"));
	EXPECT_EQ (as<FIndex> (indexCopy)->getNumber (), 42);
	EXPECT_TRUE (indexCopy->isKindOf ("CmObject"));
}
