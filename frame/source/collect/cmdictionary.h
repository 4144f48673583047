#pragma once
// Dictionaries: CmAssociation, the key-value pair that every dictionary keeps,
// and CmDictionary, the dictionary in a doubly linked list.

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
	// A new association of clones of key and value.
	CmObject* clone () override;

private:
	CmObject* key;
	CmObject* value;
};
