#pragma once
// CmUID: a 128-bit identifier (FUID) as a framework object, so that class IDs
// can be compared, kept in collections and stored.

#include "base/fuid.h"
#include "collect/cmobject.h"

class String;

// A value object: equal to every CmUID with the same 16 bytes. Ordering and
// hash stay CmObject's (by address).
class CmUID: public CmObject
{
public:
	DECLARE_CMCLASS (CmUID, CmObject)

	// The empty identifier.
	CmUID ();
	// 16 raw bytes in memory order; null gives the empty identifier.
	explicit CmUID (const uint8* bytes);
	// The four words of FUID.
	CmUID (uint32 word1, uint32 word2, uint32 word3, uint32 word4);
	// A copy of other's identifier; null gives the empty identifier.
	explicit CmUID (const CmUID* other);
	~CmUID () override;

	const FUID& getUID () const { return uid; }

	// 32 upper-case hex digits, two per byte in memory order, and a 0 byte
	// (out holds at least 33 bytes).
	void toByteString (char8* out) const;
	// Reads up to 32 digits into the bytes from byte 0 on; bytes after the last
	// pair keep their values, a character that is no hex digit counts 0. An
	// empty text changes nothing. Always true.
	bool fromByteString (const char8* text);
	// 26 characters 0-9 and A-V, five bits each, and a 0 byte (out holds at
	// least 27 bytes).
	void toBase32Text (char8* out) const;
	// Reads the first 26 characters; the text must hold at least 26. No
	// character is refused. Always true.
	bool fromBase32Text (const char8* text);
	// The 32-hex text form of FUID (Data1, Data2, Data3 as numbers).
	void toString (String& out) const;

	// True for a CmUID with the same identifier; false for null and any other class.
	bool isEqual (CmObject* other) override;
	// The byte-string form as a stored text.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "GUID": the 32-hex text form, as wide text. Restoring answers false
	// unless that text has exactly 32 characters.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

private:
	FUID uid;
};
