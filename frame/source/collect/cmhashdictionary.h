#pragma once
// CmHashDictionary, the dictionary of associations in a hash table.

#include "collect/cmhashtable.h"

class CmAssociation;

// Key-value pairs (CmAssociation) placed by the key's hash and looked up in
// the key's bucket by asking each stored key isEqual with the given one. No
// two stored keys are equal; a second pair for an equal key is refused and
// the first one kept. The associations always belong to the dictionary; the
// ownership mode decides for keys and values:
//   0  plain pointers, never released by the dictionary;
//   1  put and add take over the caller's references on key and value, and
//      they are released when the pair leaves by key, removeAll or destruction;
//   2  put and add add a reference of their own to key and value, released
//      as in mode 1; an association given to add keeps the caller's reference.
// The table's own removals (removeCurrent, removeAt) take the association out
// without releasing key or value.
class CmHashDictionary: public CmHashTable
{
public:
	DECLARE_CMCLASS (CmHashDictionary, CmHashTable)

	explicit CmHashDictionary (int32 bucketCount);
	// The other's bucket count, growth flag and hash function, then copyFrom.
	CmHashDictionary (const CmHashDictionary& other);
	// As for the table: empties, then copyFrom; nothing for itself.
	CmHashDictionary& operator= (const CmHashDictionary& other);
	~CmHashDictionary () override;

	CmObject* clone () override;

	// Adds an association (its reference is taken over); false for anything
	// else and when its key is stored already.
	bool add (CmObject* object) override;
	// Takes out the pair of the key; false when there is none.
	bool remove (CmObject* key) override;
	// Keeps the ownership mode and the buckets.
	void removeAll () override;
	// The stored key equal to key, or null; searches the key's bucket.
	CmObject* find (CmObject* key) const override;
	bool contains (CmObject* key) const override;
	// Pairs whose key equals key, over the whole table: 0 or 1.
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

private:
	CmAssociation* findAssociation (CmObject* key) const;
};
