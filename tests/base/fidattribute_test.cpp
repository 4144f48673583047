/*
 * Checks attribute values that carry a key, either a name or an unsigned number. Equality and
 * order look at the key alone, while cloning and streaming carry key and value together. The
 * stream test writes both kinds one after the other, compares the exact bytes, and reads them back
 * in the same order, as a record holds nothing that tells which kind it is.
 */
#include "base/fidattribute.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"

#include <gtest/gtest.h>

namespace {

TEST (FStringIDAttribute, EqualAndOrderedByTheExactName)
{
	FStringIDAttribute alpha ("Alpha");
	FStringIDAttribute lower ("alpha");
	FStringIDAttribute again ("Alpha", 1);
	again.setInt (5);  // the value does not count
	FStringIDAttribute beta ("Beta");

	EXPECT_TRUE (alpha.isEqual (&again));
	EXPECT_EQ (alpha.compare (&again), 0);
	EXPECT_FALSE (alpha.isEqual (&lower));
	EXPECT_LT (alpha.compare (&lower), 0);  // upper case sorts first
	EXPECT_LT (alpha.compare (&beta), 0);
	EXPECT_GT (beta.compare (&alpha), 0);

	// A key of the other kind is never equal to a name.
	FIntIDAttribute number (1);
	EXPECT_FALSE (alpha.isEqual (&number));
	EXPECT_STREQ (FStringIDAttribute (nullptr).getName ().text8 (), "");
}

TEST (FIntIDAttribute, OrderedByTheUnsignedId)
{
	FIntIDAttribute one (1);
	FIntIDAttribute top (4294967295u);
	FIntIDAttribute alsoOne (1);
	// Read as signed, the top id would be -1 and sort before 1.
	EXPECT_EQ (one.compare (&top), -1);
	EXPECT_EQ (top.compare (&one), 1);
	EXPECT_EQ (one.compare (&alsoOne), 0);
	EXPECT_TRUE (one.isEqual (&alsoOne));
	EXPECT_FALSE (one.isEqual (&top));
	EXPECT_EQ (top.getKey (), 4294967295u);
}

TEST (FStringIDAttribute, CloneCopiesNameValueAndMarks)
{
	FStringIDAttribute source ("Gain", 2);
	source.setString8 ("loud", false);
	TRefHolder<CmObject> copy (source.clone (), false);
	ASSERT_TRUE (copy->isA ("FStringIDAttribute"));
	auto* clone = static_cast<FStringIDAttribute*> (copy.get ());
	EXPECT_STREQ (clone->getName ().text8 (), "Gain");
	EXPECT_STREQ (clone->getString8 (), "loud");
	// The mark comes from the constructor's second argument, the text flag from setString8; the
	// clone must have both.
	EXPECT_EQ (clone->getFlags (), FAttributeValue::kMark2 | FAttributeValue::kText);
	// Changing the clone must leave the source's text alone, so the two cannot share one buffer.
	clone->setString8 ("quiet", false);
	EXPECT_STREQ (source.getString8 (), "loud");

	FIntIDAttribute number (77, 1);
	number.setFloat (0.5);
	TRefHolder<CmObject> numberCopy (number.clone (), false);
	ASSERT_TRUE (numberCopy->isA ("FIntIDAttribute"));
	EXPECT_EQ (static_cast<FIntIDAttribute*> (numberCopy.get ())->getKey (), 77u);
	EXPECT_EQ (static_cast<FIntIDAttribute*> (numberCopy.get ())->getFloat (), 0.5);
}

TEST (IdentifierAttributes, RecordIsTheKeyThenTheValue)
{
	FStringIDAttribute named ("Name");
	named.setInt (-1);
	FIntIDAttribute numbered (0x01020304);
	numbered.setFloat (2.0);
	FMemoryStream stream;
	{
		// The writing archive ends with this block, before the stream is measured and rewound.
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (named.writeToStream (archive));
		ASSERT_TRUE (numbered.writeToStream (archive));
	}
	// Counted name (int32 5, "Name", 0), flags, int64; then the id.
	const uint8 expected[] = {5, 0, 0, 0, 'N', 'a', 'm', 'e', 0, 1, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	                          4, 3, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
	// 33 bytes, lowest byte first. The name record has 4 for the count, which includes the closing
	// 0, then 5 for the text, 2 for the flags and 8 for the value. The numbered one has 4 for the
	// id, 2 for the flags and 8 for the double 2.0.
	ASSERT_EQ (stream.getSize (), int64 (sizeof (expected)));
	EXPECT_EQ (memcmp (stream.getData (), expected, sizeof (expected)), 0);

	stream.rewind ();
	FStringIDAttribute readNamed;
	FIntIDAttribute readNumbered;
	CmOffsetArchive archive (&stream, false, nullptr);
	ASSERT_TRUE (readNamed.readFromStream (archive));
	ASSERT_TRUE (readNumbered.readFromStream (archive));
	EXPECT_STREQ (readNamed.getName ().text8 (), "Name");
	EXPECT_FALSE (readNamed.getName ().isWideString ());
	EXPECT_EQ (readNamed.getInt (), -1);
	EXPECT_EQ (readNumbered.getKey (), 0x01020304u);
	EXPECT_EQ (readNumbered.getFloat (), 2.0);

	// Both records have been consumed, so the read meets the end of the stream and must report
	// failure.
	FStringIDAttribute cut;
	EXPECT_FALSE (cut.readFromStream (archive));  // nothing left
}

TEST (IdentifierAttributes, AreRegisteredUnderTheValueClass)
{
	for (const char8* name : {"FStringIDAttribute", "FIntIDAttribute"})
	{
		SCOPED_TRACE (name);
		// The factory hands over a reference, which the loop releases once the checks are done.
		FUnknown* created = ClassFactory::instance ()->createInstance (name);
		ASSERT_NE (created, nullptr);
		CmObject* object = castToCmObject (created);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA (name));
		EXPECT_TRUE (object->isKindOf ("FAttributeValue"));
		MetaClass* record = object->getMetaClass ();
		EXPECT_STREQ (record->getClassName (), name);
		EXPECT_EQ (record->getBaseClass (), &FAttributeValue::metaClass);
		EXPECT_EQ (static_cast<FAttributeValue*> (object)->getFlags (), 0);
		object->release ();
	}
}

} // namespace
