/*
 * Checks key and value pairs and the dictionary that keeps them in a list, with equality of keys
 * deciding what counts as a duplicate. Much of it is reference counting: the ownership mode, set
 * before pairs go in, decides who releases keys and values. Mode 0 leaves them to the caller, mode
 * 1 takes over the caller's references, and mode 2 adds its own. The tests keep one reference to
 * each of their objects, so a count back at 1 shows that the dictionary has balanced its share. A
 * static counter of living associations shows when the pairs themselves are freed.
 */
#include "collect/cmdictionary.h"

#include "collect/cmarchive.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Values = std::vector<int32>;

// An association that counts the living ones, to see the dictionaries free
// theirs.
class CountedAssociation: public CmAssociation
{
public:
	CountedAssociation (CmObject* key, CmObject* value) : CmAssociation (key, value) { living++; }
	~CountedAssociation () override { living--; }
	// Shared by the tests that use this class, so each sets it to 0 before making associations.
	static inline int32 living = 0;
};

// The keys' values in list order.
Values keysOf (const CmContainer& dictionary)
{
	Values keys;
	// The iterator belongs to the caller, hence the delete after the loop.
	CmIterator* iterator = dictionary.newIterator ();
	while (!iterator->done ())
	{
		// The unchecked cast relies on add refusing whatever is no association.
		CmAssociation* association = static_cast<CmAssociation*> (iterator->next ());
		// Expects every key to be a ContainerValue and not null, so this helper does not suit a
		// dictionary that holds a null key.
		keys.push_back (ContainerValue::cast (association->getKey ())->value);
	}
	delete iterator;
	return keys;
}

// Answers -1 when the cast yields nothing, so an object of the wrong class fails the comparison in
// the test instead of being dereferenced. The stored test values are positive and cannot be
// mistaken for it.
int32 valueOf (CmObject* object)
{
	ContainerValue* value = ContainerValue::cast (object);
	return value ? value->value : -1;
}

TEST (CmAssociation, ComparesEqualsAndHashesByTheKeyAlone)
{
	// Gives the pairs a = (1, 7), sameKey = (1, 8) and otherKey = (2, 7). The first two differ
	// only in value and must be equal; the first and third share the value object and must not be.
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
	// Comparing with something that is no association gives -1, the same answer as for a null key.
	EXPECT_EQ (a.compare (objects[0]), -1);
	EXPECT_EQ (noKey.compare (&a), -1);

	EXPECT_EQ (a.hash (97), objects[0]->hash (97));
	// Without a key to ask, the hash falls back to the one of the base class.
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
	// The create function returns an FUnknown, so the pointer goes through castToCmObject before
	// the static cast down to the association.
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
	// Cloning made a new key and left the count of the source key alone.
	EXPECT_EQ (objects[0]->getRefCount (), 1);

	CmAssociation halfEmpty (objects[0], nullptr);
	CmAssociation assigned (nullptr, objects[1]);
	// Turns (null, 4) into (clone of 3, null). The null value is copied as null, and the old value
	// keeps its single reference because the assignment does not release it.
	assigned = halfEmpty;
	EXPECT_EQ (objects[1]->getRefCount (), 1) << "the old value is not released";
	EXPECT_NE (assigned.getKey (), objects[0]);
	EXPECT_EQ (ContainerValue::cast (assigned.getKey ())->value, 3);
	EXPECT_EQ (assigned.getValue (), nullptr);
	// The association does not release its members, so the cloned key is given back by hand. From
	// here on the key pointer is only compared with null, not followed.
	assigned.getKey ()->release ();

	assigned = assigned;
	EXPECT_NE (assigned.getKey (), nullptr) << "assigning to itself changes nothing";

	// The members go first, since they are reached through the copy and its own release would
	// leave them behind.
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
		// The scope closes the writing archive before the stream is rewound for reading.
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
		// Writing the half-empty pair succeeds; the missing value shows up only when the pair is
		// read.
		EXPECT_TRUE (archive.writeObject (&original));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	CmObject* object = archive.readObject (CmAssociation::classID ());
	EXPECT_EQ (object, nullptr);
	EXPECT_NE (archive.getError (), 0);
}

//------------------------------------------------------------------------------
// CmDictionary

TEST (CmDictionary, ASecondPutOfAnEqualKeyFailsAndKeepsTheFirstValue)
{
	// Two key objects with the value 1 and two different values, 10 and 20, so the second put
	// collides by equality and not by identity.
	TestValues objects {1, 10, 1, 20};
	CmDictionary dictionary;
	dictionary.ownership = 1;
	// In mode 1 the dictionary takes over a reference to each accepted key and value, so one is
	// added for it to consume. The refused pair gets none, which is why its counts stay at 1.
	objects[0]->addRef ();
	objects[1]->addRef ();
	EXPECT_TRUE (dictionary.put (objects[0], objects[1]));
	EXPECT_FALSE (dictionary.put (objects[2], objects[3]));
	EXPECT_EQ (dictionary.getCount (), 1);
	// Looking up with the refused key yields the first value, 10, because the two keys are equal.
	EXPECT_EQ (dictionary.getValue (objects[2]), objects[1]);
	EXPECT_EQ (dictionary.find (objects[2]), objects[0]) << "the stored key";
	EXPECT_EQ (objects[2]->getRefCount (), 1) << "the caller keeps the refused pair";
	EXPECT_EQ (objects[3]->getRefCount (), 1);

	// The same for add, which also refuses what is no association.
	CmAssociation* refused = new CmAssociation (objects[2], objects[3]);
	EXPECT_FALSE (dictionary.add (refused));
	EXPECT_FALSE (dictionary.add (objects[2]));
	EXPECT_FALSE (dictionary.add (nullptr));
	EXPECT_EQ (refused->getRefCount (), 1);
	// A refused association stays with the caller, who has to release it.
	refused->release ();
	EXPECT_EQ (dictionary.getCount (), 1);
	EXPECT_EQ (dictionary.occurrencesOf (objects[2]), 1);
}

// Mode 1: the pair that leaves by key takes its key and value with it; mode
// 0: only the association goes.
TEST (CmDictionary, RemovalByKeyReleasesWhatTheModeOwns)
{
	for (int16 mode : {0, 1})
	{
		TestValues objects {1, 10, 2, 20};
		CountedAssociation::living = 0;
		{
			CmDictionary dictionary;
			dictionary.ownership = mode;
			// Mode 0 takes no references, so adding them there would leave every count at 2 in the
			// end.
			if (mode == 1)
				for (size_t i = 0; i < objects.size (); i++)
					objects[i]->addRef ();  // handed over below
			EXPECT_TRUE (dictionary.add (new CountedAssociation (objects[0], objects[1])));
			EXPECT_TRUE (dictionary.add (new CountedAssociation (objects[2], objects[3])));
			// A separate object with an equal value, so the removal has to find the pair by
			// equality.
			ContainerValue equalKey (1);
			EXPECT_TRUE (dictionary.remove (&equalKey));
			EXPECT_FALSE (dictionary.remove (&equalKey));
			// Two associations were added and one removed. The association itself is freed in both
			// modes.
			EXPECT_EQ (CountedAssociation::living, 1) << "mode " << mode;
			// In mode 0 the count never moved from 1; in mode 1 it went to 2 before the pair was
			// added and back to 1 with the removal.
			EXPECT_EQ (objects[0]->getRefCount (), 1) << "mode " << mode;
			EXPECT_EQ (objects[1]->getRefCount (), 1) << "mode " << mode;
			EXPECT_EQ (keysOf (dictionary), Values {2});
		}
		EXPECT_EQ (CountedAssociation::living, 0) << "the destructor frees the rest, mode " << mode;
		// For mode 1 the destructor has released the remaining key and value, 2 down to 1; for
		// mode 0 it left them alone.
		EXPECT_EQ (objects[2]->getRefCount (), 1) << "mode " << mode;
		EXPECT_EQ (objects[3]->getRefCount (), 1) << "mode " << mode;
	}
}

// A null value reads like a missing key; contains tells them apart.
TEST (CmDictionary, LooksUpByTheStoredKeysEquality)
{
	TestValues objects {1, 2, 3, 30};
	CmDictionary dictionary;
	dictionary.put (objects[0], nullptr);
	dictionary.put (objects[1], objects[3]);
	ContainerValue one (1);
	ContainerValue missing (9);
	EXPECT_EQ (dictionary.getValue (&one), nullptr);
	EXPECT_TRUE (dictionary.contains (&one));
	EXPECT_EQ (dictionary.getValue (&missing), nullptr);
	EXPECT_FALSE (dictionary.contains (&missing));
	EXPECT_EQ (dictionary.find (&missing), nullptr);
	EXPECT_EQ (dictionary.occurrencesOf (&missing), 0);

	// A null key is stored but found by nobody.
	EXPECT_TRUE (dictionary.put (nullptr, objects[2]));
	// A second null key is no duplicate, since a null key equals nothing, not even another null.
	EXPECT_TRUE (dictionary.put (nullptr, objects[2]));
	EXPECT_FALSE (dictionary.contains (nullptr));
	EXPECT_EQ (dictionary.getValue (nullptr), nullptr);
	EXPECT_FALSE (dictionary.remove (nullptr));
	// The keys 1 and 2 and the two null keys; the failed removal took none of them.
	EXPECT_EQ (dictionary.getCount (), 4);

	// The stored key is asked: a key equal only to itself is found by itself
	// alone, while a probe equal to everything finds nothing.
	IdentityValue* identity = new IdentityValue (2);
	CmDictionary identities;
	identities.put (identity, objects[3]);
	ContainerValue two (2);
	// The value matches, but the stored key is the one asked, and it accepts only itself.
	EXPECT_FALSE (identities.contains (&two));
	EXPECT_TRUE (identities.contains (identity));
	AnyValue any;
	EXPECT_FALSE (dictionary.contains (&any));
	// Empties the dictionary before the key's last reference goes, so it does not keep a pointer
	// to a freed key.
	identities.removeAll ();
	identity->release ();
}

TEST (CmDictionary, GetKeyFindsTheEarliestPairWithAnEqualValue)
{
	// Keys 1, 2 and 3; the keys 2 and 3 are stored with separate value objects that both hold 7.
	TestValues objects {1, 2, 3, 7, 7};
	CmDictionary dictionary;
	dictionary.put (objects[0], nullptr);
	dictionary.put (objects[1], objects[3]);
	dictionary.put (objects[2], objects[4]);
	ContainerValue seven (7);
	EXPECT_EQ (dictionary.getKey (&seven), objects[1]);
	// Even the very object stored under key 3 leads to key 2, because the search runs from the
	// front and stops at the first equal value.
	EXPECT_EQ (dictionary.getKey (objects[4]), objects[1]);
	ContainerValue eight (8);
	EXPECT_EQ (dictionary.getKey (&eight), nullptr);
	EXPECT_EQ (dictionary.getKey (nullptr), nullptr) << "a null stored value matches nothing";
	EXPECT_EQ (keysOf (dictionary), (Values {1, 2, 3}));
	EXPECT_EQ (valueOf (static_cast<CmAssociation*> (dictionary.at (0))->getKey ()), 1);
}

TEST (CmDictionary, RemoveAllKeepsTheModeAndReleasesKeysAndValues)
{
	TestValues objects {1, 10, 2, 20};
	CmDictionary dictionary;
	dictionary.ownership = 1;
	// Raises each count to 2: one reference for the test and one for the dictionary to release.
	for (size_t i = 0; i < objects.size (); i++)
		objects[i]->addRef ();
	dictionary.put (objects[0], objects[1]);
	dictionary.put (objects[2], objects[3]);
	dictionary.removeAll ();
	EXPECT_TRUE (dictionary.isEmpty ());
	EXPECT_EQ (dictionary.ownership, 1);
	for (size_t i = 0; i < objects.size (); i++)
		EXPECT_EQ (objects[i]->getRefCount (), 1);

	// Fills the emptied dictionary once more to show that mode 1 is still in effect: the removal
	// takes the counts from 2 back to 1.
	objects[0]->addRef ();
	objects[1]->addRef ();
	EXPECT_TRUE (dictionary.put (objects[0], objects[1]));
	EXPECT_TRUE (dictionary.remove (objects[0]));
	EXPECT_EQ (objects[0]->getRefCount (), 1);
	EXPECT_EQ (objects[1]->getRefCount (), 1);
}

// The list's removals by position or iterator take out the association only.
TEST (CmDictionary, ListRemovalsLeaveKeyAndValue)
{
	TestValues objects {1, 10, 2, 20};
	CountedAssociation::living = 0;
	CmDictionary dictionary;
	// Mode 1 is set, yet no references are added for the dictionary. That works here only because
	// the pairs leave by position and by iterator, which skip keys and values, and the list is
	// empty before its destructor runs.
	dictionary.ownership = 1;
	dictionary.add (new CountedAssociation (objects[0], objects[1]));
	dictionary.add (new CountedAssociation (objects[2], objects[3]));
	EXPECT_TRUE (dictionary.removeAt (0));
	// A new iterator stands on the first element, which is the pair left after removeAt.
	CmIterator* iterator = dictionary.newIterator ();
	EXPECT_TRUE (dictionary.removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (CountedAssociation::living, 0);
	EXPECT_TRUE (dictionary.isEmpty ());
	for (size_t i = 0; i < objects.size (); i++)
		EXPECT_EQ (objects[i]->getRefCount (), 1);
}

// Mode 2 shares keys and values: each pair holds one reference to them, which
// leaves with the pair.
TEST (CmDictionary, ModeTwoBalancesItsReferences)
{
	TestValues objects {1, 10, 2, 20};
	CountedAssociation::living = 0;
	// The test keeps the initial reference, so it can still inspect this association after the
	// dictionary has let go of it.
	CountedAssociation* given = new CountedAssociation (objects[2], objects[3]);
	{
		CmDictionary dictionary;
		dictionary.ownership = 2;
		EXPECT_TRUE (dictionary.put (objects[0], objects[1]));
		EXPECT_TRUE (dictionary.add (given));
		// One reference from the test and one from the pair, whether the pair came in through put
		// or add.
		for (size_t i = 0; i < objects.size (); i++)
			EXPECT_EQ (objects[i]->getRefCount (), 2);
		// In mode 2 add takes a reference to the association as well, instead of taking over the
		// caller's.
		EXPECT_EQ (given->getRefCount (), 2);
		EXPECT_TRUE (dictionary.remove (objects[2]));
		EXPECT_EQ (given->getRefCount (), 1);
		EXPECT_EQ (objects[2]->getRefCount (), 1);
		CmDictionary copy (dictionary);
		// One reference each from the test, the dictionary and the copy, which shares the key
		// rather than cloning it.
		EXPECT_EQ (objects[0]->getRefCount (), 3);
	}
	for (size_t i = 0; i < objects.size (); i++)
		EXPECT_EQ (objects[i]->getRefCount (), 1);
	EXPECT_EQ (given->getRefCount (), 1);
	given->release ();
	// Only the association made by hand is counted here; put builds associations of the plain
	// class.
	EXPECT_EQ (CountedAssociation::living, 0);
}

// Each copy holds associations of its own; in mode 1 with clones of key and
// value, in mode 0 with the same key and value.
TEST (CmDictionary, CopiesHoldAssociationsOfTheirOwn)
{
	TestValues objects {1, 10, 2, 20};
	CmDictionary plain;
	plain.put (objects[0], objects[1]);
	plain.put (objects[2], objects[3]);
	{
		CmDictionary copy (plain);
		EXPECT_EQ (copy.ownership, 0);
		// The association objects differ although they hold the same key and value.
		EXPECT_NE (copy.at (0), plain.at (0));
		EXPECT_EQ (copy.getValue (objects[0]), objects[1]);
		EXPECT_EQ (keysOf (copy), (Values {1, 2}));
	}
	EXPECT_EQ (plain.getValue (objects[2]), objects[3]);

	CmDictionary owning;
	owning.ownership = 1;
	// The new objects are handed over with their only reference, so the dictionary frees them.
	owning.put (new ContainerValue (1), new ContainerValue (10));
	owning.put (new ContainerValue (2), new ContainerValue (20));
	CmDictionary* clone = static_cast<CmDictionary*> (owning.clone ());
	ASSERT_NE (clone, nullptr);
	EXPECT_STREQ (clone->className (), "CmDictionary");
	EXPECT_EQ (clone->ownership, 1);
	ContainerValue two (2);
	// The stored keys are different objects, which shows that the clone in mode 1 made its own.
	EXPECT_NE (clone->find (&two), owning.find (&two));
	EXPECT_NE (clone->getValue (&two), owning.getValue (&two));
	EXPECT_EQ (valueOf (clone->getValue (&two)), 20);

	// Assignment empties first; a pair whose key is there already is dropped.
	CmDictionary target;
	target = *clone;
	// Although assignment empties the target first, assigning it to itself must keep the pairs.
	target = target;
	EXPECT_EQ (keysOf (target), (Values {1, 2}));
	target.copyFrom (owning);
	EXPECT_EQ (keysOf (target), (Values {1, 2}));
	clone->release ();
}

TEST (CmDictionary, ClassRecordAndStoredForm)
{
	EXPECT_EQ (CmDictionary::metaClass.getBaseClass (), &CmDLinkedList::metaClass);
	CmObject* created = castToCmObject (CmDictionary::metaClass.getCreateFunction () ());
	ASSERT_NE (created, nullptr);
	EXPECT_TRUE (created->isA ("CmDictionary"));
	EXPECT_TRUE (created->isKindOf ("CmDLinkedList"));
	EXPECT_TRUE (created->isKindOf ("CmContainer"));
	EXPECT_EQ (static_cast<CmDictionary*> (created)->getCount (), 0);
	created->release ();

	CmDictionary dictionary;
	dictionary.ownership = 1;
	ContainerValue* shared = new ContainerValue (5);
	dictionary.put (new ContainerValue (2), shared);
	// The value sits in two pairs and mode 1 releases it once for each, so it needs a second
	// reference beside the one from new.
	shared->addRef ();
	dictionary.put (new ContainerValue (1), shared);
	CmContainer* copy = roundTrip (&dictionary);
	ASSERT_NE (copy, nullptr);
	ASSERT_STREQ (copy->className (), "CmDictionary");
	CmDictionary* read = static_cast<CmDictionary*> (copy);
	EXPECT_EQ (read->ownership, 1);
	// The keys went in as 2 and then 1, so this order proves that reading keeps the list order and
	// does not sort.
	EXPECT_EQ (keysOf (*read), (Values {2, 1}));
	ContainerValue one (1);
	ContainerValue two (2);
	EXPECT_EQ (valueOf (read->getValue (&one)), 5);
	EXPECT_EQ (read->getValue (&one), read->getValue (&two)) << "one value object, stored once";
	copy->release ();
}

} // namespace
