#pragma once
// FDefaults: one named, versioned group of program settings.

#include "base/fattributetable.h"
#include "base/fstring.h"
#include "collect/cmobject.h"

// A table of named values (keys are 8-bit texts, case-sensitive). Setters
// replace the key's value or add one; the init forms store only when the key
// is absent. Getters answer 0, 0.0 or null when the key is absent, and the
// forms with an out-parameter answer false and leave it unchanged. Number
// getters parse a stored text. Groups equal and sort by name regardless of
// case. One thread at a time.
class FDefaults: public CmObject
{
public:
	DECLARE_CMCLASS (FDefaults, CmObject)

	explicit FDefaults (const char8* name = nullptr, int32 version = 0);
	FDefaults (const FDefaults& other);
	~FDefaults () override;

	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	// "Group", "Version" (when not 0) and the values under "Values", except
	// values marked as not to be stored.
	bool storeAttributes (FAttributes* a) override;
	bool restoreAttributes (FAttributes* a) override;
	CmObject* clone () override;

	const FString& getName () const { return name; }
	int32 getVersion () const { return version; }

	bool isEmpty () const { return values.isEmpty (); }
	void removeAll () { values.removeAll (); }
	bool hasValue (const char8* key) const { return values.contains (key); }

	// Stored sign-extended; read back as the low 32 bits.
	bool setInt (const char8* key, int32 value);
	bool initInt (const char8* key, int32 value);
	int32 getInt (const char8* key);
	bool getInt (const char8* key, int32& out);
	bool setInt64 (const char8* key, int64 value);
	bool initInt64 (const char8* key, int64 value);
	int64 getInt64 (const char8* key);
	bool getInt64 (const char8* key, int64& out);
	bool setFloat (const char8* key, double value);
	bool initFloat (const char8* key, double value);
	double getFloat (const char8* key);
	bool getFloat (const char8* key, double& out);
	// Texts are copied. getString and getString16 answer a stored 8-bit text
	// widened; null for a value that is no text.
	bool setString (const char8* key, const char16* text);
	bool initString (const char8* key, const char16* text);
	const char16* getString (const char8* key);
	bool setString8 (const char8* key, const char8* text);
	const char8* getString8 (const char8* key);
	bool setString16 (const char8* key, const char16* text);
	const char16* getString16 (const char8* key);
	// The group takes over the caller's reference; null removes the key.
	bool setObject (const char8* key, CmObject* object);
	// The stored object when a kind of className; no reference added.
	CmObject* getObject (const char8* key, const char8* className);

	FSortedAttributeTable& getValues () { return values; }

private:
	FString name;
	FSortedAttributeTable values;
	int32 version;
};
