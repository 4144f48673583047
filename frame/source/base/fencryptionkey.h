#pragma once
// FEncryptionKey, the bytes of a key for enciphered archives, and
// FEncryptionKeyList, keys by name read from key files or the registry.

#include "collect/cmbuffer.h"
#include "collect/cmdictionary.h"

#include "base/fstring.h"

class FFileType;
class FPath;

// A value object: plain bytes of any length, compared by content, copied by
// clone. Reference counted as every CmObject; one thread at a time. The key
// is secret: nothing here logs or stores it.
class FEncryptionKey: public CmObject
{
public:
	DECLARE_CMCLASS (FEncryptionKey, CmObject)

	// A copy of length bytes (a negative length: up to the first 0 byte); null
	// bytes give the empty key.
	explicit FEncryptionKey (const char8* bytes = nullptr, int32 length = -1);
	~FEncryptionKey () override;

	// Replaces the key by the bytes (length as above); false when memory ran
	// out, leaving the key empty.
	bool setKey (const char8* bytes, int32 length = -1);
	bool setKey (const FEncryptionKey& other);
	// The bytes that the text spells, two hexadecimal digits per byte and a
	// lone last digit read on its own; a pair that cannot be read gives 0.
	// A negative length takes the whole text.
	void setFromHex (const char16* text, int32 length = -1);
	// Two lower-case digits per byte, no separator; answers text.
	String& toHex (String& text) const;
	// A fresh random key of hexDigits digits (below 1: 32), that is hexDigits
	// / 2 bytes rounded up, drawn from the system's cryptographic random
	// source. False when the source failed; the key is then empty.
	[[nodiscard]] bool generate (int32 hexDigits);

	const uint8* getData () const { return static_cast<const uint8*> (bytes.getData ()); }
	int32 getLength () const { return static_cast<int32> (bytes.getUsedSize ()); }

	// Another key: equal when the bytes are (same length, same bytes); anything
	// else only when it is this object.
	bool isEqual (CmObject* other) override;
	// A new key (owned by the caller) with a copy of the bytes.
	CmObject* clone () override;

	// The object when it is a key, else null; no reference added.
	static FEncryptionKey* asEncryptionKey (CmObject* object);

	// "Key File": DOS and Unix type "key".
	static const FFileType& getKeyFileType ();

	// The largest key file, and registry value, that is read.
	static constexpr int32 kMaxKeyFileSize = 4096;

private:
	// Empties the key and frees its block, so that the block holds the key exactly.
	void clear ();

	CmBuffer bytes;  // grow step 1; the used bytes are the key
};

// Keys by name. Owns clones of the keys it holds; one thread at a time.
class FEncryptionKeyList
{
public:
	// Null or empty names the list "Keys".
	explicit FEncryptionKeyList (const char16* name = nullptr);
	~FEncryptionKeyList ();

	const String& getName () const { return name; }
	int32 count () const { return keys.getCount (); }

	// The key stored under the name (case-sensitive), or null; borrowed.
	FEncryptionKey* find (const char16* keyName) const;
	// Stores a clone of the key under the name, replacing a key stored under
	// the same name. The caller keeps its key. Nothing for a null key or name.
	void add (const char16* keyName, FEncryptionKey* key);

	// Adds a key for each "*.key" file in the folder of 1 to 4096 bytes, named
	// after the file without its extension; other files are skipped. Answers
	// the number of keys in the list afterwards.
	int32 loadFromFolder (FPath* folder);
	// Adds a key for each binary value of 1 to 4096 bytes under
	// HKEY_LOCAL_MACHINE\Software\<maker>\<list name>, named after the value.
	// Answers the number of keys in the list afterwards.
	int32 loadFromRegistry ();

	FEncryptionKeyList (const FEncryptionKeyList&) = delete;
	FEncryptionKeyList& operator= (const FEncryptionKeyList&) = delete;

private:
	String name;
	CmDictionary keys;  // CmString -> FEncryptionKey, mode 1
};
