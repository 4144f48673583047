#pragma once
// The identifier attributes: an attribute value together with its key, a name
// (FStringIDAttribute) or an unsigned 32-bit number (FIntIDAttribute). The
// attribute tables hold them, order them and find them by key.

#include "base/fattributevalue.h"
#include "base/fstring.h"

// A value keyed by an 8-bit name. Equal and ordered by the name, exactly
// (case-sensitive); hashed by address as CmObject is. Owned by the table that
// holds it.
class FStringIDAttribute: public FAttributeValue
{
public:
	DECLARE_CMCLASS (FStringIDAttribute, FAttributeValue)

	// An empty value with the marks of FAttributeValue (int32); a null name
	// gives the empty name.
	explicit FStringIDAttribute (const char8* name = nullptr, int32 flags = 0);
	// The value as FAttributeValue copies it, and the name.
	FStringIDAttribute (const FStringIDAttribute& other);
	~FStringIDAttribute () override;

	// False for an object that is no FStringIDAttribute.
	bool isEqual (CmObject* other) override;
	// Negative, 0 or positive by the names; an object that is no
	// FStringIDAttribute is ordered by address.
	int32 compare (CmObject* other) override;
	// The name as a counted string, then the value's own record.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	CmObject* clone () override;

	// The key itself, not a copy.
	const FString& getName () const { return name; }

private:
	FString name;
};

// A value keyed by an unsigned 32-bit number. Equal and ordered by the
// number (unsigned); owned by the table that holds it.
class FIntIDAttribute: public FAttributeValue
{
public:
	DECLARE_CMCLASS (FIntIDAttribute, FAttributeValue)

	explicit FIntIDAttribute (uint32 id = 0, int32 flags = 0);
	FIntIDAttribute (const FIntIDAttribute& other);
	~FIntIDAttribute () override;

	// False for an object that is no FIntIDAttribute.
	bool isEqual (CmObject* other) override;
	// 1, 0 or -1 as this id is greater, equal or smaller (unsigned); an object
	// that is no FIntIDAttribute is ordered by address.
	int32 compare (CmObject* other) override;
	// The id as uint32, then the value's own record.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	CmObject* clone () override;

	// The key; getId is the value's identifier payload.
	uint32 getKey () const { return id; }

private:
	uint32 id;
};
