#pragma once
// Dictionaries: CmAssociation, the key-value pair that every dictionary keeps,
// and CmDictionary, the dictionary in a doubly linked list.

#include "collect/cmdlinkedlist.h"
#include "collect/cmobject.h"

// A key object and a value object, compared, ordered and hashed by the key
// alone. It takes no references on either and releases neither: the
// dictionary that holds it decides. Either may be null; an association with
// a null key equals nothing.
class CmAssociation: public CmObject
{
public:
	DECLARE_CMCLASS (CmAssociation, CmObject)

	// Stores both pointers as they are.
	explicit CmAssociation (CmObject* key = nullptr, CmObject* value = nullptr);
	// The key and the value become clones of the other's (null stays null);
	// the caller of the copy owns the clones.
	CmAssociation (const CmAssociation& other);
	// As the copy; the old members are overwritten, not released.
	CmAssociation& operator= (const CmAssociation& other);
	~CmAssociation () override;

	CmObject* getKey () const { return key; }
	CmObject* getValue () const { return value; }

	// True when other is an association and this key is not null and
	// isEqual other's key.
	bool isEqual (CmObject* other) override;
	// This key's compare with other's key; -1 when other is no association or
	// this key is null.
	int32 compare (CmObject* other) override;
	// The key's hash; the association's own without a key.
	uint32 hash (uint32 size) override;
	// Key, then value, as shared archive entries. Reading keeps the references
	// the archive hands over for whoever holds the association; it fails when
	// either comes back null.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Key" and "Obj", each only when not null, pointed to without
	// references. Restoring overwrites both with the tree's objects (null when
	// missing), keeping the references the tree hands over; true.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new association of clones of key and value.
	CmObject* clone () override;

private:
	CmObject* key;
	CmObject* value;
};

// A dictionary in a doubly linked list: the pairs in the order of adding,
// looked up by a linear search that asks each stored key isEqual with the
// given one. No two stored keys are equal; a second pair for an equal key is
// refused and the first one kept. The associations always belong to the
// dictionary; the ownership mode decides for keys and values:
//   0  plain pointers, never released by the dictionary;
//   1  put and add take over the caller's references on key and value, and
//      they are released when the pair leaves by key, removeAll or destruction;
//   2  put and add add a reference of their own to key and value, released
//      as in mode 1; an association given to add keeps the caller's reference.
// The list's own removals (removeCurrent, removeAt) take the association out
// without releasing key or value.
class CmDictionary: public CmDLinkedList
{
public:
	DECLARE_CMCLASS (CmDictionary, CmDLinkedList)

	CmDictionary ();
	// copyFrom the other.
	explicit CmDictionary (const CmContainer& other);
	CmDictionary (const CmDictionary& other);
	// Empties the dictionary, then copyFrom the other; nothing for itself.
	CmDictionary& operator= (const CmContainer& other);
	CmDictionary& operator= (const CmDictionary& other);
	~CmDictionary () override;

	CmObject* clone () override;

	// Appends an association (its reference is taken over); false for
	// anything else and when its key is stored already.
	bool add (CmObject* object) override;
	// Takes out the pair of the key; false when there is none.
	bool remove (CmObject* key) override;
	// Keeps the ownership mode.
	void removeAll () override;
	// The stored key equal to key, or null.
	CmObject* find (CmObject* key) const override;
	bool contains (CmObject* key) const override;
	// Pairs whose key equals key: 0 or 1.
	int32 occurrencesOf (CmObject* key) const override;
	// Takes over other's mode and adds its pairs: clones of key and value in
	// mode 1, the same key and value in a new association otherwise, so that
	// no association is held by two dictionaries.
	void copyFrom (const CmContainer& other) override;

	// A new pair; false when the key is stored already (the old value stays
	// and the caller keeps key and value) or memory runs out.
	bool put (CmObject* key, CmObject* value);
	// The value stored for an equal key; null when none, and also when the
	// stored value is null (contains tells the two apart). No reference added.
	CmObject* getValue (CmObject* key) const;
	// The key of the earliest pair whose value is not null and isEqual value.
	CmObject* getKey (CmObject* value) const;

private:
	CmAssociation* findAssociation (CmObject* key) const;
};
