/*
 * Stores key-value pairs in the table's buckets by wrapping key and value in one association, the
 * element that the table hashes and compares. Lookups by key build a temporary association on the
 * stack with a null value and let the bucket search find the stored one. The table's ownership
 * field decides here about keys and values, while put, remove and removeAll keep the references of
 * the associations themselves in balance.
 */
#include "collect/cmhashdictionary.h"

#include "collect/cmdictionary.h"

#include "base/fclassregistry.h"

#include <memory>
#include <new>

namespace {

FUnknown* createDictionary ()
{
	return static_cast<FObject*> (new (std::nothrow) CmHashDictionary (10));
}

CmAssociation* asAssociation (CmObject* object)
{
	return object && object->isKindOf (CmAssociation::classID (), true) ? static_cast<CmAssociation*> (object) : nullptr;
}

} // namespace

MetaClass CmHashDictionary::metaClass ("CmHashDictionary", &createDictionary, nullptr, &CmHashTable::metaClass);

CmHashDictionary::CmHashDictionary (int32 bucketCount) : CmHashTable (bucketCount) {}

CmHashDictionary::CmHashDictionary (const CmHashDictionary& other) : CmHashTable (other.getSize ())
{
	// Both are needed before copyFrom, since put and add place pairs by the hash function and may
	// grow the table.
	growing = other.growing;
	hashFunction = other.hashFunction;
	// Here rather than in the table's constructor, which would copy as a table.
	copyFrom (other);
}

CmHashDictionary& CmHashDictionary::operator= (const CmHashDictionary& other)
{
	// The table's operator calls removeAll and copyFrom virtually, so the old keys and values are
	// released under the old mode before the other's mode is taken over.
	CmHashTable::operator= (other);
	return *this;
}

CmHashDictionary::~CmHashDictionary ()
{
	// Must run here: within the table's destructor the same call reaches the table's own version,
	// which leaves keys and values alone.
	removeAll ();
}

CmObject* CmHashDictionary::clone ()
{
	return new (std::nothrow) CmHashDictionary (*this);
}

CmAssociation* CmHashDictionary::findAssociation (CmObject* key) const
{
	// The stored pairs are asked: stored key->isEqual (key).
	CmAssociation probe (key, nullptr);
	return buckets ? static_cast<CmAssociation*> (findInBucket (&probe, bucketOf (&probe))) : nullptr;
}

bool CmHashDictionary::put (CmObject* key, CmObject* value)
{
	CmAssociation* association = new (std::nothrow) CmAssociation (key, value);
	if (!association)
		return false;
	// The key is hashed once; the growth step of insert hashes again only
	// when it moves the elements.
	if (!buckets)
	{
		association->release ();
		return false;
	}
	// The bucket holds for the present size, and insert works it out anew when it grows the table.
	// With the growth flag, 10 buckets and 20 pairs, the next put first goes to 100 buckets.
	Place place = placeOf (association);
	if (findInBucket (association, place) || !insert (association, place))
	{
		association->release ();
		return false;
	}
	// Only once the pair is in, so that a refused put leaves the caller's key and value untouched.
	retainElement (key);
	retainElement (value);
	// In mode 2 the table has taken a reference of its own to the new pair.
	if (ownership == 2)
		association->release ();
	return true;
}

bool CmHashDictionary::add (CmObject* object)
{
	CmAssociation* association = asAssociation (object);
	if (!association || !buckets)
		return false;
	// A refused association is not released here but stays the caller's, which copyFrom relies on.
	Place place = placeOf (association);
	if (findInBucket (association, place) || !insert (association, place))
		return false;
	retainElement (association->getKey ());
	retainElement (association->getValue ());
	return true;
}

bool CmHashDictionary::remove (CmObject* key)
{
	if (!buckets)
		return false;
	CmAssociation probe (key, nullptr);
	int32 bucket = bucketOf (&probe);
	CmAssociation* association = static_cast<CmAssociation*> (findInBucket (&probe, bucket));
	if (!association)
		return false;
	// Read before unlink, which in modes 1 and 2 may destroy the association.
	CmObject* storedKey = association->getKey ();
	CmObject* storedValue = association->getValue ();
	// The table releases the pair itself in modes 1 and 2 only.
	if (!unlink (buckets[bucket], association))
		return false;
	releaseElement (storedKey);
	releaseElement (storedValue);
	if (ownership == 0)
		association->release ();
	return true;
}

void CmHashDictionary::removeAll ()
{
	int16 mode = ownership;
	if (mode == 1 || mode == 2)
	{
		// Keys and values go first, while the associations that lead to them still exist.
		for (int32 i = 0; buckets && i < size; i++)
			for (int32 j = 0; j < buckets[i].count; j++)
				if (CmAssociation* association = asAssociation (buckets[i].at (j).object))
				{
					releaseElement (association->getKey ());
					releaseElement (association->getValue ());
				}
	}
	// Mode 1 while emptying, so that the table releases every association.
	ownership = 1;
	CmHashTable::removeAll ();
	ownership = mode;
}

CmObject* CmHashDictionary::find (CmObject* key) const
{
	// The answer is the stored key, whereas at and the iterators give the association.
	CmAssociation* association = findAssociation (key);
	return association ? association->getKey () : nullptr;
}

bool CmHashDictionary::contains (CmObject* key) const
{
	return findAssociation (key) != nullptr;
}

int32 CmHashDictionary::occurrencesOf (CmObject* key) const
{
	CmAssociation probe (key, nullptr);
	return CmHashTable::occurrencesOf (&probe);
}

CmObject* CmHashDictionary::getValue (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getValue () : nullptr;
}

void CmHashDictionary::copyFrom (const CmContainer& other)
{
	// Set first because put and add below retain by it; pairs already here follow the new mode
	// from now on.
	ownership = other.ownership;
	std::unique_ptr<CmIterator> iterator (other.newIterator ());
	if (!iterator)
		return;
	while (!iterator->done ())
	{
		CmAssociation* association = asAssociation (iterator->next ());
		if (!association)
			continue;
		if (ownership != 1)
		{
			// A refused pair needs no cleanup, as put releases the association it made.
			put (association->getKey (), association->getValue ());
			continue;
		}
		// In mode 1 a shared key or value would be released by both dictionaries, so add is given
		// clones.
		CmAssociation* copy = static_cast<CmAssociation*> (association->clone ());
		if (copy && !add (copy))
		{
			// Refused (an equal key is here already): the clones are nobody's.
			if (copy->getKey ())
				copy->getKey ()->release ();
			if (copy->getValue ())
				copy->getValue ()->release ();
			copy->release ();
		}
	}
}
