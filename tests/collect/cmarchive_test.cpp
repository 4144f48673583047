/*
 * Puts an object archive through writing and reading: small stored classes, some with deliberate
 * quirks, go to a memory stream, the bytes are compared with hex texts, and those or hand-made
 * bytes are read back. Many reading tests let one record go wrong and then read the next, which
 * shows that the position was put right. The live-object count in ArValue, shared with the classes
 * derived from it, shows whether refused or failed reads left objects behind. The later tests save
 * through archive files, with a fixture that points the default data and program folders into a
 * private folder.
 */
#include "collect/cmarchive.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmobject.h"
#include "storage/ffiletype.h"
#include "savefaults.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

//------------------------------------------------------------------------------
// Stored classes

// One int32; counts its live objects and remembers the version it was read with.
class ArValue: public CmObject
{
public:
	DECLARE_CMCLASS (ArValue, CmObject)

	explicit ArValue (int32 value = 0) : value (value) { alive++; }
	// Together with the constructor this keeps the count exact. Tests take the count before a read
	// and compare it afterwards, so a leaked or wrongly created object shows up as a difference.
	~ArValue () override { alive--; }

	bool readFromStream (CmObjectArchive& archive) override
	{
		// The archive's version belongs to the class named by the record being read, not to this
		// base part. An ArNode that reads its value through this method therefore sees 2, while a
		// plain ArValue sees 1.
		seenVersion = archive.getVersion ();
		return archive.getStream ()->readInt32 (value);
	}
	bool writeToStream (CmObjectArchive& archive) override { return archive.getStream ()->writeInt32 (value); }

	int32 value;
	// -1 means not read yet; a stored version of 0 stays distinguishable from that.
	int32 seenVersion = -1;
	static inline int32 alive = 0;
};
// The last argument is the stored version, 1, which appears in the bytes as 0100. The parent
// record makes the archive write a definition of CmObject ahead of this class's own.
MetaClass ArValue::metaClass ("ArValue", &createFObject<ArValue>, nullptr, &CmObject::metaClass, 1);

// A value and one nested object. Reading a value of kFailAfterChild fails once
// the child has been read.
class ArNode: public ArValue
{
public:
	DECLARE_CMCLASS (ArNode, ArValue)

	static constexpr int32 kFailAfterChild = -1;

	// The holder takes a reference of its own. A caller that passes a freshly made child still
	// owns the creation reference and has to release it, as the tests do right after construction.
	explicit ArNode (int32 value = 0, CmObject* child = nullptr) : ArValue (value), child (child) {}

	bool readFromStream (CmObjectArchive& archive) override
	{
		// The value must come before the child, in the order writeToStream uses, since nothing in
		// the data marks the two parts.
		if (!ArValue::readFromStream (archive))
			return false;
		// The reference that readObject returns passes to the holder without a further addRef.
		// Null is a valid result here: it stands for a stored null as well as for a child that was
		// skipped.
		child.adopt (archive.readObject (nullptr));
		// Reading the child switches the archive to the child's class version. This second look
		// shows whether the outer version came back: for the golden graph it must be 2 again, not
		// the 1 of the nested ArValue.
		versionAfterChild = archive.getVersion ();
		// The failure comes this late on purpose: by now the child has been read and may hold a
		// reference back to this node, which the cycle test relies on.
		return value != kFailAfterChild;
	}
	bool writeToStream (CmObjectArchive& archive) override
	{
		// A value that could not be written ends the method before the child, so the failure is
		// passed up at once.
		return ArValue::writeToStream (archive) && archive.writeObject (child);
	}

	TRefHolder<CmObject> child;
	int32 versionAfterChild = -1;
};
// Version 2 differs from ArValue's 1, so a test can tell whose version the archive reported.
MetaClass ArNode::metaClass ("ArNode", &createFObject<ArNode>, nullptr, &ArValue::metaClass, 2);

// Stored under a class the registry does not know.
class ArUnknown: public ArNode
{
public:
	DECLARE_CMCLASS (ArUnknown, ArNode)
	using ArNode::ArNode;
};
// With no parent record given, no base definitions precede this class in the stream. The first
// definitions of ArValue and CmObject can thus end up inside the data of an ArUnknown, which a
// test below uses.
MetaClass ArUnknown::metaClass ("ArUnknown", nullptr);

// Known to the registry, but abstract: it cannot be created.
class ArAbstract: public ArValue
{
public:
	DECLARE_CMCLASS (ArAbstract, ArValue)
	using ArValue::ArValue;
};
// The null create function is what makes the class abstract. The name is still found, so reading
// ends with the object-failed code, not with the unknown-class one.
MetaClass ArAbstract::metaClass ("ArAbstract", nullptr, nullptr, &ArValue::metaClass);

// Stored under a class whose create function makes no CmObject.
FUnknown* createForeign ()
{
	// An FObject is a real object but not a CmObject, so creation succeeds and the archive has to
	// turn the result down afterwards.
	return new FObject;
}
MetaClass foreignRecord ("ArForeign", &createForeign, nullptr, &CmObject::metaClass);

// Writes ArValue data under the foreign record's name. The archive takes the stored class from
// getMetaClass, so overriding that is enough to put a different class name into the data.
class ArForeignWriter: public ArValue
{
public:
	using ArValue::ArValue;
	MetaClass* getMetaClass () override { return &foreignRecord; }
};

// Known under an alias as well, which stored data may name.
class ArAliased: public ArValue
{
public:
	DECLARE_CMCLASS (ArAliased, ArValue)
	using ArValue::ArValue;
};
MetaClass ArAliased::metaClass ("ArAliased", &createFObject<ArAliased>, nullptr, &ArValue::metaClass);
// A second record for the same class under another name. Data naming ArAliasName yields an
// ArAliased object, yet an allow-list treats the two names separately.
MetaClass aliasRecord (ArAliased::metaClass, "ArAliasName");

// Stores its value under the alias name, which gives the tests data that names the alias without
// building the bytes by hand.
class ArAliasWriter: public ArValue
{
public:
	using ArValue::ArValue;
	MetaClass* getMetaClass () override { return &aliasRecord; }
};

// Writes three values and reads one, or writes one and reads three.
class ArShortReader: public ArValue
{
public:
	DECLARE_CMCLASS (ArShortReader, ArValue)
	using ArValue::ArValue;
	bool writeToStream (CmObjectArchive& archive) override
	{
		// Three int32 make a record of 12 bytes. The inherited reading takes 4, so the archive has
		// to move 8 bytes ahead to reach the next entry.
		return archive.getStream ()->writeInt32 (value) && archive.getStream ()->writeInt32 (111)
		       && archive.getStream ()->writeInt32 (222);
	}
};
MetaClass ArShortReader::metaClass ("ArShortReader", &createFObject<ArShortReader>, nullptr, &ArValue::metaClass);

// Writes one int32 and reads three, the reverse of ArShortReader: its record is 4 bytes long, and
// reading it runs 8 bytes into what follows.
class ArLongReader: public ArValue
{
public:
	DECLARE_CMCLASS (ArLongReader, ArValue)
	using ArValue::ArValue;
	bool readFromStream (CmObjectArchive& archive) override
	{
		// The two numbers are thrown away; reading them serves to move the stream past the end of
		// the record.
		int32 extra[2];
		return ArValue::readFromStream (archive) && archive.getStream ()->readInt32Array (extra, 2);
	}
};
MetaClass ArLongReader::metaClass ("ArLongReader", &createFObject<ArLongReader>, nullptr, &ArValue::metaClass);

// A value and two nested objects; counts the objects it has read.
class ArPair: public ArValue
{
public:
	DECLARE_CMCLASS (ArPair, ArValue)
	using ArValue::ArValue;

	bool readFromStream (CmObjectArchive& archive) override
	{
		if (!ArValue::readFromStream (archive))
			return false;
		// Both children are read even when the first comes back null, so a refused child does not
		// end the reading of the pair.
		for (auto* child : {&first, &second})
		{
			child->adopt (archive.readObject (nullptr));
			// Counts attempts, null results included. The cap ends a runaway read after a million
			// attempts, so that a reader which lets children lie outside their parent fails the
			// test instead of hanging it.
			if (++reads > 1000000)
				return false;
		}
		return true;
	}

	TRefHolder<CmObject> first, second;
	// Shared by all pairs and not reset by reading, so a test sets it to 0 first.
	static inline int32 reads = 0;
};
MetaClass ArPair::metaClass ("ArPair", &createFObject<ArPair>, nullptr, &ArValue::metaClass);

class ArFailingWrite: public ArValue
{
public:
	DECLARE_CMCLASS (ArFailingWrite, ArValue)
	using ArValue::ArValue;
	bool writeToStream (CmObjectArchive& archive) override
	{
		// The value is written before the failure is returned, so bytes of the broken record are
		// already in the stream. The archive learns of the problem from the result alone.
		ArValue::writeToStream (archive);
		return false;
	}
};
MetaClass ArFailingWrite::metaClass ("ArFailingWrite", &createFObject<ArFailingWrite>, nullptr, &ArValue::metaClass);

// Writes and reads nothing: its record is a class part and a length of 0.
class ArSilent: public CmObject
{
public:
	DECLARE_CMCLASS (ArSilent, CmObject)
	bool readFromStream (CmObjectArchive&) override { return true; }
	bool writeToStream (CmObjectArchive&) override { return true; }
};
// No version is given here, and the stored definition shows 0000 for it.
MetaClass ArSilent::metaClass ("ArSilent", &createFObject<ArSilent>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// Helpers

struct Reports: IArchiveErrorListener
{
	// A null text is stored as "(none)", because a std::string cannot be made from a null pointer.
	// The tests can then compare reports without a text like the others.
	void reportError (int32 code, const char8* text) override { list.push_back ({code, text ? text : "(none)"}); }
	std::vector<std::pair<int32, std::string>> list;
};

// Turns the whole content into hex, wherever the stream's position is. The high half of a byte
// comes first, so 0x2a gives "2a".
std::string hexOf (const FMemoryStream& stream)
{
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	auto* bytes = static_cast<const uint8*> (stream.getData ());
	for (int64 i = 0; i < stream.getSize (); i++)
	{
		hex += digits[bytes[i] >> 4];
		hex += digits[bytes[i] & 15];
	}
	return hex;
}

// Drops the spaces that group expected bytes into fields, so a readable text can be compared with
// the unbroken output of hexOf.
std::string squeeze (const char* hex)
{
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
	// Takes two digits at a time. The bound i + 1 leaves out a single digit at the end, so substr
	// does not return half a byte.
	for (size_t i = 0; i + 1 < digits.size (); i += 2)
	{
		// std::stoi throws on a pair that does not start with a hex digit, so a mistyped text ends
		// the test. The pairs keep their order: "feffffff" becomes fe ff ff ff, which is -2 in a
		// little-endian stream.
		uint8 byte = static_cast<uint8> (std::stoi (digits.substr (i, 2), nullptr, 16));
		stream.writeRaw (&byte, 1);
	}
	// An archive counts offsets from where the stream stands when it is made, so the loaded bytes
	// have to start at the current position.
	stream.rewind ();
}

// An unchecked cast: the caller must already know the class, from isA or from the data it wrote. A
// null pointer stays null.
template <class T>
T* as (CmObject* object)
{
	return static_cast<T*> (object);
}

// A node (7) holding a value (5), the same value once more, and null.
// Definitions: ArValue at 0 (a base of ArNode), CmObject at 18, ArNode at 37.
const char* const kGoldenGraph =
    "feffffff 08000000 417256616c756500 0100"      // -2 "ArValue" version 1
    "feffffff 09000000 436d4f626a65637400 0000"    // -2 "CmObject" version 0
    "ffffffff 07000000 41724e6f646500 0200"        // -1 "ArNode" version 2
    "10000000 07000000"                            // length 16 at offset 54; value 7
    "00000080 04000000 05000000"                   // class ArValue by reference; length 4 at 66; value 5
    "42000000"                                     // the value again: a reference to offset 66
    "00000000";                                    // null

// ASSERT_TRUE returns from this helper alone, not from the test that called it, and needs a
// function returning void. A caller goes on after a failure here and notices it in its own
// comparisons.
void writeGoldenGraph (CmObjectArchive& archive)
{
	TRefHolder<ArValue> leaf (new ArValue (5), false);
	// The leaf is held twice, by the node and by the local holder. Writing it after the node
	// therefore meets an object that already has a record and must give a reference.
	TRefHolder<ArNode> node (new ArNode (7, leaf), false);
	ASSERT_TRUE (archive.writeObject (node));
	ASSERT_TRUE (archive.writeObject (leaf));
	ASSERT_TRUE (archive.writeObject (nullptr));
}

} // namespace

//------------------------------------------------------------------------------
// Writing and reading a graph

TEST (CmOffsetArchive, WritesTheGoldenBytesOfASmallGraph)
{
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		writeGoldenGraph (archive);
		EXPECT_EQ (archive.getError (), 0);
	}
	EXPECT_EQ (hexOf (stream), squeeze (kGoldenGraph));
}

TEST (CmOffsetArchive, ReadsTheGoldenGraphBackWithSharedObjectsAndVersions)
{
	// Taken before anything is read, and compared once the archive and the holders are gone, so a
	// reference too many on the shared value shows as a leak.
	int32 aliveBefore = ArValue::alive;
	FMemoryStream stream;
	load (stream, kGoldenGraph);
	{
		CmOffsetArchive archive (&stream, false, nullptr);
		// Outside the reading of an object the version is 0; it must be 0 again after the last
		// read.
		EXPECT_EQ (archive.getVersion (), 0);

		// The expected class may be a base of the stored one: an ArNode satisfies "ArValue".
		TRefHolder<CmObject> first (archive.readObject ("ArValue"), false);
		ASSERT_TRUE (first && first->isA ("ArNode"));
		ArNode* node = as<ArNode> (first);
		EXPECT_EQ (node->value, 7);
		EXPECT_EQ (node->seenVersion, 2);
		EXPECT_EQ (node->versionAfterChild, 2);  // restored after the nested read
		ASSERT_TRUE (node->child && node->child->isA ("ArValue"));
		EXPECT_EQ (as<ArValue> (node->child)->value, 5);
		EXPECT_EQ (as<ArValue> (node->child)->seenVersion, 1);

		TRefHolder<CmObject> second (archive.readObject (nullptr), false);
		// The entry here is the reference 0x42, which is 66, the offset of the value's length
		// field. It resolves to the object already made for the node's child, not to a copy.
		EXPECT_EQ (second.get (), node->child.get ());
		// The archive's, the node's and the caller's.
		EXPECT_EQ (second->getRefCount (), 3);

		// A stored null and a failed read both return null; the error code tells them apart, and
		// here it stays 0.
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		EXPECT_EQ (archive.getError (), 0);
		EXPECT_EQ (archive.getVersion (), 0);

		// Versions are looked up by the names of definitions read so far, base definitions
		// included. A name not met, or a null name, gives 0, the same as CmObject's real version.
		EXPECT_EQ (archive.getClassVersion ("ArNode"), 2);
		EXPECT_EQ (archive.getClassVersion ("ArValue"), 1);
		EXPECT_EQ (archive.getClassVersion ("CmObject"), 0);
		EXPECT_EQ (archive.getClassVersion ("Missing"), 0);
		EXPECT_EQ (archive.getClassVersion (nullptr), 0);
	}
	EXPECT_EQ (ArValue::alive, aliveBefore);
}

TEST (CmOffsetArchive, WithoutSharingEveryWriteIsAFullRecord)
{
	TRefHolder<ArValue> leaf (new ArValue (5), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		// With false as second argument the object's identity is ignored, so the same pointer
		// gives two records. Class definitions are still shared: the definition of ArValue starts
		// at offset 19, hence the class word 0x80000013 in the second record.
		ASSERT_TRUE (archive.writeObject (leaf, false));
		ASSERT_TRUE (archive.writeObject (leaf, false));
	}
	// The second record names its class by reference and has its own length.
	EXPECT_EQ (hexOf (stream), squeeze ("feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 08000000 417256616c756500 0100 04000000 05000000"
	                                    "13000080 04000000 05000000"));

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> a (archive.readObject ("ArValue"), false);
	TRefHolder<CmObject> b (archive.readObject ("ArValue"), false);
	ASSERT_TRUE (a && b);
	// Two full records give two separate objects, although they were written from a single one.
	EXPECT_NE (a.get (), b.get ());
	EXPECT_EQ (as<ArValue> (b)->value, 5);
}

TEST (CmOffsetArchive, ManySharedObjectsAreEachWrittenOnceAndReferredToAfterwards)
{
	// Far more objects than the identity table has buckets at first.
	constexpr int32 kCount = 20000;
	std::vector<TRefHolder<ArValue>> objects;
	for (int32 i = 0; i < kCount; i++)
		objects.emplace_back (new ArValue (i), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		for (auto& object : objects)
			ASSERT_TRUE (archive.writeObject (object));
		for (int32 i = 0; i < kCount; i++)
		{
			// A repeated object must advance the stream by 4 bytes, the size of a reference. A
			// full record, even one with its class by reference, would take 12.
			int64 before = stream.tell ();
			ASSERT_TRUE (archive.writeObject (objects[i]));
			ASSERT_EQ (stream.tell () - before, 4) << "object " << i << " was written again";
		}
	}
	auto* bytes = static_cast<const uint8*> (stream.getData ());
	// The second pass wrote one 4-byte reference per object, so the references fill the last
	// kCount * 4 bytes.
	int64 referencesStart = stream.getSize () - int64 (kCount) * 4;
	for (int32 i = 0; i < kCount; i += 997)
	{
		// A reference is the offset of the object's length word; its value follows.
		int32 reference = 0;
		// The first record has its length field at 37 and its value at 41, so reference 0 must be
		// 37. The next has its class word at 45, its length at 49 and its value at 53. The copy
		// takes the host's byte order, which has to be little-endian to match the stream.
		std::memcpy (&reference, bytes + referencesStart + int64 (i) * 4, 4);
		int32 value = 0;
		std::memcpy (&value, bytes + reference + 4, 4);
		EXPECT_EQ (value, i);
	}

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	std::vector<TRefHolder<CmObject>> first;
	// The stream holds 20000 records and then 20000 references in the same order, so this loop
	// uses up the records and the next one meets references alone.
	for (int32 i = 0; i < kCount; i++)
		first.emplace_back (archive.readObject ("ArValue"), false);
	for (int32 i = 0; i < kCount; i++)
	{
		TRefHolder<CmObject> again (archive.readObject ("ArValue"), false);
		ASSERT_TRUE (again && first[i]);
		ASSERT_EQ (again.get (), first[i].get ());
		ASSERT_EQ (as<ArValue> (again)->value, i);
	}
}

TEST (CmOffsetArchive, AnArchiveInTheMiddleOfAStreamCountsFromItsOrigin)
{
	FMemoryStream stream;
	stream.writeInt32 (0x11111111);
	stream.writeInt16 (0x2222);
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		// The 4-byte and the 2-byte number put the stream at 6, which becomes the archive's zero
		// point. The leaf's length field lies at 72 in the stream, but its reference is still 66.
		EXPECT_EQ (archive.getOrigin (), 6);
		writeGoldenGraph (archive);
	}
	// The same bytes as at the start of a stream: offsets are relative.
	EXPECT_EQ (hexOf (stream), "111111112222" + squeeze (kGoldenGraph));

	// The seek has to come before the archive is made, since the origin is the position at that
	// moment.
	stream.seek (6, FStreamer::kSeekSet);
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> node (archive.readObject (nullptr), false);
	TRefHolder<CmObject> leaf (archive.readObject (nullptr), false);
	ASSERT_TRUE (node && leaf);
	EXPECT_EQ (as<ArNode> (node)->child.get (), leaf.get ());
}

TEST (CmOffsetArchive, ABigEndianStreamGetsEveryIntegerTurned)
{
	FMemoryStream stream;
	// The order has to be set before the archive writes its first word. It belongs to the stream,
	// so the reading archive below finds the same setting without being told.
	stream.setByteOrder (true);
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		writeGoldenGraph (archive);
		EXPECT_EQ (archive.getError (), 0);
	}
	// Tags, lengths, versions, references and values are turned, each at its own width. The class
	// names are bytes and keep their order.
	EXPECT_EQ (hexOf (stream), squeeze ("fffffffe 00000008 417256616c756500 0001"
	                                    "fffffffe 00000009 436d4f626a65637400 0000"
	                                    "ffffffff 00000007 41724e6f646500 0002"
	                                    "00000010 00000007"
	                                    "80000000 00000004 00000005"
	                                    "00000042"
	                                    "00000000"));

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> node (archive.readObject ("ArNode"), false);
	TRefHolder<CmObject> leaf (archive.readObject ("ArValue"), false);
	ASSERT_TRUE (node && leaf);
	EXPECT_EQ (as<ArNode> (node)->value, 7);
	EXPECT_EQ (as<ArNode> (node)->child.get (), leaf.get ());
	EXPECT_EQ (as<ArValue> (leaf)->value, 5);
}

TEST (CmOffsetArchive, AnObjectThatWritesNothingStillGetsItsLengthField)
{
	TRefHolder<ArSilent> silent (new ArSilent, false);
	TRefHolder<ArValue> value (new ArValue (5), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (silent));
		// Position and size agree: the length field is really part of the stream, and the position
		// stands behind it. Had the position merely been moved ahead, the size would have stayed
		// behind.
		EXPECT_EQ (stream.tell (), stream.getSize ());
		ASSERT_TRUE (archive.writeObject (value));
		ASSERT_TRUE (archive.writeObject (silent));
	}
	// CmObject takes 19 bytes and ArSilent's definition another 19, so its length field is at 38.
	// That is the 0x26 of the closing reference: an object without data can still be referred to
	// by its length field.
	EXPECT_EQ (hexOf (stream), squeeze ("feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 09000000 417253696c656e7400 0000 00000000"
	                                    "ffffffff 08000000 417256616c756500 0100 04000000 05000000"
	                                    "26000000"));

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> first (archive.readObject ("ArSilent"), false);
	TRefHolder<CmObject> second (archive.readObject ("ArValue"), false);
	TRefHolder<CmObject> third (archive.readObject ("ArSilent"), false);
	ASSERT_TRUE (first && second);
	EXPECT_EQ (as<ArValue> (second)->value, 5);
	EXPECT_EQ (third.get (), first.get ());
}

TEST (CmOffsetArchive, RecordsOfAlternatingClassesReferToTheirOwnDefinitions)
{
	TRefHolder<ArValue> one (new ArValue (1), false);
	TRefHolder<ArValue> two (new ArValue (2), false);
	TRefHolder<ArSilent> first (new ArSilent, false);
	TRefHolder<ArSilent> second (new ArSilent, false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		for (CmObject* object : {static_cast<CmObject*> (one), static_cast<CmObject*> (first), static_cast<CmObject*> (two),
		                         static_cast<CmObject*> (second)})
			ASSERT_TRUE (archive.writeObject (object));
	}
	// The definition of ArValue starts at 19 and that of ArSilent at 45, so the last two records
	// carry 0x80000013 and 0x8000002d. An archive that remembered just the latest class would name
	// the wrong one for the third object.
	EXPECT_EQ (hexOf (stream), squeeze ("feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 08000000 417256616c756500 0100 04000000 01000000"
	                                    "ffffffff 09000000 417253696c656e7400 0000 00000000"
	                                    "13000080 04000000 02000000"
	                                    "2d000080 00000000"));

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	for (const char8* className : {"ArValue", "ArSilent", "ArValue", "ArSilent"})
	{
		TRefHolder<CmObject> object (archive.readObject (nullptr), false);
		ASSERT_TRUE (object);
		EXPECT_TRUE (object->isA (className));
	}
}

TEST (CmOffsetArchive, ARecordAcrossTheEndOfTheStreamsBlockIsWhole)
{
	// An ArValue record is 45 bytes, its length field at 37: starting from
	// these positions its length field or its value crosses byte 4096, where
	// the memory stream's first block ends.
	const std::string record = squeeze ("feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 08000000 417256616c756500 0100 04000000 07000000");
	TRefHolder<ArValue> value (new ArValue (7), false);
	// The range covers both crossings with room on either side. From 4052 to 4054 the value starts
	// at 4093 to 4095 and runs over the block's end; from 4056 to 4058 the length field does.
	for (int32 start = 4045; start <= 4064; start++)
	{
		FMemoryStream stream;
		std::string prefix (static_cast<size_t> (start), 'p');
		stream.writeRaw (prefix.data (), start);
		{
			CmOffsetArchive archive (&stream, true, nullptr);
			ASSERT_TRUE (archive.writeObject (value));
		}
		// One byte is two hex digits, so the prefix is skipped by twice its length.
		EXPECT_EQ (hexOf (stream).substr (2 * static_cast<size_t> (start)), record) << "from " << start;
	}
}

TEST (CmOffsetArchive, ClassEntriesWithoutObjects)
{
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		// A class entry without an object is the class part followed by a length of 0. The second
		// call finds the class already defined at 37 and writes 0x80000025 and the 0.
		ASSERT_TRUE (archive.writeClass (&ArNode::metaClass));
		ASSERT_TRUE (archive.writeClass (&ArNode::metaClass));
	}
	EXPECT_EQ (hexOf (stream), squeeze ("feffffff 08000000 417256616c756500 0100"
	                                    "feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 07000000 41724e6f646500 0200 00000000"
	                                    "25000080 00000000"));
	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	EXPECT_EQ (archive.readClass (), &ArNode::metaClass);
	// Reading a class entry leaves the class's version in force, as there is no object whose end
	// would restore the earlier one.
	EXPECT_EQ (archive.getVersion (), 2);
	EXPECT_EQ (archive.readClass (), &ArNode::metaClass);
	EXPECT_EQ (archive.getError (), 0);
}

TEST (CmOffsetArchive, RetainedObjectsAreReleasedWithTheArchive)
{
	FMemoryStream stream;
	load (stream, kGoldenGraph);
	TRefHolder<CmObject> node;
	{
		CmOffsetArchive archive (&stream, false, nullptr);
		node.adopt (archive.readObject (nullptr));
		ASSERT_TRUE (node);
		// One reference is the archive's, which it needs for later references in the data, and one
		// is the caller's.
		EXPECT_EQ (node->getRefCount (), 2);
		node->addRef ();  // handed to the archive
		EXPECT_TRUE (archive.retainObject (node));
		// The count stays at 3 because retainObject takes over the reference added just before
		// instead of adding one. Both of the archive's references go when it is destroyed, which
		// leaves the caller's.
		EXPECT_EQ (node->getRefCount (), 3);

		TRefHolder<ArValue> stranger (new ArValue, false);
		// An object that did not come from this archive is refused, and its reference stays with
		// the caller, whose holder frees it.
		EXPECT_FALSE (archive.retainObject (stranger));
		EXPECT_FALSE (archive.retainObject (nullptr));
	}
	EXPECT_EQ (node->getRefCount (), 1);
}

TEST (CmOffsetArchive, ArchiveOfTheOtherDirectionRefuses)
{
	FMemoryStream stream;
	load (stream, kGoldenGraph);
	TRefHolder<ArValue> value (new ArValue, false);
	{
		CmOffsetArchive writer (&stream, true, nullptr);
		EXPECT_EQ (writer.readObject (nullptr), nullptr);
		EXPECT_EQ (writer.readClass (), nullptr);
	}
	CmOffsetArchive reader (&stream, false, nullptr);
	EXPECT_FALSE (reader.writeObject (value));
	EXPECT_FALSE (reader.writeClass (&ArValue::metaClass));
	// The refused calls neither read nor wrote a byte, so the stream can still be used from its
	// start.
	EXPECT_EQ (stream.tell (), 0);
}

//------------------------------------------------------------------------------
// Realigning and skipping while reading

TEST (CmOffsetArchive, AnObjectReadingLessOrMoreThanItsRecordIsRealigned)
{
	struct Case
	{
		const char* name;
		CmObject* object;
	};
	TRefHolder<CmObject> shortReader (new ArShortReader (1), false);
	TRefHolder<CmObject> longReader (new ArLongReader (2), false);
	for (const Case& c : {Case {"reads less", shortReader}, Case {"reads more", longReader}})
	{
		SCOPED_TRACE (c.name);
		TRefHolder<ArValue> after (new ArValue (42), false);
		FMemoryStream stream;
		{
			CmOffsetArchive archive (&stream, true, nullptr);
			// The object with the mismatched reading comes first, so the position it leaves behind
			// decides whether the ArValue after it can be read.
			ASSERT_TRUE (archive.writeObject (c.object));
			ASSERT_TRUE (archive.writeObject (after));
		}
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		TRefHolder<CmObject> first (archive.readObject (nullptr), false);
		// The long reader has taken 8 bytes too many, which are this record's class word and
		// length. The archive must go back to the end given by the first record's length, or the
		// 42 would be lost.
		TRefHolder<CmObject> second (archive.readObject ("ArValue"), false);
		ASSERT_TRUE (second);
		EXPECT_EQ (as<ArValue> (second)->value, 42);
		// A mismatch between what an object reads and what it wrote is not an error: the length
		// settles where the record ends.
		EXPECT_EQ (archive.getError (), 0);
	}
}

TEST (CmOffsetArchive, UnknownClassReadsAsNullAndLaterEntriesStillRead)
{
	// The unknown holder carries the first definition of ArValue in its data.
	TRefHolder<ArUnknown> unknown (new ArUnknown (1, new ArValue (2)), false);
	unknown->child->release ();  // the holder keeps its own
	TRefHolder<ArValue> value (new ArValue (3), false);
	TRefHolder<ArUnknown> unknownAgain (new ArUnknown (4), false);
	TRefHolder<ArNode> node (new ArNode (5), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		for (CmObject* object : {static_cast<CmObject*> (unknown), static_cast<CmObject*> (value),
		                         static_cast<CmObject*> (unknownAgain), static_cast<CmObject*> (node)})
			ASSERT_TRUE (archive.writeObject (object));
	}

	// The written objects are still alive and are part of this number, so the later difference
	// counts what reading made.
	int32 aliveBefore = ArValue::alive;
	stream.rewind ();
	Reports reports;
	CmOffsetArchive archive (&stream, false, &reports);

	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveUnknownClass);
	ASSERT_FALSE (reports.list.empty ());
	// The unknown class's name is the reported text, with -98 as the code of kArchiveUnknownClass.
	EXPECT_EQ (reports.list.front (), (std::pair<int32, std::string> {-98, "ArUnknown"}));

	// Its class definition lay inside the skipped record.
	TRefHolder<CmObject> second (archive.readObject (nullptr), false);
	// This record names ArValue by a reference into the data just skipped. Skipping by length
	// alone would leave that definition unseen, so the reader still has to find it and its
	// version, 1.
	ASSERT_TRUE (second && second->isA ("ArValue"));
	EXPECT_EQ (as<ArValue> (second)->value, 3);
	EXPECT_EQ (as<ArValue> (second)->seenVersion, 1);
	// An error does not carry over to the next entry; a successful read gives 0 again.
	EXPECT_EQ (archive.getError (), 0);

	// A class reference to the unknown class.
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveUnknownClass);

	TRefHolder<CmObject> fourth (archive.readObject ("ArNode"), false);
	ASSERT_TRUE (fourth);
	EXPECT_EQ (as<ArNode> (fourth)->value, 5);
	EXPECT_EQ (as<ArNode> (fourth)->seenVersion, 2);
	EXPECT_EQ (archive.getError (), 0);
	// Nothing was made of the skipped records.
	EXPECT_EQ (ArValue::alive, aliveBefore + 2);
}

TEST (CmOffsetArchive, AnObjectThatCannotBeSuppliedIsSkippedByItsLength)
{
	struct Case
	{
		const char* name;
		CmObject* object;
		const char* expected;
		const char* reported;
	};
	TRefHolder<CmObject> abstract (new ArAbstract (1), false);
	TRefHolder<CmObject> foreign (new ArForeignWriter (2), false);
	TRefHolder<CmObject> plain (new ArValue (3), false);
	// In the first two rows the reported text is the expected name, with none where null was
	// passed. In the third, where the class itself can be read, it is the name of the stored
	// class.
	const Case cases[] = {
	    {"known but abstract", abstract, "ArValue", "ArValue"},
	    {"creates no CmObject", foreign, nullptr, "(none)"},
	    {"not the expected class", plain, "ArNode", "ArValue"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		TRefHolder<ArValue> after (new ArValue (9), false);
		FMemoryStream stream;
		{
			CmOffsetArchive archive (&stream, true, nullptr);
			ASSERT_TRUE (archive.writeObject (c.object));
			ASSERT_TRUE (archive.writeObject (after));
		}
		int32 aliveBefore = ArValue::alive;
		stream.rewind ();
		Reports reports;
		CmOffsetArchive archive (&stream, false, &reports);
		EXPECT_EQ (archive.readObject (c.expected), nullptr);
		EXPECT_EQ (archive.getError (), kArchiveObjectFailed);
		// The whole list is compared, so a skipped object must give exactly one report.
		EXPECT_EQ (reports.list, (std::vector<std::pair<int32, std::string>> {{-99, c.reported}}));
		EXPECT_EQ (ArValue::alive, aliveBefore);

		TRefHolder<CmObject> next (archive.readObject ("ArValue"), false);
		ASSERT_TRUE (next);
		EXPECT_EQ (as<ArValue> (next)->value, 9);
		EXPECT_EQ (archive.getError (), 0);
	}
}

TEST (CmOffsetArchive, FailedReadDropsTheObjectAndItsLaterReferences)
{
	TRefHolder<ArNode> failing (new ArNode (ArNode::kFailAfterChild), false);
	TRefHolder<ArValue> after (new ArValue (8), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (failing));
		ASSERT_TRUE (archive.writeObject (after));
		ASSERT_TRUE (archive.writeObject (failing));  // a reference
	}
	// The failing object written above is still alive and counted, so equality after the read
	// means that the half-read copy is gone.
	int32 aliveBefore = ArValue::alive;
	stream.rewind ();
	Reports reports;
	CmOffsetArchive archive (&stream, false, &reports);
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveObjectFailed);
	EXPECT_EQ (ArValue::alive, aliveBefore);

	TRefHolder<CmObject> next (archive.readObject (nullptr), false);
	ASSERT_TRUE (next);
	EXPECT_EQ (as<ArValue> (next)->value, 8);

	// The reference points to a record that was read and then dropped. It must report a failure,
	// not return the freed object or read the record again.
	EXPECT_EQ (archive.readObject ("ArNode"), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveObjectFailed);
	EXPECT_EQ (reports.list.back (), (std::pair<int32, std::string> {-99, "ArNode"}));
}

TEST (CmOffsetArchive, AnObjectThatFailsInACycleStaysAliveForItsHolder)
{
	// a holds b, b holds a; a's reading fails after it has read b.
	TRefHolder<ArNode> a (new ArNode (ArNode::kFailAfterChild), false);
	TRefHolder<ArNode> b (new ArNode (2, a), false);
	// The two objects now keep each other alive. Writing still ends, because b's child finds a
	// already known and becomes a reference to a's length field, although a's record is not
	// finished.
	a->child = b;
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (a));
		ASSERT_TRUE (archive.writeObject (b));  // a reference to b's record
	}
	// Without this the two written objects would hold each other beyond the end of the test.
	a->child = nullptr;  // break the written cycle

	stream.rewind ();
	TRefHolder<CmObject> readB;
	{
		CmOffsetArchive archive (&stream, false, nullptr);
		// While b is being read, its child is a reference to the unfinished a, so b takes a
		// reference on it. Only then does a report its failure and get dropped by the archive.
		EXPECT_EQ (archive.readObject (nullptr), nullptr);
		// b itself was read without a fault, so the reference to its record still works after the
		// failure of a around it.
		readB.adopt (archive.readObject ("ArNode"));
	}
	ASSERT_TRUE (readB);
	CmObject* readA = as<ArNode> (readB)->child;
	ASSERT_TRUE (readA);
	// Released by the archive, not freed under its holder.
	EXPECT_EQ (readA->getRefCount (), 1);
	EXPECT_TRUE (readA->isA ("ArNode"));
	EXPECT_EQ (as<ArNode> (readA)->child.get (), readB.get ());
	// The order matters: readA is a plain pointer, and the one reference to its object is in
	// readB. Clearing readB's child first would free that object before its own child could be
	// cleared.
	as<ArNode> (readA)->child = nullptr;  // break the read cycle
	as<ArNode> (readB)->child = nullptr;
}

TEST (CmOffsetArchive, FaultyRecordsReportTheirCodes)
{
	struct Case
	{
		const char* name;
		const char* bytes;
		int32 error;
		bool nextReads;  // an ArValue(6) record follows the faulty one
	};
	// Has no definition of CmObject before it, unlike what the archive writes. The reader accepts
	// a class whose bases are not described.
	const char* const kValueRecord = "ffffffff 08000000 417256616c756500 0100 04000000 06000000";
	// Just the nameless class leaves a usable length, 4, so the reader can pass over its data and
	// take the next record. In the last row the length reaches beyond the data, and the code still
	// tells of the unknown class.
	const Case cases[] = {
	    {"reference to no object", "08000000", kArchiveObjectFailed, false},
	    {"definition with a negative length", "ffffffff 08000000 417256616c756500 0100 fbffffff", kArchiveBadLength,
	     false},
	    {"class without a name", "ffffffff 00000000 0000 04000000 09000000", kArchiveObjectFailed, true},
	    {"tag cut short", "ffff", kArchiveStreamFailed, false},
	    {"name cut short", "ffffffff 08000000 4172", kArchiveStreamFailed, false},
	    {"unknown class longer than the data", "ffffffff 06000000 41724e6f7400 0000 ffffff7f", kArchiveUnknownClass,
	     false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		FMemoryStream stream;
		load (stream, (std::string (c.bytes) + (c.nextReads ? kValueRecord : "")).c_str ());
		CmOffsetArchive archive (&stream, false, nullptr);
		EXPECT_EQ (archive.readObject ("ArValue"), nullptr);
		EXPECT_EQ (archive.getError (), c.error);
		if (c.nextReads)
		{
			TRefHolder<CmObject> next (archive.readObject ("ArValue"), false);
			ASSERT_TRUE (next);
			EXPECT_EQ (as<ArValue> (next)->value, 6);
		}
	}
}

// Each pair's record claims only its value, so its children lie behind it: a
// reader that let them would, after each first child, seek back into that
// child and read its bytes again as the second one, and so on at every level.
TEST (CmOffsetArchive, ANestedRecordOutsideItsParentIsRefused)
{
	// The class definition starts at 0, so the class word of the nested pairs is 0x80000000. The
	// length of 4 covers the value alone and puts the first child outside its parent.
	std::string bytes = "ffffffff 07000000 41725061697200 0100 04000000 01000000";
	for (int32 level = 0; level < 60; level++)
		bytes += "00000080 04000000 01000000";
	bytes += "00000000 00000000";
	FMemoryStream stream;
	load (stream, bytes.c_str ());
	// 25 bytes for the top, 60 levels of 12 and 8 for the two nulls make 753. The data is small;
	// reading it twice per level would still mean about 2 to the power of 60 reads.
	EXPECT_LT (stream.getSize (), 1000);
	ArPair::reads = 0;
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> top (archive.readObject ("ArPair"), false);
	EXPECT_NE (archive.getError (), 0);
	// Two attempts are the top pair's own children. A third would mean that a nested pair had been
	// created and read.
	EXPECT_LE (ArPair::reads, 2);
	// The top object is still returned, with its children null. The error set by the nested read
	// remains visible after the outer one has succeeded.
	ASSERT_TRUE (top);
	EXPECT_FALSE (as<ArPair> (top)->first);
}

// Records nested in order but deeper than the limit: the reader stops there
// instead of running out of stack.
TEST (CmOffsetArchive, NestingIsLimited)
{
	struct Case
	{
		int32 depth;
		int32 error;
	} cases[] = {{CmOffsetArchive::kMaxDepth, 0}, {CmOffsetArchive::kMaxDepth + 1, kArchiveObjectFailed},
	             {20000, kArchiveObjectFailed}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.depth);
		// Built by hand: writing so deep a chain would itself recurse. A node's
		// record holds its value and its child's record (or the final null).
		std::string bytes = "ffffffff 07000000 41724e6f646500 0200";
		for (int32 level = 0; level < c.depth; level++)
		{
			// The innermost node needs 8 bytes, its value and the null. A node around it adds 12:
			// its own value and the child's class word and length. For a depth of 3 the lengths
			// are 32, 20 and 8.
			int32 length = 8 + 12 * (c.depth - 1 - level);
			char field[20];
			std::snprintf (field, sizeof (field), "%02x%02x%02x%02x 01000000", length & 255, (length >> 8) & 255,
			               (length >> 16) & 255, (length >> 24) & 255);
			// The top node's class is the definition written above; the nodes below it name that
			// class by the reference to offset 0.
			bytes += std::string (level > 0 ? "00000080 " : "") + field;
		}
		bytes += "00000000";
		FMemoryStream stream;
		load (stream, bytes.c_str ());
		CmOffsetArchive archive (&stream, false, nullptr);
		TRefHolder<CmObject> top (archive.readObject ("ArNode"), false);
		ASSERT_TRUE (top);
		EXPECT_EQ (archive.getError (), c.error);
		int32 levels = 0;
		for (CmObject* node = top; node; node = as<ArNode> (node)->child.get ())
			levels++;
		// The top object counts as the first level. Of a chain one too deep, the nodes up to the
		// limit survive and the last one holds null.
		EXPECT_EQ (levels, std::min (c.depth, CmOffsetArchive::kMaxDepth));
		// Taken apart from the top down, as a long chain cannot go at once.
		while (top && as<ArNode> (top)->child)
		{
			// Made from a plain pointer, the holder adds a reference. This keeps the rest of the
			// chain alive when the child is cleared in the next step.
			TRefHolder<CmObject> next (as<ArNode> (top)->child.get ());
			as<ArNode> (top)->child = nullptr;
			top = next;
		}
	}
}

namespace {

// A chain of nodes, levels deep, each holding the next.
TRefHolder<ArNode> arChain (int32 levels)
{
	TRefHolder<ArNode> top;
	// Builds from the inside out: the last node made has value 1 and becomes the top.
	for (int32 level = levels; level > 0; level--)
		top.adopt (new ArNode (level, top));
	return top;
}

} // namespace

// Deeper records read as failed objects, so that a save of them would
// replace a good file with one that does not read back: the writer fails at
// the reader's bound.
TEST (CmOffsetArchive, WritingStopsAtTheDepthTheReaderTakes)
{
	// The numbers around the limit show that the last depth accepted for writing is also the last
	// one that reads back complete.
	for (int32 levels : {CmOffsetArchive::kMaxDepth - 1, CmOffsetArchive::kMaxDepth, CmOffsetArchive::kMaxDepth + 1,
	                     300})
	{
		SCOPED_TRACE (levels);
		const bool readable = levels <= CmOffsetArchive::kMaxDepth;
		TRefHolder<ArNode> top = arChain (levels);
		FMemoryStream stream;
		{
			CmOffsetArchive archive (&stream, true, nullptr);
			EXPECT_EQ (archive.writeObject (top), readable);
			// Too deep a chain counts as a stream failure, the lasting kind, so the archive cannot
			// be used to go on writing after a record that is not whole.
			EXPECT_EQ (archive.getError (), readable ? 0 : kArchiveStreamFailed);
		}
		if (!readable)
			continue;
		stream.rewind ();
		CmOffsetArchive reader (&stream, false, nullptr);
		TRefHolder<CmObject> read (reader.readObject ("ArNode"), false);
		EXPECT_EQ (reader.getError (), 0);
		int32 length = 0;
		for (CmObject* node = read; node; node = as<ArNode> (node)->child.get ())
			length++;
		EXPECT_EQ (length, levels);
	}
}

TEST (CmOffsetArchive, ANegativeLengthInAClassReferenceGivesMinus97)
{
	FMemoryStream stream;
	// The first record ends at 26. There a class word refers to the definition at 0, followed by
	// the length -4. A negative length has to be caught on this path too, not just after a full
	// definition.
	load (stream, "ffffffff 08000000 417256616c756500 0100 04000000 06000000 00000080 fcffffff");
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> first (archive.readObject ("ArValue"), false);
	ASSERT_TRUE (first);
	EXPECT_EQ (as<ArValue> (first)->value, 6);
	EXPECT_EQ (archive.readObject ("ArValue"), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveBadLength);
}

TEST (CmOffsetArchive, StreamFailureStaysForTheRestOfThePass)
{
	// The golden graph cut inside ArNode's length field.
	std::string cut = squeeze (kGoldenGraph).substr (0, 2 * 56);
	FMemoryStream stream;
	load (stream, cut.c_str ());
	Reports reports;
	CmOffsetArchive archive (&stream, false, &reports);
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveStreamFailed);

	archive.clearError ();
	// Neither clearing nor a later code replaces a stream failure, since after it the position can
	// no longer be relied on to be the start of an entry.
	archive.setError (kArchiveObjectFailed, "later");
	EXPECT_EQ (archive.getError (), kArchiveStreamFailed);
	stream.rewind ();  // even readable data is not read any more
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveStreamFailed);
	// The listener heard every report, also the one that changed nothing.
	EXPECT_EQ (reports.list.back (), (std::pair<int32, std::string> {-99, "later"}));
}

//------------------------------------------------------------------------------
// Writing failures

TEST (CmOffsetArchive, AFailedWriteToStreamStopsTheArchive)
{
	TRefHolder<ArFailingWrite> failing (new ArFailingWrite (1), false);
	TRefHolder<ArNode> holder (new ArNode (2, failing), false);
	TRefHolder<ArValue> value (new ArValue (3), false);
	for (CmObject* object : {static_cast<CmObject*> (failing), static_cast<CmObject*> (holder)})
	{
		FMemoryStream stream;
		Reports reports;
		CmOffsetArchive archive (&stream, true, &reports);
		EXPECT_FALSE (archive.writeObject (object));
		EXPECT_EQ (archive.getError (), kArchiveStreamFailed);
		// Also when the failing object is nested, the first report names that object and not its
		// holder, because the failure is reported where it happens.
		EXPECT_EQ (reports.list.front (), (std::pair<int32, std::string> {-100, "ArFailingWrite"}));
		EXPECT_FALSE (archive.writeObject (value));
		// Even a null entry is refused now, although it depends on no object: the stream ends in
		// an unfinished record.
		EXPECT_FALSE (archive.writeObject (nullptr));
	}
}

TEST (CmOffsetArchive, AStreamThatCannotTakeTheBytesFailsTheWrite)
{
	uint8 block[64] = {};
	{
		// A stream over a caller's block cannot grow. 20 bytes hold the first base definition, 18
		// bytes, and the start of the second, so the node's own record is not even begun.
		FMemoryStream stream (block, 20);
		TRefHolder<ArNode> node (new ArNode (1, new ArValue (2)), false);
		node->child->release ();
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_FALSE (archive.writeObject (node));
		EXPECT_EQ (archive.getError (), kArchiveStreamFailed);
	}

	// A caller's block that ends inside each field the archive writes itself:
	// an object written twice (a 45-byte record, then a 4-byte reference), and
	// an object that writes nothing (its length field at 38), then null.
	TRefHolder<ArValue> value (new ArValue (5), false);
	TRefHolder<ArSilent> silent (new ArSilent, false);
	struct Case
	{
		int32 blockSize;
		CmObject* first;
		CmObject* second;
		bool firstWritten, secondWritten;
	};
	const Case cases[] = {
	    {40, value, value, false, false},   // the length field
	    {44, value, value, false, false},   // the value
	    {47, value, value, true, false},    // the reference
	    {49, value, value, true, true},
	    {40, silent, nullptr, false, false}, // the length field, filled in alone
	    {42, silent, nullptr, true, false},  // the null entry
	    {46, silent, nullptr, true, true},
	};
	for (const Case& c : cases)
	{
		FMemoryStream stream (block, c.blockSize);
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_EQ (archive.writeObject (c.first), c.firstWritten) << c.blockSize;
		// After a failed first write the second call has nothing to show, so its expectation is
		// skipped; the error code is checked in either case.
		if (c.firstWritten)
		{
			EXPECT_EQ (archive.writeObject (c.second), c.secondWritten) << c.blockSize;
		}
		EXPECT_EQ (archive.getError (), c.firstWritten && c.secondWritten ? 0 : kArchiveStreamFailed) << c.blockSize;
	}
}

//------------------------------------------------------------------------------
// The class allow-list

TEST (CmClassAllowList, AdmitsByNameOrByKindAndAliasesOnlyByName)
{
	// The lists have no count; the null at the end marks where they stop.
	static const char8* const names[] = {"ArValue", "ArAliasName", nullptr};
	static const char8* const kinds[] = {"ArAliased", nullptr};
	CmClassAllowList byName (names);
	CmClassAllowList byKind (nullptr, kinds);
	CmClassAllowList nothing (nullptr);

	EXPECT_TRUE (byName.allows (ArValue::metaClass));
	EXPECT_FALSE (byName.allows (ArNode::metaClass));  // a kind of ArValue, not named
	EXPECT_TRUE (byName.allows (aliasRecord));
	EXPECT_TRUE (byKind.allows (ArAliased::metaClass));
	EXPECT_FALSE (byKind.allows (aliasRecord));  // an alias has no base chain
	// A kind covers the named class and what is derived from it, not its base.
	EXPECT_FALSE (byKind.allows (ArValue::metaClass));
	// A list without names and kinds admits nothing; it does not mean that there is no
	// restriction.
	EXPECT_FALSE (nothing.allows (ArValue::metaClass));
}

TEST (CmClassAllowList, ARefusedClassReadsAsUnknownAndIsNeverCreated)
{
	TRefHolder<ArNode> node (new ArNode (1, new ArValue (2)), false);
	node->child->release ();
	TRefHolder<ArNode> nodeAgain (new ArNode (3), false);  // its class by reference
	TRefHolder<ArValue> value (new ArValue (4), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		for (CmObject* object : {static_cast<CmObject*> (node), static_cast<CmObject*> (nodeAgain),
		                         static_cast<CmObject*> (value)})
			ASSERT_TRUE (archive.writeObject (object));
	}

	static const char8* const valuesOnly[] = {"ArValue", nullptr};
	CmClassAllowList allowed (valuesOnly);
	int32 aliveBefore = ArValue::alive;
	stream.rewind ();
	Reports reports;
	CmOffsetArchive archive (&stream, false, &reports);
	// Has to be set before the first read, as the list is consulted when a class is met in the
	// data.
	archive.setAllowList (&allowed);
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveUnknownClass);
	EXPECT_EQ (archive.readObject (nullptr), nullptr);
	EXPECT_EQ (archive.getError (), kArchiveUnknownClass);
	// The second refusal comes from a record that names its class by reference, so the decision
	// holds for both forms. To the listener a refused class looks the same as an unknown one.
	EXPECT_EQ (reports.list, (std::vector<std::pair<int32, std::string>> {{-98, "ArNode"}, {-98, "ArNode"}}));
	// The ArValue inside the first node is of a listed class, but it was not created either,
	// because the refused record is skipped as a whole.
	EXPECT_EQ (ArValue::alive, aliveBefore);

	TRefHolder<CmObject> last (archive.readObject (nullptr), false);
	ASSERT_TRUE (last);
	EXPECT_EQ (as<ArValue> (last)->value, 4);
}

TEST (CmClassAllowList, ANestedRefusedClassReadsAsNullInsideAnAdmittedOne)
{
	struct Case
	{
		const char* name;
		CmClassAllowList list;
		bool childRead;
	};
	static const char8* const nodeAndAlias[] = {"ArNode", "ArAliasName", nullptr};
	static const char8* const nodeOnly[] = {"ArNode", nullptr};
	static const char8* const aliasedKind[] = {"ArAliased", nullptr};
	const Case cases[] = {
	    {"alias named", CmClassAllowList (nodeAndAlias), true},
	    {"alias not named", CmClassAllowList (nodeOnly), false},
	    {"aliased kind does not cover the alias", CmClassAllowList (nodeOnly, aliasedKind), false},
	};
	TRefHolder<ArNode> node (new ArNode (1, new ArAliasWriter (2)), false);
	node->child->release ();
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (node));
	}
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		// The list is passed by address. It lives in the table of cases, which outlasts the
		// archive.
		archive.setAllowList (&c.list);
		TRefHolder<CmObject> read (archive.readObject ("ArNode"), false);
		ASSERT_TRUE (read);
		CmObject* child = as<ArNode> (read)->child;
		// Without a child the node itself still reads: a refusal inside an admitted object costs
		// just the nested one.
		EXPECT_EQ (child != nullptr, c.childRead);
		if (child)
		{
			EXPECT_TRUE (child->isA ("ArAliased"));
			EXPECT_EQ (as<ArValue> (child)->value, 2);
		}
	}
}

//------------------------------------------------------------------------------
// The memory stream's stored form

TEST (FMemoryStream, IsStoredAsACountedByteBlock)
{
	TRefHolder<FMemoryStream> original (new FMemoryStream, false);
	original->writeRaw ("abc", 3);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (original));
	}
	// The record ends with its length 7, the count and the bytes.
	std::string hex = hexOf (stream);
	// The tail compared next is 11 bytes, or 22 digits: 4 for the length, 4 for the count and 3
	// for the text. The check keeps the subtraction from going below 0.
	ASSERT_GT (hex.size (), 22u);
	EXPECT_EQ (hex.substr (hex.size () - 22), "07000000" "03000000" "616263");

	stream.rewind ();
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmObject> read (archive.readObject ("FMemoryStream"), false);
	ASSERT_TRUE (read);
	auto* copy = as<FMemoryStream> (read);
	ASSERT_EQ (copy->getSize (), 3);
	EXPECT_EQ (memcmp (copy->getData (), "abc", 3), 0);
	// The restored stream stands at its start, so its content can be read without a rewind.
	EXPECT_EQ (copy->tell (), 0);
}

TEST (FMemoryStream, StoredFormEdges)
{
	// An empty stream writes the count 0 and nothing else.
	{
		FMemoryStream empty;
		FMemoryStream target;
		CmOffsetArchive archive (&target, true, nullptr);
		// Called directly, without writeObject, so the target gets the object's own data with no
		// class part and no length.
		EXPECT_TRUE (empty.writeToStream (archive));
		EXPECT_EQ (hexOf (target), "00000000");
	}
	struct Case
	{
		const char* name;
		const char* bytes;
		bool result;
		const char* content;  // afterwards, of a stream that held "xy"
	};
	// A null content means that the case makes no claim about the stream. A block cut short may
	// have changed it, while a bad or missing count is noticed before the old bytes are touched.
	const Case cases[] = {
	    {"whole block", "02000000 6162", true, "ab"},
	    {"count 0 keeps the stream", "00000000", true, "xy"},
	    {"negative count", "ffffffff 6162", false, "xy"},
	    {"block cut short", "05000000 6162", false, nullptr},
	    {"no count", "0200", false, "xy"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		FMemoryStream source;
		load (source, c.bytes);
		FMemoryStream stream;
		stream.writeRaw ("xy", 2);
		CmOffsetArchive archive (&source, false, nullptr);
		EXPECT_EQ (stream.readFromStream (archive), c.result);
		if (c.content)
		{
			ASSERT_EQ (stream.getSize (), static_cast<int64> (strlen (c.content)));
			EXPECT_EQ (memcmp (stream.getData (), c.content, strlen (c.content)), 0);
		}
	}
}

//------------------------------------------------------------------------------
// Archive files

namespace {

// Default folders in a private folder: the data folder and the program folder.
struct ArchiveFiles: TempFolder
{
	void SetUp () override
	{
		// The private folder must exist before the two folders are made in it and their paths are
		// put into the defaults.
		TempFolder::SetUp ();
		std::filesystem::create_directory (host ("data"));
		std::filesystem::create_directory (host ("program"));
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	}
	void TearDown () override
	{
		// The default folders are global, so they are reset before the private folder goes;
		// otherwise later tests would be left with paths into a removed folder.
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		getApplicationFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}
};

const char8* const kValueClasses[] = {"ArValue", nullptr};
const char8* const kNodeClasses[] = {"ArNode", nullptr};
// Lists ArValue alone, by name, so a nested ArNode is refused although it is derived from ArValue.
const CmClassAllowList kValuesOnly (kValueClasses);

} // namespace

TEST_F (ArchiveFiles, AFileHoldsExactlyTheObjectsDataAndReplacesAnOlderOne)
{
	// The older file is longer than the 49 bytes written next, so a write that merely covered its
	// beginning would leave a tail of x behind.
	writeFile ("data/Things.bin", std::string (100, 'x'));
	TRefHolder<ArNode> node (new ArNode (7, new ArValue (5)), false);
	node->child->release ();
	ASSERT_TRUE (writeObjectToFile (u"Things", node));

	// No record around the node: its value first, then the nested entry, with
	// offsets from the start of the file.
	std::string bytes = readFile ("data/Things.bin");
	FMemoryStream actual;
	actual.writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
	EXPECT_EQ (hexOf (actual), squeeze ("07000000 feffffff 09000000 436d4f626a65637400 0000"
	                                    "ffffffff 08000000 417256616c756500 0100 04000000 05000000"));

	TRefHolder<ArNode> read (new ArNode, false);
	// The caller supplies the top object, and the file holds no class entry for it. The allow-list
	// therefore applies to nested objects alone, and an ArNode can be filled with a list that
	// names just ArValue.
	ASSERT_TRUE (readObjectFromFile (u"Things", read, kValuesOnly));
	EXPECT_EQ (read->value, 7);
	ASSERT_TRUE (read->child);
	EXPECT_EQ (as<ArValue> (read->child)->value, 5);
}

TEST_F (ArchiveFiles, ReadingAdmitsOnlyTheListedClasses)
{
	TRefHolder<ArNode> node (new ArNode (1, new ArNode (2)), false);
	node->child->release ();
	ASSERT_TRUE (writeObjectToFile (u"Nested", node));
	TRefHolder<ArNode> read (new ArNode, false);
	// A refused nested class does not make the whole read fail; the caller sees it by the missing
	// child.
	EXPECT_TRUE (readObjectFromFile (u"Nested", read, kValuesOnly));
	EXPECT_EQ (read->value, 1);
	EXPECT_FALSE (read->child);
}

TEST_F (ArchiveFiles, AFailedWriteLeavesThePreviousFileAsItWas)
{
	TRefHolder<ArFailingWrite> failing (new ArFailingWrite (1), false);
	EXPECT_FALSE (writeObjectToFile (u"Broken", failing));
	EXPECT_FALSE (fileExists ("data/Broken.bin"));

	writeFile ("data/Broken.bin", "older content");
	EXPECT_FALSE (writeObjectToFile (u"Broken", failing));
	TRefHolder<ArNode> holder (new ArNode (1, new ArFailingWrite (2)), false);
	holder->child->release ();
	EXPECT_FALSE (writeObjectToFile (u"Broken", holder));
	EXPECT_EQ (readFile ("data/Broken.bin"), "older content");
	// The folder is listed as well, so that a failed save is also shown to leave no additional
	// file next to the old one.
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Broken.bin"}));
}

// An archive file's top object holds its nested records directly: a chain
// one level deeper than the reader takes fails to save, the older file kept.
TEST_F (ArchiveFiles, AnObjectNestedDeeperThanTheReaderTakesIsNotSaved)
{
	// A short chain that saves well provides the older file whose bytes must survive the failed
	// saves.
	ASSERT_TRUE (writeObjectToFile (u"Deep", arChain (10)));
	const std::string older = readFile ("data/Deep.bin");
	for (int32 levels : {CmOffsetArchive::kMaxDepth + 2, 300})
	{
		SCOPED_TRACE (levels);
		EXPECT_FALSE (writeObjectToFile (u"Deep", arChain (levels)));
		EXPECT_EQ (readFile ("data/Deep.bin"), older);
		EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Deep.bin"}));
	}
	// The top object's own data has no record: it is one level above the bound.
	ASSERT_TRUE (writeObjectToFile (u"Deep", arChain (CmOffsetArchive::kMaxDepth + 1)));
	TRefHolder<ArNode> read (new ArNode, false);
	ASSERT_TRUE (readObjectFromFile (u"Deep", read, CmClassAllowList (kNodeClasses)));
	int32 length = 0;
	for (CmObject* node = read; node; node = as<ArNode> (node)->child.get ())
		length++;
	EXPECT_EQ (length, CmOffsetArchive::kMaxDepth + 1);
}

TEST_F (ArchiveFiles, EachFailedStepOfAWriteKeepsTheOlderFile)
{
	writeFile ("data/Kept.bin", "older content");
	TRefHolder<ArNode> node (new ArNode (7, new ArValue (5)), false);
	node->child->release ();
	// The save is handed over as a callable, so the helper can run it under the failures it sets
	// up. It returns a text of the problems found, empty when there were none.
	std::string problems = savefaults::failEachStep (host ("data/Kept.bin"), win ("data/Kept.bin"), true,
	                                                 [&] { return writeObjectToFile (u"Kept", node); });
	EXPECT_EQ (problems, "");
}

TEST_F (ArchiveFiles, ReadingFallsBackToTheProgramFolder)
{
	TRefHolder<ArValue> value (new ArValue, false);
	EXPECT_FALSE (readObjectFromFile (u"Shipped", value, kValuesOnly));

	// The length is given because the text contains zero bytes, at which a plain C string would
	// end. The four bytes are the int32 42, the object's whole data without a record.
	writeFile ("program/Shipped.bin", std::string ("\x2a\x00\x00\x00", 4));
	EXPECT_TRUE (readObjectFromFile (u"Shipped", value, kValuesOnly));
	EXPECT_EQ (value->value, 42);

	// With a file in both folders the one in the data folder wins: the value becomes 7, not 42.
	writeFile ("data/Shipped.bin", std::string ("\x07\x00\x00\x00", 4));
	EXPECT_TRUE (readObjectFromFile (u"Shipped", value, kValuesOnly));
	EXPECT_EQ (value->value, 7);
}

TEST_F (ArchiveFiles, ExistsRemoveAndRenameInTheDataFolder)
{
	TRefHolder<ArValue> value (new ArValue (3), false);
	EXPECT_FALSE (archiveFileExists (u"Kept"));
	ASSERT_TRUE (writeObjectToFile (u"Kept.bin", value));  // the extension is not doubled
	EXPECT_TRUE (fileExists ("data/Kept.bin"));
	EXPECT_TRUE (archiveFileExists (u"Kept"));

	EXPECT_TRUE (renameArchiveFile (u"Kept", u"Moved"));
	EXPECT_FALSE (fileExists ("data/Kept.bin"));
	EXPECT_TRUE (fileExists ("data/Moved.bin"));

	EXPECT_TRUE (removeArchiveFile (u"Moved"));
	EXPECT_FALSE (archiveFileExists (u"Moved"));
	// Removing a file that is no longer there reports false instead of counting as done.
	EXPECT_FALSE (removeArchiveFile (u"Moved"));
}

TEST (ArchiveFileType, NamesTheBinaryFiles)
{
	const FFileType& type = getArchiveFileType ();
	EXPECT_EQ (std::u16string (type.getName ().text16 ()), u"Zelmorith BIN File");
	EXPECT_EQ (type.getMacType (), 0x44415441u);  // "DATA"
	EXPECT_EQ (std::u16string (type.getExtension ().text16 ()), u"bin");
	EXPECT_EQ (std::u16string (type.getUnixType ().text16 ()), u"bin");
	EXPECT_TRUE (type.getMimeType ().isEmpty ());
}

namespace {
// The procedures capture nothing, so they leave their marks in a variable outside the test.
std::vector<int> procedureCalls;
}

TEST (ArchiveProcedures, RunInTheOrderOfAdding)
{
	addArchiveProcedure ([] { procedureCalls.push_back (1); });
	addArchiveProcedure ([] { procedureCalls.push_back (2); });
	runArchiveProcedures ();
	// Comparing the whole list checks the order and also that one run calls each of the two
	// procedures once.
	EXPECT_EQ (procedureCalls, (std::vector<int> {1, 2}));
}
