/*
 * Builds a dictionary on the linked list by storing key-value pairs as its elements. A lookup
 * wraps the given key in a temporary association and runs the list's equality search, which ends
 * in the stored key's isEqual. Two layers of references have to be kept apart: the list looks
 * after the associations, while the dictionary retains and releases keys and values itself,
 * because an association never does. The inherited ownership field steers both layers, so it must
 * hold the right mode before pairs are added or removed.
 */
#include "collect/cmdictionary.h"

#include "collect/cmarchive.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"

#include <memory>
#include <new>

MetaClass CmAssociation::metaClass ("CmAssociation", &createFObject<CmAssociation>, nullptr, &CmObject::metaClass);
MetaClass CmDictionary::metaClass ("CmDictionary", &createFObject<CmDictionary>, nullptr, &CmDLinkedList::metaClass);

namespace {

// The result can also be null for an object whose clone fails, so a copied association may lack a
// key or value that the source has.
CmObject* cloneOf (CmObject* object)
{
	return object ? object->clone () : nullptr;
}

CmAssociation* asAssociation (CmObject* object)
{
	return object && object->isKindOf (CmAssociation::classID (), true) ? static_cast<CmAssociation*> (object) : nullptr;
}

} // namespace

//------------------------------------------------------------------------------
// CmAssociation

CmAssociation::CmAssociation (CmObject* key, CmObject* value) : key (key), value (value) {}

CmAssociation::CmAssociation (const CmAssociation& other)
: CmObject (), key (cloneOf (other.key)), value (cloneOf (other.value))
{}

CmAssociation& CmAssociation::operator= (const CmAssociation& other)
{
	if (&other != this)
	{
		key = cloneOf (other.key);
		value = cloneOf (other.value);
	}
	return *this;
}

CmAssociation::~CmAssociation () {}

bool CmAssociation::isEqual (CmObject* other)
{
	CmAssociation* that = asAssociation (other);
	// A null key on this side gives false even when the association is compared with itself.
	return that && key && key->isEqual (that->key);
}

int32 CmAssociation::compare (CmObject* other)
{
	CmAssociation* that = asAssociation (other);
	return that && key ? key->compare (that->key) : -1;
}

uint32 CmAssociation::hash (uint32 size)
{
	// Hashing by the key alone agrees with isEqual: a probe holding just the key hashes like the
	// stored pair.
	return key ? key->hash (size) : CmObject::hash (size);
}

bool CmAssociation::readFromStream (CmObjectArchive& archive)
{
	// Same order as writeToStream. The value is read even after a null key, so the archive has
	// moved past both entries either way.
	key = archive.readObject (CmObject::classID ());
	value = archive.readObject (CmObject::classID ());
	if (key && value)
		return true;
	// A failed pair is dropped by the archive; the member read alone would
	// otherwise keep the reference handed over for it.
	if (key)
		key->release ();
	if (value)
		value->release ();
	// The destructor releases neither member, so the references had to go back by hand; clearing
	// the pointers keeps getKey and getValue from returning released objects.
	key = value = nullptr;
	return false;
}

bool CmAssociation::writeToStream (CmObjectArchive& archive)
{
	// Both are written even when the key fails, as the reader expects two entries.
	bool keyWritten = archive.writeObject (key);
	bool valueWritten = archive.writeObject (value);
	return keyWritten && valueWritten;
}

bool CmAssociation::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// The tree points to key and value; the association keeps them alive.
	attributes->setObjectIfNotNull ("Key", key, false);
	attributes->setObjectIfNotNull ("Obj", value, false);
	return true;
}

bool CmAssociation::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// As in reading from an archive, the references handed over stay for
	// whoever holds the association.
	key = attributes->getObject ("Key");
	value = attributes->getObject ("Obj");
	return true;
}

CmObject* CmAssociation::clone ()
{
	return new (std::nothrow) CmAssociation (*this);
}

//------------------------------------------------------------------------------
// CmDictionary

CmDictionary::CmDictionary () {}

CmDictionary::CmDictionary (const CmContainer& other)
{
	// Here rather than in the list's constructor, which would copy as a list.
	copyFrom (other);
}

CmDictionary::CmDictionary (const CmDictionary& other) : CmDictionary (static_cast<const CmContainer&> (other)) {}

CmDictionary& CmDictionary::operator= (const CmContainer& other)
{
	// The list's operator calls removeAll and copyFrom virtually, so the dictionary's own versions
	// run: the old pairs go under the old mode, then the new mode is taken over.
	CmDLinkedList::operator= (other);
	return *this;
}

CmDictionary& CmDictionary::operator= (const CmDictionary& other)
{
	CmDLinkedList::operator= (static_cast<const CmContainer&> (other));
	return *this;
}

CmDictionary::~CmDictionary ()
{
	// Has to happen here: in the base destructor virtual calls no longer reach this class, and the
	// list's removeAll would leave keys and values unreleased, and in mode 0 the associations too.
	removeAll ();
}

CmObject* CmDictionary::clone ()
{
	return new (std::nothrow) CmDictionary (*this);
}

CmAssociation* CmDictionary::findAssociation (CmObject* key) const
{
	// The probe can live on the stack because it takes no reference on key and its destructor
	// releases nothing.
	CmAssociation probe (key, nullptr);
	return static_cast<CmAssociation*> (CmDLinkedList::find (&probe));
}

// The new association doubles as the probe for an equal key, so it is built before the search. In
// mode 2 its count goes from 1 at creation to 2 in append and back to 1 at the end, which leaves
// the list as its only holder.
bool CmDictionary::put (CmObject* key, CmObject* value)
{
	CmAssociation* association = new (std::nothrow) CmAssociation (key, value);
	if (!association)
		return false;
	if (CmDLinkedList::find (association) || !append (association))
	{
		association->release ();
		return false;
	}
	// Retained only after append has succeeded, so a refused pair leaves the counts of key and
	// value as they were.
	retainElement (key);
	retainElement (value);
	// In mode 2 the list has taken a reference of its own to the new pair.
	if (ownership == 2)
		association->release ();
	return true;
}

bool CmDictionary::add (CmObject* object)
{
	CmAssociation* association = asAssociation (object);
	if (!association || CmDLinkedList::find (association) || !append (association))
		return false;
	retainElement (association->getKey ());
	retainElement (association->getValue ());
	return true;
}

bool CmDictionary::remove (CmObject* key)
{
	CmAssociation* association = findAssociation (key);
	if (!association)
		return false;
	// Both pointers are read first, because removeIdentical may free the association in modes 1
	// and 2.
	CmObject* storedKey = association->getKey ();
	CmObject* storedValue = association->getValue ();
	// The list releases the pair itself in modes 1 and 2 only.
	if (!removeIdentical (association))
		return false;
	releaseElement (storedKey);
	releaseElement (storedValue);
	// In mode 0 the list released nothing, so the reference kept since the pair was added is
	// dropped here.
	if (ownership == 0)
		association->release ();
	return true;
}

void CmDictionary::removeAll ()
{
	int16 mode = ownership;
	if (mode == 1 || mode == 2)
	{
		// Runs before the list is emptied, while the associations can still be asked and the real
		// mode is in force. They hold stale pointers until the list releases them, which does no
		// harm as their destructor reads neither.
		for (Node* node = first; node; node = node->next)
		{
			if (CmAssociation* association = asAssociation (node->object))
			{
				releaseElement (association->getKey ());
				releaseElement (association->getValue ());
			}
		}
	}
	// Mode 1 while emptying, so that the list releases every association.
	ownership = 1;
	CmDLinkedList::removeAll ();
	ownership = mode;
}

CmObject* CmDictionary::find (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getKey () : nullptr;
}

bool CmDictionary::contains (CmObject* key) const
{
	return findAssociation (key) != nullptr;
}

int32 CmDictionary::occurrencesOf (CmObject* key) const
{
	CmAssociation probe (key, nullptr);
	return CmDLinkedList::occurrencesOf (&probe);
}

CmObject* CmDictionary::getValue (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getValue () : nullptr;
}

CmObject* CmDictionary::getKey (CmObject* value) const
{
	for (Node* node = first; node; node = node->next)
	{
		CmAssociation* association = asAssociation (node->object);
		CmObject* stored = association ? association->getValue () : nullptr;
		// The stored value is asked, one pair after another. Pairs with a null value are passed
		// over, so a null argument does not find them.
		if (stored && stored->isEqual (value))
			return association->getKey ();
	}
	return nullptr;
}

void CmDictionary::copyFrom (const CmContainer& other)
{
	// Set before any pair goes in, since put and add read it to decide about references.
	ownership = other.ownership;
	std::unique_ptr<CmIterator> iterator (other.newIterator ());
	if (!iterator)
		return;
	while (!iterator->done ())
	{
		// Elements that are not associations are skipped, so other may be any container. next has
		// already moved on, so continue cannot loop on the same element.
		CmAssociation* association = asAssociation (iterator->next ());
		if (!association)
			continue;
		if (ownership != 1)
		{
			put (association->getKey (), association->getValue ());
			continue;
		}
		// Mode 1 takes over references, so the pair needs a key and value of its own; sharing the
		// source's would release them twice. If the source is a plain list with two pairs for an
		// equal key, the first is kept and the second clone is taken apart below.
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
