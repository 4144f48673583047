#include "collect/cmdictionary.h"

#include "collect/cmarchive.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

namespace {

TEST (CmAssociation, ComparesEqualsAndHashesByTheKeyAlone)
{
	TestValues objects {1, 1, 2, 7, 8};
	CmAssociation a (objects[0], objects[3]);
	CmAssociation sameKey (objects[1], objects[4]);
	CmAssociation otherKey (objects[2], objects[3]);
	CmAssociation noKey (nullptr, objects[3]);

	EXPECT_TRUE (a.isEqual (&sameKey));
	EXPECT_FALSE (a.isEqual (&otherKey));
	EXPECT_FALSE (a.isEqual (objects[0])) << "a key is no association";
	EXPECT_FALSE (a.isEqual (nullptr));
	EXPECT_FALSE (noKey.isEqual (&noKey)) << "a null key equals nothing";

	EXPECT_EQ (a.compare (&sameKey), 0);
	EXPECT_LT (a.compare (&otherKey), 0);
	EXPECT_GT (otherKey.compare (&a), 0);
	EXPECT_EQ (a.compare (objects[0]), -1);
	EXPECT_EQ (noKey.compare (&a), -1);

	EXPECT_EQ (a.hash (97), objects[0]->hash (97));
	EXPECT_EQ (noKey.hash (97), noKey.CmObject::hash (97));
	EXPECT_EQ (noKey.hash (1), 0u);
}

TEST (CmAssociation, ClassNamesAndCreationByName)
{
	CmAssociation association;
	EXPECT_STREQ (association.className (), "CmAssociation");
	EXPECT_TRUE (association.isKindOf ("CmObject"));
	EXPECT_TRUE (association.isKindOf ("FObject"));
	EXPECT_FALSE (association.isA ("CmObject"));

	MetaClass* record = association.getMetaClass ();
	ASSERT_NE (record, nullptr);
	EXPECT_EQ (record->getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (record->getVersion (), 0);
	FUnknown* created = record->getCreateFunction () ();
	CmAssociation* made = static_cast<CmAssociation*> (castToCmObject (created));
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (made->getKey (), nullptr);
	EXPECT_EQ (made->getValue (), nullptr);
	made->release ();
}

// A copy owns clones of the members; an assignment overwrites without
// releasing, so the members it replaces stay with their owner.
TEST (CmAssociation, CopiesCloneKeyAndValue)
{
	TestValues objects {3, 4};
	CmAssociation original (objects[0], objects[1]);

	CmAssociation* copy = static_cast<CmAssociation*> (original.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_NE (copy->getKey (), objects[0]);
	EXPECT_NE (copy->getValue (), objects[1]);
	EXPECT_EQ (ContainerValue::cast (copy->getKey ())->value, 3);
	EXPECT_EQ (ContainerValue::cast (copy->getValue ())->value, 4);
	EXPECT_EQ (objects[0]->getRefCount (), 1);

	CmAssociation halfEmpty (objects[0], nullptr);
	CmAssociation assigned (nullptr, objects[1]);
	assigned = halfEmpty;
	EXPECT_EQ (objects[1]->getRefCount (), 1) << "the old value is not released";
	EXPECT_NE (assigned.getKey (), objects[0]);
	EXPECT_EQ (ContainerValue::cast (assigned.getKey ())->value, 3);
	EXPECT_EQ (assigned.getValue (), nullptr);
	assigned.getKey ()->release ();

	assigned = assigned;
	EXPECT_NE (assigned.getKey (), nullptr) << "assigning to itself changes nothing";

	copy->getKey ()->release ();
	copy->getValue ()->release ();
	copy->release ();
}

TEST (CmAssociation, StoredFormRoundTrip)
{
	TestValues objects {5, 6};
	CmAssociation original (objects[0], objects[1]);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&original));
		EXPECT_EQ (archive.getError (), 0);
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	CmObject* object = archive.readObject (CmAssociation::classID ());
	ASSERT_NE (object, nullptr);
	CmAssociation* read = static_cast<CmAssociation*> (object);
	ASSERT_NE (read->getKey (), nullptr);
	ASSERT_NE (read->getValue (), nullptr);
	EXPECT_EQ (ContainerValue::cast (read->getKey ())->value, 5);
	EXPECT_EQ (ContainerValue::cast (read->getValue ())->value, 6);
	// The references the archive handed over belong to the holder of the pair.
	read->getKey ()->release ();
	read->getValue ()->release ();
	read->release ();
}

// The reader expects both members: a pair without a value cannot be read back.
TEST (CmAssociation, ReadingFailsWithoutAValue)
{
	TestValues objects {5};
	CmAssociation original (objects[0], nullptr);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		EXPECT_TRUE (archive.writeObject (&original));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	CmObject* object = archive.readObject (CmAssociation::classID ());
	EXPECT_EQ (object, nullptr);
	EXPECT_NE (archive.getError (), 0);
}

} // namespace
