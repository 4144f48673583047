/*
 * Runs one set of typed tests over a list-based and a hashed dictionary, then tests what the
 * hashed one has of its own: buckets, hash function, growth, copies and stored form.
 * makeDictionary builds either kind, for the fixture or for a TRefHolder inside a test that must
 * see the dictionary destroyed. Where references are checked, the test keeps one to each key and
 * value, so a count back at 1 shows that the dictionary returned what it held. CountedAssociation
 * does the same for the pairs; its counter outlives a test, so tests that read it set it to 0
 * first.
 */
#include "collect/cmhashdictionary.h"

#include "collect/cmarchive.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<int32>;

// An association that counts the living ones, to see the dictionaries free
// theirs.
class CountedAssociation: public CmAssociation
{
public:
	// Pairs that put makes inside a dictionary are not of this class and not counted. Tests that
	// watch the counter hand in their pairs through add.
	CountedAssociation (CmObject* key, CmObject* value) : CmAssociation (key, value) { living++; }
	~CountedAssociation () override { living--; }
	static inline int32 living = 0;
};

// Fresh text keys, one reference each, released with the holder.
class Keys
{
public:
	Keys (std::initializer_list<const char*> texts)
	{
		// Equal texts still become separate objects: {"alpha", "alpha"} gives two keys equal by
		// text but not by address.
		for (const char* text : texts)
			keys.push_back (new CmString (text));
	}
	~Keys ()
	{
		// Releases rather than deletes, since a dictionary may hold references to the same key.
		for (CmString* key : keys)
			key->release ();
	}
	CmString* operator[] (size_t i) const { return keys[i]; }
	size_t size () const { return keys.size (); }

private:
	std::vector<CmString*> keys;
};

// A missing value reads as -1 and fails the comparison instead of dereferencing null. Values
// compared through this function should therefore not be -1.
int32 valueOf (CmObject* object)
{
	ContainerValue* value = ContainerValue::cast (object);
	return value ? value->value : -1;
}

// Places a pair by its key's number, so that tests choose the buckets.
int32 byKeyValue (CmObject* object, int32 bucketCount)
{
	// The object to place is the association, so the key has to be taken out of it first. Key 13
	// in 10 buckets goes to 3. Keys must be ContainerValues and not negative, as a negative
	// remainder is no bucket.
	return ContainerValue::cast (static_cast<CmAssociation*> (object)->getKey ())->value % bucketCount;
}

//------------------------------------------------------------------------------
// What the list and the hash dictionary share, run on both.

template <class Dictionary>
Dictionary* makeDictionary ()
{
	return new Dictionary ();
}

template <>
CmHashDictionary* makeDictionary<CmHashDictionary> ()
{
	// Ten buckets are more than the two pairs a typed test stores at most.
	return new CmHashDictionary (10);
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty dictionary in
// its default mode.
template <class Dictionary>
class Dictionaries: public ::testing::Test
{
protected:
	Dictionaries () : dictionary (makeDictionary<Dictionary> ()) {}
	// This runs after the test body's locals are gone, the keys and values among them. A test that
	// sets mode 1 on this dictionary therefore empties it before it ends.
	~Dictionaries () override { dictionary->release (); }

	Dictionary* dictionary;
};

using DictionaryTypes = ::testing::Types<CmDictionary, CmHashDictionary>;
// Each TYPED_TEST below runs once for each type in the list.
TYPED_TEST_SUITE (Dictionaries, DictionaryTypes);

TYPED_TEST (Dictionaries, ASecondPutOfAnEqualKeyFailsAndKeepsTheFirstValue)
{
	Keys keys {"alpha", "alpha"};
	TestValues values {1, 2};
	// The fixture is a base class that depends on the template parameter, so its member is found
	// only through this->.
	EXPECT_TRUE (this->dictionary->put (keys[0], values[0]));
	EXPECT_FALSE (this->dictionary->put (keys[1], values[1]));
	EXPECT_EQ (this->dictionary->getCount (), 1);
	EXPECT_EQ (this->dictionary->getValue (keys[1]), values[0]);
	EXPECT_EQ (this->dictionary->find (keys[1]), keys[0]) << "the stored key";

	// A failed add takes no reference: the count stays 1 and the test must release the pair
	// itself.
	CmAssociation* refused = new CmAssociation (keys[1], values[1]);
	EXPECT_FALSE (this->dictionary->add (refused));
	EXPECT_FALSE (this->dictionary->add (values[1])) << "no association";
	EXPECT_FALSE (this->dictionary->add (nullptr));
	EXPECT_EQ (refused->getRefCount (), 1);
	refused->release ();
	EXPECT_EQ (this->dictionary->occurrencesOf (keys[1]), 1);
}

TYPED_TEST (Dictionaries, ANullValueReadsLikeAMissingKeyButIsContained)
{
	Keys keys {"empty", "missing"};
	// getValue returns null both for a stored null and for a missing key. Only contains tells the
	// two apart.
	EXPECT_TRUE (this->dictionary->put (keys[0], nullptr));
	EXPECT_EQ (this->dictionary->getValue (keys[0]), nullptr);
	EXPECT_TRUE (this->dictionary->contains (keys[0]));
	EXPECT_EQ (this->dictionary->getValue (keys[1]), nullptr);
	EXPECT_FALSE (this->dictionary->contains (keys[1]));
	EXPECT_FALSE (this->dictionary->remove (keys[1]));

	// A null key is stored but found by nobody.
	EXPECT_TRUE (this->dictionary->put (nullptr, keys[1]));
	EXPECT_FALSE (this->dictionary->contains (nullptr));
	EXPECT_FALSE (this->dictionary->remove (nullptr));
	// Both pairs are still there, the one with the null value and the one with the null key.
	EXPECT_EQ (this->dictionary->getCount (), 2);
}

// Mode 1: a pair that leaves by key takes its key and value along; mode 0:
// only the association goes.
TYPED_TEST (Dictionaries, RemovalByKeyReleasesWhatTheModeOwns)
{
	// Both modes end with the same counts: in mode 0 they never leave 1, in mode 1 they go from 2
	// back to 1.
	for (int16 mode : {0, 1})
	{
		Keys keys {"one", "two"};
		TestValues values {1, 2};
		CountedAssociation::living = 0;
		{
			// With false the holder takes over the reference from new instead of adding one.
			// Otherwise the dictionary would outlive this block and the checks behind it would
			// fail.
			TRefHolder<TypeParam> dictionary (makeDictionary<TypeParam> (), false);
			dictionary->ownership = mode;
			if (mode == 1)
				for (size_t i = 0; i < keys.size (); i++)
				{
					keys[i]->addRef ();  // handed over below
					values[i]->addRef ();
				}
			EXPECT_TRUE (dictionary->add (new CountedAssociation (keys[0], values[0])));
			EXPECT_TRUE (dictionary->add (new CountedAssociation (keys[1], values[1])));
			// Another object with the same text, so remove has to find the pair by equality. It is
			// the stored key that gets released, not this one.
			CmString equalKey ("one");
			EXPECT_TRUE (dictionary->remove (&equalKey));
			EXPECT_FALSE (dictionary->remove (&equalKey));
			EXPECT_EQ (CountedAssociation::living, 1) << "mode " << mode;
			EXPECT_EQ (keys[0]->getRefCount (), 1) << "mode " << mode;
			EXPECT_EQ (values[0]->getRefCount (), 1) << "mode " << mode;
		}
		EXPECT_EQ (CountedAssociation::living, 0) << "the destructor frees the rest, mode " << mode;
		EXPECT_EQ (keys[1]->getRefCount (), 1) << "mode " << mode;
		EXPECT_EQ (values[1]->getRefCount (), 1) << "mode " << mode;
	}
}

TYPED_TEST (Dictionaries, RemoveAllKeepsTheModeAndReleasesKeysAndValues)
{
	Keys keys {"a", "b"};
	TestValues values {1, 2};
	// Set before the puts, so that the dictionary takes over the references added in the loop.
	this->dictionary->ownership = 1;
	for (size_t i = 0; i < keys.size (); i++)
	{
		keys[i]->addRef ();
		values[i]->addRef ();
		this->dictionary->put (keys[i], values[i]);
	}
	this->dictionary->removeAll ();
	EXPECT_TRUE (this->dictionary->isEmpty ());
	// Emptying must not reset the mode, or later pairs would no longer be released.
	EXPECT_EQ (this->dictionary->ownership, 1);
	for (size_t i = 0; i < keys.size (); i++)
	{
		EXPECT_EQ (keys[i]->getRefCount (), 1);
		EXPECT_EQ (values[i]->getRefCount (), 1);
	}
	// A second use proves the kept mode: the new reference makes 2, and removing by key brings it
	// back to 1.
	keys[0]->addRef ();
	values[0]->addRef ();
	EXPECT_TRUE (this->dictionary->put (keys[0], values[0]));
	EXPECT_TRUE (this->dictionary->remove (keys[0]));
	EXPECT_EQ (keys[0]->getRefCount (), 1);
	EXPECT_EQ (values[0]->getRefCount (), 1);
}

// The container's removals by position or iterator take out the association
// only.
TYPED_TEST (Dictionaries, ContainerRemovalsLeaveKeyAndValue)
{
	Keys keys {"a", "b"};
	TestValues values {1, 2};
	CountedAssociation::living = 0;
	// Mode 1, yet no references are handed over: the removals used here free the pair but leave
	// key and value alone, so the counts stay 1 throughout.
	this->dictionary->ownership = 1;
	this->dictionary->add (new CountedAssociation (keys[0], values[0]));
	this->dictionary->add (new CountedAssociation (keys[1], values[1]));
	EXPECT_TRUE (this->dictionary->removeAt (0));
	// A new iterator stands on the first element, which is the one pair still left.
	CmIterator* iterator = this->dictionary->newIterator ();
	EXPECT_TRUE (this->dictionary->removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (CountedAssociation::living, 0);
	EXPECT_TRUE (this->dictionary->isEmpty ());
	for (size_t i = 0; i < keys.size (); i++)
	{
		EXPECT_EQ (keys[i]->getRefCount (), 1);
		EXPECT_EQ (values[i]->getRefCount (), 1);
	}
}

// Mode 2 shares keys and values: each pair holds one reference to them, which
// leaves with the pair.
TYPED_TEST (Dictionaries, ModeTwoBalancesItsReferences)
{
	Keys keys {"a", "b"};
	TestValues values {1, 2};
	CountedAssociation::living = 0;
	// Kept by the test beyond the add. In mode 2 the dictionary adds a reference of its own, so
	// the count is 2 while the pair is stored and 1 after its removal.
	CountedAssociation* given = new CountedAssociation (keys[1], values[1]);
	{
		TRefHolder<TypeParam> dictionary (makeDictionary<TypeParam> (), false);
		dictionary->ownership = 2;
		EXPECT_TRUE (dictionary->put (keys[0], values[0]));
		EXPECT_TRUE (dictionary->add (given));
		for (size_t i = 0; i < keys.size (); i++)
		{
			// The pair made by put and the one given to add must hold their key and value alike:
			// one reference by the test, one for the pair.
			EXPECT_EQ (keys[i]->getRefCount (), 2);
			EXPECT_EQ (values[i]->getRefCount (), 2);
		}
		EXPECT_EQ (given->getRefCount (), 2);
		EXPECT_TRUE (dictionary->remove (keys[1]));
		EXPECT_EQ (given->getRefCount (), 1);
		EXPECT_EQ (keys[1]->getRefCount (), 1);
		// The copy in mode 2 shares the first key, which now has three references: the test's, the
		// dictionary's and the copy's. Both dictionaries go at the end of the block, leaving 1.
		TRefHolder<CmObject> copy (dictionary->clone (), false);
		EXPECT_EQ (keys[0]->getRefCount (), 3);
	}
	for (size_t i = 0; i < keys.size (); i++)
	{
		EXPECT_EQ (keys[i]->getRefCount (), 1);
		EXPECT_EQ (values[i]->getRefCount (), 1);
	}
	EXPECT_EQ (given->getRefCount (), 1);
	given->release ();
	EXPECT_EQ (CountedAssociation::living, 0);
}

//------------------------------------------------------------------------------
// The hash dictionary's own

// put, find and the other lookups search the key's bucket only, while
// occurrencesOf counts over every bucket.
TEST (CmHashDictionary, LookupsStayInTheKeysBucket)
{
	CmHashDictionary dictionary (10);
	// Set before the first put, since the function decides in which bucket a pair is stored and
	// later looked for.
	dictionary.setHashFunction (&byKeyValue);
	// A key equal to everything, in bucket 4.
	AnyValue stray;
	// The value 4 only picks the bucket; the key equals everything whatever its value.
	stray.value = 4;
	// 3 and 13 are keys, while 30 serves as the value of each pair.
	TestValues objects {3, 30, 13};
	EXPECT_TRUE (dictionary.put (&stray, objects[1]));
	EXPECT_TRUE (dictionary.put (objects[0], objects[1])) << "the stray key lies in another bucket";
	EXPECT_TRUE (dictionary.put (objects[2], objects[1])) << "13 shares bucket 3 with 3";
	ContainerValue probe (3);
	EXPECT_EQ (dictionary.find (&probe), objects[0]);
	EXPECT_EQ (dictionary.getValue (&probe), objects[1]);
	EXPECT_EQ (dictionary.occurrencesOf (&probe), 2) << "the stray key counts too";
	// Belongs in the empty bucket 5. The stray key would say yes but lies in 4, where nobody
	// looks.
	ContainerValue elsewhere (5);
	EXPECT_FALSE (dictionary.contains (&elsewhere));
	EXPECT_TRUE (dictionary.remove (&probe));
	EXPECT_FALSE (dictionary.contains (&probe));
	// The stray key and 13 remain.
	EXPECT_EQ (dictionary.getCount (), 2);
}

TEST (CmHashDictionary, KeysHashedByAddressAreStillAskedInTheirBucket)
{
	// ContainerValue is equal by value but hashed by its address: in one
	// bucket an equal key of another address is found all the same.
	CmHashDictionary dictionary (1);
	TestValues objects {3, 7};
	EXPECT_TRUE (dictionary.put (objects[0], objects[1]));
	// With more buckets this probe's address could lead to another one than the stored key's, and
	// the lookup would miss.
	ContainerValue probe (3);
	EXPECT_EQ (dictionary.getValue (&probe), objects[1]);
	EXPECT_FALSE (dictionary.put (&probe, objects[1])) << "an equal key is stored";
	EXPECT_TRUE (dictionary.remove (&probe));
	EXPECT_TRUE (dictionary.isEmpty ());
}

TEST (CmHashDictionary, GrowsAndStillFindsEveryKey)
{
	CmHashDictionary dictionary (10);
	dictionary.setGrowing (true);
	dictionary.ownership = 1;
	// 25 pairs are enough to make ten buckets grow once, to a hundred.
	for (int32 i = 0; i < 25; i++)
	{
		String name;
		name.printf ("key %d", i);
		EXPECT_TRUE (dictionary.put (new CmString (name), new ContainerValue (i)));
	}
	EXPECT_EQ (dictionary.getSize (), 100);
	// The keys are built anew from their texts, so a lookup can't succeed by address. A pair left
	// in a wrong bucket would read as -1.
	for (int32 i = 0; i < 25; i++)
	{
		String name;
		name.printf ("key %d", i);
		CmString key (name);
		EXPECT_EQ (valueOf (dictionary.getValue (&key)), i);
	}
}

// Each copy holds associations of its own: with the same key and value in
// mode 0, with clones in mode 1. The copy keeps buckets and hash function.
TEST (CmHashDictionary, CopiesHoldAssociationsOfTheirOwn)
{
	Keys keys {"a", "b"};
	TestValues values {1, 2};
	// Seven differs from the ten of a default dictionary, so the copy's size must come from the
	// original.
	CmHashDictionary plain (7);
	plain.put (keys[0], values[0]);
	plain.put (keys[1], values[1]);
	{
		// The copy lives in a block of its own, so that the original can be checked after the copy
		// has freed its pairs.
		CmHashDictionary copy (plain);
		EXPECT_EQ (copy.ownership, 0);
		EXPECT_EQ (copy.getSize (), 7);
		EXPECT_NE (copy.at (0), plain.at (0));
		EXPECT_EQ (copy.getValue (keys[1]), values[1]);
	}
	EXPECT_EQ (plain.getValue (keys[1]), values[1]) << "the copy freed only its own pairs";

	CmHashDictionary owning (5);
	owning.ownership = 1;
	owning.setGrowing (true);
	owning.put (new CmString ("one"), new ContainerValue (1));
	owning.put (new CmString ("two"), new ContainerValue (2));
	TRefHolder<CmHashDictionary> clone (static_cast<CmHashDictionary*> (owning.clone ()), false);
	ASSERT_NE (clone.get (), nullptr);
	EXPECT_STREQ (clone->className (), "CmHashDictionary");
	EXPECT_EQ (clone->ownership, 1);
	EXPECT_EQ (clone->getSize (), 5);
	EXPECT_TRUE (clone->isGrowing ());
	CmString two ("two");
	// find returns the stored key, so this compares the key objects of both dictionaries. They
	// differ although their texts are equal.
	EXPECT_NE (clone->find (&two), owning.find (&two));
	EXPECT_NE (clone->getValue (&two), owning.getValue (&two));
	EXPECT_EQ (valueOf (clone->getValue (&two)), 2);

	// Assignment empties first and takes the other's buckets.
	CmHashDictionary target (20);
	target.ownership = 1;
	// Assignment must drop this pair and replace the twenty buckets by five.
	target.put (new CmString ("gone"), new ContainerValue (9));
	target = *clone;
	target = target;
	EXPECT_EQ (target.getSize (), 5);
	EXPECT_EQ (target.getCount (), 2);
	CmString gone ("gone");
	EXPECT_FALSE (target.contains (&gone));
	// Unlike assignment, copyFrom does not empty the target first. "one" and "two" are there
	// already, so the count stays 2 instead of becoming 4.
	target.copyFrom (owning);
	EXPECT_EQ (target.getCount (), 2) << "pairs whose key is there already are dropped";
}

TEST (CmHashDictionary, ClassRecordAndStoredForm)
{
	EXPECT_EQ (CmHashDictionary::metaClass.getBaseClass (), &CmHashTable::metaClass);
	EXPECT_EQ (CmHashDictionary::metaClass.getVersion (), 0);
	CmObject* created = castToCmObject (CmHashDictionary::metaClass.getCreateFunction () ());
	ASSERT_NE (created, nullptr);
	EXPECT_TRUE (created->isA ("CmHashDictionary"));
	EXPECT_TRUE (created->isKindOf ("CmHashTable"));
	EXPECT_TRUE (created->isKindOf ("CmContainer"));
	EXPECT_EQ (static_cast<CmHashDictionary*> (created)->getSize (), 10);
	created->release ();

	CmHashDictionary dictionary (10);
	dictionary.ownership = 1;
	ContainerValue* shared = new ContainerValue (5);
	dictionary.put (new CmString ("first"), shared);
	// In mode 1 each pair releases its value, so a value in two pairs needs two references: the
	// one from new and this one.
	shared->addRef ();
	dictionary.put (new CmString ("second"), shared);
	CmContainer* copy = roundTrip (&dictionary);
	ASSERT_NE (copy, nullptr);
	ASSERT_STREQ (copy->className (), "CmHashDictionary");
	CmHashDictionary* read = static_cast<CmHashDictionary*> (copy);
	EXPECT_EQ (read->ownership, 1);
	EXPECT_EQ (read->getCount (), 2);
	// A dictionary that was read has a single bucket, though the stored one had ten.
	EXPECT_EQ (read->getSize (), 1);
	CmString first ("first");
	CmString second ("second");
	EXPECT_EQ (valueOf (read->getValue (&first)), 5);
	EXPECT_EQ (read->getValue (&first), read->getValue (&second)) << "one value object, stored once";
	copy->release ();
}

} // namespace
